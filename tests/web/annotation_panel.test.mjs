// The annotation toolbar and the comment panel in the application page
// (Chromium), with the real mouse and keys: the bar's buttons switching the
// annotation tools, its width, clear and close actions and its place; the
// panel's counts, labels and previews, its status buttons, a comment typed
// and saved after its pause as one undo step, the jump to a bubble, the
// drawing list closed by the panel, and hostile texts shown as text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle, onPausedClock } from './harness.mjs';

const A = '<!-- ANNOTATION_DATA:';
const BODY = '# Title\n\nFirst paragraph.\n\nSecond paragraph.\n';

let b;
let page;
let errors;
before(async () => {
  b = await startBrowser();
  ({ page, errors } = await b.openPage({ viewport: { width: 1600, height: 900 } }));
  await untilStarted(page);
});
after(async () => { await b?.close(); });

// A document whose block holds the given bubbles, written by the page's own
// serializer. bubble: { id, x, y, read, done, text, comment, paragraph, line }.
async function openWithBubbles(body, bubbles) {
  await page.evaluate(async ({ body: text, bubbles: list }) => {
    if (AnnotationLayer._state.active) AnnotationLayer.disable();
    const NS = 'http://www.w3.org/2000/svg';
    const svg = document.createElementNS(NS, 'svg');
    const map = {};
    for (const bb of list) {
      const path = document.createElementNS(NS, 'path');
      const attrs = { id: bb.id, 'data-annotation': 'true', 'data-tool-id': 'bubble', d: AnnotationLayer._placedBubblePath(120, 60, bb.x, bb.y),
        fill: 'rgba(255, 255, 255, 0.5)', stroke: '#e74c3c', 'stroke-width': '2', 'data-width': '120', 'data-height': '60',
        'data-rect-x': String(bb.x), 'data-rect-y': String(bb.y), 'data-read-status': bb.read ? 'read' : 'unread',
        'data-action-status': bb.done ? 'done' : 'pending' };
      for (const [k, v] of Object.entries(attrs)) path.setAttribute(k, v);
      if (bb.text) {
        const g = document.createElementNS(NS, 'g');
        g.setAttribute('data-tool-id', 'shape-text-group');
        g.setAttribute('data-annotation', 'true');
        const t = document.createElementNS(NS, 'text');
        t.setAttribute('data-tool-id', 'text');
        t.setAttribute('x', String(bb.x + 10));
        t.setAttribute('y', String(bb.y + 30));
        t.setAttribute('data-associated-shape-id', bb.id);
        t.textContent = bb.text;
        g.append(path, t);
        svg.appendChild(g);
      } else svg.appendChild(path);
      map[bb.id] = { sourceLine: bb.line ?? 3, syncId: null, paragraphText: bb.paragraph ?? '', offsetY: 0, initialBboxY: bb.y,
        comment: bb.comment ?? '' };
    }
    svg.setAttribute('data-anchor-map', JSON.stringify(map));
    setEditorText(text + '\n' + AnnotationKit.annotationBlockText(new XMLSerializer().serializeToString(svg)));
    await render(true);
    AnnotationLayer.updateAnchors();
  }, { body, bubbles });
}

const center = async (locator) => {
  const box = await locator.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};
const click = async (selector) => { const c = await center(page.locator(selector).first()); await page.mouse.click(c.x, c.y); };
const bar = '#annotation-edit-toolbar';
const barButton = (id) => `${bar} .annotation-tool-btn[data-tool="${id}"]`;
const text = () => page.evaluate(() => getEditorText());
const blockOf = (t) => (t.includes(A) ? t.slice(t.indexOf(A)) : '');

async function panelOpen(open) {
  const visible = await page.evaluate(() => document.getElementById('comment-panel').classList.contains('visible'));
  if (visible !== open) await page.evaluate(() => AnnotationCommentPanel.toggle());
  else if (open) await page.evaluate(() => AnnotationCommentPanel.refresh());
  // the panel slides in: wait until it stands still inside the window
  if (open) await settle(page, () => { const p = document.getElementById('comment-panel'); return p.getAnimations().length === 0 && p.getBoundingClientRect().right <= innerWidth + 0.5; });
}

