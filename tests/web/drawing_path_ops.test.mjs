// Mirroring, marquee selection and the paper's proxy on an open drawing of the
// application page, with the real pointer and keys: a flip from the
// path-operation toolbar is one undo step (tool shapes keep a mirror
// transform, plain SVG has it written into its coordinates); the marquee's
// gestures as one table; the selected paper shows its outline only at any
// zoom, and its frame, root size and view box follow the proxy's height with
// the paper's own width.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { pressPathOp } from './drawing_pathop_toolbar.mjs';
import { openDrawingEditorPage, loadDocument, openDrawing, untilInitialised, untilUnlocked, sourceText, undoDepth,
  sourceUndo, markdown, settle, skipWithoutEditor } from './drawing_editor_page.mjs';

let b; let page; let errors;
before(async () => {
  if (skipWithoutEditor) return;
  ({ b, page, errors } = await openDrawingEditorPage());
  // A preview pane as wide as the preview, shown at its own size: one unit of
  // an 820-wide paper is one screen pixel.
  await page.setViewportSize({ width: 2000, height: 800 });
});
after(async () => { await b?.close(); });

let runs = 0;
async function open(paper, body) {
  runs += 1;
  await loadDocument(page, markdown('# A', '', [`<svg ${paper} data-run="${runs}">`, ...body, '</svg>'], ''));
  await openDrawing(page, 0);
  await untilInitialised(page);
  await untilUnlocked(page);
  await page.evaluate(() => {
    AppState.config.svgGridSnap = 'never';
    // The canvas's origin on a whole pixel, so that pointer positions are whole units.
    const e = currentEditingSVG;
    const m = e.draw.node.getScreenCTM();
    e.container.style.transform = `translate(${Math.round(m.e) - m.e}px, ${Math.round(m.f) - m.f}px)`;
  });
}

const paperOf = (w, h) => `width="${w}" height="${h}" viewBox="0 0 ${w} ${h}" data-paper-width="${w}" data-paper-height="${h}"`;

const screenOf = (x, y) => page.evaluate(([px, py]) => {
  const m = currentEditingSVG.draw.node.getScreenCTM();
  return [m.a * px + m.c * py + m.e, m.b * px + m.d * py + m.f];
}, [x, y]);

async function click(x, y, keys = []) {
  const [sx, sy] = await screenOf(x, y);
  for (const k of keys) await page.keyboard.down(k);
  await page.mouse.click(sx, sy);
  for (const k of keys) await page.keyboard.up(k);
}

const selectedIds = () => page.evaluate(() => Array.from(currentEditingSVG.selectedElements, (w) => w.node.id).sort());

test('a flip from the path-operation toolbar is one undo step; tool shapes keep a mirror, plain paths are rewritten',
  { skip: skipWithoutEditor }, async () => {
    await open(paperOf(820, 400), ['<rect id="r" data-tool-id="rect" x="140" y="140" width="60" height="40" fill="#ccc"/>',
      '<path id="p" d="M 250 140 L 310 140 L 310 180 Z" fill="#999"/>']);
    await click(170, 160);
    await click(300, 150, ['Shift']);
    assert.deepEqual(await selectedIds(), ['p', 'r']);
    const before = await sourceText(page);
    const depth = await undoDepth(page);
    await pressPathOp(page, 'flipHorizontal');
    await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth);
    await untilUnlocked(page);
    const text = await sourceText(page);
    // Mirrored about x = 225, the centre of the union of both boxes.
    assert.match(text, /<rect id="r"[^>]*transform="matrix\(-1,0,0,1,450,0\)"/);
    assert.match(text, /<path id="p" d="M 200 140 L 140 140 L 140 180 Z"/);
    assert.doesNotMatch(text, /<path id="p"[^>]*transform/);
    assert.match(text, /<path id="p"[^>]*data-poly-points="M200,140 140,140 140,180"/);
    assert.equal(await undoDepth(page), depth + 1, 'one undo step');
    await sourceUndo(page);
    assert.equal(await sourceText(page), before);

    // A vertical flip of one rotated tool shape mirrors it about its own centre.
    await open(paperOf(820, 400), ['<rect id="r" data-tool-id="rect" x="140" y="140" width="60" height="40" transform="rotate(30 170 160)"/>']);
    await click(170, 160);
    const depth2 = await undoDepth(page);
    await pressPathOp(page, 'flipVertical');
    await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth2);
    const centre = await page.evaluate(() => {
      const n = document.getElementById('r');
      const m = n.getCTM(); const root = n.ownerSVGElement.getCTM().inverse().multiply(m);
      const b = n.getBBox(); const p = new DOMPoint(b.x + b.width / 2, b.y + b.height / 2).matrixTransform(root);
      return [Math.round(p.x * 100) / 100, Math.round(p.y * 100) / 100, Math.sign(root.a * root.d - root.b * root.c)];
    });
    assert.deepEqual(centre, [170, 160, -1], 'stays in place, mirrored');
    assert.deepEqual(errors, []);
  });

