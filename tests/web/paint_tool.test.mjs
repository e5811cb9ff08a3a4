// The paint tool in Chromium on a small page of the page's first scripts and
// the tool's own: undo history with its bound and its quick undos, the flood
// fill at soft edges and with translucent colours, the eraser's transparent
// pixels, zoom about a point, block arrow geometry, shape handles that never
// flip, the internal and system clipboards, lifting and committing a
// selection, canvas size checks, the resize handles at a zoom, images that
// must not taint the canvas, encoding in a file's type, the save action and
// a destroyed or removed tool leaving the page's keys alone, and the
// demonstration page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { startBrowser, settle } from './harness.mjs';
import { openSplitAppPage } from './workspace_page.mjs';
import { scripts, scriptTags, SRC } from '../page_manifest.mjs';

const PAGE = 'paint-tool-fixture.html';
const html = `<!DOCTYPE html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="css/paint.css"></head>
<body style="margin:0"><div id="host"></div>
${scriptTags(scripts('base', 'color', 'paint'), { base: '' })}</body></html>`;

// A 4 × 2 PNG of one opaque colour (32, 64, 128), served from elsewhere, with or without leave to read it.
const PNG_4x2 = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAYAAAB/qH1jAAAAEUlEQVR4nGNQcGj4j4wZ0AUA8yYO+cBupswAAAAASUVORK5CYII=', 'base64');

// Two more loopback origins for the image test: the page comes from one
// (its scripts from the test server), the images from the other, "/open.png"
// with leave for any page to read it, "/closed.png" without. Real CORS:
// the browser's routes would answer every request as readable.
let b;
const servers = [];
const origin = (i) => `http://127.0.0.1:${servers[i].address().port}`;
before(async () => {
  b = await startBrowser();
  for (let i = 0; i < 2; i++) {
    const server = createServer((req, res) => {
      if (req.url === '/' + PAGE) {
        res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        res.end(html.replace('<head>', `<head><base href="${b.url}">`));
        return;
      }
      const headers = { 'Content-Type': 'image/png' };
      if (req.url === '/open.png') headers['Access-Control-Allow-Origin'] = '*';
      res.writeHead(req.url === '/missing.png' ? 404 : 200, headers);
      res.end(PNG_4x2);
    });
    await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
    servers.push(server);
  }
});
after(async () => {
  await b?.close();
  await Promise.all(servers.map((server) => new Promise((ok) => server.close(ok))));
});

async function open({ at } = {}) {
  const opened = await b.openPage({
    path: PAGE, timeout: 90000,
    setup: (ctx) => ctx.route(b.url + PAGE, (r) => r.fulfill({ contentType: 'text/html; charset=utf-8', body: html })),
  });
  if (at) await opened.page.goto(at + '/' + PAGE, { waitUntil: 'load' });
  await opened.page.evaluate(() => {
    const host = document.getElementById('host');
    window.mk = (o = {}) => new PaintLibrary({ container: host, width: 200, height: 100, ...o });
    window.at = (tool, x, y) => {
      const r = tool.canvasWrap.getBoundingClientRect();
      return { clientX: r.left + x * r.width / tool.width, clientY: r.top + y * r.height / tool.height, bubbles: true, cancelable: true };
    };
    const fire = (target, type, init) => target.dispatchEvent(new MouseEvent(type, init));
    // A press, moves and a release through the canvas points given.
    window.drag = (tool, points) => {
      fire(tool.overlayCanvas, 'mousedown', at(tool, ...points[0]));
      for (const p of points.slice(1)) fire(tool.overlayCanvas, 'mousemove', at(tool, ...p));
      fire(window, 'mouseup', at(tool, ...points[points.length - 1]));
    };
    // An editable rectangle at 120..180 × 10..40, a brush stroke lifted as a
    // selection from 10..50 × 10..30 and left floating 50 px lower.
    window.shapeAndFloatingLift = (tool) => {
      tool.setTool('rect');
      drag(tool, [[120, 10], [180, 40]]);
      tool.setTool('brush');
      tool.setLineWidth(6);
      drag(tool, [[20, 20], [40, 20]]);
      tool.setTool('select');
      drag(tool, [[10, 10], [50, 30]]);
      drag(tool, [[30, 20], [30, 70]]);
    };
    window.px = (tool, x, y) => [...tool.ctx.getImageData(x, y, 1, 1).data];
    window.key = (init) => window.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
    window.notices = () => [...document.querySelectorAll('.paint-error')].map((n) => n.textContent);
    // The pixels of a data address, decoded.
    window.decode = (url, x, y) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => {
        const c = document.createElement('canvas');
        c.width = img.width; c.height = img.height;
        const ctx = c.getContext('2d');
        ctx.drawImage(img, 0, 0);
        resolve({ w: img.width, h: img.height, px: [...ctx.getImageData(x, y, 1, 1).data] });
      };
      img.src = url;
    });
  });
  return opened;
}

