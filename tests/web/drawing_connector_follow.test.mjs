// Bound lines following their shapes on an open drawing of the application
// page, driven with the real pointer and keys: the bound end moves with its
// shape and the line is re-routed around a third shape (auto-route on), in the
// one undo step of the drag; a move under 0.1 rewrites no line; with auto-route
// off inner bends stay and a curved end carries its controls; an orthogonal
// line is routed anew with stubs; a deleted or missing target leaves its end
// where it is and loses its entry; a drawing with bound lines goes through
// open and close byte for byte, and a move changes only the lines of the moved
// shape and its lines.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, skipWithoutEditor as skip, openWith, screenOf, drag,
  settle } from './drawing_gesture_page.mjs';
import { loadDocument, openDrawing, untilInitialised, untilUnlocked, sourceUndo, markdown } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const until = (page, fn, arg) => page.waitForFunction(fn, arg, { polling: 20, timeout: 5000 });

// r-a's right middle point is its index 6 at (100, 60); r-b's left middle, index 14, at (300, 220).
const SHAPES = [
  '<rect id="r-a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>',
  '<rect id="r-b" data-tool-id="rect" x="300" y="200" width="60" height="40" fill="#ddd"/>',
];
const BLOCKER = '<rect id="r-c" data-tool-id="rect" x="170" y="200" width="60" height="60" fill="#eee"/>';
const bindBoth = (page, id = 'ln') => page.evaluate(async (lineId) => {
  const line = SVG(document.getElementById(lineId));
  SVGConnectorManager.connect(line, 'start', 'r-a', 6);
  SVGConnectorManager.connect(line, 'end', 'r-b', 14);
  syncChanges();
}, id);

// The line's attributes of interest, numbers as they stand.
const lineState = (page, id = 'ln') => page.evaluate((lineId) => {
  const n = currentEditingSVG.draw.node.querySelector('#' + lineId);
  const get = (a) => n.getAttribute(a);
  return { d: get('d'), poly: get('data-poly-points'), bez: get('data-bez-points'), ortho: get('data-ortho-points'),
    record: get('data-connections'), mirror: Array.from(n.querySelectorAll('connector-data'), (c) => c.getAttribute('target')) };
}, id);

const vertices = (text) => text.trim().split(/\s+/).map((t) => t.replace(/^M/, '').split(',').map(Number));
const near = (a, b, tol = 1e-3) => Math.abs(a[0] - b[0]) <= tol && Math.abs(a[1] - b[1]) <= tol;

// A drag of the real pointer from canvas point `from` by the canvas offset (dx, dy).
async function dragBy(page, from, dx, dy) {
  const [sx, sy] = await screenOf(page, ...from);
  const [tx, ty] = await screenOf(page, from[0] + dx, from[1] + dy);
  await drag(page, from, [[(tx - sx) / 2, (ty - sy) / 2], [tx - sx, ty - sy]]);
  await until(page, () => !currentEditingSVG._isOperationInProgress);
  await untilUnlocked(page);
}

// The same drag held at each step until the line `id` has followed on a drag frame.
async function slowDrag(page, from, dx, dy, id) {
  const [sx, sy] = await screenOf(page, ...from);
  const [tx, ty] = await screenOf(page, from[0] + dx, from[1] + dy);
  const d = () => page.evaluate((i) => document.getElementById(i).getAttribute('d'), id);
  await page.mouse.move(sx, sy);
  await page.mouse.down();
  for (const k of [0.5, 1]) {
    const was = await d();
    await page.mouse.move(sx + (tx - sx) * k, sy + (ty - sy) * k);
    await until(page, ([i, w]) => document.getElementById(i).getAttribute('d') !== w, [id, was]);
  }
  await page.mouse.up();
  await until(page, () => !currentEditingSVG._isOperationInProgress);
  await untilUnlocked(page);
}

const r3 = (v) => Math.round(v * 1000) / 1000;
const rectY = (page, id) => page.evaluate((i) => Number(document.getElementById(i).getAttribute('y')), id);

