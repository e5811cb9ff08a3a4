// Block arrows on an open drawing of the application page, with the real
// pointer: each of the six tools picked on the block-arrow toolbar places its
// default outline with the tail at the click; a drag sizes and turns it; the
// toolbar seeds missing tool defaults and keeps stored ones, marks the current
// tool and opens the defaults dialog on a right-click; a box resize becomes
// parameters with the tail kept, also for parameter names an HTML parse
// lowered; a drawing of every kind keeps its text byte for byte through the
// preview and a write-back. Every gesture is
// checked in the stored block as one undo step.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, screenOf } from './drawing_gesture_page.mjs';
import { loadDocument, openDrawing, untilInitialised, untilUnlocked, markdown } from './drawing_editor_page.mjs';

let ctx;
before(async () => {
  if (skip) return;
  ctx = await openDrawingEditorPage();
  // one drawing unit is one screen pixel (the drawing as wide as the preview)
  await ctx.page.setViewportSize({ width: 2000, height: 800 });
});
after(async () => { await ctx?.b.close(); });

const PAPER = 'width="820" height="400" viewBox="0 0 820 400" data-paper-width="820" data-paper-height="400"';
const KINDS = ['straight_arrow', 'curved_arrow', 'uturn_arrow', 'straight_both_arrow', 'curved_both_arrow', 'uturn_both_arrow'];
const GENERATOR = (kind) => kind.replace(/_arrow$/, '');
const DEFAULTS_KEY = 'orvane_svgToolDefaults';

let opened = 0;
async function openWith(page, body, { defaults = null } = {}) {
  await untilUnlocked(page);
  opened += 1;
  await page.evaluate(([key, value]) => {
    if (value === null) localStorage.removeItem(key); else localStorage.setItem(key, value);
  }, [DEFAULTS_KEY, defaults === null ? null : JSON.stringify(defaults)]);
  const text = markdown('# A', '', [`<svg ${PAPER} data-run="${opened}">`, ...body, '</svg>'], '');
  await loadDocument(page, text);
  await openDrawing(page, 0);
  await untilInitialised(page);
  await untilUnlocked(page);
  await page.evaluate(() => {
    AppState.config.svgGridSnap = 'never';
    const e = currentEditingSVG;
    const m = e.draw.node.getScreenCTM();
    e.container.style.transform = `translate(${Math.round(m.e) - m.e}px, ${Math.round(m.f) - m.f}px)`;
  });
}

// Wakes the block-arrow bar by its handle, then clicks (or right-clicks) a kind's button.
async function pressButton(page, kind, button = 'left') {
  const bar = '#preview .svg-arrow-toolbar';
  const handle = await page.locator(`${bar} .svg-toolbar-drag-handle`).boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await settle(page, (s) => document.querySelector(s).matches('.is-active, .is-pinned, :hover'), bar);
  const box = await page.locator(`${bar} button[data-tool="${kind}"]`).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 2 });
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button });
}

async function stroke(page, from, path) {
  const [x, y] = await screenOf(page, ...from);
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (const p of path) {
    const [sx, sy] = await screenOf(page, ...p);
    await page.mouse.move(sx, sy, { steps: 3 });
  }
  await page.mouse.up();
}

async function oneStep(page, depth, what) {
  await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d && !currentEditingSVG._isOperationInProgress, depth);
  await untilUnlocked(page);
  assert.equal(await undoDepth(page), depth + 1, what + ': one undo step');
}

// The stored block's elements matching `selector`, by their attributes as the text spells them.
const stored = (page, selector) => page.evaluate((sel) => {
  const block = getEditorText().match(/```svg\n([\s\S]*?)\n```/)[1];
  const doc = new DOMParser().parseFromString(block, 'image/svg+xml');
  return [...doc.querySelectorAll(sel)].map((el) => Object.fromEntries([...el.attributes].map((a) => [a.name, a.value])));
}, selector);

const outline = (page, kind, params = {}) => page.evaluate(([g, p]) => ArrowPaths[g](p), [GENERATOR(kind), params]);
const activeButtons = (page) => page.evaluate(() => [...document.querySelectorAll('#preview .svg-arrow-toolbar button.active')]
  .map((b) => b.dataset.tool));

