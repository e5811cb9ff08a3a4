// The line tools on an open drawing of the application page, with the real
// pointer: ends bound to shapes (record and mirror in the stored block), an
// end dragged back onto its own start left free, Shift and click placement,
// the polyline arrow's vertices, closing and right-click, arrow markers
// (size, other people's markers, drawings sharing marker ids), routing of
// straight and orthogonal lines around shapes, the smoothed freehand stroke,
// and fresh ids. Every drawn line is checked in the stored block, as one
// undo step of the source.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, undoDepth, settle, skipWithoutEditor as skip, screenOf } from './drawing_gesture_page.mjs';
import { loadDocument, openDrawing, untilInitialised, untilUnlocked, markdown, pressDone } from './drawing_editor_page.mjs';

let ctx;
before(async () => {
  if (skip) return;
  ctx = await openDrawingEditorPage();
  // a preview pane as wide as the preview, shown at its own size: one unit is one screen pixel
  await ctx.page.setViewportSize({ width: 2000, height: 800 });
});
after(async () => { await ctx?.b.close(); });

// (The palette lies over the canvas's band from y = 45 to 95: no press there.)
const SHAPES = [
  '<rect id="r-a" data-tool-id="rect" x="40" y="140" width="60" height="40" fill="#ccc"/>',
  '<ellipse id="oval-1" data-tool-id="circle" cx="260" cy="280" rx="40" ry="25" fill="#eee"/>',
];

// The canvas's origin on a whole pixel, so that pointer positions are whole units.
async function alignOrigin(page) {
  await page.evaluate(() => {
    const e = currentEditingSVG;
    const m = e.draw.node.getScreenCTM();
    e.container.style.transform = `translate(${Math.round(m.e) - m.e}px, ${Math.round(m.f) - m.f}px)`;
  });
}

// As wide as the preview's drawings, so that one unit is one screen pixel.
const PAPER = 'width="820" height="400" viewBox="0 0 820 400" data-paper-width="820" data-paper-height="400"';

// A document of one drawing of `body` lines, opened, grid snapping off. Each
// drawing has a text of its own, so no earlier canvas is taken up again.
let opened = 0;
async function openWith(page, body) {
  await untilUnlocked(page);
  opened += 1;
  await loadDocument(page, markdown('# A', '', [`<svg ${PAPER} data-run="${opened}">`, ...body, '</svg>'], ''));
  await openDrawing(page, 0);
  await untilInitialised(page);
  await untilUnlocked(page);
  await page.evaluate(() => { AppState.config.svgGridSnap = 'never'; });
  await alignOrigin(page);
}

const pick = (page, tool) => page.evaluate((id) => SVGToolbar.setTool(id), tool);

// A press at `from`, moves through `path` and a release at the last point (canvas units).
async function stroke(page, from, path, { keys = [] } = {}) {
  for (const k of keys) await page.keyboard.down(k);
  const [x, y] = await screenOf(page, ...from);
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (const p of path) {
    const [sx, sy] = await screenOf(page, ...p);
    await page.mouse.move(sx, sy, { steps: 3 });
  }
  await page.mouse.up();
  for (const k of keys) await page.keyboard.up(k);
}

async function click(page, p, options = {}) {
  const [x, y] = await screenOf(page, ...p);
  await page.mouse.move(x, y, { steps: 2 });
  await page.mouse.click(x, y, options);
}

// Waits for the write-back of one gesture: exactly one more undo step.
async function oneStep(page, depth) {
  await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth);
  await untilUnlocked(page);
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
}

