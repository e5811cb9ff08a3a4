// The transform, style, timing and motion-path animation toolbars of an open
// drawing, worked with the real pointer and keys: a spin chosen in an empty
// row (filled with 360 and 1.2) written once and playing in the preview; a
// type change as one undo step whose undo gives the whole former animation
// back; two selected shapes keeping their own animations of the types the
// rows do not show; the rows' limits and duplicates; a colour typed into a
// row's picker (one step) and a slide direction from the 3 × 3 pop-up; the cross-hair dragged
// (one write, at release) and a typed origin taken by the next spin; a
// negative delay on a colour change; a rail picked on the canvas; and two
// shapes on their own rails changed and unlinked together, one step each.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith, screenOf }
  from './drawing_gesture_page.mjs';
import { pressDone, untilUnlocked, sourceUndo } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const RECT_A = '<rect id="a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>';
const RECT_B = '<rect id="b" data-tool-id="rect" x="160" y="40" width="60" height="40" fill="#ccc"/>';
const TRANSFORM = 'svg-animation-transform-toolbar';
const STYLE = 'svg-animation-style-toolbar';
const TIMING = 'svg-animation-timing-toolbar';
const PATH = 'svg-animation-path-toolbar';

// Clicks canvas points in turn (the later ones with Shift), waiting for each selection.
async function select(page, points) {
  for (const [i, [x, y]] of points.entries()) {
    const [sx, sy] = await screenOf(page, x, y);
    if (i > 0) await page.keyboard.down('Shift');
    await page.mouse.click(sx, sy);
    if (i > 0) await page.keyboard.up('Shift');
    await settle(page, (n) => currentEditingSVG.selectedElements.size === n, i + 1);
  }
}

// Wakes bar `bar` by its handle (a faded bar lets the pointer through) and gives the locator of `selector` in it.
async function control(page, bar, selector) {
  const handle = await page.locator(`#${bar} .svg-toolbar-drag-handle`).boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await settle(page, (id) => document.getElementById(id).matches('.is-active, .is-pinned, :hover'), bar);
  return page.locator(`#${bar} ${selector}`);
}

async function press(page, bar, selector) {
  const box = await (await control(page, bar, selector)).first().boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await untilUnlocked(page);
}

// Double-clicks the pinned palette's handle: unpinned, it no longer covers the
// animation bars' first rows in this window (a second call pins it again).
async function togglePalettePin(page) {
  const pin = await page.locator('#svg-main-toolbar .svg-toolbar-drag-handle').boundingBox();
  const was = await page.evaluate(() => document.getElementById('svg-main-toolbar').classList.contains('is-pinned'));
  await page.mouse.dblclick(pin.x + pin.width / 2, pin.y + pin.height / 2);
  await settle(page, (w) => document.getElementById('svg-main-toolbar').classList.contains('is-pinned') !== w, was);
}

async function choose(page, bar, selector, value) {
  await (await control(page, bar, selector)).selectOption(value);
  await untilUnlocked(page);
}

// Types `value` into field `selector` of bar `bar`, ending with Enter.
async function typeInto(page, bar, selector, value) {
  const box = await (await control(page, bar, selector)).boundingBox();
  await page.mouse.click(box.x + 8, box.y + box.height / 2);
  await page.keyboard.press('ControlOrMeta+A');
  if (value === '') await page.keyboard.press('Delete');
  else await page.keyboard.type(value);
  await page.keyboard.press('Enter');
  await untilUnlocked(page);
}

// The wrapper classes around element `id`, innermost first, with their data.
const wrappers = (page, id) => page.evaluate((i) => {
  const root = currentEditingSVG.draw.node;
  const out = [];
  for (let n = root.querySelector('#' + i).parentElement; n && n !== root; n = n.parentElement) {
    const type = n.getAttribute('data-anim-type');
    if (type) out.push({ type, amount: n.getAttribute('data-anim-amount'), dur: n.getAttribute('data-anim-dur') });
  }
  return out;
}, id);

const rowValues = (page, bar) => page.evaluate((id) => Array.from(document.querySelectorAll(`#${id} .svg-anim-row`), (row) => ({
  type: row.querySelector('.svg-anim-type').value,
  amount: row.querySelector('.svg-anim-amount') ? row.querySelector('.svg-anim-amount').value : null,
  dur: row.querySelector('.svg-anim-dur').value,
})), bar);

