// Annotation mode in the application page (Chromium), with the real mouse and
// keys: the annotation button switching the mode, shapes drawn as one undo
// step each, tiny shapes dropped, bubbles no smaller than 70 × 50 with their
// exact outline, the text marker's boxes per line, Delete ignored while the
// keys go to a text field, clear all undone, and status icons following their
// bubbles through a drag and a re-position.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle, onPausedClock } from './harness.mjs';

const A = '<!-- ANNOTATION_DATA:';
const LONG = 'This paragraph is long enough to wrap over several lines of the preview, so that a marker dragged ' +
  'from its first word down to the middle of its third line crosses three line boxes of one text node, which ' +
  'the highlighter turns into exactly three filled boxes; the words go on for a while to be sure of it. ' +
  'More words follow here so that the paragraph has a fourth line too, well past the third one.';
const BODY = `# Title\n\nFirst paragraph.\n\n${LONG}\n\nLast paragraph.\n`;

let b;
let page;
let errors;
before(async () => {
  b = await startBrowser();
  ({ page, errors } = await b.openPage({ viewport: { width: 1600, height: 900 } }));
  await untilStarted(page);
});
after(async () => { await b?.close(); });

async function openText(text) {
  await page.evaluate(async (t) => {
    if (AnnotationLayer._state.active) AnnotationLayer.disable();
    setEditorText(t);
    await render(true);
  }, text);
}

async function clickButton() {
  const box = await page.locator('#btn-annotation').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

// The client rectangle of a preview block by its line.
const blockRect = (line) => page.evaluate((l) => document.querySelector(`#preview [data-line="${l}"]`).getBoundingClientRect().toJSON(), line);

async function drag(from, to, steps = 6) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
  await page.mouse.up();
}

async function drawWith(tool, from, to, steps) {
  await page.evaluate((t) => AnnotationLayer.setTool(t), tool);
  await drag(from, to, steps);
}

const text = () => page.evaluate(() => getEditorText());
const blockOf = (t) => (t.includes(A) ? t.slice(t.indexOf(A)) : '');
const shapes = () => page.evaluate(() => Array.from(document.querySelectorAll('#annotation-svg-layer > [data-annotation="true"]:not(.svg-interaction-hitarea)'),
  (el) => ({ tag: el.localName, id: el.id, attrs: Object.fromEntries(Array.from(el.attributes, (a) => [a.name, a.value])) })));

test('the annotation button switches the mode; a rectangle drawn is one undo step, undone and redone with the keys', async () => {
  await openText(BODY);
  await clickButton();
  const on = await page.evaluate(() => {
    const btn = document.getElementById('btn-annotation');
    const layer = AnnotationLayer.layer;
    return { cls: btn.classList.contains('annotation-mode-on'), title: btn.title, layer: layer.classList.contains('annotation-layer--active'),
      record: !!(window.currentEditingSVG && currentEditingSVG._isAnnotationLayerMock), events: getComputedStyle(layer).pointerEvents };
  });
  assert.deepEqual(on, { cls: true, title: 'アノテーション終了 (注釈描画を終了)', layer: true, record: true, events: 'all' });

  const before = await text();
  const p = await blockRect(3);
  await drawWith('rect', { x: p.left + 20, y: p.top }, { x: p.left + 140, y: p.top + 50 });
  await settle(page, () => getEditorText().includes('<rect'));
  const drawn = await text();
  assert.equal(drawn.slice(0, drawn.indexOf(A)).trimEnd(), before.trimEnd(), 'only the block is added');
  const [rect] = await shapes();
  assert.equal(rect.tag, 'rect');
  assert.match(rect.id, /^anno-/);
  assert.deepEqual([rect.attrs.fill, rect.attrs.stroke, rect.attrs['stroke-width']], ['none', '#E74C3C', '2']); // the toolbar's picker gives the colour in upper case
  const state = await page.evaluate((id) => ({ tool: AnnotationLayer._state.tool, entry: AnnotationLayer._state.map.get(id),
    selected: Array.from(currentEditingSVG.selectedElements, (w) => w.node.id) }), rect.id);
  assert.equal(state.tool, 'select', 'the select tool is current again');
  assert.deepEqual(state.selected, [rect.id]);
  assert.equal(state.entry.sourceLine, 3);
  const block = blockOf(drawn);
  assert.doesNotMatch(block, /annotation-layer--active|cursor|svg-edit-selected|pointer-events|hitarea|svg_select/, 'no editor or mode state stored');

  await page.keyboard.press('Control+z'); // the press drew: the keys stayed with the page
  await settle(page, (t) => getEditorText() === t, before);
  assert.equal(await text(), before, 'one undo step takes the whole shape back');
  await settle(page, () => !document.querySelector('#annotation-svg-layer rect[data-annotation]'));
  assert.deepEqual(await page.evaluate(() => Array.from(AnnotationLayer.layer.children, (c) => c.outerHTML)), [],
    'the shape left with its hit area and handles');
  await page.keyboard.press('Control+y');
  await settle(page, (t) => getEditorText() === t, drawn);
  assert.equal(await text(), drawn);
  await settle(page, () => !!document.querySelector('#annotation-svg-layer rect[data-annotation]'));
  assert.deepEqual((await shapes()).map((s) => s.id), [rect.id]);

  await clickButton();
  const off = await page.evaluate((id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + 1, r.top + r.height / 2);
    return { record: window.currentEditingSVG, active: AnnotationLayer._state.active, title: document.getElementById('btn-annotation').title,
      cls: document.getElementById('btn-annotation').classList.contains('annotation-mode-on'),
      shown: !!document.getElementById(id), hitLayer: !!hit.closest('#annotation-svg-layer') };
  }, rect.id);
  assert.deepEqual(off, { record: null, active: false, title: 'アノテーション（注釈描画）', cls: false, shown: true, hitLayer: false });
});

