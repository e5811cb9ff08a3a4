// Animations of a drawing on the application page: the manager's wrappers
// nested and removed in an open edit (with the style element in the first
// `defs` or first in the root), the motion wrapper unwrapped, each change one
// write-back; the origins following a real drag; and an animation made in the
// editor playing in the preview once its block has the focus.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith, drag, screenOf } from './drawing_gesture_page.mjs';
import { pressDone, untilUnlocked } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const RECT = '<rect id="a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>';
const RAIL = '<path id="rail" d="M0 150 L300 150" fill="none" stroke="#999"/>';

// Applies, reads and removes in the page; every step's shape of the drawing.
function runSteps(page) {
  return page.evaluate(() => {
    const M = SvgAnimationManager;
    const root = currentEditingSVG.draw.node;
    const el = root.querySelector('#a');
    const chain = () => {
      const out = [];
      for (let n = el.parentElement; n && n !== root; n = n.parentElement) out.push(n.getAttribute('class').split(' ')[0]);
      return out;
    };
    const style = () => root.querySelector('style#svg-animations');
    const spin = M.applyCssAnimation(el, { type: 'spin', amount: 360, dur: 2 });
    const spinName = spin.getAttribute('data-anim-name');
    const pulse = M.applyCssAnimation(el, { type: 'pulse', amount: 1.2, dur: 1, trigger: 'click' });
    const again = M.applyCssAnimation(el, { type: 'spin', amount: 90, dur: 3 });
    const text = style().textContent;
    const nested = {
      chain: chain(), same: again === spin && again.getAttribute('data-anim-name') === spinName,
      styleParent: style().parentElement === root ? 'root:' + Array.from(root.children).indexOf(style()) : style().parentElement.localName,
      keyframes: (text.match(/@keyframes /g) || []).length,
      spinRules: text.split('\n').filter((l) => l.includes('.anim-trigger-' + spinName)).length,
      pulseRules: text.split('\n').filter((l) => l.includes('.anim-trigger-' + pulse.getAttribute('data-anim-name'))).length,
      origins: [spin, pulse, el].map((n) => n.getAttribute('data-origin-x') + ',' + n.getAttribute('data-origin-y')),
      inline: spin.style.transformOrigin + ' | ' + spin.style.animationName + ' ' + spin.style.animationDuration,
      data: Object.keys(M.getAnimationData(el)).join(',') + ' ' + M.getAnimationData(el).spin.amount,
    };
    M.removeAnimation(el, 'spin');
    const after = style().textContent;
    const removed = { chain: chain(), spinLeft: after.includes(spinName), origin: el.getAttribute('data-origin-x'),
      pulseRules: after.split('\n').filter((l) => l.includes('.anim-trigger-' + pulse.getAttribute('data-anim-name'))).length };
    const motion = M.applyMotionPathAnimation(el, { pathId: '#rail', dur: 3, autoRotate: false, step: 2 });
    const moving = {
      chain: chain(),
      children: Array.from(motion.children, (c) => c.localName + (c.getAttribute('class') ? '.' + c.getAttribute('class') : '')),
      shift: el.parentElement.getAttribute('transform'),
      motion: ['dur', 'rotate'].map((n) => motion.firstElementChild.getAttribute(n)).join(' '),
      rail: motion.querySelector('mpath').getAttribute('href'),
      data: JSON.stringify(M.getAnimationData(el).motion),
    };
    M.removeAnimation(el, 'motion');
    const unwrapped = { chain: chain(), transform: el.getAttribute('transform'), motions: root.querySelectorAll('animateMotion').length };
    return { nested, removed, moving, unwrapped };
  });
}

test('wrappers nest, change in place and unwrap; the style element goes into the first defs or first into the root', { skip }, async () => {
  const { page, errors } = ctx;
  for (const [body, place] of [[[RECT, RAIL], 'root:0'], [['<defs id="d1"></defs>', '<defs id="d2"></defs>', RECT, RAIL], 'defs']]) {
    await openWith(page, body);
    const depth0 = await undoDepth(page);
    const got = await runSteps(page);
    const { inline, ...nested } = got.nested;
    assert.deepEqual(nested, {
      chain: ['anim-wrapper-pulse', 'anim-wrapper-spin'], same: true, styleParent: place,
      keyframes: 2, spinRules: 1, pulseRules: 4, origins: ['70,60', '70,60', '70,60'], data: 'pulse,spin 90',
    });
    assert.match(inline, /^70px 60px \| anim-spin-[a-z0-9]{6} 3s$/);
    if (place === 'defs') {
      assert.equal(await page.evaluate(() => currentEditingSVG.draw.node.querySelector('style#svg-animations').parentElement.id), 'd1');
    }
    assert.deepEqual(got.removed, { chain: ['anim-wrapper-pulse'], spinLeft: false, origin: '70', pulseRules: 4 },
      'the removed wrapper takes its keyframes and its trigger rules along');
    assert.deepEqual(got.moving, {
      chain: ['anim-motion-shift', 'anim-wrapper-motion', 'anim-wrapper-pulse'],
      children: ['animateMotion', 'g.anim-motion-shift'], shift: 'translate(-70, -60)', motion: '3s 0', rail: '#rail',
      data: JSON.stringify({ pathId: '#rail', dur: 3, autoRotate: false, step: 2 }),
    });
    assert.deepEqual(got.unwrapped, { chain: ['anim-wrapper-pulse'], transform: null, motions: 0 });
    await untilUnlocked(page);
    // each application and removal was written back as its own step
    assert.ok(await settle(page, (d) => CM6.undoDepth(editorInstance.state) === d, depth0 + 6), 'six undo steps');
    const text = await sourceText(page);
    assert.match(text, /<g class="anim-wrapper-pulse anim-trigger-anim-pulse-[a-z0-9]{6}"[^>]*>\s*<rect id="a"/);
    assert.doesNotMatch(text, /anim-wrapper-spin|anim-wrapper-motion|anim-motion-shift|anim-spin-/);
  }
  assert.deepEqual(errors, []);
});

