// The sequence diagram source model on plain text: the line rules (messages,
// arrows, ordinals, definitions), and every edit as one table of (source,
// edit, expected source), the mended faults among them, with seeded random
// checks of what a delete and a reorder must never do.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';
import { seededRandom } from '../seeded_random.mjs';

const page = loadPageScripts(['translation', 'js/diagram/mermaid_block_range.js', 'js/diagram/flowchart_lines.js', 'js/diagram/flowchart_line_edits.js',
  'js/diagram/sequence_lines.js', 'js/diagram/sequence_edits.js', 'js/diagram/sequence_source_delete.js',
  'js/diagram/sequence_source_copy.js', 'js/diagram/sequence_source_order.js'],
{ console: { log() {}, warn() {}, error() {} }, document: { querySelectorAll: () => [] } });
const S = page.SequenceKit;

// Body lines written as in a table: separated by ";" (not the one closing an
// entity like "#59;"), each indented by four spaces, after the header line
// "sequenceDiagram".
const body = (text) => ['sequenceDiagram', ...(text === '' ? [] : text.split(/(?<!#\d+);/).map((l) => '    ' + l.replace(/^\s+/, '')))];

// A document holding the diagram between a paragraph and a second diagram,
// so that an edit that reaches outside its block shows.
const BEFORE = ['# Doc', '', '```mermaid'];
const AFTER = ['```', '', '```mermaid', 'sequenceDiagram', '    A->>B: other', '```'];
function docOf(bodyLines, fences = ['```mermaid', '```']) {
  const before = [...BEFORE.slice(0, -1), fences[0]];
  const after = [fences[1], ...AFTER.slice(1)];
  const lines = [...before, ...bodyLines, ...after];
  return { lines, startIdx: before.length - 1, endIdx: lines.length - after.length, kind: 'sequence' };
}
const rangeOf = (text) => docOf(typeof text === 'string' ? body(text) : text);
function bodyOf(lines, fences = ['```mermaid', '```']) {
  assert.deepEqual(lines.slice(0, BEFORE.length), [...BEFORE.slice(0, -1), fences[0]], 'lines before the block');
  assert.deepEqual(lines.slice(lines.length - AFTER.length), [fences[1], ...AFTER.slice(1)], 'lines after the block');
  return lines.slice(BEFORE.length, lines.length - AFTER.length);
}
const rendered = (...labels) => labels.map((text, i) => ({ cx: 100 + 150 * i, text }));
const plain = (v) => JSON.parse(JSON.stringify(v));
// A range read again from the result's lines, as the editor does before every write.
const reread = (lines) => ({ lines, startIdx: BEFORE.length - 1, endIdx: lines.length - AFTER.length, kind: 'sequence' });

test('message lines, their arrows and their ordinals', () => {
  // [body, line asked about, ordinal (-1: no message line), arrow]
  const cases = [
    ['A->>B: one;Note right of B: B->A later;B-->>A: two', 'B-->>A: two', 1, '-->>'],
    ['A->>B: one;  Note right of B: B->A later;B-->>A: two', 'B-->>A: two', 1, '-->>'],
    ['%% A->>B: x;A->>B: y', 'A->>B: y', 0, '->>'],
    ['  %% A->>B: x;A->>B: y', 'A->>B: y', 0, '->>'],
    ['endpoint->>A: x', 'endpoint->>A: x', 0, '->>'],
    ['End->>A: x', 'End->>A: x', -1, null],
    ['loop every minute;A-)B: hi;end', 'A-)B: hi', 0, '-)'],
    ['A--)B: a;A-xB: b;A--xB: c;A->B: d;A-->B: e', 'A-->B: e', 4, '-->'],
    ['A->>B: go -> there', 'A->>B: go -> there', 0, '->>'],
    ['A<<->>B: both', 'A<<->>B: both', 0, '->>'],
    ['A-)B: x;activate B;B-->>A: y', 'B-->>A: y', 1, '-->>'],
    ['participant A as X->>Y', 'participant A as X->>Y', -1, null],
  ];
  for (const [src, line, ordinal, arrow] of cases) {
    const range = rangeOf(src);
    const found = S.messagesOf(range).find((m) => m.index === range.lines.indexOf('    ' + line.trim()));
    assert.equal(found ? found.ordinal : -1, ordinal, src);
    assert.equal(S.arrowTypeAt(range, ordinal), arrow, src);
  }
  assert.equal(S.arrowTypeAt(rangeOf('A->>B: x'), 1), null, 'beyond the last message');
  assert.equal(S.arrowTypeAt(rangeOf('A->>B: x'), -1), null, 'no ordinal');
  assert.deepEqual(plain(S.messagesOf(rangeOf('A-->>+B: a: b')).map(({ from, to, mark, text, arrow }) =>
    ({ from, to, mark, text, arrow }))), [{ from: 'A', to: 'B', mark: '+', text: ' a: b', arrow: '-->>' }]);
});

test('definitions, display names and the ids behind rendered labels', () => {
  const range = rangeOf('participant A;Actor B as Web Server ;participant C as C;A->>D: x');
  assert.deepEqual(plain(S.participantsOf(range).map(({ keyword, id, alias, name }) => ({ keyword, id, alias, name }))), [
    { keyword: 'participant', id: 'A' },
    { keyword: 'Actor', id: 'B', alias: 'Web Server ', name: 'Web Server ' },
    { keyword: 'participant', id: 'C', alias: 'C', name: 'C' },
  ].map((d) => ({ name: d.id, ...d })));
  const list = rendered('A', 'Web Server', 'C', 'D');
  assert.deepEqual([0, 1, 2, 3, 4].map((i) => S.actorIdAt(range, i, list)), ['A', 'B', 'C', 'D', null]);
  assert.equal(S.actorIdAt({ ...range, kind: 'flowchart' }, 1, list), 'Web Server', 'no sequence block: the label');
});

test('the source line of a selection, only in a block closed by its bare fence', () => {
  const src = body('participant A as Web;A->>B: x;B->>A: y');
  const range = docOf(src);
  assert.equal(S.sourceLineOf(range, { type: 'message', text: 'y', index: 1 }), range.startIdx + 4);
  assert.equal(S.sourceLineOf(range, { type: 'actor', text: 'Web', index: 0 }), range.startIdx + 2);
  assert.equal(S.sourceLineOf(range, { type: 'actor', text: 'Web', index: -1 }), -1);
  assert.equal(S.sourceLineOf(range, { type: 'activation', text: 'Web', index: 0, actorIndex: 0 }), -1);
  const tilde = docOf(src, ['~~~mermaid', '~~~']);
  assert.equal(S.sourceLineOf(tilde, { type: 'message', text: 'x', index: 0 }), tilde.startIdx + 3);
  const listed = docOf(src, ['  ```mermaid', '  ```']);
  assert.equal(S.sourceLineOf(listed, { type: 'message', text: 'x', index: 0 }), -1);
});

// The edits by name, each (range, ...args) -> the edit's result.
const EDITS = {
  renameActor: (r, pos, old, label) => S.renameParticipant(r, pos, old, label),
  renameMessage: (r, k, label) => S.renameMessage(r, k, label),
  arrow: (r, k, text, token) => S.changeArrow(r, k, text, token),
  remove: (r, items) => S.deleteSelection(r, items),
  removeActors: (r, labels) => S.deleteParticipants(r, labels),
  removeMessages: (r, ordinals) => S.deleteMessages(r, ordinals),
  copyPaste: (r, labels, times = 1) => {
    const copied = S.copySelection(r, labels.map((text, index) => ({ type: 'actor', text, index })));
    let range = r;
    let last = null;
    for (let i = 0; i < times; i++) {
      last = S.pasteSelection(range, copied.entries);
      range = reread(last.lines);
    }
    return { lines: range.lines, toast: last.toast };
  },
  reorder: (r, labels, from, to) => S.reorderParticipants(r, from, to, rendered(...labels)),
  message: (r, labels, from, to, before) => S.addMessage(r, from, to, rendered(...labels), before),
  activate: (r, labels, actor, from, to) => S.addActivation(r, actor, from, to, rendered(...labels)),
  add: (r, tool) => S.addParticipant(r, tool),
  addTwice: (r, tool) => S.addParticipant(reread(S.addParticipant(r, tool).lines), tool),
};
const actor = (text, index) => ({ type: 'actor', text, index });
const message = (index) => ({ type: 'message', text: '', index });
const bar = (text, actorIndex, index) => ({ type: 'activation', text, actorIndex, index });

// [name, body before, [edit, ...args], body after (null: nothing written), toast key]
const CASES = [
  // arrows
  ['only the arrow of message 0 changes', 'A-)B: hi', ['arrow', 0, 'hi', '-->>'], 'A-->>B: hi', null],
  ['an activation mark stays', 'A->>+B: go', ['arrow', 0, 'go', '--x'], 'A--x+B: go', null],
  ['the longest token at the leftmost place is replaced', 'A-->>B: a->b', ['arrow', 0, 'a->b', '->'], 'A->B: a->b', null],
  ['without an ordinal the message with that text', 'A->>B: one;B->>A: Two', ['arrow', -1, 'two', '-)'],
    'A->>B: one;B-)A: Two', null],
  ['no message: nothing', 'A->>B: one', ['arrow', 3, '', '-)'], null, null],
  ['an unknown token is refused', 'A->>B: one', ['arrow', 0, 'one', '=>'], null, null],
  // message labels
  ['give message 0 the label new', 'A->>B: old', ['renameMessage', 0, 'new'], 'A->>B: new', null],
  ['everything after the first colon goes', 'A->>B: a: b', ['renameMessage', 0, 'c'], 'A->>B: c', null],
  ['a message without text gets one', 'A->>B', ['renameMessage', 0, 'c'], 'A->>B: c', null],
  ['the note between does not count', 'A->>B: x;Note over A: n;B->>A: y', ['renameMessage', 1, 'z'],
    'A->>B: x;Note over A: n;B->>A: z', null],
  ['no such message: the toast', 'A->>B: x', ['renameMessage', 1, 'z'], null, 'mermaid.sequence.editFailed'],
  // participant labels
  ['the second definition gets the label', 'participant A;participant B as Web', ['renameActor', 1, 'Web', 'Server'],
    'participant A;participant B as Server', null],
  ['an alias is added', 'participant A;actor B', ['renameActor', 1, 'B', 'Server'], 'participant A;actor B as Server', null],
  ['no definition: the toast', 'A->>B: hi', ['renameActor', 0, 'A', 'X'], null, 'mermaid.sequence.editFailed'],
  ['the label finds its definition when an undeclared one is drawn first', 'A->>B: hi;participant C as Web',
    ['renameActor', 2, 'Web', 'Server'], 'A->>B: hi;participant C as Server', null],
  ['an undeclared participant drawn first is not taken for the first definition', 'A->>B: hi;participant C as Web',
    ['renameActor', 0, 'A', 'X'], null, 'mermaid.sequence.editFailed'],
  ['position -1: the toast', 'participant A', ['renameActor', -1, 'A', 'X'], null, 'mermaid.sequence.editFailed'],
  // copy and paste
  ['copy B, paste twice', 'participant B as Web;B->>B: x', ['copyPaste', ['Web'], 2],
    'participant B as Web;participant B_copy as Web_コピー;participant B_copy1 as Web_コピー;B->>B: x',
    'mermaid.sequence.pasted'],
  ['an undeclared participant is pasted after the first body line', 'A->>C: hi', ['copyPaste', ['C']],
    'participant C_copy as C_copy;A->>C: hi', 'mermaid.sequence.pasted'],
  ['a fresh id is not one the messages use', 'participant A;A->>A_copy: x', ['copyPaste', ['A']],
    'participant A;participant A_copy1 as A_copy1;A->>A_copy: x', 'mermaid.sequence.pasted'],
  ['copies keep the clipboard order and keywords', 'actor U as User;participant S', ['copyPaste', ['S', 'User']],
    'actor U as User;participant S;participant S_copy as S_copy;actor U_copy as User_コピー', 'mermaid.sequence.pasted'],
  // adding participants
  ['after Actor1 and Actor3: Actor4', 'actor Actor1 as ユーザー;Actor1->>Actor3: hi', ['add', 'actor'],
    'actor Actor1 as ユーザー;Actor1->>Actor3: hi;actor Actor4 as ユーザー', null],
  ['a lower-case name does not count', 'A->>B: hi;actor5->>B: x', ['add', 'actor'],
    'A->>B: hi;actor5->>B: x;actor Actor1 as ユーザー', null],
  ['Actor1 then Actor2', '', ['addTwice', 'actor'], 'actor Actor1 as ユーザー;actor Actor2 as ユーザー', null],
  ['a participant', 'Participant2->>A: x', ['add', 'participant'],
    'Participant2->>A: x;participant Participant3 as システム', null],
  // deleting
  ['the participant labelled Web goes with every line naming it, marks included',
    'participant A as Web;activate A;A->>B: x;B-->>A: y;B->>+A: z;deactivate A', ['remove', [actor('Web', 0)]],
    '', 'mermaid.deleted'],
  ['a deleted participant leaves no mark on others', 'participant A;participant B;A->>+B: go;B-->>-C: done;C->>B: z',
    ['removeActors', ['A']], 'participant B;B-->>C: done;C->>B: z', 'mermaid.deleted'],
  ['a note over two keeps the other one', 'A->>B: x;Note over A,B: both;Note left of A: a', ['removeActors', ['A']],
    'Note over B: both', 'mermaid.deleted'],
  ['messages 0 and 2 together', 'A->>B: 1;B->>A: 2;A->>B: 3', ['remove', [message(0), message(2)]],
    'B->>A: 2', 'mermaid.deleted'],
  ['a deleted message takes its activation mark pair along', 'A->>+B: go;B->>C: on;B-->>-A: back',
    ['removeMessages', [0]], 'B->>C: on;B-->>A: back', 'mermaid.deleted'],
  ['a participant and a message at once, found in the unchanged text', 'A->>B: 1;B->>C: 2;C->>B: 3',
    ['remove', [actor('A', 0), message(2)]], 'B->>C: 2', 'mermaid.deleted'],
  ['the second activation bar of A', 'activate A;A->>B: 1;deactivate A;activate A;B->>A: 2;deactivate A',
    ['remove', [bar('A', 0, 1)]], 'activate A;A->>B: 1;deactivate A;B->>A: 2', 'mermaid.deleted'],
  ['a bar made by marks loses its marks', 'A->>+B: 1;B-->>-A: 2', ['remove', [bar('B', 1, 0)]],
    'A->>B: 1;B-->>A: 2', 'mermaid.deleted'],
  ['an item without position is skipped', 'A->>B: 1', ['remove', [actor('A', -1), message(-1)]], null,
    'mermaid.sequence.nothingToDelete'],
  ['a box left empty goes with its participant', 'box Team;participant A;end;participant B;A->>B: x;B->>B: y',
    ['removeActors', ['A']], 'participant B;B->>B: y', 'mermaid.deleted'],
  ['a created participant goes with its destroy line', 'A->>B: x;create participant C;A->>C: hi;destroy C;C->>A: bye',
    ['removeActors', ['C']], 'A->>B: x', 'mermaid.deleted'],
  ['a case-different participant stays', 'a->>B: 1;A->>B: 2', ['removeActors', ['A']], 'a->>B: 1', 'mermaid.deleted'],
  // reordering
  ['A to the end, undeclared ones declared under the header', 'A->>B: x;B->>C: y', ['reorder', ['A', 'B', 'C'], 0, 2],
    'participant B;participant C;participant A;A->>B: x;B->>C: y', null],
  ['a definition whose label differs from its id is kept', 'participant A as Alice;participant B as Bob;A->>B: x',
    ['reorder', ['Alice', 'Bob'], 1, 0], 'participant B as Bob;participant A as Alice;A->>B: x', null],
  ['a definition matching no rendered label stays after the one it followed',
    'participant A;participant B as Two<br/>lines;participant C;participant D as trail ;A->>C: x',
    ['reorder', ['A', 'C'], 0, 1],
    'participant C;participant D as trail ;participant A;participant B as Two<br/>lines;A->>C: x', null],
  ['labels drawn without their line breaks, spaces and entities still find their definitions',
    'participant A;participant B as Two<br/>lines;participant C as semi#59;colon;participant D as trail ;A->>C: x',
    ['reorder', ['A', 'Twolines', 'semi;colon', 'trail'], 3, 0],
    'participant D as trail ;participant A;participant B as Two<br/>lines;participant C as semi#59;colon;A->>C: x', null],
  ['a drawn label that names nothing in the text is not declared', 'participant A;participant B;A->>B: x',
    ['reorder', ['A', 'B', 'ghost'], 0, 2], 'participant B;participant A;A->>B: x', null],
  ['boxed definitions stay in their box', 'participant X;box Blue Team;participant A;participant B;end;X->>A: hi',
    ['reorder', ['X', 'A', 'B'], 2, 1], 'participant X;box Blue Team;participant B;participant A;end;X->>A: hi', null],
  ['a top-level participant moved before a box goes under the header',
    'box Team;participant A;participant B;end;participant C;A->>C: x', ['reorder', ['A', 'B', 'C'], 2, 0],
    'participant C;box Team;participant A;participant B;end;A->>C: x', null],
  ['a boxed participant moved last keeps the others in place',
    'box Team;participant A;participant B;end;participant C;A->>C: x', ['reorder', ['A', 'B', 'C'], 0, 2],
    'box Team;participant B;participant A;end;participant C;A->>C: x', null],
  ['a created participant is not declared again', 'A->>B: x;create participant C;B->>C: y',
    ['reorder', ['A', 'B', 'C'], 0, 1], 'participant B;participant A;A->>B: x;create participant C;B->>C: y', null],
  // adding messages and activations
  ['a message into the gap before message 1', 'A->>B: 1;B->>A: 2', ['message', ['A', 'B'], 1, 0, 1],
    'A->>B: 1;B->>A: メッセージ;B->>A: 2', 'mermaid.sequence.messageAdded'],
  ['a message below the last one, by the ids behind the labels', 'participant A as Web;A->>B: 1',
    ['message', ['Web', 'B'], 0, 0, 1], 'participant A as Web;A->>B: 1;A->>A: メッセージ', 'mermaid.sequence.messageAdded'],
  ['no sender: nothing', 'A->>B: 1', ['message', ['A', 'B'], 5, 0, 0], null, null],
  ['activate A from message 0 to 2', 'A->>B: 1;B->>A: 2;A->>B: 3', ['activate', ['A', 'B'], 0, 0, 2],
    'A->>B: 1;activate A;B->>A: 2;A->>B: 3;deactivate A', 'mermaid.sequence.activationAdded'],
  ['an activation past the last message: nothing', 'A->>B: 1;B->>A: 2', ['activate', ['A', 'B'], 0, 0, 2], null, null],
  ['anchors are ordinals of this text, whatever came before', 'Note over A: n;%% c;A->>B: 1;loop l;B->>A: 2;end',
    ['activate', ['A', 'B'], 1, 0, 1], 'Note over A: n;%% c;A->>B: 1;activate B;loop l;B->>A: 2;deactivate B;end',
    'mermaid.sequence.activationAdded'],
];

test('each edit rewrites exactly the lines it names, inside its block', () => {
  for (const [name, before, [edit, ...args], after, toast] of CASES) {
    const range = rangeOf(before);
    const frozen = range.lines.slice();
    const res = EDITS[edit](range, ...args);
    assert.deepEqual(range.lines, frozen, name + ': the range is not changed');
    assert.deepEqual(res.lines === null ? null : bodyOf(res.lines), after === null ? null : body(after), name);
    assert.equal(res.toast ? res.toast.key : null, toast, name + ': toast');
  }
});

test('the edits stay between the fences of a tilde block', () => {
  const fences = ['~~~mermaid', '~~~'];
  const range = docOf(body('participant A;A->>B: x'), fences);
  for (const res of [S.addParticipant(range, 'actor'), S.addMessage(range, 0, 1, rendered('A', 'B'), -1),
    S.pasteSelection(range, [{ type: 'actor', keyword: 'actor', id: 'Z' }]), S.renameMessage(range, 0, 'y')]) {
    assert.ok(res.lines, 'written');
    bodyOf(res.lines, fences);
  }
});

test('a block that is no sequence diagram is refused by every edit', () => {
  const range = { ...rangeOf('participant A;A->>B: x'), kind: 'flowchart' };
  const results = [S.renameParticipant(range, 0, 'A', 'X'), S.renameMessage(range, 0, 'y'),
    S.changeArrow(range, 0, 'x', '-)'), S.deleteSelection(range, [actor('A', 0)]), S.deleteMessages(range, [0]),
    S.deleteParticipants(range, ['A']), S.copySelection(range, [actor('A', 0)]), S.pasteSelection(range, [{ type: 'actor', keyword: 'participant', id: 'Z' }]),
    S.reorderParticipants(range, 0, 1, rendered('A', 'B')), S.addMessage(range, 0, 1, rendered('A', 'B'), 0),
    S.addActivation(range, 0, 0, 1, rendered('A', 'B')), S.addParticipant(range, 'actor')];
  for (const res of results) assert.equal(res.lines, null);
});

test('the copy toasts count the entries and the clipboard keeps its content without participants', () => {
  const range = rangeOf('participant B as Web;A->>B: x');
  const copied = S.copySelection(range, [actor('Web', 0), actor('A', 1)]);
  assert.deepEqual(plain(copied.entries), [{ type: 'actor', keyword: 'participant', id: 'B', alias: 'Web' },
    { type: 'actor', keyword: 'participant', id: 'A' }]);
  assert.deepEqual(plain(copied.toast), { key: 'mermaid.sequence.copied', params: { count: 2 }, kind: 'success' });
  assert.equal(S.copySelection(range, [message(0)]).entries, null);
  S.sequenceClipboard.write(copied.entries);
  copied.entries[0].id = 'changed';
  assert.equal(S.sequenceClipboard.read()[0].id, 'B', 'the clipboard holds its own copy');
  assert.equal(S.pasteSelection(range, [{ type: 'message' }]).lines, null);
});

test('the toasts read the tables\' texts', () => {
  const ja = S.toastText({ key: 'mermaid.sequence.copied', params: { count: 3 } });
  assert.match(ja, /3/);
  assert.notEqual(S.toastText({ key: 'mermaid.sequence.nothingToDelete', params: {} }), '');
});

// ---- seeded random checks ----

const IDS = ['A', 'B', 'C', 'D', 'E'];
function randomBody(rand) {
  const pick = (list) => list[Math.floor(rand() * list.length)];
  const declared = IDS.filter(() => rand() < 0.6);
  const lines = declared.map((id) => (rand() < 0.5 ? 'participant ' : 'actor ') + id + (rand() < 0.5 ? ' as L' + id : ''));
  const open = new Map();
  for (let n = 0; n < 12; n++) {
    const r = rand();
    const from = pick(IDS);
    const to = pick(IDS);
    if (r < 0.1) { lines.push('activate ' + from); open.set(from, (open.get(from) || 0) + 1); }
    else if (r < 0.18 && open.get(from)) { lines.push('deactivate ' + from); open.set(from, open.get(from) - 1); }
    else if (r < 0.25) lines.push('Note over ' + from + (rand() < 0.5 ? ',' + to : '') + ': n' + n);
    else if (r < 0.3) lines.push('%% ' + from + '->>' + to + ': c');
    else if (r < 0.4 && open.get(from)) { lines.push(from + '-->>-' + to + ': r' + n); open.set(from, open.get(from) - 1); }
    else if (r < 0.5) { lines.push(from + '->>+' + to + ': a' + n); open.set(to, (open.get(to) || 0) + 1); }
    else lines.push(from + pick(S.ARROWS) + to + ': m' + n);
  }
  return lines.join(';');
}
const labelOf = (range, id) => {
  const def = S.participantsOf(range).find((d) => d.id === id);
  return def ? def.name : id;
};

test('a delete never leaves a line naming a deleted participant, and bars stay paired', () => {
  const rand = seededRandom(56);
  for (let run = 0; run < 300; run++) {
    const range = rangeOf(randomBody(rand));
    const gone = IDS.filter(() => rand() < 0.3);
    if (!gone.length) continue;
    const res = S.deleteSelection(range, gone.map((id, i) => actor(labelOf(range, id), i)));
    if (!res.lines) continue;
    const after = reread(res.lines);
    bodyOf(res.lines);
    // Read without the model: the ids are capital letters, no other word of the text is one.
    const naming = new RegExp('(?<![A-Za-z0-9_])(' + gone.join('|') + ')(?![A-Za-z0-9_])');
    for (const i of S.bodyIndexes(after)) {
      assert.ok(!naming.test(after.lines[i].replace(/^\s*%%.*/, '')), `run ${run}: ${after.lines[i]} names one of ${gone}`);
    }
    const openBefore = S.activationsOf(range).filter((b) => !b.end).length;
    assert.ok(S.activationsOf(after).filter((b) => !b.end).length <= openBefore, `run ${run}: no bar lost its end`);
  }
});

test('a reorder keeps the multiset of lines and puts the moved participant where it was dropped', () => {
  const rand = seededRandom(5601);
  const sorted = (lines) => lines.map((l) => l.trim()).filter((l) => l).sort();
  for (let run = 0; run < 300; run++) {
    const range = rangeOf(randomBody(rand));
    // The rendered order: first appearance, definitions and messages alike.
    const order = [];
    for (const i of S.bodyIndexes(range)) {
      const line = range.lines[i];
      if (S.isComment(line) || /^\s*(note|activate|deactivate)/i.test(line)) continue;
      for (const id of S.idsOfLine(line)) if (!order.includes(id)) order.push(id);
    }
    if (order.length < 2) continue;
    const labels = order.map((id) => labelOf(range, id));
    const from = Math.floor(rand() * labels.length);
    const to = Math.floor(rand() * labels.length);
    const res = S.reorderParticipants(range, from, to, rendered(...labels));
    if (from === to) { assert.equal(res.lines, null); continue; }
    const before = sorted(range.lines.slice(range.startIdx + 1, range.endIdx));
    const added = labels.filter((l, i) => !S.participantsOf(range).some((d) => d.name === l)).map((l) => 'participant ' + l);
    const got = bodyOf(res.lines);
    assert.deepEqual(sorted(got), [...before, ...added].sort(), `run ${run}`);
    const newOrder = S.participantsOf(reread(res.lines)).map((d) => d.name);
    const want = labels.slice();
    want.splice(to, 0, ...want.splice(from, 1));
    assert.deepEqual(plain(newOrder), want, `run ${run}`);
  }
});

test('a reorder with boxes keeps every box\'s participants in it and every line', () => {
  const rand = seededRandom(5602);
  const sorted = (lines) => lines.map((l) => l.trim()).sort();
  for (let run = 0; run < 200; run++) {
    // Participants A..E, some of them in one or two boxes, then messages.
    const lines = [];
    const order = [];
    let at = 0;
    while (at < IDS.length) {
      const size = 1 + Math.floor(rand() * 3);
      const group = IDS.slice(at, at + size);
      at += size;
      const boxed = rand() < 0.5;
      if (boxed) lines.push('box Group' + at);
      for (const id of group) lines.push('participant ' + id + (rand() < 0.4 ? ' as L' + id : ''));
      if (boxed) lines.push('end');
      order.push(...group);
    }
    for (let n = 0; n < 4; n++) lines.push(IDS[n] + '->>' + IDS[n + 1] + ': m' + n);
    const range = rangeOf(lines.join(';'));
    const boxOf = (r) => new Map(S.participantsOf(r).map((d) => [d.id, d.box === -1 ? 'top' :
      r.lines[d.box].trim()]));
    const labels = order.map((id) => labelOf(range, id));
    const from = Math.floor(rand() * labels.length);
    let to = Math.floor(rand() * labels.length);
    if (to === from) to = (to + 1) % labels.length;
    const res = S.reorderParticipants(range, from, to, rendered(...labels));
    const got = bodyOf(res.lines);
    assert.deepEqual(sorted(got), sorted(range.lines.slice(range.startIdx + 1, range.endIdx)), `run ${run}`);
    const after = reread(res.lines);
    assert.deepEqual([...boxOf(after)].sort(), [...boxOf(range)].sort(), `run ${run}: each stays in its box`);
    // Inside each box, and at the top level, the moved order holds.
    const want = order.slice();
    want.splice(to, 0, ...want.splice(from, 1));
    const groups = (r) => { const m = boxOf(r); return [...new Set(m.values())].map((g) => S.participantsOf(r).filter((d) => m.get(d.id) === g).map((d) => d.id)); };
    for (const ids of groups(after)) {
      assert.deepEqual(plain(ids), want.filter((id) => ids.includes(id)), `run ${run}: order within a group`);
    }
  }
});