// Runs `fn` on a fresh page; console errors fail the test unless `expected`
// matches them.
async function withPage(fn, { at, expected } = {}) {
  const { page, context, errors } = await open({ at });
  try {
    await fn(page);
    assert.deepEqual(errors.filter((e) => !(expected && expected.test(e))), []);
  } finally { await context.close(); }
}

test('history: 31 strokes keep 30 snapshots, 29 quick undos end on the first two strokes, a new stroke ends the redo branch', () => withPage(async (page) => {
  const start = await page.evaluate(() => {
    window.tool = mk({ toolbar: true, defaultLineWidth: 2 });
    const b = (t) => document.querySelector(`.paint-toolbar button[title="${t}"]`);
    return { undo: b('元に戻す').disabled, redo: b('やり直す').classList.contains('paint-disabled') };
  });
  assert.deepEqual(start, { undo: true, redo: true });
  await page.evaluate(() => {
    for (let i = 0; i < 31; i++) drag(tool, [[10, 3 * i + 3], [190, 3 * i + 3]]);
    for (let i = 0; i < 30; i++) tool.undo();
  });
  // The last requested snapshot wins over the earlier decodes.
  assert.equal(await settle(page, () => px(tool, 100, 9)[3] === 0 && px(tool, 100, 6)[3] > 0), true);
  const got = await page.evaluate(() => ({ kept: tool.history.length, step: tool.historyStep,
    strokes: [3, 6, 9, 93].map((y) => px(tool, 100, y)[3] > 0), undoOff: tool.canUndo() }));
  assert.deepEqual(got, { kept: 30, step: 0, strokes: [true, true, false, false], undoOff: false });

  await page.evaluate(() => { tool.redo(); tool.redo(); });
  assert.equal(await settle(page, () => px(tool, 100, 12)[3] > 0), true);
  const branch = await page.evaluate(() => { tool.undo(); drag(tool, [[5, 99], [6, 99]]); return { len: tool.history.length, redo: tool.canRedo() }; });
  assert.deepEqual(branch, { len: 3, redo: false });
}));

test('fill: exact match stops at a soft stroke edge, a translucent colour writes its own alpha, the same colour changes nothing', () => withPage(async (page) => {
  const got = await page.evaluate(() => {
    const tool = mk({ defaultLineWidth: 6 });
    drag(tool, [[90.3, 0], [110.6, 99]]);
    // A soft edge pixel of the stroke, left of its solid core.
    let edge = 90;
    while (px(tool, edge, 50)[3] === 0) edge++;
    const edgeBefore = px(tool, edge, 50);
    tool.setTool('fill');
    tool.setColor('#FF000080');
    drag(tool, [[10, 50]]);
    const filled = tool.history.length;
    drag(tool, [[20, 20]]);
    return { edgeBefore, edgeAfter: px(tool, edge, 50), left: px(tool, 10, 10), right: px(tool, 190, 10), filled, again: tool.history.length };
  });
  assert.ok(got.edgeBefore[3] > 0 && got.edgeBefore[3] < 255, 'the stroke has a soft edge');
  assert.deepEqual(got.edgeAfter, got.edgeBefore);
  assert.deepEqual(got.left, [255, 0, 0, 128]);
  assert.deepEqual(got.right, [0, 0, 0, 0]);
  assert.equal(got.again, got.filled);
}));

test('eraser strokes leave transparent pixels in the PNG; a click paints a round dot as wide as the line', () => withPage(async (page) => {
  const got = await page.evaluate(async () => {
    const tool = mk({ defaultLineWidth: 10 });
    tool.setTool('fill');
    drag(tool, [[5, 5]]);
    tool.setTool('eraser');
    drag(tool, [[20, 50], [180, 50]]);
    const png = tool.getImageData();
    const dot = mk({ defaultLineWidth: 10 });
    drag(dot, [[50, 50]]);
    // Coverage along a line through the dot, in whole pixels.
    const run = (pick) => Math.round(Array.from({ length: 30 }, (_, i) => pick(35 + i)).reduce((a, v) => a + v, 0) / 255);
    return { erased: await decode(png, 100, 50), kept: await decode(png, 100, 10), type: png.slice(0, 15),
      dot: { across: run((x) => px(dot, x, 50)[3]), down: run((y) => px(dot, 50, y)[3]), corner: px(dot, 54, 54)[3] } };
  });
  assert.equal(got.type, 'data:image/png;');
  assert.equal(got.erased.px[3], 0);
  assert.deepEqual(got.kept.px, [0, 0, 0, 255]);
  assert.deepEqual(got.dot, { across: 10, down: 10, corner: 0 });
}));