test('a moved rectangle takes the bound end along and the line is routed around a third shape, in one undo step', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [...SHAPES, BLOCKER,
    '<path id="ln" data-tool-id="line" d="M 100 60 L 300 220" data-poly-points="M100,60 300,220" fill="none" stroke="#000"/>']);
  await bindBoth(page);
  await until(page, () => getEditorText().includes('target="r-b"'));
  await untilUnlocked(page);
  await page.evaluate(() => { SVGToolbar.autoRouteEnabled = true; });
  try {
    const before = await sourceText(page);
    const depth = await undoDepth(page);
    await slowDrag(page, [70, 60], 0, 160, 'ln');
    const y = await rectY(page, 'r-a');
    assert.ok(Math.abs(y - 200) < 2, `r-a moved down: ${y}`);
    const s = await lineState(page);
    const pts = vertices(s.poly);
    assert.ok(near(pts[0], [100, y + 20]), `start on r-a's right middle: ${s.poly}`);
    assert.ok(near(pts[pts.length - 1], [300, 220]), `end still on r-b: ${s.poly}`);
    assert.ok(pts.length > 2, `a detour around r-c: ${s.poly}`);
    assert.ok(s.poly.startsWith('M') && !/ M/.test(s.poly), 'one subpath');
    assert.deepEqual(JSON.parse(s.bez).map((e) => e.type), pts.map(() => 0), 'corners only');
    assert.ok(!pts.slice(1, -1).some(([px, py]) => px > 170 && px < 230 && py > 200 && py < 260), 'no bend inside r-c');
    // One write of the drag: the source holds the shape and the line together.
    const text = await sourceText(page);
    const lineText = text.split('\n').find((l) => l.includes('id="ln"'));
    assert.ok(lineText.includes(`d="M 100 ${r3(y + 20)} L `) && lineText.includes('data-bez-points='), lineText);
    assert.equal(await undoDepth(page), depth + 1, 'one undo step');
    await sourceUndo(page);
    await settle(page, () => document.getElementById('r-a')?.getAttribute('y') === '40'
      && document.getElementById('ln')?.getAttribute('d') === 'M 100 60 L 300 220');
    assert.equal(await sourceText(page), before, 'undo restores shape and line together');
  } finally {
    await page.evaluate(() => { SVGToolbar.autoRouteEnabled = undefined; });
  }
  assert.deepEqual(errors, []);
});

test('a move under 0.1 rewrites no line; an arrow-key nudge moves the bound end by its step', { skip }, async () => {
  const { page, errors } = ctx;
  // r-s lies 0.05 to the right of r-a, with the same width: a guide pulls a small drag of r-a onto it.
  await openWith(page, [...SHAPES,
    '<rect id="r-s" data-tool-id="rect" x="40.05" y="150" width="60" height="40" fill="#eee"/>',
    '<line id="ln" data-tool-id="arrow" x1="100" y1="60" x2="300" y2="220" stroke="#000"/>']);
  await bindBoth(page);
  await until(page, () => getEditorText().includes('target="r-b"'));
  await untilUnlocked(page);
  const start = await lineState(page);
  const ends = () => page.evaluate(() => ['x1', 'y1', 'x2', 'y2'].map((a) => Number(document.getElementById('ln').getAttribute(a))));
  await dragBy(page, [70, 60], 4, 0);
  const x = await page.evaluate(() => Number(document.getElementById('r-a').getAttribute('x')));
  assert.ok(x > 40 && Math.abs(x - 40) < 0.1, `r-a moved by less than 0.1: ${x}`);
  assert.deepEqual(await lineState(page), start, 'the line is not rewritten');
  assert.deepEqual(await ends(), [100, 60, 300, 220]);
  assert.ok((await sourceText(page)).includes('<line id="ln" data-tool-id="arrow" x1="100" y1="60" x2="300" y2="220"'));
  // [key, r-a's offset]: the nudge of the selected r-a, one write each.
  const nudged = [0, 0];
  for (const [key, dx, dy] of [['ArrowDown', 0, 1], ['ArrowLeft', -1, 0]]) {
    const before = (await ends()).join(' ');
    const depth = await undoDepth(page);
    await page.keyboard.press(key);
    await until(page, (b) => ['x1', 'y1', 'x2', 'y2'].map((a) => Number(document.getElementById('ln').getAttribute(a))).join(' ') !== b, before);
    await untilUnlocked(page);
    const e = await ends();
    const after = [e.slice(0, 2), e.slice(2)];
    const [ax, ay] = await page.evaluate(() => ['x', 'y'].map((a) => Number(document.getElementById('r-a').getAttribute(a))));
    assert.ok(Math.abs(ax - 40.05 - nudged[0] - dx) < 1e-9 && Math.abs(ay - 40 - nudged[1] - dy) < 1e-9, `${key}: r-a nudged`);
    nudged[0] += dx; nudged[1] += dy;
    assert.ok(near(after[0], [ax + 60, ay + 20]), `${key}: the start on r-a's point: ${after[0]}`);
    assert.ok(near(after[1], [300, 220]), `${key}: the other end stays`);
    assert.equal(await undoDepth(page), depth + 1, `${key}: one undo step`);
    assert.ok((await sourceText(page)).includes(`x1="${r3(after[0][0])}" y1="${r3(after[0][1])}" x2="300" y2="220"`), `${key}: stored`);
  }
  assert.deepEqual(errors, []);
});