test('tiny rectangles and ellipses are dropped; a freehand click and a thin rectangle stay', async () => {
  await openText(BODY);
  await page.evaluate(() => AnnotationLayer.enable());
  const p = await blockRect(3);
  const at = { x: p.left + 40, y: p.top + 5 };
  const cases = [
    ['rect', 0, 0, false], ['rect', 2, 2, false], ['circle', 0, 0, false], ['circle', 2, 1, false],
    ['freehand', 0, 0, true], ['rect', 2, 12, true], ['circle', 12, 1, true],
  ];
  for (const [tool, dx, dy, stays] of cases) {
    const before = await text();
    const count = (await shapes()).length;
    await drawWith(tool, at, { x: at.x + dx, y: at.y + dy }, 1);
    const after = await text();
    const label = `${tool} ${dx}×${dy}`;
    assert.equal((await shapes()).length, count + (stays ? 1 : 0), label);
    if (stays) assert.notEqual(after, before, label + ' written');
    else assert.equal(after, before, label + ' leaves the text');
    assert.equal(await page.evaluate(() => AnnotationLayer._state.tool), 'select', label);
  }
  const [, , last] = (await shapes()).slice(-3);
  assert.equal(last.tag, 'ellipse');
  await page.evaluate(() => AnnotationLayer.disable());
});