test('zoom keeps the viewport point it turns about, through applyZoom and Ctrl with the wheel, and stays within 0.1 and 20', () => withPage(async (page) => {
  const got = await page.evaluate(() => {
    const tool = mk();
    const vp = tool.viewport.getBoundingClientRect();
    const under = (x, y) => tool._canvasPoint(vp.left + x, vp.top + y);
    const a0 = under(30, 40);
    tool.applyZoom(2.5, 30, 40);
    const a1 = under(30, 40);
    const w0 = under(150, 20);
    tool.viewport.dispatchEvent(new WheelEvent('wheel', { deltaY: -100, ctrlKey: true, clientX: vp.left + 150, clientY: vp.top + 20, bubbles: true, cancelable: true }));
    const w1 = under(150, 20);
    const zoomed = tool.zoom;
    for (let i = 0; i < 60; i++) tool.applyZoom(1.25);
    const top = tool.zoom;
    for (let i = 0; i < 80; i++) tool.applyZoom(0.8);
    return { a0, a1, w0, w1, zoomed, top, bottom: tool.zoom };
  });
  for (const k of ['x', 'y']) {
    assert.ok(Math.abs(got.a0[k] - got.a1[k]) < 1e-6, 'applyZoom');
    assert.ok(Math.abs(got.w0[k] - got.w1[k]) < 1e-6, 'wheel');
  }
  assert.ok(Math.abs(got.zoomed - 2.75) < 1e-9);
  assert.deepEqual([got.top, got.bottom], [20, 0.1]);
}));

test('block arrows: in a 100 × 50 box the tip is the middle of the pointed edge, the head 40 % long, the body 30 % thick', () => withPage(async (page) => {
  const got = await page.evaluate(() => {
    const box = { x: 0, y: 0, w: 100, h: 50 };
    const geometry = Object.fromEntries(['arrow-right', 'arrow-left', 'arrow-up', 'arrow-down'].map((type) => {
      const pts = PaintKit.arrowPoints(type, box);
      const vertical = type === 'arrow-up' || type === 'arrow-down';
      const head = vertical ? Math.abs(pts[1][1] - pts[0][1]) : Math.abs(pts[1][0] - pts[0][0]);
      const body = vertical ? Math.abs(pts[2][0] - pts[5][0]) : Math.abs(pts[2][1] - pts[5][1]);
      return [type, { tip: pts[0], head, body, n: pts.length }];
    }));
    // Drawn into the image straight away without editable shapes.
    const tool = mk({ width: 120, height: 60 });
    tool.setTool('arrow-right');
    tool.setLineWidth(1);
    drag(tool, [[10, 5], [60, 30], [110, 55]]);
    return { geometry, filled: { head: px(tool, 100, 30)[3], body: px(tool, 30, 30)[3], beside: px(tool, 30, 12)[3] }, steps: tool.history.length };
  });
  assert.deepEqual(got.geometry, {
    'arrow-right': { tip: [100, 25], head: 40, body: 15, n: 7 },
    'arrow-left': { tip: [0, 25], head: 40, body: 15, n: 7 },
    'arrow-up': { tip: [50, 0], head: 20, body: 30, n: 7 },
    'arrow-down': { tip: [50, 50], head: 20, body: 30, n: 7 },
  });
  assert.deepEqual(got.filled, { head: 255, body: 255, beside: 0 });
  assert.equal(got.steps, 2);
}));

test('editable shapes: a click makes none, a drag an active one; handles dragged past the opposite edge keep 1 px and never flip', () => withPage(async (page) => {
  const got = await page.evaluate(() => {
    const tool = mk({ editableShapes: true });
    tool.setTool('rect');
    drag(tool, [[30, 30]]);
    const afterClick = tool.shapes.length;
    const cases = [['w', [20, 40], [150, 40]], ['e', [80, 40], [0, 40]], ['n', [50, 20], [50, 95]], ['se', [80, 60], [5, 5]]];
    const boxes = cases.map(([dir, from, to]) => {
      tool.shapes = [];
      tool.activeShape = null;
      drag(tool, [[20, 20], [80, 60]]);
      drag(tool, [from, to]);
      const { x, y, w, h } = tool.shapes[0];
      return [dir, { x, y, w, h }];
    });
    const brush = tool.history.length;
    tool.setTool('brush');
    drag(tool, [[190, 5], [195, 5]]);
    const image = px(tool, 20, 20)[3];
    return { afterClick, boxes: Object.fromEntries(boxes), active: tool.activeShape === null, image, snapshots: tool.history.length - brush };
  });
  assert.equal(got.afterClick, 0);
  assert.deepEqual(got.boxes, {
    w: { x: 79, y: 20, w: 1, h: 40 },
    e: { x: 20, y: 20, w: 1, h: 40 },
    n: { x: 20, y: 59, w: 60, h: 1 },
    se: { x: 20, y: 20, w: 1, h: 1 },
  });
  assert.equal(got.image, 0, 'a shape is no part of the image before baking');
  assert.equal(got.snapshots, 1);
}));

