// The class diagram editor on the application page with the real diagram
// library, driven by the real mouse and keys: selection and the title
// editor's Escape against a press outside; a connection dropped near another
// class; a member edited in place; the hit areas after re-renders; the
// toolbar's type menu without a single relation; an operator outside the menu
// shown as text; the relation kept selected across the toolbar's restore.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';

let page;
const shared = useSplitAppPage({ viewport: { width: 1600, height: 900 } }, (opened) => { page = opened; });
const { skip } = shared;

const BODY = [
  '    class Animal {',
  '        <<abstract>>',
  '        +String name',
  '        +makeSound()',
  '    }',
  '    class Dog',
  '    Animal <|-- Dog',
  '    Dog "1" --> "*" Bone : has',
  '    Animal_copy --|> Dog',
];
const DOC = ['# Classes', '', '```mermaid', 'classDiagram', ...BODY, '```', ''].join('\n');
const bodyOf = (text) => {
  const lines = text.split('\n');
  const start = lines.indexOf('```mermaid');
  return lines.slice(start + 2, lines.indexOf('```', start + 1));
};

const editorText = () => page.evaluate(() => getEditorText());
const untilText = async (part) => assert.ok(await settle(page, (p) => getEditorText().includes(p), part), 'the text holds ' + part);
const noteDiagram = () => page.evaluate(() => { window.__oldDiagram = InlineCodeEditor._activeMermaidDiagram; });
async function untilRestored() {
  assert.ok(await settle(page, () => {
    const d = InlineCodeEditor._activeMermaidDiagram;
    return !!d && d.isConnected && d !== window.__oldDiagram && d.classList.contains('mermaid-class-edit-mode')
      && !!d._mermaidAPI && !!(window.__hit = d.querySelector('.mermaid-class-arrow-hitbox'));
  }), 'the edit mode back on the new diagram');
}

async function load(text = DOC) {
  await page.evaluate(async (t) => {
    InlineCodeEditor.exitMermaidEdit();
    ClassKit.classClipboard.take();
    resetEditor(t);
    AppState.isModified = false; // as a document just opened
    await render(true);
  }, text);
  assert.ok(await settle(page, () => !!document.querySelector('#preview .mermaid-diagram-wrapper')?._mermaidAPI));
  await page.locator('#preview .code-block-wrapper .code-edit-btn:not(.btn-expand-mermaid)').first().click();
  assert.ok(await settle(page, () => InlineCodeEditor._activeMermaidDiagram?.classList.contains('mermaid-class-edit-mode')
    && document.querySelectorAll('.mermaid-class-arrow-hitbox').length > 0));
}

// A point of the class (in a compartment: 'title', 'attributes', 'methods')
// that the pointer reaches, clear of the toolbar.
const classPoint = (name, kind = 'title') => page.evaluate(([n, k]) => {
  const d = InlineCodeEditor._activeMermaidDiagram;
  const g = Array.from(d.querySelectorAll('g.node')).find((el) => new RegExp(`-classId-${n}-\\d+$`).test(el.id));
  const r = g.querySelector('.mermaid-class-hitbox-' + k).getBoundingClientRect();
  for (const fy of [0.5, 0.8, 0.2]) {
    const p = { x: r.x + r.width / 2, y: r.y + r.height * fy };
    if (g.contains(document.elementFromPoint(p.x, p.y))) return p;
  }
  return null;
}, [name, kind]);

const classRect = (name) => page.evaluate((n) => {
  const g = Array.from(InlineCodeEditor._activeMermaidDiagram.querySelectorAll('g.node'))
    .find((el) => new RegExp(`-classId-${n}-\\d+$`).test(el.id));
  const r = g.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, cx: r.x + r.width / 2, cy: r.y + r.height / 2 };
}, name);

// A point `off` px beside the relation from `a` to `b` where the pointer
// reaches its hit path (not a label, not the toolbar).
const relationPoint = (a, b, off = 0) => page.evaluate(([x, y, o]) => {
  const d = InlineCodeEditor._activeMermaidDiagram;
  const path = Array.from(d.querySelectorAll('path.relation')).find((p) => new RegExp(`-id_${x}_${y}_\\d+$`).test(p.id));
  const m = path.getScreenCTM();
  const len = path.getTotalLength();
  for (const f of [0.3, 0.7, 0.5, 0.2, 0.8]) {
    const at = path.getPointAtLength(len * f);
    const q = new DOMPoint(at.x + o, at.y).matrixTransform(m);
    const hit = document.elementFromPoint(q.x, q.y);
    if (hit && hit.classList.contains('mermaid-class-arrow-hitbox') && hit.previousElementSibling === path) return { x: q.x, y: q.y };
  }
  return null;
}, [a, b, off]);