test('with auto-route off inner bends stay and a curved end carries its controls along', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [...SHAPES, BLOCKER,
    '<path id="ln" data-tool-id="arrow" d="M 100 60 L 150 150 L 250 150 C 260 180, 280 220, 300 220"'
      + ' data-poly-points="M100,60 150,150 250,150 300,220"'
      + ' data-bez-points="[{&quot;type&quot;:0},{&quot;type&quot;:0},{&quot;type&quot;:1,&quot;cpIn&quot;:[240,140],&quot;cpOut&quot;:[260,180]},{&quot;type&quot;:1,&quot;cpIn&quot;:[280,220],&quot;cpOut&quot;:[320,220]}]"'
      + ' fill="none" stroke="#000"/>']);
  await bindBoth(page);
  await until(page, () => getEditorText().includes('target="r-b"'));
  await untilUnlocked(page);
  const depth = await undoDepth(page);
  await dragBy(page, [330, 220], 20, 30);
  const b = await page.evaluate(() => ['x', 'y'].map((a) => Number(document.getElementById('r-b').getAttribute(a))));
  const [dx, dy] = [b[0] - 300, b[1] - 200];
  assert.ok(Math.abs(dx - 20) < 2 && Math.abs(dy - 30) < 2, `r-b moved: ${b}`);
  const s = await lineState(page);
  const pts = vertices(s.poly);
  assert.deepEqual(pts.slice(0, 3), [[100, 60], [150, 150], [250, 150]], 'start and inner bends stay');
  assert.ok(near(pts[3], [300 + dx, 220 + dy]), `end on r-b's point: ${pts[3]}`);
  const bez = JSON.parse(s.bez);
  assert.deepEqual(bez.slice(0, 3), [{ type: 0 }, { type: 0 }, { type: 1, cpIn: [240, 140], cpOut: [260, 180] }]);
  assert.ok(near(bez[3].cpIn, [280 + dx, 220 + dy]) && near(bez[3].cpOut, [320 + dx, 220 + dy]), `controls moved along: ${s.bez}`);
  assert.ok(/C 260 180, [\d.]+ [\d.]+, [\d.]+ [\d.]+$/.test(s.d), s.d);
  assert.equal(await undoDepth(page), depth + 1);
  assert.deepEqual(errors, []);
});

test('an orthogonal line is routed anew with stubs when a bound shape moves', { skip }, async () => {
  const { page, errors } = ctx;
  // Hand-placed segments: a loop up to y = 20 and back.
  await openWith(page, [...SHAPES,
    '<path id="ln" data-tool-id="orthogonal_line" d="M 100 60 H 140 V 20 H 250 V 220 H 300"'
      + ' data-ortho-points="100,60 140,60 140,20 250,20 250,220 300,220" fill="none" stroke="#000"/>']);
  await bindBoth(page);
  await until(page, () => getEditorText().includes('target="r-b"'));
  await untilUnlocked(page);
  await dragBy(page, [70, 60], 0, 40);
  const y = await rectY(page, 'r-a');
  const s = await lineState(page);
  const pts = vertices(s.ortho);
  assert.ok(near(pts[0], [100, y + 20]), `start on r-a: ${s.ortho}`);
  assert.ok(near(pts[pts.length - 1], [300, 220]), `end on r-b: ${s.ortho}`);
  assert.ok(pts[1][1] === pts[0][1] && pts[1][0] - pts[0][0] >= 20, `a stub of at least 20 to the right: ${s.ortho}`);
  const last = pts.length - 1;
  assert.ok(pts[last - 1][1] === pts[last][1] && pts[last][0] - pts[last - 1][0] >= 20, `a stub into r-b from the left: ${s.ortho}`);
  for (let i = 1; i < pts.length; i++) {
    assert.ok(pts[i][0] === pts[i - 1][0] || pts[i][1] === pts[i - 1][1], `right angles only: ${s.ortho}`);
  }
  assert.ok(!pts.some(([, py]) => py === 20), `the hand-placed loop is gone: ${s.ortho}`);
  assert.match(s.d, /^M 100 [\d.]+( [HV] [\d.]+)+$/, s.d);
  assert.ok((await sourceText(page)).includes(`data-ortho-points="${s.ortho}"`), 'stored');
  assert.deepEqual(errors, []);
});

