// The drawing palette and its tools on the application page, with real
// pointer input on an open drawing: the palette's buttons, what each tool
// places on a click and on a drag, the size threshold at two zooms, Shift
// keeping a tool, the lasso from the background, the text and container
// tools, and each drawn element as one undo step of the source.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, loadDocument, openDrawing, untilInitialised, untilUnlocked, sourceText, undoDepth,
  markdown, settle, skipWithoutEditor as skip } from './drawing_editor_page.mjs';

let ctx;
before(async () => {
  if (skip) return;
  ctx = await openDrawingEditorPage();
  // a window where the preview pane is as wide as the preview, which is then
  // shown at its own size (a narrower pane shows it scaled down)
  await ctx.page.setViewportSize({ width: 2000, height: 800 });
});
after(async () => { await ctx?.b.close(); });

// As wide as the preview's drawings, so one unit is one screen pixel at 100 %.
const PAPER = 'width="820" height="400" viewBox="0 0 820 400" data-paper-width="820" data-paper-height="400"';

// Each document's drawing has a text of its own, so no earlier rendering of
// the same text (and canvas) is taken up again.
let opened = 0;
async function openWith(page, body = []) {
  // The last edit's write-back ends before the next document comes in.
  await untilUnlocked(page);
  opened += 1;
  await loadDocument(page, markdown('# A', '', [`<svg id="doc${opened}" ${PAPER}>`, ...body, '</svg>'], ''));
  await openDrawing(page, 0);
  await untilInitialised(page);
  // Pointer positions are whole pixels: put the drawing's origin on one.
  await page.evaluate(() => {
    const e = currentEditingSVG;
    const m = e.draw.node.getScreenCTM();
    e.container.style.transform = `translate(${Math.round(m.e) - m.e}px, ${Math.round(m.f) - m.f}px)`;
  });
}

// Client coordinates of a drawing point.
const screen = (page, x, y) => page.evaluate(([px, py]) => {
  const m = currentEditingSVG.draw.node.getScreenCTM();
  return { x: m.a * px + m.c * py + m.e, y: m.b * px + m.d * py + m.f };
}, [x, y]);

async function pick(page, tool) {
  await page.evaluate((id) => SVGToolbar.setTool(id), tool);
}

// A press at `from`, moves through `path` and a release at the last point, all in drawing units.
async function stroke(page, from, ...path) {
  const a = await screen(page, ...from);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  for (const p of path) {
    const s = await screen(page, ...p);
    await page.mouse.move(s.x, s.y, { steps: 2 });
  }
  await page.mouse.up();
}

// The drawing's own elements (no overlays), as tag and the asked attributes.
const drawn = (page, attrs = []) => page.evaluate((names) => [...currentEditingSVG.draw.node.children]
  .filter((n) => !isSVGInternalElement(n) && ![...n.classList].some((c) => /^svg[_-]select|^svg-lasso-rect$/.test(c)))
  .map((n) => Object.fromEntries([['tag', n.localName], ...names.map((a) => [a, n.getAttribute(a)])])), attrs);

// Shift held or let go: the key itself, and the edit record's flag as the
// edit's key monitor keeps it (set here too where no monitor is bound).
async function shift(page, down) {
  await (down ? page.keyboard.down('Shift') : page.keyboard.up('Shift'));
  await page.evaluate((on) => { currentEditingSVG.isShiftPressed = on; }, down);
}

const state = (page) => page.evaluate(() => ({ tool: SVGToolbar.currentTool, selected: currentEditingSVG.selectedElements.size,
  busy: !!currentEditingSVG._isOperationInProgress }));

