// The flowchart source model on plain text: the line rules, the line edits
// (connect, labels, shapes, direction, insertion point) and the structural
// edits (moves, delete, copy and paste), as one table of (source, edit,
// expected source), with seeded random checks of what must never be lost.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';
import { seededRandom } from '../seeded_random.mjs';

const page = loadPageScripts(['translation', 'js/diagram/mermaid_block_range.js', 'js/diagram/flowchart_lines.js', 'js/diagram/flowchart_line_edits.js',
  'js/diagram/flowchart_structure.js', 'js/diagram/flowchart_copy.js'],
{ console: { log() {}, warn() {}, error() {} }, document: { querySelectorAll: () => [] } });
const F = page.FlowchartKit;

// A document holding the diagram between a paragraph and a second diagram,
// so that an edit that reaches outside its block shows.
const BEFORE = ['# Doc', '', '```mermaid'];
const AFTER = ['```', '', '```mermaid', 'flowchart LR', '    A --> B', '```'];
function docOf(source) {
  const lines = [...BEFORE, ...source.split('\n'), ...AFTER];
  return { lines, startIdx: BEFORE.length - 1, endIdx: lines.length - AFTER.length };
}
function bodyOf(lines) {
  assert.deepEqual(lines.slice(0, BEFORE.length), BEFORE, 'lines before the block');
  assert.deepEqual(lines.slice(lines.length - AFTER.length), AFTER, 'lines after the block');
  return lines.slice(BEFORE.length, lines.length - AFTER.length).join('\n');
}
const plain = (v) => JSON.parse(JSON.stringify(v));

// The edits by name, each (range, ...args) -> the edit's result.
const EDITS = {
  connect: (r, from, to) => F.connect(r, from, to),
  renameNode: (r, id, label) => F.renameNodeLabel(r, id, label),
  renameEdge: (r, old, label, from = null, to = null) => F.renameEdgeLabel(r, old, label, from, to),
  addEdgeLabel: (r, from, to, label) => F.addEdgeLabel(r, from, to, label),
  transform: (r, ids, shape) => F.transformShapes(r, ids, shape),
  toggle: (r, ids) => F.toggleDirection(r, ids),
  toGroup: (r, id, group) => F.moveNodeToSubgraph(r, id, group),
  toTop: (r, id) => F.moveNodeToTopLevel(r, id),
  remove: (r, ids, links = []) => F.deleteSelection(r, ids, links),
  copyPaste: (r, copied, selected = [], times = 1) => {
    const { entries } = F.copySelection(r, copied);
    let range = r;
    for (let i = 0; i < times; i++) {
      const { lines } = F.pasteSelection(range, entries, selected);
      range = { ...range, lines, endIdx: lines.length - AFTER.length };
    }
    return { lines: range.lines, toast: null };
  },
};