test('each block-arrow tool places its default outline with its tail at the click; a drag sizes and turns it', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, []);
  const spots = [[150, 150], [330, 220], [480, 220], [620, 150], [150, 340], [330, 340]];
  for (const [i, kind] of KINDS.entries()) {
    const depth = await undoDepth(page);
    await pressButton(page, kind);
    assert.deepEqual(await activeButtons(page), [kind], kind + ': its button marked');
    const [sx, sy] = await screenOf(page, ...spots[i]);
    await page.mouse.move(sx, sy, { steps: 2 });
    await page.mouse.click(sx, sy);
    await oneStep(page, depth, kind);
    const [el] = await stored(page, `path[data-tool-id="${kind}"]`);
    const params = Object.fromEntries(Object.entries(el).filter(([k]) => k.startsWith('data-arrow-')));
    const want = await page.evaluate((k) => {
      const d = SvgKit.arrowDefaults(k);
      return Object.fromEntries(SvgKit.arrowParamNames(k).map((p) => ['data-arrow-' + p, String(d[p])]));
    }, kind);
    assert.deepEqual(params, want, kind + ': its parameters under their own names');
    assert.equal(el.transform, `translate(${spots[i][0]},${spots[i][1]})`, kind);
    assert.equal(el.d, await outline(page, kind), kind);
    assert.equal(el.fill, '#4472C4', kind);
    assert.deepEqual(await activeButtons(page), [], kind + ': back to the select tool');
  }
  // A drag of 30 units: at least the head plus 10; straight down: a quarter turn.
  const DRAGS = [
    ['30 to the right', [200, 260], [[215, 260], [230, 260]], 'translate(200,260) rotate(0)', '50'],
    ['200 straight down', [600, 180], [[600, 280], [600, 380]], 'translate(600,180) rotate(90)', '200'],
  ];
  for (const [name, from, path, transform, len] of DRAGS) {
    const depth = await undoDepth(page);
    const before = (await stored(page, 'path[data-tool-id="straight_arrow"]')).length;
    await pressButton(page, 'straight_arrow');
    await stroke(page, from, path);
    await oneStep(page, depth, name);
    const all = await stored(page, 'path[data-tool-id="straight_arrow"]');
    assert.equal(all.length, before + 1, name);
    const el = all.find((a) => a.transform === transform);
    assert.ok(el, `${name}: ${all.map((a) => a.transform)}`);
    assert.equal(el['data-arrow-len'], len, name);
    assert.equal(el.d, await outline(page, 'straight_arrow', { len: Number(len) }), name);
  }
  assert.deepEqual(errors, []);
});

test('the toolbar seeds missing tool defaults, keeps stored ones, and opens the defaults dialog on a right-click', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [], { defaults: { straight_arrow: { fill: '#FF0000', len: 200 }, rect: { fill: '#00FF00' } } });
  const saved = await page.evaluate((key) => JSON.parse(localStorage.getItem(key)), DEFAULTS_KEY);
  assert.deepEqual(saved.curved_arrow, { fill: '#4472C4', stroke: 'none', 'stroke-width': 0, legH: 80, legV: 80, radius: 20,
    shaftW: 20, headW: 40, headL: 40 });
  assert.deepEqual(saved.uturn_both_arrow, { fill: '#4472C4', stroke: 'none', 'stroke-width': 0, legH1: 80, legH2: 80, uWidth: 60,
    radius: 20, shaftW: 20, headW: 40, headL: 40 });
  assert.deepEqual(saved.straight_arrow, { fill: '#FF0000', len: 200 }, 'a stored entry is kept as it is');
  assert.equal(saved.rect.fill, '#00FF00');
  // The stored defaults draw: a click gives the red arrow 200 long.
  const depth = await undoDepth(page);
  await pressButton(page, 'straight_arrow');
  const [sx, sy] = await screenOf(page, 150, 200);
  await page.mouse.click(sx, sy);
  await oneStep(page, depth, 'a click');
  const [el] = await stored(page, 'path[data-tool-id="straight_arrow"]');
  assert.deepEqual([el.fill, el['data-arrow-len'], el['data-arrow-shaftW']], ['#FF0000', '200', '20']);
  // A tool chosen on the palette leaves no arrow button marked.
  await pressButton(page, 'curved_arrow');
  await page.evaluate(() => SVGToolbar.setTool('rect'));
  assert.deepEqual(await activeButtons(page), []);
  await pressButton(page, 'uturn_arrow', 'right');
  await settle(page, () => !!document.querySelector('.svg-property-dialog'));
  const dialog = await page.evaluate(() => {
    const d = document.querySelector('.svg-property-dialog');
    return { title: d.querySelector('h3').textContent, fields: [...d.querySelectorAll('input[data-prop]')].map((i) => i.dataset.prop) };
  });
  assert.ok(dialog.title.startsWith('U字矢印'), dialog.title);
  assert.deepEqual(dialog.fields, ['stroke-width', 'legH1', 'legH2', 'uWidth', 'radius', 'shaftW', 'headW', 'headL']);
  await page.click('.svg-property-dialog .svg-prop-cancel');
  assert.deepEqual(errors, []);
});