test('a drag moves every origin around the element and its own mark; a later animation takes the moved origin', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT]);
  await page.evaluate(() => {
    const el = currentEditingSVG.draw.node.querySelector('#a');
    SvgAnimationManager.applyCssAnimation(el, { type: 'spin', amount: 360, dur: 2 });
    SvgAnimationManager.applyCssAnimation(el, { type: 'color-fill', amount: '#ff0000', dur: 2 });
  });
  await untilUnlocked(page);
  const [x0, y0] = await screenOf(page, 70, 60);
  const [x1, y1] = await screenOf(page, 80, 65);
  await drag(page, [70, 60], [[3, 3], [x1 - x0, y1 - y0]]);
  const got = await page.evaluate(() => {
    const el = currentEditingSVG.draw.node.querySelector('#a');
    const pulse = SvgAnimationManager.applyCssAnimation(el, { type: 'pulse', amount: 1.1, dur: 1 });
    const origin = (n) => n.getAttribute('data-origin-x') + ',' + n.getAttribute('data-origin-y');
    return {
      moved: [el.getAttribute('x') - 40, el.getAttribute('y') - 40],
      wrappers: Array.from(currentEditingSVG.draw.node.querySelectorAll('[class*="anim-wrapper-"]'),
        (w) => w.getAttribute('class').split(' ')[0] + ' ' + origin(w) + ' ' + w.style.transformOrigin),
      mark: origin(el), pulse: origin(pulse),
    };
  });
  const [dx, dy] = got.moved;
  assert.ok(Math.abs(dx - 10) < 1 && Math.abs(dy - 5) < 1, 'moved by about (10, 5): ' + got.moved);
  const o = [Math.round((70 + dx) * 10) / 10, Math.round((60 + dy) * 10) / 10];
  assert.deepEqual(got.wrappers, ['spin', 'color-fill', 'pulse'].map((t) => `anim-wrapper-${t} ${o} ${o[0]}px ${o[1]}px`));
  assert.deepEqual([got.mark, got.pulse], [String(o), String(o)]);
  assert.deepEqual(errors, []);
});

test('an animation made in the editor plays in the preview while its block has the focus', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT]);
  // a wrapper that runs itself, and one whose element inside runs (its rules hold a child selector)
  const [name, fillName] = await page.evaluate(() => ['spin', 'color-fill'].map((type) => SvgAnimationManager.applyCssAnimation(
    currentEditingSVG.draw.node.querySelector('#a'), { type, amount: type === 'spin' ? 360 : 'rgb(0, 0, 255)', dur: 2 })
    .getAttribute('data-anim-name')));
  await untilUnlocked(page);
  await pressDone(page);
  const running = () => page.evaluate(() => {
    const wrapper = DOM.preview.querySelector('.svg-view-wrapper .anim-wrapper-spin');
    if (!wrapper) return null;
    return [wrapper, wrapper.querySelector('rect')].map((el) => {
      const anims = el.getAnimations();
      return { name: getComputedStyle(el).animationName, count: anims.length, state: anims.length ? getComputedStyle(el).animationPlayState : '',
        ownName: anims.length ? anims[0].animationName : '' };
    });
  });
  assert.ok(await settle(page, () => !window.currentEditingSVG && !!DOM.preview.querySelector('.svg-view-wrapper .anim-wrapper-spin')));
  // away from the block: its keyframes are in force, and it stands still
  const heading = await page.locator('#preview h1').boundingBox();
  await page.mouse.click(heading.x + 5, heading.y + heading.height / 2);
  assert.ok(await settle(page, () => !DOM.preview.querySelector('.svg-view-wrapper svg').classList.contains('svg-block-focused')));
  const still = await running();
  assert.deepEqual(still, [name, fillName].map((n) => ({ name: n, count: 1, state: 'paused', ownName: n })));
  // a press on the drawing's empty paper gives its block the focus (its box
  // read once the rendered drawing stands: a render may still replace it)
  const box = await (await page.waitForFunction(() => {
    const svg = document.querySelector('#preview .svg-view-wrapper svg');
    const r = svg && svg.getBoundingClientRect();
    return r && r.width > 0 ? { x: r.x, y: r.y, width: r.width, height: r.height } : null;
  })).jsonValue();
  await page.mouse.click(box.x + box.width - 10, box.y + box.height - 10);
  assert.ok(await settle(page, () => DOM.preview.querySelector('.svg-view-wrapper svg').classList.contains('svg-block-focused')));
  assert.deepEqual(await running(), [name, fillName].map((n) => ({ name: n, count: 1, state: 'running', ownName: n })));
  assert.deepEqual(errors, []);
});

