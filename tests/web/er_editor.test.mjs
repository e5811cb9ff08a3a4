// The ER diagram editor on the application page with the real diagram
// library, driven by the real mouse and keys: selection and a label hit
// resolved to the nearest relation; the label editor; a connect drop near an
// entity with the toolbar's cardinalities, and one too far away; the entity
// editor's rows edited, reordered by drag and saved; a comment-only row
// dropped; an empty name blocking the save; Escape writing nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';

let page;
const shared = useSplitAppPage({ viewport: { width: 1600, height: 900 } }, (opened) => { page = opened; });
const { skip } = shared;

const BODY = [
  '    CUSTOMER ||--o{ ORDER : places',
  '    ORDER ||--|{ LINE-ITEM : contains',
  '    CUSTOMER {',
  '        string name PK "the name"',
  '        int age',
  '        string email PK, FK "the mail"',
  '    }',
  '    PRODUCT',
];
const DOC = ['# ER', '', '```mermaid', 'erDiagram', ...BODY, '```', ''].join('\n');
const bodyOf = (text) => {
  const lines = text.split('\n');
  const start = lines.indexOf('```mermaid');
  return lines.slice(start + 2, lines.indexOf('```', start + 1));
};

const editorText = () => page.evaluate(() => getEditorText());
const untilText = async (part) => assert.ok(await settle(page, (p) => getEditorText().includes(p), part), 'the text holds ' + part);

async function load(text = DOC) {
  await noteDiagram();
  await page.evaluate(async (t) => {
    InlineCodeEditor.exitMermaidEdit();
    ErKit.erClipboard.take();
    resetEditor(t);
    AppState.isModified = false;
    await render(true);
  }, text);
  assert.ok(await settle(page, () => !!document.querySelector('#preview .mermaid-diagram-wrapper')?._mermaidAPI));
  await page.locator('#preview .code-block-wrapper .code-edit-btn:not(.btn-expand-mermaid)').first().click();
  await untilEditable();
}

// Before an edit: the diagram it replaces.
const noteDiagram = () => page.evaluate(() => { window.__oldDiagram = InlineCodeEditor._activeMermaidDiagram; });

// The edit mode on a diagram drawn since the last noteDiagram().
async function untilEditable() {
  assert.ok(await settle(page, () => {
    const d = InlineCodeEditor._activeMermaidDiagram;
    return !!d && d.isConnected && d !== window.__oldDiagram && d.classList.contains('mermaid-er-edit-mode') && !!d._mermaidAPI
      && d.querySelectorAll('.mermaid-er-arrow-hitbox').length > 0 && !!d.querySelector('.mermaid-er-hitbox-title');
  }), 'the ER edit mode on the diagram');
}

// The client box of an entity and a point of it that the pointer reaches.
const entity = (name) => page.evaluate((n) => {
  const d = InlineCodeEditor._activeMermaidDiagram;
  const g = Array.from(d.querySelectorAll('g.node')).find((el) => new RegExp(`-entity-${n}-\\d+$`).test(el.id));
  const r = g.getBoundingClientRect();
  let point = null;
  for (const [fx, fy] of [[0.5, 0.5], [0.5, 0.8], [0.8, 0.5], [0.3, 0.3]]) {
    const p = { x: r.x + r.width * fx, y: r.y + r.height * fy };
    if (g.contains(document.elementFromPoint(p.x, p.y))) { point = p; break; }
  }
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, point };
}, name);

// The centre of the label showing `text`.
const labelPoint = (text) => page.evaluate((t) => {
  const d = InlineCodeEditor._activeMermaidDiagram;
  const label = Array.from(d.querySelectorAll('.edgeLabel')).find((el) => el.textContent.trim() === t);
  const r = label.querySelector('text').getBoundingClientRect();
  return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
}, text);

const selection = () => page.evaluate(() => {
  const d = InlineCodeEditor._activeMermaidDiagram;
  return { nodes: [...d._selectedNodes], relations: [...d._selectedRelations].map((id) => id.replace(/^mermaid-\d+-\d+-/, '')),
    handles: d.querySelectorAll('.mermaid-er-connect-handle').length };
});

