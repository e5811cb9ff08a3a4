// Copy and paste of drawing elements. `SVGClipboard` is the page's one
// in-page clipboard: detached models of the copied elements (each node that
// copies a drawing element names it in `data-original-id`) and the offset of
// the next paste; it outlives a drawing edit. A copy also puts the models'
// markup on the system clipboard as text. A paste adds fresh copies of the
// models to the open drawing, 20 units further each time, with the links
// among them rewired through one id map (SvgKit.copyWithFreshIds); with an
// empty in-page clipboard the pasted text (the paste event's, or the system
// clipboard's) goes to the text paste (svg_text_paste.js) and stays text.
// The canvas keys, the paste event, the drawing list and the menus call
// `copySelectedElements` and `pasteElements`; every paste is one write-back.

(function () {
'use strict';

const { ATTR, CLASS } = SvgKit;
const { operationRecord, selectedNodes, elementNode: nodeOf, shiftElement, serializedNode, queueChange } = Features.lazy('SvgEditor',
  ['operationRecord', 'selectedNodes', 'elementNode', 'shiftElement', 'serializedNode', 'queueChange']);
const { writeClipboard, readClipboard } = Features.lazy('Workspace', ['writeClipboard', 'readClipboard']);

const STEP = 20;

const SVGClipboard = { elements: [], pasteOffset: { x: STEP, y: STEP } };

const subtree = (node) => [node, ...node.querySelectorAll('*')];
const isProxy = (rec, node) => node === nodeOf(rec.canvasProxy) || node.classList.contains(CLASS.canvasProxy);

// A detached model of a drawing element: every node of it that copies a node
// with an id names that id in `data-original-id` and has a fresh id of its
// own; links inside it still name the drawing's ids (the paste maps them).
// The element gets an id first when it has none (kept by the next write-back).
function modelOf(rec, node) {
  if (!node.id) {
    node.setAttribute('id', SvgKit.uniqueId(node.localName));
    queueChange(rec, node, true);
  }
  const model = node.cloneNode(true);
  const from = subtree(node);
  subtree(model).forEach((n, i) => {
    if (!from[i].id) { n.removeAttribute(ATTR.originalId); return; }
    n.setAttribute(ATTR.originalId, from[i].id);
    n.setAttribute('id', SvgKit.uniqueId(SvgKit.copyIdPrefix(n)));
  });
  return SvgKit.cleanCopy(model);
}

function markupOf(model) {
  try { return serializedNode(model); } catch (err) { return ''; }
}

function copySelectedElements() {
  const rec = operationRecord();
  if (!rec) return;
  SVGClipboard.elements.length = 0;
  const marks = [];
  for (const node of selectedNodes(rec)) {
    if (isProxy(rec, node)) continue;
    const model = modelOf(rec, node);
    SVGClipboard.elements.push(model);
    const text = markupOf(model);
    if (text) marks.push(text);
  }
  SVGClipboard.pasteOffset = { x: STEP, y: STEP };
  if (!marks.length) return;
  Promise.resolve().then(() => writeClipboard(marks.join('\n')))
    .catch((err) => console.warn('[SVG Copy] Failed to write to system clipboard:', err));
}

const keyOf = (n) => n.getAttribute(ATTR.originalId) || n.id;

function finish(node) {
  const el = SVG(node);
  Features.call('SVGToolbar.updateArrowMarkers', el);
  Features.call('makeInteractive', el);
  Features.call('bakeTransformation', el);
  Features.call('selectElement', el, true);
}

function pasteModels(rec) {
  const root = nodeOf(rec.draw);
  Features.call('clearSelection');
  rec._isOperationInProgress = true;
  const { x: dx, y: dy } = SVGClipboard.pasteOffset;
  // Links to elements that were not copied are dropped: a line pasted without
  // a shape it joined ends free there, a member without its container is free.
  const { copies } = SvgKit.copyWithFreshIds(SVGClipboard.elements, { keyOf, keepUnmapped: false });
  for (const copy of copies) {
    root.appendChild(copy);
    shiftElement(SVG(copy), dx, dy);
  }
  copies.forEach(finish);
  rec._isOperationInProgress = false;
  Features.call('syncChanges');
  SVGClipboard.pasteOffset = { x: dx + STEP, y: dy + STEP };
}

async function clipboardText() {
  try {
    return { text: await readClipboard() };
  } catch (err) {
    console.warn('[SVG Paste] Failed to read clipboard:', err);
    return null;
  }
}

async function pasteElements(container, nativeText = null) {
  const rec = operationRecord();
  if (!rec) return;
  if (!rec.lastPastePosition) rec.lastPastePosition = { x: 0, y: 0, timestamp: 0 };
  if (SVGClipboard.elements.length) { pasteModels(rec); return; }
  let text = nativeText;
  if (text === null || text === undefined) {
    const read = await clipboardText();
    if (!read) return;
    text = read.text;
  }
  if (typeof text !== 'string' || !text.trim()) { console.log('[SVG Paste] No text in clipboard'); return; }
  // The read may have outlasted the edit.
  if (operationRecord() !== rec) return;
  SvgKit.pasteText(rec, selectedNodes(rec), text);
}

Features.provide({ SVGClipboard, copySelectedElements, pasteElements });
})();
