// The class diagram source model on plain text: the relation grammar, relation
// ids read back into lines, how a class reads, and every edit as one table of
// (source, edit, expected source), the mended faults among them, with a seeded
// random check of what a delete must never leave behind.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';
import { seededRandom } from '../seeded_random.mjs';

const page = loadPageScripts(['translation', 'js/diagram/mermaid_kind.js', 'js/diagram/mermaid_block_range.js', 'js/diagram/flowchart_lines.js', 'js/diagram/flowchart_line_edits.js',
  'js/diagram/sequence_lines.js', 'js/diagram/sequence_edits.js', 'js/diagram/class_source_lines.js',
  'js/diagram/class_source_edits.js', 'js/diagram/class_source_copy.js'],
{ console: { log() {}, warn() {}, error() {} }, document: { querySelectorAll: () => [] } });
const C = page.ClassKit;

// Body lines written as in a table: separated by ";", each indented by four
// spaces, or by eight when it starts with ">" (inside a member block), after
// the header line "classDiagram".
const body = (text) => ['classDiagram', ...(text === '' ? [] : text.split(';')
  .map((l) => (l.startsWith('>') ? '        ' + l.slice(1) : '    ' + l.replace(/^\s+/, ''))))];

// The diagram between a paragraph and a second class diagram, so that an edit
// that reaches outside its own block shows.
const BEFORE = ['# Doc', '', '```mermaid'];
const AFTER = ['```', '', '```mermaid', 'classDiagram', '    Zoo --> Animal', '```'];
function docOf(bodyLines, fences = ['```mermaid', '```']) {
  const before = [...BEFORE.slice(0, -1), fences[0]];
  const after = [fences[1], ...AFTER.slice(1)];
  const lines = [...before, ...bodyLines, ...after];
  return { lines, startIdx: before.length - 1, endIdx: lines.length - after.length, kind: 'class' };
}
const rangeOf = (text) => docOf(typeof text === 'string' ? body(text) : text);
function bodyOf(pageLines) {
  const lines = plain(pageLines);
  assert.deepEqual(lines.slice(0, BEFORE.length), BEFORE, 'lines before the block');
  assert.deepEqual(lines.slice(lines.length - AFTER.length), AFTER, 'lines after the block');
  return lines.slice(BEFORE.length, lines.length - AFTER.length);
}
const reread = (lines) => ({ lines, startIdx: BEFORE.length - 1, endIdx: lines.length - AFTER.length, kind: 'class' });
const plain = (v) => JSON.parse(JSON.stringify(v));
// A relation path id as the diagram library names it in a rendered diagram.
const pathId = (a, b, n) => `mermaid-1766160000000-0-id_${a}_${b}_${n}`;

test('the relation grammar: operators, multiplicities, names and labels', () => {
  // [line, { from, arrow, to, leftMulti, rightMulti, label } or null]
  const CASES = [
    ['A <|-- B', { from: 'A', arrow: '<|--', to: 'B' }],
    ...['--|>', '<-->', '-->', '<--', 'o--', '--o', '*--', '--*', '--', '..>', '<..', '..|>', '<|..', '..']
      .map((op) => [`A ${op} B`, { from: 'A', arrow: op, to: 'B' }]),
    ['  Zoo "1" *-- "many" Animal : owns', { from: 'Zoo', arrow: '*--', to: 'Animal', leftMulti: '1', rightMulti: 'many', label: 'owns' }],
    ['A"1" --> B', null],
    ['A-->B', null],
    ['A --> B:', { from: 'A', arrow: '-->', to: 'B', label: '' }],
    ['A <|--|> B', null],
    ['A~T~ --> B', null],
    ['A --> B~T~', null],
    ['Animal_copy --> Dog : a: b', { from: 'Animal_copy', arrow: '-->', to: 'Dog', label: 'a: b' }],
    ['A "1:n" --> B', { from: 'A', arrow: '-->', to: 'B', leftMulti: '1:n' }],
  ];
  for (const [line, want] of CASES) {
    const got = C.relationOf(line);
    assert.deepEqual(got && plain(got), want && { leftMulti: '', rightMulti: '', label: null, ...want }, line);
  }
});