const selection = () => page.evaluate(() => {
  const d = InlineCodeEditor._activeMermaidDiagram;
  return { nodes: [...d._selectedNodes], relations: [...d._selectedRelations].map((id) => id.replace(/^mermaid-\d+-\d+-/, '')),
    marked: Array.from(d.querySelectorAll('.mermaid-class-selected, path.mermaid-class-arrow-selected'),
      (el) => el.id.replace(/^mermaid-\d+-\d+-/, '')),
    handles: d.querySelectorAll('.mermaid-class-connect-handle').length };
});

const emptyPoint = () => page.evaluate(() => {
  const r = InlineCodeEditor._activeMermaidDiagram.querySelector('svg').getBoundingClientRect();
  return { x: r.left + 3, y: r.bottom - 3 };
});

async function dblclick(p) {
  await page.mouse.dblclick(p.x, p.y);
}

test('a click selects, Shift adds, empty drawing clears; the title editor writes nothing on Escape or an unchanged press outside', { skip }, async () => {
  await load();
  await page.mouse.click(...Object.values(await classPoint('Dog')));
  const one = await selection();
  assert.deepEqual([one.nodes, one.relations, one.handles], [['Dog'], [], 4]);
  assert.deepEqual(one.marked.map((id) => id.replace(/\d+$/, '')), ['classId-Dog-']);
  const cursorLine = () => page.evaluate(() => { const st = editorView.state; return st.doc.lineAt(st.selection.main.head).text; });
  assert.equal(await cursorLine(), '    class Dog', 'the class\'s line is highlighted');
  // The hit path answers 6 px beside the drawn line.
  const beside = await relationPoint('Dog', 'Bone', 6);
  await page.keyboard.down('Shift');
  await page.mouse.click(beside.x, beside.y);
  await page.keyboard.up('Shift');
  const both = await selection();
  assert.deepEqual([both.nodes, both.relations, both.handles], [['Dog'], ['id_Dog_Bone_2'], 4]);
  assert.ok(both.marked.includes('id_Dog_Bone_2'));
  const empty = await emptyPoint();
  await page.mouse.click(empty.x, empty.y);
  assert.deepEqual(await selection(), { nodes: [], relations: [], marked: [], handles: 0 });

  const title = await classPoint('Dog', 'title');
  const input = page.locator('.mermaid-class-title-editor .mermaid-class-name-input');
  const outside = await page.locator('#preview h1').boundingBox();
  for (const close of ['Escape', 'press outside']) {
    await dblclick(title);
    assert.equal(await input.inputValue(), 'Dog');
    if (close === 'Escape') await page.keyboard.press('Escape');
    else await page.mouse.click(outside.x + 5, outside.y + 5);
    assert.equal(await page.locator('.mermaid-class-title-editor').count(), 0, close);
    assert.deepEqual(bodyOf(await editorText()), BODY, close + ' writes nothing');
  }
  // Typed markup stays text; a press outside saves the change.
  await dblclick(title);
  await page.keyboard.type('<b>Pup</b>');
  assert.equal(await input.inputValue(), '<b>Pup</b>');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('Puppy');
  await page.locator('.mermaid-class-annotation-input').fill('<<x>>');
  await noteDiagram();
  await page.mouse.click(outside.x + 5, outside.y + 5);
  await untilText('class Puppy {');
  assert.deepEqual(bodyOf(await editorText()), [...BODY.slice(0, 5), '    class Puppy {', '        <<<<x>>>>', '    }',
    '    Animal <|-- Puppy', '    Puppy "1" --> "*" Bone : has', '    Animal_copy --|> Puppy']);
  await untilRestored();
});