test('a click on a label selects the relation with the nearest midpoint; its label editor writes the typed label', { skip }, async () => {
  await load();
  await page.mouse.click(...Object.values(await labelPoint('contains')));
  assert.deepEqual(await selection(), { nodes: [], relations: ['id_entity-ORDER-1_entity-LINE-ITEM-2_1'], handles: 0 });
  assert.deepEqual(await page.evaluate(() => [activeMermaidErToolbar.getLeftMultiplicity(), activeMermaidErToolbar.getLineType(),
    activeMermaidErToolbar.getRightMultiplicity()]), ['||', '--', '|{'], 'the toolbar shows the relation');
  const c = (await entity('CUSTOMER')).point;
  await page.mouse.click(c.x, c.y);
  assert.deepEqual(await selection(), { nodes: ['CUSTOMER'], relations: [], handles: 4 });
  assert.equal(await editorText(), DOC, 'selecting writes nothing');

  await page.mouse.dblclick(...Object.values(await labelPoint('places')));
  const input = page.locator('.mermaid-er-label-editor input');
  assert.equal(await input.inputValue(), 'places');
  await noteDiagram();
  await page.keyboard.type('buys "now"');
  await page.keyboard.press('Enter');
  await untilText('    CUSTOMER ||--o{ ORDER : "buys now"');
  assert.deepEqual(bodyOf(await editorText()), ['    CUSTOMER ||--o{ ORDER : "buys now"', ...BODY.slice(1)]);
  await untilEditable();
  assert.deepEqual((await selection()).relations, ['id_entity-CUSTOMER-0_entity-ORDER-1_0'], 'the relation stays selected');
});

// A handle of `name` that the pointer reaches.
const handleOf = (name) => page.evaluate((n) => {
  for (const h of document.querySelectorAll(`.mermaid-er-connect-handle[data-node-id="${n}"]`)) {
    const r = h.getBoundingClientRect();
    const p = { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    if (document.elementFromPoint(p.x, p.y) === h) return p;
  }
  return null;
}, name);

async function dragFrom(from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 4 });
  await page.mouse.move(to.x, to.y, { steps: 4 });
  await page.mouse.up();
}

test('a handle dropped closer than 36 px to another entity connects with the toolbar\'s cardinalities; 36 px or more, or on itself, connects nothing', { skip }, async () => {
  await load();
  await page.locator('#mermaid-er-toolbar select.mermaid-er-multi-left').selectOption('}|');
  await page.locator('#mermaid-er-toolbar select.mermaid-er-line-type').selectOption('..');
  assert.equal(await editorText(), DOC, 'with no relation selected a select only presets');
  // [where the drop goes, the line written or null]
  const CASES = [
    ['on the source itself', (src) => src.point, null],
    ['36 px to the left of PRODUCT', (src, p) => ({ x: p.left - 36, y: (p.top + p.bottom) / 2 }), null],
    ['30 px to the left of PRODUCT', (src, p) => ({ x: p.left - 30, y: (p.top + p.bottom) / 2 }), '    CUSTOMER }|..o{ PRODUCT : ""'],
  ];
  for (const [what, where, line] of CASES) {
    const src = await entity('CUSTOMER');
    await page.mouse.click(src.point.x, src.point.y);
    const before = await editorText();
    await noteDiagram();
    await dragFrom(await handleOf('CUSTOMER'), where(src, await entity('PRODUCT')));
    if (line) {
      await untilText(line);
      assert.deepEqual(bodyOf(await editorText()), [...BODY, line], what);
      await untilEditable();
    } else {
      assert.equal(await editorText(), before, what);
      assert.equal(await page.locator('.mermaid-er-connect-line').count(), 0, 'the rubber line is gone: ' + what);
    }
  }
  // After Done no mark, handle or selection is left on the diagram.
  const c = (await entity('CUSTOMER')).point;
  await page.mouse.click(c.x, c.y);
  await page.keyboard.down('Shift');
  await page.mouse.click(...Object.values(await labelPoint('contains')));
  await page.keyboard.up('Shift');
  assert.deepEqual((await selection()).nodes, ['CUSTOMER'], 'Shift adds a relation to the selection');
  await page.evaluate(() => { window.__edited = InlineCodeEditor._activeMermaidDiagram; });
  await page.locator('#preview .code-block-wrapper .code-edit-btn.mermaid-done-mode').click();
  assert.deepEqual(await page.evaluate(() => {
    const d = window.__edited;
    return [d._selectedNodes.size + d._selectedRelations.size, d.querySelectorAll('.mermaid-er-connect-handle, .mermaid-er-selected').length,
      getComputedStyle(document.getElementById('mermaid-er-toolbar')).display];
  }), [0, 0, 'none']);
});