// What the panel shows, item by item.
const panel = () => page.evaluate(() => ({
  unread: document.getElementById('comment-unread-count').textContent,
  pending: document.getElementById('comment-pending-count').textContent,
  empty: Array.from(document.querySelectorAll('#comment-panel-content .comment-empty'), (e) => e.textContent),
  items: Array.from(document.querySelectorAll('#comment-panel-content .comment-item'), (item) => ({
    id: item.getAttribute('data-shape-id'),
    label: item.querySelector('.comment-label').textContent,
    read: [item.querySelector('.btn-read-status').textContent, item.querySelector('.btn-read-status').title],
    action: [item.querySelector('.btn-action-status').textContent, item.querySelector('.btn-action-status').title],
    preview: item.querySelector('.comment-anchor-preview')?.textContent ?? null,
    toggle: item.querySelector('.comment-toggle-btn').textContent,
    value: item.querySelector('.comment-textarea').value,
    collapsed: item.querySelector('.comment-body').classList.contains('collapsed'),
  })),
}));

test('the toolbar\'s buttons switch the annotation tools; a shape drawn puts the select tool back', async () => {
  await openWithBubbles(BODY, []);
  await click('#btn-annotation');
  await settle(page, (s) => { const el = document.querySelector(s); return getComputedStyle(el).display === 'flex' && el.getAnimations().length === 0; }, bar);
  const shown = await page.evaluate((s) => {
    const el = document.querySelector(s);
    const pane = document.getElementById('preview-pane').getBoundingClientRect();
    const r = el.getBoundingClientRect();
    return { dx: Math.round(r.left - pane.left), dy: Math.round(r.top - pane.top), position: getComputedStyle(el).position,
      pinned: el.classList.contains('is-pinned'), opacity: getComputedStyle(el).opacity, color: AnnotationLayer._state.color,
      titles: Array.from(el.querySelectorAll('[title]'), (n) => n.title).filter((t) => !/ドラッグ|Drag/.test(t)) };
  }, bar);
  assert.deepEqual(shown, { dx: 20, dy: 20, position: 'fixed', pinned: true, opacity: '1', color: '#E74C3C',
    titles: ['選択', '自由描画', '矩形', '真円', '吹出し', 'マーカー', '色', '太さ', '全消去', 'コメント一覧', '終了'] });

  for (const tool of ['freehand', 'rect', 'circle', 'bubble', 'marker', 'select']) {
    await click(barButton(tool));
    const got = await page.evaluate((s) => ({ tool: AnnotationLayer._state.tool, cursor: AnnotationLayer.layer.style.cursor,
      active: Array.from(document.querySelectorAll(s + ' .annotation-tool-btn.active'), (n) => n.dataset.tool) }), bar);
    assert.deepEqual(got, { tool, cursor: tool === 'select' ? 'default' : 'crosshair', active: [tool] }, tool);
  }

  // a colour chosen in the swatch's picker paints the swatch and the next shape
  await click(bar + ' .annotation-color-swatch');
  const hex = page.locator('.cp-hex-input').last();
  await settle(page, () => Array.from(document.querySelectorAll('.cp-hex-input')).some((i) => i.offsetParent && document.activeElement === i));
  await page.keyboard.press('Control+a');
  await page.keyboard.type('#1a8f3c');
  assert.equal(await hex.isVisible(), true);
  await page.keyboard.press('Escape');
  const chosen = await page.evaluate((s) => [AnnotationLayer._state.color, getComputedStyle(document.querySelector(s + ' .annotation-color-swatch')).backgroundColor], bar);
  assert.deepEqual(chosen, ['#1A8F3C', 'rgb(26, 143, 60)']);

  await click(barButton('rect'));
  const p = await page.evaluate(() => document.querySelector('#preview [data-line="5"]').getBoundingClientRect().toJSON());
  await page.mouse.move(p.left + 40, p.top);
  await page.mouse.down();
  await page.mouse.move(p.left + 160, p.top + 40, { steps: 5 });
  await page.mouse.up();
  await settle(page, () => getEditorText().includes('<rect'));
  const after = await page.evaluate((s) => ({ tool: AnnotationLayer._state.tool, stroke: document.querySelector("#annotation-svg-layer rect[data-annotation]:not(.svg-interaction-hitarea)")?.getAttribute("stroke"),
    active: Array.from(document.querySelectorAll(s + ' .annotation-tool-btn.active'), (n) => n.dataset.tool) }), bar);
  assert.deepEqual(after, { tool: 'select', stroke: '#1A8F3C', active: ['select'] });
  await page.evaluate(() => AnnotationLayer.disable());
});