test('a connection dropped within 36 px of another class connects them; one dropped far from every class adds nothing', { skip }, async () => {
  await load();
  const type = await page.evaluate(() => activeMermaidClassToolbar.getSelectedRelationType());
  await page.mouse.click(...Object.values(await classPoint('Bone')));
  const handle = await page.evaluate(() => {
    const r = document.querySelector('.mermaid-class-connect-handle[data-dir="right"]').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  // Far from every class: nothing is written, the rubber line and handles go.
  const far = await emptyPoint();
  await page.mouse.move(handle.x, handle.y);
  await page.mouse.down();
  await page.mouse.move(far.x + 1, far.y - 40, { steps: 6 });
  assert.equal(await page.locator('.mermaid-class-connect-line').count(), 1);
  await page.mouse.up();
  assert.equal(await page.locator('.mermaid-class-connect-line').count(), 0);
  assert.deepEqual(bodyOf(await editorText()), BODY);
  // 30 px to the right of Animal_copy's edge.
  const target = await classRect('Animal_copy');
  await page.mouse.click(...Object.values(await classPoint('Bone')));
  await page.mouse.move(handle.x, handle.y);
  await page.mouse.down();
  await page.mouse.move(target.right + 30, target.cy, { steps: 8 });
  // The rubber line's end in client units (the preview may be shown scaled).
  const end = await page.evaluate(() => {
    const l = document.querySelector('.mermaid-class-connect-line');
    const w = InlineCodeEditor._activeMermaidDiagram;
    const r = w.getBoundingClientRect();
    const s = r.width / w.offsetWidth;
    return [r.left + s * Number(l.getAttribute('x2')), r.top + s * Number(l.getAttribute('y2'))];
  });
  const centre = [target.cx, target.cy];
  assert.deepEqual(end.map(Math.round), centre.map(Math.round), 'the line snaps to the target centre');
  await noteDiagram();
  await page.mouse.up();
  await untilText('Bone ' + type + ' Animal_copy');
  assert.deepEqual(bodyOf(await editorText()), [...BODY, `    Bone ${type} Animal_copy`]);
  await untilRestored();
});

test('a member edited in place rewrites the class; Escape in the method editor leaves it', { skip }, async () => {
  await load();
  const area = page.locator('textarea.mermaid-class-member-editor');
  const unsaved = () => page.evaluate(() => Page.hasUnsavedWork());
  await dblclick(await classPoint('Animal', 'methods'));
  assert.equal(await area.inputValue(), '+makeSound()');
  const before = await unsaved();
  await page.keyboard.type('\n+eat()');
  assert.deepEqual([before, await unsaved()], [false, true], 'an open editor holding a change is unsaved work');
  await page.keyboard.press('Escape');
  assert.equal(await area.count(), 0);
  assert.equal(await unsaved(), false);
  assert.deepEqual(bodyOf(await editorText()), BODY);

  await dblclick(await classPoint('Animal', 'attributes'));
  assert.equal(await area.inputValue(), '+String name');
  await page.keyboard.press('End');
  await page.keyboard.type('\n+int age');
  await noteDiagram();
  await page.keyboard.press('Control+Enter');
  await untilText('+int age');
  const rewritten = ['    class Animal {', '        <<abstract>>', '        +String name', '        +int age', '        +makeSound()', '    }'];
  assert.deepEqual(bodyOf(await editorText()), [...rewritten, ...BODY.slice(5)]);
  await untilRestored();
});

test('the hit areas are built once per drawing: after an edit and after leaving and entering the edit mode again', { skip }, async () => {
  await load();
  const counts = () => page.evaluate(() => {
    const d = InlineCodeEditor._activeMermaidDiagram || document.querySelector('#preview .mermaid-diagram-wrapper');
    const n = (s) => d.querySelectorAll(s).length;
    return [n('path.relation'), n('.mermaid-class-arrow-hitbox'), n('g.node'), n('.mermaid-class-hitbox-title'),
      n('.mermaid-class-hitbox-attributes'), n('.mermaid-class-hitbox-methods')];
  });
  assert.deepEqual(await counts(), [3, 3, 4, 4, 4, 4]);
  // The hit areas lie over the class's texts without hiding them: no paint of
  // their own (the drawing's own style sheet fills every rect of a class).
  const paint = () => page.evaluate(() => Array.from(document.querySelectorAll('[class^="mermaid-class-hitbox-"]'),
    (r) => getComputedStyle(r).fill + ' ' + getComputedStyle(r).stroke));
  assert.deepEqual([...new Set(await paint())], ['rgba(0, 0, 0, 0) rgba(0, 0, 0, 0)']);
  assert.deepEqual([...new Set(await page.evaluate(() => Array.from(document.querySelectorAll('.mermaid-class-arrow-hitbox'),
    (p) => { const c = getComputedStyle(p); return [c.stroke, c.strokeWidth, c.fill, c.pointerEvents].join(' '); })))],
  ['rgba(0, 0, 0, 0) 15px none stroke']);
  await noteDiagram();
  await page.locator('#mermaid-class-toolbar button[data-tool="add-class"]').click();
  await untilText('    class Class1');
  await untilRestored();
  // The renderer's own set-up runs after the restore and builds them again.
  assert.ok(await settle(page, () => !window.__hit.isConnected), 'the set-up\'s rebuild');
  assert.deepEqual(await counts(), [3, 3, 5, 5, 5, 5]);
  const done = page.locator('#preview .code-block-wrapper .code-edit-btn.mermaid-done-mode');
  await done.click();
  await page.evaluate(() => { window.__hit = document.querySelector('.mermaid-class-arrow-hitbox'); });
  await page.locator('#preview .code-block-wrapper .code-edit-btn:not(.btn-expand-mermaid)').first().click();
  assert.ok(await settle(page, () => InlineCodeEditor._activeMermaidDiagram?.classList.contains('mermaid-class-edit-mode')));
  assert.ok(await settle(page, () => !window.__hit.isConnected), 'the edit mode\'s rebuild');
  assert.deepEqual(await counts(), [3, 3, 5, 5, 5, 5]);
});

test('the type menu and multiplicities without a single selected relation write nothing; the next connection takes the type', { skip }, async () => {
  await load();
  const choose = async (type) => {
    await page.locator('.mermaid-class-relation-trigger').click();
    await page.locator(`.mermaid-class-relation-item[data-relation="${type}"]`).click();
  };
  await choose('*--');
  assert.deepEqual(bodyOf(await editorText()), BODY, 'nothing selected');
  await page.locator('.mermaid-class-multi-left').selectOption('"1"');
  assert.deepEqual(bodyOf(await editorText()), BODY, 'a multiplicity with nothing selected');
  await page.mouse.click(...Object.values(await relationPoint('Animal', 'Dog')));
  await page.keyboard.down('Shift');
  await page.mouse.click(...Object.values(await relationPoint('Dog', 'Bone')));
  await page.keyboard.up('Shift');
  assert.equal((await selection()).relations.length, 2);
  await choose('o--');
  assert.deepEqual(bodyOf(await editorText()), BODY, 'two relations selected');
  assert.equal(await page.locator('.mermaid-class-relation-trigger svg[data-relation]').getAttribute('data-relation'), 'o--');
  // The next connection gets the chosen type.
  await page.mouse.click(...Object.values(await classPoint('Dog')));
  const handle = await page.locator('.mermaid-class-connect-handle[data-dir="left"]').boundingBox();
  const target = await classPoint('Bone');
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await page.mouse.down();
  await page.mouse.move(target.x, target.y, { steps: 6 });
  await noteDiagram();
  await page.mouse.up();
  await untilText('    Dog o-- Bone');
  await untilRestored();
});

test('an operator outside the menu shows as text and is kept; a relation stays selected across the toolbar\'s restore', { skip }, async () => {
  await load();
  const cursorLine = () => page.evaluate(() => { const st = editorView.state; return st.doc.lineAt(st.selection.main.head).text; });
  const trigger = page.locator('.mermaid-class-relation-trigger');
  const state = () => page.evaluate(() => [activeMermaidClassToolbar.getSelectedRelationType(),
    activeMermaidClassToolbar.getLeftMultiplicity(), activeMermaidClassToolbar.getRightMultiplicity()]);
  await page.mouse.click(...Object.values(await relationPoint('Animal_copy', 'Dog')));
  assert.equal(await trigger.locator('.mermaid-class-relation-text').textContent(), '--|>');
  assert.equal(await trigger.locator('svg[data-relation]').count(), 0);
  assert.deepEqual(await state(), ['--|>', '', '']);
  // ... and the next connection is written with it.
  await page.mouse.click(...Object.values(await classPoint('Bone')));
  const handle = await page.locator('.mermaid-class-connect-handle[data-dir="right"]').boundingBox();
  const animal = await classPoint('Animal', 'methods');
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await page.mouse.down();
  await page.mouse.move(animal.x, animal.y, { steps: 6 });
  await noteDiagram();
  await page.mouse.up();
  await untilText('    Bone --|> Animal');
  await untilRestored();
  await page.mouse.click(...Object.values(await relationPoint('Dog', 'Bone')));
  assert.deepEqual(await state(), ['-->', '"1"', '"*"']);
  // A type change on the one selected relation; the restore selects it again.
  await noteDiagram();
  await trigger.click();
  await page.locator('.mermaid-class-relation-item[data-relation="..>"]').click();
  await untilText('    Dog "1" ..> "*" Bone : has');
  await untilRestored();
  assert.ok(await settle(page, () => InlineCodeEditor._activeMermaidDiagram.querySelector('path.relation.mermaid-class-arrow-selected')));
  const kept = await selection();
  assert.deepEqual([kept.relations, kept.marked], [['id_Dog_Bone_2'], ['id_Dog_Bone_2']]);
  assert.deepEqual(await state(), ['..>', '"1"', '"*"']);
  // A following change reaches the same relation without a new click; a swap
  // then turns it, and the state still follows it.
  await noteDiagram();
  await page.locator('.mermaid-class-multi-left').selectOption('"0..1"');
  await untilText('    Dog "0..1" ..> "*" Bone : has');
  await untilRestored();
  await noteDiagram();
  await page.locator('#mermaid-class-toolbar button[data-tool="swap"]').click();
  await untilText('    Bone "*" ..> "0..1" Dog : has');
  await untilRestored();
  assert.deepEqual(await state(), ['..>', '"*"', '"0..1"']);
  assert.equal(await cursorLine(), '    Bone "*" ..> "0..1" Dog : has', 'the relation\'s line is highlighted');
  await page.locator('#preview .code-block-wrapper .code-edit-btn.mermaid-done-mode').click();
  assert.deepEqual(bodyOf(await editorText()), [...BODY.slice(0, 7), '    Bone "*" ..> "0..1" Dog : has', BODY[8], '    Bone --|> Animal']);
});

test('the direction button turns the layout; the expand button opens the view with the bar above it and closes it', { skip }, async () => {
  await load();
  const bar = page.locator('#mermaid-class-toolbar');
  const expand = bar.locator('button[data-tool="expand"]');
  assert.equal(await expand.getAttribute('title'), '拡大表示（パン・ズーム対応）');
  await noteDiagram();
  await bar.locator('button[data-tool="direction"]').click();
  await untilText('    direction LR');
  assert.deepEqual(bodyOf(await editorText()), ['    direction LR', ...BODY]);
  await untilRestored();
  await expand.click();
  const shown = (title) => settle(page, (t) => InlineCodeEditor._activeMermaidDiagram.classList.contains('mermaid-fixed-expanded') === (t !== '拡大表示（パン・ズーム対応）')
    && document.querySelector('#mermaid-class-toolbar button[data-tool="expand"]').title === t, title);
  assert.ok(await shown('縮小表示（元のサイズに戻す）'), 'the shrinking button while expanded');
  assert.equal(await bar.evaluate((b) => getComputedStyle(b).zIndex), '100001');
  await expand.click();
  assert.ok(await shown('拡大表示（パン・ズーム対応）'), 'the expanding button after closing');
});

test('the menu copies a class and pastes it under a free name; Delete removes the selected relation', { skip }, async () => {
  await load();
  const items = () => page.evaluate(() => Array.from(document.querySelectorAll('#mermaid-context-menu > div'),
    (el) => (el.classList.contains('context-menu-separator') ? '|' : el.firstChild.textContent)));
  const animal = await classPoint('Animal', 'methods');
  await page.mouse.click(animal.x, animal.y, { button: 'right' });
  assert.deepEqual(await items(), ['コピー', '|', '削除']);
  await page.locator('#mermaid-context-menu .context-menu-item', { hasText: 'コピー' }).click();
  const empty = await emptyPoint();
  await page.mouse.click(empty.x, empty.y);
  await page.mouse.click(empty.x, empty.y, { button: 'right' });
  assert.equal(await page.locator('#mermaid-context-menu').count(), 0, 'nothing selected: no menu');
  const rel = await relationPoint('Animal', 'Dog');
  await page.mouse.click(rel.x, rel.y, { button: 'right' });
  assert.deepEqual(await items(), ['貼り付け', '|', '削除']);
  await noteDiagram();
  await page.locator('#mermaid-context-menu .context-menu-item', { hasText: '貼り付け' }).click();
  await untilText('class Animal_copy1 {');
  const pasted = [...BODY, ...BODY.slice(0, 5).map((l) => l.replace('Animal', 'Animal_copy1'))];
  assert.deepEqual(bodyOf(await editorText()), pasted);
  await untilRestored();
  await page.mouse.click(...Object.values(await relationPoint('Animal', 'Dog')));
  await noteDiagram();
  await page.keyboard.press('Delete');
  await untilText('\n    class Dog\n    Dog "1"');
  assert.deepEqual(bodyOf(await editorText()), pasted.filter((l) => l !== '    Animal <|-- Dog'));
  await untilRestored();
});
