// The sequence diagram editor on the application page with the real diagram
// library, driven by the real mouse: a lifeline, its head and its foot select
// the same participant; the Shift rules; the menu's copy and paste; the
// toolbar's actors and arrow picker; a message drawn into a gap and as a
// U-turn; an activation span; a participant moved by its handle; two
// diagrams each measured on their own; no document listener left behind.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';
import { countDocumentListeners } from './document_listeners.mjs';

let page;
const shared = useSplitAppPage({ viewport: { width: 1600, height: 900 }, initScript: countDocumentListeners },
  (opened) => { page = opened; });
const { skip } = shared;

const FOUR = [
  '```mermaid',
  'sequenceDiagram',
  '    participant A',
  '    participant B as Web',
  '    A->>B: one',
  '    B-->>A: two',
  '    A-)B: three',
  '    B->>A: four',
  '```',
];
const THREE = [
  '```mermaid',
  'sequenceDiagram',
  '    participant A',
  '    participant B',
  '    participant C',
  '    A->>B: x',
  '    B->>C: y',
  '```',
];
const doc = (...blocks) => ['# Seq', '', ...blocks.flatMap((b) => [...b, '']), ''].join('\n');
const DOC = doc(FOUR);
const bodyOf = (text, n = 0) => {
  const lines = text.split('\n');
  let start = -1;
  for (let i = 0; i <= n; i++) start = lines.indexOf('```mermaid', start + 1);
  return lines.slice(start + 2, lines.indexOf('```', start + 1));
};

async function load(text = DOC) {
  await page.evaluate(async (t) => {
    InlineCodeEditor.exitMermaidEdit();
    resetEditor(t);
    await render(true);
  }, text);
  await settle(page, () => {
    const all = document.querySelectorAll('#preview .mermaid-diagram-wrapper');
    return all.length > 0 && Array.from(all).every((d) => !!d._mermaidAPI);
  });
}

async function enterEdit(n = 0) {
  await page.locator('#preview .code-block-wrapper .code-edit-btn:not(.btn-expand-mermaid)').nth(n).click();
  await settle(page, () => !!InlineCodeEditor.activeMermaidWrapper
    && InlineCodeEditor._activeMermaidDiagram.classList.contains('mermaid-sequence-edit-mode'));
}

// The drawing of the diagram in edit mode (else the n-th), in page coordinates:
// each participant's lifeline x, head and foot boxes; each message line's y.
const drawing = (n = 0) => page.evaluate((k) => {
  const d = InlineCodeEditor._activeMermaidDiagram || document.querySelectorAll('#preview .mermaid-diagram-wrapper')[k];
  const svg = d.querySelector('svg');
  const box = (el) => { const r = el.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height, cx: r.x + r.width / 2, cy: r.y + r.height / 2 }; };
  const heads = Array.from(svg.querySelectorAll('rect.actor-top'), box).sort((a, b) => a.cx - b.cx);
  const feet = Array.from(svg.querySelectorAll('rect.actor-bottom'), box).sort((a, b) => a.cx - b.cx);
  const lifelines = Array.from(svg.querySelectorAll('line.actor-line'), box).sort((a, b) => a.cx - b.cx);
  const messages = Array.from(svg.querySelectorAll('[class^="messageLine"]'), box).map((b) => b.cy).sort((a, b) => a - b);
  const texts = Object.fromEntries(Array.from(svg.querySelectorAll('text.messageText'), (t) => [t.textContent, box(t)]));
  // Bare drawing: between the first two foot boxes.
  const background = { x: (feet[0].x + feet[0].w + feet[1].x) / 2, y: feet[0].cy };
  return { svg: box(svg), heads, feet, lifelines, messages, texts, background };
}, n);

const selection = () => page.evaluate(() => MermaidSequenceInteraction._currentSelections.map((s) => ({
  type: s.type, index: s.index, text: s.text, box: s.drawParams.slice(0, 4).map((v) => Math.round(v)) })));
