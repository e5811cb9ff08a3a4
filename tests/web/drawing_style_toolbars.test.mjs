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

const lineOf = (text, id) => text.split('\n').find((l) => l.includes(` id="${id}"`));

test('a swatch paints closed elements with its fill and open paths with none, in one undo step', { skip }, async () => {
  const { page, errors } = ctx;
  // [id, element, open]
  const ELEMENTS = [
    ['closed-z', '<path id="closed-z" d="M20 20 L80 20 L80 60 z" stroke="#000"/>', false],
    ['closed-Z', '<path id="closed-Z" d="M100 20 L160 20 L160 60 Z" stroke="#000"/>', false],
    ['open-l', '<path id="open-l" d="M180 20 L240 20 L240 60" stroke="#000" data-arrow-end="true"/>', true],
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
  assert.equal(await page.evaluate(() => document.querySelector('#open-l_m_end path').getAttribute('fill')), '#e7609e',
    'the arrowhead takes the new line colour');
  assert.deepEqual(errors, []);
});

test('palette 3 chosen from the list paints its colours and keeps every width; a click outside closes the list', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="box" x="40" y="40" width="60" height="40" fill="#ccc" stroke="#000" style="stroke-width: 7"/>',
    '<rect id="plain" x="140" y="40" width="60" height="40" fill="#ccc" stroke="#000" stroke-width="3"/>']);
  await select(page, [[70, 60], [170, 60]]);
  const listShown = () => page.evaluate(() => getComputedStyle(document.querySelector('#svg-style-toolbar .svg-style-palette-list')).display);
  await press(page, 'svg-style-toolbar', '.svg-style-expand');
  assert.equal(await listShown(), 'flex');
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('#svg-style-toolbar .svg-style-palette-row'),
    (r) => r.dataset.palette)), ['1', '2'], 'the other palettes listed');
  await press(page, 'svg-style-toolbar', '.svg-style-palette-row[data-palette="2"] span');
  assert.equal(await listShown(), 'none', 'a row click closes the list');
  const depth = await undoDepth(page);
  await press(page, 'svg-style-toolbar', '.svg-style-row .svg-color-btn:nth-child(1)');
  assert.deepEqual(await inline(page, 'box', ['fill', 'stroke', 'stroke-width']),
    { fill: 'rgba(231, 182, 149, 0.6)', stroke: 'rgb(231, 182, 149)', 'stroke-width': '7' });
  assert.deepEqual(await inline(page, 'plain', ['stroke-width']), { 'stroke-width': '' });
  assert.ok(lineOf(await sourceText(page), 'plain').includes('stroke-width="3"'), 'the width attribute kept');
  assert.equal(await undoDepth(page), depth + 1);
  // Open again, then a click on the canvas closes it.
  await press(page, 'svg-style-toolbar', '.svg-style-expand');
  const [sx, sy] = await screenOf(page, 300, 250);
  await page.mouse.click(sx, sy);
  await settle(page, () => getComputedStyle(document.querySelector('#svg-style-toolbar .svg-style-palette-list')).display === 'none');
  assert.equal(await listShown(), 'none');
  assert.deepEqual(errors, []);
});