test('clipboard: the system copy is backed with white, the internal one keeps transparency and wins over the system clipboard', () => withPage(async (page) => {
  const got = await page.evaluate(async () => {
    const written = [];
    const sys = document.createElement('canvas');
    sys.width = 7; sys.height = 5;
    const sysBlob = await new Promise((r) => sys.toBlob(r, 'image/png'));
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: {
      write: async (items) => { written.push(await items[0].getType('image/png')); },
      read: async () => [{ types: ['text/plain', 'image/png'], getType: async () => sysBlob }],
    } });
    const tool = mk();
    await tool.paste();
    const fromSystem = { w: tool.floatingImageData.w, h: tool.floatingImageData.h };
    tool.setTool('select');
    drag(tool, [[0, 0], [10.6, 20.4]]);
    await tool.copySelection();
    const copied = notices().pop();
    await tool.paste();
    const pasted = tool.floatingImageData.canvas.getContext('2d').getImageData(2, 2, 1, 1).data[3];
    const sysPx = await decode(URL.createObjectURL(written[0]), 2, 2);
    return { fromSystem, copied, internal: { w: tool.floatingImageData.w, h: tool.floatingImageData.h }, pasted,
      system: { w: sysPx.w, h: sysPx.h, px: sysPx.px } };
  });
  assert.deepEqual(got.fromSystem, { w: 7, h: 5 });
  assert.equal(got.copied, '📄 コピーしました (他のアプリでも利用できます)');
  assert.deepEqual(got.internal, { w: 10, h: 20 });
  assert.equal(got.pasted, 0);
  assert.deepEqual(got.system, { w: 10, h: 20, px: [255, 255, 255, 255] });
}));

test('a lifted selection moved by pointer and arrow key is one snapshot at its commit, and undo brings back the canvas before the lift', () => withPage(async (page) => {
  const got = await page.evaluate(async () => {
    const tool = window.tool = mk({ defaultLineWidth: 4 });
    drag(tool, [[20, 20], [40, 20]]);
    const before = tool.canvas.toDataURL();
    const steps = tool.history.length;
    tool.setTool('select');
    drag(tool, [[10, 10], [50, 30]]);
    const tiny = mk();
    tiny.setTool('select');
    drag(tiny, [[5, 5], [5.5, 9]]);
    drag(tool, [[30, 20], [100, 60]]);
    key({ key: 'ArrowRight' });
    const floating = { x: tool.floatingImageData.x, y: tool.floatingImageData.y, hole: px(tool, 30, 20)[3], steps: tool.history.length - steps };
    drag(tool, [[190, 95]]);
    const committed = { moved: px(tool, 101, 60)[3], steps: tool.history.length - steps };
    tool.undo();
    return { tiny: tiny.selectionRect, floating, committed, before };
  });
  assert.equal(got.tiny, null);
  assert.deepEqual(got.floating, { x: 81, y: 50, hole: 0, steps: 0 });
  assert.deepEqual(got.committed, { moved: 255, steps: 1 });
  assert.equal(await settle(page, (u) => tool.canvas.toDataURL() === u, got.before), true);
}));