const form = () => page.locator('.mermaid-er-entity-editor');
const gridValues = () => page.evaluate(() => Array.from(document.querySelectorAll('.mermaid-er-entity-editor .mermaid-er-row'),
  (row) => Array.from(row.querySelectorAll('input'), (i) => i.value)));
const rowCell = (row, column) => form().locator('.mermaid-er-row').nth(row).locator('input').nth(column);

async function openForm(name) {
  const p = (await entity(name)).point;
  await page.mouse.dblclick(p.x, p.y);
  await form().waitFor();
}

test('the entity form opens with the rows in four columns; rows edited, a comment-only row added, a row dragged first and renamed are saved by Ctrl+Enter', { skip }, async () => {
  await load();
  await openForm('CUSTOMER');
  assert.equal(await form().locator('.mermaid-er-name-input').inputValue(), 'CUSTOMER');
  assert.deepEqual(await gridValues(), [['string', 'name', 'PK', 'the name'], ['int', 'age', '', ''],
    ['string', 'email', 'PK, FK', 'the mail']]);
  await page.keyboard.press('Control+A');
  await page.keyboard.type('CLIENT');
  // Row 2's name, then Enter through to a new last row holding only a comment.
  await rowCell(1, 1).click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('years');
  await rowCell(2, 3).click();
  await page.keyboard.press('Enter');
  assert.equal((await gridValues()).length, 4, 'Enter in the last comment adds a row');
  for (let i = 0; i < 3; i++) await page.keyboard.press('Enter');
  await page.keyboard.type('only a note');
  // ArrowUp goes to the same column of the row above.
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.evaluate(() => document.activeElement.value), 'the mail');
  // The third row dragged by its handle onto the first row's upper half.
  const handle = await form().locator('.mermaid-er-row').nth(2).locator('.mermaid-er-row-handle').boundingBox();
  const first = await form().locator('.mermaid-er-row').nth(0).boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await page.mouse.down();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2 - 8, { steps: 3 });
  await page.mouse.move(first.x + first.width / 2, first.y + first.height * 0.25, { steps: 6 });
  await page.mouse.up();
  assert.deepEqual((await gridValues()).map((r) => r[1]), ['email', 'name', 'years', '']);
  assert.equal(await editorText(), DOC, 'nothing is written before the save');
  await noteDiagram();
  await page.keyboard.press('Control+Enter');
  await untilText('    CLIENT {');
  assert.deepEqual(bodyOf(await editorText()), [
    '    CLIENT ||--o{ ORDER : places',
    '    ORDER ||--|{ LINE-ITEM : contains',
    '    CLIENT {',
    '        string email PK, FK "the mail"',
    '        string name PK "the name"',
    '        int years',
    '    }',
    '    PRODUCT',
  ]);
  assert.equal(await form().count(), 0);
  await untilEditable();
});

