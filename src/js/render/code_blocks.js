// Code blocks of the preview: each `pre` becomes a `.code-block-wrapper` with a
// control bar (language label, edit and copy buttons); known languages are
// highlighted by Prism once they come within 300 px of the visible area, through
// one page-wide intersection observer; code, diagram and drawing wrappers outside
// paragraphs get an open folding `details`. The full render and the fast path
// run these steps on freshly converted, still detached blocks. In a large
// document the control bars of plain code blocks are left out: the render
// builds those within two pane heights of the view (`ensureCodeControlsNearView`),
// the highlighting observer those that come near later, and the pointer or
// focus entering a block, or a feature asking (`ensureCodeControls`), any
// other; every bar is several elements, and thousands of them weigh on the
// page's memory.

(function () {
'use strict';

const { renderMessage, renderConfig, previewElement, isShown, firstEndingBelow } = Features.lazy('Render',
  ['renderMessage', 'renderConfig', 'previewElement', 'isShown', 'firstEndingBelow']);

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
const CONTROLS_PENDING = 'data-controls-pending';
const PENDING_SELECTOR = '.code-block-wrapper[' + HIGHLIGHT_PENDING + '], .code-block-wrapper[' + CONTROLS_PENDING + ']';
// Languages whose processing adds its own buttons to the bar: their bars are always built.
const BARS_ALWAYS_BUILT = new Set(['mermaid', 'svg']);
let _deferControls = false;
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
  if (_deferControls && !BARS_ALWAYS_BUILT.has(lang)) wrapper.setAttribute(CONTROLS_PENDING, 'true');
  else wrapper.appendChild(buildControls(doc, lang, text));
  return wrapper;
}

// Whether blocks processed from now on leave the bars of plain code blocks for later.
function deferCodeControls(on) {
  _deferControls = !!on;
}

// Builds the control bar of a wrapper that was left without one (and wires its copy button).
function ensureCodeControls(wrapper) {
  if (!wrapper || !wrapper.hasAttribute || !wrapper.hasAttribute(CONTROLS_PENDING)) return;
  wrapper.removeAttribute(CONTROLS_PENDING);
  const code = wrapper.querySelector(':scope > pre > code');
  if (!code || wrapper.querySelector(':scope > .code-controls')) return;
  const controls = buildControls(wrapper.ownerDocument, codeLanguage(code), code.textContent);
  wrapper.appendChild(controls);
  Features.call('attachCopyButtonListeners', controls);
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
  if (!wrapper.hasAttribute(HIGHLIGHT_PENDING)) return null;
  wrapper.removeAttribute(HIGHLIGHT_PENDING);
  const code = wrapper.querySelector('code[class*="language-"]');
  if (!code || typeof Prism === 'undefined') return null;
  try {
    Prism.highlightElement(code);
  } catch (e) {
    console.error('Prism highlighting error for language', codeLanguage(code), e && e.message);
  }
  const pre = code.parentElement;
  if (pre && _widthWatched.has(pre)) lookAtCodeWidth(pre);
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
      ensureCodeControls(entry.target);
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
// wider than its content box (renderer.css). Each code block is looked at once
// it is laid out (a new block, and again once highlighted, which may number its
// lines), and all of them again when the preview's width or font changes (its
// size, or its own style, where the settings put both) or a font finishes
// loading; all readings are taken before any mark changes. The
// blocks are not observed for good: the host's engine checks every observed
// box on every frame, and a large document holds thousands of code blocks.

const OVERFLOWS = 'code-overflows';
let _lookOnce = null;
let _previewSizeObserver = null;
let _previewStyleObserver = null;
let _previewBasis = '';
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
    if (!pre.isConnected) { _widthWatched.delete(pre); continue; }
    marks.push([pre, codeOverflows(pre)]);
  }
  for (const [pre, wide] of marks) if (pre.classList.contains(OVERFLOWS) !== wide) pre.classList.toggle(OVERFLOWS, wide);
  // A block that changed size may have changed font: the numbers' shift is measured again.
  const numbered = marks.find(([pre]) => pre.querySelector(':scope > code > .line-numbers-rows:first-child'));
  if (numbered) alignLineNumbers(numbered[0].querySelector(':scope > code'));
}

// What the code blocks' widths follow: the preview's width and its font.
function previewBasis(preview) {
  const style = getComputedStyle(preview);
  return preview.clientWidth + '|' + style.fontSize + '|' + style.fontFamily;
}

