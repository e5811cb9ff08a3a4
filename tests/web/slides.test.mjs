// The slide presentation on the browser road, driven with real keys, clicks
// and the wheel: the frame and scale for two window shapes (and again after a
// resize), moving through the slides without wrapping, the wheel's pause, the
// buttons and clicks, full screen through F10 ended by Escape, step-mode play
// lists taking their steps before the slide moves on (ahead of the preview's
// own step keys), drawings live again on the slides (one cut over two slides
// shows a band on each; self-starting animations run), and markup a document
// puts into the drawing attribute never reaching the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle, onPausedClock } from './harness.mjs';

const paragraphs = (n, word = 'para') => Array.from({ length: n }, (_, i) => `${word} ${i}`).join('\n\n');

// Two step-mode drawings: three entries (the last an id string) and two.
const stepDrawing = (name, ids) => [
  '```svg',
  `<svg xmlns="http://www.w3.org/2000/svg" width="300" height="60" viewBox="0 0 300 60" data-anim-sequence-mode="step" data-anim-sequence='${JSON.stringify(ids.map((id, i) => (i === ids.length - 1 ? id : { id, step: 1 })))}'>`,
  '<style id="svg-animations">@keyframes anim-fade-k2fade { from { opacity: 0 } to { opacity: 1 } }</style>',
  ...ids.map((id, i) => `<g class="anim-wrapper-fade" data-anim-name="anim-fade-k2fade" data-anim-dur="0.5" data-anim-step="1"><rect id="${id}" x="${i * 60}" width="50" height="50" fill="red"/></g>`),
  '</svg>',
  '```',
].join('\n');

const STEP_DOC = ['# Steps', stepDrawing('a', ['a1', 'a2', 'a3']), stepDrawing('b', ['b1', 'b2']), paragraphs(30)].join('\n\n');

// A drawing with a self-starting spin, which the preview holds until the
// drawing has the focus, and a pulse started by a click, which slides play at once.
const SPIN = 'anim-spin-k1spin';
const PULSE = 'anim-pulse-k1puls';
const PULSE_RUN = `${PULSE} 1s ease-in-out 0s infinite normal both`;
const AUTO_DOC = [
  '```svg',
  '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">',
  '<style id="svg-animations">',
  `@keyframes ${SPIN} { from { transform: rotate(0deg) } to { transform: rotate(360deg) } }`,
  `@keyframes ${PULSE} { 0% { transform: scale(1) } 50% { transform: scale(1.2) } 100% { transform: scale(1) } }`,
  `#preview:not(.playing-sequence) svg:not(.svg-block-focused) .anim-trigger-${SPIN}:not(:focus) { animation-play-state: paused !important; outline: none; }`,
  `.anim-trigger-${PULSE} { animation: none !important; outline: none; }`,
  `.anim-trigger-${PULSE}:focus { animation: ${PULSE_RUN} !important; outline: none; }`,
  `#slideshow-content .anim-trigger-${PULSE} { animation: ${PULSE_RUN} !important; outline: none; }`,
  '</style>',
  `<g id="spinner" class="anim-wrapper-spin anim-trigger-${SPIN}" data-anim-trigger="auto" data-anim-name="${SPIN}" style="animation: ${SPIN} 2s linear 0s infinite normal both"><rect width="40" height="40"/></g>`,
  `<g id="pulser" class="anim-wrapper-pulse anim-trigger-${PULSE}" data-anim-trigger="click" data-anim-name="${PULSE}"><rect x="100" width="40" height="40"/></g>`,
  '</svg>',
  '```',
].join('\n');

const TALL_DOC = ['Before', '```svg',
  '<svg xmlns="http://www.w3.org/2000/svg" width="400" height="900" viewBox="0 0 400 900"><rect id="tall" width="400" height="900" fill="teal"/></svg>',
  '```', 'After'].join('\n');

const FORGED = encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg"><image href="x" onerror="window.__forged = 1"/></svg>');
const FORGED_DOC = `Text\n\n<img src="missing.png" data-original-svg-html="${FORGED}" alt="x">\n\n<p data-original-svg-html="${FORGED}">p</p>`;

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

async function appPage(viewport = { width: 1280, height: 800 }) {
  const opened = await b.openPage({ viewport });
  await untilStarted(opened.page);
  return opened;
}

const show = (page, text) => page.evaluate(async (t) => { setEditorText(t); await render(true); }, text);
const untilOpen = (page) => page.waitForFunction(() => SlideManager.isActive && SlideManager.pageInfo.textContent !== '');
const untilClosed = (page) => page.waitForFunction(() => !SlideManager.isActive && !document.fullscreenElement);
const counter = (page) => page.evaluate(() => SlideManager.pageInfo.textContent);

