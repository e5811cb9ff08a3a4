// The selection tests' drawing, on the drawing editor's test page
// (drawing_editor_page.mjs): a text is loaded, its drawing N opened in place
// and its initialisation and first write-back awaited. Counters are put in front of the page's
// own features: `window.__calls` records the calls of syncChanges (their
// arguments), and every new shape object counts its
// applySelectionUI calls in `_uiCalls`. Where the canvas view is not on the
// page, a stand-in paper proxy is put on the canvas.
import { openDrawingEditorPage, loadDocument, openDrawing as openOnCanvas, untilInitialised, untilUnlocked } from './drawing_editor_page.mjs';

export async function openDrawingPage() {
  const { b, page, errors } = await openDrawingEditorPage();
  return { b, page, errors, context: page.context() };
}

// Loads `markdown` and opens its drawing `index` on the canvas.
export async function openDrawing(page, markdown, index = 0) {
  await loadDocument(page, markdown);
  await page.evaluate(installCounters);
  await openOnCanvas(page, index);
  await untilInitialised(page);
  await untilUnlocked(page);
  await page.evaluate(paperStandIn);
}

// The paper's frame and proxy where the canvas view is not on the page.
function paperStandIn() {
  const edit = window.currentEditingSVG;
  if (edit.canvasProxy) return;
  const root = edit.draw.node;
  const vb = (root.getAttribute('viewBox') || '0 0 400 300').split(/[\s,]+/).map(Number);
  const inset = 4;
  edit.canvasInset = inset;
  Object.assign(edit, { baseX: vb[0], baseY: vb[1], baseWidth: vb[2], baseHeight: vb[3] });
  edit.canvasProxy = edit.draw.rect(vb[2] - 2 * inset, vb[3] - 2 * inset).move(vb[0] + inset, vb[1] + inset)
    .addClass('svg-canvas-proxy').attr({ fill: 'transparent', 'data-internal': 'true' });
  edit.canvasProxy.back();
}

function installCounters() {
  window.__calls = { syncChanges: [] };
  const own = (name) => {
    const key = '__own_' + name;
    if (!(key in window)) window[key] = Features.get(name) || null;
    return window[key];
  };
  const realWrap = own('wrapShape');
  window.wrapShape = (el) => {
    const shape = realWrap(el);
    const apply = shape.applySelectionUI;
    shape._uiCalls = 0;
    shape.applySelectionUI = function (...args) { this._uiCalls++; return apply.apply(this, args); };
    return shape;
  };
  const sync = own('syncChanges');
  window.syncChanges = (...args) => { window.__calls.syncChanges.push(args); return sync(...args); };
}
