// The flowchart editor's id rules over the element ids the pinned diagram
// library draws (recorded from a real drawing in fixtures/flowchart_ids_v11.json;
// the browser test checks the record against a fresh drawing) and over the
// forms of the previous major version.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { loadPageScripts } from './page_scripts.mjs';

const { DiagramKit } = loadPageScripts(['js/diagram/mermaid_kind.js', 'js/diagram/flow_diagram_ids.js']);
const RECORDED = JSON.parse(readFileSync(new URL('./fixtures/flowchart_ids_v11.json', import.meta.url), 'utf8'));
const DIAGRAM = 'mermaid-1797685787661-0';
const drawn = (id) => id.split('<diagram>').join(DIAGRAM);
const KNOWN = ['start_node', 'goal', 'my-node', 'B', 'C', 'D', 'E', 'empty_group', 'grp-one', 'outer', 'inner'];

test('the recorded drawing: every node, group and link gives its source ids', () => {
  const nodeOf = (id, cluster) => DiagramKit.sourceIdOf({ id: drawn(id), cluster, diagramId: DIAGRAM });
  assert.deepEqual(RECORDED.nodes.map((id) => nodeOf(id, false)).sort(),
    ['B', 'C', 'D', 'E', 'empty_group', 'goal', 'my-node', 'start_node']);
  assert.deepEqual(RECORDED.groups.map((id) => nodeOf(id, true)).sort(), ['grp-one', 'inner', 'outer']);
  const ends = (id) => { const e = DiagramKit.linkEnds(id, KNOWN); return e && e.from + ' > ' + e.to; };
  const LINKS = ['B > C', 'C > D', 'my-node > B', 'start_node > goal'];
  assert.deepEqual(RECORDED.links.map((id) => ends(drawn(id))), LINKS);
  assert.deepEqual(RECORDED.links.map((id) => ends(drawn(id) + '-hitbox')), LINKS, 'a hit area stands for its link');
  assert.deepEqual(RECORDED.labels.map(ends), LINKS, 'a label names its link');
});

test('node and group ids of both major versions', () => {
  const CASES = [
    // [element id, { cluster, dataId, diagramId, groupIds }, source id]
    ['mermaid-17-0-flowchart-my-node-3', {}, 'my-node'],
    ['mermaid-17-0-flowchart-A-0', { diagramId: 'mermaid-17-0' }, 'A'],
    ['flowchart-Start_1-12', {}, 'Start_1'],
    ['graph-X-2', {}, 'X'],
    ['prefix-graph-a-b-7', {}, 'a-b'],
    ['whatever', { dataId: 'N1' }, 'N1'],
    ['mermaid-17-0-grp-one', { cluster: true, diagramId: 'mermaid-17-0' }, 'grp-one'],
    ['mermaid-17-0-grp-one', { cluster: true }, 'one'], // without the drawing: the last piece
    ['cluster-my-group', { cluster: true }, 'my-group'],
    ['cluster_G1', { cluster: true }, 'G1'],
    ['x-flowchart-sub-a-0', { cluster: true }, 'sub-a'],
    ['G2', { cluster: true }, 'G2'],
    ['mermaid-17-0-empty', { groupIds: ['empty'] }, 'empty'],
    ['mermaid-17-0-empty', { groupIds: ['other'] }, null],
    ['', {}, null],
  ];
  for (const [id, part, want] of CASES) assert.equal(DiagramKit.sourceIdOf({ id, ...part }), want, id);
});

test('link ends: split where both are drawn nodes, else the plain forms', () => {
  const CASES = [
    // [id, known ids, "from > to" or null]
    ['mermaid-1-0-L_start_node_goal_0', ['start_node', 'goal'], 'start_node > goal'],
    ['mermaid-1-0-L_a_b_c_0', ['a_b', 'c'], 'a_b > c'],
    ['mermaid-1-0-L_a_b_c_0', ['a', 'b_c'], 'a > b_c'],
    ['L-A-B-0', [], 'A > B'],
    ['L-A-B-0-hitbox', [], 'A > B'],
    ['L-my-node-B-0', ['my-node', 'B'], 'my-node > B'],
    ['L_A_B', [], 'A > B'],
    ['mermaid-1-0-L_start_node_goal_0', [], null], // ends with "_" cannot be told apart without the drawing
    ['somepath', ['A'], null],
    [null, [], null],
  ];
  for (const [id, known, want] of CASES) {
    const e = DiagramKit.linkEnds(id, known);
    assert.equal(e && e.from + ' > ' + e.to, want, String(id));
  }
  assert.deepEqual({ ...DiagramKit.classEnds('edgeLabel LS-A LE-my-node') }, { from: 'A', to: 'my-node' });
  assert.equal(DiagramKit.classEnds('edgeLabel'), null);
});