test('Apply checks the size fields: below 50 or beyond the engine a notice, the same size nothing, a new size after the question an empty canvas', () => withPage(async (page) => {
  const got = await page.evaluate(() => {
    const asked = [];
    window.confirm = (text) => { asked.push(text); return true; };
    const tool = window.tool = mk();
    drag(tool, [[5, 5], [30, 5]]);
    const [w, h] = document.querySelectorAll('.paint-status-input');
    const apply = document.querySelector('.paint-status-apply');
    const run = (wv, hv) => { w.value = wv; h.value = hv; apply.click(); return { n: notices().pop() || null, asked: asked.length, size: [tool.width, tool.height] }; };
    const rows = [run('49', '100'), run('abc', '100'), run('200', '100'), run('20000', '100'), run('300', '150')];
    return { rows, question: asked[0], cleared: px(tool, 10, 5)[3], canvas: [tool.canvas.width, tool.canvas.height] };
  });
  const minSize = 'サイズは50px以上にしてください';
  assert.deepEqual(got.rows.map((r) => r.size), [[200, 100], [200, 100], [200, 100], [200, 100], [300, 150]]);
  assert.deepEqual(got.rows.map((r) => r.asked), [0, 0, 0, 0, 1]);
  assert.deepEqual(got.rows.slice(0, 2).map((r) => r.n), [minSize, minSize]);
  assert.match(got.rows[3].n, /16000/);
  assert.equal(got.question, 'キャンバスを 300 × 150 にリサイズしますか？\n現在の内容は消去されます。');
  assert.deepEqual([got.cleared, got.canvas], [0, [300, 150]]);
  // Undo brings the old picture back at its own size in the top left corner.
  await page.evaluate(() => tool.undo());
  assert.equal(await settle(page, () => px(tool, 10, 5)[3] > 0), true);
  assert.deepEqual(await page.evaluate(() => [tool.width, px(tool, 250, 5)[3]]), [300, 0]);
}));

test('a resize handle dragged at zoom 2 grows the canvas by half the pointer movement and keeps the picture; a side stops at 50', () => withPage(async (page) => {
  const start = await page.evaluate(() => {
    const tool = window.tool = mk({ width: 120, height: 80 });
    tool.setTool('fill');
    drag(tool, [[5, 5]]);
    // Zoomed about the bottom right corner, so that its handle stays in sight.
    tool.applyZoom(2, 120, 80);
    window.centre = (name) => {
      const r = document.querySelector('.paint-resize-' + name).getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    };
    return { br: centre('br'), steps: tool.history.length };
  });
  await page.mouse.move(...start.br);
  await page.mouse.down();
  await page.mouse.move(start.br[0] + 50, start.br[1] + 50, { steps: 2 });
  await page.mouse.move(start.br[0] + 100, start.br[1] + 100, { steps: 2 });
  const during = await page.evaluate(() => ({ bitmap: tool.canvas.width, shown: tool.canvas.getBoundingClientRect().width, layer: tool.canvasWrap.style.width,
    fields: [...document.querySelectorAll('.paint-status-input')].map((i) => i.value), resizing: tool.wrapper.classList.contains('paint-resizing') }));
  await page.mouse.up();
  const grown = await page.evaluate((steps) => ({ size: [tool.width, tool.height, tool.canvas.width, tool.canvas.height],
    kept: px(tool, 119, 79), added: px(tool, 160, 120)[3], steps: tool.history.length - steps }), start.steps);
  assert.deepEqual(during, { bitmap: 120, shown: 240, layer: '170px', fields: ['170', '130'], resizing: true });
  assert.deepEqual(grown, { size: [170, 130, 170, 130], kept: [0, 0, 0, 255], added: 0, steps: 1 });

  const rm = await page.evaluate(() => { tool.resetTransform(); return centre('rm'); });
  await page.mouse.move(...rm);
  await page.mouse.down();
  await page.mouse.move(rm[0] - 600, rm[1], { steps: 3 });
  await page.mouse.up();
  assert.deepEqual(await page.evaluate(() => [tool.width, tool.height]), [50, 130]);
}));

test('images load without tainting the canvas: a readable source is drawn stretched, a source that forbids reading is refused with a message', () => withPage(async (page) => {
  const got = await page.evaluate(async (origin) => {
    const tool = mk({ width: 8, height: 4, editableShapes: true });
    tool.shapes.push({ type: 'rect', x: 1, y: 1, w: 2, h: 2, color: '#000', lineWidth: 1 });
    await tool.loadImage(origin + '/open.png');
    const open = { px: px(tool, 7, 3), shapes: tool.shapes.length, steps: tool.history.length };
    const before = tool.canvas.toDataURL();
    let refused = null;
    try { await tool.loadImage(origin + '/closed.png'); } catch (e) { refused = e.message; }
    let missing = null;
    try { await tool.loadImage(origin + '/missing.png'); } catch (e) { missing = e.message; }
    return { open, refused, missing, unchanged: tool.canvas.toDataURL() === before, readable: px(tool, 0, 0).length, steps: tool.history.length };
  }, origin(1));
  assert.deepEqual(got.open.px, [32, 64, 128, 255]);
  assert.deepEqual([got.open.shapes, got.open.steps], [0, 2]);
  assert.match(got.refused, /読み込めません/);
  assert.match(got.missing, /読み込めません/);
  assert.deepEqual([got.unchanged, got.readable, got.steps], [true, 4, 2]);
}, { at: origin(0), expected: /CORS policy|Failed to load resource/ }));

