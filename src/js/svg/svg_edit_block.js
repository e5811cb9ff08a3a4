// Which block of the source the open drawing is. The edit follows its own block
// through every change of the source, not its position among the drawings: the
// record keeps where the block's opening fence starts (`_blockFrom`) and the
// source editor's change listener hands each change to `followBlock`, which
// moves that place with the change and sets the record's `svgIndex` to the
// drawing block that opens there. A block that is gone (its opening fence
// deleted, or no drawing fence left where it stood) ends the edit without
// writing anything (`_blockGone`). The edit lifecycle anchors the record when
// it starts; the renderer puts the canvas back in the wrapper of `svgIndex`.

(function () {
'use strict';

const { drawingBlocks } = Features.lazy('Drawings', ['drawingBlocks']);

function lineStarts(text) {
  const starts = [0];
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
  return starts;
}

function blockTextAt(text, block) {
  return text.split('\n').slice(block.open, block.close + 1).join('\n');
}

// Puts the record's anchor on the opening fence of its `svgIndex`-th drawing block.
function anchorBlock(edit, text) {
  const source = String(text || '').replace(/\r\n?/g, '\n');
  const block = drawingBlocks(source)[edit.svgIndex];
  edit._blockFrom = block ? lineStarts(source)[block.open] : null;
  return !!block;
}

// Where the anchor stands after `changes`, and whether a deletion took the
// fence's start away.
function mapAnchor(changes, anchor) {
  let covered = false;
  let coveredAt = null;
  changes.iterChanges((fromA, toA, fromB) => {
    if (fromA <= anchor && toA > anchor && !covered) { covered = true; coveredAt = fromB; }
  });
  return { at: covered ? coveredAt : changes.mapPos(anchor, 1), covered };
}

// The canvas's own writes and undo or redo replace the block's lines as a whole;
// the block they put there is the edited one.
function rewritesBlock(update) {
  if (window._isDispatchingSvgSync) return true;
  return update.transactions.some((tr) => tr.isUserEvent('svg-edit') || tr.isUserEvent('undo') || tr.isUserEvent('redo'));
}

function endWithoutWriting(edit) {
  if (edit._blockGone) return;
  edit._blockGone = true;
  queueMicrotask(() => { if (Features.get('currentEditingSVG') === edit) Features.call('stopSVGEdit', true); });
}

// Called with every change of the source editor's document.
function followBlock(update) {
  const edit = Features.get('currentEditingSVG');
  if (!edit || edit._isAnnotationLayerMock || edit._blockGone || !update || !update.docChanged) return;
  const text = update.state.doc.toString();
  if (!Number.isInteger(edit._blockFrom)) { anchorBlock(edit, text); return; }
  const { at, covered } = mapAnchor(update.changes, edit._blockFrom);
  const blocks = drawingBlocks(text);
  const starts = lineStarts(text);
  const index = blocks.findIndex((b) => starts[b.open] === at);
  const taken = index >= 0 && (!covered || rewritesBlock(update)
    || (edit._lastBlockText !== undefined && blockTextAt(text, blocks[index]) === edit._lastBlockText));
  if (!taken) { endWithoutWriting(edit); return; }
  edit._blockFrom = at;
  if (edit.svgIndex !== index) {
    edit.svgIndex = index;
    if (edit.container) edit.container.setAttribute('data-svg-index', String(index));
  }
}

Features.extend('SvgEditor', { anchorBlock, followBlock });
})();
