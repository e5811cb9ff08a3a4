// Code blocks of the preview: each `pre` becomes a `.code-block-wrapper` with a
// control bar (language label, edit and copy buttons); known languages are
// highlighted by Prism once they come within 300 px of the visible area, through
// one page-wide intersection observer; code, diagram and drawing wrappers outside
// paragraphs get an open folding `details`. The full render and the fast path
// run these steps on freshly converted, still detached blocks.

(function () {
'use strict';

const { renderMessage, renderConfig, previewElement } = Features.lazy('Render', ['renderMessage', 'renderConfig', 'previewElement']);

if (typeof Prism !== 'undefined' && Prism) Prism.manual = true;

const LANGUAGE_LABELS = {
  javascript: 'JavaScript', js: 'JavaScript', typescript: 'TypeScript', ts: 'TypeScript',
  python: 'Python', py: 'Python', java: 'Java', c: 'C', cpp: 'C++', csharp: 'C#', cs: 'C#',
  php: 'PHP', ruby: 'Ruby', rb: 'Ruby', swift: 'Swift', vb: 'Visual Basic', vbnet: 'VB.NET',
  pascal: 'Pascal', go: 'Go', rust: 'Rust', matlab: 'MATLAB', perl: 'Perl', fortran: 'Fortran',
  html: 'HTML', markup: 'HTML', xml: 'XML', css: 'CSS', markdown: 'Markdown', md: 'Markdown',
  json: 'JSON', yaml: 'YAML', yml: 'YAML', bash: 'Bash', sh: 'Shell', shell: 'Shell', sql: 'SQL',
};

const HIGHLIGHT_PENDING = 'data-highlight-pending';
const EDITABLE_MERMAID = /^(flowchart|graph|sequenceDiagram|classDiagram|erDiagram)\b/i;

function getLanguageLabel(lang) {
  const tag = String(lang || '');
  return Object.prototype.hasOwnProperty.call(LANGUAGE_LABELS, tag.toLowerCase())
    ? LANGUAGE_LABELS[tag.toLowerCase()] : tag.toUpperCase();
}

function codeLanguage(code) {
  const m = /(?:^|\s)language-(\w+)/.exec(code.className || '');
  return m ? m[1] : 'text';
}

function codeText(code) {
  const lines = code.textContent.split('\n');
  if (lines.length && lines[lines.length - 1] === '') lines.pop();
  return lines.join('\n');
}

// A diagram's first line that is neither blank nor a `%%` comment; it decides
// whether the diagram is editable (and of which kind).
function mermaidHeadLine(text) {
  return String(text || '').split('\n').map((l) => l.trim()).find((l) => l && !l.startsWith('%%')) || '';
}

function isEditableMermaid(text) {
  return EDITABLE_MERMAID.test(mermaidHeadLine(text));
}

function prismKnows(lang) {
  return lang !== 'text' && typeof Prism !== 'undefined' && !!Prism.languages && !!Prism.languages[lang];
}

function moveLineAttrs(from, to) {
  for (const name of ['data-line', 'data-line-end', 'data-block-hash']) {
    if (!from.hasAttribute(name)) continue;
    to.setAttribute(name, from.getAttribute(name));
    from.removeAttribute(name);
  }
}

function makeButton(doc, cls, text, title) {
  const button = doc.createElement('button');
  button.type = 'button';
  button.className = cls;
  button.textContent = text;
  if (title) button.title = title;
  return button;
}

function buildControls(doc, lang, text) {
  const controls = doc.createElement('div');
  controls.className = 'code-controls';
  const label = doc.createElement('div');
  label.className = 'language-label clickable';
  label.textContent = lang === 'text' ? 'NONE' : getLanguageLabel(lang);
  label.setAttribute('data-language', lang);
  label.title = renderMessage('languageSelect.change', 'Change Language');
  controls.appendChild(label);
  if (lang !== 'mermaid' || isEditableMermaid(text)) {
    controls.appendChild(makeButton(doc, 'code-edit-btn', renderMessage('editor.edit', 'Edit'),
      renderMessage('editor.editCode', 'Edit Code')));
  }
  const copy = makeButton(doc, 'copy-btn', renderMessage('code.copyButton', 'Copy'));
  copy.setAttribute('data-code-text', text);
  controls.appendChild(copy);
  return controls;
}

function wrapCodeBlock(pre, index, lineNumbers) {
  const code = pre.querySelector('code');
  const doc = pre.ownerDocument;
  const lang = codeLanguage(code);
  const text = codeText(code);
  const wrapper = doc.createElement('div');
  wrapper.className = 'code-block-wrapper';
  wrapper.setAttribute('data-code-index', String(index));
  // Lines come from the block itself or its own code element, never from a
  // block nested inside (a raw `<pre>` holding a fence): the cache restores a
  // wrapper's lines from the converted `pre` alone.
  const ownCode = code.parentElement === pre ? code : null;
  for (const name of ['data-line', 'data-line-end', 'data-block-hash']) {
    const holder = pre.hasAttribute(name) ? pre : ownCode;
    if (holder && holder.hasAttribute(name)) { wrapper.setAttribute(name, holder.getAttribute(name)); holder.removeAttribute(name); }
  }
  pre.parentNode.insertBefore(wrapper, pre);
  wrapper.appendChild(pre);
  code.textContent = text;
  pre.classList.toggle('line-numbers', !!lineNumbers);
  if (!pre.getAttribute('class')) pre.removeAttribute('class');
  if (prismKnows(lang)) wrapper.setAttribute(HIGHLIGHT_PENDING, 'true');
  wrapper.appendChild(buildControls(doc, lang, text));
  return wrapper;
}

function processCodeBlocks(root) {
  const config = renderConfig();
  const lineNumbers = !!(config && config.lineNumbers);
  Array.from(root.querySelectorAll('pre')).forEach((pre, index) => {
    if (!pre.querySelector('code') || pre.parentElement?.classList.contains('code-block-wrapper')) return;
    wrapCodeBlock(pre, index, lineNumbers);
  });
}

// ---- lazy highlighting ----

let _prismObserver = null;
const _prismWatched = new Set();

function highlightWrapper(wrapper) {
  wrapper.removeAttribute(HIGHLIGHT_PENDING);
  const code = wrapper.querySelector('code[class*="language-"]');
  if (!code || typeof Prism === 'undefined') return null;
  try {
    Prism.highlightElement(code);
  } catch (e) {
    console.error('Prism highlighting error for language', codeLanguage(code), e && e.message);
  }
  // Numbers go first, where they float beside the first line (preview_content.css).
  const rows = code.querySelector(':scope > .line-numbers-rows');
  if (!rows) return null;
  if (rows !== code.firstChild) code.insertBefore(rows, code.firstChild);
  return code;
}

// The numbers column starts at the top of the code's text (the content area
// of its first line), as Prism places it; floating, it starts at the top of
// the line, which the engine's rounding of the leading may put a pixel
// lower. The difference is measured on one numbered block and applied to all
// (same font, same line height). Called with a numbered code, once per batch.
const NUMBERS_SHIFT = '--line-numbers-shift';
function alignLineNumbers(code) {
  const preview = previewElement();
  const rows = code && code.firstChild;
  if (!preview || !rows || !code.isConnected || !rows.classList || !rows.classList.contains('line-numbers-rows')) return;
  const first = code.getClientRects()[0];
  if (!first) return;
  const shift = parseFloat(getComputedStyle(rows).marginTop) || 0;
  const want = Math.round((first.top - (rows.getBoundingClientRect().top - shift)) * 64) / 64;
  if (want !== shift) preview.style.setProperty(NUMBERS_SHIFT, want + 'px');
}

// Highlights every code block under `root` still waiting to come near the screen.
function highlightCodeBlocks(root) {
  let numbered = null;
  root.querySelectorAll('.code-block-wrapper[' + HIGHLIGHT_PENDING + ']').forEach((wrapper) => {
    unwatch(wrapper);
    numbered = highlightWrapper(wrapper) || numbered;
  });
  alignLineNumbers(numbered);
}

function unwatch(wrapper) {
  _prismWatched.delete(wrapper);
  if (_prismObserver) _prismObserver.unobserve(wrapper);
}

function getPrismObserver() {
  if (_prismObserver) return _prismObserver;
  if (typeof IntersectionObserver !== 'function') return null;
  _prismObserver = new IntersectionObserver((entries) => {
    let numbered = null;
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      unwatch(entry.target);
      numbered = highlightWrapper(entry.target) || numbered;
    }
    alignLineNumbers(numbered);
  }, { rootMargin: '300px' });
  return _prismObserver;
}

// Lets go of watched wrappers and code blocks that are no longer in the preview.
function resetPrismObserver() {
  const preview = previewElement();
  for (const wrapper of Array.from(_prismWatched)) {
    if (!preview || !preview.contains(wrapper)) unwatch(wrapper);
  }
  forgetCodeWidths();
}

// ---- code wider than its block ----
// A plain code block clips and scrolls sideways only while its longest line is
// wider than its content box (renderer.css): the block is marked from its
// size, checked whenever it changes (a new block, the preview's width, the
// font), all readings taken before any mark changes.

const OVERFLOWS = 'code-overflows';
let _widthObserver = null;
const _widthWatched = new Set();

function codeOverflows(pre) {
  const code = pre.querySelector(':scope > code');
  if (!code) return false;
  const style = getComputedStyle(pre);
  const inner = pre.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  return code.getBoundingClientRect().width > inner + 0.5;
}

function markOverflowing(pres) {
  const marks = [];
  for (const pre of pres) {
    if (!pre.isConnected) { _widthWatched.delete(pre); if (_widthObserver) _widthObserver.unobserve(pre); continue; }
    marks.push([pre, codeOverflows(pre)]);
  }
  for (const [pre, wide] of marks) if (pre.classList.contains(OVERFLOWS) !== wide) pre.classList.toggle(OVERFLOWS, wide);
  // A block that changed size may have changed font: the numbers' shift is measured again.
  const numbered = marks.find(([pre]) => pre.querySelector(':scope > code > .line-numbers-rows:first-child'));
  if (numbered) alignLineNumbers(numbered[0].querySelector(':scope > code'));
}

function getWidthObserver() {
  if (_widthObserver || typeof ResizeObserver !== 'function') return _widthObserver;
  _widthObserver = new ResizeObserver((entries) => markOverflowing(entries.map((e) => e.target)));
  if (document.fonts) document.fonts.addEventListener('loadingdone', () => markOverflowing(Array.from(_widthWatched)));
  return _widthObserver;
}

function watchCodeWidths(root) {
  const observer = getWidthObserver();
  root.querySelectorAll('.code-block-wrapper > pre').forEach((pre) => {
    if (!observer) { pre.classList.add(OVERFLOWS); return; }
    if (_widthWatched.has(pre)) return;
    _widthWatched.add(pre);
    observer.observe(pre);
  });
}

function forgetCodeWidths() {
  const preview = previewElement();
  for (const pre of Array.from(_widthWatched)) {
    if (preview && preview.contains(pre)) continue;
    _widthWatched.delete(pre);
    _widthObserver.unobserve(pre);
  }
}

// Watches every wrapper in `root` whose highlighting is still due (new or from
// the cache), and the widths of all its code blocks.
function watchPendingHighlights(root) {
  watchCodeWidths(root);
  const observer = getPrismObserver();
  root.querySelectorAll('.code-block-wrapper[' + HIGHLIGHT_PENDING + ']').forEach((wrapper) => {
    if (!observer) { highlightWrapper(wrapper); return; }
    if (_prismWatched.has(wrapper)) return;
    _prismWatched.add(wrapper);
    observer.observe(wrapper);
  });
}

// ---- drawing wrappers ----

// A drawing block that produced no drawing still gets an (empty) drawing wrapper,
// so that drawing wrappers keep counting the drawing blocks of the source.
function ensureDrawingWrappers(root) {
  root.querySelectorAll('.code-block-wrapper').forEach((wrapper) => {
    const code = wrapper.querySelector(':scope > pre > code.language-svg[' + Drawings.FENCE_MARK + ']');
    if (!code || wrapper.querySelector('.svg-view-wrapper')) return;
    const view = wrapper.ownerDocument.createElement('div');
    view.className = 'svg-view-wrapper';
    view.setAttribute('data-sanitized', 'true');
    view.setAttribute('data-computed-height', '0');
    view.style.cssText = 'text-align: left; margin: 16px 0px; cursor: pointer;';
    wrapper.replaceChild(view, code.parentElement);
  });
}

// ---- folding wrappers ----

function wrapInDetails(el) {
  const parent = el.parentNode;
  if (!parent || parent.nodeName === 'DETAILS') return;
  const doc = el.ownerDocument;
  const details = doc.createElement('details');
  details.open = true;
  details.className = 'foldable-element-container';
  moveLineAttrs(el, details);
  const summary = doc.createElement('summary');
  summary.className = 'foldable-summary';
  details.appendChild(summary);
  parent.insertBefore(details, el);
  details.appendChild(el);
}

function processFoldableElements(root) {
  if (!renderConfig()) return;
  const outsideP = (el) => !el.closest('p');
  const outsideCode = (el) => !el.parentElement?.closest('.code-block-wrapper');
  root.querySelectorAll('.code-block-wrapper').forEach((el) => { if (outsideP(el)) wrapInDetails(el); });
  root.querySelectorAll('.svg-view-wrapper').forEach((el) => { if (outsideP(el) && outsideCode(el)) wrapInDetails(el); });
  root.querySelectorAll('.mermaid-diagram-wrapper').forEach((el) => { if (outsideP(el) && outsideCode(el)) wrapInDetails(el); });
}

Features.provide({ getLanguageLabel, codeText, getPrismObserver, resetPrismObserver, wrapInDetails, processFoldableElements });
Features.extend('Render', { makeButton, processCodeBlocks, watchPendingHighlights, highlightCodeBlocks, ensureDrawingWrappers,
  isEditableMermaid, mermaidHeadLine });
})();