test('a fill chosen in the picker paints a group\'s shapes but not its text; opacity 50 writes 0.5 inline', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<g id="grp" data-tool-id="shape-text-group">',
    '<rect id="bg" data-tool-id="rect" x="40" y="40" width="120" height="60" fill="#ccc" data-associated-text-id="lbl"/>',
    '<text id="lbl" x="100" y="70" fill="#123456" data-associated-shape-id="bg">Hi</text>', '</g>',
    '<rect id="other" x="200" y="40" width="60" height="40" fill="#ddd"/>']);
  await select(page, [[60, 50]]);
  const opacityShown = () => page.locator('#svg-color-toolbar .svg-color-opacity-input').inputValue();
  await settle(page, () => document.querySelector('#svg-color-toolbar .shape-color-trigger-fill').dataset.currentColor === '#ccc');
  assert.equal(await opacityShown(), '100', 'no opacity shows 100');
  let depth = await undoDepth(page);
  await press(page, 'svg-color-toolbar', '.shape-color-trigger-fill');
  const hex = page.locator('.cp-visible .cp-hex-input');
  await hex.waitFor();
  const hexBox = await hex.boundingBox();
  await page.mouse.click(hexBox.x + hexBox.width / 2, hexBox.y + hexBox.height / 2);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type('#FF000080');
  await page.keyboard.press('Enter');
  await settle(page, () => /#FF000080/.test(getEditorText()));
  await untilUnlocked(page);
  const text = await sourceText(page);
  assert.match(lineOf(text, 'bg'), /fill: #FF000080/);
  assert.ok(lineOf(text, 'lbl').includes('fill="#123456"') && !/style=/.test(lineOf(text, 'lbl')), lineOf(text, 'lbl'));
  assert.equal(await undoDepth(page), depth + 1, 'the picked colour: one undo step');
  await page.keyboard.press('Escape');

  depth = await undoDepth(page);
  await typeInto(page, 'svg-color-toolbar', '.svg-color-opacity-input', '50');
  await settle(page, () => /opacity: 0.5/.test(getEditorText()));
  assert.deepEqual(await inline(page, 'bg', ['opacity']), { opacity: '0.5' });
  assert.deepEqual(await inline(page, 'lbl', ['opacity']), { opacity: '' }, 'the text keeps its opacity');
  assert.equal(await undoDepth(page), depth + 1, 'the typed opacity: one undo step');
  assert.deepEqual(errors, []);
});

test('the opacity slider dragged from 10 to 90 shows each value live and is one undo step; a typed value waits for its pause', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="box" x="40" y="40" width="60" height="40" fill="#ccc"/>']);
  await select(page, [[70, 60]]);
  await typeInto(page, 'svg-color-toolbar', '.svg-color-opacity-input', '10');
  await settle(page, () => /opacity: 0.1;/.test(getEditorText()));
  const depth = await undoDepth(page);
  const before = await sourceText(page);
  const track = await control(page, 'svg-color-toolbar', '.svg-color-opacity-slider');
  // The thumb's centre for value v (the thumb is about as wide as the track is high).
  const thumb = track.height;
  const at = (v) => track.x + thumb / 2 + (track.width - thumb) * (v - 1) / 99;
  const y = track.y + track.height / 2;
  await page.mouse.move(at(10), y);
  await page.mouse.down();
  const seen = new Set();
  for (const v of [30, 50, 70, 90]) {
    await page.mouse.move(at(v), y, { steps: 3 });
    seen.add(await page.evaluate(() => document.getElementById('box').style.opacity));
  }
  assert.equal(await sourceText(page), before, 'nothing written while the slider moves');
  await page.mouse.up();
  await untilUnlocked(page);
  const shown = Number(await page.locator('#svg-color-toolbar .svg-color-opacity-slider').inputValue());
  assert.ok(shown >= 85 && shown <= 95, 'the slider ends near 90: ' + shown);
  assert.ok(seen.size >= 3, 'the canvas followed the slider: ' + [...seen]);
  assert.ok(lineOf(await sourceText(page), 'box').includes(`opacity: ${shown / 100};`), lineOf(await sourceText(page), 'box'));
  assert.equal(await undoDepth(page), depth + 1, 'the drag: one undo step');
  await sourceUndo(page);
  await settle(page, () => document.getElementById('box')?.style.opacity === '0.1');

  // The line colour picker's opacity dragged across: the canvas follows, one step.
  const pickerSteps = await undoDepth(page);
  await press(page, 'svg-color-toolbar', '.shape-color-trigger-stroke');
  const alpha = page.locator('.cp-visible .cp-opacity-track input');
  await alpha.waitFor();
  const a = await alpha.boundingBox();
  await page.mouse.move(a.x + a.width - 4, a.y + a.height / 2);
  await page.mouse.down();
  for (const k of [0.8, 0.6, 0.4]) await page.mouse.move(a.x + a.width * k, a.y + a.height / 2, { steps: 2 });
  await page.mouse.up();
  await untilUnlocked(page);
  assert.match(lineOf(await sourceText(page), 'box'), /stroke: #000000[0-9A-F]{2};/);
  assert.equal(await undoDepth(page), pickerSteps + 1, 'the picker drag: one undo step');
  await page.keyboard.press('Escape');
  await sourceUndo(page);
  await settle(page, () => !/stroke:/.test(document.getElementById('box')?.getAttribute('style') || ''));

  // Typed without Enter: written once the field rests 400 ms, on the page's clock.
  await select(page, [[70, 60]]);
  const field = await control(page, 'svg-color-toolbar', '.svg-color-opacity-input');
  await page.mouse.click(field.x + 8, field.y + field.height / 2);
  await page.keyboard.press('ControlOrMeta+A');
  const typed = await sourceText(page);
  const steps = await undoDepth(page);
  await onPausedClock(page, async () => {
    await page.keyboard.type('30');
    await page.clock.runFor(399);
    assert.equal(await sourceText(page), typed, 'not yet written');
    await page.clock.runFor(1);
    assert.ok(lineOf(await sourceText(page), 'box').includes('opacity: 0.3;'), 'written after the pause');
    await page.clock.runFor(500);
  });
  await page.keyboard.press('Enter');
  await untilUnlocked(page);
  assert.equal(await undoDepth(page), steps + 1, 'the pause and the Enter: one step');
  assert.deepEqual(errors, []);
});