test('a relation id finds its own line, also when class names hold underscores', () => {
  const range = rangeOf('Animal_copy --> Dog;Animal --> copy_Dog;A --> B;A --> B : again;B_x ..> C;%% A --> B;copy --> Dog');
  const line = (id) => { const r = C.relationLineOf(range, id); return r ? r.lineText.trim() : null; };
  // [id, the line it stands for (null: none)]
  const CASES = [
    [pathId('Animal_copy', 'Dog', 1), 'Animal_copy --> Dog'],
    [pathId('Animal', 'copy_Dog', 2), 'Animal --> copy_Dog'],
    [pathId('A', 'B', 3), 'A --> B'],
    [pathId('A', 'B', 4), 'A --> B : again'],
    [pathId('A', 'B', 4) + '-hitbox', 'A --> B : again'],
    [pathId('B_x', 'C', 5), 'B_x ..> C'],
    ['classId-L_B_x_C_0', 'B_x ..> C'],
    ['L-A-B-0', 'A --> B'],
    ['id3', 'A --> B'],
    ['id5', 'B_x ..> C'],
    ['id6', 'copy --> Dog'],
    ['id7', null],
    [pathId('x', 'C', 5), null],
    [pathId('Dog', 'Animal_copy', 1), 'Animal_copy --> Dog'],
    ['mermaid-1-0-id_Nope_Dog_1', null],
    [pathId('copy', 'Dog', 6), 'copy --> Dog'],
  ];
  for (const [id, want] of CASES) assert.equal(line(id), want, id);
  // Ids as the diagram library drew them for this source: it numbers every relation it draws.
  const drawn = rangeOf('Q-->R;Animal_copy "1" --> "*" Dog : x;class K {;>+int a;};Animal <|--|> copy_Dog;Zoo~T~ --> Dog;A <|-- B');
  const DRAWN = [['id_Q_R_1', null], ['id_Animal_copy_Dog_2', 'Animal_copy "1" --> "*" Dog : x'],
    ['id_Animal_copy_Dog_3', null], ['id_Zoo_Dog_4', null], ['id_A_B_5', 'A <|-- B']];
  for (const [id, want] of DRAWN) {
    const r = C.relationLineOf(drawn, 'mermaid-1766160000000-0-' + id);
    assert.equal(r ? r.lineText.trim() : null, want, id);
  }
});

test('a class reads its members and annotation from its block and its member lines', () => {
  const range = rangeOf('class A;A : +int x;class A {;><<interface>>;>+getName() String;>+String name;};A : +run();B --> A');
  assert.deepEqual(plain(C.readClass(range, 'A')), {
    name: 'A', blockStart: 6, blockEnd: 10, members: ['+int x', '+getName() String', '+String name', '+run()'],
    annotation: 'interface', suffix: '', attributes: ['+int x', '+String name'], methods: ['+getName() String', '+run()'],
  });
  assert.deepEqual(plain(C.readClass(range, 'B')).members, []);
  assert.deepEqual([...C.classesOf(range)], ['A', 'B']);
});

const ZOO = 'class Zoo {;>+name;};Zoo "1" *-- "*" Animal;Animal --> Zoo;Zookeeper --> Animal;note "Zoo -- closed"';

// The edits by name, each (range, ...args) -> the edit's result.
const EDITS = {
  connect: (r, a, b, type) => C.connectClasses(r, a, b, type),
  change: (r, id, state) => C.changeRelation(r, id, state),
  multis: (r, id, left, right) => C.setMultiplicities(r, id, left, right),
  swap: (r, id) => C.swapRelationEnds(r, id),
  rename: (r, from, to, anno) => C.renameClass(r, from, to, anno),
  members: (r, name, list, anno) => C.rewriteMembers(r, name, list, anno),
  editMembers: (r, name, part, text) => C.editMembers(r, name, part, text),
  remove: (r, selection) => C.deleteSelection(r, selection),
  direction: (r, dir) => C.setDirection(r, dir),
  add: (r) => C.addClass(r),
  copyPaste: (r, classes, times = 1) => {
    C.classClipboard.write(C.copySelection(r, classes).entries);
    let range = r;
    let last = C.result(null);
    for (let i = 0; i < times; i++) {
      const next = C.pasteSelection(range, C.classClipboard.take());
      if (next.lines) { last = next; range = reread(next.lines); }
    }
    return { lines: last.lines, toast: null };
  },
};