test('a bubble is no smaller than 70 × 50, drawn with the exact outline, up and left from its corner', async () => {
  await openText(BODY);
  await page.evaluate(() => AnnotationLayer.enable());
  const p = await blockRect(3);
  const outline = (x, y, rest) => `M ${+(10 + x).toFixed(3)} ${y} ${rest}`;
  const MIN = 'h 50 a 10 10 0 0 1 10 10 v 30 a 10 10 0 0 1 -10 10 h -30 l -10 15 l 0 -15 h -10 a 10 10 0 0 1 -10 -10 v -30 a 10 10 0 0 1 10 -10 z';

  await drawWith('bubble', { x: p.left + 30, y: p.top }, { x: p.left + 50, y: p.top + 12 });
  let [bubble] = await shapes();
  const x = Number(bubble.attrs['data-rect-x']);
  const y = Number(bubble.attrs['data-rect-y']);
  assert.deepEqual([bubble.attrs['data-width'], bubble.attrs['data-height']], ['70', '50']);
  assert.equal(bubble.attrs.d, outline(x, y, MIN));
  assert.deepEqual(['data-tool-id', 'data-tail-side', 'data-tail-pos', 'data-tail-width', 'data-read-status', 'data-action-status', 'fill']
    .map((n) => bubble.attrs[n]), ['bubble', 'bottom', '20', '10', 'unread', 'pending', 'rgba(255, 255, 255, 0.5)']);

  const from = { x: Math.round(p.left + 400), y: Math.round(p.top + 200) }; // the pointer reports whole pixels
  await drawWith('bubble', from, { x: from.x - 150, y: from.y - 100 });
  bubble = (await shapes()).at(-1);
  const k = await page.evaluate(() => AnnotationLayer.layer.width.baseVal.value / AnnotationLayer.layer.getBoundingClientRect().width);
  const layerRect = await page.evaluate(() => AnnotationLayer.layer.getBoundingClientRect().toJSON());
  const near = (a, e) => Math.abs(Number(a) - e) < 0.01;
  assert.ok(near(bubble.attrs['data-width'], 150 * k) && near(bubble.attrs['data-height'], 100 * k), JSON.stringify(bubble.attrs));
  assert.ok(near(bubble.attrs['data-rect-x'], (from.x - 150 - layerRect.left) * k), 'the corner is the release point');
  assert.ok(near(bubble.attrs['data-rect-y'], (from.y - 100 - layerRect.top) * k));

  const paths = await page.evaluate(() => [AnnotationLayer._getBubblePath(50, 30), AnnotationLayer._getBubblePath(70, 50, { pos: 100 })]);
  assert.deepEqual(paths, ['M 10 0 ' + MIN,
    'M 10 0 h 50 a 10 10 0 0 1 10 10 v 30 a 10 10 0 0 1 -10 10 h -0 l -10 15 l 0 -15 h -40 a 10 10 0 0 1 -10 -10 v -30 a 10 10 0 0 1 10 -10 z']);
  await page.evaluate(() => AnnotationLayer.disable());
});

test('a marker over three lines gives three boxes, dragged either way; a click stores nothing', async () => {
  await openText(BODY);
  await page.evaluate(() => AnnotationLayer.enable());
  // the line boxes of the long paragraph, and points at the start of the first and the middle of the third
  const lines = await page.evaluate(() => {
    const p = document.querySelector('#preview [data-line="5"]');
    const r = document.createRange();
    r.selectNodeContents(p);
    return Array.from(r.getClientRects(), (x) => x.toJSON()).filter((x) => x.width > 0);
  });
  assert.ok(lines.length >= 4, 'the paragraph wraps: ' + lines.length);
  const first = { x: lines[0].left + 1, y: lines[0].top + lines[0].height / 2 };
  const third = { x: lines[2].left + lines[2].width / 2, y: lines[2].top + lines[2].height / 2 };
  const markers = async () => page.evaluate(() => Array.from(document.querySelectorAll('#annotation-svg-layer > g[data-tool-id="marker"]'),
    (g) => ({ d: g.querySelector('path').getAttribute('d'), style: g.getAttribute('style'), fill: g.querySelector('path').getAttribute('fill'),
      children: g.children.length, events: AnnotationLayer.layer.style.pointerEvents })));

  await drawWith('marker', first, third);
  let got = await markers();
  assert.equal(got.length, 1);
  const boxes = got[0].d.trim().split(' Z').filter((s) => s.trim());
  assert.equal(boxes.length, 3, got[0].d);
  const k = await page.evaluate(() => AnnotationLayer.layer.width.baseVal.value / AnnotationLayer.layer.getBoundingClientRect().width);
  const top = await page.evaluate(() => AnnotationLayer.layer.getBoundingClientRect().top);
  boxes.forEach((box, i) => {
    const [, y] = /^\s*M[-\d.]+,([-\d.]+)/.exec(box);
    assert.ok(Math.abs(Number(y) - (lines[i].top - top) * k) < 1, `box ${i} on line ${i}: ${box}`);
  });
  assert.deepEqual([got[0].style, got[0].fill, got[0].children, got[0].events], ['mix-blend-mode: multiply', '#E74C3C', 1, '']);
  assert.match(blockOf(await text()), /data-tool-id="marker"/);

  await drawWith('marker', third, first);
  got = await markers();
  assert.equal(got.length, 2);
  assert.equal(got[1].d, got[0].d, 'dragged backwards: the same boxes');

  const before = await text();
  await page.evaluate(() => AnnotationLayer.setTool('marker'));
  await page.mouse.click(third.x, third.y);
  assert.equal((await markers()).length, 2, 'a click marks nothing');
  assert.equal(await text(), before);
  assert.equal(await page.evaluate(() => AnnotationLayer.layer.style.pointerEvents), '');
  const cleared = await page.evaluate(() => { AnnotationLayer.clearAll(); return Array.from(AnnotationLayer.layer.children, (c) => c.outerHTML); });
  assert.deepEqual(cleared, [], 'clear all leaves no hit area or handle behind');
  await page.evaluate(() => AnnotationLayer.disable());
});