test('the width slider, the clear action asked and declined or accepted, and close; the bar reopens at the pane\'s corner', async () => {
  await openWithBubbles(BODY, [{ id: 'anno-1', x: 60, y: 60 }]);
  await click('#btn-annotation');
  const slider = page.locator('#annotation-stroke-width');
  await slider.focus();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('annotation-stroke-width-label').textContent, AnnotationLayer._state.strokeWidth]),
    ['4', 4]);

  const drawn = await text();
  const answers = [];
  const answer = (accept) => page.once('dialog', (d) => { answers.push(d.message()); return accept ? d.accept() : d.dismiss(); });
  answer(false);
  await click(barButton('clear'));
  assert.equal(await text(), drawn, 'declined: nothing is removed');
  assert.ok(await page.evaluate(() => !!document.getElementById('anno-1')));
  answer(true);
  await click(barButton('clear'));
  await settle(page, () => !getEditorText().includes('ANNOTATION_DATA'));
  assert.equal(blockOf(await text()), '', 'accepted: the block goes');
  assert.deepEqual(answers, ['すべてのアノテーションを削除しますか？', 'すべてのアノテーションを削除しますか？']);
  await page.evaluate(() => execUndo());
  await settle(page, () => !!document.getElementById('anno-1'));

  // dragged away by its handle, closed, and opened again: back at the corner
  const grip = await center(page.locator(bar + ' .svg-toolbar-drag-handle'));
  await page.mouse.move(grip.x, grip.y);
  await page.mouse.down();
  await page.mouse.move(grip.x + 150, grip.y + 250, { steps: 6 });
  await page.mouse.up();
  const moved = await page.evaluate((s) => document.querySelector(s).getBoundingClientRect().toJSON(), bar);
  assert.ok(moved.top > grip.y + 200, "the bar was dragged");
  await click(barButton('close'));
  const off = await page.evaluate((s) => ({ active: AnnotationLayer._state.active, display: getComputedStyle(document.querySelector(s)).display,
    cls: document.getElementById('btn-annotation').classList.contains('annotation-mode-on'), title: document.getElementById('btn-annotation').title,
    record: window.currentEditingSVG }), bar);
  assert.deepEqual(off, { active: false, display: 'none', cls: false, title: 'アノテーション（注釈描画）', record: null });
  await click('#btn-annotation');
  await settle(page, (s) => document.querySelector(s).getAnimations().length === 0, bar);
  const again = await page.evaluate((s) => {
    const pane = document.getElementById('preview-pane').getBoundingClientRect();
    const r = document.querySelector(s).getBoundingClientRect();
    return [Math.round(r.left - pane.left), Math.round(r.top - pane.top)];
  }, bar);
  assert.deepEqual(again, [20, 20]);
  await page.evaluate(() => AnnotationLayer.disable());
});