const boxes = () => page.evaluate(() => document.querySelectorAll('rect.mermaid-sequence-selection-rect').length);
const editorText = () => page.evaluate(() => getEditorText());
const untilText = (fn) => settle(page, (src) => (0, eval)(src)(getEditorText()), fn.toString());
const noteDiagram = () => page.evaluate(() => { window.__oldDiagram = InlineCodeEditor._activeMermaidDiagram; });
const untilRestored = () => settle(page, () => {
  const d = InlineCodeEditor._activeMermaidDiagram;
  return !!d && d.isConnected && d !== window.__oldDiagram && d.classList.contains('mermaid-sequence-edit-mode') && !!d._mermaidAPI;
});
const menuItems = () => page.evaluate(() => Array.from(document.querySelectorAll('#mermaid-context-menu > div'),
  (el) => (el.classList.contains('context-menu-separator') ? '|' : el.firstChild.textContent)));

// Hovers a lifeline at y and gives the centre of the icon shown there.
async function iconAt(x, y, type) {
  await page.mouse.move(x + 3, y + 2);
  await page.mouse.move(x + 1, y);
  await settle(page, (t) => !!document.querySelector(`.mermaid-seq-hover-icon[data-icon-type="${t}"]`), type);
  return page.evaluate(() => {
    const r = document.querySelector('.mermaid-seq-hover-icon circle').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
}

async function drag(from, to, steps = 8) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
  await page.mouse.up();
}

test('a lifeline, its head and its foot select the same participant; Shift adds and removes; the background clears', { skip }, async () => {
  await load();
  await enterEdit();
  const g = await drawing();
  const [a, b] = g.lifelines;
  // Between the head box and the first message, clear of the hover icon.
  const onLine = g.heads[1].y + g.heads[1].h + 3;
  const picks = [];
  for (const at of [{ x: b.cx, y: onLine }, { x: g.heads[1].cx, y: g.heads[1].cy }, { x: g.feet[1].cx + 20, y: g.feet[1].cy }]) {
    await page.mouse.click(at.x, at.y);
    picks.push(await selection());
  }
  assert.equal(picks[0].length, 1);
  assert.deepEqual(picks[0][0].type + picks[0][0].index + picks[0][0].text, 'actor1Web');
  assert.deepEqual(picks[1], picks[0], 'the head box gives the same item');
  assert.deepEqual(picks[2], picks[0], 'the foot box gives the same item');
  // Shift adds A and a message; Shift on a selected item takes it out.
  await page.keyboard.down('Shift');
  try {
    // (A's foot: the toolbar stands over A's head box.)
    await page.mouse.click(g.feet[0].cx, g.feet[0].cy);
    await page.mouse.click(g.texts.two.cx, g.texts.two.cy);
    assert.deepEqual((await selection()).map((s) => s.type + s.index), ['actor1', 'actor0', 'message1']);
    assert.equal(await boxes(), 3);
    await page.mouse.click(g.heads[1].cx, g.heads[1].cy);
    assert.deepEqual((await selection()).map((s) => s.type + s.index), ['actor0', 'message1']);
    // Shift on an element that is no part (the title's background) keeps the selection ...
    const title = await page.locator('#preview h1').boundingBox();
    await page.mouse.click(title.x + 5, title.y + 5);
    assert.equal((await selection()).length, 2);
    // ... a click on the drawing's background clears it, Shift or not.
    await page.mouse.click(g.background.x, g.background.y);
  } finally {
    await page.keyboard.up('Shift');
  }
  assert.deepEqual([await selection(), await boxes()], [[], 0]);
  // The first selected item's line is highlighted in the source.
  await page.mouse.click(g.texts.three.cx, g.texts.three.cy);
  assert.equal(await page.evaluate(() => { const s = editorView.state; return s.doc.lineAt(s.selection.main.head).text; }), '    A-)B: three');
});

test('the menu copies a participant and pastes it; Delete removes a message', { skip }, async () => {
  await load();
  await enterEdit();
  let g = await drawing();
  await page.mouse.click(g.heads[1].cx, g.heads[1].cy, { button: 'right' });
  assert.deepEqual(await menuItems(), ['コピー', '|', '削除']);
  await page.locator('#mermaid-context-menu .context-menu-item', { hasText: 'コピー' }).click();
  await page.mouse.click(g.background.x, g.background.y, { button: 'right' });
  assert.deepEqual(await menuItems(), ['貼り付け', '|']);
  await noteDiagram();
  await page.locator('#mermaid-context-menu .context-menu-item', { hasText: '貼り付け' }).click();
  await untilText((t) => t.includes('B_copy'));
  assert.deepEqual(bodyOf(await editorText()), [FOUR[2], FOUR[3], '    participant B_copy as Web_コピー', ...FOUR.slice(4, -1)]);
  await untilRestored();
  // A message selected by its line, then the Delete key.
  g = await drawing();
  await page.mouse.click(g.texts.one.cx + 40, g.messages[0]);
  assert.deepEqual((await selection()).map((s) => s.type + s.index + s.text), ['message0one']);
  await noteDiagram();
  await page.keyboard.press('Delete');
  await untilText((t) => !t.includes('A->>B: one'));
  assert.deepEqual(bodyOf(await editorText()), [FOUR[2], FOUR[3], '    participant B_copy as Web_コピー', ...FOUR.slice(5, -1)]);
  await untilRestored();
});

test('the toolbar adds Actor1 then Actor2, and its arrow picker rewrites only the selected arrow', { skip }, async () => {
  await load();
  await enterEdit();
  const bar = page.locator('#mermaid-sequence-toolbar');
  const place = await bar.boundingBox();
  const wrapper = await page.evaluate(() => { const r = InlineCodeEditor._activeMermaidDiagram.getBoundingClientRect(); return { x: r.x, y: r.y }; });
  assert.deepEqual([Math.round(place.x - wrapper.x), Math.round(place.y - wrapper.y)], [10, 10], 'fixed 10 px inside the corner');
  // Disabled until a message is selected.
  assert.equal(await page.locator('.mermaid-seq-arrow-trigger').evaluate((t) => t.style.pointerEvents), 'none');
  await noteDiagram();
  await bar.locator('button[data-tool="actor"]').click();
  await untilText((t) => t.includes('actor Actor1 as ユーザー'));
  await untilRestored();
  await noteDiagram();
  await bar.locator('button[data-tool="actor"]').click();
  await untilText((t) => t.includes('actor Actor2 as ユーザー'));
  await untilRestored();
  assert.deepEqual(bodyOf(await editorText()).slice(-2), ['    actor Actor1 as ユーザー', '    actor Actor2 as ユーザー']);
  const before = await editorText();
  const h = await drawing();
  await page.mouse.click(h.texts.two.cx, h.texts.two.cy);
  assert.equal(await page.locator('.mermaid-seq-arrow-trigger svg[data-arrow]').first().getAttribute('data-arrow'), '-->>');
  await page.locator('.mermaid-seq-arrow-trigger').click();
  await noteDiagram();
  await page.locator('.mermaid-seq-arrow-menu [data-arrow="--x"]').first().click();
  await untilText((t) => t.includes('B--xA: two'));
  assert.equal(await editorText(), before.replace('    B-->>A: two', '    B--xA: two'));
  await untilRestored();
  assert.ok(await bar.isVisible(), 'the toolbar is back on the new diagram');
});

test('a drag from a gap to another lifeline inserts a message there; a U-turn makes a self-message; no listener stays', { skip }, async () => {
  await load();
  const baseline = await page.evaluate(() => window.__documentListeners());
  await enterEdit();
  let g = await drawing();
  const [a, b] = g.lifelines;
  // The gap between messages 0 and 1 on A's lifeline.
  const icon = await iconAt(a.cx, (g.messages[0] + g.messages[1]) / 2, 'arrow');
  await page.mouse.move(icon.x, icon.y);
  await page.mouse.down();
  await page.mouse.move(b.cx + 10, icon.y + 3, { steps: 8 });
  assert.ok(await page.evaluate(() => !!document.querySelector('.mermaid-seq-arrow-preview-head')), 'the snapped preview shows its head');
  await noteDiagram();
  await page.mouse.up();
  await untilText((t) => t.includes('メッセージ'));
  assert.deepEqual(bodyOf(await editorText()), [...FOUR.slice(2, 5), '    A->>B: メッセージ', ...FOUR.slice(5, -1)]);
  await untilRestored();
  // The last gap of B, dragged down: a message from B to itself at the end.
  g = await drawing();
  const last = g.messages[g.messages.length - 1];
  const icon2 = await iconAt(g.lifelines[1].cx, last + 12, 'arrow');
  await noteDiagram();
  await drag(icon2, { x: icon2.x + 4, y: icon2.y + 60 });
  await untilText((t) => t.includes('B->>B: メッセージ'));
  assert.deepEqual(bodyOf(await editorText()).slice(-2), ['    B->>A: four', '    B->>B: メッセージ']);
  await untilRestored();
  // A release away from every lifeline adds nothing.
  g = await drawing();
  const before = await editorText();
  const icon3 = await iconAt(g.lifelines[0].cx, (g.messages[0] + g.messages[1]) / 2, 'arrow');
  await drag(icon3, { x: icon3.x - 200, y: icon3.y - 2 });
  assert.equal(await editorText(), before);
  await page.evaluate(() => InlineCodeEditor.exitMermaidEdit());
  assert.deepEqual(await page.evaluate(() => window.__documentListeners()), baseline);
});

test('an activation dragged from message 1 to message 3 wraps them in activate and deactivate', { skip }, async () => {
  await load();
  await enterEdit();
  const g = await drawing();
  const b = g.lifelines[1];
  const icon = await iconAt(b.cx, g.messages[1], 'activate');
  await noteDiagram();
  await drag(icon, { x: icon.x, y: g.messages[3] + 3 });
  await untilText((t) => t.includes('activate B'));
  assert.deepEqual(bodyOf(await editorText()), [...FOUR.slice(2, 6), '    activate B', FOUR[6], FOUR[7], '    deactivate B']);
  await untilRestored();
});

test('A, B, C reordered by dragging A\'s handle past C become B, C, A', { skip }, async () => {
  await load(doc(THREE));
  await enterEdit();
  const g = await drawing();
  await page.mouse.click(g.feet[0].cx, g.feet[0].cy);
  const handle = await page.locator('.mermaid-sequence-drag-handle rect').boundingBox();
  await noteDiagram();
  await drag({ x: handle.x + handle.width / 2, y: handle.y + handle.height / 2 }, { x: g.heads[2].cx + 60, y: handle.y });
  await untilText((t) => t.indexOf('participant A') > t.indexOf('participant C'));
  assert.deepEqual(bodyOf(await editorText()), ['    participant B', '    participant C', '    participant A', THREE[5], THREE[6]]);
  await untilRestored();
});

test('two sequence diagrams on a page each measure their own lifelines', { skip }, async () => {
  const text = doc(FOUR, THREE);
  await load(text);
  // The first diagram is measured first ...
  await enterEdit(0);
  const first = await drawing();
  await iconAt(first.lifelines[0].cx, (first.messages[0] + first.messages[1]) / 2, 'arrow');
  await page.evaluate(() => InlineCodeEditor.exitMermaidEdit());
  // ... then a message drawn on the second lands in the second's block, in its gap.
  await enterEdit(1);
  const second = await drawing();
  const icon = await iconAt(second.lifelines[1].cx, (second.messages[0] + second.messages[1]) / 2, 'arrow');
  await noteDiagram();
  await drag(icon, { x: second.lifelines[2].cx - 5, y: icon.y });
  await untilText((t) => t.includes('メッセージ'));
  const after = await editorText();
  assert.deepEqual(bodyOf(after, 0), FOUR.slice(2, -1));
  assert.deepEqual(bodyOf(after, 1), [...THREE.slice(2, 6), '    B->>C: メッセージ', THREE[6]]);
  await untilRestored();
});

test('an edit after lines were added above the diagram finds its block again and removes the selected message', { skip }, async () => {
  await load();
  await enterEdit();
  const g = await drawing();
  await page.mouse.click(g.texts.two.cx, g.texts.two.cy);
  assert.deepEqual((await selection()).map((s) => s.type + s.index), ['message1']);
  // Two lines typed above the block move it down; the diagram is drawn again in edit mode.
  await page.evaluate(() => editorView.dispatch({ changes: { from: 0, insert: 'Intro\n\n' } }));
  assert.ok(await settle(page, () => {
    const d = InlineCodeEditor._activeMermaidDiagram;
    const holder = d && (d.hasAttribute('data-line') ? d : d.closest('.code-block-wrapper'));
    return !!holder && holder.getAttribute('data-line') === '5' && d.classList.contains('mermaid-sequence-edit-mode');
  }), 'the diagram stands at its new line, still in edit mode');
  await page.keyboard.press('Delete');
  await untilText((t) => !t.includes('B-->>A: two'));
  assert.equal(await editorText(), 'Intro\n\n' + DOC.replace('    B-->>A: two\n', ''));
});
