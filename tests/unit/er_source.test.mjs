// The ER diagram source model on plain text: the relation forms, rendered
// relation ids read back into lines, attribute rows, and every edit as one
// table of (source, edit, expected source), the mended faults among them,
// with a seeded random check of what a rename and a delete must keep.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';
import { seededRandom } from '../seeded_random.mjs';

const page = loadPageScripts(['translation', 'js/editor/templates_text.js', 'js/diagram/mermaid_kind.js', 'js/diagram/mermaid_block_range.js',
  'js/diagram/flowchart_lines.js', 'js/diagram/flowchart_line_edits.js', 'js/diagram/sequence_lines.js',
  'js/diagram/sequence_edits.js', 'js/diagram/class_source_lines.js', 'js/diagram/class_source_edits.js',
  'js/diagram/er_source_lines.js', 'js/diagram/er_source_edits.js', 'js/diagram/er_source_copy.js'],
{ console: { log() {}, warn() {}, error() {} }, document: { querySelectorAll: () => [] } });
const E = page.ErKit;

// Body lines written as in a table: separated by ";", each indented by four
// spaces, or by eight when it starts with ">" (a row inside an entity block),
// after the header line "erDiagram"; "&q" stands for the character code of a
// double quote.
const body = (text) => ['erDiagram', ...(text === '' ? [] : text.split(';')
  .map((l) => (l.startsWith('>') ? '        ' + l.slice(1) : '    ' + l.replace(/^\s+/, '')).replace(/&q/g, '#quot;')))];

// The diagram between a paragraph and a second ER diagram, so that an edit
// that reaches outside its own block shows.
const BEFORE = ['# Doc', '', '```mermaid'];
const AFTER = ['```', '', '```mermaid', 'erDiagram', '    A ||--o{ B : other', '```'];
const docOf = (bodyLines) => {
  const lines = [...BEFORE, ...bodyLines, ...AFTER];
  return { lines, startIdx: BEFORE.length - 1, endIdx: lines.length - AFTER.length, kind: 'er' };
};
const rangeOf = (text) => docOf(body(text));
const reread = (lines) => ({ lines, startIdx: BEFORE.length - 1, endIdx: lines.length - AFTER.length, kind: 'er' });
const plain = (v) => JSON.parse(JSON.stringify(v));
function bodyOf(pageLines) {
  const lines = plain(pageLines);
  assert.deepEqual(lines.slice(0, BEFORE.length), BEFORE, 'lines before the block');
  assert.deepEqual(lines.slice(lines.length - AFTER.length), AFTER, 'lines after the block');
  return lines.slice(BEFORE.length, lines.length - AFTER.length);
}
// A relation path id as the diagram library names it: both ends and the relation's 0-based number.
const pathId = (a, b, n) => `mermaid-1766160000000-0-id_entity-${a}-0_entity-${b}-1_${n}`;

test('relation lines: the symbol form is read and editable, the other drawn forms only counted', () => {
  // [line, { from, to, leftMulti, lineType, rightMulti, label, editable } or null]
  const CASES = [
    ['CUSTOMER ||--o{ ORDER : places', { from: 'CUSTOMER', leftMulti: '||', lineType: '--', rightMulti: 'o{', to: 'ORDER', label: 'places' }],
    ['ORDER||..|{LINE-ITEM:"has many"', { from: 'ORDER', leftMulti: '||', lineType: '..', rightMulti: '|{', to: 'LINE-ITEM', label: '"has many"' }],
    ['A "|o"--"o{" B', { from: 'A', leftMulti: '|o', lineType: '--', rightMulti: 'o{', to: 'B', label: '""', hasColon: false }],
    ['A }|--|| B :  ', { from: 'A', leftMulti: '}|', lineType: '--', rightMulti: '||', to: 'B', label: '""' }],
    ['CAR 1 to zero or more NAMED-DRIVER : allows', { from: 'CAR', leftMulti: '1', lineType: 'to', rightMulti: 'zero or more',
      to: 'NAMED-DRIVER', label: 'allows', editable: false }],
    ['"my e" ||--|| B : r', { from: 'my e', leftMulti: '||', lineType: '--', rightMulti: '||', to: 'B', label: 'r', editable: false }],
    ['D only one optionally to one or more E : v', { from: 'D', leftMulti: 'only one', lineType: 'optionally to',
      rightMulti: 'one or more', to: 'E', label: 'v', editable: false }],
    ['%% A ||--o{ B : x', null],
    ['A ||--o{ B extra words', null],
    ['string name "a -- b"', null],
  ];
  for (const [line, want] of CASES) {
    const got = E.relationOf(line);
    const pick = got && { from: got.from, leftMulti: got.leftMulti, lineType: got.lineType, rightMulti: got.rightMulti,
      to: got.to, label: got.label, editable: got.editable, hasColon: got.hasColon };
    assert.deepEqual(pick, want && { editable: true, hasColon: true, ...want }, line);
  }
});

