// The colour, style and line toolbars of an open drawing of the application
// page, pressed and typed into with the real pointer and keys: which
// elements a preset paints and with what (open paths get no fill, a group's
// texts and hit areas keep theirs), the palette list, the pickers and the
// opacity, the width's range, the dash presets read back and the custom
// dash grid, caps and joins, the automatic-routing switch, and each user
// change as one undo step (a slider dragged across is one, the pause of a
// typed value is on the page's clock, the annotation record's
// `pushUndoState` is called once).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith, screenOf }
  from './drawing_gesture_page.mjs';
import { untilUnlocked, onPausedClock, sourceUndo } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

// Selects the elements under canvas points `points` with the real pointer
// (the first by a click, the others added with Shift).
async function select(page, points) {
  for (const [i, [x, y]] of points.entries()) {
    const [sx, sy] = await screenOf(page, x, y);
    if (i > 0) await page.keyboard.down('Shift');
    await page.mouse.click(sx, sy);
    if (i > 0) await page.keyboard.up('Shift');
    await settle(page, (n) => currentEditingSVG.selectedElements.size === n, i + 1);
  }
}

// Wakes bar `bar` by its handle (a faded bar lets the pointer through), then
// gives the box of its control `selector`.
async function control(page, bar, selector) {
  const handle = await page.locator(`#${bar} .svg-toolbar-drag-handle`).boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await settle(page, (id) => document.getElementById(id).matches('.is-active, .is-pinned, :hover'), bar);
  const box = await page.locator(`#${bar} ${selector}`).first().boundingBox();
  if (!box) throw new Error('no control ' + selector);
  return box;
}

async function press(page, bar, selector) {
  const box = await control(page, bar, selector);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await untilUnlocked(page);
}

// Types `value` into the field `selector` of bar `bar` and ends with Enter.
async function typeInto(page, bar, selector, value) {
  const box = await control(page, bar, selector);
  await page.mouse.click(box.x + 8, box.y + box.height / 2);
  await page.keyboard.press('ControlOrMeta+A');
  if (value === '') await page.keyboard.press('Delete');
  else await page.keyboard.type(value);
  await page.keyboard.press('Enter');
  await untilUnlocked(page);
}

// The inline style properties `names` of element `id` on the canvas.
const inline = (page, id, names) => page.evaluate(([i, list]) => {
  const n = currentEditingSVG.draw.node.querySelector('#' + i);
  return Object.fromEntries(list.map((p) => [p, n.style.getPropertyValue(p)]));
}, [id, names]);

const lineOf = (text, id) => text.split('\n').find((l) => l.includes(`id="${id}"`));

test('a swatch paints closed elements with its fill and open paths with none, in one undo step', { skip }, async () => {
  const { page, errors } = ctx;
  // [id, element, open]
  const ELEMENTS = [
    ['closed-z', '<path id="closed-z" d="M20 20 L80 20 L80 60 z" stroke="#000"/>', false],
    ['closed-Z', '<path id="closed-Z" d="M100 20 L160 20 L160 60 Z" stroke="#000"/>', false],
    ['open-l', '<path id="open-l" d="M180 20 L240 20 L240 60" stroke="#000"/>', true],
    ['open-c', '<path id="open-c" d="M260 20 C280 0 300 0 320 20" stroke="#000"/>', true],
    ['poly-closed', '<polyline id="poly-closed" data-poly-closed="true" points="20,120 80,120 80,160" stroke="#000"/>', false],
    ['poly-open', '<polyline id="poly-open" points="100,120 160,120 160,160" stroke="#000"/>', true],
    ['ln', '<line id="ln" x1="180" y1="120" x2="240" y2="160" stroke="#000"/>', true],
    ['box', '<rect id="box" x="260" y="120" width="60" height="40" fill="#ccc"/>', false],
  ];
  await openWith(page, ELEMENTS.map(([, markup]) => markup));
  await select(page, [[50, 20], [130, 20], [210, 20], [290, 12], [50, 120], [130, 120], [210, 140], [290, 140]]);
  const depth = await undoDepth(page);
  await press(page, 'svg-style-toolbar', '.svg-style-row .svg-color-btn:nth-child(3)');
  const text = await sourceText(page);
  for (const [id, , open] of ELEMENTS) {
    const got = await inline(page, id, ['fill', 'stroke']);
    assert.deepEqual(got, { fill: open ? 'none' : 'rgb(238, 187, 203)', stroke: 'rgb(231, 96, 158)' }, id);
    assert.match(lineOf(text, id), open ? /fill: none/ : /fill: (#eebbcb|rgb\(238, 187, 203\))/, id + ' written');
  }
  assert.equal(await undoDepth(page), depth + 1, 'one undo step for the whole selection');
  assert.deepEqual(errors, []);
});
