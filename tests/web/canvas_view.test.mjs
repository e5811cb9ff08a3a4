// The canvas view of an open drawing on the application page: Ctrl+wheel
// zoom about the pointer within 1 to 6400 %, the view written as one undo
// step half a second after the last change (none at opening), a saved zoom
// coming back, the drawing's grid surviving a render during the edit, pans
// that select nothing, the grid and ruler layers, and guides in front.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, loadDocument, openDrawing, untilInitialised, untilUnlocked, sourceText, undoDepth,
  markdown, onPausedClock, settle, skipWithoutEditor as skip } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const PAPER = 'width="400" height="200" viewBox="0 0 400 200" data-paper-width="400" data-paper-height="200"';
const drawing = (attrs = PAPER) => [`<svg ${attrs}>`, '<rect id="r" data-tool-id="rect" x="50" y="50" width="60" height="40"/>', '</svg>'];

async function openFresh(page, attrs) {
  await loadDocument(page, markdown('# A', '', drawing(attrs), ''));
  await openDrawing(page, 0);
  await untilInitialised(page);
}

// The drawing point under a client position, from the live view box.
const pointUnder = (page, cx, cy) => page.evaluate(([x, y]) => {
  const root = currentEditingSVG.draw.node;
  const p = new DOMPoint(x, y).matrixTransform(root.getScreenCTM().inverse());
  return [Math.round(p.x * 1000) / 1000, Math.round(p.y * 1000) / 1000];
}, [cx, cy]);

test('Ctrl+wheel zooms about the pointer and stops at 1 % and 6400 %', { skip }, async () => {
  const { page } = ctx;
  await openFresh(page);
  const box = await page.evaluate(() => { const r = currentEditingSVG.container.getBoundingClientRect(); return { x: r.left, y: r.top }; });
  const at = [Math.round(box.x + 120), Math.round(box.y + 70)];  // wheel events carry whole pixels
  const before = await pointUnder(page, ...at);
  await page.mouse.move(...at);
  page.keyboard.down('Control');
  for (let i = 0; i < 3; i++) {
    await page.mouse.wheel(0, -100);
    await settle(page, (n) => Math.abs(currentEditingSVG.zoom - 100 * 1.1 ** n) < 1e-6, i + 1);
  }
  await page.keyboard.up('Control');
  const zoomed = await page.evaluate(() => currentEditingSVG.zoom);
  assert.ok(Math.abs(zoomed - 133.1) < 1e-6, `zoom ${zoomed}`);
  const after = await pointUnder(page, ...at);
  assert.ok(Math.abs(after[0] - before[0]) < 0.01 && Math.abs(after[1] - before[1]) < 0.01, `${before} stays under the pointer (${after})`);
  const limits = await page.evaluate(() => {
    const edit = currentEditingSVG;
    edit.setZoom(100000); const high = [edit.zoom, ...edit.draw.node.getAttribute('viewBox').split(' ').slice(2).map(Number)];
    edit.setZoom(0.01); const low = edit.zoom;
    edit._targetZoom = null;
    return { high, low };
  });
  assert.deepEqual(limits, { high: [6400, 6.25, 3.125], low: 1 });
});

test('the view is written as one step 500 ms after the last zoom, never at opening', { skip }, async () => {
  const { page } = ctx;
  await loadDocument(page, markdown('# A', '', drawing(), ''));
  await onPausedClock(page, async () => {
    await openDrawing(page, 0);
    await page.clock.runFor(1200);
    assert.equal(await undoDepth(page), 0, 'opening writes no view step');
    await page.evaluate(() => currentEditingSVG.setZoom(150));
    await page.clock.runFor(300);
    await page.evaluate(() => { currentEditingSVG.offX = 20; currentEditingSVG.applyZoomPan(); });
    await page.clock.runFor(499);
    assert.equal(await undoDepth(page), 0, 'the pause restarts with each change');
    await page.clock.runFor(2);
    assert.equal(await undoDepth(page), 1);
    await page.clock.runFor(1000);
  });
  assert.equal(await undoDepth(page), 1, 'one step for both changes');
  assert.match(await sourceText(page), /data-paper-zoom="150"[^>]*data-paper-offx="20"/);
  await untilUnlocked(page);
});