// [name, source, [edit, ...args], expected source (null: nothing written), toast key]
const CASES = [
  // connect
  ['a link to N1 is new beside N3 --> N10', 'flowchart TD\n    N3 --> N10', ['connect', 'N3', 'N1'],
    'flowchart TD\n    N3 --> N10\n    N3 --> N1', 'connected'],
  ['an existing link is refused', 'flowchart TD\n    A --> B', ['connect', 'A', 'B'], null, 'connectionExists'],
  ['a link written A-->B is refused too', 'flowchart TD\n    A-->B', ['connect', 'A', 'B'], null, 'connectionExists'],
  ['a labelled link is no duplicate', 'flowchart TD\n    A -->|x| B', ['connect', 'A', 'B'],
    'flowchart TD\n    A -->|x| B\n    A --> B', 'connected'],
  ['the same link in the next diagram is no duplicate', 'flowchart TD\n    A\n    B', ['connect', 'A', 'B'],
    'flowchart TD\n    A\n    B\n    A --> B', 'connected'],
  ['connecting a node to itself does nothing', 'flowchart TD\n    A', ['connect', 'A', 'A'], null, null],
  // node and group labels
  ['the label of A, not of BA', 'flowchart TD\n    BA[x] --> A[y]', ['renameNode', 'A', 'New'],
    'flowchart TD\n    BA[x] --> A[New]', 'nodeLabelRenamed'],
  ['the double parenthesis pair is taken', 'flowchart TD\n    A((x)) --> B', ['renameNode', 'A', 'New'],
    'flowchart TD\n    A((New)) --> B', 'nodeLabelRenamed'],
  ['an id inside another label is no definition', 'flowchart TD\n    B[Step A] --> A[Real]',
    ['renameNode', 'A', 'New'], 'flowchart TD\n    B[Step A] --> A[New]', 'nodeLabelRenamed'],
  ['a quoted label stays quoted', 'flowchart TD\n    A["x ] y"]', ['renameNode', 'A', 'z'],
    'flowchart TD\n    A["z"]', 'nodeLabelRenamed'],
  ['a subroutine keeps its double brackets', 'flowchart TD\n    A[[Sub]]', ['renameNode', 'A', 'New'],
    'flowchart TD\n    A[[New]]', 'nodeLabelRenamed'],
  ['only the group line of S1 changes', 'flowchart TD\n    subgraph S10 [Ten]\n    end\n    subgraph S1 [One]\n    end',
    ['renameNode', 'S1', 'New'], 'flowchart TD\n    subgraph S10 [Ten]\n    end\n    subgraph S1 [New]\n    end',
    'nodeLabelRenamed'],
  ['a quoted group title stays quoted', 'flowchart TD\n    subgraph S1 ["Old one"] \n    end', ['renameNode', 'S1', 'New'],
    'flowchart TD\n    subgraph S1 ["New"] \n    end', 'nodeLabelRenamed'],
  ['a group without a title gets one', 'flowchart TD\n    subgraph S1\n    end', ['renameNode', 'S1', 'New'],
    'flowchart TD\n    subgraph S1 [New]\n    end', 'nodeLabelRenamed'],
  ['a bare node gets the error toast', 'flowchart TD\n    A --> B', ['renameNode', 'A', 'New'], null, 'editFailed'],
  // link labels
  ['removing the pipe label go of A to B', 'flowchart TD\n    A -->|go| B', ['renameEdge', 'go', '', 'A', 'B'],
    'flowchart TD\n    A --> B', 'edgeLabelRenamed'],
  ['removing a dotted inline label', 'flowchart TD\n    A -. go .-> B', ['renameEdge', 'go', ''],
    'flowchart TD\n    A -.-> B', 'edgeLabelRenamed'],
  ['removing an inline label', 'flowchart TD\n    A -- go --> B', ['renameEdge', 'go', ''],
    'flowchart TD\n    A --> B', 'edgeLabelRenamed'],
  ['removing a thick inline label', 'flowchart TD\n    A == go ==> B', ['renameEdge', 'go', ''],
    'flowchart TD\n    A ==> B', 'edgeLabelRenamed'],
  ['removing the label of an open dotted link keeps it open', 'flowchart TD\n    A -. go .- B', ['renameEdge', 'go', ''],
    'flowchart TD\n    A -.- B', 'edgeLabelRenamed'],
  ['renaming a pipe label', 'flowchart TD\n    A -->| go | B', ['renameEdge', 'go', 'stop', 'A', 'B'],
    'flowchart TD\n    A -->| stop | B', 'edgeLabelRenamed'],
  ['renaming an inline label with both ends known', 'flowchart TD\n    A -- go --> B', ['renameEdge', 'go', 'stop', 'A', 'B'],
    'flowchart TD\n    A -- stop --> B', 'edgeLabelRenamed'],
  ['renaming the label A never renames node A', '    A -- A --> B', ['renameEdge', 'A', 'Z'],
    '    A -- Z --> B', 'edgeLabelRenamed'],
  ['renaming the label B of A to B never renames B', 'flowchart TD\n    B --> C\n    A -->|B| B',
    ['renameEdge', 'B', 'Z', 'A', 'B'], 'flowchart TD\n    B --> C\n    A -->|Z| B', 'edgeLabelRenamed'],
  ['the label of the right link of a chain', 'flowchart TD\n    A -->|x| B -->|x| C', ['renameEdge', 'x', 'y', 'B', 'C'],
    'flowchart TD\n    A -->|x| B -->|y| C', 'edgeLabelRenamed'],
  ['no such label: the error toast', 'flowchart TD\n    A -->|go| B', ['renameEdge', 'stop', 'x'], null, 'editFailed'],
  ['a label goes onto A --> B, not A --> B2', 'flowchart TD\n    A --> B2\n    A --> B', ['addEdgeLabel', 'A', 'B', 'lbl'],
    'flowchart TD\n    A --> B2\n    A -->|lbl| B', 'edgeLabelAdded'],
  ['a label after an open dotted link', 'flowchart TD\n    A -.- B', ['addEdgeLabel', 'A', 'B', 'lbl'],
    'flowchart TD\n    A -.-|lbl| B', 'edgeLabelAdded'],
  ['a label onto shaped ends', 'flowchart TD\n    A[a] --> B{b}', ['addEdgeLabel', 'A', 'B', 'lbl'],
    'flowchart TD\n    A[a] -->|lbl| B{b}', 'edgeLabelAdded'],
  ['no link from A to B: the error toast', 'flowchart TD\n    B --> A', ['addEdgeLabel', 'A', 'B', 'lbl'], null, 'editFailed'],
  // shapes
  ['a bare node becomes a circle on a line of its own', 'flowchart TD\n    X --> Y', ['transform', ['X'], 'circle'],
    'flowchart TD\n    X --> Y\n    X((X))', 'shapeChanged'],
  ['shapes change in place, labels kept', 'flowchart TD\n    A[a] --> B((b))', ['transform', ['A', 'B'], 'cylinder'],
    'flowchart TD\n    A[(a)] --> B[(b)]', 'shapeChanged'],
  ['an unknown shape does nothing', 'flowchart TD\n    A[a]', ['transform', ['A'], 'star'], null, null],
  // direction
  ['TD toggles to LR', 'flowchart TD\n    A', ['toggle', []], 'flowchart LR\n    A', 'directionToggled'],
  ['the cycle goes on from RL to TB', 'flowchart RL\n    A', ['toggle', []], 'flowchart TB\n    A', 'directionToggled'],
  ['graph alone becomes graph LR', 'graph\n    A', ['toggle', []], 'graph LR\n    A', 'directionToggled'],
  ['a header with a semicolon', 'graph TD;\n    A', ['toggle', []], 'graph LR;\n    A', 'directionToggled'],
  ['a header in another form is left alone, with no toast', 'flowchart lr\n    A', ['toggle', []], null, null],
  ['a group without a direction gets direction LR', 'flowchart TD\n    subgraph S1 [One]\n        A\n    end',
    ['toggle', ['S1']], 'flowchart TD\n    subgraph S1 [One]\n    direction LR\n        A\n    end', 'directionToggledGroup'],
  ['the group\'s own direction, not a nested one', 'flowchart TD\n  subgraph S1\n    subgraph S2\n      direction BT\n    end\n    direction LR\n  end',
    ['toggle', ['S1']], 'flowchart TD\n  subgraph S1\n    subgraph S2\n      direction BT\n    end\n    direction BT\n  end',
    'directionToggledGroup'],
  // moves
  ['A[Start] leaves S1 for S2; its link stays', 'flowchart TD\n    subgraph S1\n        A[Start]\n    end\n    subgraph S2\n        B\n    end\n    A --> B',
    ['toGroup', 'A', 'S2'], 'flowchart TD\n    subgraph S1\n    end\n    subgraph S2\n        B\n    A[Start]\n    end\n    A --> B',
    'movedToGroup'],
  ['a node named only in a link gets a bare line', 'flowchart TD\n    subgraph S2\n    end\n    A --> B',
    ['toGroup', 'A', 'S2'], 'flowchart TD\n    subgraph S2\n    A\n    end\n    A --> B', 'movedToGroup'],
  ['dropping onto its own group', 'flowchart TD\n    subgraph S1\n        A[Start]\n    end', ['toGroup', 'A', 'S1'],
    null, 'alreadyInGroup'],
  ['a label naming A is no definition of A', 'flowchart TD\n    B[Step A]\n    subgraph S2\n    end',
    ['toGroup', 'A', 'S2'], 'flowchart TD\n    B[Step A]\n    subgraph S2\n    A\n    end', 'movedToGroup'],
  ['out to the top level', 'flowchart TD\n    subgraph S1\n        A[Start]\n    end\n    A --> B', ['toTop', 'A'],
    'flowchart TD\n    subgraph S1\n    end\n    A --> B\n    A[Start]', 'movedToTop'],
  ['a top-level node stays', 'flowchart TD\n    A[Start]', ['toTop', 'A'], null, null],
  // delete
  ['deleting group S1 takes its block and the S1 fragment', 'flowchart TD\n    subgraph S1\n        A\n        subgraph S3\n            C\n        end\n    end\n    S1 --> B',
    ['remove', ['S1']], 'flowchart TD\n    B', null],
  ['deleting the link of A -->|yes| B keeps A and B', 'flowchart TD\n    A -->|yes| B', ['remove', [], [{ from: 'A', to: 'B' }]],
    'flowchart TD\n    A\n    B', null],
  ['deleting A from A --> B --> C keeps B --> C', 'flowchart TD\n    A --> B --> C', ['remove', ['A']],
    'flowchart TD\n    B --> C', null],
  ['deleting the middle node leaves both ends', 'flowchart TD\n    A --> B --> C', ['remove', ['B']],
    'flowchart TD\n    A\n    C', null],
  ['deleting one link of a chain keeps the others', 'flowchart TD\n    A --> B -->|go| C --> D',
    ['remove', [], [{ from: 'B', to: 'C' }]], 'flowchart TD\n    A --> B\n    C --> D', null],
  ['an id inside a node label is not deleted with it', 'flowchart TD\n    B[Step A] --> C\n    A --> C', ['remove', ['A']],
    'flowchart TD\n    B[Step A] --> C\n    C', null],
  ['an id inside a link label is not deleted with it', 'flowchart TD\n    X -->|A| Y', ['remove', ['A']],
    'flowchart TD\n    X -->|A| Y', null],
  ['one member of an "&" list goes, the link stays', 'flowchart TD\n    A & B --> C', ['remove', ['A']],
    'flowchart TD\n    B --> C', null],
  ['one link of an "&" list goes, the other stays', 'flowchart TD\n    A & B --> C', ['remove', [], [{ from: 'A', to: 'C' }]],
    'flowchart TD\n    A\n    B\n    C\n    B --> C', null],
  ['a style line of the node goes with it', 'flowchart TD\n    A --> B\n    style A fill:#f00\n    class A,B hot',
    ['remove', ['A']], 'flowchart TD\n    B\n    class B hot', null],
  ['two statements on one line stay apart', 'flowchart TD\n    A --> B; D --> C', ['remove', ['A']],
    'flowchart TD\n    B; D --> C', null],
  ['a link after a semicolon is its own', 'flowchart TD\n    A --> B; D --> C', ['remove', [], [{ from: 'D', to: 'C' }]],
    'flowchart TD\n    A --> B; D\n    C', null],
  ['a comment naming the node stays', 'flowchart TD\n    %% A --> B\n    A', ['remove', ['A']],
    'flowchart TD\n    %% A --> B', null],
  // copy and paste
  ['two pastes of A[Start] beside A_copy', 'flowchart TD\n    A[Start]\n    A_copy', ['copyPaste', ['A'], [], 2],
    'flowchart TD\n    A[Start]\n    A_copy\n    A_copy1[Start]\n    A_copy2[Start]', null],
  ['a group is copied with its inner links', 'flowchart TD\n    subgraph S1 [One]\n        X[One]\n        Y[Two]\n        X --> Y\n        Z --> X\n    end\n    Z',
    ['copyPaste', ['S1']],
    'flowchart TD\n    subgraph S1 [One]\n        X[One]\n        Y[Two]\n        X --> Y\n        Z --> X\n    end\n    Z\n' +
    '    subgraph S1_copy [One]\n        X_copy[One]\n        Y_copy[Two]\n        X_copy --> Y_copy\n        Z --> X_copy\n    end', null],
  ['labels naming inner ids keep their text', 'flowchart TD\n    subgraph S1\n        X[Go to Y]\n        Y\n    end',
    ['copyPaste', ['S1']],
    'flowchart TD\n    subgraph S1\n        X[Go to Y]\n        Y\n    end\n    subgraph S1_copy\n        X_copy[Go to Y]\n        Y_copy\n    end', null],
  ['pasting with one group selected lands inside it', 'flowchart TD\n    A[a]\n    subgraph S1\n        subgraph S2\n        end\n    end',
    ['copyPaste', ['A'], ['S1']],
    'flowchart TD\n    A[a]\n    subgraph S1\n        subgraph S2\n        end\n    A_copy[a]\n    end', null],
];

