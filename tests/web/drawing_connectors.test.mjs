// Connection points on an open drawing of the application page: the points
// shown near the real pointer (shapes yes, lines no, constant screen size,
// never in the stored block), the nearest point within 20 screen pixels, the
// connector record and its mirror through close and reopen, the binding of a
// deleted shape dropped with the line left in place, and ids given to
// candidates that never repeat an id the drawing holds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, skipWithoutEditor as skip, openWith, screenOf } from './drawing_gesture_page.mjs';
import { openDrawing, untilInitialised, untilUnlocked, pressDone } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const BODY = [
  '<rect id="r-a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>',
  '<rect id="r-b" data-tool-id="rect" x="100" y="40" width="60" height="40" fill="#ddd"/>',
  '<ellipse id="oval-1" data-tool-id="circle" cx="260" cy="180" rx="40" ry="25" fill="#eee"/>',
  '<path id="line-1" data-tool-id="line" d="M 40 200 L 150 250" data-poly-points="M40,200 150,250" fill="none" stroke="#000"/>',
];

const until = (page, fn, arg) => page.waitForFunction(fn, arg, { polling: 20, timeout: 5000 });

// The overlay's circles: [target, index, radius on screen, fill] of each.
const shownPoints = (page) => page.evaluate(() => Array.from(
  currentEditingSVG.draw.node.querySelectorAll('.svg-connector-overlay circle'), (c) => {
    const r = c.getBoundingClientRect();
    return [c.getAttribute('data-target'), Number(c.getAttribute('data-index')), Math.round(r.width), c.getAttribute('fill')];
  }));

test('points show near the pointer on a side of a rectangle and an ellipse, none on lines, never stored', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, BODY);
  assert.equal(await page.evaluate(() => SVGConnectorManager.beginPlacement(null)), true);
  // [case, canvas point of the pointer, red point expected]
  const CASES = [
    ['left side of the rectangle', [41, 60], ['r-a', 14]],
    ['right side of the ellipse', [299, 181], ['oval-1', 6]],
    ['on the line, far from shapes', [95, 225], null],
  ];
  for (const [name, [x, y], red] of CASES) {
    const [sx, sy] = await screenOf(page, x, y);
    await page.mouse.move(sx, sy);
    await until(page, () => currentEditingSVG.draw.node.querySelector('.svg-connector-overlay'));
    const shown = await shownPoints(page);
    assert.equal(shown.length, 16 * 3, name + ': 16 points of each shape');
    assert.ok(!shown.some(([t]) => t === 'line-1'), name + ': a line offers none');
    const reds = shown.filter(([, , , fill]) => fill === '#ff3b30');
    assert.deepEqual(reds.map(([t, i, w]) => [t, i, w]), red ? [[...red, 12]] : [], name + ': the red point, 12 px on screen');
    assert.ok(shown.filter(([, , , f]) => f !== '#ff3b30').every(([, , w]) => w === 8), name + ': blue points 8 px on screen');
  }
  // The ellipse's corner points lie on the ellipse, along its box diagonals.
  const corner = await page.evaluate(() => SVGConnectorManager.getConnectorPoints(SVG(document.getElementById('oval-1')))[4]);
  assert.ok(Math.abs(((corner.x - 260) / 40) ** 2 + ((corner.y - 180) / 25) ** 2 - 1) < 1e-6, 'corner on the outline');
  assert.ok(Math.abs((corner.y - 180) / (corner.x - 260) + 25 / 40) < 1e-6, 'on the diagonal');
  // A commit while the points show writes none of them.
  await page.evaluate(() => { currentEditingSVG.draw.node.querySelector('#r-a').setAttribute('width', '61'); syncChanges(); });
  await until(page, () => getEditorText().includes('width="61"'));
  await untilUnlocked(page);
  assert.ok(!(await sourceText(page)).includes('svg-connector'), 'no point in the stored block');
  await page.evaluate(() => SVGConnectorManager.endPlacement());
  assert.deepEqual(await shownPoints(page), []);
  assert.deepEqual(errors, []);
});

test('the nearest point is found within 20 screen pixels and not beyond', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, BODY);
  const s = await page.evaluate(() => { const m = currentEditingSVG.draw.node.getScreenCTM(); return Math.hypot(m.a, m.b); });
  // [pixels to the left of the rectangle's left middle point (40, 60), expected [id, index] or null]
  const CASES = [[0, ['r-a', 14]], [19, ['r-a', 14]], [19.9, ['r-a', 14]], [20.1, null], [22, null], [40, null]];
  for (const [px, want] of CASES) {
    const got = await page.evaluate(([x]) => {
      const p = SVGConnectorManager.findNearestConnector(currentEditingSVG.draw, { x, y: 60 }, 20);
      return p && [p.id, p.index];
    }, [40 - px / s]);
    assert.deepEqual(got, want, `${px} px`);
  }
  // The line being placed is never its own target; a line never is one.
  const excluded = await page.evaluate(() => {
    const draw = currentEditingSVG.draw;
    return [SVGConnectorManager.findNearestConnector(draw, { x: 40, y: 200 }, 20),
      SVGConnectorManager.findNearestConnector(draw, { x: 40, y: 60 }, 20, SVG(document.getElementById('r-a')))];
  });
  assert.deepEqual(excluded, [null, null]);
  assert.deepEqual(errors, []);
});