test('the image is encoded in the type of a file name or MIME type; JPEG is backed with white', () => withPage(async (page) => {
  const got = await page.evaluate(async () => {
    const names = ['a.png', 'photo.JPG', 'b.jpeg', 'c.webp', 'image/jpeg', 'notes.gif', ''];
    const types = names.map((n) => PaintLibrary.imageTypeOf(n));
    const tool = mk({ width: 60, height: 50 });
    const jpeg = tool.getImageData('photo.jpg');
    const blobs = await Promise.all(['x.jpg', 'image/webp', 'image/png'].map((n) => tool.getImageBlob(n)));
    const bytes = await Promise.all(blobs.map(async (bl) => [...new Uint8Array(await bl.slice(0, 4).arrayBuffer())]));
    return { types, jpeg: jpeg.slice(0, 15), white: (await decode(jpeg, 5, 5)).px.slice(0, 3).every((v) => v > 250), blobTypes: blobs.map((x) => x.type), bytes };
  });
  assert.deepEqual(got.types, ['image/png', 'image/jpeg', 'image/jpeg', 'image/webp', 'image/jpeg', 'image/png', 'image/png']);
  assert.equal(got.jpeg, 'data:image/jpeg');
  assert.equal(got.white, true);
  assert.deepEqual(got.blobTypes, ['image/jpeg', 'image/webp', 'image/png']);
  assert.deepEqual(got.bytes.map((b) => b.slice(0, 2)), [[0xff, 0xd8], [0x52, 0x49], [0x89, 0x50]]);
}));

test('saveOverwrite asks for a file once, then writes to it silently in the type of its name; a cancelled picker says nothing', () => withPage(async (page) => {
  const got = await page.evaluate(async () => {
    const written = [];
    let asked = 0;
    let answer = () => ({ name: 'photo.jpg', createWritable: async () => ({ write: async (blob) => written.push(blob.type), close: async () => {} }) });
    window.showSaveFilePicker = async () => { asked++; return answer(); };
    const tool = mk();
    const results = [await tool.saveOverwrite(), await tool.saveOverwrite()];
    const saved = notices();
    const askedOnce = asked;
    const quiet = mk();
    answer = () => { throw new DOMException('cancelled', 'AbortError'); };
    const cancelled = await quiet.saveOverwrite();
    const afterCancel = notices().length;
    answer = () => { throw new Error('disk full'); };
    const failed = await quiet.saveOverwrite();
    return { results, asked: askedOnce, written, saved, cancelled, afterCancel, failed, last: notices().pop() };
  });
  assert.deepEqual(got.results, [true, true]);
  assert.equal(got.asked, 1);
  assert.deepEqual(got.written, ['image/jpeg', 'image/jpeg']);
  assert.deepEqual(got.saved, ['✅ 保存しました', '✅ 保存しました']);
  assert.deepEqual([got.cancelled, got.afterCancel, got.failed, got.last], [false, 2, false, '保存中にエラーが発生しました']);
}, { expected: /disk full|saveOverwrite/ }));

test('the status bar\'s save bakes the shapes and commits a floating selection and an open text box before handing over the image', () => withPage(async (page) => {
  const got = await page.evaluate(async () => {
    let saved = null;
    const tool = mk({ editableShapes: true, actionButtons: { onSave: (url) => { saved = url; }, onCancel: () => { saved = 'cancel'; } } });
    shapeAndFloatingLift(tool);
    tool.setFontSize(16);
    tool.setTool('text');
    drag(tool, [[60, 70]]);
    tool.textEditor.textContent = 'Hi';
    document.querySelector('.paint-status-save').click();
    const img = await Promise.all([[120, 25], [30, 70], [30, 20]].map(([x, y]) => decode(saved, x, y)));
    return { type: saved.slice(0, 15), shape: img[0].px[3], moved: img[1].px[3], hole: img[2].px[3], text: tool.history.length,
      left: { shapes: tool.shapes.length, floating: tool.isFloating, box: tool.textEditor.style.display } };
  });
  assert.equal(got.type, 'data:image/png;');
  assert.deepEqual([got.shape, got.moved, got.hole], [255, 255, 0]);
  assert.deepEqual(got.left, { shapes: 0, floating: false, box: 'none' });
}));