test('a bound end whose shape was deleted, or never was there, stays where it is and its entry is dropped', { skip }, async () => {
  const { page, errors } = ctx;
  const LINE = '<path id="ln" data-tool-id="line" d="M 100 60 L 300 220" data-poly-points="M100,60 300,220" fill="none" stroke="#000"';
  // [case, drawing, what removes the target]
  const CASES = [
    ['deleted on the canvas', [...SHAPES, LINE + '/>'], true],
    ['missing in the stored drawing', [SHAPES[0], LINE
      + ' data-connections="[{&quot;endType&quot;:&quot;start&quot;,&quot;targetId&quot;:&quot;r-a&quot;,&quot;pointIndex&quot;:6},{&quot;endType&quot;:&quot;end&quot;,&quot;targetId&quot;:&quot;gone&quot;,&quot;pointIndex&quot;:14}]">'
      + '<connector-data end="start" target="r-a" index="6"/><connector-data end="end" target="gone" index="14"/></path>'], false],
  ];
  for (const [name, body, remove] of CASES) {
    await openWith(page, body);
    if (remove) {
      await bindBoth(page);
      await until(page, () => getEditorText().includes('target="r-b"'));
      await untilUnlocked(page);
      await page.evaluate(() => { currentEditingSVG.draw.node.querySelector('#r-b').remove(); syncChanges(); });
      await until(page, () => !getEditorText().includes('id="r-b"'));
      await untilUnlocked(page);
    }
    await dragBy(page, [70, 60], 0, 40);
    const y = await rectY(page, 'r-a');
    const s = await lineState(page);
    assert.deepEqual(vertices(s.poly), [[100, y + 20], [300, 220]], `${name}: the start follows, the end stays`);
    assert.equal(s.record, '[{"endType":"start","targetId":"r-a","pointIndex":6}]', `${name}: only the live entry`);
    assert.deepEqual(s.mirror, ['r-a'], `${name}: its mirror`);
    const text = await sourceText(page);
    assert.ok(!/target="(r-b|gone)"|&quot;(r-b|gone)&quot;/.test(text), `${name}: no stale entry stored`);
    assert.ok(text.includes(`d="M 100 ${r3(y + 20)} L 300 220"`), `${name}: stored line`);
  }
  assert.deepEqual(errors, []);
});

// ---- the golden round trip ----

// The root as a write leaves it (its paper record complete).
const GOLDEN = ['<svg width="820" height="615" viewBox="0 0 400 300" data-paper-width="400" data-paper-height="300" data-paper-x="0"'
    + ' data-paper-y="0" data-paper-zoom="100" data-paper-offx="0" data-paper-offy="0" data-paper-grid-size="15" data-paper-grid-major="5">',
  '  <rect id="r-a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>',
  '  <rect id="r-b" data-tool-id="rect" x="300" y="200" width="60" height="40" fill="#ddd"/>',
  '  <ellipse id="o-c" data-tool-id="circle" cx="200" cy="260" rx="30" ry="20" fill="#eee"/>',
  '  <path id="l-1" data-tool-id="line" d="M 100 60 L 300 220" data-poly-points="M100,60 300,220" fill="none" stroke="#000"'
    + ' data-connections="[{&quot;endType&quot;:&quot;start&quot;,&quot;targetId&quot;:&quot;r-a&quot;,&quot;pointIndex&quot;:6},{&quot;endType&quot;:&quot;end&quot;,&quot;targetId&quot;:&quot;r-b&quot;,&quot;pointIndex&quot;:14}]">',
  '    <connector-data end="start" target="r-a" index="6"/>',
  '    <connector-data end="end" target="r-b" index="14"/>',
  '  </path>',
  '  <path id="l-2" data-tool-id="line" d="M 330 240 L 200 240" data-poly-points="M330,240 200,240" fill="none" stroke="#000"'
    + ' data-connections="[{&quot;endType&quot;:&quot;start&quot;,&quot;targetId&quot;:&quot;r-b&quot;,&quot;pointIndex&quot;:10},{&quot;endType&quot;:&quot;end&quot;,&quot;targetId&quot;:&quot;o-c&quot;,&quot;pointIndex&quot;:2}]">',
  '    <connector-data end="start" target="r-b" index="10"/>',
  '    <connector-data end="end" target="o-c" index="2"/>',
  '  </path>',
  '</svg>'];