test('the symbol form reads as its grammar says, however the parts are spaced (seeded)', () => {
  // The grammar written as one pattern; fine for short lines, which is all this check builds.
  const NAME = '([A-Za-z0-9_-]+)';
  const CARD = '("[^"]*"|[A-Za-z0-9_|{}]*?)';
  const GRAMMAR = new RegExp('^\\s*' + NAME + '\\s*' + CARD + '\\s*(--|\\.\\.)\\s*' + CARD + '\\s*' + NAME + '(?:\\s*:(.*))?$');
  const random = seededRandom(320);
  const pick = (list) => list[Math.floor(random() * list.length)];
  const gap = () => pick(['', ' ', '  ']);
  for (let round = 0; round < 2000; round++) {
    const line = gap() + pick(['A', 'LINE-ITEM', 'x_1', 'o', 'Ao', 'B2']) + gap() + pick(['|o', '||', '}o', '}|', '"1"', '']) + gap() +
      pick(['--', '..']) + gap() + pick(['o|', '||', 'o{', '|{', '"n"', '']) + gap() + pick(['B', 'LINE', 'o', 'x-y', 'C_3']) +
      pick(['', ' : has', ':"a: b"', ' :', ' x']);
    const m = GRAMMAR.exec(line);
    const got = E.relationOf(line);
    const want = m && { from: m[1], leftMulti: m[2].replace(/"/g, ''), lineType: m[3], rightMulti: m[4].replace(/"/g, ''), to: m[5] };
    const read = got && got.editable && { from: got.from, leftMulti: got.leftMulti, lineType: got.lineType, rightMulti: got.rightMulti, to: got.to };
    assert.deepEqual(read || null, want, line);
    if (got && got.editable) assert.equal(line.slice(...got.toAt), got.to, line);
  }
});

test('a drawn relation id finds the line it was drawn from, word forms and block rows counted as the drawing counts them', () => {
  // The word-form line is drawn as relation 0, so the symbol line after it is relation 1.
  const range = rangeOf('CAR 1 to zero or more DRIVER : allows;A ||--o{ B : one;T {;>string A--B;};A ||--|| B : two;' +
    'LINE-ITEM }|--|| LINE : of');
  const line = (id) => { const r = E.relationLineOf(range, id); return r ? r.lineText.trim() : null; };
  // [id or ordinal, the line it stands for (null: none)]
  const CASES = [
    [pathId('CAR', 'DRIVER', 0), 'CAR 1 to zero or more DRIVER : allows'],
    [pathId('A', 'B', 1), 'A ||--o{ B : one'],
    [pathId('A', 'B', 2) + '-hitbox', 'A ||--|| B : two'],
    ['id2', 'A ||--o{ B : one'],
    ['id0', null],
    ['er-edge-3', 'LINE-ITEM }|--|| LINE : of'],
    [2, 'A ||--|| B : two'],
    [pathId('A', 'B', 9), null],
    ['L-B-A', 'A ||--o{ B : one'],
    ['edge-L_LINE-ITEM_LINE-hitbox', 'LINE-ITEM }|--|| LINE : of'],
    ['L-LINE-LINE', null],
    ['L-ITEM-LINE', null],
    ['something', null],
  ];
  for (const [id, want] of CASES) assert.equal(line(id), want, String(id));
});