test('a marker gesture whose release never comes gives the layer the pointer back after 10 s, storing nothing', async () => {
  await openText(BODY);
  await page.evaluate(() => AnnotationLayer.enable());
  const p = await blockRect(5);
  const before = await text();
  await onPausedClock(page, async () => {
    await page.evaluate(() => AnnotationLayer.setTool('marker'));
    await page.mouse.move(p.left + 5, p.top + 5);
    await page.mouse.down();
    await page.mouse.move(p.left + 200, p.top + 30, { steps: 3 });
    assert.equal(await page.evaluate(() => AnnotationLayer.layer.style.pointerEvents), 'none');
    await page.clock.runFor(9900);
    assert.equal(await page.evaluate(() => AnnotationLayer.layer.style.pointerEvents), 'none', 'still marking before 10 s');
    await page.clock.runFor(200);
    const got = await page.evaluate(() => ({ events: AnnotationLayer.layer.style.pointerEvents, tool: AnnotationLayer._state.tool,
      markers: document.querySelectorAll('#annotation-svg-layer g[data-tool-id="marker"]').length,
      marking: AnnotationLayer.layer.classList.contains('annotation-layer--marking') }));
    assert.deepEqual(got, { events: '', tool: 'select', markers: 0, marking: false });
  });
  await page.mouse.up();
  assert.equal(await text(), before);
  await page.evaluate(() => AnnotationLayer.disable());
});

test('Delete is ignored while the keys go to a text field; on the page it deletes the selection as one undo step', async () => {
  await openText(BODY);
  await clickButton();
  const p = await blockRect(3);
  await drawWith('bubble', { x: p.left + 30, y: p.top }, { x: p.left + 150, y: p.top + 70 });
  await settle(page, () => getEditorText().includes('data-tool-id="bubble"'));
  const [bubble] = await shapes();
  const drawn = await text();
  const fields = [
    ['the search field', async () => {
      await page.evaluate(() => openSearchDialog());
      await page.locator('#search-dialog input').first().click();
      await page.keyboard.type('ab');
    }, async () => { await page.keyboard.press('Escape'); await page.evaluate(() => closeSearchDialog()); }],
    ['the source editor', async () => {
      await page.locator('.cm-content').first().click({ position: { x: 5, y: 5 } });
    }, async () => {}],
  ];
  for (const [name, focus, leave] of fields) {
    await focus();
    const typed = await text();
    await page.keyboard.press('Delete');
    await page.keyboard.press('Backspace');
    assert.ok(await page.evaluate((id) => !!document.getElementById(id), bubble.id), name + ': the bubble stays');
    assert.equal(blockOf(await text()), blockOf(typed), name + ': the block stays');
    await leave();
  }
  await page.evaluate((t) => { setEditorText(t); }, drawn);
  await settle(page, (id) => !!document.getElementById(id), bubble.id);
  const box = await page.evaluate((id) => document.getElementById(id).getBoundingClientRect().toJSON(), bubble.id);
  await page.mouse.click(box.left + 20, box.top + 20);
  await settle(page, () => currentEditingSVG.selectedElements.size === 1);
  await page.keyboard.press('Delete');
  await settle(page, () => !getEditorText().includes('data-tool-id'));
  const gone = await page.evaluate((id) => ({ shape: !!document.getElementById(id), icons: !!document.getElementById('status-icons-' + id),
    entry: AnnotationLayer._state.map.has(id), text: getEditorText() }), bubble.id);
  assert.deepEqual([gone.shape, gone.icons, gone.entry], [false, false, false]);
  await page.evaluate(() => execUndo());
  assert.equal(await text(), drawn, 'one undo step brings it back');
  await settle(page, (id) => !!document.getElementById(id), bubble.id);

  await page.evaluate(() => AnnotationLayer.clearAll());
  assert.equal(blockOf(await text()), '', 'clear all deletes the block');
  assert.equal((await shapes()).length, 0);
  await page.evaluate(() => execUndo());
  assert.equal(await text(), drawn);
  await settle(page, (id) => !!document.getElementById(id), bubble.id);
  await clickButton();
});