// The stored drawing block `n`, parsed: the attributes of its elements that
// match `selector`, their mirror children, its markers, and whether any id
// repeats.
const stored = (page, selector, n = 0) => page.evaluate(([sel, k]) => {
  const blocks = [...getEditorText().matchAll(/```svg\n([\s\S]*?)\n```/g)].map((m) => m[1]);
  const doc = new DOMParser().parseFromString(blocks[k], 'image/svg+xml');
  const attrs = (el) => Object.fromEntries([...el.attributes].map((a) => [a.name, a.value]));
  const ids = [...doc.querySelectorAll('[id]')].map((el) => el.id);
  return {
    elements: [...doc.querySelectorAll(sel)].map((el) => ({ ...attrs(el), tag: el.localName,
      mirror: [...el.querySelectorAll('connector-data')].map((c) => [c.getAttribute('end'), c.getAttribute('target'), c.getAttribute('index')]) })),
    markers: Object.fromEntries([...doc.querySelectorAll('defs > marker')].map((m) => [m.id, { ...attrs(m), path: m.querySelector('path')?.getAttribute('d') }])),
    repeated: ids.filter((id, i) => ids.indexOf(id) !== i),
  };
}, [selector, n]);

const redPoint = (page) => page.evaluate(() => {
  const c = document.querySelector('.svg-connector-overlay circle[fill="#ff3b30"]');
  return c && [c.getAttribute('data-target'), c.getAttribute('data-index')];
});

const LINE = 'path[data-tool-id="line"], path[data-tool-id="arrow"]';
const record = (...ends) => JSON.stringify(ends.map(([endType, targetId, pointIndex]) => ({ endType, targetId, pointIndex })));

test('a line from a rectangle\'s side to an ellipse binds both ends; dragged back onto its own start its end stays free', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, SHAPES);
  let depth = await undoDepth(page);
  await pick(page, 'line');
  // Idle with a line tool, the points near the pointer show, the nearest one red.
  const [hx, hy] = await screenOf(page, 104, 163);
  await page.mouse.move(hx, hy, { steps: 2 });
  await page.waitForFunction(() => document.querySelector('.svg-connector-overlay circle[fill="#ff3b30"]'), null, { polling: 20 });
  assert.deepEqual(await redPoint(page), ['r-a', '6']);
  // From near the rectangle's right middle point to near the ellipse's left one.
  await stroke(page, [103, 162], [[160, 220], [217, 278]]);
  await oneStep(page, depth);
  let { elements: [line], repeated } = await stored(page, LINE);
  assert.equal(line['data-connections'], record(['start', 'r-a', 6], ['end', 'oval-1', 14]));
  assert.deepEqual(line.mirror, [['start', 'r-a', '6'], ['end', 'oval-1', '14']]);
  assert.equal(line.d, 'M 100 160 L 220 280', 'both ends on the points');
  assert.equal(line['data-poly-points'], '100,160 220,280');
  assert.deepEqual([line['data-arrow-start'], line['data-arrow-end'], line['data-arrow-size'], line.fill, line['vector-effect']],
    ['false', 'false', '10', 'none', 'non-scaling-stroke']);
  assert.equal(line['marker-end'], undefined);
  assert.deepEqual(repeated, []);
  assert.equal(await page.evaluate(() => SVGToolbar.currentTool), 'select');

  depth = await undoDepth(page);
  await pick(page, 'line');
  await stroke(page, [100, 160], [[200, 250], [120, 170], [104, 160]]);
  await oneStep(page, depth);
  const lines = (await stored(page, LINE)).elements;
  assert.equal(lines.length, 2);
  line = lines[1];
  assert.equal(line['data-connections'], record(['start', 'r-a', 6]), 'only the start is bound');
  assert.deepEqual(line.mirror, [['start', 'r-a', '6']]);
  assert.equal(line.d, 'M 100 160 L 104 160');

  // With grid snapping on, the ends go to the grid and bind to nothing.
  await page.evaluate(() => { AppState.config.svgGridSnap = 'always'; });
  const size = await page.evaluate(() => SvgKit.gridSetting().size);
  const onGrid = (v) => Math.round(v / size) * size;
  depth = await undoDepth(page);
  await pick(page, 'line');
  await stroke(page, [103, 162], [[160, 220], [217, 278]]);
  await oneStep(page, depth);
  line = (await stored(page, LINE)).elements[2];
  assert.equal(line.d, `M ${onGrid(103)} ${onGrid(162)} L ${onGrid(217)} ${onGrid(278)}`);
  assert.equal(line['data-connections'], undefined);
  await page.evaluate(() => { AppState.config.svgGridSnap = 'never'; });
  assert.equal(await page.$('.svg-connector-overlay'), null, 'no points shown after the gesture');
  assert.ok(!(await page.evaluate(() => getEditorText())).includes('svg-connector'), 'none stored');
  assert.deepEqual(errors, []);
});