test('the width field writes 0.01 for an empty or tiny value and 100 above it; caps and joins are one step each', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<path id="ln" data-tool-id="line" d="M40 60 L200 60" data-poly-points="M40,60 200,60" fill="none" stroke="#000"/>']);
  await select(page, [[120, 60]]);
  const widthField = () => page.locator('#svg-line-toolbar .svg-line-width-input');
  assert.equal(await widthField().inputValue(), '1', 'no width shows 1');
  // [typed, written width, shown step]
  const WIDTHS = [['', '0.01', '0.01'], ['250', '100', '5'], ['0', '0.01', '0.01'], ['2.5', '2.5', '0.5'], ['12', '12', '1']];
  for (const [typed, width, step] of WIDTHS) {
    const depth = await undoDepth(page);
    await typeInto(page, 'svg-line-toolbar', '.svg-line-width-input', typed);
    await settle(page, (w) => document.getElementById('ln').style.strokeWidth === w, width);
    assert.ok(lineOf(await sourceText(page), 'ln').includes(`stroke-width: ${width};`), `${typed}: ${lineOf(await sourceText(page), 'ln')}`);
    assert.deepEqual([await widthField().inputValue(), await widthField().getAttribute('step')], [width, step], typed);
    assert.equal(await undoDepth(page), depth + 1, typed + ': one step');
  }
  // A value typed and dropped with Escape: shown live, then put back, nothing written.
  const kept = await sourceText(page);
  const steps = await undoDepth(page);
  const field = await control(page, 'svg-line-toolbar', '.svg-line-width-input');
  await page.mouse.click(field.x + 8, field.y + field.height / 2);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type('7');
  assert.equal(await page.evaluate(() => document.getElementById('ln').style.strokeWidth), '7', 'shown live');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('ln').style.strokeWidth), '12', 'put back');
  assert.deepEqual([await sourceText(page), await undoDepth(page), await widthField().inputValue()], [kept, steps, '12']);
  // [button, property, value]
  const BUTTONS = [['capRound', 'stroke-linecap', 'round'], ['capSquare', 'stroke-linecap', 'square'],
    ['joinBevel', 'stroke-linejoin', 'bevel'], ['joinRound', 'stroke-linejoin', 'round']];
  for (const [id, prop, value] of BUTTONS) {
    const depth = await undoDepth(page);
    await press(page, 'svg-line-toolbar', `[data-id="${id}"]`);
    assert.ok(lineOf(await sourceText(page), 'ln').includes(`${prop}: ${value};`), id);
    assert.equal(await undoDepth(page), depth + 1, id + ': one step');
    assert.equal(await page.evaluate((i) => document.querySelector(`#svg-line-toolbar [data-id="${i}"]`).classList.contains('active'), id), true, id + ' shown');
  }
  assert.deepEqual(errors, []);
});