// The marquee's shapes: a large background, two small shapes on it, a group
// of two and a shape on the row below.
const SHAPES = [
  '<rect id="big" data-tool-id="rect" x="120" y="120" width="300" height="200" fill="#eee"/>',
  '<rect id="a" data-tool-id="rect" x="140" y="140" width="40" height="40" fill="#c00"/>',
  '<rect id="b" data-tool-id="rect" x="200" y="140" width="40" height="40" fill="#0c0"/>',
  '<g id="g"><rect id="c" x="300" y="140" width="40" height="40"/><rect id="d" x="360" y="140" width="20" height="20"/></g>',
];
const PAPER_SPOT = [700, 380];

// [name, clicks first ([x, y, Shift]), press point, pointer path, keys, button,
//  selection at the press (or null), marquee drawn, selection after (or null), big's x afterwards (or null)]
const GESTURES = [
  ['nothing selected: Shift+drag on a large shape draws a marquee and does not move it',
    [], [130, 130], [[160, 150], [245, 185]], ['Shift'], 'left', null, true, ['a', 'b'], '120'],
  ['nothing selected: Shift+click on a shape selects it', [], [160, 160], [], ['Shift'], 'left', null, false, ['a'], '120'],
  ['a movement of 2 pixels is a click', [], [160, 160], [[162, 160]], ['Shift'], 'left', null, false, ['a'], '120'],
  ['two selected: Shift+press on one deselects it at once, a still release keeps the other',
    [[160, 160, false], [130, 130, true]], [130, 130], [], ['Shift'], 'left', ['a'], false, ['a'], '120'],
  ['two selected: Shift+press on one and a drag replaces the selection with the marquee\'s',
    [[160, 160, false], [130, 130, true]], [130, 130], [[200, 150], [245, 185]], ['Shift'], 'left', ['a'], true, ['a', 'b'], '120'],
  ['one selected: Shift+click on another adds it and draws no marquee', [[160, 160, false]], [220, 160], [], ['Shift'], 'left',
    null, false, ['a', 'b'], '120'],
  ['a shape whose edge lies on the marquee\'s edge is inside; one half inside is not',
    [], [130, 130], [[170, 170], [220, 180]], ['Shift'], 'left', null, true, ['a'], '120'],
  ['a group is selected whole only', [], [290, 130], [[330, 150], [385, 185]], ['Shift'], 'left', null, true, ['g'], '120'],
  ['a group half inside is not selected', [], [290, 130], [[330, 150], [350, 185]], ['Shift'], 'left', null, true, [], '120'],
  ['Ctrl+Shift+drag draws no marquee', [], [130, 130], [[245, 185]], ['Control', 'Shift'], 'left', null, false, null, null],
  ['a middle-button drag draws no marquee', [], [130, 130], [[245, 185]], ['Shift'], 'middle', null, false, null, null],
  ['Space+Shift+drag pans and draws no marquee', [[...PAPER_SPOT, false]], [130, 130], [[245, 185]], ['Space', 'Shift'], 'left',
    null, false, null, '120'],
  ['Shift+drag on the empty paper starts the palette\'s lasso, not the marquee', [], PAPER_SPOT, [[650, 350], [640, 340]],
    ['Shift'], 'left', null, false, [], '120'],
];

test('marquee selection: the gestures', { skip: skipWithoutEditor }, async () => {
  for (const [name, clicks, at, path, keys, button, atPress, drawn, after, bigX] of GESTURES) {
    await open(paperOf(820, 400), SHAPES);
    for (const [x, y, shift] of clicks) await click(x, y, shift ? ['Shift'] : []);
    const [sx, sy] = await screenOf(...at);
    await page.mouse.move(sx, sy);
    for (const k of keys) await page.keyboard.down(k);
    await page.mouse.down({ button });
    if (atPress) assert.deepEqual(await selectedIds(), atPress, name + ': at the press');
    let seen = false;
    for (const [x, y] of path) {
      const [px, py] = await screenOf(x, y);
      await page.mouse.move(px, py, { steps: 2 });
      seen = seen || await page.evaluate(() => !!document.querySelector('.svg-marquee-selection'));
    }
    await page.mouse.up({ button });
    for (const k of [...keys].reverse()) await page.keyboard.up(k);
    await untilUnlocked(page);
    assert.equal(seen, drawn, name + ': marquee drawn');
    assert.equal(await page.evaluate(() => document.querySelectorAll('.svg-marquee-selection').length), 0, name + ': marquee gone');
    if (after) assert.deepEqual(await selectedIds(), after, name);
    if (bigX !== null) assert.equal(await page.evaluate(() => document.getElementById('big').getAttribute('x')), bigX, name + ': big stays');
  }
  assert.deepEqual(errors, []);
});