test('the edits rewrite the block exactly and nothing outside it', () => {
  for (const [name, source, [edit, ...args], want, toast] of CASES) {
    const range = docOf(source);
    const before = range.lines.slice();
    const res = EDITS[edit](range, ...args);
    assert.deepEqual(range.lines, before, name + ': the input lines are not changed');
    assert.equal(res.lines === null ? null : bodyOf(res.lines), want, name);
    assert.equal(res.toast ? res.toast.key : null, toast ? 'mermaid.flowchart.' + toast : null, name + ': toast');
  }
});

test('the toasts read as the quoted texts in both languages', () => {
  const r = docOf('flowchart TD\n    subgraph S1\n        A[a]\n    end\n    B');
  const RESULTS = [
    [F.connect(r, 'A', 'B'), 'A → B を接続しました', 'Connected A → B', 'success'],
    [F.connect(F.connect(r, 'A', 'B'), 'A', 'B'), '', '', null],
    [F.renameNodeLabel(r, 'A', 'x'), '「A」のラベルを「x」に変更しました', 'Changed the label of "A" to "x"', 'success'],
    [F.renameNodeLabel(r, 'B', 'x'), '指定された要素の変更に失敗しました。ソースコードを確認してください。',
      'Could not change the element. Please check the source code.', 'error'],
    [F.toggleDirection(r, ['S1']), 'グループ「S1」の縦横(TB/LR)を切り替えました',
      'Switched the direction (TB/LR) of group "S1"', 'success'],
    [F.moveNodeToSubgraph(r, 'B', 'S1'), '「B」を「S1」グループに移動しました', 'Moved "B" into group "S1"', 'success'],
    [F.moveNodeToTopLevel(r, 'A'), '「A」をグループから外しました', 'Moved "A" out of its group', 'success'],
    [F.copySelection(r, ['A', 'S1']), 'コピーしました (2件)', 'Copied (2 items)', 'success'],
    [F.transformShapes(r, ['A'], 'diamond'), 'ノードを変形しました', 'Changed the node shape', 'success'],
  ];
  RESULTS[1][0] = F.connect({ ...r, lines: F.connect(r, 'A', 'B').lines }, 'A', 'B');
  RESULTS[1].splice(1, 3, '接続は既に存在します', 'The connection already exists', 'info');
  for (const [res, ja, en, kind] of RESULTS) {
    assert.equal(res.toast.kind, kind, ja);
    page.I18n.setLang('ja');
    assert.equal(F.toastText(res.toast), ja);
    page.I18n.setLang('en');
    assert.equal(F.toastText(res.toast), en);
  }
  page.I18n.setLang('ja');
  const w = F.renameEdgeLabel(r, 'none', 'x', null, null);
  assert.equal(w.warning, '[MermaidInteraction] エッジラベルが見つかりません: none');
  assert.equal(F.moveNodeToSubgraph(r, 'A', 'S9').warning,
    '[MermaidInteraction] moveNodeToSubgraph: 移動先subgraphが見つかりません: S9');
});