test('Shift with equal dx and dy gives a horizontal line; a click places 100 units to the right; the arrow has its end marker', { skip }, async () => {
  const { page, errors } = ctx;
  // [tool, press, path, keys, d, arrow end]
  const CASES = [
    ['line', [150, 200], [[170, 220], [190, 240]], ['Shift'], 'M 150 200 L 190 200', 'false'],
    ['line', [150, 200], [[160, 190], [170, 140]], ['Shift'], 'M 150 200 L 150 140', 'false'],
    ['line', [150, 100], [], [], 'M 150 100 L 250 100', 'false'],
    ['arrow', [150, 330], [[200, 340], [250, 350]], [], 'M 150 330 L 250 350', 'true'],
  ];
  for (const [tool, from, path, keys, d, arrow] of CASES) {
    await openWith(page, SHAPES);
    const depth = await undoDepth(page);
    await pick(page, tool);
    await stroke(page, from, path, { keys });
    await oneStep(page, depth);
    const { elements: [line], markers, repeated } = await stored(page, LINE);
    const name = `${tool} ${JSON.stringify(path)} ${keys}`;
    assert.equal(line.d, d, name);
    assert.equal(line['data-tool-id'], tool, name);
    assert.equal(line['data-arrow-end'], arrow, name);
    assert.equal(line['data-connections'], undefined, name);
    assert.deepEqual(repeated, [], name);
    if (arrow === 'true') {
      const id = line.id + '_m_end';
      assert.equal(line['marker-end'], `url(#${id})`, name);
      assert.deepEqual(markers[id], { id, markerWidth: '10', markerHeight: '10', viewBox: '0 0 10 10', refX: '10', refY: '5',
        orient: 'auto', path: 'M0 0 L10 5 L0 10 z' }, name);
    } else {
      assert.deepEqual(markers, {}, name);
    }
    assert.equal(await page.evaluate(() => SVGToolbar.currentTool), keys.length ? tool : 'select', name + ': Shift keeps the tool');
  }
  assert.deepEqual(errors, []);
});

const POLY = 'path[data-tool-id="polyline_arrow"]';

