// Drawing blocks on the application page: finishing and preparing a drawing
// through the source (the other drawings unchanged), the focused block's
// drawing animations and the step player, and the source editor's number
// sliders on drawing blocks.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';

let page;
const { skip } = useSplitAppPage({}, (opened) => { page = opened; });

async function load(text) {
  await page.evaluate(async (doc) => {
    if (PreviewInlineEdit.isEditing) PreviewInlineEdit.cleanup();
    PreviewInlineEdit.clearSelection();
    resetEditor(doc);
    await render(true);
  }, text);
}

const drawing = (n) => ['```svg', `<svg width="${n}" height="${n}">`, '<rect width="1" height="1"/>', '</svg>', '```'];

test('finishing the second of three drawings removes its fences only; preparing puts them back', { skip }, async () => {
  const lines = ['# Drawings', '', ...drawing(10), '', ...drawing(20), '', ...drawing(30), ''];
  await load(lines.join('\n'));
  await page.evaluate(() => {
    const button = DOM.preview.querySelector('.svg-view-wrapper[data-svg-index="1"]').closest('.code-block-wrapper').querySelector('.btn-unwrap-svg');
    button.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }));
  });
  const finished = [...lines.slice(0, 8), ...drawing(20).slice(1, 4), ...lines.slice(13)].join('\n');
  assert.ok(await settle(page, (t) => getEditorText() === t && DOM.preview.querySelector('.raw-svg-container .btn-wrap-svg'), finished));
  const afterFinish = await page.evaluate(() => ({
    wrappers: Array.from(DOM.preview.querySelectorAll('.svg-view-wrapper'), (w) => w.getAttribute('data-svg-index') + ':' + w.querySelector('svg').getAttribute('width')),
    modified: AppState.isModified }));
  assert.deepEqual(afterFinish, { wrappers: ['0:10', '1:30'], modified: true });
  await page.evaluate(() => {
    DOM.preview.querySelector('.btn-wrap-svg').dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }));
  });
  assert.ok(await settle(page, (t) => getEditorText() === t && DOM.preview.querySelectorAll('.svg-view-wrapper').length === 3, lines.join('\n')));
  const widths = await page.evaluate(() => Array.from(DOM.preview.querySelectorAll('.svg-view-wrapper svg'), (s) => s.getAttribute('width')));
  assert.deepEqual(widths, ['10', '20', '30']);
});

const STEP_DRAWING = [
  '```svg',
  '<svg width="100" height="50" data-anim-sequence-mode="step" data-anim-sequence=\'[{"id":"a"},{"id":"b","step":2},"c"]\'>',
  '<style id="svg-animations">@keyframes fade { from { opacity: 0 } to { opacity: 1 } } #preview:not(.playing-sequence) .anim-trigger-x { animation: none !important; }</style>',
  '<g class="anim-wrapper-fade anim-trigger-auto" data-anim-name="fade" data-anim-dur="2" data-anim-delay="3"><rect id="a" width="5" height="5"/></g>',
  '<g class="anim-wrapper-fade anim-trigger-auto" data-anim-step="2" data-anim-name="fade" data-anim-delay="1"><rect id="b" width="5" height="5"/></g>',
  '<g class="anim-wrapper-fade anim-trigger-auto" data-anim-name="fade"><rect id="c" width="5" height="5"/></g>',
  '</svg>',
  '```',
];

test('the focused drawing plays one step per key, resets after the last, and restarts', { skip }, async () => {
  await load(['# Steps', '', ...STEP_DRAWING, '', 'after'].join('\n'));
  const press = async (code) => {
    await page.evaluate(() => { document.activeElement?.blur?.(); });
    await page.keyboard.press(code);
    return page.evaluate(() => {
      const svg = DOM.preview.querySelector('.svg-view-wrapper svg');
      return { index: svg._currentStepIndex, active: Array.from(svg.querySelectorAll('.anim-step-active'), (g) => g.querySelector('rect').id).join(','),
        anim: Array.from(svg.querySelectorAll('g'), (g) => g.style.animation).join('|') };
    });
  };
  const focused = await page.evaluate(() => {
    PreviewInlineEdit.startFocus(DOM.preview.querySelector('.svg-view-wrapper').closest('[data-line]'), false);
    const svg = DOM.preview.querySelector('.svg-view-wrapper svg');
    return { focused: svg.classList.contains('svg-block-focused'), index: svg._currentStepIndex,
      style: svg.querySelector('style').textContent };
  });
  assert.equal(focused.focused, true);
  assert.equal(focused.index, 0);
  assert.match(focused.style, /#preview:not\(\.playing-sequence\) svg:not\(\.svg-block-focused\) \.anim-trigger-x \{ animation-play-state: paused !important; \}/,
    'an older drawing pauses its animations only while it is not focused');
  const s1 = await press('Space');
  assert.equal(s1.index, 1);
  assert.equal(s1.active, 'a');
  assert.match(s1.anim.split('|')[0], /^2s ease-in-out 0s 1 normal both (running )?(user-content-)?fade$/);
  const s2 = await press('ArrowRight');
  assert.deepEqual([s2.index, s2.active], [2, 'a,b']);
  const s3 = await press('Space');
  assert.deepEqual([s3.index, s3.active], [3, 'a,b,c']);
  const s4 = await press('Space');
  assert.deepEqual([s4.index, s4.active], [0, '']);
  assert.match(s4.anim.split('|')[0], /3s/, 'its own delay again');
  const s5 = await press('Space');
  assert.deepEqual([s5.index, s5.active], [1, 'a']);
  const scrolled = await page.evaluate(() => document.getElementById('preview-pane').scrollTop);
  assert.equal(scrolled, 0, 'the keys did not scroll the preview');

  // leaving the block pauses it; a drawing whose play list runs keeps its focus class
  const left = await page.evaluate(() => {
    const svg = DOM.preview.querySelector('.svg-view-wrapper svg');
    PreviewInlineEdit.startFocus(DOM.preview.querySelector('p'), false);
    const plain = { focused: svg.classList.contains('svg-block-focused'), index: svg._currentStepIndex, active: svg.querySelectorAll('.anim-step-active').length };
    PreviewInlineEdit.startFocus(svg.closest('[data-line]'), false);
    svg.setAttribute('data-anim-playing', 'true');
    PreviewInlineEdit.startFocus(DOM.preview.querySelector('p'), false);
    return { plain, playing: svg.classList.contains('svg-block-focused') };
  });
  assert.deepEqual(left, { plain: { focused: false, index: 0, active: 0 }, playing: true });
});