test('saveOverwrite and downloadImage bake editable shapes and commit a lifted selection first', () => withPage(async (page) => {
  const got = await page.evaluate(async () => {
    const out = {};
    for (const way of ['saveOverwrite', 'downloadImage']) {
      let blob = null;
      window.showSaveFilePicker = async () => ({ name: 'a.png', createWritable: async () => ({ write: async (b) => { blob = b; }, close: async () => {} }) });
      const tool = mk({ editableShapes: true });
      shapeAndFloatingLift(tool);
      let url;
      if (way === 'saveOverwrite') {
        await tool.saveOverwrite();
        url = URL.createObjectURL(blob);
      } else {
        const click = HTMLAnchorElement.prototype.click;
        HTMLAnchorElement.prototype.click = function () { url = this.href; };
        try { tool.downloadImage('a.png'); } finally { HTMLAnchorElement.prototype.click = click; }
      }
      const img = await Promise.all([[120, 25], [30, 70], [30, 20]].map(([x, y]) => decode(url, x, y)));
      out[way] = img.map((d) => d.px[3]);
    }
    return out;
  });
  // The shape's edge, the moved selection, and no hole where it was lifted.
  assert.deepEqual(got, { saveOverwrite: [255, 255, 0], downloadImage: [255, 255, 0] });
}));

test('toolbar and status bar: 23 items in seven groups, hidden items leave the separators, the action buttons as asked', () => withPage(async (page) => {
  const got = await page.evaluate(() => {
    const count = (tool) => ({
      controls: tool.wrapper.querySelectorAll('.paint-toolbar > :not(.paint-v-separator)').length,
      separators: tool.wrapper.querySelectorAll('.paint-v-separator').length,
      actions: [...tool.wrapper.querySelectorAll('.paint-status-cancel, .paint-status-save')].map((b) => b.textContent),
      status: !!tool.wrapper.querySelector('.paint-statusbar'),
    });
    const full = mk({ toolbar: true, actionButtons: {} });
    const trimmed = mk({ toolbar: true, toolbarItems: { savePng: false, save: false, close: false, zoom: false, undo: false, redo: false }, actionButtons: { cancelText: false, saveText: '決定' } });
    const bare = mk({ statusBar: false, actionButtons: {} });
    return { full: count(full), trimmed: count(trimmed), bare: count(bare),
      active: [...full.wrapper.querySelectorAll('.paint-active')].map((b) => b.dataset.tool) };
  });
  // 23 items; zoom is three buttons, so 25 controls.
  assert.deepEqual(got.full, { controls: 25, separators: 6, actions: ['キャンセル', '保存'], status: true });
  assert.deepEqual(got.trimmed, { controls: 18, separators: 6, actions: ['決定'], status: true });
  assert.deepEqual(got.bare, { controls: 0, separators: 0, actions: [], status: false });
  assert.deepEqual(got.active, ['brush']);
}));

test('keys: the text box keeps its spaces and blank text draws nothing; Delete removes the active shape; a page field keeps its keys until the canvas is pressed', () => withPage(async (page) => {
  await page.evaluate(() => {
    window.tool = mk({ editableShapes: true });
    const field = document.createElement('input');
    field.id = 'field';
    document.body.appendChild(field);
    tool.setTool('text');
    drag(tool, [[10, 10]]);
  });
  await settle(page, () => document.activeElement === tool.textEditor);
  await page.keyboard.type('   ');
  const blank = await page.evaluate(() => {
    const state = { text: tool.textEditor.textContent, space: tool.isSpacePressed };
    drag(tool, [[10, 60]]);
    return { ...state, steps: tool.history.length, ink: px(tool, 12, 12)[3] };
  });
  assert.deepEqual(blank, { text: '   ', space: false, steps: 1, ink: 0 });
  await settle(page, () => document.activeElement === tool.textEditor);
  await page.keyboard.type('H');
  await page.keyboard.press('Enter');
  await page.keyboard.type('H');
  const typed = await page.evaluate(() => {
    tool.setTool('rect');
    const ink = (y0) => { let n = 0; for (let y = y0; y < y0 + 20; y++) for (let x = 10; x < 25; x++) n += px(tool, x, y)[3] > 0; return n > 0; };
    return { steps: tool.history.length, lines: [ink(60), ink(84)] };
  });
  assert.deepEqual(typed, { steps: 2, lines: [true, true] });

  const shapes = await page.evaluate(() => {
    drag(tool, [[100, 10], [150, 40]]);
    document.getElementById('field').focus();
    key({ key: 'Delete' });
    const whileField = tool.shapes.length;
    drag(tool, [[180, 80]]);
    drag(tool, [[120, 20]]);
    const focusTaken = document.activeElement === tool.wrapper;
    key({ key: 'Delete' });
    tool.undo();
    return { whileField, focusTaken, after: tool.shapes.length, active: tool.activeShape };
  });
  assert.deepEqual(shapes, { whileField: 1, focusTaken: true, after: 0, active: null });
}));