test('status icons sit at a bubble\'s top-right corner, follow a drag and a re-position, and show the states set', async () => {
  await openText(BODY);
  await page.evaluate(() => AnnotationLayer.enable());
  const p = await blockRect(5);
  await drawWith('bubble', { x: p.left + 200, y: p.top }, { x: p.left + 330, y: p.top + 80 });
  const [bubble] = await shapes();
  const icons = () => page.evaluate((id) => {
    const g = document.getElementById('status-icons-' + id);
    const r = document.getElementById(id).getBoundingClientRect();
    return { count: document.querySelectorAll('[data-status-icon="true"]').length, owner: g.getAttribute('data-for-shape'),
      texts: Array.from(g.children, (t) => [t.textContent, t.getAttribute('fill'), t.getAttribute('pointer-events')]),
      right: Math.round(r.right - g.getBoundingClientRect().right), top: Math.round(g.getBoundingClientRect().top - r.top) };
  }, bubble.id);
  const start = await icons();
  assert.deepEqual(start.texts, [['\u25CF', '#e74c3c', 'none'], ['\u26A0', '#e67e22', 'none']]);
  assert.equal(start.owner, bubble.id);
  assert.ok(start.right >= 0 && start.right < 12 && start.top < 0 && start.top > -14, JSON.stringify(start));

  const box = await page.evaluate((id) => document.getElementById(id).getBoundingClientRect().toJSON(), bubble.id);
  const grip = { x: box.left + 30, y: box.top + 25 };
  const before = await text();
  await drag(grip, { x: grip.x + 90, y: grip.y + 20 }, 8);
  await settle(page, (t) => getEditorText() !== t, before);
  const moved = await page.evaluate((id) => document.getElementById(id).getBoundingClientRect().toJSON(), bubble.id);
  assert.ok(Math.abs(moved.left - box.left - 90) < 3 && Math.abs(moved.top - box.top - 20) < 3, 'the bubble moved');
  const dragged = await icons();
  assert.deepEqual([dragged.count, dragged.right, dragged.top], [1, start.right, start.top], 'the icons came along');

  await page.evaluate(async () => { setEditorText('Intro line.\n\nAnother line.\n\n' + getEditorText()); await render(true); AnnotationLayer.updateAnchors(); });
  const shifted = await page.evaluate((id) => document.getElementById(id).getBoundingClientRect().top, bubble.id);
  assert.ok(shifted > moved.top + 20, 'the bubble follows its paragraph down');
  const followed = await icons();
  assert.deepEqual([followed.count, followed.right, followed.top], [1, start.right, start.top]);

  await page.evaluate((id) => { AnnotationLayer.setReadStatus(id, 'read'); AnnotationLayer.setActionStatus(id, 'done'); }, bubble.id);
  assert.deepEqual((await icons()).texts, [['\u2714', '#888', 'none'], ['\u2705', '#27ae60', 'none']]);
  const list = await page.evaluate(() => AnnotationLayer.getBubbleList().map(({ shapeEl, ...rest }) => ({ ...rest, tag: shapeEl.localName })));
  assert.deepEqual(list, [{ id: bubble.id, readStatus: 'read', actionStatus: 'done', comment: '', paragraphText: LONG.slice(0, 30), tag: 'path' }]);
  assert.match(blockOf(await text()), /data-read-status="read" data-action-status="done"|data-action-status="done"/);
  await page.evaluate(() => AnnotationLayer.disable());
  assert.deepEqual(errors, [], 'no page errors through the whole file');
});