test('the panel counts unread and pending bubbles, labels and previews them cut short, and flips their states', async () => {
  const long = 'A paragraph text that runs on well past forty characters of length';
  await openWithBubbles(BODY, [
    { id: 'anno-1', x: 40, y: 40, read: true, text: 'This bubble says a lot more than fifteen', paragraph: long },
    { id: 'anno-2', x: 240, y: 40, done: true, paragraph: 'Short one' },
    { id: 'anno-3', x: 440, y: 40, text: '  Fits  nicely ', comment: 'kept' },
  ]);
  await page.evaluate(() => { document.getElementById('svg-list-panel').classList.add('visible'); document.body.classList.add('svg-list-visible'); });
  await page.evaluate(() => AnnotationLayer.enable());
  await click(barButton('comments'));
  await panelOpen(true);
  const lists = await page.evaluate(() => [document.getElementById('svg-list-panel').classList.contains('visible'),
    document.body.classList.contains('svg-list-visible'), document.body.classList.contains('comment-panel-visible')]);
  assert.deepEqual(lists, [false, false, true], 'the drawing list makes way for the panel');
  const READ = ['⭕', '既読（クリックで未読に戻す）'];
  const UNREAD = ['🔴', '未読（クリックで既読にする）'];
  const DONE = ['✅', '対応済（クリックで未対応に戻す）'];
  const PENDING = ['⚠️', '未対応（クリックで対応済にする）'];
  const shown = await panel();
  assert.deepEqual([shown.unread, shown.pending], ['未読 2件', '未対応 2件']);
  assert.deepEqual(shown.items.map(({ id, label, read, action, preview, toggle, value, collapsed }) => [id, label, read, action, preview, toggle, value, collapsed]), [
    ['anno-1', '💬 This bubble say...', READ, PENDING, long.slice(0, 40) + '…', '▼ コメントを追加', '', true],
    ['anno-2', '💬 吹き出し 2', UNREAD, DONE, 'Short one', '▼ コメントを追加', '', true],
    ['anno-3', '💬 Fits nicely', UNREAD, PENDING, null, '▼ コメントを表示', 'kept', true],
  ]);

  const before = await text();
  await click('.comment-item[data-shape-id="anno-2"] .btn-read-status');
  let now = await panel();
  assert.deepEqual([now.unread, now.items[1].read], ['未読 1件', READ]);
  assert.deepEqual(await page.evaluate(() => Array.from(document.getElementById('status-icons-anno-2').children, (t) => t.textContent)), ['\u2714', '\u2705']);
  await click('.comment-item[data-shape-id="anno-3"] .btn-action-status');
  now = await panel();
  assert.deepEqual([now.pending, now.items[2].action], ['未対応 1件', DONE]);
  const block = blockOf(await text());
  assert.notEqual(block, blockOf(before));
  assert.match(block, /id="anno-2"[^>]*data-read-status="read"|data-read-status="read"[^>]*id="anno-2"/);
  assert.equal((await text()).slice(0, (await text()).indexOf(A)), before.slice(0, before.indexOf(A)), 'only the block changes');

  await page.evaluate(() => toggleSvgList(true));
  await settle(page, () => !document.getElementById('comment-panel').classList.contains('visible'));
  assert.deepEqual(await page.evaluate(() => [document.getElementById('comment-panel').classList.contains('visible'),
    document.body.classList.contains('comment-panel-visible')]), [false, false], 'the drawing list opened closes the panel');
  await page.evaluate(() => toggleSvgList(false));
  await panelOpen(true);

  await page.evaluate(() => AnnotationLayer.clearAll());
  await page.evaluate(() => AnnotationCommentPanel.refresh());
  now = await panel();
  assert.deepEqual([now.unread, now.pending, now.empty, now.items.length], ['未読 0件', '未対応 0件', ['吹き出し注釈がありません'], 0]);
  await panelOpen(false);
  await page.evaluate(() => AnnotationLayer.disable());
});

