// Mermaid blocks in the preview: each `language-mermaid` code block is drawn
// with the Mermaid library (loaded on the first diagram through
// `Features.library`, configured once per page, strict security level)
// into its code wrapper in place of the `pre`; the diagram's SVG is sanitised
// with the drawing profile before it enters the block, and its links are made
// inert (a diagram's click lines neither run code nor open addresses). A text
// Mermaid rejects becomes an error box with the message and the source,
// escaped. `processMermaidDiagrams` runs on freshly converted, detached blocks
// (step list "blocks.process"); the expand buttons and the editing
// interactions of each kind are bound after every render (`bindMermaidDiagrams`,
// from `attachSVGSaveListeners`), so diagrams from the block cache get them too.
// While the start-up shows its first document (`holdDiagrams`), a diagram whose
// library is not loaded yet stays as its source box, kept out of the block
// cache; `drawHeldDiagrams` then loads the library and renders again, which
// draws them; readers of the whole preview wait for `heldDiagrams()` first.

(function () {
'use strict';

const { sanitizeDrawing, renderMessage, makeButton } = Features.lazy('Render', ['sanitizeDrawing', 'renderMessage', 'makeButton']);

const MERMAID_CONFIG = {
  startOnLoad: false,
  theme: 'default',
  // The page inserts the diagram itself, after its own sanitising: no click
  // callbacks, no markup in labels.
  securityLevel: 'strict',
  htmlLabels: false,
  fontSize: 12,
  themeVariables: { fontSize: '12px' },
  flowchart: { useMaxWidth: false, padding: 8, curve: 'basis', htmlLabels: false },
  logLevel: 'error',
};

const { mermaidKind } = Features.lazy('DiagramKit', ['mermaidKind']);

// The interaction module of each diagram kind.
const INTERACTIONS = {
  sequence: 'MermaidSequenceInteraction',
  class: 'MermaidClassInteraction',
  er: 'MermaidErInteraction',
  flowchart: 'MermaidInteraction',
};
const INTERACTION_DELAY = 100;
const ERROR_HEADING = 'Mermaid図表のレンダリングエラー:';
const LIBRARY_ERROR_SELECTOR = '#dmermaid-error-container, .error-icon, .mermaid-error-display';

// The library, loaded on the first diagram (the loader shows the message when
// it cannot be); null when it could not be loaded.
async function library() {
  try {
    return await Features.library('diagrams');
  } catch (e) {
    return null;
  }
}

// Blocks left as code because the library is missing are kept out of the
// block cache (their keys dropped), so the next render draws them.
function keepOutOfCache(codes, root) {
  for (const code of codes) {
    let el = code.closest('[data-block-hash]');
    while (el && root.contains(el)) {
      el.removeAttribute('data-block-hash');
      el = el.parentElement && el.parentElement.closest('[data-block-hash]');
    }
  }
}

function configureOnce(lib) {
  if (window._mermaidInitialized) return;
  window._mermaidInitialized = true;
  lib.parseError = (err) => console.warn('Mermaid syntax error (suppressed from UI):', err);
  document.querySelectorAll(LIBRARY_ERROR_SELECTOR).forEach((el) => el.remove());
  try {
    lib.initialize(MERMAID_CONFIG);
  } catch (e) {
    console.error('Mermaid initialization error:', e);
  }
}

const escapeText = (text) => Features.call('escapeHtml', text) ?? String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

// ---- the diagram's SVG ----

const _parseDocument = document.implementation.createHTMLDocument('');

// Links of the diagram point nowhere and open nothing.
function makeLinksInert(svg) {
  svg.querySelectorAll('a').forEach((a) => {
    for (const attr of Array.from(a.attributes)) {
      if (attr.localName === 'href' || attr.name === 'target') a.removeAttributeNode(attr);
    }
  });
}

// The sanitised `svg` element of Mermaid's SVG text, or null.
function diagramSvg(svgText) {
  const holder = _parseDocument.createElement('div');
  holder.innerHTML = svgText.replace(/\swidth\s*=\s*(["'])\s*\1/g, ' width="100%"');
  const svg = holder.querySelector('svg');
  const clean = svg ? sanitizeDrawing(svg, { diagram: true }) : null;
  if (clean) makeLinksInert(clean);
  return clean;
}

// ---- one block ----

function diagramWrapper(doc, svg, codeWrapper, pre) {
  const wrapper = doc.createElement('div');
  wrapper.className = 'mermaid-diagram-wrapper';
  wrapper.appendChild(doc.importNode(svg, true));
  const from = codeWrapper || pre;
  for (const name of ['data-line', 'data-line-end', 'data-block-hash']) {
    if (from.hasAttribute(name)) wrapper.setAttribute(name, from.getAttribute(name));
  }
  return wrapper;
}

function addButtons(doc, wrapper, codeWrapper) {
  const save = makeButton(doc, 'btn-save-mermaid', renderMessage('editor.saveSvg', 'Save SVG'),
    renderMessage('editor.saveSvgTitle', 'Save as SVG format'));
  const expand = makeButton(doc, 'btn-expand-mermaid code-edit-btn', renderMessage('mermaidEditor.zoomText', 'Zoom'),
    renderMessage('mermaidEditor.zoomIn', 'Zoom In (Pan & Zoom)'));
  expand.style.marginRight = '4px';
  const controls = codeWrapper && codeWrapper.querySelector(':scope > .code-controls');
  if (controls) {
    controls.insertBefore(expand, controls.firstChild);
    controls.insertBefore(save, expand);
  } else {
    wrapper.append(save, expand);
  }
}

function errorBox(doc, error, text) {
  const box = doc.createElement('div');
  box.className = 'mermaid-error';
  const message = (error && (error.message || error.str)) || String(error);
  box.innerHTML = '<strong>' + ERROR_HEADING + '</strong><br>' + escapeText(message)
    + '<pre>' + escapeText(text) + '</pre>';
  return box;
}

function dropLeftovers(id) {
  const stray = document.getElementById('d' + id);
  if (stray) stray.remove();
  document.querySelectorAll(LIBRARY_ERROR_SELECTOR).forEach((el) => el.remove());
}

async function drawBlock(lib, code, id) {
  const pre = code.parentElement;
  const text = code.textContent.trim();
  const doc = pre.ownerDocument;
  try {
    const result = await lib.render(id, text);
    const svg = diagramSvg(String(result && result.svg || ''));
    if (!svg) throw new Error('The diagram could not be drawn');
    const codeWrapper = pre.closest('.code-block-wrapper');
    const wrapper = diagramWrapper(doc, svg, codeWrapper, pre);
    addButtons(doc, wrapper, codeWrapper);
    pre.replaceWith(wrapper);
  } catch (e) {
    console.error('Mermaid rendering error:', e);
    dropLeftovers(id);
    try {
      pre.replaceWith(errorBox(doc, e, text));
    } catch (replaceError) {
      console.error('Mermaid error box could not be placed:', replaceError);
    }
  }
}

// ---- diagrams after the first screen ----

let _holding = false;
let _held = null; // { promise, resolve } once a diagram was held

function holdDiagrams() {
  _holding = true;
}

// A promise of the held diagrams drawn, or null when none waits: readers of
// the whole preview wait for it.
function heldDiagrams() {
  return _held ? _held.promise : null;
}

// Ends the hold; resolves once the held diagrams are drawn (at once when none
// was held; a library that could not be loaded leaves them as code).
async function drawHeldDiagrams() {
  _holding = false;
  const held = _held;
  if (!held) return;
  try {
    if (await library()) {
      window._lastRenderedText = null; // the next pass renders the whole text, the other blocks from the cache
      await Features.call('render');
    }
  } finally {
    _held = null;
    held.resolve();
  }
}

async function processMermaidDiagrams(root) {
  if (!root) return;
  const codes = Array.from(root.querySelectorAll('pre > code.language-mermaid'));
  if (!codes.length) return;
  if (_holding && !Features.libraryReady('diagrams')) {
    if (!_held) {
      let resolve;
      const promise = new Promise((ok) => { resolve = ok; });
      _held = { promise, resolve };
    }
    keepOutOfCache(codes, root);
    return;
  }
  const lib = await library();
  if (!lib) { keepOutOfCache(codes, root); return; }
  configureOnce(lib);
  const stamp = Date.now();
  let counter = 0;
  for (const code of codes) {
    const pre = code.parentElement;
    if (!pre.parentNode) { console.warn('Mermaid block is no longer attached'); continue; }
    if (!code.textContent.trim()) continue;
    await drawBlock(lib, code, 'mermaid-' + stamp + '-' + counter++);
  }
}

// ---- after every render ----

function diagramText(wrapper) {
  const codeWrapper = wrapper.closest('.code-block-wrapper');
  const copy = codeWrapper && codeWrapper.querySelector('.copy-btn[data-code-text]');
  return copy ? copy.getAttribute('data-code-text').trim() : '';
}

function startInteractions(wrapper) {
  const text = diagramText(wrapper);
  const module = INTERACTIONS[mermaidKind(text)];
  if (!module || !wrapper.isConnected) return;
  const init = Features.fn(module + '.initDiagram');
  if (init) init(wrapper, text);
}

// Binds the expand buttons and starts the interactions of every diagram in
// `root` placed since the last call (a diagram node keeps its own mark while it stays).
function bindMermaidDiagrams(root) {
  root.querySelectorAll('.btn-expand-mermaid').forEach((button) => {
    button.onmousedown = (e) => e.stopPropagation();
    button.onclick = (e) => {
      e.preventDefault();
      e.stopPropagation();
      const codeWrapper = button.closest('.code-block-wrapper');
      const wrapper = button.closest('.mermaid-diagram-wrapper')
        || (codeWrapper && codeWrapper.querySelector('.mermaid-diagram-wrapper'));
      if (wrapper) Features.call('showMermaidExpandedView', wrapper);
    };
  });
  root.querySelectorAll('.mermaid-diagram-wrapper').forEach((wrapper) => {
    if (wrapper._interactionsScheduled) return;
    wrapper._interactionsScheduled = true;
    setTimeout(() => startInteractions(wrapper), INTERACTION_DELAY);
  });
}

Features.provide({ processMermaidDiagrams });
Features.extend('Render', { bindMermaidDiagrams, holdDiagrams, heldDiagrams, drawHeldDiagrams });
})();