test('a drawing saved at 200 % with a pan opens at that view', { skip }, async () => {
  const { page } = ctx;
  await openFresh(page, `${PAPER} data-paper-zoom="200" data-paper-offx="10" data-paper-offy="5"`);
  const view = await page.evaluate(() => {
    const e = currentEditingSVG;
    return { zoom: e.zoom, offX: e.offX, offY: e.offY, viewBox: e.draw.node.getAttribute('viewBox'),
      css: e.container.style.getPropertyValue('--svg-zoom'), frame: !!e.draw.node.querySelector(':scope > .svg-canvas-border'),
      proxy: e.draw.node.firstElementChild.getAttribute('class') };
  });
  assert.deepEqual(view, { zoom: 200, offX: 10, offY: 5, viewBox: '10 5 200 100', css: '200', frame: true, proxy: 'svg-canvas-proxy' });
});

test('the drawing\'s own grid stays while it is open, through a render, and is written back', { skip }, async () => {
  const { page } = ctx;
  await page.evaluate(() => { AppState.config.grid = { size: 15, showV: true, showH: true, majorInterval: 5 }; });
  await openFresh(page, `${PAPER} data-paper-zoom="100" data-paper-grid-size="20" data-paper-grid-major="4"`);
  assert.deepEqual(await page.evaluate(() => [AppState.config.grid.size, AppState.config.grid.majorInterval]), [20, 4]);
  await page.evaluate(() => render(true));
  await settle(page, () => currentEditingSVG && currentEditingSVG.draw && currentEditingSVG.draw.node.isConnected);
  const inForce = await page.evaluate(() => { const g = SvgKit.gridSetting(); return [g.size, g.majorInterval, AppState.config.grid.size]; });
  assert.deepEqual(inForce, [20, 4, 20], 'the render replaced the settings record; the drawing\'s grid is back in it');
  await page.evaluate(() => currentEditingSVG.setZoom(120));
  await settle(page, () => /data-paper-zoom="120"/.test(getEditorText()));
  assert.match(await sourceText(page), /data-paper-grid-size="20" data-paper-grid-major="4"/);
  await untilUnlocked(page);
});

test('Space-drag and middle-button drag pan and select nothing', { skip }, async () => {
  const { page } = ctx;
  await openFresh(page);
  const r = await page.evaluate(() => { const b = currentEditingSVG.container.getBoundingClientRect(); return [b.left + 200, b.top + 100]; });
  const pan = async (button, space) => {
    const before = await page.evaluate(() => [currentEditingSVG.offX, currentEditingSVG.offY]);
    if (space) await page.evaluate(() => { currentEditingSVG.isSpacePressed = true; });
    await page.mouse.move(...r);
    await page.mouse.down({ button });
    await page.mouse.move(r[0] - 40, r[1] - 20, { steps: 4 });
    await page.mouse.up({ button });
    await page.evaluate(() => { currentEditingSVG.isSpacePressed = false; });
    await settle(page, (b) => currentEditingSVG.offX !== b[0], before);
    return page.evaluate((b) => {
      const e = currentEditingSVG;
      const s = e.baseWidth / e.container.getBoundingClientRect().width;
      return { dx: Math.round((e.offX - b[0]) / s), dy: Math.round((e.offY - b[1]) / s), selected: e.selectedElements.size, panning: e.isPanning };
    }, before);
  };
  assert.deepEqual(await pan('left', true), { dx: 40, dy: 20, selected: 0, panning: false });
  assert.deepEqual(await pan('middle', false), { dx: 40, dy: 20, selected: 0, panning: false });

  // The wheel pans down, Shift+wheel across; each view update fires zoomchange.
  const wheelPan = async (shift) => {
    const before = await page.evaluate(() => {
      const e = currentEditingSVG;
      window.__zooms = [];
      e.draw.node.addEventListener('zoomchange', (ev) => window.__zooms.push(ev.detail.zoom), { once: true });
      return [e.offX, e.offY];
    });
    await page.mouse.move(...r);
    if (shift) await page.keyboard.down('Shift');
    await page.mouse.wheel(0, 82);
    if (shift) await page.keyboard.up('Shift');
    // the wheel's own update: the view moved (a late update of the pan before may fire zoomchange first)
    await settle(page, (b) => window.__zooms.length > 0 && (currentEditingSVG.offX !== b[0] || currentEditingSVG.offY !== b[1]), before);
    return page.evaluate((b) => {
      const e = currentEditingSVG;
      const s = e.baseWidth / e.container.getBoundingClientRect().width;
      return { dx: Math.round((e.offX - b[0]) / s), dy: Math.round((e.offY - b[1]) / s), zooms: window.__zooms };
    }, before);
  };
  assert.deepEqual(await wheelPan(false), { dx: 0, dy: 82, zooms: [100] });
  assert.deepEqual(await wheelPan(true), { dx: 82, dy: 0, zooms: [100] });
});