test('a comment typed in the panel is saved 500 ms after the last key, as one undo step, even when the panel closes first', async () => {
  await openWithBubbles(BODY, [{ id: 'anno-1', x: 40, y: 40 }, { id: 'anno-2', x: 240, y: 40, line: 5 }]);
  await panelOpen(true);
  const opened = await text();
  const toggle = '.comment-item[data-shape-id="anno-1"] .comment-toggle-btn';
  await click(toggle);
  const focus = await page.evaluate((s) => [document.querySelector(s).textContent, document.activeElement.className], toggle);
  assert.deepEqual(focus, ['▲ コメントを閉じる', 'comment-textarea']);
  const typed = 'Fix --> this & "that"\u00a0now';
  await onPausedClock(page, async () => {
    await page.keyboard.type('Fix --> this & "tha');
    await page.clock.runFor(400);
    await page.keyboard.type('t"\u00a0now');
    await page.clock.runFor(490);
    assert.equal(await text(), opened, 'not saved before the pause');
    await page.clock.runFor(20);
  });
  await settle(page, (t) => getEditorText() !== t, opened);
  const saved = await text();
  assert.equal(saved.slice(0, saved.indexOf(A)), opened.slice(0, opened.indexOf(A)), 'only the block changes');
  const back = await page.evaluate((block) => {
    const { map } = AnnotationKit.parseDrawing(block.slice('<!-- ANNOTATION_DATA:'.length, -'-->'.length));
    return { live: AnnotationLayer._state.map.get('anno-1').comment, stored: new Map(map).get('anno-1').comment };
  }, blockOf(saved));
  assert.deepEqual(back, { live: typed, stored: typed }, 'the block holds the comment as typed');
  assert.equal(await page.locator(toggle).textContent(), '▲ コメントを閉じる', 'the open body keeps its caption');

  // typed and taken back within the pause: nothing to save, no step of its own
  await onPausedClock(page, async () => {
    await page.keyboard.type('x');
    await page.keyboard.press('Backspace');
    await page.clock.runFor(600);
  });
  assert.equal(await text(), saved);
  // undone with the keys outside any field: the text as it was opened, in one step
  await click('#comment-panel .outline-header');
  await page.keyboard.press('Control+z');
  await settle(page, (t) => getEditorText() === t, opened);
  assert.equal(await text(), opened);
  await page.keyboard.press('Control+y');
  await settle(page, (t) => getEditorText() === t, saved);

  // typed into the second bubble, the panel closed within the pause: still saved
  await panelOpen(true);
  await click('.comment-item[data-shape-id="anno-2"] .comment-toggle-btn');
  await onPausedClock(page, async () => {
    await page.keyboard.type('later');
    await page.evaluate(() => AnnotationCommentPanel.toggle());
    await page.clock.runFor(510);
  });
  await settle(page, () => AnnotationLayer._state.map.get('anno-2').comment === 'later');
  assert.match(blockOf(await text()), /"comment":"later"|&quot;comment&quot;:&quot;later&quot;/);
  await panelOpen(true);
  const caption = await panel();
  assert.deepEqual(caption.items.map((i) => [i.toggle, i.value]), [['▼ コメントを表示', typed], ['▼ コメントを表示', 'later']]);
  await click(toggle);
  await click(toggle);
  assert.equal(await page.locator(toggle).textContent(), '▼ コメントを表示');
  // typed, and the document saved or closed within the pause: the comment is unsaved work and the save takes it in
  await click('.comment-item[data-shape-id="anno-2"] .comment-toggle-btn');
  const beforeSave = await text();
  await onPausedClock(page, async () => {
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' on');
    assert.equal(await page.evaluate(() => Page.hasUnsavedWork()), true, 'a comment within its pause is unsaved work');
    await page.evaluate(() => Page.takeOpenEdits());
    assert.equal(await page.evaluate(() => AnnotationLayer._state.map.get('anno-2').comment), 'later on');
    await page.clock.runFor(600);
  });
  assert.match(blockOf(await text()), /"comment":"later on"|&quot;comment&quot;:&quot;later on&quot;/);
  assert.notEqual(await text(), beforeSave);
  await panelOpen(false);
});