test('golden round trip: bound lines through open and close byte for byte; a move changes only its shape\'s and lines\' lines', { skip }, async () => {
  const { page, errors } = ctx;
  const text = markdown('# A', '', GOLDEN, '');
  await loadDocument(page, text);
  for (let round = 0; round < 2; round++) {
    await openDrawing(page, 0);
    await untilInitialised(page);
    await untilUnlocked(page);
    await page.keyboard.press('Escape');
    await until(page, () => !window.currentEditingSVG);
    assert.equal(await sourceText(page), text, `round ${round + 1}: byte for byte`);
  }
  assert.equal(await undoDepth(page), 0);
  await openDrawing(page, 0);
  await untilInitialised(page);
  await untilUnlocked(page);
  await slowDrag(page, [70, 60], 0, 30, 'l-1');
  const y = await rectY(page, 'r-a');
  await page.keyboard.press('Escape');
  await until(page, () => !window.currentEditingSVG);
  const lines = (await sourceText(page)).split('\n');
  const was = text.split('\n');
  assert.equal(lines.length, was.length, 'no line added or lost');
  const changed = lines.map((l, i) => (l === was[i] ? null : was[i].trim().slice(0, 14))).filter(Boolean);
  assert.deepEqual(changed, ['<rect id="r-a"', '<path id="l-1"'], 'only r-a and its line');
  const l1 = lines.find((l) => l.includes('id="l-1"'));
  assert.ok(l1.includes(`d="M 100 ${r3(y + 20)} L 300 220"`) && l1.includes(`data-poly-points="M100,${r3(y + 20)} 300,220"`), l1);
  assert.equal(await undoDepth(page), 1);
  assert.deepEqual(errors, []);
});

test('a resize takes the bound end along on its frames and at its end, in one undo step', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [...SHAPES,
    '<path id="ln" data-tool-id="line" d="M 100 60 L 300 220" data-poly-points="M100,60 300,220" fill="none" stroke="#000"/>']);
  await bindBoth(page);
  await until(page, () => getEditorText().includes('target="r-b"'));
  await untilUnlocked(page);
  await drag(page, [70, 60], []);
  await until(page, () => !!document.querySelector('#preview .svg-editing .svg_select_handle_r'));
  const depth = await undoDepth(page);
  // The right handle of r-a sits on its right middle (100, 60): pulled to x 150.
  const [hx, hy] = await screenOf(page, 100, 60);
  const [tx] = await screenOf(page, 150, 60);
  await page.mouse.move(hx, hy);
  await page.mouse.down();
  await page.mouse.move((hx + tx) / 2, hy, { steps: 2 });
  await until(page, () => !document.getElementById('ln').getAttribute('data-poly-points').startsWith('M100,'));
  const live = vertices((await lineState(page)).poly)[0];
  assert.ok(live[0] > 101 && live[0] < 149 && Math.abs(live[1] - 60) < 1e-3, `followed during the resize: ${live}`);
  await page.mouse.move(tx, hy, { steps: 2 });
  await page.mouse.up();
  await until(page, () => !currentEditingSVG._isOperationInProgress);
  await untilUnlocked(page);
  const right = await page.evaluate(() => { const n = document.getElementById('r-a'); return Number(n.getAttribute('x')) + Number(n.getAttribute('width')); });
  assert.ok(Math.abs(right - 150) < 2, `resized: ${right}`);
  assert.deepEqual(vertices((await lineState(page)).poly), [[r3(right), 60], [300, 220]], 'the end on the new right middle');
  assert.ok((await sourceText(page)).includes(`d="M ${r3(right)} 60 L 300 220"`), 'stored with the resize');
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
  assert.deepEqual(errors, []);
});

test('a polyline follows with marks only in its vertex list; a freehand path follows at its end only, never routed; a turn moves the end too', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [...SHAPES, BLOCKER,
    '<polyline id="pl" data-tool-id="polyline_arrow" points="100,60 200,120 300,220" data-poly-points="M100,60 200,120 300,220" fill="none" stroke="#000"/>',
    '<path id="fh" data-tool-id="freehand" d="M 100 60 L 180 140 L 300 220" data-poly-points="M100,60 180,140 300,220" fill="none" stroke="#000"/>']);
  await page.evaluate(() => {
    for (const id of ['pl', 'fh']) SVGConnectorManager.connect(SVG(document.getElementById(id)), 'start', 'r-a', 6);
    syncChanges();
  });
  await until(page, () => (getEditorText().match(/target="r-a"/g) || []).length === 2);
  await untilUnlocked(page);
  await page.evaluate(() => { SVGToolbar.autoRouteEnabled = true; });
  try {
    await dragBy(page, [70, 60], 0, 160);
    const y = await rectY(page, 'r-a');
    const got = await page.evaluate(() => ['pl', 'fh'].map((i) => {
      const n = document.getElementById(i);
      return [n.getAttribute('points'), n.getAttribute('data-poly-points'), n.getAttribute('d')];
    }));
    const start = `100,${r3(y + 20)}`;
    assert.deepEqual(got[0].slice(0, 2), [`${start} 200,120 300,220`, `M${start} 200,120 300,220`], 'polyline: points without marks');
    assert.equal(got[1][0], null, 'a path gets no points');
    assert.deepEqual(vertices(got[1][1]), [[100, r3(y + 20)], [180, 140], [300, 220]], 'freehand: only its start moved, no detour');
    // A turn typed into the transform values: the bound end goes round with the shape.
    await drag(page, [70, y + 20], []);
    const depth = await undoDepth(page);
    await page.evaluate(() => handleTransformChange('angle', 90));
    await untilUnlocked(page);
    const turned = vertices(await page.evaluate(() => document.getElementById('fh').getAttribute('data-poly-points')))[0];
    assert.ok(near(turned, [70, y + 50], 0.01), `the right middle turned under the centre: ${turned}`);
    assert.equal(await undoDepth(page), depth + 1, 'one undo step');
  } finally {
    await page.evaluate(() => { SVGToolbar.autoRouteEnabled = undefined; });
  }
  assert.deepEqual(errors, []);
});

