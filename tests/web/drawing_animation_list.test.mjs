// The play-list toolbar of an open drawing on the application page, used with
// the real pointer and keys: elements added and reordered by a real drag,
// stored compactly on the root with the cumulative delays of auto mode, each
// change one undo step; step play in the editor advancing one entry per
// Space and ending with nothing of the player left on the page or in the
// source; the older list of plain ids read and played; the bin clearing the
// list in one undo step.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith }
  from './drawing_gesture_page.mjs';
import { untilUnlocked, openDrawing, untilInitialised, pressDone, sourceUndo, onPausedClock } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const BAR = 'svg-animation-list-toolbar';
const SHAPES = ['<rect id="a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>',
  '<rect id="b" data-tool-id="rect" x="160" y="40" width="60" height="40" fill="#ccc"/>'];

// Gives #a a spin of 2 s and #b a colour fill of 1 s (the latter runs on the element inside its wrapper).
async function animate(page) {
  await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    SvgAnimationManager.applyCssAnimation(root.querySelector('#a'), { type: 'spin', amount: 360, dur: 2, repeat: 1 });
    SvgAnimationManager.applyCssAnimation(root.querySelector('#b'), { type: 'color-fill', amount: '#ff0000', dur: 1, repeat: 1 });
  });
  await untilUnlocked(page);
}

// The stored drawing: the root's play-list attributes and, per element id, its wrapper's delay.
const stored = (page) => page.evaluate(() => {
  const block = getEditorText().match(/```svg\n([\s\S]*?)\n```/)[1];
  const svg = new DOMParser().parseFromString(block, 'image/svg+xml').documentElement;
  const delays = {};
  for (const w of svg.querySelectorAll('[class*="anim-wrapper-"]')) delays[w.querySelector('rect').id] = w.getAttribute('data-anim-delay');
  return { list: svg.getAttribute('data-anim-sequence'), mode: svg.getAttribute('data-anim-sequence-mode'), delays };
});

// Wakes the bar by its handle (a faded bar lets the pointer through), then gives the centre of `selector` in it.
// (A write-back may rebuild the bar: its boxes are read again until they stand.)
async function boxOf(locator) {
  for (let tries = 0; ; tries++) {
    await locator.waitFor({ state: 'visible' });
    const box = await locator.boundingBox();
    if (box || tries >= 20) return box;
  }
}

async function pointOf(page, selector) {
  const handle = await boxOf(page.locator(`#${BAR} .svg-toolbar-drag-handle`));
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await settle(page, (id) => document.getElementById(id).matches('.is-active, .is-pinned, :hover'), BAR);
  const box = await boxOf(page.locator(`#${BAR} ${selector}`).first());
  if (!box) throw new Error('no ' + selector);
  return [box.x + box.width / 2, box.y + box.height / 2];
}

async function press(page, selector) {
  const [x, y] = await pointOf(page, selector);
  await page.mouse.click(x, y);
  await untilUnlocked(page);
}

const items = (page) => page.evaluate((bar) => Array.from(document.querySelectorAll(`#${bar} .svg-anim-list-item`),
  (i) => i.title + ' [' + i.querySelector('.svg-anim-list-badge').textContent + ']'), BAR);

async function addAll(page, ids) {
  for (const id of ids) {
    await page.evaluate((i) => animationListToolbar.addToSequence(currentEditingSVG.draw.node.querySelector('#' + i)), id);
    await untilUnlocked(page);
  }
}

// What the player may leave behind: playing marks, step marks and paused or restarted inline animations.
const playState = (page) => page.evaluate(() => {
  const root = currentEditingSVG.draw.node;
  const marked = [document.getElementById('preview'), currentEditingSVG.container, root]
    .filter((el) => el.classList.contains('playing-sequence')).length;
  const inline = {};
  for (const w of root.querySelectorAll('[class*="anim-wrapper-"]')) {
    const rect = w.querySelector('rect');
    inline[rect.id] = { active: w.classList.contains('anim-step-active'), wrapper: w.style.animation, target: rect.style.animation };
  }
  return { marked, inline };
});