test('Space on a block without a step drawing is left to the other key handling', { skip }, async () => {
  await load('# Heading\n\ntext\n\n```svg\n<svg width="10" height="10" data-anim-sequence-mode="step" data-anim-sequence="not json"/>\n```\n');
  const got = await page.evaluate(() => {
    const seen = [];
    const listener = (e) => seen.push(e.code);
    document.addEventListener('keydown', listener);
    PreviewInlineEdit.startFocus(DOM.preview.querySelector('h1'), false);
    document.dispatchEvent(new KeyboardEvent('keydown', { code: 'Space', key: ' ', bubbles: true, cancelable: true }));
    const errors = [];
    const original = console.error;
    console.error = (...a) => errors.push(String(a[0]));
    PreviewInlineEdit.startFocus(DOM.preview.querySelector('.svg-view-wrapper').closest('[data-line]'), false);
    document.dispatchEvent(new KeyboardEvent('keydown', { code: 'Space', key: ' ', bubbles: true, cancelable: true }));
    console.error = original;
    document.removeEventListener('keydown', listener);
    return { seen, errors };
  });
  assert.deepEqual(got.seen, ['Space']);
  assert.deepEqual(got.errors, ['Failed to parse sequence']);
});

test('number sliders: handles on drawing blocks only, a drag edits the number live', { skip }, async () => {
  await load('x="5"\n\n```svg\n<svg width="50" height="50"><rect x="10" y="20" fill="#f9f9f9" width="5" height="5"/></svg>\n```\n');
  const handles = () => page.evaluate(() => Array.from(document.querySelectorAll('#editor-container .cm-number-slider-widget'), (h) => h.title));
  assert.ok(await settle(page, () => document.querySelectorAll('.cm-number-slider-widget').length > 0));
  assert.deepEqual(await handles(), ['width: 50 (ドラッグで調整)', 'height: 50 (ドラッグで調整)', 'x: 10 (ドラッグで調整)',
    'y: 20 (ドラッグで調整)', 'width: 5 (ドラッグで調整)', 'height: 5 (ドラッグで調整)']);
  const box = await page.locator('.cm-number-slider-widget').nth(2).boundingBox();
  await page.mouse.move(box.x + 6, box.y + 6);
  await page.mouse.down();
  await page.mouse.move(box.x + 11, box.y + 6);
  await page.mouse.up();
  assert.ok(await settle(page, () => getEditorText().includes('x="15" y="20" fill="#f9f9f9"')));
  // deleting the closing fence takes the handles away; typing outside keeps them
  await page.evaluate(() => { const t = getEditorText(); DOM.editor.replaceRange(t.lastIndexOf('```'), t.lastIndexOf('```') + 3, ''); });
  assert.ok(await settle(page, () => document.querySelectorAll('.cm-number-slider-widget').length === 0));
});

test('a drawing block that does not parse stays a code block: a double click opens no drawing edit', { skip }, async () => {
  await load(['# A', '', '```svg', '<svg width="10" <broken', '```', '', ...drawing(20), ''].join('\n'));
  const code = page.locator('#preview .svg-view-wrapper[data-svg-index="0"] pre code');
  assert.equal(await code.textContent(), '<svg width="10" <broken');
  const pre = page.locator('#preview .svg-view-wrapper[data-svg-index="0"] pre');
  await pre.scrollIntoViewIfNeeded();
  await pre.dblclick({ timeout: 5000 });
  assert.equal(await page.evaluate(() => !!window.currentEditingSVG || !!window._svgEditorStarting), false);
  assert.equal(await page.evaluate(() => document.querySelector('#preview .svg-view-wrapper[data-svg-index="1"] svg').getAttribute('width')), '20',
    'the next drawing keeps its ordinal');
});