// [name, body before, [edit, ...args], body after (null: nothing written), toast key]
const CASES = [
  // add
  ['after Class1, Class3 and Class02: Class4', 'class Class1;Class3 --> Class02', ['add'],
    'class Class1;Class3 --> Class02;class Class4', 'mermaid.class.added'],
  ['MyClass4 and Class5_copy count as nothing', 'class MyClass4;class Class5_copy', ['add'],
    'class MyClass4;class Class5_copy;class Class1', 'mermaid.class.added'],
  // connect
  ['connect with the default type', 'class A;class B', ['connect', 'A', 'B'], 'class A;class B;A --> B', 'mermaid.class.connected'],
  ['connect with the toolbar type', 'class A', ['connect', 'A', 'B', '..|>'], 'class A;A ..|> B', 'mermaid.class.connected'],
  // relation change
  ['a new type keeps names, multiplicities and label', 'A "1" --> "*" B : has', ['change', 'id1', { type: '*--', leftMulti: '"1"', rightMulti: '"*"' }],
    'A "1" *-- "*" B : has', null],
  ['the type and multiplicities already written change nothing', 'A "1" --> B', ['change', 'id1', { type: '-->', leftMulti: '"1"', rightMulti: '' }], null, null],
  ['an empty label keeps its colon', 'A --> B :', ['change', 'id1', { type: '..>', leftMulti: '', rightMulti: '"0..1"' }],
    'A ..> "0..1" B : ', null],
  ['a multiplicity the toolbar cannot show stays', 'A "many" --> B', ['change', 'id1', { type: 'o--', leftMulti: '', rightMulti: '' }],
    'A "many" o-- B', null],
  ['a toolbar multiplicity is removed', 'A "1" --> B', ['multis', 'id1', '', '"*"'], 'A --> "*" B', null],
  ['no relation: nothing', 'A --> B', ['change', 'id2', { type: '..>', leftMulti: '', rightMulti: '' }], null, null],
  ['the relation of Animal_copy, not of Animal', 'Animal --> copy_Dog;Animal_copy --> Dog',
    ['change', pathId('Animal_copy', 'Dog', 2), { type: '..>', leftMulti: '', rightMulti: '' }], 'Animal --> copy_Dog;Animal_copy ..> Dog', null],
  // swap
  ['swap: names and multiplicities change places, the operator stays', 'A "1" *-- "many" B : owns', ['swap', 'id1'],
    'B "many" *-- "1" A : owns', null],
  ['swap without a relation: the toast', 'A --> B', ['swap', 'id9'], null, 'mermaid.relationNotFound'],
  // member rewrite
  ['a declaration and member lines become one block where the declaration stood',
    'A --> B;class A;A : +x;A : +y()', ['members', 'A', undefined, undefined], 'A --> B;class A {;>+x;>+y();}', null],
  ['a class known only from relations goes after the header', 'A --> B', ['members', 'B', ['+z'], 'enum'],
    'class B {;><<enum>>;>+z;};A --> B', null],
  ['the attribute editor puts attributes before methods', 'class A {;>+getName() String;>+String name;}',
    ['editMembers', 'A', 'attributes', ' +int age \n\n+String name'], 'class A {;>+int age;>+String name;>+getName() String;}', null],
  ['the method editor keeps the annotation', 'class A {;><<abstract>>;>+x;>+run();}',
    ['editMembers', 'A', 'methods', 'stop()'], 'class A {;><<abstract>>;>+x;>stop();}', null],
  ['a generic and a style stay on the rewritten block', 'class Box~T~:::hot;Box : +T item', ['members', 'Box', undefined, 'x'],
    'class Box~T~:::hot {;><<x>>;>+T item;}', null],
  // rename
  ['rename A to B2 in relations, members and labels, not in comments', 'class A;A : +x;C --> A : uses A;%% A here;<<service>> A',
    ['rename', 'A', 'B2', 'svc'], 'class B2 {;><<svc>>;>+x;};C --> B2 : uses B2;%% A here', null],
  ['a rename keeps names that only contain the old one', 'class A;A_copy --> A', ['rename', 'A', 'Z', ''],
    'class Z {;};A_copy --> Z', null],
  ['an empty new name saves nothing', 'class A', ['rename', 'A', '  ', ''], null, null],
  // delete
  ['deleting Zoo: its block, relations at either end, the note beside "--"', ZOO, ['remove', { classes: ['Zoo'] }],
    'Zookeeper --> Animal', 'mermaid.deleted'],
  ['deleting Animal keeps Animal_copy and a label that names it', 'class Animal;class Animal_copy;Animal_copy --> B : not Animal;Animal --> B',
    ['remove', { classes: ['Animal'] }], 'class Animal_copy;Animal_copy --> B : not Animal', 'mermaid.deleted'],
  ['a note for the class and its style go, a list loses it', 'class A;note for A "hi";style A fill:#f00;cssClass "A,B" hot;class B',
    ['remove', { classes: ['A'] }], 'cssClass "B" hot;class B', 'mermaid.deleted'],
  ['a member of another class naming it stays', 'class B {;>+A owner;};class A', ['remove', { classes: ['A'] }],
    'class B {;>+A owner;}', 'mermaid.deleted'],
  ['a relation by its id, an unknown id passed over', 'A --> B;B --> C', ['remove', { relations: ['id2', 'id7'] }], 'A --> B', 'mermaid.deleted'],
  ['nothing selected: nothing', 'A --> B', ['remove', { classes: [], relations: [] }], null, null],
  // copy and paste
  ['paste Animal when Animal_copy is declared', 'class Animal {;>+name;};Animal : +age;class Animal_copy',
    ['copyPaste', ['Animal']], 'class Animal {;>+name;};Animal : +age;class Animal_copy;class Animal_copy1 {;>+name;};Animal_copy1 : +age', null],
  ['a second paste from the same copy does nothing', 'class A', ['copyPaste', ['A'], 2], 'class A;class A_copy', null],
  ['a name only relations use is in use too', 'class A;A_copy --> B', ['copyPaste', ['A']], 'class A;A_copy --> B;class A_copy1', null],
  ['a class known only from relations copies nothing', 'A --> B', ['copyPaste', ['B']], null, null],
  // direction
  ['TD becomes LR', 'direction TD;A --> B', ['direction'], 'direction LR;A --> B', 'mermaid.class.directionToggled'],
  ['RL becomes TB', '  direction RL ', ['direction'], '  direction TB ', 'mermaid.class.directionToggled'],
  ['without a direction line one after the header', 'A --> B', ['direction'], 'direction LR;A --> B', 'mermaid.class.directionToggled'],
];