test('an empty name blocks the save; Escape cancels with nothing written; a press outside saves', { skip }, async () => {
  await load();
  await openForm('PRODUCT');
  assert.deepEqual(await gridValues(), [['', '', '', '']], 'an entity without a block opens with one empty row');
  await rowCell(0, 0).click();
  await page.keyboard.type('int');
  await page.keyboard.press('Enter');
  await page.keyboard.type('sku');
  await form().locator('.mermaid-er-name-input').fill('  ');
  await form().locator('.mermaid-er-editor-save').click();
  assert.equal(await form().count(), 1, 'the form stays open');
  assert.equal(await form().locator('.mermaid-er-name-input').evaluate((el) => [el.style.borderColor, el === document.activeElement].join()),
    'rgb(239, 68, 68),true');
  const outside = await page.locator('#preview h1').boundingBox();
  await page.mouse.click(outside.x + 5, outside.y + 5);
  assert.equal(await form().count(), 1, 'a press outside does not save an empty name either');
  const unsaved = () => page.evaluate(() => Page.hasUnsavedWork());
  assert.equal(await unsaved(), true, 'the open form\'s rows count as unsaved work');
  // A row deleted by its button; Backspace then reaches neither the form's rows nor the diagram.
  await form().locator('.mermaid-er-add-row').click();
  await form().locator('.mermaid-er-row').nth(1).locator('.mermaid-er-row-delete').click();
  await page.keyboard.press('Backspace');
  assert.deepEqual(await gridValues(), [['int', 'sku', '', '']]);
  assert.equal(await editorText(), DOC, 'the selected entity is not deleted');
  await rowCell(0, 1).click();
  await page.keyboard.press('Escape');
  assert.equal(await form().count(), 0);
  assert.equal(await editorText(), DOC, 'Escape writes nothing');
  assert.equal(await unsaved(), false);

  await openForm('PRODUCT');
  await rowCell(0, 0).click();
  await page.keyboard.type('int');
  await page.keyboard.press('Enter');
  await page.keyboard.type('sku');
  await page.mouse.click(outside.x + 5, outside.y + 5);
  await untilText('        int sku');
  assert.deepEqual(bodyOf(await editorText()), [...BODY.slice(0, -1), '    PRODUCT {', '        int sku', '    }']);
});

const SMALL = ['```mermaid', 'erDiagram', '    A ||..o{ B : has', '    B o|--|| C : uses', '```'];
const smallBody = SMALL.slice(2, -1);
const toolbarState = () => page.evaluate(() => ['leftMultiSelect', 'lineTypeSelect', 'rightMultiSelect']
  .map((s) => activeMermaidErToolbar[s].value));
const menuItems = () => page.evaluate(() => Array.from(document.querySelectorAll('#mermaid-context-menu .context-menu-item > span:first-child'),
  (s) => s.textContent));

test('the toolbar shows and changes the selected relation (keeping a mark it does not offer); the menu copies and pastes; Delete removes a relation; the toolbar adds an entity', { skip }, async () => {
  await load(['# ER', '', ...SMALL, ''].join('\n'));
  const small = await editorText();
  await page.mouse.click(...Object.values(await labelPoint('has')));
  assert.deepEqual(await toolbarState(), ['||', '..', 'o{']);
  assert.equal(await editorText(), small, 'showing a relation writes nothing');
  await noteDiagram();
  await page.locator('#mermaid-er-toolbar select.mermaid-er-line-type').selectOption('--');
  await untilText('    A ||--o{ B : has');
  await untilEditable();
  assert.equal((await selection()).relations.length, 1, 'the changed relation stays selected');

  await page.mouse.click(...Object.values(await labelPoint('uses')));
  assert.deepEqual(await toolbarState(), ['', '--', '||'], 'the left mark o| is none of the left select\'s');
  await noteDiagram();
  await page.locator('#mermaid-er-toolbar select.mermaid-er-multi-right').selectOption('|{');
  await untilText('    B o|--|{ C : uses');
  await untilEditable();

  const a = (await entity('A')).point;
  await page.mouse.click(a.x, a.y, { button: 'right' });
  assert.deepEqual(await menuItems(), ['コピー', '削除']);
  assert.deepEqual((await selection()).nodes, ['A'], 'a right click selects the entity');
  await page.locator('#mermaid-context-menu .context-menu-item', { hasText: 'コピー' }).click();
  await page.mouse.click(a.x, a.y, { button: 'right' });
  assert.deepEqual(await menuItems(), ['コピー', '貼り付け', '削除']);
  await noteDiagram();
  await page.locator('#mermaid-context-menu .context-menu-item', { hasText: '貼り付け' }).click();
  await untilText('    A_copy ||--o{ B : has');
  await untilEditable();

  await page.mouse.click(...Object.values(await labelPoint('uses')));
  await noteDiagram();
  await page.keyboard.press('Delete');
  assert.ok(await settle(page, () => !getEditorText().includes('uses')));
  await untilEditable();

  await noteDiagram();
  await page.locator('#mermaid-er-toolbar [data-tool="add-entity"]').click();
  await untilText('    Entity1 {');
  assert.deepEqual(bodyOf(await editorText()), ['    A ||--o{ B : has', '    A_copy ||--o{ B : has',
    '    Entity1 {', '        int id PK', '        string name', '    }']);
});