test('the palette: seventeen buttons in order, later tools chosen without drawing, no dialog for select, lasso and elbow', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page);
  const got = await page.evaluate(() => {
    const bar = document.getElementById('svg-main-toolbar');
    const buttons = [...bar.querySelectorAll('[data-tool]')];
    return { ids: buttons.map((b) => b.dataset.tool), active: buttons.filter((b) => b.classList.contains('active')).map((b) => b.dataset.tool),
      capsule: buttons[5].title, container: buttons[16].title, pinned: bar.classList.contains('is-pinned'),
      map: Object.keys(SVGToolbar.toolMap).sort(), key: SVGToolbar.toolDefaultsKey, sizes: SVGToolbar.defaultSizes.capsule };
  });
  assert.deepEqual(got.ids, ['select', 'lasso', 'rect', 'circle', 'rounded', 'capsule', 'triangle', 'star', 'polygon', 'line', 'arrow',
    'polyline_arrow', 'orthogonal_line', 'freehand', 'bubble', 'text', 'container']);
  assert.deepEqual(got.active, ['select']);
  assert.equal(got.capsule, 'カプセル', 'the Japanese table has a capsule entry');
  assert.equal(got.container, 'コンテナ');
  assert.equal(got.pinned, true);
  // the palette's tools, the six block arrows their toolbar puts into the map, and the airbrush of its toolbar
  assert.deepEqual(got.map, ['airbrush', 'arrow', 'bubble', 'capsule', 'circle', 'container', 'curved_arrow', 'curved_both_arrow', 'freehand',
    'gradient_add', 'lasso',
    'line', 'orthogonal_line', 'polygon', 'polyline_arrow', 'rect', 'rounded', 'select', 'star', 'straight_arrow', 'straight_both_arrow',
    'text', 'triangle', 'uturn_arrow', 'uturn_both_arrow']);
  assert.equal(got.key, 'orvane_svgToolDefaults');
  assert.deepEqual(got.sizes, { w: 120, h: 40 });

  await page.click('#svg-main-toolbar [data-tool="line"]');
  assert.equal((await state(page)).tool, 'line');
  // The gradient colour tool places strokes only inside the gradient edit mode.
  await pick(page, 'gradient_add');
  await stroke(page, [100, 200], [200, 250]);
  assert.deepEqual(await drawn(page), [], 'outside the gradient edit mode it draws nothing');
  assert.deepEqual(await state(page), { tool: 'gradient_add', selected: 0, busy: false }, 'and leaves no operation running');
  for (const id of ['select', 'lasso', 'orthogonal_line']) {
    await page.click(`#svg-main-toolbar [data-tool="${id}"]`, { button: 'right' });
    assert.equal(await page.$('.svg-property-dialog'), null, id);
  }
  await page.click('#svg-main-toolbar [data-tool="star"]', { button: 'right' });
  assert.equal(await page.evaluate(() => document.querySelector('.svg-property-dialog h3').textContent), '星型 初期設定');
  await page.click('.svg-property-dialog .svg-prop-cancel');
  assert.deepEqual(errors, []);
});

test('clicks and drags place each shape where its tool computes it, each one undo step', { skip }, async () => {
  const { page, errors } = ctx;
  const CASES = [
    // [tool, press, path, attributes, expected element]
    ['rect', [200, 200], [[201, 201]], ['x', 'y', 'width', 'height', 'data-tool-id', 'vector-effect'],
      { tag: 'rect', x: '150', y: '150', width: '100', height: '100', 'data-tool-id': 'rect', 'vector-effect': 'non-scaling-stroke' }],
    ['rect', [100, 150], [[140, 200], [160, 230]], ['x', 'y', 'width', 'height'], { tag: 'rect', x: '100', y: '150', width: '60', height: '80' }],
    ['capsule', [200, 200], [], ['x', 'y', 'width', 'height', 'rx'], { tag: 'rect', x: '140', y: '180', width: '120', height: '40', rx: '20' }],
    ['rounded', [100, 150], [[130, 180], [160, 200]], ['width', 'rx'], { tag: 'rect', width: '60', rx: '10' }],
    ['circle', [100, 150], [[130, 180], [140, 170]], ['cx', 'cy', 'rx', 'ry'], { tag: 'ellipse', cx: '120', cy: '160', rx: '20', ry: '10' }],
    ['triangle', [100, 150], [[130, 180], [160, 190]], ['points'], { tag: 'polygon', points: '130,150 100,190 160,190' }],
    ['polygon', [200, 200], [], ['data-sides', 'data-radius'], { tag: 'polygon', 'data-sides': '6', 'data-radius': '50' }],
    ['bubble', [200, 200], [[195, 195], [190, 190]], ['data-width', 'data-height', 'data-rect-x', 'data-rect-y', 'data-tail-side'],
      { tag: 'path', 'data-width': '70', 'data-height': '50', 'data-rect-x': '190', 'data-rect-y': '190', 'data-tail-side': 'bottom' }],
    ['bubble', [200, 200], [], ['data-width', 'data-height', 'data-rect-x', 'data-rect-y'],
      { tag: 'path', 'data-width': '120', 'data-height': '80', 'data-rect-x': '140', 'data-rect-y': '160' }],
  ];
  for (const [tool, from, path, attrs, want] of CASES) {
    await openWith(page);
    const depth = await undoDepth(page);
    await pick(page, tool);
    await stroke(page, from, ...path);
    assert.deepEqual(await drawn(page, attrs), [want], `${tool} ${JSON.stringify(path)}`);
    assert.deepEqual(await state(page), { tool: 'select', selected: 1, busy: false }, tool);
    await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth);
    assert.equal(await undoDepth(page), depth + 1, tool + ': one undo step');
    await untilUnlocked(page);
    assert.match(await sourceText(page), new RegExp(`<${want.tag} [^>]*data-tool-id="${tool}"`));
  }
  assert.deepEqual(errors, []);
});