test('every edit rewrites exactly its lines inside its own block', () => {
  for (const [name, before, [edit, ...args], after, toastKey] of CASES) {
    const range = rangeOf(before);
    const original = range.lines.slice();
    const got = EDITS[edit](range, ...args);
    assert.deepEqual(plain(range.lines), original, name + ': the range is not changed');
    if (after === null) assert.equal(got.lines, null, name);
    else assert.deepEqual(bodyOf(got.lines), body(after), name);
    assert.equal(got.toast ? got.toast.key : null, toastKey, name + ': toast');
    if (got.toast) assert.notEqual(C.toastText(got.toast), '', name + ': the toast has a text');
  }
});

test('the toasts read as written', () => {
  const ja = (r) => C.toastText(r.toast);
  assert.equal(ja(C.addClass(rangeOf(''))), 'クラス「Class1」を追加しました');
  assert.equal(ja(C.connectClasses(rangeOf(''), 'A', 'B')), 'A と B を接続しました');
  assert.equal(ja(C.copySelection(rangeOf('class A;class B'), ['A', 'B', 'C'])), 'コピーしました (2件)');
  assert.equal(ja(C.copySelection(rangeOf('A --> B'), ['B'])), 'コピーしました (0件)');
  assert.equal(ja(C.setDirection(rangeOf(''))), '縦横(TB/LR/BT/RL)を切り替えました');
  assert.equal(ja(C.deleteSelection(rangeOf('class A'), { classes: ['A'] })), '削除しました');
  assert.equal(ja(C.swapRelationEnds(rangeOf(''), 'id1')), '対象のリレーションが見つかりませんでした。');
});

test('edits refuse a block of another kind and stop at fences of any form', () => {
  const flow = { ...rangeOf('A --> B'), kind: 'flowchart' };
  for (const make of [(r) => C.connectClasses(r, 'A', 'B'), (r) => C.addClass(r), (r) => C.setDirection(r),
    (r) => C.deleteSelection(r, { classes: ['A'] }), (r) => C.pasteSelection(r, [{ id: 'A', lines: ['class A'] }])]) {
    const got = make(flow);
    assert.equal(got.lines, null);
    assert.match(got.warning, /no class diagram/);
  }
  // The range found as the editor finds it before a write: the block at the diagram's line.
  const K = page.DiagramKit;
  for (const fences of [['~~~mermaid', '~~~'], ['````mermaid', '````'], ['```mermaid', '  ```'], ['  ```mermaid', '     ```  ']]) {
    const lines = docOf(body('class A'), fences).lines;
    const found = K.findMermaidBlock(lines, { line: BEFORE.length });
    const range = { lines, ...found, kind: K.mermaidKind(K.blockSource(lines, found)) };
    const got = C.addClass(range);
    assert.deepEqual(plain(got.lines).slice(BEFORE.length - 1), [fences[0], ...body('class A;class Class1'), fences[1],
      ...AFTER.slice(1)], fences.join(' '));
  }
});