// ---- routing at the end of a gesture ----

// What the routers give for `ln` (tool line) and `lo` (orthogonal) between
// r-a's point 6 and r-b's point 14 as the shapes stand now.
const routedNow = (page) => page.evaluate(() => {
  const root = currentEditingSVG.draw.node;
  const el = (id) => root.querySelector('#' + id);
  const a = SVGConnectorManager.getConnectorPoints(el('r-a'))[6];
  const b = SVGConnectorManager.getConnectorPoints(el('r-b'))[14];
  const xy = (pts) => pts.map((p) => [p.x, p.y]);
  const line = SVGAutoRouter.findRoute(a, b, SVGAutoRouter.collectObstacles(currentEditingSVG.draw, [el('ln'), el('r-a'), el('r-b')]));
  const ortho = OrthogonalRouter.recalculateRoute(OrthogonalRouter.routeWithStubs(a, b, { x: a.x, y: a.y }, { x: b.x, y: b.y },
    SVGAutoRouter.collectObstacles(currentEditingSVG.draw, [el('lo')])));
  return { ln: xy(line), lo: xy(ortho) };
});

const sameRoute = (got, want, what) => assert.ok(got.length === want.length && got.every((p, i) => near(p, want[i])),
  `${what}: ${JSON.stringify(got)} against ${JSON.stringify(want)}`);

// Both lines on the canvas and in the source are the routes of the shapes' places now.
async function assertRouted(page, what) {
  const want = await routedNow(page);
  assert.ok(want.ln.length > 2, `${what}: the straight way is blocked`);
  const ln = await lineState(page, 'ln');
  const lo = await lineState(page, 'lo');
  sameRoute(vertices(ln.poly), want.ln, `${what}: the line`);
  sameRoute(vertices(lo.ortho), want.lo, `${what}: the orthogonal line`);
  const text = await sourceText(page);
  assert.ok(text.includes(`data-poly-points="${ln.poly}"`) && text.includes(`data-ortho-points="${lo.ortho}"`), `${what}: stored`);
}