async function openWindowView(page) {
  await page.click('#btn-slide-menu');
  await page.click('[data-action="slide-window"]');
  await untilOpen(page);
}

const layout = (page) => page.evaluate(() => {
  const frame = document.getElementById('slideshow-container').getBoundingClientRect();
  const sheet = document.getElementById('slideshow-content');
  const slide = sheet.firstElementChild;
  return {
    frame: [frame.width, frame.height],
    scale: Number(/scale\(([^)]+)\)/.exec(sheet.style.transform)[1]),
    sheet: [parseFloat(sheet.style.width), parseFloat(sheet.style.height)],
    slide: [slide.offsetWidth, parseFloat(slide.style.height), parseFloat(slide.style.left), parseFloat(slide.style.top)],
  };
});

const near = (actual, expected, what, tol = 0.02) => assert.ok(Math.abs(actual - expected) < tol, `${what}: ${actual} is not about ${expected}`);

test('the frame and the scale fit the window; a resize lays out again', async () => {
  const { page, context, errors } = await appPage();
  try {
    await show(page, '# Title\n\n```js\nconst x = 1;\n```\n\n' + paragraphs(40));
    await openWindowView(page);
    assert.equal(await page.evaluate(() => !!document.fullscreenElement), false, 'the window view stays in the window');
    assert.deepEqual(await page.evaluate(() => [DOM.preview, SlideManager.content]
      .map((root) => root.querySelectorAll(Exports.removedSelector()).length > 0)), [true, false], 'no editing controls on the slides');
    // [orientation, window, frame, scale, sheet, slide page height, margin]
    const LANDSCAPE = [[879.206, 621.665], 562.459, 29.603];
    const CASES = [
      ['landscape', { width: 1280, height: 800 }, [1018.278, 720], 1.1582, ...LANDSCAPE],
      ['landscape', { width: 800, height: 1280 }, [720, 509.095], 0.8189, ...LANDSCAPE],
      ['portrait', { width: 1280, height: 800 }, [509.095, 720], 0.5617, [906.315, 1281.78], 1195.464, 43.158],
    ];
    for (const [orientation, viewport, frame, scale, sheet, pageHeight, margin] of CASES) {
      const what = `${orientation} in ${viewport.width} x ${viewport.height}`;
      if (orientation !== await page.evaluate(() => AppState.config.slideOrientation || 'landscape')) {
        await page.keyboard.press('Escape');
        await untilClosed(page);
        await page.evaluate((o) => { AppState.config.slideOrientation = o; }, orientation);
        await openWindowView(page);
      }
      await page.setViewportSize(viewport);
      await page.waitForFunction((w) => Math.abs(document.getElementById('slideshow-container').getBoundingClientRect().width - w) < 0.1, frame[0]);
      const got = await layout(page);
      near(got.frame[0], frame[0], `${what}: frame width`, 0.1);
      near(got.frame[1], frame[1], `${what}: frame height`, 0.1);
      near(got.scale, scale, `${what}: scale`, 0.0005);
      near(got.sheet[0], sheet[0], `${what}: sheet width`);
      near(got.sheet[1], sheet[1], `${what}: sheet height`);
      assert.equal(got.slide[0], 820, what);
      near(got.slide[1], pageHeight, `${what}: slide height`);
      near(got.slide[2], margin, `${what}: left margin`);
      near(got.slide[3], margin, `${what}: top margin`);
    }
    // the preview's block styles hold on the slide: a heading as large as in the preview
    const sizes = await page.evaluate(() => [document.querySelector('#preview h1'), document.querySelector('#slideshow-content h1')]
      .map((h) => getComputedStyle(h).fontSize));
    assert.equal(sizes[1], sizes[0]);
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('keys, buttons, clicks and the wheel move through the slides without wrapping', async () => {
  const { page, context, errors } = await appPage();
  try {
    await show(page, '# Title\n\n' + paragraphs(40));
    await openWindowView(page);
    const total = await page.evaluate(() => SlideManager.slides.length);
    assert.ok(total >= 3, `${total} slides`);
    assert.equal(await counter(page), `1 / ${total}`);
    for (const key of ['ArrowLeft', 'ArrowUp', 'Backspace']) {
      await page.keyboard.press(key);
      assert.equal(await counter(page), `1 / ${total}`, `${key} on the first slide`);
    }
    for (const [key, at] of [['ArrowRight', 2], ['ArrowDown', 3], ['ArrowUp', 2], ['Backspace', 1], ['Space', 2], ['ArrowLeft', 1], ['Enter', 2]]) {
      await page.keyboard.press(key);
      assert.equal(await counter(page), `${at} / ${total}`, key);
    }
    for (let i = 2; i < total; i++) await page.keyboard.press('ArrowRight');
    assert.equal(await counter(page), `${total} / ${total}`);
    for (const key of ['ArrowRight', 'Space', 'Enter', 'ArrowDown']) await page.keyboard.press(key);
    assert.equal(await counter(page), `${total} / ${total}`, 'no wrap at the last slide');
    // the keys went no further: the source editor took none of them
    assert.equal(await page.evaluate(() => Page.editorView().state.doc.toString().startsWith('# Title\n\npara 0')), true);

    await page.click('.slideshow-nav.prev');
    assert.equal(await counter(page), `${total - 1} / ${total}`);
    await page.click('.slideshow-nav.next');
    assert.equal(await counter(page), `${total} / ${total}`);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.click('#slideshow-content', { position: { x: 100, y: 100 } });
    assert.equal(await counter(page), `${total - 1} / ${total}`, 'a click on the slide moves on');
    await page.mouse.click(5, 5);
    assert.equal(await counter(page), `${total - 1} / ${total}`, 'a click on the background does nothing');
    await page.click('#slideshow-content', { button: 'right', position: { x: 100, y: 100 } });
    assert.equal(await counter(page), `${total} / ${total}`, 'a context-menu click moves on');

    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    const before = await counter(page);
    await page.mouse.move(640, 400);
    await onPausedClock(page, async () => {
      await page.mouse.wheel(0, 120);
      await page.mouse.wheel(0, 120);
      await page.waitForFunction((c) => SlideManager.pageInfo.textContent !== c, before);
      assert.equal(await counter(page), `${total - 1} / ${total}`, 'two quick wheel turns move one slide');
      await page.clock.runFor(300);
      await page.mouse.wheel(0, -120);
      await page.waitForFunction(() => SlideManager.pageInfo.textContent.startsWith(String(SlideManager.slides.length - 2) + ' '));
    });
    await page.click('#slideshow-close-btn');
    await untilClosed(page);
    assert.equal(await page.evaluate(() => [document.getElementById('slideshow-overlay').classList.contains('hidden'),
      document.body.classList.contains('slideshow-active'), document.documentElement.classList.contains('slideshow-active'),
      document.getElementById('slideshow-content').childElementCount]).then((v) => JSON.stringify(v)), '[true,false,false,0]');
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('F10 presents in full screen; Escape ends the full screen and the presentation', async () => {
  const { page, context, errors } = await appPage();
  try {
    await show(page, paragraphs(5));
    await page.click('.cm-content');
    await page.keyboard.press('F10');
    await untilOpen(page);
    await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
    await page.keyboard.type('xy');
    assert.equal(await page.evaluate(() => Page.editorView().state.doc.toString()), paragraphs(5), 'typing goes nowhere behind the slides');
    await page.keyboard.press('Escape');
    await untilClosed(page);
    assert.equal(await page.evaluate(() => !!document.activeElement.closest('.cm-content')), true, 'the editor has the focus back');
    // leaving the engine's full screen by itself ends the presentation too
    await page.keyboard.press('F10');
    await untilOpen(page);
    await page.waitForFunction(() => !!document.fullscreenElement);
    await page.evaluate(() => document.exitFullscreen());
    await untilClosed(page);
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('step-mode drawings take their steps together before the slide moves on, ahead of the preview\'s steps', async () => {
  const { page, context, errors } = await appPage();
  try {
    await show(page, STEP_DOC);
    await page.locator('#preview .svg-view-wrapper').first().click({ position: { x: 280, y: 30 } });
    await page.waitForFunction(() => !!(PreviewInlineEdit.focusedElement));
    await page.keyboard.press('F10');
    await untilOpen(page);
    const state = () => page.evaluate(() => {
      const svgs = Array.from(document.querySelectorAll('#slideshow-content svg[data-anim-sequence-mode="step"]'));
      return {
        at: SlideManager.pageInfo.textContent.split(' ')[0],
        steps: svgs.map((s) => s.getAttribute('data-current-step-index')),
        // started: marked, and running the drawing's own keyframes
        active: svgs.map((s) => Array.from(s.querySelectorAll('rect')).map((r) => (r.parentElement.classList.contains('anim-step-active')
          && [r, r.parentElement].some((el) => getComputedStyle(el).animationName === 'anim-fade-k2fade') ? 1 : 0)).join('')),
      };
    });
    assert.deepEqual(await state(), { at: '1', steps: ['0', '0'], active: ['000', '00'] });
    const PRESSES = [
      ['Space', { at: '1', steps: ['1', '1'], active: ['100', '10'] }],
      ['Space', { at: '1', steps: ['2', '2'], active: ['110', '11'] }],
      ['Space', { at: '1', steps: ['3', '2'], active: ['111', '11'] }],
    ];
    for (const [key, expected] of PRESSES) {
      await page.keyboard.press(key);
      assert.deepEqual(await state(), expected);
    }
    await page.keyboard.press('Space');
    assert.equal((await state()).at, '2', 'the fourth Space moves on');
    await page.keyboard.press('ArrowLeft');
    assert.deepEqual(await state(), { at: '1', steps: ['0', '0'], active: ['000', '00'] }, 'shown again, the list starts again');
    // the preview's drawing took none of the steps
    assert.equal(await page.evaluate(() => document.querySelector('#preview svg[data-anim-sequence-mode="step"] .anim-step-active')), null);
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('drawings are live on the slides: cut over two slides, a band on each; self-starting animations run', async () => {
  const { page, context, errors } = await appPage();
  try {
    await show(page, TALL_DOC);
    await openWindowView(page);
    const bands = [];
    for (let i = 0; i < 2; i++) {
      bands.push(await page.evaluate(() => {
        const svg = document.querySelector('#slideshow-content svg');
        const band = svg && svg.closest('.page-split-clipping-wrapper');
        return { live: !!svg && !document.querySelector('#slideshow-content img'), rect: !!(svg && svg.querySelector('rect')),
          band: band ? Math.round(band.getBoundingClientRect().height) : 0 };
      }));
      await page.keyboard.press('ArrowRight');
    }
    for (const band of bands) assert.ok(band.live && band.rect && band.band > 0, JSON.stringify(bands));
    await page.keyboard.press('Escape');
    await untilClosed(page);

    await show(page, AUTO_DOC);
    await openWindowView(page);
    const anim = await page.evaluate(() => {
      const style = (sel) => { const s = getComputedStyle(document.querySelector(sel)); return s.animationName + ' ' + s.animationPlayState; };
      return ['spinner', 'pulser'].map((id) => [style(`#preview [id$="${id}"]`), style(`#slideshow-content [id$="${id}"]`)]);
    });
    assert.deepEqual(anim, [[`${SPIN} paused`, `${SPIN} running`], ['none running', `${PULSE} running`]],
      'the preview holds both; the slide plays both');
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('drawing markup that a document puts on its own elements never reaches the slides', async () => {
  const { page, context } = await appPage();
  try {
    await show(page, FORGED_DOC);
    await openWindowView(page);
    await page.waitForFunction(() => document.querySelector('#slideshow-content p'));
    const out = await page.evaluate(() => ({ forged: window.__forged === 1,
      handlers: document.querySelectorAll('#slideshow-content [onerror], #slideshow-content image').length,
      img: !!document.querySelector('#slideshow-content img[alt="x"]') }));
    assert.deepEqual(out, { forged: false, handlers: 0, img: true });
  } finally { await context.close(); }
});

// A drawing's style rules on the slides: [rule text, what stays (blanks squeezed)].
const STYLE_CASES = [
  ['#preview .a { color: red; }', '#slideshow-content .a { color: red; }'],
  ['#slideshow-content .anim-trigger-k { opacity: 1; }', '#slideshow-content .anim-trigger-k { opacity: 1; }'],
  ['body { color: red; }', ''],
  ['#preview .a, .app-toolbar { display: none; }', ''],
  ['@media (min-width: 1px) { #preview .a { color: red; } #toolbar { display: none; } }', '@media (min-width: 1px) { #slideshow-content .a { color: red; } }'],
  ['@keyframes user-content-k { to { opacity: 0; } }', '@keyframes user-content-k { 100% { opacity: 0; } }'],
  ['@font-face { font-family: x; }', ''],
];

test('a drawing\'s style rules on the slides stay inside the slides', async () => {
  const { page, context } = await appPage();
  try {
    const got = await page.evaluate((cases) => cases.map(([text]) => Pages.slideStyleText(text).replace(/\s+/g, ' ').trim()), STYLE_CASES);
    assert.deepEqual(got, STYLE_CASES.map(([, want]) => want));
  } finally { await context.close(); }
});

test('no slides without a shown preview; an empty document gives one empty slide', async () => {
  const { page, context, errors } = await appPage();
  try {
    await show(page, '');
    await openWindowView(page);
    assert.equal(await counter(page), '1 / 1');
    await page.keyboard.press('Escape');
    await untilClosed(page);
    await show(page, paragraphs(3));
    await page.evaluate(() => { AppState.viewMode = 'editor-only'; applyViewMode(); });
    await page.click('#btn-slide-menu');
    await page.click('[data-action="slide-window"]');
    await page.waitForFunction(() => document.getElementById('toast').textContent !== '');
    assert.equal(await page.evaluate(() => [SlideManager.isActive, document.getElementById('toast').textContent]).then((v) => v.join('|')),
      'false|' + await page.evaluate(() => t('toast.slideNoContent')));
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});