test('a destroyed or removed tool takes no more keys, releases or pastes from the page', () => withPage(async (page) => {
  const got = await page.evaluate(() => {
    // A tool with a stroke and a selection, ended by `end`, then Ctrl+Z, C, V.
    const run = (end) => {
      const tool = mk();
      drag(tool, [[10, 10], [30, 10]]);
      tool.setTool('select');
      drag(tool, [[0, 0], [40, 20]]);
      end(tool);
      const seen = ['z', 'c', 'v'].map((k) => {
        const e = new KeyboardEvent('keydown', { key: k, ctrlKey: true, bubbles: true, cancelable: true });
        window.dispatchEvent(e);
        return e.defaultPrevented;
      });
      const paste = new Event('paste', { bubbles: true, cancelable: true });
      paste.clipboardData = { items: [{ type: 'image/png', getAsFile: () => new Blob([], { type: 'image/png' }) }] };
      window.dispatchEvent(paste);
      const out = { seen, paste: paste.defaultPrevented, step: tool.historyStep, clip: !!tool.clipboardData, listeners: tool._listeners.length };
      tool.destroy();
      return out;
    };
    return { live: run(() => {}), destroyed: run((t) => t.destroy()), removed: run((t) => t.wrapper.remove()),
      left: document.querySelectorAll('.paint-wrapper').length };
  });
  assert.deepEqual(got.live, { seen: [true, true, true], paste: true, step: 0, clip: true, listeners: got.live.listeners });
  assert.deepEqual(got.destroyed, { seen: [false, false, false], paste: false, step: 1, clip: false, listeners: 0 });
  assert.deepEqual({ ...got.removed, listeners: 0 }, { seen: [false, false, false], paste: false, step: 1, clip: false, listeners: 0 });
  assert.equal(got.left, 0);
}));

test('the demonstration page loads the scripts the tool needs and embeds it three ways', async () => {
  const listed = [...readFileSync(new URL('paint.html', SRC), 'utf8').matchAll(/<script src="([^"]+)"/g)].map((m) => m[1]);
  assert.deepEqual(listed, [...scripts('base', 'color', 'paint'), 'js/paint/paint_demo.js']);
  const { page, context, errors } = await b.openPage({ path: 'paint.html', timeout: 90000 });
  try {
    const wrappers = () => page.evaluate(() => document.querySelectorAll('.paint-wrapper').length);
    assert.equal(await wrappers(), 2);
    await page.click('#demo-controls [data-tool="fill"]');
    assert.equal(await page.evaluate(() => document.querySelector('#demo-custom .paint-overlay-canvas').style.cursor), 'cell');
    await page.click('#demo-open');
    assert.equal(await wrappers(), 3);
    await page.click('#demo-popup .paint-status-save');
    const after = await page.evaluate(() => ({ src: document.getElementById('demo-result').src.slice(0, 15), hidden: document.getElementById('demo-popup').hidden }));
    assert.deepEqual(after, { src: 'data:image/png;', hidden: true });
    assert.equal(await wrappers(), 2);
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('on the application page Ctrl+Z undoes the open paint tool, not the source behind it, and the source again once the tool is gone', async () => {
  const { page, context, errors } = await openSplitAppPage(b);
  try {
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' typed');
    const typed = await page.evaluate(() => getEditorText());
    await page.evaluate(() => {
      const box = document.createElement('div');
      box.style.cssText = 'position:fixed;left:0;top:0;z-index:100000';
      document.body.appendChild(box);
      window.tool = new PaintLibrary({ container: box, width: 200, height: 100 });
      const r = tool.canvasWrap.getBoundingClientRect();
      const at = (x) => ({ clientX: r.left + x, clientY: r.top + 50, bubbles: true, cancelable: true });
      tool.overlayCanvas.dispatchEvent(new MouseEvent('mousedown', at(10)));
      window.dispatchEvent(new MouseEvent('mouseup', at(90)));
    });
    await page.keyboard.press('Control+z');
    const open = await page.evaluate(() => ({ step: tool.historyStep, text: getEditorText() }));
    assert.deepEqual(open, { step: 0, text: typed });
    await page.evaluate(() => tool.destroy());
    await page.click('.cm-content');
    await page.keyboard.press('Control+z');
    assert.equal(await settle(page, (t) => getEditorText() !== t, typed), true);
    assert.deepEqual(await page.evaluate(() => tool.historyStep), 0);
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});