test('starting a play-list entry restarts the wrappers of its step on the way up, with no delay; motion is left running', { skip }, async () => {
  const { page, errors } = ctx;
  const got = await page.evaluate(() => {
    const holder = document.createElement('div');
    holder.innerHTML = '<svg xmlns="http://www.w3.org/2000/svg" width="50" height="50">'
      + '<g id="outer" class="anim-wrapper-spin" data-anim-type="spin" data-anim-name="anim-spin-aaaaaa" data-anim-dur="2" data-anim-delay="3">'
      + '<g class="anim-wrapper-motion" data-anim-type="motion" data-anim-step="1">'
      + '<g class="anim-wrapper-color-fill" data-anim-type="color-fill" data-anim-name="anim-color-fill-bbbbbb" data-anim-step="2" data-anim-easing="linear" data-anim-repeat="3">'
      + '<style></style><rect id="a" width="5" height="5"/></g></g></g>'
      + '<g class="anim-wrapper-fade-in" data-anim-type="fade-in" data-anim-name="anim-fade-in-cccccc" data-anim-step="0"><rect id="user-content-b" width="5" height="5"/></g></svg>';
    document.body.appendChild(holder);
    const svg = holder.firstElementChild;
    const M = SvgAnimationManager;
    const state = () => Array.from(svg.querySelectorAll('g, rect'), (n) => (n.id || n.getAttribute('class').split(' ')[0])
      + (n.classList.contains('anim-step-active') ? '*' : '') + (n.style.animationName === 'none' ? ' [none]' : n.style.animation ? ' [' + n.style.animationName + ' ' + n.style.animationDuration
        + ' ' + n.style.animationTimingFunction + ' ' + n.style.animationDelay + ' ' + n.style.animationIterationCount + ' ' + n.style.animationFillMode + ']' : ''));
    const out = {
      target: [M.getAnimTarget(svg.querySelector('.anim-wrapper-color-fill')).id, M.getAnimTarget(svg.querySelector('#outer')).id],
      // [entry, started]
      runs: [['a', 1], [{ id: 'a', step: 2 }, 1], [{ id: 'b', step: 0 }, 1], ['nowhere', 0], [{ id: 'a', step: 5 }, 0]]
        .map(([entry, n]) => [M.startPlayListEntry(svg, entry).length === n, state()]),
    };
    holder.remove();
    return out;
  });
  assert.deepEqual(got.target, ['a', 'outer']);
  const OUTER = 'outer* [anim-spin-aaaaaa 2s ease-in-out 0s 1 both]';
  const FILL = 'a [anim-color-fill-bbbbbb 1s linear 0s 3 both]';
  assert.deepEqual(got.runs, [
    [true, [OUTER, 'anim-wrapper-motion', 'anim-wrapper-color-fill', 'a', 'anim-wrapper-fade-in', 'user-content-b']],
    [true, [OUTER, 'anim-wrapper-motion', 'anim-wrapper-color-fill* [none]', FILL, 'anim-wrapper-fade-in', 'user-content-b']],
    [true, [OUTER, 'anim-wrapper-motion', 'anim-wrapper-color-fill* [none]', FILL,
      'anim-wrapper-fade-in* [anim-fade-in-cccccc 1s ease-in-out 0s 1 both]', 'user-content-b']],
    [true, [OUTER, 'anim-wrapper-motion', 'anim-wrapper-color-fill* [none]', FILL,
      'anim-wrapper-fade-in* [anim-fade-in-cccccc 1s ease-in-out 0s 1 both]', 'user-content-b']],
    [true, [OUTER, 'anim-wrapper-motion', 'anim-wrapper-color-fill* [none]', FILL,
      'anim-wrapper-fade-in* [anim-fade-in-cccccc 1s ease-in-out 0s 1 both]', 'user-content-b']],
  ]);
  assert.deepEqual(errors, []);
});
