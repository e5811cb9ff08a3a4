// "Save SVG" of diagrams and drawings in the preview: the picture's `svg` (a
// drawing through the drawing serialiser, free of the page's marks) is
// written as an SVG file under a name made of "mermaid-diagram-" and the date
// and time, through the host's save dialog and file write, the engine's save
// picker, or a download. Bound after every render (`attachSVGSaveListeners`,
// step list "render.handlers"), which also binds the diagrams' expand buttons
// and starts their interactions (mermaid_blocks.js).

(function () {
'use strict';

const { previewElement, renderMessage, bindMermaidDiagrams } = Features.lazy('Render',
  ['previewElement', 'renderMessage', 'bindMermaidDiagrams']);

const SVG_NS = 'http://www.w3.org/2000/svg';

// 'mermaid-diagram-2025-01-31T09-05-07.svg' for that time.
function svgFileName(now = new Date()) {
  return 'mermaid-diagram-' + now.toISOString().replace(/[:.]/g, '-').slice(0, 19) + '.svg';
}

function pictureOf(button) {
  const codeWrapper = button.closest('.code-block-wrapper');
  const diagram = button.closest('.mermaid-diagram-wrapper')
    || (codeWrapper && codeWrapper.querySelector('.mermaid-diagram-wrapper'));
  const fromDiagram = diagram && diagram.querySelector('svg');
  if (fromDiagram) return fromDiagram;
  const drawing = codeWrapper && codeWrapper.querySelector('.svg-view-wrapper');
  return (drawing && drawing.querySelector('svg')) || null;
}

function isCancel(e) {
  return !!e && (e.name === 'AbortError' || String(e.message || e).includes('User cancelled'));
}

function saved() {
  Features.call('showToast', renderMessage('toast.svgSaved', 'SVG saved'));
}

async function writeSvg(text, fileName) {
  const host = Page.host();
  if (host) {
    const path = await host.dialog.save({ defaultPath: fileName, filters: [{ name: 'SVG Image', extensions: ['svg'] }] });
    if (!path) return;
    await host.fs.writeTextFile(path, text);
    saved();
    return;
  }
  if (typeof window.showSaveFilePicker === 'function') {
    const handle = await window.showSaveFilePicker({
      suggestedName: fileName, types: [{ description: 'SVG Image', accept: { 'image/svg+xml': ['.svg'] } }],
    });
    const writable = await handle.createWritable();
    await writable.write(text);
    await writable.close();
    saved();
    return;
  }
  const blob = new Blob([text], { type: 'image/svg+xml;charset=utf-8' });
  if (Features.has('downloadBlob')) {
    Features.call('downloadBlob', blob, fileName);
  } else {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }
  saved();
}

// A drawing is written as the drawing itself: without the marks and scoping
// the preview and the canvas put on it (the drawing serialiser, where the page
// has it); a diagram as it is drawn.
function pictureText(svg) {
  if (svg.closest('.svg-view-wrapper')) {
    const text = Features.call('serializeLiveSvgNode', svg, false, null);
    if (typeof text === 'string' && text) return Features.call('formatSVGCode', text) || text;
  }
  return svg.outerHTML;
}

async function saveFromButton(button) {
  const svg = pictureOf(button);
  if (!svg) { console.error('SVG element not found for saving'); return; }
  if (!svg.getAttribute('xmlns')) svg.setAttribute('xmlns', SVG_NS);
  try {
    await writeSvg(pictureText(svg), svgFileName());
  } catch (e) {
    if (isCancel(e)) return;
    console.error('Save error:', e);
    alert(renderMessage('error.saveFailed', 'Error occurred while saving: ') + ((e && e.message) || String(e)));
  }
}

// `root`: the preview (when not given), or the blocks placed since its last wiring.
function attachSVGSaveListeners(root = previewElement()) {
  if (!root) return;
  root.querySelectorAll('.btn-save-mermaid, .btn-save-svg').forEach((button) => {
    button.onmousedown = (e) => e.stopPropagation();
    button.onclick = (e) => {
      e.preventDefault();
      e.stopPropagation();
      saveFromButton(button);
    };
  });
  bindMermaidDiagrams(root);
}

Features.provide({ attachSVGSaveListeners });
Features.extend('Render', { svgFileName });
})();