test('with auto-route on, lines follow a drag with straight ends and are routed at its end as the routers give at the final place; a nudge and a resize end route too', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [...SHAPES, BLOCKER,
    '<path id="ln" data-tool-id="line" d="M 100 60 L 300 220" data-poly-points="M100,60 300,220" fill="none" stroke="#000"/>',
    '<path id="lo" data-tool-id="orthogonal_line" d="M 100 60 H 200 V 220 H 300" data-ortho-points="100,60 200,60 200,220 300,220"'
      + ' fill="none" stroke="#000"/>']);
  await bindBoth(page, 'ln');
  await bindBoth(page, 'lo');
  await until(page, () => (getEditorText().match(/target="r-b"/g) || []).length === 2);
  await untilUnlocked(page);
  await page.evaluate(() => { SVGToolbar.autoRouteEnabled = true; });
  try {
    // r-a dragged down across r-c's way (blocked half-way and at the end).
    const depth = await undoDepth(page);
    const [sx, sy] = await screenOf(page, 70, 60);
    const [, ty] = await screenOf(page, 70, 220);
    const poly = () => page.evaluate(() => document.getElementById('ln').getAttribute('data-poly-points'));
    await page.mouse.move(sx, sy);
    await page.mouse.down();
    for (const k of [0.5, 1]) {
      const was = await poly();
      await page.mouse.move(sx, sy + (ty - sy) * k);
      await until(page, (w) => document.getElementById('ln').getAttribute('data-poly-points') !== w, was);
      const live = vertices(await poly());
      const [, a] = await page.evaluate(() => [0, SVGConnectorManager.getConnectorPoints(document.getElementById('r-a'))[6]]);
      assert.equal(live.length, 2, `step ${k}: straight during the drag: ${live}`);
      assert.ok(near(live[0], [a.x, a.y], 0.01) && near(live[1], [300, 220]), `step ${k}: the ends follow: ${live}`);
    }
    await page.mouse.up();
    await until(page, () => !currentEditingSVG._isOperationInProgress);
    await untilUnlocked(page);
    assert.ok(Math.abs((await rectY(page, 'r-a')) - 200) < 2, 'r-a moved down');
    await assertRouted(page, 'drag');
    assert.equal(await undoDepth(page), depth + 1, 'the drag is one undo step');

    // [gesture, what it does]: r-a stays selected after the drag.
    const GESTURES = [
      ['nudge', async () => {
        const y = await rectY(page, 'r-a');
        await page.keyboard.press('Shift+ArrowUp');
        await until(page, (w) => Number(document.getElementById('r-a').getAttribute('y')) !== w, y);
      }],
      ['resize end', async () => {
        const y = await rectY(page, 'r-a');
        // The bottom handle of r-a pulled 40 down.
        const [hx, hy] = await screenOf(page, 70, y + 40);
        const [, by] = await screenOf(page, 70, y + 80);
        await page.mouse.move(hx, hy);
        await page.mouse.down();
        await page.mouse.move(hx, (hy + by) / 2, { steps: 2 });
        await page.mouse.move(hx, by, { steps: 2 });
        await page.mouse.up();
        await until(page, (h) => Number(document.getElementById('r-a').getAttribute('height')) > h, 60);
      }],
    ];
    for (const [name, run] of GESTURES) {
      const before = await undoDepth(page);
      await run();
      await until(page, () => !currentEditingSVG._isOperationInProgress);
      await untilUnlocked(page);
      await assertRouted(page, name);
      assert.equal(await undoDepth(page), before + 1, `${name}: one undo step`);
    }
  } finally {
    await page.evaluate(() => { SVGToolbar.autoRouteEnabled = undefined; });
  }
  assert.deepEqual(errors, []);
});

test('of two drawings with the same ids, the edited one\'s line follows its own shape, whichever comes first', { skip }, async () => {
  const { page, errors } = ctx;
  const record = JSON.stringify([{ endType: 'start', targetId: 'r-a', pointIndex: 6 }, { endType: 'end', targetId: 'r-b', pointIndex: 14 }]);
  const block = (run) => [`<svg width="400" height="300" viewBox="0 0 400 300" data-paper-width="400" data-paper-height="300" data-run="twins-${run}">`,
    ...SHAPES, `<path id="ln" data-tool-id="line" d="M 100 60 L 300 220" data-poly-points="M100,60 300,220" fill="none" stroke="#000"`
      + ` data-connections="${record.replaceAll('"', '&quot;')}"><connector-data end="start" target="r-a" index="6"/>`
      + '<connector-data end="end" target="r-b" index="14"/></path>', '</svg>'];
  for (const n of [0, 1]) {
    await loadDocument(page, markdown('# Twins', '', block(n), '', block(n + 2), ''));
    await openDrawing(page, n);
    await untilInitialised(page);
    await untilUnlocked(page);
    await page.evaluate(() => { AppState.config.svgGridSnap = 'never'; });
    const before = (await sourceText(page)).split('```');
    await dragBy(page, [70, 60], 0, 100);
    const y = await page.evaluate(() => Number(currentEditingSVG.draw.node.querySelector('#r-a').getAttribute('y')));
    assert.ok(Math.abs(y - 140) < 2, `drawing ${n}: r-a moved down: ${y}`);
    const s = await page.evaluate(() => currentEditingSVG.draw.node.querySelector('#ln').getAttribute('data-poly-points'));
    const pts = vertices(s);
    assert.ok(near(pts[0], [100, y + 20]) && near(pts[1], [300, 220]), `drawing ${n}: the start follows its own r-a: ${s}`);
    const after = (await sourceText(page)).split('```');
    const other = n === 0 ? 3 : 1;
    assert.equal(after[other], before[other], `drawing ${n}: the other drawing's text is left alone`);
  }
  assert.deepEqual(errors, []);
});