// An arrow of every kind with parameters other than the defaults, as the text holds them.
const ARROWS = [
  ['sa', 'straight_arrow', 'translate(200,200)', { len: 150, shaftW: 30, headW: 60, headL: 30 }],
  ['ca', 'curved_arrow', 'translate(420,300) rotate(30)', { legH: 90, legV: 70, radius: 10, shaftW: 16, headW: 36, headL: 24 }],
  ['ua', 'uturn_arrow', 'translate(560,300)', { legH1: 90, legH2: 70, uWidth: 50, radius: 8, shaftW: 14, headW: 30, headL: 20 }],
  ['sb', 'straight_both_arrow', 'translate(60,330) rotate(-15)', { len: 140, shaftW: 18, headW: 44, headL: 28 }],
  ['cb', 'curved_both_arrow', 'translate(700,300)', { legH: 70, legV: 60, radius: 0, shaftW: 12, headW: 30, headL: 20 }],
  ['ub', 'uturn_both_arrow', 'translate(250,360)', { legH1: 60, legH2: 60, uWidth: 40, radius: 5, shaftW: 10, headW: 24, headL: 16 }],
];

async function arrowLines(page) {
  const lines = [];
  for (const [id, kind, transform, params] of ARROWS) {
    const d = await outline(page, kind, params);
    const attrs = Object.entries(params).map(([k, v]) => ` data-arrow-${k}="${v}"`).join('');
    lines.push(`<path id="${id}" data-tool-id="${kind}" d="${d}" fill="#4472C4"${attrs} transform="${transform}"/>`);
  }
  return lines;
}

test('a box resize of a block arrow changes its parameters and keeps its tail; parameters an HTML parse lowered are its own', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, []);
  const lines = await arrowLines(page);
  // The names as an HTML parse leaves them (lower case), as a text written by one holds them.
  await openWith(page, [lines[0].replace(/data-arrow-[a-zA-Z0-9]+/g, (n) => n.toLowerCase())]);
  // select by a click on the shaft, then pull the right handle from 350 to 425: 1.5 times as long
  const [cx, cy] = await screenOf(page, 260, 200);
  await page.mouse.click(cx, cy);
  await settle(page, () => !!document.querySelector('#preview .svg-editing .svg_select_handle_r'));
  const depth = await undoDepth(page);
  const handle = await page.evaluate(() => {
    const r = document.querySelector('#preview .svg-editing .svg_select_handle_r').getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  const [hx, hy] = await screenOf(page, 350, 200);
  assert.ok(Math.abs(handle[0] - hx) < 1.5 && Math.abs(handle[1] - hy) < 1.5, `right handle at ${handle}`);
  await page.mouse.move(hx, hy);
  await page.mouse.down();
  for (const x of [380, 410, 425]) {
    const [sx, sy] = await screenOf(page, x, 200);
    await page.mouse.move(sx, sy, { steps: 2 });
  }
  await page.mouse.up();
  await oneStep(page, depth, 'the resize');
  const [el] = await stored(page, '#sa');
  assert.equal(el['data-arrow-len'], '225', 'the length grows 1.5 times');
  assert.deepEqual([el['data-arrow-shaftW'], el['data-arrow-headW'], el['data-arrow-headL']], ['30', '60', '30'],
    'the lowered names read as its parameters, not the defaults');
  assert.equal(el.transform, 'matrix(1,0,0,1,200,200)', 'the tail stays');
  assert.equal(el.d, await outline(page, 'straight_arrow', { len: 225, shaftW: 30, headW: 60, headL: 30 }));
  assert.deepEqual(Object.keys(el).filter((k) => k.startsWith('data-arrow-')).sort(),
    ['data-arrow-headL', 'data-arrow-headW', 'data-arrow-len', 'data-arrow-shaftW'], 'written with their capitals, once');
  assert.deepEqual(errors, []);
});

test('a drawing with every block-arrow kind round-trips byte for byte through the preview and a write-back', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, []);
  const lines = await arrowLines(page);
  const rect = '<rect id="r" data-tool-id="rect" x="40" y="140" width="60" height="40" fill="#ccc"/>';
  await openWith(page, [rect, ...lines]);
  const depth = await undoDepth(page);
  await stroke(page, [70, 160], [[80, 170], [90, 180]]);
  await oneStep(page, depth, 'the move');
  const text = await sourceText(page);
  assert.ok(!text.includes('x="40"'), 'the rect moved');
  for (const line of lines) assert.ok(text.includes(line), 'kept byte for byte: ' + line);
  assert.deepEqual(errors, []);
});