test('line rules: pieces, nodes, links, groups and the insertion point', () => {
  const PIECES = [
    ['A -- go --> B -->|x| C', [['A'], ['B'], ['C']], ['go', 'x']],
    ['A[x -- y] --> B', [['A'], ['B']], [null]],
    ['A["a --> b"] -.-> B', [['A'], ['B']], [null]],
    ['A & B ==> C', [['A', 'B'], ['C']], [null]],
    ['A --- B ---> C', [['A'], ['B'], ['C']], [null, null]],
    ['A:::hot --> B;', [['A'], ['B']], [null]],
    ['A --> B; B2[x] --> C', [['A'], ['B'], ['B2'], ['C']], [null, null, null]],
  ];
  for (const [line, nodes, labels] of PIECES) {
    const st = F.statementOf(line);
    assert.deepEqual(plain(st.nodes.map((ns) => ns.map((n) => n.id))), nodes, line);
    assert.deepEqual(plain(st.links.map((l) => (l.label ? l.label.text : null))), labels, line);
  }
  for (const line of ['subgraph S1 [A --> B]', 'end', 'direction LR', '%% A --> B', 'style A fill:#fff', 'flowchart TD']) {
    assert.equal(F.statementOf(line), null, line);
  }
  const WORDS = [['A --> B', 'A', true], ['BA --> B', 'A', false], ['A_1 --> B', 'A', false], ['x[A] --> B', 'A', true]];
  for (const [line, id, want] of WORDS) assert.equal(F.hasWholeWord(line, id), want, line);
  assert.equal(F.hasMermaidEdge('A --> B', 'A', 'B'), true);
  assert.equal(F.hasMermaidEdge('A --> B', 'B', 'A'), false, 'the link test is directed');
  assert.equal(F.hasMermaidEdge('X[A] --> B', 'A', 'B'), false, 'an id inside a label is no end');
  assert.equal(F.hasMermaidEdge('A --> B; D --> C', 'B', 'D'), false, 'a semicolon is no link');
  const r = docOf('flowchart TD\n    subgraph S1\n        subgraph S2\n        end\n    end\n    A');
  assert.equal(F.insertTargetIndex(r, ['S1']), r.startIdx + 5, 'the own end of the selected group');
  assert.equal(F.insertTargetIndex(r, ['S1', 'A']), r.endIdx, 'two selected ids: before the fence');
  assert.deepEqual(plain(F.findNodeCurrentSubgraph(r.lines, r.startIdx, r.endIdx, 'S2')),
    { subId: 'S1', subStart: r.startIdx + 2, subEnd: r.startIdx + 5 });
  assert.equal(F.findNodeCurrentSubgraph(r.lines, r.startIdx, r.endIdx, 'A'), null);
  assert.equal(F.edgeLabelText(docOf('A --> B -->|x| C'), 'A', 'B'), null, 'the label of the other link is not taken');
  assert.equal(F.edgeLabelText(docOf('A -- "go on" --> B'), 'A', 'B'), 'go on');
});

