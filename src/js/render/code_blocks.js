// Code blocks of the preview: each `pre` becomes a `.code-block-wrapper` with a
// control bar (language label, edit and copy buttons); a block of a language
// Prism knows is marked to be highlighted once it comes near the view
// (code_highlighting.js). The full render and the fast path run these steps on
// freshly converted, still detached blocks. In a large document the control
// bars of plain code blocks are left out (`deferCodeControls`) and built later
// (code_bars_later.js): every bar is several elements, and thousands of them
// weigh on the page's memory. A long code block is shown in chunks
// (long_code.js). A drawing block that produced no drawing gets an empty
// drawing wrapper.

(function () {
'use strict';

const { renderMessage, renderConfig, isLongCode, chunkLongCode } = Features.lazy('Render',
  ['renderMessage', 'renderConfig', 'isLongCode', 'chunkLongCode']);
// A diagram gets the Edit button when its kind has a diagram editor.
const { isEditableMermaid } = Features.lazy('DiagramKit', ['isEditableMermaid']);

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
// Languages whose processing adds its own buttons to the bar: their bars are always built.
const BARS_ALWAYS_BUILT = new Set(['mermaid', 'svg']);
let _deferControls = false;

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

function prismKnows(lang) {
  return lang !== 'text' && typeof Prism !== 'undefined' && !!Prism.languages && !!Prism.languages[lang];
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
  const long = !BARS_ALWAYS_BUILT.has(lang) && isLongCode(text);
  if (long) chunkLongCode(pre, code, text, prismKnows(lang), !!lineNumbers);
  else code.textContent = text;
  pre.classList.toggle('line-numbers', !!lineNumbers);
  if (!pre.getAttribute('class')) pre.removeAttribute('class');
  if (prismKnows(lang) && !long) wrapper.setAttribute(HIGHLIGHT_PENDING, 'true');
  if (_deferControls && !BARS_ALWAYS_BUILT.has(lang)) wrapper.setAttribute(CONTROLS_PENDING, 'true');
  else wrapper.appendChild(buildControls(doc, lang, text));
  return wrapper;
}

// Whether blocks processed from now on leave the bars of plain code blocks for later.
function deferCodeControls(on) {
  _deferControls = !!on;
}

function processCodeBlocks(root) {
  const config = renderConfig();
  const lineNumbers = !!(config && config.lineNumbers);
  Array.from(root.querySelectorAll('pre')).forEach((pre, index) => {
    if (!pre.querySelector('code') || pre.parentElement?.classList.contains('code-block-wrapper')) return;
    wrapCodeBlock(pre, index, lineNumbers);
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

Features.provide({ getLanguageLabel, codeText });
Features.extend('Render', { makeButton, processCodeBlocks, deferCodeControls, ensureDrawingWrappers,
  buildCodeControls: buildControls, codeLanguage });
})();