test('attribute rows read into four fields and are written back from them', () => {
  // [row text, fields, written]
  const CASES = [
    ['string email PK, FK "the address"', { type: 'string', name: 'email', keys: 'PK, FK', comment: 'the address' },
      'string email PK, FK "the address"'],
    ['  int   id   PK  ', { type: 'int', name: 'id', keys: 'PK', comment: '' }, 'int id PK'],
    ['string x "a "b" c"', { type: 'string', name: 'x', keys: '', comment: 'a "b" c' }, 'string x "a #quot;b#quot; c"'],
    ['string x "a #quot;b#quot; c"', { type: 'string', name: 'x', keys: '', comment: 'a "b" c' }, 'string x "a #quot;b#quot; c"'],
    ['"only a comment"', { type: '', name: '', keys: '', comment: 'only a comment' }, ''],
    ['int', { type: 'int', name: '', keys: '', comment: '' }, 'int'],
  ];
  for (const [text, fields, written] of CASES) {
    assert.deepEqual(plain(E.parseRow(text)), fields, text);
    assert.equal(E.rowText(text), written, text);
    assert.equal(E.rowText(fields), written, text + ' (fields)');
  }
});

// The edits by name, each (range, ...args) -> the edit's result.
const EDITS = {
  add: (r) => E.addEntity(r),
  connect: (r, a, b, state) => E.connectEntities(r, a, b, state),
  change: (r, id, state) => E.changeCardinalities(r, id, state),
  label: (r, id, text) => E.setRelationLabel(r, id, text),
  swap: (r, id) => E.swapRelation(r, id),
  rewrite: (r, old, next) => E.rewriteEntity(r, old, next),
  remove: (r, selection) => E.deleteSelection(r, selection),
  direction: (r, dir) => E.setDirection(r, dir),
  copyPaste: (r, names, times = 1) => {
    E.erClipboard.write(E.copySelection(r, names).entries);
    let range = r;
    let last = E.result(null);
    for (let i = 0; i < times; i++) {
      const next = E.pasteSelection(range, E.erClipboard.take());
      if (next.lines) { last = next; range = reread(next.lines); }
    }
    return { lines: last.lines, toast: null };
  },
};
const cards = (leftMulti, lineType, rightMulti) => ({ leftMulti, lineType, rightMulti });
const NEW_ENTITY = (name) => `${name} {;>int id PK;>string name;}`;