// ---- seeded random checks ----

const IDS = ['A', 'B', 'C', 'D', 'E', 'AB', 'B1'];
const ARROWS = [' --> ', '-->', '; ', ' --- ', ' -.-> ', ' ==> ', ' -->|yes| ', ' -- A --> ', ' -. no .-> '];
const SHAPED = (id, rnd) => {
  const forms = [id, id, `${id}[Step ${IDS[Math.floor(rnd() * IDS.length)]}]`, `${id}((${id}))`, `${id}{ok}`];
  return forms[Math.floor(rnd() * forms.length)];
};

function randomChart(rnd) {
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const lines = ['flowchart TD'];
  const count = 2 + Math.floor(rnd() * 5);
  for (let i = 0; i < count; i++) {
    const len = 1 + Math.floor(rnd() * 4);
    let line = '    ' + SHAPED(pick(IDS), rnd);
    for (let k = 1; k < len; k++) {
      let next = SHAPED(pick(IDS), rnd);
      if (rnd() < 0.15) next += ' & ' + pick(IDS);
      line += pick(ARROWS) + next;
    }
    lines.push(line);
  }
  return lines.join('\n');
}

// Every link of the block as "from>to" strings, counted.
function linkSet(range) {
  const out = new Map();
  for (let i = range.startIdx + 1; i < range.endIdx; i++) {
    const st = F.statementOf(range.lines[i]);
    if (!st) continue;
    for (const l of F.linksOf(st)) for (const a of l.from) for (const b of l.to) out.set(a + '>' + b, (out.get(a + '>' + b) || 0) + 1);
  }
  return out;
}