test('shapes moved together are followed in one call exactly as one call per shape (seeded)', { skip }, async () => {
  const { page, errors } = ctx;
  // A 4 x 3 grid of rects and lines of every kind between seeded pairs, each end bound.
  let seed = 7;
  const rnd = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  const rects = [];
  for (let j = 0; j < 3; j++) for (let i = 0; i < 4; i++) rects.push({ id: `s${i}${j}`, x: 20 + 90 * i, y: 20 + 90 * j });
  const body = rects.map((r) => `<rect id="${r.id}" data-tool-id="rect" x="${r.x}" y="${r.y}" width="40" height="30" fill="#ccc"/>`);
  const pointOf = (r, index) => (index === 6 ? [r.x + 40, r.y + 15] : [r.x, r.y + 15]);
  for (let k = 0; k < 14; k++) {
    const a = rects[rnd(rects.length)]; let b = rects[rnd(rects.length)];
    if (a === b) b = rects[(rects.indexOf(a) + 5) % rects.length];
    const [s, e] = [pointOf(a, 6), pointOf(b, 14)];
    const record = JSON.stringify([{ endType: 'start', targetId: a.id, pointIndex: 6 }, { endType: 'end', targetId: b.id, pointIndex: 14 }])
      .replaceAll('"', '&quot;');
    const bound = ` data-connections="${record}"><connector-data end="start" target="${a.id}" index="6"/><connector-data end="end" target="${b.id}" index="14"/>`;
    const mid = [(s[0] + e[0]) / 2, (s[1] + e[1]) / 2 + 10];
    const kind = k % 4;
    if (kind === 0) body.push(`<path id="l${k}" data-tool-id="line" d="M ${s} L ${e}" data-poly-points="M${s} ${e}" fill="none" stroke="#000"${bound}</path>`);
    if (kind === 1) body.push(`<path id="l${k}" data-tool-id="polyline" d="M ${s} L ${mid} L ${e}" data-poly-points="M${s} ${mid} ${e}" fill="none" stroke="#000"${bound}</path>`);
    if (kind === 2) {
      const bez = JSON.stringify([{ type: 1, cpOut: [s[0] + 20, s[1]] }, { type: 1, cpIn: [e[0] - 20, e[1]] }]).replaceAll('"', '&quot;');
      body.push(`<path id="l${k}" data-tool-id="line" d="M ${s} C ${s[0] + 20},${s[1]} ${e[0] - 20},${e[1]} ${e}" data-poly-points="M${s} ${e}" data-bez-points="${bez}" fill="none" stroke="#000"${bound}</path>`);
    }
    if (kind === 3) {
      const pts = `${s[0]},${s[1]} ${s[0] + 20},${s[1]} ${s[0] + 20},${e[1]} ${e[0]},${e[1]}`;
      body.push(`<path id="l${k}" data-tool-id="orthogonal" d="M ${pts.split(' ').join(' L ')}" data-ortho-points="${pts}" fill="none" stroke="#000"${bound}</path>`);
    }
  }
  await openWith(page, body);
  const moves = Array.from({ length: 12 }, () => {
    const chosen = rects.filter(() => rnd(3) === 0).map((r) => r.id);
    return { ids: chosen.length ? chosen : [rects[rnd(rects.length)].id], dx: rnd(41) - 20, dy: rnd(41) - 20 };
  });
  const mismatches = await page.evaluate((list) => {
    const e = currentEditingSVG;
    const root = e.draw.node;
    const lines = [...root.querySelectorAll('path[data-connections]')];
    const NAMES = ['d', 'data-poly-points', 'data-bez-points', 'data-ortho-points', 'data-connections'];
    const read = () => lines.map((l) => NAMES.map((n) => l.getAttribute(n)));
    const write = (state) => lines.forEach((l, i) => NAMES.forEach((n, j) => {
      if (state[i][j] === null) l.removeAttribute(n); else l.setAttribute(n, state[i][j]);
    }));
    const out = [];
    let followed = 0;
    e._isOperationInProgress = true;
    try {
      for (const [step, { ids, dx, dy }] of list.entries()) {
        const shapes = ids.map((id) => root.querySelector('#' + id));
        for (const n of shapes) n.setAttribute('transform', `translate(${dx} ${dy})`);
        const start = read();
        for (const n of shapes) SVGConnectorManager.updateConnectionsFromElement(n);
        const oneByOne = read();
        write(start);
        SVGConnectorManager.updateConnectionsFromElement(shapes);
        const together = read();
        if (JSON.stringify(oneByOne) !== JSON.stringify(together)) out.push({ step, ids, oneByOne, together });
        if (JSON.stringify(together) !== JSON.stringify(start)) followed += 1;
        for (const n of shapes) n.removeAttribute('transform');
        write(start);
      }
    } finally {
      e._isOperationInProgress = false;
    }
    return { out, followed };
  }, moves);
  assert.deepEqual(mismatches.out, []);
  assert.ok(mismatches.followed >= 8, `lines followed at ${mismatches.followed} of 12 steps`);
  // The lines the calls noted for routing are dropped with the document.
  await openWith(page, [SHAPES[0]]);
  assert.deepEqual(errors, []);
});