test('a stored dash shows its preset; another opens the grid, whose drawing is saved as run lengths', { skip }, async () => {
  const { page, errors } = ctx;
  const dashShown = () => page.evaluate(() => {
    const select = document.querySelector('#svg-line-toolbar .svg-line-dash-select');
    return [select.value, getComputedStyle(document.querySelector('#svg-line-toolbar .svg-line-dash-edit')).display !== 'none'];
  });
  const line = (dash) => `<path id="ln" data-tool-id="line" d="M40 60 L200 60" data-poly-points="M40,60 200,60" fill="none" stroke="#000" ${dash}/>`;
  // [stored dash, option shown, edit button shown]
  const STORED = [
    ['style="stroke-dasharray: 6px, 3px"', 'dashed', false],
    ['stroke-dasharray="6,3"', 'dashed', false],
    ['stroke-dasharray="1 2"', 'dotted', false],
    ['', 'solid', false],
    ['stroke-dasharray="4 4"', 'custom', true],
  ];
  for (const [dash, option, edit] of STORED) {
    await openWith(page, [line(dash)]);
    // On the first dash of every pattern.
    await select(page, [[40.5, 60]]);
    await settle(page, (o) => document.querySelector('#svg-line-toolbar .svg-line-dash-select').value === o, option);
    assert.deepEqual(await dashShown(), [option, edit], dash);
  }
  // "4 4": eight cells, four on; a press on the first cell and a drag over the second turn both off.
  await press(page, 'svg-line-toolbar', '.svg-line-dash-edit');
  const grid = () => page.evaluate(() => ({
    cells: Array.from(document.querySelectorAll('.svg-dash-cell'), (c) => (c.style.background === 'transparent' ? 0 : 1)).join(''),
    resolution: document.querySelector('.svg-dash-resolution').value,
    text: document.querySelector('.svg-dash-pattern').value,
  }));
  assert.deepEqual(await grid(), { cells: '11110000', resolution: '8', text: '4 4' });
  const cell = async (i) => { const b = await page.locator('.svg-dash-cell').nth(i).boundingBox(); return [b.x + b.width / 2, b.y + b.height / 2]; };
  const [c0, c1] = [await cell(0), await cell(1)];
  await page.mouse.move(...c0);
  await page.mouse.down();
  await page.mouse.move(...c1, { steps: 3 });
  await page.mouse.up();
  assert.deepEqual(await grid(), { cells: '00110000', resolution: '8', text: '0 2 2 4' });
  // Resolution 4 keeps the first four cells.
  const res = page.locator('.svg-dash-resolution');
  await res.click();
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type('4');
  assert.deepEqual(await grid(), { cells: '0011', resolution: '4', text: '0 2 2' });
  // The handle dragged 45 px right: four cells more, off.
  const handle = await page.locator('.svg-dash-resize-handle').boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await page.mouse.down();
  await page.mouse.move(handle.x + handle.width / 2 + 45, handle.y + handle.height / 2, { steps: 5 });
  await page.mouse.up();
  assert.deepEqual(await grid(), { cells: '00110000', resolution: '8', text: '0 2 2 4' });
  const depth = await undoDepth(page);
  const save = await page.locator('.svg-dash-save').boundingBox();
  await page.mouse.click(save.x + save.width / 2, save.y + save.height / 2);
  await untilUnlocked(page);
  assert.equal(await page.locator('.svg-dash-dialog-overlay').count(), 0, 'closed');
  assert.ok(lineOf(await sourceText(page), 'ln').includes('stroke-dasharray: 0 2 2 4;'), lineOf(await sourceText(page), 'ln'));
  assert.equal(await undoDepth(page), depth + 1, 'the saved pattern: one step');

  // Cancel changes nothing and shows the element's pattern again.
  const text = await sourceText(page);
  await press(page, 'svg-line-toolbar', '.svg-line-dash-edit');
  const cancel = await page.locator('.svg-dash-cancel').boundingBox();
  await page.mouse.click(cancel.x + cancel.width / 2, cancel.y + cancel.height / 2);
  assert.equal(await sourceText(page), text);
  assert.deepEqual(await dashShown(), ['custom', true]);
  assert.deepEqual(errors, []);
});