test('the polyline arrow: three clicks and a double click give three vertices; the closing click gives "Z" and no markers; a right-click ends it', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, []);
  let depth = await undoDepth(page);
  await pick(page, 'polyline_arrow');
  for (const p of [[60, 200], [160, 200], [160, 260]]) await click(page, p);
  const [cx, cy] = await screenOf(page, 160, 260);
  await page.mouse.dblclick(cx, cy);
  await oneStep(page, depth);
  let { elements: [line], markers, repeated } = await stored(page, POLY);
  assert.equal(line['data-poly-points'], '60,200 160,200 160,260', 'three vertices, not five');
  assert.equal(line.d, 'M 60 200 L 160 200 L 160 260');
  assert.equal(line['data-arrow-end'], 'true');
  assert.equal(line['marker-end'], `url(#${line.id}_m_end)`);
  assert.deepEqual(Object.keys(markers), [line.id + '_m_end']);
  assert.deepEqual(repeated, []);

  await openWith(page, []);
  depth = await undoDepth(page);
  await pick(page, 'polyline_arrow');
  for (const p of [[60, 200], [160, 200], [160, 260]]) await click(page, p);
  // Within 15 screen pixels of the first vertex.
  const [fx, fy] = await screenOf(page, 60, 200);
  await page.mouse.move(fx + 8, fy + 8, { steps: 3 });
  await page.mouse.click(fx + 8, fy + 8);
  await oneStep(page, depth);
  ({ elements: [line] } = await stored(page, POLY));
  assert.match(line.d, / Z$/);
  assert.equal(line.d, 'M 60 200 L 160 200 L 160 260 L 60 200 Z');
  assert.deepEqual([line['data-poly-closed'], line['data-arrow-start'], line['data-arrow-end']], ['true', 'false', 'false']);
  assert.deepEqual([line['marker-start'], line['marker-end']], [undefined, undefined], 'no markers shown');

  await openWith(page, []);
  depth = await undoDepth(page);
  await pick(page, 'polyline_arrow');
  for (const p of [[60, 200], [160, 220]]) await click(page, p);
  await click(page, [200, 280], { button: 'right' });
  await oneStep(page, depth);
  ({ elements: [line] } = await stored(page, POLY));
  assert.equal(line['data-poly-points'], '60,200 160,220', 'the right-click ends it with its fixed vertices');
  assert.equal(await page.evaluate(() => SVGToolbar.currentTool), 'select');
  assert.equal(await page.$('.svg-context-menu:not([hidden])'), null, 'no context menu');

  // Another tool chosen meanwhile ends it the same way, as one step.
  depth = await undoDepth(page);
  await pick(page, 'polyline_arrow');
  for (const p of [[60, 300], [160, 320]]) await click(page, p);
  await page.click('#svg-main-toolbar [data-tool="rect"]');
  await oneStep(page, depth);
  assert.deepEqual((await stored(page, POLY)).elements.map((e) => e['data-poly-points']), ['60,200 160,220', '60,300 160,320']);
  assert.deepEqual(await page.evaluate(() => [SVGToolbar.currentTool, !!currentEditingSVG._isOperationInProgress]), ['rect', false]);

  // Ending the edit with a polyline arrow in progress keeps its fixed vertices.
  await openWith(page, []);
  await pick(page, 'polyline_arrow');
  for (const p of [[60, 200], [160, 220]]) await click(page, p);
  const [mx, my] = await screenOf(page, 220, 300);
  await page.mouse.move(mx, my, { steps: 2 });
  await pressDone(page);
  await page.waitForFunction(() => !window.currentEditingSVG, null, { polling: 20 });
  ({ elements: [line] } = await stored(page, POLY));
  assert.equal(line['data-poly-points'], '60,200 160,220');
  assert.deepEqual(errors, []);
});