test('a delete never removes a link between two surviving nodes, nor a surviving node', () => {
  const rnd = seededRandom(50);
  for (let round = 0; round < 400; round++) {
    const range = docOf(randomChart(rnd));
    const ids = IDS.filter(() => rnd() < 0.2);
    const links = [...linkSet(range).keys()].filter(() => rnd() < 0.2).map((k) => { const [from, to] = k.split('>'); return { from, to }; });
    const res = F.deleteSelection(range, ids, links);
    if (ids.length === 0 && links.length === 0) { assert.equal(res.lines, null); continue; }
    const after = { ...range, lines: res.lines, endIdx: res.lines.length - AFTER.length };
    bodyOf(res.lines);
    const was = linkSet(range);
    const now = linkSet(after);
    const nodesAfter = new Set(F.idsOfBlock(after));
    const ctx = range.lines.slice(range.startIdx + 1, range.endIdx).join('\n') + `\n-- delete ${ids} ${JSON.stringify(links)}`;
    for (const key of was.keys()) {
      const [a, b] = key.split('>');
      const gone = ids.includes(a) || ids.includes(b) || links.some((l) => l.from === a && l.to === b);
      assert.equal(now.has(key), !gone, `${key} after\n${ctx}`);
    }
    for (const key of now.keys()) assert.ok(was.has(key), `no new link ${key}\n${ctx}`);
    for (const id of F.idsOfBlock(range)) assert.equal(nodesAfter.has(id), !ids.includes(id), `node ${id}\n${ctx}`);
  }
});