test('a spin chosen in an empty row is filled with 360 and 1.2, written once, and plays in the preview', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT_A]);
  await select(page, [[70, 60]]);
  const depth = await undoDepth(page);
  await choose(page, TRANSFORM, '.svg-anim-type', 'spin');
  assert.deepEqual(await rowValues(page, TRANSFORM), [{ type: 'spin', amount: '360', dur: '1.2' }]);
  assert.deepEqual(await wrappers(page, 'a'), [{ type: 'spin', amount: '360', dur: '1.2' }]);
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
  const name = await page.evaluate(() => currentEditingSVG.draw.node.querySelector('.anim-wrapper-spin').getAttribute('data-anim-name'));
  assert.ok((await sourceText(page)).includes('@keyframes ' + name), 'the keyframes are stored');
  await pressDone(page);
  assert.ok(await settle(page, () => !window.currentEditingSVG && !!DOM.preview.querySelector('.svg-view-wrapper .anim-wrapper-spin')));
  // read once the rendered drawing stands (a render may still replace it)
  const box = await (await page.waitForFunction(() => {
    const svg = document.querySelector('#preview .svg-view-wrapper svg');
    const r = svg && svg.getBoundingClientRect();
    return r && r.width > 0 ? { x: r.x, y: r.y, width: r.width, height: r.height } : null;
  })).jsonValue();
  await page.mouse.click(box.x + box.width - 10, box.y + box.height - 10);
  assert.ok(await settle(page, (n) => {
    const wrapper = DOM.preview.querySelector('.svg-view-wrapper .anim-wrapper-spin');
    const anims = wrapper ? wrapper.getAnimations() : [];
    return anims.length === 1 && anims[0].animationName === n && getComputedStyle(wrapper).animationPlayState === 'running';
  }, name), 'the spin runs in the preview');
  assert.deepEqual(errors, []);
});

test('a type change rewrites the wrapper in one undo step, and its undo gives the whole former spin back', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT_A]);
  await select(page, [[70, 60]]);
  await choose(page, TRANSFORM, '.svg-anim-type', 'spin');
  const before = await sourceText(page);
  const depth = await undoDepth(page);
  await choose(page, TRANSFORM, '.svg-anim-type', 'swing');
  assert.deepEqual(await wrappers(page, 'a'), [{ type: 'swing', amount: '360', dur: '1.2' }], 'the amount shown is kept');
  assert.equal(await undoDepth(page), depth + 1, 'removal and application are one step');
  const after = await sourceText(page);
  assert.ok(!after.includes('anim-wrapper-spin') && after.includes('anim-wrapper-swing'));
  await sourceUndo(page);
  assert.ok(await settle(page, (t) => getEditorText() === t, before), 'one undo restores the spin whole');
  // clearing the amount removes the animation, again one step
  await sourceUndo(page, true);
  await settle(page, () => !!currentEditingSVG.draw.node.querySelector('.anim-wrapper-swing'));
  await select(page, [[70, 60]]);
  const again = await undoDepth(page);
  await typeInto(page, TRANSFORM, '.svg-anim-amount', '');
  assert.deepEqual(await wrappers(page, 'a'), []);
  assert.equal(await undoDepth(page), again + 1);
  assert.deepEqual(errors, []);
});

test('with two shapes selected, a change keeps each one\'s animations of types the rows do not show', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT_A, RECT_B]);
  await page.evaluate(() => {
    const M = SvgAnimationManager;
    const root = currentEditingSVG.draw.node;
    M.batch(() => {
      M.applyCssAnimation(root.querySelector('#a'), { type: 'spin', amount: 360, dur: 2 });
      M.applyCssAnimation(root.querySelector('#b'), { type: 'spin', amount: 180, dur: 3 });
      M.applyCssAnimation(root.querySelector('#b'), { type: 'pulse', amount: 1.5, dur: 1 });
      M.applyCssAnimation(root.querySelector('#b'), { type: 'fade-in', amount: '', dur: 1, repeat: '1' });
    });
  });
  await untilUnlocked(page);
  await select(page, [[70, 60], [190, 60]]);
  await settle(page, (id) => document.querySelector(`#${id} .svg-anim-amount`).value === '360', TRANSFORM);
  assert.deepEqual(await rowValues(page, TRANSFORM), [{ type: 'spin', amount: '360', dur: '2' }], 'the first shape\'s rows');
  const depth = await undoDepth(page);
  await typeInto(page, TRANSFORM, '.svg-anim-amount', '90');
  assert.deepEqual(await wrappers(page, 'a'), [{ type: 'spin', amount: '90', dur: '2' }]);
  assert.deepEqual((await wrappers(page, 'b')).map((w) => [w.type, w.amount]).sort(),
    [['fade-in', ''], ['pulse', '1.5'], ['spin', '90']], 'b keeps its pulse and its fade-in');
  assert.equal(await undoDepth(page), depth + 1, 'both shapes in one step');
  assert.deepEqual(errors, []);
});