const RECORD = '[{"endType":"start","targetId":"r-a","pointIndex":6},{"endType":"end","targetId":"oval-1","pointIndex":14}]';
const readBack = (page) => page.evaluate(() => {
  const n = currentEditingSVG.draw.node.querySelector('#line-1');
  return [n.getAttribute('data-connections'),
    Array.from(n.querySelectorAll('connector-data'), (c) => [c.namespaceURI, c.getAttribute('end'), c.getAttribute('target'), c.getAttribute('index')])];
});
const MIRROR = [['http://www.w3.org/2000/svg', 'start', 'r-a', '6'], ['http://www.w3.org/2000/svg', 'end', 'oval-1', '14']];

test('connect and disconnect keep the record and its mirror exactly; refusals change nothing; both survive close and reopen', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, BODY);
  const steps = await page.evaluate(() => {
    const M = SVGConnectorManager;
    const line = SVG(document.getElementById('line-1'));
    const rec = () => line.node.getAttribute('data-connections');
    const out = [];
    out.push(['end alone', M.connect(line, 'end', 'r-b', 3), rec()]);
    M.disconnect(line, 'end');
    out.push(['last entry removed', rec(), line.node.querySelectorAll('connector-data').length]);
    out.push(['start', M.connect(line, 'start', 'r-a', 6), rec()]);
    out.push(['end on the same point', M.connect(line, 'end', 'r-a', 6), rec()]);
    out.push(['end on a coinciding point of another shape', M.connect(line, 'end', 'r-b', 14), rec()]);
    out.push(['bad index', M.connect(line, 'end', 'oval-1', 16), rec()]);
    out.push(['end', M.connect(line, 'end', 'oval-1', 14), rec()]);
    return out;
  });
  const START = '[{"endType":"start","targetId":"r-a","pointIndex":6}]';
  assert.deepEqual(steps, [
    ['end alone', true, '[{"endType":"end","targetId":"r-b","pointIndex":3}]'],
    ['last entry removed', null, 0],
    ['start', true, START],
    ['end on the same point', false, START],
    ['end on a coinciding point of another shape', false, START],
    ['bad index', false, START],
    ['end', true, RECORD],
  ]);
  assert.deepEqual(await readBack(page), [RECORD, MIRROR]);
  // The changed record reaches the block as one write; close, then the stored text carries record and mirror.
  await page.evaluate(() => syncChanges());
  await until(page, () => getEditorText().includes('connector-data'));
  await untilUnlocked(page);
  // Points showing at the close go with the edit, and so does its placement state.
  const root = await page.evaluateHandle(() => currentEditingSVG.draw.node);
  await page.evaluate(() => SVGConnectorManager.beginPlacement());
  const [sx, sy] = await screenOf(page, 41, 60);
  await page.mouse.move(sx, sy);
  await until(page, () => currentEditingSVG.draw.node.querySelector('.svg-connector-overlay'));
  await pressDone(page);
  await until(page, () => !window.currentEditingSVG);
  assert.equal(await root.evaluate((r) => r.querySelectorAll('.svg-connector-overlay').length), 0, 'no points left on the closed canvas');
  assert.equal(await page.evaluate(() => SVGConnectorManager.beginPlacement()), false, 'no placement without an edit');
  const text = await sourceText(page);
  const line = text.split('\n').find((l) => l.includes('id="line-1"'));
  assert.ok(line.includes('data-connections="' + RECORD.replaceAll('"', '&quot;') + '"'), line);
  const block = text.slice(text.indexOf('id="line-1"'));
  assert.match(block, /<connector-data end="start" target="r-a" index="6"\s*\/>[\s\S]*<connector-data end="end" target="oval-1" index="14"\s*\/>/);
  assert.ok(!text.includes('svg-connector'), 'no editor mark stored');
  await openDrawing(page, 0);
  await untilInitialised(page);
  assert.deepEqual(await readBack(page), [RECORD, MIRROR], 'read back after reopening');
  assert.deepEqual(errors, []);
});