test('a star of radius 40 has ten points around the press; Shift squares a circle but not a rectangle', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page);
  await pick(page, 'star');
  await stroke(page, [200, 200], [220, 200], [200, 240]);
  const star = await page.evaluate(() => {
    const el = currentEditingSVG.draw.node.querySelector('polygon');
    const pts = el.getAttribute('points').trim().split(/\s+/).map((p) => p.split(',').map(Number));
    const xs = pts.map((p) => p[0]); const ys = pts.map((p) => p[1]);
    return { n: pts.length, spikes: el.getAttribute('data-spikes'), radius: el.getAttribute('data-radius'),
      top: [pts[0][0], pts[0][1]], cx: (Math.min(...xs) + Math.max(...xs)) / 2, minY: Math.min(...ys) };
  });
  assert.deepEqual({ n: star.n, spikes: star.spikes, radius: star.radius, top: star.top, minY: star.minY },
    { n: 10, spikes: '5', radius: '40', top: [200, 160], minY: 160 });
  assert.ok(Math.abs(star.cx - 200) < 1e-6);
  for (const [tool, want] of [['circle', ['40', '40']], ['rect', ['40', '20']]]) {
    await openWith(page);
    await pick(page, tool);
    await shift(page, true);
    await stroke(page, [100, 150], [120, 160], [140, 170]);
    await shift(page, false);
    const el = (await drawn(page, ['width', 'height', 'rx', 'ry']))[0];
    assert.deepEqual(tool === 'circle' ? [String(el.rx * 2), String(el.ry * 2)] : [el.width, el.height], want, tool);
  }
  assert.deepEqual(errors, []);
});

test('the size threshold: out and back within a pixel leaves nothing, two units at 400 % stay, Shift keeps the tool', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page);
  let depth = await undoDepth(page);
  await pick(page, 'rect');
  await stroke(page, [200, 200], [210, 210], [200.5, 200.5]);
  assert.deepEqual(await drawn(page), []);
  assert.deepEqual(await state(page), { tool: 'select', selected: 0, busy: false });
  assert.equal(await undoDepth(page), depth, 'nothing written');

  // 400 %: four screen pixels per unit.
  await page.evaluate(() => {
    const e = currentEditingSVG;
    e.zoom = 400;
    if (typeof e.setZoom === 'function') e.setZoom(400);
    else e.draw.node.setAttribute('viewBox', '0 0 100 75');
  });
  await pick(page, 'rect');
  await stroke(page, [50, 50], [51, 51], [52, 52]);
  assert.deepEqual(await drawn(page, ['width', 'height']), [{ tag: 'rect', width: '2', height: '2' }]);

  await openWith(page);
  depth = await undoDepth(page);
  await pick(page, 'rect');
  await shift(page, true);
  for (const x of [20, 120]) await stroke(page, [x, 150], [x + 30, 190], [x + 60, 200]);
  assert.equal((await state(page)).tool, 'rect', 'Shift keeps the tool');
  const a = await screen(page, 220, 150);
  const c = await screen(page, 280, 200);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(c.x, c.y, { steps: 3 });
  await shift(page, false);
  await page.mouse.up();
  assert.deepEqual((await drawn(page, ['x'])).map((r) => r.x), ['20', '120', '220']);
  assert.equal((await state(page)).tool, 'select', 'Shift let go before the last release');
  await settle(page, (d) => CM6.undoDepth(editorInstance.state) >= d + 3, depth);
  assert.equal(await undoDepth(page), depth + 3, 'one undo step each');
  assert.deepEqual(errors, []);
});