test('arrow markers: size 20 gives a 20 × 20 marker with refX 20; another\'s marker-end survives', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [
    '<defs><marker id="ext" markerWidth="6" markerHeight="6" refX="3" refY="3"><circle cx="3" cy="3" r="3"/></marker></defs>',
    '<path id="l-own" data-tool-id="arrow" d="M 20 250 L 200 250" data-poly-points="20,250 200,250" stroke="#000000" style="stroke-width: 2; stroke: #FF0000" data-arrow-end="true" data-arrow-size="10"/>',
    '<path id="l-ext" data-tool-id="line" d="M 20 280 L 200 280" stroke="#000" data-arrow-end="false" marker-end="url(#ext)"/>',
    '<path id="l-ext2" data-tool-id="line" d="M 20 290 L 200 290" stroke="#000" data-arrow-end="true" data-arrow-start="true" marker-end="url(#ext)"/>',
  ]);
  const depth = await undoDepth(page);
  await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    SVGToolbar.updateArrowMarkers(root.querySelector('#l-own'));
    root.querySelector('#l-own').setAttribute('data-arrow-size', '20');
    for (const id of ['l-own', 'l-ext', 'l-ext2']) SVGToolbar.updateArrowMarkers(root.querySelector('#' + id));
    syncChanges();
  });
  await oneStep(page, depth);
  const { elements, markers } = await stored(page, 'path[id]');
  const by = Object.fromEntries(elements.map((e) => [e.id, e]));
  assert.equal(by['l-own']['marker-end'], 'url(#l-own_m_end)');
  assert.deepEqual(markers['l-own_m_end'], { id: 'l-own_m_end', markerWidth: '20', markerHeight: '20', viewBox: '0 0 20 20',
    refX: '20', refY: '10', orient: 'auto', path: 'M0 0 L20 10 L0 20 z' });
  assert.equal(await page.evaluate(() => document.querySelector('#l-own_m_end path').getAttribute('fill')), '#FF0000', 'the inline stroke as written');
  assert.equal(await page.evaluate(() => document.querySelector('#l-ext2_m_start path').getAttribute('fill')), '#000');
  assert.equal(by['l-ext']['marker-end'], 'url(#ext)', 'an external end is left alone');
  assert.equal(by['l-ext2']['marker-end'], 'url(#ext)');
  assert.equal(by['l-ext2']['marker-start'], 'url(#l-ext2_m_start)', 'the own start marker is made');
  assert.deepEqual(markers['l-ext2_m_start'].path, 'M10 0 L0 5 L10 10 z');
  assert.deepEqual(markers.ext, { id: 'ext', markerWidth: '6', markerHeight: '6', refX: '3', refY: '3', path: undefined });
  assert.deepEqual(errors, []);
});

test('drawings with the same marker ids each keep their own; a drawing without the marker gets one of its own', { skip }, async () => {
  const { page, errors } = ctx;
  const SMALL = 'width="300" height="120" viewBox="0 0 300 120"';
  const marker = (colour) => `<defs><marker id="l-1_m_end" markerWidth="10" markerHeight="10" viewBox="0 0 10 10" refX="10" refY="5" orient="auto"><path d="M0 0 L10 5 L0 10 z" fill="${colour}"/></marker></defs>`;
  const line = (colour) => `<path id="l-1" data-tool-id="arrow" d="M 20 60 L 200 60" data-poly-points="20,60 200,60" stroke="${colour}" data-arrow-end="true" data-arrow-size="10" marker-end="url(#l-1_m_end)"/>`;
  await untilUnlocked(page);
  await loadDocument(page, markdown('# Two', '', [`<svg ${SMALL} data-n="0">`, marker('#FF0000'), line('#FF0000'), '</svg>'], '',
    [`<svg ${SMALL} data-n="1">`, marker('#0000FF'), line('#0000FF'), '</svg>'], '',
    [`<svg ${SMALL} data-n="2">`, line('#00FF00'), '</svg>'], ''));
  const before0 = await page.evaluate(() => getEditorText().split('```')[1]);
  for (const [n, colour] of [[1, '#0000FF'], [2, '#00FF00']]) {
    await openDrawing(page, n);
    await untilInitialised(page);
    await untilUnlocked(page);
    await alignOrigin(page);
    const depth = await undoDepth(page);
    await page.evaluate(() => {
      const l = currentEditingSVG.draw.node.querySelector('#l-1');
      l.setAttribute('data-arrow-size', '20');
      SVGToolbar.updateArrowMarkers(l);
      syncChanges();
    });
    await oneStep(page, depth);
    const { elements: [l], markers } = await stored(page, '#l-1', n);
    assert.equal(l['marker-end'], 'url(#l-1_m_end)', `drawing ${n}`);
    assert.deepEqual([markers['l-1_m_end']?.markerWidth, markers['l-1_m_end']?.refX], ['20', '20'], `drawing ${n} carries its own marker`);
    assert.equal(await page.evaluate(() => currentEditingSVG.draw.node.querySelector('marker path').getAttribute('fill')), colour);
    await page.evaluate(() => stopSVGEdit());
  }
  assert.equal(await page.evaluate(() => getEditorText().split('```')[1]), before0, 'the first drawing is untouched');
  const { markers } = await stored(page, '#l-1', 0);
  assert.equal(markers['l-1_m_end'].markerWidth, '10');
  assert.deepEqual(errors, []);
});

