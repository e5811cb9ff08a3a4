// Dragging a shape that bound lines follow, in the application page in
// headless Chromium: a drawing of 200 rectangles and 100 bound lines, 20 of
// them bound to the rectangle that the real pointer drags, over a drag of many
// frames. The target `follow-frame` (95th percentile against 8 ms): the whole
// drag frame with the 20 bound lines, that is the handling of the pointer move
// (snapping, the shapes' transforms) and all the animation frame callbacks of
// the frame it has (handles, hit areas, the lines following), each with the
// layout it leaves. Printed as well: what following the 20 lines alone costs
// (the call `SVGConnectorManager.updateConnectionsFromElement` with the layout
// the rewritten lines leave) and the whole frame of a drag of a rectangle no
// line is bound to (the drag's own frame). The target `follow-frame-autoroute`
// (95th percentile against 8 ms): the same whole drag frame with the
// auto-route switch on (the 20 lines then need detours around the rectangles
// in their way, searched once at the release); printed with it: the release,
// from the button going up to the drag's write-back.
// `node bench/drawing_follow.mjs` (FRAMES: pointer moves, 60).
import { openDrawingEditorPage, loadDocument, openDrawing, untilInitialised, untilUnlocked, markdown }
  from '../tests/web/drawing_editor_page.mjs';
import { recordResult } from './targets.mjs';

const COLS = 20;
const ROWS = 10;
const FRAMES = Number(process.env.FRAMES || 60);
const BOUND = 20;
const LINES = 100;
const TARGET_MS = 8;

// Shapes 30 x 20, 90 x 70 apart: ways of 30 and 20 between their widened boxes.
const box = (i, j) => ({ x: 20 + 90 * i, y: 20 + 70 * j, w: 30, h: 20 });
const id = (i, j) => `s-${i}-${j}`;
const q = (s) => s.replaceAll('"', '&quot;');

// The drawing: the hub (10, 5) bound to 20 rectangles, 80 lines between other pairs.
function drawing() {
  const body = [];
  for (let j = 0; j < ROWS; j++) {
    for (let i = 0; i < COLS; i++) {
      const b = box(i, j);
      body.push(`<rect id="${id(i, j)}" data-tool-id="rect" x="${b.x}" y="${b.y}" width="${b.w}" height="${b.h}" fill="#ccc"/>`);
    }
  }
  const hub = [10, 5];
  const pairs = [];
  for (let k = 0; k < BOUND; k++) pairs.push([hub, [(k * 7) % COLS, (k * 3) % ROWS === 5 ? 0 : (k * 3) % ROWS]]);
  for (let k = 0; pairs.length < LINES; k++) {
    const a = [k % COLS, (k * 2) % ROWS];
    const b = [(k * 5 + 3) % COLS, (k * 3 + 1) % ROWS];
    if (String(a) === String(b) || String(a) === String(hub) || String(b) === String(hub)) continue;
    pairs.push([a, b]);
  }
  pairs.forEach(([a, b], n) => {
    const A = box(...a); const B = box(...b);
    const s = [A.x + A.w, A.y + A.h / 2]; const e = [B.x, B.y + B.h / 2];
    const record = JSON.stringify([{ endType: 'start', targetId: id(...a), pointIndex: 6 },
      { endType: 'end', targetId: id(...b), pointIndex: 14 }]);
    body.push(`<path id="l-${n}" data-tool-id="line" d="M ${s[0]} ${s[1]} L ${e[0]} ${e[1]}" data-poly-points="M${s[0]},${s[1]} ${e[0]},${e[1]}"`
      + ` fill="none" stroke="#000" data-connections="${q(record)}"><connector-data end="start" target="${id(...a)}" index="6"/>`
      + `<connector-data end="end" target="${id(...b)}" index="14"/></path>`);
  });
  const W = 20 + 90 * COLS; const H = 20 + 70 * ROWS;
  return [`<svg width="${W}" height="${H}" viewBox="0 0 ${W} ${H}" data-paper-width="${W}" data-paper-height="${H}">`, ...body, '</svg>'];
}