test('rows: the upper of two rows of a type wins, a single row has no remove button, and rows stop at 4 and 6', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT_A]);
  await select(page, [[70, 60]]);
  for (const [bar, most] of [[TRANSFORM, 4], [STYLE, 6]]) {
    assert.equal(await page.locator(`#${bar} .svg-anim-remove`).count(), 0, bar);
    for (let n = 1; n < most; n++) await press(page, bar, '.svg-anim-add');
    assert.deepEqual([await page.locator(`#${bar} .svg-anim-row`).count(), await page.locator(`#${bar} .svg-anim-add`).count(),
      await page.locator(`#${bar} .svg-anim-remove`).count()], [most, 0, most], bar);
  }
  assert.deepEqual((await rowValues(page, STYLE)).map((r) => r.dur), ['1.0', '1.0', '1.0', '1.0', '1.0', '1.0'], 'added style rows hold 1.0');
  // (the pinned palette covers the lower rows here: the lower row is only chosen)
  await choose(page, TRANSFORM, '.svg-anim-row:nth-child(1) .svg-anim-type', 'spin');
  await typeInto(page, TRANSFORM, '.svg-anim-row:nth-child(1) .svg-anim-amount', '90');
  await choose(page, TRANSFORM, '.svg-anim-row:nth-child(2) .svg-anim-type', 'spin');
  assert.deepEqual((await rowValues(page, TRANSFORM)).slice(0, 2), [{ type: 'spin', amount: '90', dur: '1.2' },
    { type: 'spin', amount: '360', dur: '1.2' }]);
  assert.deepEqual(await wrappers(page, 'a'), [{ type: 'spin', amount: '90', dur: '1.2' }], 'the lower row has no effect');
  // a fresh style row's fade-in: 1 s, played once, keeping its last frame
  await choose(page, STYLE, '.svg-anim-row:nth-child(1) .svg-anim-type', 'fade-in');
  const fade = await page.evaluate(() => {
    const w = currentEditingSVG.draw.node.querySelector('.anim-wrapper-fade-in');
    return [w.getAttribute('data-anim-dur'), w.getAttribute('data-anim-repeat'), w.style.animationFillMode];
  });
  assert.deepEqual(fade, ['1', '1', 'both']);
  assert.deepEqual(errors, []);
});

test('a slide direction chosen in the 3 × 3 pop-up is applied at once and closes the pop-up', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT_A]);
  await select(page, [[70, 60]]);
  await choose(page, STYLE, '.svg-anim-type', 'slide-in');
  assert.equal(await page.evaluate(() => currentEditingSVG.draw.node.querySelector('.anim-wrapper-slide-in')
    .getAttribute('data-anim-amount')), 'left', 'the default direction');
  await togglePalettePin(page);
  await press(page, STYLE, '.svg-anim-direction-btn');
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('.svg-anim-direction-popup button'),
    (b) => b.textContent + (b.classList.contains('active') ? '*' : '')).join('')), '↖↑↗←*・→↙↓↘');
  const depth = await undoDepth(page);
  const cell = await page.locator('.svg-anim-direction-popup [data-direction="bottom-right"]').boundingBox();
  await page.mouse.click(cell.x + cell.width / 2, cell.y + cell.height / 2);
  await untilUnlocked(page);
  assert.deepEqual(await page.evaluate(() => [currentEditingSVG.draw.node.querySelector('.anim-wrapper-slide-in')
    .getAttribute('data-anim-amount'), document.querySelector('.svg-anim-direction-btn').textContent,
  !!document.querySelector('.svg-anim-direction-popup')]), ['bottom-right', '↘', false]);
  assert.equal(await undoDepth(page), depth + 1);
  await togglePalettePin(page);
  assert.deepEqual(errors, []);
});