test('the lasso selects only what it wholly encloses, groups whole, never overlays or hidden shapes; Space pans instead', { skip }, async () => {
  const { page, errors } = ctx;
  const body = ['<rect id="in" x="60" y="120" width="40" height="40"/>', '<rect id="half" x="180" y="120" width="100" height="40"/>',
    '<g id="grp"><rect id="g1" x="110" y="130" width="10" height="10"/><rect id="g2" x="125" y="130" width="10" height="10"/></g>',
    '<rect id="hidden" x="70" y="170" width="10" height="10" style="display: none"/>',
    '<g style="visibility: hidden"><rect id="inhidden" x="90" y="170" width="10" height="10"/></g>',
    '<rect id="moved" x="0" y="0" width="10" height="10" transform="translate(150 180)"/>',
    '<rect id="away" x="0" y="0" width="10" height="10" transform="translate(300 20)"/>'];
  await openWith(page, body);
  const selected = () => page.evaluate(() => [...currentEditingSVG.selectedElements].map((s) => (s.node || s).id || (s.node || s).localName).sort());
  await shift(page, true);
  await stroke(page, [50, 110], [120, 160], [200, 200]);
  await shift(page, false);
  assert.deepEqual(await selected(), ['grp', 'in', 'moved']);
  assert.deepEqual(await state(page), { tool: 'select', selected: 3, busy: false });
  assert.equal(await page.$('.svg-lasso-rect'), null, 'the lasso rectangle is gone');

  // The whole paper: the proxy, frame and grid stay out.
  await pick(page, 'lasso');
  await stroke(page, [1, 1], [200, 150], [819, 399]);
  assert.deepEqual(await selected(), ['away', 'grp', 'half', 'in', 'moved']);
  // 2 × 2 units select nothing.
  await pick(page, 'lasso');
  await stroke(page, [58, 118], [59, 119], [60, 120]);
  assert.deepEqual(await selected(), []);

  // With Space held the Shift-drag is the view's, no lasso.
  await page.evaluate(() => { currentEditingSVG.isSpacePressed = true; });
  const seen = await page.evaluate(() => {
    window._lassoSeen = false;
    const root = currentEditingSVG.draw.node;
    const watch = new MutationObserver(() => { if (root.querySelector('.svg-lasso-rect')) window._lassoSeen = true; });
    watch.observe(root, { childList: true, subtree: true });
    window._lassoWatch = watch;
  });
  void seen;
  await shift(page, true);
  await stroke(page, [50, 110], [120, 160], [200, 200]);
  await shift(page, false);
  assert.equal(await page.evaluate(() => { window._lassoWatch.disconnect(); return window._lassoSeen; }), false);
  assert.equal((await state(page)).tool, 'select');
  await page.evaluate(() => { currentEditingSVG.isSpacePressed = false; });
  assert.deepEqual(errors, []);
});