test('the outline menu\'s comment entry, the bar\'s comments button and a bubble\'s floating comment button open and close the panel', async () => {
  await openWithBubbles(BODY, [{ id: 'anno-1', x: 60, y: 40 }]);
  await panelOpen(false);
  const open = () => page.evaluate(() => [document.getElementById('comment-panel').classList.contains('visible'),
    document.body.classList.contains('comment-panel-visible')]);
  await click('#btn-outline');
  await click('.file-menu-item[data-action="comment"]');
  assert.deepEqual(await open(), [true, true], 'the outline menu opens it');
  await click('#btn-annotation');
  await click(barButton('comments'));
  assert.deepEqual(await open(), [false, false], 'the bar closes it');
  const box = await page.evaluate(() => document.getElementById('anno-1').getBoundingClientRect().toJSON());
  await page.mouse.click(box.left + 30, box.top + 25);
  await settle(page, () => !!document.querySelector('.svg-floating-toolbar .svg-float-btn[data-action="comment"]')?.offsetParent);
  await click('.svg-floating-toolbar .svg-float-btn[data-action="comment"]');
  assert.deepEqual(await open(), [true, true], 'the floating bar opens it');
  assert.deepEqual((await panel()).items.map((i) => i.id), ['anno-1']);
  await panelOpen(false);
  await page.evaluate(() => AnnotationLayer.disable());
});

test('a click on a label scrolls the bubble 80 px below the pane\'s top and selects it for a moment', async () => {
  const body = '# Title\n\n' + Array.from({ length: 60 }, (_, i) => `Paragraph number ${i + 1} of a long document.`).join('\n\n') + '\n';
  await openWithBubbles(body, [{ id: 'anno-far', x: 200, y: 0, line: 61 }]);
  await page.evaluate(() => { document.getElementById('preview-pane').scrollTop = 0; AnnotationLayer.enable(); });
  await settle(page, () => { const r = document.getElementById('anno-far').getBoundingClientRect(); return r.top > innerHeight; });
  const start = await page.evaluate(() => document.getElementById('anno-far').getBoundingClientRect().top);
  assert.ok(start > 900, 'the bubble starts out of view: ' + start);
  await panelOpen(true);
  await click('.comment-item[data-shape-id="anno-far"] .comment-label');
  const arrived = await settle(page, () => {
    const pane = document.getElementById('preview-pane').getBoundingClientRect();
    return Math.abs(document.getElementById('anno-far').getBoundingClientRect().top - pane.top - 80) < 1.5;
  });
  assert.ok(arrived, 'the bubble stands 80 px below the pane\'s top');
  assert.deepEqual(await page.evaluate(() => Array.from(currentEditingSVG.selectedElements, (w) => (w.node || w).id)), ['anno-far']);
  assert.ok(await settle(page, () => currentEditingSVG.selectedElements.size === 0, undefined, { timeout: 5000 }), 'the selection is cleared again');
  await panelOpen(false);
  await page.evaluate(() => AnnotationLayer.disable());
});

test('hostile comments, paragraph texts and bubble texts are shown as text and run nothing', async () => {
  const bad = ['<img src=x onerror="window.__hit=1">', '<script>window.__hit=2</script>', '"><svg onload="window.__hit=3">'];
  await openWithBubbles(BODY, [
    { id: 'anno-1', x: 40, y: 40, comment: bad[0], paragraph: bad[1], text: bad[2] },
    { id: 'x" onclick="window.__hit=4', x: 240, y: 40, comment: bad[1] },
  ]);
  await panelOpen(true);
  for (const sel of ['.comment-item[data-shape-id="anno-1"] .comment-toggle-btn', '.comment-item[data-shape-id="anno-1"] .comment-label']) await click(sel);
  const got = await page.evaluate(() => ({
    hit: window.__hit ?? null,
    markup: document.querySelectorAll('#comment-panel img, #comment-panel script, #comment-panel svg, #comment-panel [onclick], #comment-panel [onerror]').length,
  }));
  const shown = await panel();
  assert.deepEqual(got, { hit: null, markup: 0 });
  assert.deepEqual(shown.items.map((i) => [i.id, i.label, i.preview, i.value]), [
    ['anno-1', '💬 "><svg onload="...', bad[1], bad[0]],
    ['x" onclick="window.__hit=4', '💬 吹き出し 2', null, bad[1]],
  ]);
  await panelOpen(false);
  assert.deepEqual(errors, [], 'no page errors through the whole file');
});