test('renaming a label and renaming it back gives the source again', () => {
  const rnd = seededRandom(7);
  for (let round = 0; round < 300; round++) {
    const range = docOf(randomChart(rnd));
    const st = range.lines.slice(range.startIdx + 1, range.endIdx).map((l) => F.statementOf(l)).filter(Boolean);
    const labelled = st.flatMap((s) => F.linksOf(s).filter((l) => l.link.label));
    for (const l of labelled.slice(0, 2)) {
      const old = l.link.label.text.trim();
      const [from, to] = [l.from[0], l.to[0]];
      const there = F.renameEdgeLabel(range, old, 'Zq', from, to);
      assert.ok(there.lines, `label ${old} ${from}>${to}`);
      assert.deepEqual(linkSet({ ...range, lines: there.lines }), linkSet(range), 'the links stay');
      const back = F.renameEdgeLabel({ ...range, lines: there.lines }, 'Zq', old, from, to);
      assert.deepEqual(back.lines, range.lines, `${old} back`);
    }
    const shaped = st.flatMap((s) => s.nodes.flat().filter((n) => n.shape)).slice(0, 2);
    for (const n of shaped) {
      const there = F.renameNodeLabel(range, n.id, 'Zq');
      const ids = F.idsOfBlock({ ...range, lines: there.lines });
      assert.deepEqual(ids, F.idsOfBlock(range), 'the node ids stay');
      const line = range.lines.find((l) => { const s = F.statementOf(l); return s && s.nodes.flat().some((m) => m.id === n.id && m.shape); });
      const { labelStart, labelEnd } = F.statementOf(line).nodes.flat().find((m) => m.id === n.id && m.shape).shape;
      const back = F.renameNodeLabel({ ...range, lines: there.lines }, n.id, line.slice(labelStart, labelEnd));
      assert.deepEqual(back.lines, range.lines, `${n.id} back`);
    }
  }
});

test('moving a node into a group and back out keeps every link and definition', () => {
  const rnd = seededRandom(11);
  for (let round = 0; round < 200; round++) {
    const source = randomChart(rnd) + '\n    subgraph G [Group]\n    end';
    const range = docOf(source);
    const id = IDS[Math.floor(rnd() * IDS.length)];
    const into = F.moveNodeToSubgraph(range, id, 'G');
    const inRange = { ...range, lines: into.lines, endIdx: into.lines.length - AFTER.length };
    assert.equal(F.findNodeCurrentSubgraph(inRange.lines, inRange.startIdx, inRange.endIdx, id).subId, 'G');
    assert.deepEqual(linkSet(inRange), linkSet(range), 'links stay where they are');
    const out = F.moveNodeToTopLevel(inRange, id);
    const outRange = { ...range, lines: out.lines, endIdx: out.lines.length - AFTER.length };
    assert.equal(F.findNodeCurrentSubgraph(outRange.lines, outRange.startIdx, outRange.endIdx, id), null);
    assert.deepEqual(linkSet(outRange), linkSet(range));
    assert.deepEqual(new Set(F.idsOfBlock(outRange)), new Set([...F.idsOfBlock(range), ...(F.idsOfBlock(range).includes(id) ? [] : [id])]));
  }
});

test('a paste adds lines only, with ids the block did not hold', () => {
  const rnd = seededRandom(23);
  for (let round = 0; round < 200; round++) {
    const range = docOf(randomChart(rnd) + '\n    subgraph G [Group]\n        X[x] --> Y\n    end');
    const copied = [...IDS, 'G'].filter(() => rnd() < 0.3);
    const { entries } = F.copySelection(range, copied);
    if (!entries) { assert.equal(copied.length, 0); continue; }
    const selected = rnd() < 0.5 ? ['G'] : [];
    const { lines } = F.pasteSelection(range, entries, selected);
    const at = F.insertTargetIndex(range, selected);
    const added = lines.length - range.lines.length;
    assert.deepEqual([...lines.slice(0, at), ...lines.slice(at + added)], range.lines, 'the old lines stay');
    const before = new Set(F.idsOfBlock(range));
    const fresh = F.idsOfBlock({ ...range, lines, endIdx: lines.length - AFTER.length }).filter((id) => !before.has(id));
    for (const id of fresh) assert.match(id, /_copy\d*$/, id);
    assert.ok(fresh.length >= entries.length, 'every entry gets a new id');
  }
});