// [name, body before, [edit, ...args], body after (null: nothing written), toast key]
const CASES = [
  // add
  ['Entity1 and Entity3 give Entity2; Entity12x counts for nothing', 'Entity1 ||--o{ Entity3 : x;Entity12x', ['add'],
    'Entity1 ||--o{ Entity3 : x;Entity12x;' + NEW_ENTITY('Entity2'), 'mermaid.er.added'],
  // connect
  ['connect with the default relation', 'A;B', ['connect', 'A', 'B'], 'A;B;A ||--o{ B : ""', 'mermaid.er.connected'],
  ['connect with the toolbar cardinalities', 'A', ['connect', 'A', 'B', cards('}o', '..', '|{')], 'A;A }o..|{ B : ""',
    'mermaid.er.connected'],
  // cardinalities
  ['a line without a label gets the empty label', 'A ||--o{ B', ['change', 'id1', cards('|o', '--', 'o{')],
    'A |o--o{ B : ""', null],
  ['the values already written change nothing', 'A ||--o{ B : has', ['change', 'id1', cards('||', '--', 'o{')], null, null],
  ['quoted cardinalities lose their quotes, the label stays', 'A "||"--o{ B : x', ['change', 'id1', cards('"}|"', '..', 'o{')],
    'A }|..o{ B : x', null],
  ['a relation after a word-form one is found by its drawn number', 'CAR 1 to zero or more D : a;A ||--o{ B : x',
    ['change', pathId('A', 'B', 1), cards('||', '..', '||')], 'CAR 1 to zero or more D : a;A ||..|| B : x', null],
  ['a word-form relation is not rewritten', 'CAR 1 to zero or more D : a', ['change', 'id1', cards('||', '--', '||')],
    null, 'mermaid.relationNotFound'],
  ['no such relation: the toast', 'A ||--o{ B : x', ['change', 'id5', cards('||', '--', '||')], null, 'mermaid.relationNotFound'],
  // label
  ['quotes inside a typed label are removed', 'A ||--o{ B : x', ['label', 'id1', ' say "hi" '], 'A ||--o{ B : "say hi"', null],
  ['a label typed in quotes is written unchanged', 'A ||--o{ B : x', ['label', 'id1', '"owns it"'], 'A ||--o{ B : "owns it"', null],
  ['an empty input writes the empty label', 'A ||--o{ B : x', ['label', 'id1', '   '], 'A ||--o{ B : ""', null],
  ['a label for no relation: the toast', 'A ||--o{ B : x', ['label', 'id3', 'y'], null, 'mermaid.relationNotFound'],
  // swap
  ['swap mirrors the cardinalities and keeps the label', 'A |o--o{ B : owns', ['swap', 'id1'], 'B }o--o| A : owns', null],
  ['swap without a colon writes no label', 'A ||..|{ B', ['swap', 'id1'], 'B }|..|| A', null],
  ['swap of no relation: the toast', 'A ||--o{ B : x', ['swap', 'id2'], null, 'mermaid.relationNotFound'],
  // entity rewrite
  ['renaming CUSTOMER renames its relations, keeps comments, and its bare line gives way to the block',
    'CUSTOMER;CUSTOMER ||--o{ ORDER : places;ORDER }o--|| CUSTOMER : by;%% CUSTOMER note',
    ['rewrite', 'CUSTOMER', { name: 'CLIENT', rows: ['string id PK'] }],
    'CLIENT {;>string id PK;};CLIENT ||--o{ ORDER : places;ORDER }o--|| CLIENT : by;%% CUSTOMER note', null],
  ['a rename leaves other entities\' rows, labels and longer names alone',
    'LINE {;>string a;};ORDER {;>int LINE "LINE id";};LINE-ITEM }|--|| LINE : LINE;LINE_2 ||--|| LINE-ITEM : x;LINE ||--|| LINE : self',
    ['rewrite', 'LINE', { name: 'ROW', rows: ['string a'] }],
    'ROW {;>string a;};ORDER {;>int LINE "LINE id";};LINE-ITEM }|--|| ROW : LINE;LINE_2 ||--|| LINE-ITEM : x;ROW ||--|| ROW : self', null],
  ['rows: one holding only a comment is dropped, a comment holding a quote survives',
    'A {;>string x "a &qb&q c";>int old;}',
    ['rewrite', 'A', { name: 'A', rows: ['string x "a "b" c"', '"only a comment"', { type: 'int', name: 'n', keys: 'PK, FK', comment: '5" wide' }] }],
    'A {;>string x "a &qb&q c";>int n PK, FK "5&q wide";}', null],
  ['a rename carries the entity\'s style and class lines along', 'A {;};style A fill:#f00;class B,A hot;style AB stroke:#00f',
    ['rewrite', 'A', { name: 'Z', rows: [] }], 'Z {;};style Z fill:#f00;class B,Z hot;style AB stroke:#00f', null],
  ['an entity without a block gets one after the header', 'A ||--o{ B : x', ['rewrite', 'B', { name: 'B', rows: ['int id'] }],
    'B {;>int id;};A ||--o{ B : x', null],
  ['the entity keyword and an alias: the alias stays', 'entity A["Alias"] {;>int x;}', ['rewrite', 'A', { name: 'Z', rows: [] }],
    'Z["Alias"] {;}', null],
  ['an empty name writes nothing', 'A {;}', ['rewrite', 'A', { name: '  ', rows: [] }], null, null],
  ['a name that cannot stand bare is refused with a message', 'A {;}', ['rewrite', 'A', { name: 'my entity', rows: [] }],
    null, 'mermaid.er.invalidName'],
  // delete
  ['deleting an entity takes its block, its relations both ways and its "name :" lines, not other blocks',
    'CUSTOMER {;>string name;};ORDER {;>int CUSTOMER;};CUSTOMER ||--o{ ORDER : places;ORDER }o--|| CUSTOMER : by;' +
    'CUSTOMER : extra;CUSTOMER-X ||--|| ORDER : y;CAR 1 to 1 CUSTOMER : z;%% CUSTOMER -- ORDER',
    ['remove', { entities: ['CUSTOMER'] }], 'ORDER {;>int CUSTOMER;};CUSTOMER-X ||--|| ORDER : y;%% CUSTOMER -- ORDER',
    'mermaid.deleted'],
  ['a deleted entity\'s style line goes, a class line naming others too loses it', 'A;B;style A fill:#f00;class A,B hot;class A cool',
    ['remove', { entities: ['A'] }], 'B;class B hot', 'mermaid.deleted'],
  ['a relation by its drawn id, an unknown id passed over', 'CAR 1 to zero or more D : a;A ||--o{ B : x',
    ['remove', { relations: [pathId('A', 'B', 1), 'id9'] }], 'CAR 1 to zero or more D : a', 'mermaid.deleted'],
  ['nothing selected: nothing', 'A ||--o{ B : x', ['remove', { entities: [], relations: [] }], null, null],
  // copy and paste
  ['a copy pastes as A_copy1 when A_copy has a block, with the relations A stands first in',
    'A {;>int x;};A_copy {;};A ||--o{ B : has;B ||--|| A : back', ['copyPaste', ['A']],
    'A {;>int x;};A_copy {;};A ||--o{ B : has;B ||--|| A : back;A_copy1 {;>int x;};A_copy1 ||--o{ B : has', null],
  ['a copy takes the entity\'s own style line along', 'A;style A fill:#f00;class A,B hot', ['copyPaste', ['A']],
    'A;style A fill:#f00;class A,B hot;A_copy;style A_copy fill:#f00', null],
  ['a second paste from the same copy does nothing', 'A', ['copyPaste', ['A'], 2], 'A;A_copy', null],
  ['a name only a relation uses is taken too', 'A;A_copy ||--o{ B : x', ['copyPaste', ['A']], 'A;A_copy ||--o{ B : x;A_copy1', null],
  ['the paste renames the copy only where it stands as an entity', 'A {;>int A "A key";};A ||--o{ A-B : A',
    ['copyPaste', ['A']], 'A {;>int A "A key";};A ||--o{ A-B : A;A_copy {;>int A "A key";};A_copy ||--o{ A-B : A', null],
  ['an entity with no line of its own copies nothing', 'A ||--o{ B : x', ['copyPaste', ['B']], null, null],
  // direction
  ['TD becomes LR', 'direction TD;A', ['direction'], 'direction LR;A', 'mermaid.er.directionToggled'],
  ['RL becomes TB', 'direction RL;A', ['direction'], 'direction TB;A', 'mermaid.er.directionToggled'],
  ['without a direction line, direction LR after erDiagram', 'A', ['direction'], 'direction LR;A', 'mermaid.er.directionToggled'],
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
    if (got.toast) assert.notEqual(E.toastText(got.toast), '', name + ': the toast has a text');
  }
});