test('added elements are reordered by a real drag and stored as compact {id, step} with cumulative delays', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, SHAPES);
  await animate(page);
  const depth0 = await undoDepth(page);
  await addAll(page, ['a', 'b', 'a']);
  assert.equal(await undoDepth(page), depth0 + 2, 'one step per add; adding #a again adds nothing');
  assert.deepEqual(await items(page), ['No 1: rect (a) [1]', 'No 1: rect (b) [1]']);
  assert.deepEqual(await stored(page), { list: '[{"id":"a","step":1},{"id":"b","step":1}]', mode: 'auto',
    delays: { a: '0', b: '2' } });
  // The thumbnails hold copies without ids, so no id lookup reaches them.
  assert.deepEqual(await page.evaluate((bar) => [document.querySelectorAll(`#${bar} svg rect`).length,
    document.querySelectorAll(`#${bar} [id]`).length], BAR), [2, 0]);

  // a real drag of the first item onto the second
  const [x0, y0] = await pointOf(page, '.svg-anim-list-item[data-seq-index="0"]');
  const [x1, y1] = await pointOf(page, '.svg-anim-list-item[data-seq-index="1"]');
  await page.mouse.move(x0, y0);
  await page.mouse.down();
  for (let k = 1; k <= 5; k++) await page.mouse.move(x0 + ((x1 - x0) * k) / 5, y0 + ((y1 - y0) * k) / 5);
  await page.mouse.up();
  await untilUnlocked(page);
  assert.deepEqual(await items(page), ['No 1: rect (b) [1]', 'No 1: rect (a) [1]']);
  assert.equal(await undoDepth(page), depth0 + 3, 'the drop is one undo step');
  assert.deepEqual(await stored(page), { list: '[{"id":"b","step":1},{"id":"a","step":1}]', mode: 'auto',
    delays: { a: '1', b: '0' } });
  // the live delays are on each wrapper's animation target (#b's colour runs on the element inside)
  assert.deepEqual(await page.evaluate(() => ['a', 'b'].map((id) => {
    const el = currentEditingSVG.draw.node.querySelector('#' + id);
    return (id === 'a' ? el.parentElement : el).style.animationDelay;
  })), ['1s', '0s']);
  assert.deepEqual(errors, []);
});

test('an element with two steps stands twice; the item menu removes one entry in one undo step', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, SHAPES);
  await animate(page);
  await page.evaluate(() => SvgAnimationManager.applyCssAnimation(currentEditingSVG.draw.node.querySelector('#a'),
    { type: 'pulse', amount: 1.2, dur: 4, step: 2 }));
  await untilUnlocked(page);
  await addAll(page, ['a', 'b']);
  assert.deepEqual(await items(page), ['No 2: rect (a) [2]', 'No 1: rect (a) [1]', 'No 1: rect (b) [1]'],
    'the steps in the order met from the element up (the later pulse is the inner wrapper)');
  const delays = () => page.evaluate(() => Object.fromEntries(Array.from(
    currentEditingSVG.draw.node.querySelectorAll('[class*="anim-wrapper-"]'),
    (w) => [w.getAttribute('data-anim-type'), w.getAttribute('data-anim-delay')])));
  assert.deepEqual(await delays(), { pulse: '0', spin: '4', 'color-fill': '6' });
  const depth0 = await undoDepth(page);
  const [x, y] = await pointOf(page, '.svg-anim-list-item[data-seq-index="0"]');
  await page.mouse.click(x, y, { button: 'right' });
  const entry = page.locator('.svg-context-menu .svg-context-menu-item');
  const box = await entry.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await untilUnlocked(page);
  assert.equal(await page.locator('.svg-context-menu').count(), 0, 'the menu closes');
  assert.deepEqual(await items(page), ['No 1: rect (a) [1]', 'No 1: rect (b) [1]']);
  assert.equal(await undoDepth(page), depth0 + 1);
  assert.equal((await stored(page)).list, '[{"id":"a","step":1},{"id":"b","step":1}]');
  assert.deepEqual(await delays(), { pulse: '0', spin: '0', 'color-fill': '2' }, 'an unlisted wrapper keeps its delay');
  assert.deepEqual(errors, []);
});

test('auto play highlights each entry at its cumulative delay and stops once all have run', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, SHAPES);
  await animate(page);
  await addAll(page, ['a', 'b']);
  const before = await playState(page);
  const text0 = await sourceText(page);
  const lit = () => page.evaluate((bar) => Array.from(document.querySelectorAll(`#${bar} .svg-anim-list-item`),
    (i) => i.style.outline.includes('solid')), BAR);
  const [x, y] = await pointOf(page, '.svg-anim-list-play-btn');
  await onPausedClock(page, async () => {
    await page.mouse.click(x, y);
    assert.equal((await playState(page)).marked, 3);
    assert.deepEqual(await lit(page), [true, false]);
    await page.clock.runFor(1999);
    assert.deepEqual(await lit(page), [true, false]);
    await page.clock.runFor(1);
    assert.deepEqual(await lit(page), [true, true], '#b lights after #a\'s 2 s');
    await page.clock.runFor(999);
    assert.equal((await playState(page)).marked, 3, 'still playing before 3 s');
    await page.clock.runFor(1);
    assert.deepEqual(await playState(page), before, 'stopped at 3 s with everything as it was');
    assert.deepEqual(await lit(page), [false, false]);
  });
  assert.equal(await sourceText(page), text0);
  assert.deepEqual(errors, []);
});

