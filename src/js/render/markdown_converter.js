// The page's one Markdown converter: markdown-it with task lists, emoji,
// texmath/KaTeX and the front-matter rule, plus the rules that stamp source
// lines on blocks and keep the raw addresses of images and links. Also the
// small decoration steps every render runs on freshly converted blocks
// (heading ids, list-item text wrappers, table alignment classes) and the
// hand-over of rendered tables to the table editor.
// `render` calls `setupMarkdownIt` when `md` is missing; the converter is
// published as `window.markdownItInstance` for the document exporters.

var md = null;

const LINE_TOKEN_TYPES = new Set([
  'paragraph_open', 'heading_open', 'bullet_list_open', 'ordered_list_open', 'list_item_open',
  'blockquote_open', 'table_open', 'fence', 'code_block', 'math_block', 'math_block_eqno', 'hr',
]);

function stampLineAttributes(tokens) {
  for (const token of tokens) {
    if (LINE_TOKEN_TYPES.has(token.type) && token.map) {
      token.attrSet('data-line', String(token.map[0] + 1));
      token.attrSet('data-line-end', String(token.map[1]));
    }
    if (token.children && token.children.length && token.type !== 'inline') stampLineAttributes(token.children);
  }
}

function lineAttrText(token) {
  return ` data-line="${token.attrGet('data-line')}" data-line-end="${token.attrGet('data-line-end')}"`;
}

// Writes the line attributes into the first `<tag` of a rule's output unless it has them.
function withLinesOnFirstTag(html, tag, token) {
  if (!token.map || token.attrGet('data-line') === null) return html;
  const at = html.indexOf('<' + tag);
  if (at < 0) return html;
  const end = html.indexOf('>', at);
  if (end < 0 || html.slice(at, end).includes('data-line=')) return html;
  const insertAt = at + 1 + tag.length;
  return html.slice(0, insertAt) + lineAttrText(token) + html.slice(insertAt);
}

function defaultRender(tokens, idx, options, env, self) {
  return self.renderToken(tokens, idx, options);
}

function wrapRule(mdi, name, post) {
  const original = mdi.renderer.rules[name] || defaultRender;
  mdi.renderer.rules[name] = (tokens, idx, options, env, self) =>
    post(original(tokens, idx, options, env, self), tokens[idx]);
}

function installLineRules(mdi) {
  mdi.core.ruler.push('source_lines', (state) => stampLineAttributes(state.tokens));
  wrapRule(mdi, 'fence', (html, token) => withLinesOnFirstTag(html, 'pre', token));
  wrapRule(mdi, 'code_block', (html, token) => withLinesOnFirstTag(html, 'pre', token));
  for (const name of ['math_block', 'math_block_eqno']) {
    if (mdi.renderer.rules[name]) wrapRule(mdi, name, (html, token) => withLinesOnFirstTag(html, 'section', token));
  }
}

function installAddressRules(mdi) {
  const image = mdi.renderer.rules.image || defaultRender;
  mdi.renderer.rules.image = (tokens, idx, options, env, self) => {
    const token = tokens[idx];
    token.attrSet('data-original-src', token.attrGet('src') || '');
    token.attrSet('loading', 'lazy');
    token.attrSet('decoding', 'async');
    return image(tokens, idx, options, env, self);
  };
  const linkOpen = mdi.renderer.rules.link_open || defaultRender;
  mdi.renderer.rules.link_open = (tokens, idx, options, env, self) => {
    const token = tokens[idx];
    token.attrSet('data-original-href', token.attrGet('href') || '');
    if (!window.__HOST__) {
      token.attrSet('target', '_blank');
      token.attrSet('rel', 'noopener noreferrer');
    }
    return linkOpen(tokens, idx, options, env, self);
  };
  const validate = mdi.validateLink.bind(mdi);
  mdi.validateLink = (url) => String(url).trim().toLowerCase().startsWith('file://') || validate(url);
}

function installRawSvgRule(mdi) {
  const htmlBlock = mdi.renderer.rules.html_block || ((tokens, idx) => tokens[idx].content);
  mdi.renderer.rules.html_block = (tokens, idx, options, env, self) => {
    const token = tokens[idx];
    if (token.map && /^<svg/i.test(token.content.trim())) {
      return `<div class="raw-svg-container" data-line="${token.map[0] + 1}" data-line-end="${token.map[1]}">`
        + token.content + '</div>\n';
    }
    return htmlBlock(tokens, idx, options, env, self);
  };
}

function usePlugins(mdi) {
  if (typeof markdownItFrontMatterPlugin === 'function') mdi.use(markdownItFrontMatterPlugin);
  if (typeof markdownitTaskLists === 'function') mdi.use(markdownitTaskLists, { enabled: true });
  if (typeof markdownitEmoji === 'function') mdi.use(markdownitEmoji);
  if (typeof texmath === 'function' && typeof katex !== 'undefined') {
    mdi.use(texmath, { engine: katex, delimiters: 'dollars', katexOptions: { macros: { '\\RR': '\\mathbb{R}' } } });
  }
}