test('the toasts read as written, in both languages', () => {
  const toasts = [
    [E.addEntity(rangeOf('')), 'エンティティ「Entity1」を追加しました', 'Added the entity "Entity1"'],
    [E.connectEntities(rangeOf(''), 'A', 'B'), 'A と B を接続しました', 'Connected A and B'],
    [E.copySelection(rangeOf('A;B'), ['A', 'B', 'C']), 'コピーしました (2件)', 'Copied (2 items)'],
    [E.setDirection(rangeOf('')), '縦横(TB/LR/BT/RL)を切り替えました', 'Switched the direction (TB/LR/BT/RL)'],
    [E.deleteSelection(rangeOf('A'), { entities: ['A'] }), '削除しました', 'Deleted'],
    [E.swapRelation(rangeOf(''), 'id1'), '対象のリレーションが見つかりませんでした。', 'Target relation not found.'],
  ];
  for (const lang of ['ja', 'en']) {
    page.I18n.setLang(lang);
    for (const [got, ja, en] of toasts) assert.equal(E.toastText(got.toast), lang === 'ja' ? ja : en);
  }
  page.I18n.setLang('ja');
});

test('edits refuse a block of another kind', () => {
  const flow = { ...rangeOf('A ||--o{ B : x'), kind: 'class' };
  for (const make of [(r) => E.connectEntities(r, 'A', 'B'), (r) => E.addEntity(r), (r) => E.setDirection(r),
    (r) => E.deleteSelection(r, { entities: ['A'] }), (r) => E.swapRelation(r, 'id1'),
    (r) => E.rewriteEntity(r, 'A', { name: 'Z', rows: [] }), (r) => E.pasteSelection(r, [{ name: 'A', lines: ['A'] }])]) {
    const got = make(flow);
    assert.equal(got.lines, null);
    assert.match(got.warning, /no ER diagram/);
  }
});

