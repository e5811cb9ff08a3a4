// Custom tools on an open drawing of the application page, with the real
// pointer: a shape saved through its context menu's "Add to Toolbar" shows
// the custom toolbar; its stamp placed by a click, a drag and a slight move,
// sized as the drag asks; every placement with ids of its own; markup with
// event attributes or scripts (made on the canvas or found in storage) kept
// out of storage, icons and placements; deletion; the SVG file.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, undoDepth, settle, skipWithoutEditor as skip, screenOf } from './drawing_gesture_page.mjs';
import { loadDocument, openDrawing, untilInitialised, untilUnlocked, markdown } from './drawing_editor_page.mjs';
import { openSplitAppPage } from './workspace_page.mjs';
import { hostDouble } from './host_double.mjs';

const KEY = 'orvane_svgCustomTools';

let ctx;
before(async () => {
  if (skip) return;
  ctx = await openDrawingEditorPage();
  await ctx.page.setViewportSize({ width: 2000, height: 800 });
});
after(async () => { await ctx?.b.close(); });
beforeEach(async () => { if (!skip) await ctx.page.evaluate((k) => localStorage.removeItem(k), KEY); });

const PAPER = 'width="820" height="400" viewBox="0 0 820 400" data-paper-width="820" data-paper-height="400"';

let opened = 0;
async function openWith(page, body) {
  await untilUnlocked(page);
  opened += 1;
  await loadDocument(page, markdown('# A', '', [`<svg ${PAPER} data-run="${opened}">`, ...body, '</svg>'], ''));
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

const customBar = (page) => page.evaluate(() => {
  const bar = document.getElementById('svg-custom-toolbar');
  return bar && { shown: getComputedStyle(bar).display !== 'none', buttons: [...bar.querySelectorAll('[data-tool]')].map((b) => b.title) };
});

// Right-click on canvas point p, then the entry with the text of `key`.
async function menuEntry(page, p, key) {
  const [x, y] = await screenOf(page, ...p);
  await page.mouse.click(x, y);
  await page.mouse.click(x, y, { button: 'right' });
  const label = await page.evaluate((k) => Page.text(k), key);
  await page.locator('.svg-context-menu-item', { hasText: label }).first().click();
}

// Saves the shape at canvas point p as a custom tool named `name`.
async function addStamp(page, p, name) {
  page.once('dialog', (d) => d.accept(name));
  await menuEntry(page, p, 'svgContextMenu.addToToolbar');
  await page.waitForFunction((k) => (JSON.parse(localStorage.getItem(k) || '[]')).length > 0, KEY, { polling: 20 });
}

// The placed stamps: their groups' boxes on the canvas and every id of the drawing.
const placed = (page) => page.evaluate(() => {
  const root = currentEditingSVG.draw.node;
  const groups = [...root.querySelectorAll('g[data-tool-id^="custom_"]')];
  const r = (v) => Math.round(v * 100) / 100;
  return {
    boxes: groups.map((g) => {
      const b = g.getBBox();
      const m = root.getScreenCTM().inverse().multiply(g.getScreenCTM());
      const a = new DOMPoint(b.x, b.y).matrixTransform(m);
      const c = new DOMPoint(b.x + b.width, b.y + b.height).matrixTransform(m);
      return [r(Math.min(a.x, c.x)), r(Math.min(a.y, c.y)), r(Math.abs(c.x - a.x)), r(Math.abs(c.y - a.y))];
    }),
    nested: groups.map((g) => g.children.length === 1 && g.firstElementChild.localName === 'g'),
    ids: [...root.querySelectorAll('[id]')].map((n) => n.id),
  };
});

// Wakes the custom bar by its handle, then clicks (or right-clicks) a button of it.
async function pressTool(page, id, button = 'left') {
  const bar = '#svg-custom-toolbar';
  const handle = await page.locator(`${bar} .svg-toolbar-drag-handle`).boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await settle(page, (s) => document.querySelector(s).matches('.is-active, .is-pinned, :hover'), bar);
  const box = await page.locator(id ? `${bar} [data-tool="${id}"]` : `${bar} [data-tool]`).first().boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 2 });
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button });
}

async function pressStamp(page, at, path = []) {
  const [x, y] = await screenOf(page, ...at);
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (const [dx, dy] of path) await page.mouse.move(x + dx, y + dy);
  await page.mouse.up();
}

async function oneStep(page, depth) {
  await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth);
  await untilUnlocked(page);
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
}

// A 40 × 20 rectangle; the stamp's larger side is its width.
const SHAPE = '<rect id="src" data-tool-id="rect" x="200" y="200" width="40" height="20" fill="#4a8" stroke="none"/>';