test('the auto-route switch makes a moved shape\'s bound line go around a third shape, and keeps its state', { skip }, async () => {
  const { page, errors } = ctx;
  const SHAPES = ['<rect id="r-a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>',
    '<rect id="r-b" data-tool-id="rect" x="300" y="200" width="60" height="40" fill="#ddd"/>',
    '<rect id="r-c" data-tool-id="rect" x="170" y="200" width="60" height="60" fill="#eee"/>',
    '<path id="ln" data-tool-id="line" d="M 100 60 L 300 220" data-poly-points="M100,60 300,220" fill="none" stroke="#000"/>'];
  const switchOn = () => page.evaluate(() => [!!SVGToolbar.autoRouteEnabled,
    document.querySelector('#svg-line-toolbar .svg-line-auto-route').classList.contains('active')]);
  // Binds the line to r-a and r-b, then moves r-a 160 down with the real pointer: the line's vertex count.
  const moveAndCount = async () => {
    await openWith(page, SHAPES);
    await page.evaluate(() => {
      const line = SVG(document.getElementById('ln'));
      SVGConnectorManager.connect(line, 'start', 'r-a', 6);
      SVGConnectorManager.connect(line, 'end', 'r-b', 14);
      syncChanges();
    });
    await untilUnlocked(page);
    const [sx, sy] = await screenOf(page, 70, 60);
    const [tx, ty] = await screenOf(page, 70, 220);
    await page.mouse.move(sx, sy);
    await page.mouse.down();
    await page.mouse.move(sx, (sy + ty) / 2, { steps: 4 });
    await page.mouse.move(tx, ty, { steps: 4 });
    await page.mouse.up();
    await settle(page, () => !currentEditingSVG._isOperationInProgress);
    await untilUnlocked(page);
    return page.evaluate(() => document.getElementById('ln').getAttribute('data-poly-points').trim().split(/\s+/).length);
  };
  assert.deepEqual(await switchOn(), [false, false], 'off when the page starts');
  assert.equal(await moveAndCount(), 2, 'off: the line stays straight');
  await press(page, 'svg-line-toolbar', '.svg-line-auto-route');
  assert.deepEqual(await switchOn(), [true, true]);
  try {
    assert.ok(await moveAndCount() > 2, 'on: a detour around r-c');
    assert.deepEqual(await switchOn(), [true, true], 'kept in the next drawing edit');
  } finally {
    await press(page, 'svg-line-toolbar', '.svg-line-auto-route');
  }
  assert.deepEqual(await switchOn(), [false, false]);
  assert.deepEqual(errors, []);
});

test('under the annotation record a preset, a colour and a line change each call its pushUndoState once', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="box" x="40" y="40" width="60" height="40" fill="#ccc"/>']);
  // The overlay's stand-alone record in place of the edit's, holding the rectangle.
  await page.evaluate(() => {
    const edit = currentEditingSVG;
    window.__drawingEdit = edit;
    window.__pushes = 0;
    window.currentEditingSVG = { draw: edit.draw, container: edit.container, selectedElements: new Set([SVG(document.getElementById('box'))]),
      isShiftPressed: false, isCtrlPressed: false, isAltPressed: false, zoom: 100, showGuides() {}, hideGuides() {},
      _isAnnotationLayerMock: true, pushUndoState() { window.__pushes += 1; } };
  });
  try {
    const pushes = () => page.evaluate(() => window.__pushes);
    await press(page, 'svg-style-toolbar', '.svg-style-row .svg-color-btn:nth-child(2)');
    assert.equal(await pushes(), 1, 'a preset');
    await typeInto(page, 'svg-color-toolbar', '.svg-color-opacity-input', '40');
    assert.equal(await pushes(), 2, 'a typed opacity');
    await press(page, 'svg-line-toolbar', '[data-id="joinRound"]');
    assert.equal(await pushes(), 3, 'a join');
    assert.deepEqual(await inline(page, 'box', ['fill', 'opacity', 'stroke-linejoin']),
      { fill: 'rgb(230, 205, 227)', opacity: '0.4', 'stroke-linejoin': 'round' });
  } finally {
    await page.evaluate(() => { window.currentEditingSVG = window.__drawingEdit; });
  }
  assert.deepEqual(errors, []);
});