test('a delete never leaves a line naming a deleted class beside an operator (seeded)', () => {
  const random = seededRandom(57);
  const NAMES = ['A', 'A_copy', 'B', 'Bee', 'C_1', 'Zoo'];
  const pick = (list) => list[Math.floor(random() * list.length)];
  const ops = C.OPERATORS;
  for (let round = 0; round < 200; round++) {
    const lines = [];
    for (let k = 0; k < 8; k++) {
      const a = pick(NAMES);
      const b = pick(NAMES);
      const kind = Math.floor(random() * 5);
      if (kind === 0) lines.push(`class ${a} {`, '>+x', '}');
      else if (kind === 1) lines.push(`${a} : +m()`);
      else if (kind === 2) lines.push(`note for ${a} "n"`);
      else lines.push(`${a} ${random() < 0.3 ? '"1" ' : ''}${pick(ops)} ${b}${random() < 0.3 ? ' : ' + pick(NAMES) : ''}`);
    }
    const range = rangeOf(lines.join(';'));
    const gone = [pick(NAMES), pick(NAMES)];
    const result = C.deleteSelection(range, { classes: gone });
    const after = reread(result.lines || range.lines);
    for (const rel of C.relationsOf(after)) {
      assert.ok(!gone.includes(rel.from) && !gone.includes(rel.to), `${gone} left ${rel.lineText} in ${lines}`);
    }
    assert.deepEqual(plain(C.classesOf(after).filter((n) => gone.includes(n))), [], `${gone} still known in ${lines}`);
    // Everything else stays: the relations of the other classes are all kept.
    const kept = C.relationsOf(range).filter((r) => !gone.includes(r.from) && !gone.includes(r.to)).map((r) => r.lineText);
    assert.deepEqual(plain(C.relationsOf(after).map((r) => r.lineText)), plain(kept), `${gone} in ${lines}`);
  }
});

test('the source line of a selection', () => {
  const range = rangeOf('%% Animal;Animal_copy --> Animal;class Animal;Animal : +x;note for Animal "n";class Bee {;};A --> Bee');
  const at = (selection) => C.sourceLineOf(range, selection) - range.startIdx - 1;
  // [selection, body line (0 the header; -1 - startIdx - 1: none)]
  const CASES = [
    [{ classes: ['Animal'] }, 5],
    [{ classes: ['Bee'], relations: ['id1'] }, 6],
    [{ classes: [], relations: [pathId('A', 'Bee', 2)] }, 8],
    [{ relations: ['id9'] }, -range.startIdx - 2],
  ];
  for (const [selection, line] of CASES) assert.equal(at(selection), line, JSON.stringify(selection));
});

test('a drawn relation id resolves to its own line or to none, never to another relation (seeded)', () => {
  const random = seededRandom(311);
  const NAMES = ['A', 'B', 'A_B', 'B_A', 'copy', 'A_copy', 'copy_B', 'L', 'id'];
  const pick = (list) => list[Math.floor(random() * list.length)];
  for (let round = 0; round < 300; round++) {
    // Lines drawn as relations but outside the grammar count in the drawing's numbering.
    const lines = [];
    let drawn = 0;
    const numbers = new Map();
    for (let k = 0; k < 7; k++) {
      if (random() < 0.2) { lines.push(pick(['Q-->R', 'Q~T~ --> R', 'A <|--|> B', 'class K {', '>+A --> B', '}'])); continue; }
      lines.push(`${pick(NAMES)} ${pick(C.OPERATORS)} ${pick(NAMES)}`);
      numbers.set(lines.length, 0);
    }
    const range = rangeOf(lines.join(';'));
    let open = false;
    lines.forEach((line, k) => {
      if (line === 'class K {') open = true;
      if (!open && !line.startsWith('>') && line !== '}') drawn += 1;
      if (line === '}') open = false;
      if (numbers.has(k + 1)) numbers.set(k + 1, drawn);
    });
    for (const rel of C.relationsOf(range)) {
      const k = rel.lineIndex - range.startIdx - 1;
      const id = pathId(rel.from, rel.to, numbers.get(k)) + (random() < 0.5 ? '-hitbox' : '');
      const got = C.relationLineOf(range, id);
      assert.equal(got && got.lineIndex, rel.lineIndex, `${id} in ${lines}`);
    }
  }
});