test('the custom toolbar shows from the first tool; a click places 100, an 80 px drag 160, a slight move the saved size', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [SHAPE]);
  assert.deepEqual(await customBar(page), { shown: false, buttons: [] }, 'hidden with no custom tools');
  await addStamp(page, [220, 210], 'Box');
  const stored = await page.evaluate((k) => JSON.parse(localStorage.getItem(k)), KEY);
  assert.equal(stored.length, 1);
  assert.match(stored[0].id, /^custom_\d+$/);
  assert.deepEqual([stored[0].label, stored[0].viewBox, stored[0].isCustom], ['Box', '0 0 50 30', true]);
  const bar = await customBar(page);
  assert.equal(bar.shown, true);
  assert.equal(bar.buttons.length, 1);
  assert.ok(bar.buttons[0].startsWith('Box'));

  await pressTool(page);
  assert.equal(await page.evaluate(() => SVGToolbar.currentTool), stored[0].id);
  // The stamp is the 40 × 20 rectangle: a click makes the larger side 100, centred on the press.
  const cases = [
    { path: [], box: [350, 175, 100, 50] },
    { path: [[40, 30], [48, 64]], box: [320, 160, 160, 80] }, // 80 units away: 160
    { path: [[2, 1], [3, 2]], box: [380, 190, 40, 20] }, // under 5 px: the saved size
  ];
  for (const [i, { path, box }] of cases.entries()) {
    const depth = await undoDepth(page);
    if (i > 0) await pressTool(page, stored[0].id);
    await pressStamp(page, [400, 200], path);
    await oneStep(page, depth);
    const { boxes, nested } = await placed(page);
    assert.deepEqual(boxes[i], box, 'case ' + i);
    assert.equal(nested[i], false);
  }
  const { ids } = await placed(page);
  assert.deepEqual(ids.filter((id, i) => ids.indexOf(id) !== i), [], 'every placement has ids of its own');
  assert.equal(await page.evaluate(() => SVGToolbar.currentTool), 'select');
  assert.deepEqual(errors, []);
});

test('a stamp of a group keeps the group\'s transform on one group, and its inner links follow fresh ids', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, []);
  // A stored stamp of one group, its gradient linked from inside.
  const record = { id: 'custom_1', label: 'G', viewBox: '0 0 40 40', isCustom: true,
    icon: '<g/>',
    content: '<g id="s-g" transform="rotate(90)" opacity="0.5"><defs><linearGradient id="s-grad"><stop offset="0" stop-color="red"/></linearGradient></defs>'
      + '<rect id="s-r" x="5" y="5" width="30" height="30" fill="url(#s-grad)"/></g>' };
  await page.evaluate(([k, r]) => { localStorage.setItem(k, JSON.stringify([r])); SVGToolbar.loadCustomTools(); customToolbar.refresh(); }, [KEY, record]);
  await pressTool(page, 'custom_1');
  for (const at of [[200, 200], [400, 200]]) {
    const depth = await undoDepth(page);
    await pressStamp(page, at);
    await oneStep(page, depth);
    await pressTool(page, 'custom_1');
  }
  const got = await page.evaluate(() => [...currentEditingSVG.draw.node.querySelectorAll('g[data-tool-id="custom_1"]')].map((g) => {
    const rect = g.querySelector('rect');
    const grad = g.querySelector('linearGradient');
    const m = g.transform.baseVal.consolidate().matrix;
    const r = (v) => Math.round(v * 1000) / 1000 + 0;
    return { linear: [m.a, m.b, m.c, m.d].map(r), opacity: g.getAttribute('opacity'), kids: [...g.children].map((c) => c.localName), link: rect.getAttribute('fill') === `url(#${grad.id})`,
      ids: [g.id, rect.id, grad.id] };
  }));
  assert.equal(got.length, 2);
  // The group's quarter turn stays, scaled so that the 30-unit square becomes 100.
  for (const g of got) assert.deepEqual([g.linear, g.opacity, g.kids, g.link], [[0, 3.333, -3.333, 0], '0.5', ['defs', 'rect'], true]);
  const ids = got.flatMap((g) => g.ids);
  assert.equal(new Set(ids).size, 6, 'no id shared between the placements');
  assert.ok(!ids.some((id) => ['s-g', 's-r', 's-grad'].includes(id)));
  assert.deepEqual(errors, []);
});

