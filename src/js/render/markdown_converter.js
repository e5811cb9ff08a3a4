// The page's one Markdown converter: markdown-it with task lists, emoji,
// texmath/KaTeX and the front-matter rule, plus the rules that stamp source
// lines on blocks and keep the raw addresses of images and links, and the
// bound on a block's delimiter runs (inline_bound.js). Also the
// small decoration steps every render runs on freshly converted blocks
// (heading ids, list-item text wrappers, table alignment classes) and the
// hand-over of rendered tables to the table editor. Formulas go through the
// formula store (formula_store.js): the page's own conversions
// (`convertMarkdown`) write formula slots that sanitising fills (sanitizer.js).
// `render` calls `setupMarkdownIt` when `md` is missing; the converter is
// published as `window.markdownItInstance` for the document exporters.

(function () {
'use strict';

const { useFormulaOptions, installFormulaRules, withFormulaSlots } = Features.lazy('Render', ['useFormulaOptions', 'installFormulaRules', 'withFormulaSlots']);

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

// Drawing fences (utils/drawing_fences.js decides which) carry the drawing mark
// on their code element; other fences tagged svg stay ordinary code blocks.
function installDrawingFenceRule(mdi) {
  mdi.core.ruler.push('drawing_fences', (state) => {
    if (!state.src.includes('```svg')) return;
    const lines = state.src.split('\n');
    for (const token of state.tokens) {
      if (Drawings.isDrawingFence(token, lines)) token.attrSet(Drawings.FENCE_MARK, '');
    }
  });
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

// ---- core rules that look at few inline blocks ----
//
// The emoji and link rules try their patterns on every inline block and on
// every text of it; in the host's engine those patterns are slow (the emoji
// names are one alternation of some two thousand). Each runs on the inline
// blocks with a plain text that could hold a match at all (a Markdown link's
// address is no such text, though the block's source holds it), and changes
// their tokens in place as before: every emoji name and shortcut holds ':', ';' or '<', or
// ends in '-)'; a link holds a scheme's ':' or '//' or an address's '@', and,
// where links without a scheme are found too, maybe only a host's dot before
// its next label.
const MAY_HOLD_EMOJI = /[:;<]|-\)/;

function mayHoldLink(mdi) {
  const bareHosts = mdi.linkify.test('example.com') || mdi.linkify.test('192.168.0.1');
  return bareHosts ? /[:@]|\/\/|\.[^\s.]/ : /[:@]|\/\//;
}

// Both rules change only the plain texts of an inline block (not its code, its
// raw HTML or a link's address), so a block counts only when one of those could hold a match.
function mayHoldInText(token, mayHold) {
  if (token.type !== 'inline' || !token.children || !mayHold.test(token.content)) return false;
  return token.children.some((child) => child.type === 'text' && mayHold.test(child.content));
}

function narrowToInlineBlocks(mdi, name, mayHold) {
  const rule = mdi.core.ruler.__rules__.find((r) => r.name === name);
  if (!rule) return;
  const whole = rule.fn;
  mdi.core.ruler.at(name, (state) => {
    const blocks = state.tokens.filter((t) => mayHoldInText(t, mayHold));
    if (!blocks.length) return false;
    const narrowed = new state.constructor(state.src, state.md, state.env);
    narrowed.inlineMode = state.inlineMode;
    narrowed.tokens = blocks;
    return whole(narrowed);
  });
}

function usePlugins(mdi) {
  if (Features.has('markdownItFrontMatterPlugin')) mdi.use(Features.get('markdownItFrontMatterPlugin'));
  if (typeof markdownitTaskLists === 'function') mdi.use(markdownitTaskLists, { enabled: true });
  if (typeof markdownitEmoji === 'function') mdi.use(markdownitEmoji);
  narrowToInlineBlocks(mdi, 'emoji', MAY_HOLD_EMOJI);
  narrowToInlineBlocks(mdi, 'linkify', mayHoldLink(mdi));
  if (typeof texmath === 'function' && typeof katex !== 'undefined') {
    const katexOptions = { macros: { '\\RR': '\\mathbb{R}' } };
    useFormulaOptions(katexOptions);
    mdi.use(texmath, { engine: Render.formulaEngine, delimiters: 'dollars', katexOptions });
    installFormulaRules(mdi);
  }
}

// The page's own conversion of Markdown (full render and fast path): formulas
// come out as slots; with `deferFormulas`, those not typeset yet are left for
// later (formula_store.js).
function convertMarkdown(text, env, deferFormulas) {
  return withFormulaSlots(text, deferFormulas, () => md.render(text, env));
}

// Inline markup the HTML parser reads the same inside one block as in the whole
// document: void elements and comments (without line attributes of their own). Any other raw HTML (an unclosed `<b>`
// runs on into the next paragraph, a raw block may open an element that a later
// block closes) makes the blocks depend on each other.
const SELF_CONTAINED_INLINE = /^(?:<(?:br|img|input|hr|wbr)(?:\s[^>]*)?\/?>|<!--[\s\S]*?-->)$/i;

function blocksStandAlone(tokens) {
  for (const token of tokens) {
    if (token.type === 'html_block') return false;
    if (token.type === 'html_inline' && (!SELF_CONTAINED_INLINE.test(token.content) || token.content.includes('data-line'))) return false;
    if (token.children && !blocksStandAlone(token.children)) return false;
  }
  return true;
}

// The page's own conversion of a whole document, one markup text per top-level
// block in document order (joined, they are what `convertMarkdown` gives), so
// that the full render can key the blocks before it parses any. Null when the
// text holds raw HTML other than void elements and comments: then the blocks'
// markup cannot be parsed apart.
function convertMarkdownBlocks(text, env, deferFormulas) {
  return withFormulaSlots(text, deferFormulas, () => {
    const tokens = md.parse(text, env);
    if (!blocksStandAlone(tokens)) return null;
    const parts = [];
    for (let i = 0; i < tokens.length;) {
      let end = i + 1;
      if (tokens[i].nesting === 1) {
        const level = tokens[i].level;
        while (end < tokens.length && !(tokens[end].nesting === -1 && tokens[end].level === level)) end++;
        end++;
      }
      const html = md.renderer.render(tokens.slice(i, end), md.options, env);
      if (html) parts.push({ html, multiple: tokens[i].type === 'front_matter' });
      i = end;
    }
    return parts;
  });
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
  Render.installInlineBound(mdi);
  installLineRules(mdi);
  installAddressRules(mdi);
  installRawSvgRule(mdi);
  installDrawingFenceRule(mdi);
  md = mdi;
  window.markdownItInstance = mdi;
  return mdi;
}

// ---- heading ids ----

const HEADING_SELECTOR = 'h1, h2, h3, h4, h5, h6';

function generateHeadingId(text) {
  return String(text == null ? '' : text).toLowerCase().trim()
    .replace(/\s+/g, '-')
    .replace(/[^a-z0-9_\-\u0080-\uffff]/g, '')
    .replace(/^-+|-+$/g, '');
}

function headingIdFree(id, reserved) {
  return !reserved.has(id) && (typeof Render.isDocumentIdAllowed !== 'function' || Render.isDocumentIdAllowed(id));
}

// Each base id remembers the first suffix not yet tried: every one before it
// was taken when it was tried, and taken ids stay taken for the run, so the
// search goes on from there (linear in the headings, not quadratic).
function processHeadings(root) {
  const headings = root.querySelectorAll(HEADING_SELECTOR);
  const reserved = new Set();
  const nextSuffix = new Map();
  headings.forEach((h) => { if (h.id) reserved.add(h.id); });
  const folds = AppState.foldState || {};
  headings.forEach((h, position) => {
    if (!h.id) {
      const base = generateHeadingId(h.textContent) || 'heading-' + position;
      let n = nextSuffix.get(base) || 0;
      let id = n ? base + '-' + n : base;
      while (!headingIdFree(id, reserved)) id = base + '-' + ++n;
      nextSuffix.set(base, n + 1);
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

// Heading ids made unique over the whole preview in document order, as one run
// over all blocks makes them: blocks taken from the block cache and stretches of
// the fast path keep the ids of the run that processed them, so the full render
// and the fast path number the preview's headings again afterwards. Ids written
// in raw HTML (headings without lines) stay and are reserved. The run works on
// copies in an inert document; only ids that change are written back.
function renumberHeadingIds(preview) {
  const headings = Array.from(preview.querySelectorAll(HEADING_SELECTOR));
  const inert = document.implementation.createHTMLDocument('');
  const probe = inert.createElement('div');
  for (const h of headings) {
    const copy = inert.importNode(h, true);
    if (h.hasAttribute('data-line')) copy.removeAttribute('id');
    probe.appendChild(copy);
  }
  processHeadings(probe);
  Array.from(probe.children).forEach((copy, i) => { if (headings[i].id !== copy.id) headings[i].id = copy.id; });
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

// Tables come out of processing with the table editor's class already on
// (its wiring after the swap then changes no class): a class arriving on every
// table of a shown preview restyles them all, which costs a large preview a
// second layout.
function processTables(root) {
  const wired = !!Features.fn('TableEditor.init');
  root.querySelectorAll('table').forEach((table) => {
    if (wired) table.classList.add('interactive-table');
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

// `root`: the preview (when not given), or the blocks placed since its last
// wiring, whose tables carry the numbers of those they replaced (block_contract.js).
function attachTableEvents(root) {
  if (!Features.fn('TableEditor.init')) return;
  const preview = DOM.preview;
  if (!preview) return;
  const whole = !root || root === preview;
  (whole ? preview : root).querySelectorAll('table').forEach((table, index) =>
    Features.call('TableEditor.init', table, whole ? index : table.getAttribute('data-table-index')));
  Features.call('TableEditor.initGlobalListeners');
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', () => setupMarkdownIt());
else setupMarkdownIt();

Features.provideLive('md', () => md);
Features.provide({ setupMarkdownIt, generateHeadingId, processHeadings, processListItems, processTables, attachTableEvents });
Features.extend('Render', { convertMarkdown, convertMarkdownBlocks, renumberHeadingIds });
})();