test('grid and ruler layers follow their settings at the pixel ratio; guides stay out of the text', { skip }, async () => {
  const { page } = ctx;
  await openFresh(page);
  const layers = await page.evaluate(() => {
    const e = currentEditingSVG;
    const read = () => Array.from(e.container.querySelectorAll(':scope > canvas')).map((c) => ({
      cls: c.className, shown: c.style.display !== 'none',
      sharp: c.width === Math.floor(e.container.clientWidth * devicePixelRatio) && c.style.width === e.container.clientWidth + 'px',
    }));
    AppState.config.showRuler = true;
    updateRulers(e.draw); updateGrid(e.draw);
    const on = read();
    AppState.config.showRuler = false;
    AppState.config.grid = { ...AppState.config.grid, showV: false, showH: false };
    updateRulers(e.draw); updateGrid(e.draw);
    const off = read();
    AppState.config.grid = { ...AppState.config.grid, showV: true, showH: true };
    e.showGuides([100], [60]);
    e.showSpacingIndicators([{ axis: 'x', x1: 10, y1: 20, x2: 40, y2: 20, gap: 30 }]);
    const guides = e.draw.node.querySelector('.svg-snap-guides');
    const marks = e.draw.node.querySelector('.svg-spacing-indicators');
    const front = e.draw.node.lastElementChild === marks;
    const counts = [guides.children.length, marks.children.length];
    return { on, off, front, counts, internal: guides.getAttribute('data-internal') };
  });
  assert.deepEqual(layers.on.map((l) => [l.cls, l.shown, l.sharp]), [['svg-ruler-canvas', true, true], ['svg-grid-canvas', true, true]]);
  assert.deepEqual(layers.off.map((l) => l.shown), [false, false]);
  assert.deepEqual([layers.front, layers.counts, layers.internal], [true, [2, 5], 'true']);
  await page.evaluate(() => currentEditingSVG.setZoom(110));
  await settle(page, () => /data-paper-zoom="110"/.test(getEditorText()));
  assert.doesNotMatch(await sourceText(page), /svg-snap-guides|svg-spacing-indicators/);
  await page.evaluate(() => { currentEditingSVG.hideGuides(); currentEditingSVG.hideSpacingIndicators(); });
  await untilUnlocked(page);
});

test('guides and gap marks drawn again over old ones equal the same marks drawn afresh (seeded)', { skip }, async () => {
  const { page } = ctx;
  await openFresh(page);
  const mismatches = await page.evaluate(() => {
    const e = currentEditingSVG;
    let seed = 41;
    const rnd = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
    const list = (n, make) => Array.from({ length: rnd(n) }, make);
    const spacing = () => (rnd(2)
      ? { axis: 'x', x1: rnd(300), y1: rnd(200), x2: 300 + rnd(50), y2: rnd(200), gap: rnd(80) }
      : { axis: 'y', x1: rnd(300), y1: rnd(150), x2: rnd(300), y2: 150 + rnd(50), gap: rnd(80) });
    // Each mark as its tag and its attributes in name order.
    const marks = (cls) => Array.from(e.draw.node.querySelector('.' + cls).children, (n) => n.localName + ' '
      + Array.from(n.attributes, (a) => `${a.name}=${a.value}`).sort().join(' '));
    const out = [];
    for (let step = 0; step < 60; step++) {
      const v = list(4, () => rnd(400)); const h = list(4, () => rnd(200)); const s = list(5, spacing);
      if (step % 7 === 3) e.setZoom(100 + 25 * rnd(4));
      e.showGuides(v, h);
      e.showSpacingIndicators(s);
      const drawn = [marks('svg-snap-guides'), marks('svg-spacing-indicators')];
      e.hideGuides(); e.hideSpacingIndicators();
      e.showGuides(v, h);
      e.showSpacingIndicators(s);
      const fresh = [marks('svg-snap-guides'), marks('svg-spacing-indicators')];
      if (JSON.stringify(drawn) !== JSON.stringify(fresh)) out.push({ step, drawn, fresh });
    }
    e.hideGuides(); e.hideSpacingIndicators();
    return out;
  });
  assert.deepEqual(mismatches, []);
  await untilUnlocked(page);
});