test('step play starts one entry per Space and ends with nothing of the player left', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, SHAPES);
  await animate(page);
  await addAll(page, ['a', 'b']);
  await press(page, '.svg-anim-list-mode-btn');
  assert.equal((await stored(page)).mode, 'step');
  const before = await playState(page);
  const text0 = await sourceText(page);
  const depth0 = await undoDepth(page);

  await press(page, '.svg-anim-list-play-btn');
  let state = await playState(page);
  assert.equal(state.marked, 3, '#preview, the container and the root play');
  assert.equal(state.inline.a.active, true);
  assert.match(state.inline.a.wrapper, / 0s /);
  assert.equal(state.inline.b.active, false);
  assert.match(state.inline.b.target, /paused/, 'the second entry waits');
  assert.equal(await page.locator(`#${BAR} .svg-anim-list-next-btn`).isVisible(), true);

  await page.keyboard.press('Space');
  state = await playState(page);
  assert.equal(state.inline.b.active, true);
  assert.deepEqual(await page.evaluate(() => ['animationName', 'animationDelay', 'animationPlayState']
    .map((p) => currentEditingSVG.draw.node.querySelector('#b').style[p])), [await page.evaluate(() =>
    currentEditingSVG.draw.node.querySelector('#b').parentElement.getAttribute('data-anim-name')), '0s', 'running'],
  'the second entry runs at once, without its stored delay of 2 s');
  assert.equal(await page.evaluate((bar) => document.querySelector(`#${bar} [data-seq-index="1"]`).style.outline.includes('solid'), BAR), true);

  await page.keyboard.press('Space');
  assert.deepEqual(await playState(page), before, 'play ended: marks gone, inline animations as they were');
  assert.equal(await page.locator(`#${BAR} .svg-anim-list-next-btn`).isVisible(), false);
  assert.equal(await sourceText(page), text0, 'playing writes nothing');
  assert.equal(await undoDepth(page), depth0);

  // ending the edit in the middle of a play stores nothing of the player
  await press(page, '.svg-anim-list-play-btn');
  await pressDone(page);
  await settle(page, () => !window.currentEditingSVG);
  const text = await sourceText(page);
  assert.doesNotMatch(text, /class="[^"]*(?:playing-sequence|anim-step-active)|style="[^"]*paused/);
  assert.equal(text, text0, 'the drawing is stored as it was before the play');
  assert.equal(await page.evaluate(() => document.getElementById('preview').classList.contains('playing-sequence')), false);
  assert.deepEqual(errors, []);
});

test('a stored list of plain ids is read as step 1, plays, and is saved back as objects', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, SHAPES);
  await animate(page);
  await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    root.setAttribute('data-anim-sequence', '["a","b","gone"]');
    root.setAttribute('data-anim-sequence-mode', 'step');
    syncChanges();
  });
  await untilUnlocked(page);
  await pressDone(page);
  await settle(page, () => !window.currentEditingSVG);
  await openDrawing(page, 0);
  await untilInitialised(page);
  await untilUnlocked(page);
  assert.deepEqual(await items(page), ['No 1: rect (a) [1]', 'No 1: rect (b) [1]'], 'the missing element is dropped');

  await press(page, '.svg-anim-list-play-btn');
  assert.deepEqual(Object.values((await playState(page)).inline).map((s) => s.active), [true, false]);
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(Object.values((await playState(page)).inline).map((s) => s.active), [true, true]);
  await page.keyboard.press('ArrowRight');
  assert.equal((await playState(page)).marked, 0);

  await press(page, '.svg-anim-list-mode-btn');
  assert.deepEqual(await stored(page), { list: '[{"id":"a","step":1},{"id":"b","step":1}]', mode: 'auto',
    delays: { a: '0', b: '2' } });
  assert.deepEqual(errors, []);
});

test('the bin clears the list after the question, in one undo step', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, SHAPES);
  await animate(page);
  await addAll(page, ['a', 'b']);
  const depth0 = await undoDepth(page);
  const questions = [];
  for (const accept of [false, true]) {
    page.once('dialog', (d) => { questions.push(d.message()); return accept ? d.accept() : d.dismiss(); });
    await press(page, '.svg-anim-list-clear-btn');
  }
  assert.equal(questions.length, 2);
  assert.equal(await undoDepth(page), depth0 + 1, 'a declined question writes nothing; the clear is one step');
  const cleared = await stored(page);
  assert.equal(cleared.list, null);
  assert.equal(cleared.mode, 'auto');
  assert.equal(await page.locator(`#${BAR} .svg-anim-list-item`).count(), 0);
  await sourceUndo(page);
  assert.equal((await stored(page)).list, '[{"id":"a","step":1},{"id":"b","step":1}]', 'one undo brings the list back');
  assert.deepEqual(errors, []);
});

test('the canvas menu\'s "Add to Sequence" puts the one selected element on the list in one undo step', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, SHAPES);
  await animate(page);
  const at = await page.evaluate(() => {
    const r = currentEditingSVG.draw.node.querySelector('#b').getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  await page.mouse.click(...at);
  await settle(page, () => currentEditingSVG.selectedElements.size === 1);
  const depth0 = await undoDepth(page);
  await page.mouse.click(...at, { button: 'right' });
  await settle(page, () => document.querySelectorAll('.svg-context-menu').length === 1);
  const label = await page.evaluate(() => t('svgContextMenu.addToAnimList'));
  await page.locator('.svg-context-menu .svg-context-menu-item', { hasText: label }).click();
  await untilUnlocked(page);
  assert.deepEqual(await items(page), ['No 1: rect (b) [1]']);
  assert.equal((await stored(page)).list, '[{"id":"b","step":1}]');
  assert.equal(await undoDepth(page), depth0 + 1);
  assert.deepEqual(errors, []);
});