function setupMarkdownIt() {
  if (typeof markdownit !== 'function') {
    console.error('Markdown-it library not found');
    md = null;
    return null;
  }
  const mdi = markdownit({
    html: true, xhtmlOut: false, breaks: true, langPrefix: 'language-', linkify: true,
    highlight: () => '',
  });
  usePlugins(mdi);
  installLineRules(mdi);
  installAddressRules(mdi);
  installRawSvgRule(mdi);
  md = mdi;
  window.markdownItInstance = mdi;
  return mdi;
}

// ---- heading ids ----

function generateHeadingId(text) {
  return String(text == null ? '' : text).toLowerCase().trim()
    .replace(/\s+/g, '-')
    .replace(/[^a-z0-9_\-\u0080-\uffff]/g, '')
    .replace(/^-+|-+$/g, '');
}

function headingIdFree(id, reserved) {
  return !reserved.has(id) && (typeof isDocumentIdAllowed !== 'function' || isDocumentIdAllowed(id));
}

function processHeadings(root) {
  const headings = root.querySelectorAll('h1, h2, h3, h4, h5, h6');
  const reserved = new Set();
  headings.forEach((h) => { if (h.id) reserved.add(h.id); });
  const folds = (typeof AppState !== 'undefined' && AppState && AppState.foldState) || {};
  headings.forEach((h, position) => {
    if (!h.id) {
      const base = generateHeadingId(h.textContent) || 'heading-' + position;
      let id = base;
      for (let n = 1; !headingIdFree(id, reserved); n++) id = base + '-' + n;
      h.id = id;
      reserved.add(id);
    }
    h.classList.add('collapsible');
    h.setAttribute('tabindex', '0');
    const collapsed = folds[h.id] === false;
    h.classList.toggle('collapsed', collapsed);
    h.setAttribute('aria-expanded', collapsed ? 'false' : 'true');
  });
}

// ---- list items ----

const LIST_ITEM_STOP_TAGS = new Set(['UL', 'OL', 'P', 'BLOCKQUOTE', 'PRE', 'TABLE', 'DIV', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6']);

function isCheckbox(node) {
  return node.nodeType === 1 && node.tagName === 'INPUT' && node.type === 'checkbox';
}

function isBlankText(node) {
  return node.nodeType === 3 && !node.textContent.trim();
}

function collectListItemText(li) {
  const taken = [];
  for (const child of li.childNodes) {
    if (child.nodeType === 1 && LIST_ITEM_STOP_TAGS.has(child.tagName)) break;
    if (isCheckbox(child)) continue;
    if (child.nodeType === 1 || child.nodeType === 3) taken.push(child);
  }
  while (taken.length && isBlankText(taken[0])) taken.shift();
  while (taken.length && isBlankText(taken[taken.length - 1])) taken.pop();
  return taken;
}

function processListItems(root) {
  root.querySelectorAll('li').forEach((li) => {
    if (Array.from(li.children).some((c) => c.classList.contains('li-text-wrapper'))) return;
    const taken = collectListItemText(li);
    if (!taken.length) return;
    const span = li.ownerDocument.createElement('span');
    span.className = 'li-text-wrapper';
    li.insertBefore(span, taken[0]);
    taken.forEach((node) => span.appendChild(node));
  });
}

// ---- tables ----

function alignColumn(table, column, cls) {
  table.querySelectorAll('tr').forEach((row) => {
    const cell = row.children[column];
    if (!cell || cell.tagName !== 'TD') return;
    cell.classList.add(cls);
    if (/^[\d,.]+$/.test(cell.textContent.trim())) cell.classList.add('numeric');
  });
}

function processTables(root) {
  root.querySelectorAll('table').forEach((table) => {
    table.querySelectorAll('th').forEach((th) => {
      const align = th.style.textAlign;
      if (!align) return;
      const cls = 'align-' + align;
      th.classList.add(cls);
      th.style.textAlign = '';
      if (!th.getAttribute('style')) th.removeAttribute('style');
      alignColumn(table, Array.prototype.indexOf.call(th.parentElement.children, th), cls);
    });
  });
}

function attachTableEvents() {
  if (typeof TableEditor === 'undefined' || !TableEditor || typeof TableEditor.init !== 'function') return;
  const preview = typeof DOM !== 'undefined' && DOM && DOM.preview;
  if (!preview) return;
  preview.querySelectorAll('table').forEach((table, index) => TableEditor.init(table, index));
  if (typeof TableEditor.initGlobalListeners === 'function') TableEditor.initGlobalListeners();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', () => setupMarkdownIt());
else setupMarkdownIt();