// Whether the segment a-b crosses the box (strictly inside).
const crosses = ([ax, ay], [bx, by], { x, y, w, h }) => {
  const [x1, x2] = [Math.min(ax, bx), Math.max(ax, bx)];
  const [y1, y2] = [Math.min(ay, by), Math.max(ay, by)];
  return x1 < x + w && x2 > x && y1 < y + h && y2 > y;
};
const pairsOf = (text) => text.replace(/M/g, '').trim().split(/\s+/).map((p) => p.split(',').map(Number));

const ROUTED = [
  '<rect id="r-l" data-tool-id="rect" x="40" y="120" width="40" height="40" fill="#ccc"/>',
  '<rect id="r-mid" data-tool-id="rect" x="160" y="60" width="80" height="160" fill="#ddd"/>',
  '<rect id="r-r" data-tool-id="rect" x="320" y="120" width="40" height="40" fill="#ccc"/>',
];
const MID = { x: 160, y: 60, w: 80, h: 160 };

test('an orthogonal line drawn between two shapes routes around a third, bound at both ends', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ROUTED);
  const depth = await undoDepth(page);
  await pick(page, 'orthogonal_line');
  await stroke(page, [81, 141], [[150, 150], [250, 150], [318, 139]]);
  await oneStep(page, depth);
  const { elements: [line], repeated } = await stored(page, 'path[data-tool-id="orthogonal_line"]');
  assert.equal(line['data-connections'], record(['start', 'r-l', 6], ['end', 'r-r', 14]));
  const pts = pairsOf(line['data-ortho-points']);
  assert.deepEqual([pts[0], pts[pts.length - 1]], [[80, 140], [320, 140]]);
  assert.ok(pts.length > 2, 'a detour');
  for (let i = 1; i < pts.length; i++) {
    const [a, b] = [pts[i - 1], pts[i]];
    assert.ok(a[0] === b[0] || a[1] === b[1], `run ${i} is horizontal or vertical`);
    assert.ok(!crosses(a, b, MID), `run ${i} keeps out of the middle shape`);
  }
  assert.match(line.d, /^M 80 140( [HV] -?[\d.]+)+$/);
  assert.equal(line['data-arrow-end'], undefined);
  assert.deepEqual(repeated, []);
  assert.deepEqual(errors, []);
});

test('with automatic routing a straight line through a shape becomes a detour; without, it stays straight', { skip }, async () => {
  const { page, errors } = ctx;
  for (const routing of [true, false]) {
    await openWith(page, ROUTED);
    const depth = await undoDepth(page);
    await page.evaluate((on) => { SVGToolbar.autoRouteEnabled = on; }, routing);
    await pick(page, 'line');
    await stroke(page, [120, 140], [[200, 140], [280, 140]]);
    await oneStep(page, depth);
    const { elements: [line] } = await stored(page, LINE);
    const pts = pairsOf(line['data-poly-points']);
    if (routing) {
      assert.ok(pts.length > 2, 'more than two vertices');
      assert.match(line['data-poly-points'], /^M120,140 /);
      assert.deepEqual(pts[pts.length - 1], [280, 140]);
      for (let i = 1; i < pts.length; i++) assert.ok(!crosses(pts[i - 1], pts[i], MID), `segment ${i} avoids the shape`);
      assert.equal(JSON.parse(line['data-bez-points']).length, pts.length);
    } else {
      assert.equal(line.d, 'M 120 140 L 280 140');
    }
  }
  await page.evaluate(() => { SVGToolbar.autoRouteEnabled = false; });
  assert.deepEqual(errors, []);
});