test('deleting a bound shape drops its binding and leaves the line where it is', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, BODY);
  await page.evaluate(() => {
    SVGConnectorManager.connect(SVG(document.getElementById('line-1')), 'start', 'r-a', 6);
    SVGConnectorManager.connect(SVG(document.getElementById('line-1')), 'end', 'oval-1', 14);
    syncChanges();
  });
  await until(page, () => getEditorText().includes('target="oval-1"'));
  await untilUnlocked(page);
  const d0 = await page.evaluate(() => document.querySelector('#line-1').getAttribute('d'));
  await page.evaluate(async () => {
    currentEditingSVG.draw.node.querySelector('#oval-1').remove();
    await Promise.resolve();
    syncChanges();
  });
  await until(page, () => !getEditorText().includes('id="oval-1"'));
  await untilUnlocked(page);
  const START = '[{"endType":"start","targetId":"r-a","pointIndex":6}]';
  assert.deepEqual(await readBack(page), [START, [MIRROR[0]]]);
  assert.equal(await page.evaluate(() => document.querySelector('#line-1').getAttribute('d')), d0, 'the end stays');
  const text = await sourceText(page);
  assert.ok(!text.includes('target="oval-1"') && !text.includes('&quot;oval-1&quot;'), 'the stale binding is not stored');
  assert.deepEqual(errors, []);
});

test('ids given to candidates never repeat an id the drawing holds', { skip }, async () => {
  const { page, errors } = ctx;
  // The ids the drawing library would hand out next, already held by a drawing saved earlier.
  const next = await page.evaluate(() => {
    const probe = SVG(document.createElementNS('http://www.w3.org/2000/svg', 'ellipse')).id();
    return Number(probe.replace(/\D+/g, ''));
  });
  const held = [];
  for (let n = next + 1; n < next + 400; n++) held.push(`<desc id="SvgjsEllipse${n}"/><desc id="SvgjsRect${n}"/>`);
  await openWith(page, [...BODY.slice(0, 3).map((l) => l.replace(/ id="[^"]*"/, '')), `<g id="held">${held.join('')}</g>`]);
  await page.evaluate(() => {
    for (const s of currentEditingSVG.draw.node.querySelectorAll('rect[data-tool-id], ellipse')) {
      SVGConnectorManager.getConnectorPoints(SVG(s));
    }
    syncChanges();
  });
  await until(page, () => (getEditorText().match(/ id="/g) || []).length >= 802);
  await untilUnlocked(page);
  // The stored block: every shape named, and no id twice.
  const ids = [...(await sourceText(page)).matchAll(/<(rect|ellipse|desc|g)\b[^>]* id="([^"]*)"/g)].map((m) => [m[1], m[2]]);
  assert.equal(ids.length, 3 + 798 + 1, 'every shape named');
  const seen = new Map();
  for (const [tag, id] of ids) {
    assert.ok(!seen.has(id), `${tag} ${id} repeats the id of a ${seen.get(id)}`);
    seen.set(id, tag);
  }
  assert.deepEqual(errors, []);
});

test('points lie on the outline of each kind of shape, turned with it; a group offers its background shape\'s', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [
    '<rect id="turned" data-tool-id="rect" x="40" y="40" width="60" height="40" transform="rotate(45 70 60)"/>',
    '<polygon id="tri" points="200,20 260,100 140,100"/>',
    '<path id="blob" d="M 300 20 L 380 20 L 380 100 L 340 60 L 300 100 Z"/>',
    '<g id="grp"><rect id="bg" x="40" y="180" width="80" height="40"/><text id="lbl" x="50" y="200">Hi</text></g>',
  ]);
  const got = await page.evaluate(() => {
    const M = SVGConnectorManager;
    const el = (id) => SVG(document.getElementById(id));
    const round = (p) => [Math.round(p.x * 1000) / 1000, Math.round(p.y * 1000) / 1000];
    const turned = M.getConnectorPoints(el('turned'));
    return {
      turnedRightMiddle: [...round(turned[6]), Math.round(turned[6].nx * 1000) / 1000, Math.round(turned[6].ny * 1000) / 1000],
      triTop: round(M.getConnectorPoints(el('tri'))[2]),
      triLeftCorner: round(M.getConnectorPoints(el('tri'))[0]),
      blobNotch: round(M.getConnectorPoints(el('blob'))[10]),
      group: M.getConnectorPoints(el('grp')).map((p) => p.id).every((id) => id === 'grp') && round(M.getConnectorPoints(el('grp'))[4]),
      members: [M.shouldShowConnectorsFor(el('bg')), M.shouldShowConnectorsFor(el('lbl'))],
    };
  });
  const h = 30 / Math.SQRT2;
  assert.deepEqual(got, {
    turnedRightMiddle: [Math.round((70 + h) * 1000) / 1000, Math.round((60 + h) * 1000) / 1000, 0.707, 0.707],
    triTop: [200, 20],
    triLeftCorner: [180, 46.667],  // the ray from (200, 60) to the box corner (140, 20) meets the left edge
    blobNotch: [340, 61.099],      // bottom middle: the innermost crossing, with the samples' chord across the notch
    group: [120, 180],
    members: [false, false],
  });
  assert.deepEqual(errors, []);
});