// In the page: the handling of each pointer move of a drag (from the first
// window listener of its pointermove to the last of its mousemove, with the
// layout it leaves) and the animation frame callbacks of a drag (each with
// the layout it leaves, forced at its end) timed and summed per frame: the
// moves handled since the previous frame and the frame's callbacks (hit
// areas, handles, bound lines following, whatever else that frame runs). The
// following calls are counted, to know when a pointer move has had its frame.
function instrument() {
  const raf = window.requestAnimationFrame.bind(window);
  const layout = () => { void currentEditingSVG.draw.node.getBBox(); void document.body.offsetHeight; };
  const dragging = () => !!(window.currentEditingSVG && currentEditingSVG._isOperationInProgress);
  window.__frames = new Map();
  window.__dragFrames = new Set();
  window.__follows = 0;
  window.__followMs = [];
  let moveStart = 0;
  let movesMs = 0;
  // The last window listener: put back at the end of the list at every move,
  // after the ones the drag added.
  const moveEnd = () => {
    if (!moveStart) return;
    layout();
    movesMs += performance.now() - moveStart;
    moveStart = 0;
  };
  window.addEventListener('pointermove', () => {
    if (!dragging()) return;
    moveStart = performance.now();
    window.removeEventListener('mousemove', moveEnd);
    window.addEventListener('mousemove', moveEnd);
  }, true);
  window.requestAnimationFrame = (cb) => raf((ts) => {
    const timing = dragging();
    const t0 = performance.now();
    const before = window.__follows;
    try {
      cb(ts);
      if (window.__follows > before) window.__dragFrames.add(ts);
    } finally {
      if (timing) {
        layout();
        const moves = window.__frames.has(ts) ? 0 : movesMs;
        if (!window.__frames.has(ts)) movesMs = 0;
        window.__frames.set(ts, (window.__frames.get(ts) || 0) + moves + performance.now() - t0);
      }
    }
  });
  const M = SVGConnectorManager;
  const follow = M.updateConnectionsFromElement;
  M.updateConnectionsFromElement = function counted(el) {
    if (!currentEditingSVG._isOperationInProgress) return follow.call(this, el);
    window.__follows += 1;
    // The layout the drag itself left is done first; the one the rewritten lines leave is counted.
    layout();
    const t0 = performance.now();
    try {
      return follow.call(this, el);
    } finally {
      layout();
      window.__followMs.push(performance.now() - t0);
    }
  };
  // The release: from the button going up to the write-back raising its echo lock.
  window.__upAt = 0;
  window.__writtenAt = 0;
  window.addEventListener('pointerup', () => { window.__upAt = performance.now(); }, true);
  let locked = !!currentEditingSVG._syncingToEditor;
  Object.defineProperty(currentEditingSVG, '_syncingToEditor', {
    configurable: true,
    get: () => locked,
    set: (v) => { if (v && !locked) window.__writtenAt = performance.now(); locked = v; },
  });
  return true;
}

async function dragFrames(page, shapeId, frames) {
  const [x, y] = await page.evaluate((sid) => {
    const r = document.getElementById(sid).getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];
  }, shapeId);
  await page.evaluate(() => { window.__frames.clear(); window.__dragFrames.clear(); window.__follows = 0; window.__followMs = []; });
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let k = 1; k <= frames; k++) {
    const n = await page.evaluate(() => window.__follows);
    await page.mouse.move(x + 4 + (k % 12), y + 4 + Math.floor(k / 12) * 2);
    await page.waitForFunction((m) => window.__follows > m, n, { polling: 5, timeout: 120000 });
  }
  await page.mouse.up();
  await page.waitForFunction(() => !currentEditingSVG._isOperationInProgress && window.__writtenAt > window.__upAt,
    null, { polling: 20, timeout: 60000 });
  await page.waitForFunction(() => !currentEditingSVG._syncingToEditor, null, { polling: 20, timeout: 60000 });
  return page.evaluate(() => ({ frames: Array.from(window.__dragFrames, (ts) => window.__frames.get(ts)),
    follow: window.__followMs.slice(), release: window.__writtenAt - window.__upAt }));
}

const pct = (a, p) => { const s = a.slice().sort((x, y) => x - y); return s[Math.min(s.length - 1, Math.floor(s.length * p))]; };
const fmt = (v) => (Number.isFinite(v) ? v.toFixed(2) + ' ms' : '-');

async function main() {
  const { b, page, errors } = await openDrawingEditorPage();
  try {
    await loadDocument(page, markdown('# Follow', '', drawing(), ''));
    await openDrawing(page, 0);
    await untilInitialised(page);
    await untilUnlocked(page);
    await page.evaluate(() => { AppState.config.svgGridSnap = 'never'; });
    await page.evaluate(`(${instrument})()`);
    const off = await dragFrames(page, 's-10-5', FRAMES);
    // The hub is a few pixels on screen: once selected, its handles cover it
    // and a press there would resize it.
    await page.evaluate(() => { deselectAll(); });
    await page.evaluate(() => { SVGToolbar.autoRouteEnabled = true; });
    const on = await dragFrames(page, 's-10-5', FRAMES);
    await page.evaluate(() => { SVGToolbar.autoRouteEnabled = undefined; });
    const alone = await dragFrames(page, 's-19-9', FRAMES);
    const p95 = pct(off.frames, 0.95);
    const routedP95 = pct(on.frames, 0.95);
    const line = (name, r) => console.log(`${name}: following (${r.follow.length} frames) median ${fmt(pct(r.follow, 0.5))},`
      + ` p95 ${fmt(pct(r.follow, 0.95))}, worst ${fmt(Math.max(...r.follow))}`
      + (r.frames.length ? `; whole frame median ${fmt(pct(r.frames, 0.5))}, p95 ${fmt(pct(r.frames, 0.95))}` : ''));
    line(`drag frame, ${BOUND} bound lines of ${LINES}, ${COLS * ROWS} shapes`, off);
    line('  the same with auto-route on', on);
    console.log(`  its release (button up to the write-back, routes included): ${fmt(on.release)}`);
    line('  a shape no line is bound to', alone);
    if (errors.length) console.log('page errors:', errors.slice(0, 3));
    const ok = recordResult('follow-frame', 'chromium', { figure: fmt(p95), ratio: p95 / TARGET_MS,
      note: `following alone ${fmt(pct(off.follow, 0.95))}, without bound lines ${fmt(pct(alone.frames, 0.95))};`
        + ` following with auto-route on ${fmt(pct(on.follow, 0.95))}` });
    const routedOk = recordResult('follow-frame-autoroute', 'chromium', { figure: fmt(routedP95), ratio: routedP95 / TARGET_MS,
      note: `following ${fmt(pct(on.follow, 0.95))}; release with the routes ${fmt(on.release)}` });
    process.exitCode = ok && routedOk ? 0 : 1;
  } finally {
    await b.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