test('a freehand stroke becomes a smoothed path of its simplified points; its ends bind like a line\'s', { skip }, async () => {
  const { page, errors } = ctx;
  const wobble = (y) => [[80, y + 5], [120, y - 6], [160, y + 4], [200, y - 5], [240, y + 3], [280, y]];
  // [case, press, path, expected vertices]
  const CASES = [
    ['a wobble under 30 units', [40, 250], wobble(250), [[40, 250], [280, 250]]],
    ['a corner', [40, 280], [[100, 220], [160, 160], [220, 220], [280, 280]], [[40, 280], [160, 160], [280, 280]]],
  ];
  for (const [name, from, path, want] of CASES) {
    await openWith(page, []);
    const depth = await undoDepth(page);
    await pick(page, 'freehand');
    await stroke(page, from, path);
    await oneStep(page, depth);
    const { elements, repeated } = await stored(page, '[data-tool-id="freehand"]');
    assert.equal(elements.length, 1, name);
    const [el] = elements;
    assert.equal(el.tag, 'path', name);
    assert.deepEqual(pairsOf(el['data-poly-points']), want, name);
    const bez = JSON.parse(el['data-bez-points']);
    assert.equal(bez.length, want.length, name);
    assert.deepEqual(bez[0].cpOut, [from[0] + (want[1][0] - from[0]) * 0.25, from[1] + (want[1][1] - from[1]) * 0.25], name);
    assert.match(el.d, /^M [\d.]+ [\d.]+ C /, name + ': smooth');
    assert.equal(el.fill, 'none');
    assert.deepEqual(repeated, [], name);
  }
  // From the rectangle's right middle point to the ellipse's left one.
  await openWith(page, SHAPES);
  const depth = await undoDepth(page);
  await pick(page, 'freehand');
  await stroke(page, [101, 161], [[140, 200], [180, 250], [219, 281]]);
  await oneStep(page, depth);
  const { elements: [el] } = await stored(page, '[data-tool-id="freehand"]');
  assert.equal(el['data-connections'], record(['start', 'r-a', 6], ['end', 'oval-1', 14]));
  assert.deepEqual(el.mirror, [['start', 'r-a', '6'], ['end', 'oval-1', '14']], 'the mirror survives the conversion');
  const pts = pairsOf(el['data-poly-points']);
  assert.deepEqual([pts[0], pts[pts.length - 1]], [[100, 160], [220, 280]]);
  assert.deepEqual(errors, []);
});

test('new lines take ids the drawing does not hold, never the drawing library\'s next ones', { skip }, async () => {
  const { page, errors } = ctx;
  const next = await page.evaluate(() => Number(SVG(document.createElementNS('http://www.w3.org/2000/svg', 'path')).id().replace(/\D+/g, '')));
  const held = [];
  for (let n = next + 1; n < next + 60; n++) held.push(`<desc id="SvgjsPath${n}"/><desc id="SvgjsPolyline${n}"/>`);
  await openWith(page, [...SHAPES, `<g id="held">${held.join('')}</g>`]);
  const GESTURES = [
    ['line', [150, 100], [[200, 120]]], ['arrow', [150, 130], [[200, 150]]], ['orthogonal_line', [150, 160], [[220, 200]]],
    ['freehand', [150, 220], [[170, 230], [190, 225], [210, 240]]],
  ];
  for (const [tool, from, path] of GESTURES) {
    const depth = await undoDepth(page);
    await pick(page, tool);
    await stroke(page, from, path);
    await oneStep(page, depth);
  }
  const { elements, repeated } = await stored(page, 'path[data-tool-id]');
  assert.equal(elements.length, 4);
  assert.ok(elements.every((e) => e.id && !/^Svgjs/.test(e.id)), JSON.stringify(elements.map((e) => e.id)));
  assert.deepEqual(repeated, []);
  assert.deepEqual(errors, []);
});