// A random body over names that contain one another, with rows and labels
// naming them, symbol and word-form relations and comments.
function randomBody(random) {
  const NAMES = ['LINE', 'LINE-ITEM', 'LINE_2', 'ITEM', 'X-LINE'];
  const pick = (list) => list[Math.floor(random() * list.length)];
  const lines = [];
  for (let k = 0; k < 9; k++) {
    const a = pick(NAMES);
    const b = pick(NAMES);
    const kind = Math.floor(random() * 6);
    if (kind === 0) lines.push(`${a} {`, `>string ${pick(NAMES)} "${pick(NAMES)}"`, '}');
    else if (kind === 1) lines.push(a);
    else if (kind === 2) lines.push(`%% ${a} ||--o{ ${b}`);
    else if (kind === 3) lines.push(`${a} one or more to only one ${b} : ${pick(NAMES)}`);
    else lines.push(`${a} ${pick(['||', '|o', '}o'])}${pick(['--', '..'])}${pick(['o{', '||'])} ${b} : ${pick(NAMES)}`);
  }
  return { names: NAMES, pick, text: lines.join(';') };
}

test('a rename moves only the entity: relations keep their order, forms and labels, rows and comments stay (seeded)', () => {
  const random = seededRandom(58);
  for (let round = 0; round < 200; round++) {
    const { names, pick, text } = randomBody(random);
    const range = rangeOf(text);
    const old = pick(names);
    const block = E.entityBlockOf(range, old);
    const got = E.rewriteEntity(range, old, { name: 'NEW', rows: block ? block.rows : [] });
    const after = reread(got.lines);
    const ends = (r, map) => [map(r.from), map(r.to), r.leftMulti, r.lineType, r.rightMulti, r.label, r.editable];
    assert.deepEqual(plain(E.relationsOf(after).map((r) => ends(r, (n) => n))),
      plain(E.relationsOf(range).map((r) => ends(r, (n) => (n === old ? 'NEW' : n)))), `${old} in ${text}`);
    const kept = (r) => r.lines.filter((l, i) => i > r.startIdx && i < r.endIdx && (E.isComment(l) || /"/.test(l)));
    const rowsOf = (r, name) => E.blocksOf(r).filter((b) => b.name !== name).map((b) => b.rows);
    assert.deepEqual(plain(rowsOf(after, 'NEW')), plain(rowsOf(range, old)), `rows of others: ${old} in ${text}`);
    assert.deepEqual(plain(kept(after).filter((l) => E.isComment(l))), plain(kept(range).filter((l) => E.isComment(l))));
  }
});

test('a delete leaves no relation at a deleted entity and every other relation in order (seeded)', () => {
  const random = seededRandom(59);
  for (let round = 0; round < 200; round++) {
    const { names, pick, text } = randomBody(random);
    const range = rangeOf(text);
    const gone = [pick(names)];
    const got = E.deleteSelection(range, { entities: gone });
    const after = reread(got.lines || range.lines);
    const keptRelations = E.relationsOf(range).filter((r) => !gone.includes(r.from) && !gone.includes(r.to));
    assert.deepEqual(plain(E.relationsOf(after).map((r) => r.lineText)), plain(keptRelations.map((r) => r.lineText)),
      `${gone} in ${text}`);
    assert.deepEqual(plain(E.entitiesOf(after).filter((e) => gone.includes(e.name) && (e.block || e.bare.length))), []);
  }
});
