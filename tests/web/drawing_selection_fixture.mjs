// The selection tests' drawing: the application page with a document whose
// drawing N is opened in place. The page's own edit start is used when it is
// on the page; without it a small edit record of the same shape is made here
// (canvas root, proxy, selection, a recording transform toolbar) and the
// canvas input handlers are attached. Shape objects are the page's own
// (`wrapShape`) when present, else a recording double; either way every
// shape's applySelectionUI calls are counted on the shape (`_uiCalls`).
// `syncChanges` is the page's own when present, else a double that writes
// the canvas back into the block as one isolated undo step.
import { readFileSync, existsSync } from 'node:fs';
import { untilStarted } from './harness.mjs';
import { openSplitAppPage } from './workspace_page.mjs';

const SVG_LIBRARY_FILE = new URL('../../node_modules/@svgdotjs/svg.js/dist/svg.min.js', import.meta.url);
const SVG_LIBRARY = existsSync(SVG_LIBRARY_FILE) ? readFileSync(SVG_LIBRARY_FILE, 'utf8') : '';

export async function openDrawingPage(b) {
  const opened = await openSplitAppPage(b);
  await untilStarted(opened.page);
  if (!(await opened.page.evaluate(() => !!window.SVG))) await opened.page.addScriptTag({ content: SVG_LIBRARY });
  return opened;
}

// Puts `markdown` in, renders it and opens drawing `index` on its canvas.
export async function openDrawing(page, markdown, index = 0) {
  await page.evaluate(async ({ text, index }) => {
    if (window.currentEditingSVG) Features.call('stopSVGEdit');
    window.currentEditingSVG = null;
    setEditorText(text);
    clearTimeout(debounceTimer); // rendered here, once
    await render(true);
    const container = document.querySelectorAll('.svg-view-wrapper')[index];
    if (Features.has('startSVGEdit')) { await Features.call('startSVGEdit', container, index); return; }
    standInEdit(container, index);

    function standInEdit(container, svgIndex) {
      const root = container.querySelector('svg');
      const vb = (root.getAttribute('viewBox') || '0 0 400 300').split(/[\s,]+/).map(Number);
      const draw = SVG(root);
      const proxy = draw.rect(vb[2] - 8, vb[3] - 8).move(vb[0] + 4, vb[1] + 4)
        .addClass('svg-canvas-proxy').attr({ fill: 'transparent', 'data-internal': 'true' });
      proxy.back();
      const edit = {
        container, svgIndex, draw, selectedElements: new Set(), canvasProxy: proxy, canvasInset: 4,
        baseX: vb[0], baseY: vb[1], baseWidth: vb[2], baseHeight: vb[3], zoom: 100, offX: 0, offY: 0,
        transformToolbar: { values: [], updateValues(v) { this.values.push(v); } },
      };
      window.currentEditingSVG = edit;
      Drawings.attachCanvasInput(edit);
      document.addEventListener('keydown', svgDeleteKeyHandler);
    }
  }, { text: markdown, index });
  await page.evaluate(installDoubles);
}

// Doubles for what other parts of the drawing editor build, each only while
// the page has none of its own; and counters on every shape object.
function installDoubles() {
  window.__calls = { syncChanges: [], pasteElements: 0, copySelectedElements: 0, deleteSelectedElements: 0, startSVGEdit: [] };
  if (window.__realWrapShape === undefined) window.__realWrapShape = Features.get('wrapShape') || null;
  const real = window.__realWrapShape;
  window.wrapShape = (el) => {
    const shape = real ? real(el) : {
      el, node: el.node, init() {}, clearSelectionUI() { this._cleared = (this._cleared || 0) + 1; },
      clearControlMarkers() {}, syncSelectionHandlers() {}, updateMarkers() {}, destroy() { this._destroyed = true; el.forget('_shapeInstance'); },
      applySelectionUI() {},
    };
    if (!real) el.remember('_shapeInstance', shape);
    const apply = shape.applySelectionUI;
    shape._uiCalls = 0;
    shape.applySelectionUI = function (...args) { this._uiCalls++; return apply.apply(this, args); };
    return shape;
  };
  const counted = (name) => {
    const own = window['__own_' + name] !== undefined ? window['__own_' + name] : (window['__own_' + name] = Features.get(name) || null);
    window[name] = (...args) => { window.__calls[name]++; return own ? own(...args) : undefined; };
  };
  ['pasteElements', 'copySelectedElements', 'deleteSelectedElements'].forEach(counted);
  if (window.__ownSync === undefined) window.__ownSync = Features.get('syncChanges') || null;
  window.syncChanges = (...args) => {
    window.__calls.syncChanges.push(args);
    if (window.__ownSync) return window.__ownSync(...args);
    return standInSync();
  };

  function standInSync() {
    const edit = window.currentEditingSVG;
    if (!edit || edit._updatingFromEditor) return;
    const copy = edit.draw.node.cloneNode(true);
    copy.querySelectorAll('.svg-canvas-proxy, .svg-interaction-hitarea, [data-internal="true"]').forEach((n) => n.remove());
    copy.querySelectorAll('.svg-edit-selected').forEach((n) => n.classList.remove('svg-edit-selected'));
    copy.querySelectorAll('[class=""]').forEach((n) => n.removeAttribute('class'));
    const text = getEditorText();
    const block = Drawings.drawingBlocks(text)[edit.svgIndex];
    edit._syncingToEditor = true;
    DOM.editor.replaceLines(block.open + 2, block.close, new XMLSerializer().serializeToString(copy), true, true);
    setTimeout(() => { edit._syncingToEditor = false; }, 400);
  }
}

// The canvas root's element with `id`, as the page sees it.
export const canvasNode = (page, id) => page.evaluate((i) => !!window.currentEditingSVG.draw.node.querySelector('#' + i), id);