test('event attributes and scripts never reach storage, the icon or the drawing', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [SHAPE]);
  // A canvas element that holds an event attribute (set past the renderer's profile).
  await page.evaluate(() => {
    const rect = currentEditingSVG.draw.node.querySelector('#src');
    rect.setAttribute('onmouseover', 'window.__fired = 1');
    rect.setAttribute('onclick', 'window.__fired = 1');
  });
  await addStamp(page, [220, 210], 'Evil');
  const content = await page.evaluate((k) => JSON.parse(localStorage.getItem(k))[0], KEY);
  assert.doesNotMatch(content.content + content.icon, /onmouseover|onclick/i);
  // A record another window stored with a script and handlers in it.
  await page.evaluate((k) => {
    const list = JSON.parse(localStorage.getItem(k));
    list.push({ id: 'custom_2', label: 'Bad', viewBox: '0 0 20 20', isCustom: true,
      icon: '<rect width="10" height="10" onload="window.__fired=2"/><script>window.__fired=3</script>',
      content: '<rect width="10" height="10" onmouseover="window.__fired=4"/><script>window.__fired=5</script>'
        + '<image href="javascript:window.__fired=6" width="5" height="5"/>' });
    localStorage.setItem(k, JSON.stringify(list));
    SVGToolbar.loadCustomTools();
    customToolbar.refresh();
  }, KEY);
  const icons = await page.evaluate(() => document.getElementById('svg-custom-toolbar').innerHTML);
  assert.doesNotMatch(icons, /onload|onmouseover|onclick|<script|javascript:/i);
  // (The source rectangle's own handlers ran at its clicks above.)
  await page.evaluate(() => { delete window.__fired; });
  for (const [id, at] of [[content.id, [400, 200]], ['custom_2', [600, 200]]]) {
    const depth = await undoDepth(page);
    await pressTool(page, id);
    await pressStamp(page, at);
    await oneStep(page, depth);
  }
  for (const at of [[400, 200], [600, 200]]) {
    const [x, y] = await screenOf(page, ...at);
    await page.mouse.move(x, y, { steps: 2 });
    await page.mouse.click(x, y);
  }
  const drawing = await page.evaluate(() => {
    const blocks = [...getEditorText().matchAll(/```svg\n([\s\S]*?)\n```/g)].map((m) => m[1]);
    const doc = new DOMParser().parseFromString(blocks[0], 'image/svg+xml');
    const stamps = (root) => [...root.querySelectorAll('g[data-tool-id^="custom_"]')].map((g) => g.outerHTML);
    return { canvas: stamps(currentEditingSVG.draw.node), stored: stamps(doc) };
  });
  assert.equal(drawing.stored.length, 2);
  assert.doesNotMatch(drawing.canvas.join('') + drawing.stored.join(''), /onmouseover|onclick|onload|<script|javascript:|xmlns=/i);
  assert.equal(await page.evaluate(() => window.__fired), undefined);
  assert.deepEqual(errors, []);
});

test('a tool deleted from its menu leaves the bar; the last one hides it; saved as an SVG file with its declaration', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [SHAPE]);
  await addStamp(page, [220, 210], 'logo');
  const id = await page.evaluate((k) => JSON.parse(localStorage.getItem(k))[0].id, KEY);
  const label = (key) => page.evaluate((k) => Page.text(k), key);
  await pressTool(page, id, 'right');
  const download = page.waitForEvent('download');
  await page.locator('.svg-context-menu-item', { hasText: await label('svgContextMenu.saveToFile') }).first().click();
  const file = await download;
  assert.equal(file.suggestedFilename(), 'logo.svg');
  const body = await (await file.createReadStream()).toArray();
  const textOf = Buffer.concat(body).toString('utf8');
  assert.match(textOf, /^<\?xml version="1\.0" encoding="UTF-8"\?>\n<svg [^>]*viewBox="0 0 50 30"/);
  assert.match(textOf, /<rect /);

  await pressTool(page, id);
  await pressTool(page, id, 'right');
  page.once('dialog', (d) => d.accept());
  await page.locator('.svg-context-menu-item', { hasText: await label('svgContextMenu.removeFromToolbar') }).first().click();
  assert.deepEqual(await customBar(page), { shown: false, buttons: [] });
  assert.deepEqual(await page.evaluate((k) => [JSON.parse(localStorage.getItem(k)), SVGToolbar.customTools.length, SVGToolbar.currentTool], KEY),
    [[], 0, 'select']);
  assert.deepEqual(errors, []);
});

test('on the host a tool is saved through the host\'s save dialog and file write, its markup sanitised', { skip }, async () => {
  const { page, context, errors } = await openSplitAppPage(ctx.b, {
    initScript: hostDouble({ dirs: ['/out'], dialogAnswers: { save: ['/out/chosen.svg'] } }),
  });
  try {
    await page.setViewportSize({ width: 2000, height: 800 });
    await page.evaluate((k) => localStorage.setItem(k, JSON.stringify([{ id: 'custom_5', label: 'logo', viewBox: '0 0 20 20',
      isCustom: true, icon: '<rect width="10" height="10"/>',
      content: '<rect width="10" height="10" fill="#123456" onclick="alert(1)"/><script>alert(2)</script>' }])), KEY);
    await openWith(page, []);
    await page.evaluate(() => { __HOST_DOUBLE__.calls.length = 0; });
    await pressTool(page, 'custom_5', 'right');
    const label = await page.evaluate(() => Page.text('svgContextMenu.saveToFile'));
    await page.locator('.svg-context-menu-item', { hasText: label }).first().click();
    await page.waitForFunction(() => __HOST_DOUBLE__.readText('/out/chosen.svg') !== undefined, null, { polling: 20 });
    const got = await page.evaluate(() => ({ text: __HOST_DOUBLE__.readText('/out/chosen.svg'),
      save: __HOST_DOUBLE__.calls.find((c) => c.cmd === 'dialog.save')?.args }));
    assert.equal(got.save.defaultPath, 'logo.svg');
    assert.deepEqual(got.save.filters, [{ name: 'SVG', extensions: ['svg'] }]);
    assert.match(got.text, /^<\?xml version="1\.0" encoding="UTF-8"\?>\n<svg [^>]*viewBox="0 0 20 20"[^>]*><rect [^>]*fill="#123456"/);
    assert.doesNotMatch(got.text, /onclick|<script/);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