function lookAgainIfChanged() {
  const preview = previewElement();
  if (!preview) return;
  const basis = previewBasis(preview);
  if (basis === _previewBasis) return;
  _previewBasis = basis;
  markOverflowing(Array.from(_widthWatched));
}

// Observes each block it is given until its first look, then lets it go.
function lookOnceObserver() {
  if (_lookOnce || typeof ResizeObserver !== 'function') return _lookOnce;
  _lookOnce = new ResizeObserver((entries) => {
    const pres = entries.map((e) => e.target);
    pres.forEach((pre) => _lookOnce.unobserve(pre));
    markOverflowing(pres);
  });
  const preview = previewElement();
  if (preview) {
    _previewBasis = previewBasis(preview);
    _previewSizeObserver = new ResizeObserver(lookAgainIfChanged);
    _previewSizeObserver.observe(preview);
    _previewStyleObserver = new MutationObserver(lookAgainIfChanged);
    _previewStyleObserver.observe(preview, { attributes: true, attributeFilter: ['style'] });
  }
  if (document.fonts) document.fonts.addEventListener('loadingdone', () => markOverflowing(Array.from(_widthWatched)));
  return _lookOnce;
}

function lookAtCodeWidth(pre) {
  const observer = lookOnceObserver();
  if (!observer) { pre.classList.add(OVERFLOWS); return; }
  _widthWatched.add(pre);
  observer.observe(pre);
}

function watchCodeWidths(root) {
  root.querySelectorAll('.code-block-wrapper > pre').forEach((pre) => {
    if (!_widthWatched.has(pre)) lookAtCodeWidth(pre);
  });
}

function forgetCodeWidths() {
  const preview = previewElement();
  for (const pre of Array.from(_widthWatched)) {
    if (preview && preview.contains(pre)) continue;
    _widthWatched.delete(pre);
    if (_lookOnce) _lookOnce.unobserve(pre);
  }
}

// Builds every bar still missing in `root` (blocks a large document left without).
function ensureAllCodeControls(root) {
  root.querySelectorAll('.code-block-wrapper[' + CONTROLS_PENDING + ']').forEach(ensureCodeControls);
}

const NEAR_VIEW_PANES = 2;

// Builds the bars of the wrappers from `NEAR_VIEW_PANES` pane heights above the
// shown part of the pane to as far below it, all measured before any goes in.
function ensureCodeControlsNearView(preview) {
  const pending = preview.querySelectorAll('.code-block-wrapper[' + CONTROLS_PENDING + ']');
  const pane = Page.element('previewPane') || preview.parentElement;
  if (!pending.length || !pane || !isShown(pane)) return;
  const view = pane.getBoundingClientRect();
  const reach = Math.max(view.height, 1) * NEAR_VIEW_PANES;
  const near = [];
  for (let i = firstEndingBelow(pending, view.top - reach); i < pending.length; i++) {
    if (!isShown(pending[i])) continue;
    if (pending[i].getBoundingClientRect().top > view.bottom + reach) break;
    near.push(pending[i]);
  }
  near.forEach(ensureCodeControls);
}

// The pointer or focus entering a wrapper without its bar builds it.
const _approachWatched = new WeakSet();

function onApproach(event) {
  const target = event.target;
  const wrapper = target && target.closest ? target.closest('.code-block-wrapper[' + CONTROLS_PENDING + ']') : null;
  if (wrapper) ensureCodeControls(wrapper);
}

function watchApproach() {
  const preview = previewElement();
  if (!preview || _approachWatched.has(preview)) return;
  _approachWatched.add(preview);
  preview.addEventListener('pointerover', onApproach, true);
  preview.addEventListener('focusin', onApproach, true);
}

// Watches every wrapper in `root` whose highlighting or bar is still due (new
// or from the cache), the widths of all its code blocks, and the preview for
// the pointer and focus entering a wrapper whose bar is due.
function watchPendingHighlights(root) {
  watchCodeWidths(root);
  watchApproach();
  const observer = getPrismObserver();
  root.querySelectorAll(PENDING_SELECTOR).forEach((wrapper) => {
    if (!observer) { ensureCodeControls(wrapper); highlightWrapper(wrapper); return; }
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

Features.provide({ getLanguageLabel, codeText, getPrismObserver, resetPrismObserver, wrapInDetails, processFoldableElements,
  ensureCodeControls });
Features.extend('Render', { makeButton, processCodeBlocks, watchPendingHighlights, highlightCodeBlocks, deferCodeControls,
  ensureAllCodeControls, ensureCodeControlsNearView, ensureDrawingWrappers, isEditableMermaid, mermaidHeadLine });
})();