test('dragging the cross-hair sets the spin\'s origin as it goes and writes once, at release', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT_A]);
  await select(page, [[70, 60]]);
  await choose(page, TRANSFORM, '.svg-anim-type', 'spin');
  await press(page, TIMING, '.svg-anim-origin-btn');
  const grip = page.locator('.svg-origin-marker-handle');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.svg-anim-origin-x').value,
    document.querySelector('.svg-anim-origin-y').value]), ['70', '60'], 'the box centre');
  const depth = await undoDepth(page);
  const box = await grip.boundingBox();
  const [tx, ty] = await screenOf(page, 100, 40);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move((box.x + tx) / 2, (box.y + ty) / 2, { steps: 3 });
  const midway = await page.evaluate(() => currentEditingSVG.draw.node.querySelector('.anim-wrapper-spin').style.transformOrigin);
  assert.notEqual(midway, '70px 60px', 'the origin follows the drag');
  assert.equal(await undoDepth(page), depth, 'nothing written during the drag');
  await page.mouse.move(tx, ty, { steps: 3 });
  await page.mouse.up();
  await untilUnlocked(page);
  const got = await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const w = root.querySelector('.anim-wrapper-spin');
    const el = root.querySelector('#a');
    return [w.getAttribute('data-origin-x'), w.getAttribute('data-origin-y'), el.getAttribute('data-origin-x'),
      el.getAttribute('data-origin-y'), document.querySelector('.svg-anim-origin-x').value];
  });
  assert.deepEqual(got.map((v) => Math.round(Number(v))), [100, 40, 100, 40, 100]);
  assert.deepEqual(await page.evaluate(() => Array.from(currentEditingSVG.selectedElements, (e) => e.node.id)), ['a'],
    'the drag selects nothing else');
  assert.equal(await undoDepth(page), depth + 1, 'one step for the drag');
  const text = await sourceText(page);
  assert.match(text, /transform-origin: 100(\.\d)?px 40(\.\d)?px/);
  assert.ok(!text.includes('svg-origin-marker'), 'the marker is not stored');
  assert.deepEqual(errors, []);
});

test('a typed origin is used by the next spin; a negative delay of a colour change reaches the element inside', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT_A]);
  await select(page, [[70, 60]]);
  await typeInto(page, TIMING, '.svg-anim-origin-x', '10');
  await typeInto(page, TIMING, '.svg-anim-origin-y', '20');
  await choose(page, TRANSFORM, '.svg-anim-type', 'spin');
  assert.equal(await page.evaluate(() => currentEditingSVG.draw.node.querySelector('.anim-wrapper-spin').style.transformOrigin),
    '10px 20px');
  await choose(page, STYLE, '.svg-anim-type', 'color-fill');
  // a colour typed into the swatch's picker: shown live, written once (the
  // pinned palette, which covers the swatch here, is unpinned by its handle first)
  await togglePalettePin(page);
  const picked = await undoDepth(page);
  await press(page, STYLE, '.svg-anim-swatch');
  const hex = page.locator('.cp-visible .cp-hex-input');
  const hexBox = await hex.boundingBox();
  await page.mouse.click(hexBox.x + 8, hexBox.y + hexBox.height / 2);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type('#0000ff');
  await page.keyboard.press('Enter');
  assert.ok(await settle(page, (d) => CM6.undoDepth(editorInstance.state) === d + 1, picked), 'one step for the picked colour');
  await untilUnlocked(page);
  assert.equal(await undoDepth(page), picked + 1);
  assert.equal(await page.evaluate(() => currentEditingSVG.draw.node.querySelector('.anim-wrapper-color-fill')
    .getAttribute('data-anim-amount').toLowerCase()), '#0000ff');
  await page.keyboard.press('Escape');
  await togglePalettePin(page);
  const depth = await undoDepth(page);
  await typeInto(page, TIMING, '.svg-anim-delay', '-0.5');
  const got = await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const w = root.querySelector('.anim-wrapper-color-fill');
    return [w.getAttribute('data-anim-delay'), w.style.animationDelay, root.querySelector('#a').style.animationDelay,
      root.querySelector('.anim-wrapper-spin').getAttribute('data-anim-delay')];
  });
  assert.deepEqual(got, ['-0.5', '', '-0.5s', '-0.5']);
  assert.equal(await undoDepth(page), depth + 1);
  assert.deepEqual(errors, []);
});