// The paper's state: frame, proxy, root and view box sizes, and whether any
// handle of the selected paper is shown.
const paperState = () => page.evaluate(() => {
  const e = currentEditingSVG;
  const attrs = (n, names) => names.map((k) => Number(n.getAttribute(k)));
  const root = e.draw.node;
  const group = root.querySelector('.svg-select-group-canvas');
  const shown = (n) => { const cs = getComputedStyle(n); const r = n.getBoundingClientRect();
    return cs.display !== 'none' && cs.visibility !== 'hidden' && Number(cs.opacity) > 0 && r.width > 0; };
  const outline = group && group.querySelector('.svg_select_shape');
  return {
    border: attrs(e.canvasBorder.node, ['width', 'height']), proxy: attrs(e.canvasProxy.node, ['width', 'height']),
    root: [...attrs(root, ['width', 'height']), root.getAttribute('data-paper-height')],
    viewBox: root.getAttribute('viewBox').split(' ').slice(2).map((v) => Math.round(Number(v) * 1000) / 1000),
    baseHeight: e.baseHeight,
    handles: group ? Array.from(group.querySelectorAll('*')).filter((n) => n !== outline && shown(n)).length : -1,
    outline: !!outline && outline.getBBox().width,
  };
});

// Sets the proxy's height as the paper height resizer does and lets the proxy's
// wrapper bring the paper in step.
const resizeProxy = (h) => page.evaluate((height) => {
  const e = currentEditingSVG;
  e.canvasProxy.node.setAttribute('height', String(height));
  e.canvasProxy.remember('_shapeInstance').updateCanvasUI(true);
}, h);

// The proxy resized until the frame follows: an echo of an earlier write-back
// may still put the stored paper back once, and the resize is then made again.
async function resizeProxyUntil(height, frameHeight) {
  for (let tries = 0; ; tries++) {
    await resizeProxy(height);
    const state = await paperState();
    if (state.border[1] === frameHeight || tries >= 20) return state;
    await untilUnlocked(page);
  }
}

async function wheelZoom(dy) {
  const z = await page.evaluate(() => currentEditingSVG.zoom);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, dy);
  await page.keyboard.up('Control');
  await settle(page, (z0) => currentEditingSVG.zoom !== z0, z);
}

test('the selected paper: outline only at any zoom, frame and root following the proxy', { skip: skipWithoutEditor }, async () => {
  await page.evaluate(() => { AppState.config.previewWidth = 820; });
  await open(paperOf(820, 300), []);
  await click(600, 250);
  assert.equal(await page.evaluate(() => currentEditingSVG.selectedElements.has(currentEditingSVG.canvasProxy)), true);
  await resizeProxy(492);
  const [cx, cy] = await screenOf(400, 200);
  await page.mouse.move(cx, cy);
  for (const [zoom, wheel] of [[100, 0], [110, -100], [121, -100], [108.9, 100]]) {
    if (wheel) {
      await wheelZoom(wheel);
      await settle(page, (z) => Math.abs(currentEditingSVG.zoom - z) < 0.01, zoom);
    }
    const f = 100 / (await page.evaluate(() => currentEditingSVG.zoom));
    const s = await paperState();
    assert.deepEqual({ ...s, viewBox: null, outline: s.outline > 0 }, { border: [820, 500], proxy: [812, 492], root: [820, 500, '500'],
      viewBox: null, baseHeight: 500, handles: 0, outline: true }, `zoom ${zoom}`);
    assert.deepEqual(s.viewBox, [820 * f, 500 * f].map((v) => Math.round(v * 1000) / 1000), `zoom ${zoom}: view box`);
  }

  // A paper twice as wide as the preview keeps its own width in frame and proxy.
  await open(paperOf(1640, 500), []);
  const [text, depth] = [await sourceText(page), await undoDepth(page)];
  await click(1500, 450);
  const wide = await paperState();
  assert.deepEqual([wide.border, wide.proxy, wide.root, wide.handles], [[1640, 500], [1632, 492], [820, 250, '500'], 0]);
  assert.ok(Math.abs(wide.outline - 1632) < 1, 'the outline spans the proxy');
  await untilUnlocked(page);
  assert.deepEqual([await sourceText(page), await undoDepth(page)], [text, depth], 'selecting the paper writes nothing');
  const taller = await resizeProxyUntil(992, 1000);
  assert.deepEqual([taller.border, taller.proxy, taller.root, taller.baseHeight, taller.viewBox],
    [[1640, 1000], [1632, 992], [820, 500, '1000'], 1000, [1640, 1000]]);
  // A proxy without height still leaves a visible frame.
  assert.deepEqual((await resizeProxyUntil(0, 10)).border, [1640, 10]);
  assert.deepEqual(errors, []);
});