test('text and container tools: the baseline below the click, the container at least 80 × 60', { skip }, async () => {
  const { page, errors } = ctx;
  // Without the canvas text editor the text tool places nothing, writes nothing and says so.
  const hadEditor = await page.evaluate(() => Features.has('SvgTextEditor'));
  if (!hadEditor) {
    await openWith(page);
    await pick(page, 'text');
    const before = await undoDepth(page);
    await stroke(page, [150, 100]);
    assert.deepEqual(await drawn(page), [], 'no text without the text editor');
    assert.equal((await state(page)).tool, 'select');
    assert.equal(await page.evaluate(() => document.getElementById('toast').textContent), await page.evaluate(() => t('svgEditor.textTool.noEditor')));
    await page.evaluate(() => syncChanges());
    assert.equal(await undoDepth(page), before, 'nothing written');
  }
  // The canvas text editor is another file's; a recording stand-in takes its place where it is absent.
  await page.evaluate(() => { if (!window.SvgTextEditor) window.SvgTextEditor = { startEditing: (el) => { window._editing = el.node.localName; } }; });
  await openWith(page);
  await pick(page, 'text');
  assert.equal(await page.evaluate(() => currentEditingSVG.container.style.cursor), 'text');
  const depth = await undoDepth(page);
  // A release over the palette ends no press on the canvas: no text.
  await page.click('#svg-main-toolbar [data-tool="text"]');
  await stroke(page, [150, 100]);
  assert.deepEqual(await drawn(page, ['x', 'y', 'font-size', 'fill', 'data-tool-id']),
    [{ tag: 'text', x: '150', y: '117.6', 'font-size': '20', fill: '#000000', 'data-tool-id': 'text' }]);
  assert.equal(await page.evaluate(() => currentEditingSVG.draw.node.querySelector('text').textContent), ' ');
  assert.equal((await state(page)).tool, 'select');
  await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth);
  assert.equal(await undoDepth(page), depth + 1);
  if (!hadEditor) {
    assert.equal(await page.evaluate(() => window._editing), 'text', 'the text editor opens on the placed text');
    await page.evaluate(() => { delete window.SvgTextEditor; });
  } else {
    // The real editor opens empty on the placed space; Escape removes the text again, in one more write-back.
    assert.ok(await settle(page, () => !!SvgTextEditor.activeEditor && SvgTextEditor.activeEditor.textContent === ''), 'the overlay opens empty');
    const placed = await undoDepth(page);
    await page.keyboard.press('Escape');
    assert.ok(await settle(page, () => !SvgTextEditor.activeEditor && !currentEditingSVG.draw.node.querySelector('text')), 'Escape removes the empty text');
    await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, placed);
    assert.doesNotMatch(await sourceText(page), /<text/);
  }

  // The container manager is another file's; a recording double stands in where it is absent.
  const CASES = [[[100, 150], [[115, 160], [130, 170]], [100, 150, 80, 60]], [[200, 200], [], [100, 125, 200, 150]]];
  for (const [from, path, want] of CASES) {
    await openWith(page);
    await page.evaluate(() => {
      window._made = [];
      if (!window.SVGContainerManager || window._madeDouble) {
        window._madeDouble = true;
        window.SVGContainerManager = { createContainer: (root, x, y, w, h) => {
          window._made.push([x, y, w, h]);
          const g = root.group().addClass('svg-container');
          g.rect(w, h).move(x, y).addClass('container-bg');
          return g;
        } };
      }
    });
    await pick(page, 'container');
    await stroke(page, from, ...path);
    const box = await page.evaluate(() => (window._madeDouble ? window._made[0]
      : (() => { const b = currentEditingSVG.draw.node.querySelector('.container-bg').getBBox(); return [b.x, b.y, b.width, b.height]; })()));
    assert.deepEqual(box, want);
    assert.deepEqual(await state(page), { tool: 'select', selected: 1, busy: false });
  }
  assert.deepEqual(errors, []);
});

test('an edit ended with another tool current starts the next on select', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page);
  await pick(page, 'airbrush');
  assert.equal((await state(page)).tool, 'airbrush');
  await stroke(page, [100, 150], [150, 200]);
  // The airbrush stays current after its stroke.
  assert.deepEqual((await drawn(page, ['data-tool-id'])).map((n) => n['data-tool-id']), [null, 'airbrush']);
  assert.equal((await state(page)).tool, 'airbrush');
  await openWith(page);
  await page.evaluate(() => SVGToolbar.init(currentEditingSVG.container, currentEditingSVG.draw));
  const got = await page.evaluate(() => ({ tool: SVGToolbar.currentTool,
    active: [...document.querySelectorAll('#svg-main-toolbar [data-tool].active')].map((b) => b.dataset.tool),
    bars: document.querySelectorAll('#svg-main-toolbar').length }));
  assert.deepEqual(got, { tool: 'select', active: ['select'], bars: 1 });
  assert.deepEqual(errors, []);
});