test('a rail picked on the canvas gets an id and carries the shape; an empty selection ends picking', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT_A, '<path d="M20 200 L380 200" fill="none" stroke="#999" stroke-width="4"/>']);
  await select(page, [[70, 60]]);
  const depth = await undoDepth(page);
  await press(page, PATH, '.svg-anim-path-link');
  assert.ok(await page.evaluate(() => currentEditingSVG.draw.node.classList.contains('selecting-motion-path')));
  const [sx, sy] = await screenOf(page, 200, 200);
  await page.mouse.click(sx, sy);
  await untilUnlocked(page);
  assert.ok(await settle(page, () => !currentEditingSVG.draw.node.classList.contains('selecting-motion-path')));
  const got = await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const path = root.querySelector('path[d="M20 200 L380 200"]:not(.svg-interaction-hitarea)');
    const wrapper = root.querySelector('#a').closest('.anim-wrapper-motion');
    return { id: path.id, rail: wrapper && wrapper.getAttribute('data-motion-path'),
      label: document.querySelector('.svg-anim-path-rail').textContent,
      selected: Array.from(currentEditingSVG.selectedElements, (e) => e.node.id) };
  });
  assert.match(got.id, /^track-path-[a-z0-9]{6}$/);
  assert.deepEqual(got, { id: got.id, rail: '#' + got.id, label: '#' + got.id, selected: ['a'] });
  assert.equal(await undoDepth(page), depth + 1, 'the id and the motion in one step');
  // picking again, then the selection empties: the mode ends with its class
  await press(page, PATH, '.svg-anim-path-link');
  await page.evaluate(() => { deselectAll(); scheduleSelectionUIUpdate(); });
  assert.ok(await settle(page, () => !currentEditingSVG.draw.node.classList.contains('selecting-motion-path')
    && !document.querySelector('.svg-anim-path-link').classList.contains('active')));
  assert.deepEqual(errors, []);
});

test('with two shapes on their own rails, the rotation switch keeps each rail and unlink unwraps both, each one step', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT_A, RECT_B, '<path id="r1" d="M20 200 L380 200" fill="none" stroke="#999"/>',
    '<path id="r2" d="M20 250 L380 250" fill="none" stroke="#999"/>']);
  await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    SvgAnimationManager.batch(() => [['#a', '#r1'], ['#b', '#r2']].forEach(([el, rail]) =>
      SvgAnimationManager.applyMotionPathAnimation(root.querySelector(el), { pathId: rail, dur: 4, autoRotate: true })));
  });
  await untilUnlocked(page);
  const rails = () => page.evaluate(() => ['a', 'b'].map((id) => {
    const w = currentEditingSVG.draw.node.querySelector('#' + id).closest('.anim-wrapper-motion');
    return w ? [w.getAttribute('data-motion-path'), w.querySelector('animateMotion').getAttribute('rotate')] : null;
  }));
  // (the shapes ride their rails on the canvas: selected through the editor, not by a press)
  await page.evaluate(() => ['a', 'b'].forEach((id, i) => selectElement(currentEditingSVG.draw.node.querySelector('#' + id), i > 0)));
  await settle(page, () => currentEditingSVG.selectedElements.size === 2);
  assert.ok(await settle(page, () => document.querySelector('.svg-anim-path-rail').textContent === '#r1'), 'the first one\'s rail');
  let depth = await undoDepth(page);
  await press(page, PATH, '.svg-anim-path-rotate');
  assert.deepEqual(await rails(), [['#r1', '0'], ['#r2', '0']]);
  assert.equal(await undoDepth(page), depth + 1);
  depth = await undoDepth(page);
  await press(page, PATH, '.svg-anim-path-remove');
  assert.deepEqual(await rails(), [null, null]);
  assert.deepEqual(await page.evaluate(() => ['a', 'b'].map((id) => currentEditingSVG.draw.node.querySelector('#' + id)
    .closest('.anim-motion-shift'))), [null, null], 'no shift left');
  assert.equal(await undoDepth(page), depth + 1);
  assert.deepEqual(errors, []);
});
