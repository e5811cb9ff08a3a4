// The flowchart editor's reading of a real drawing of the pinned diagram
// library: the recorded id fixture still matches what the library draws, node
// records, link ends, the 24 px hit areas (hit with the real pointer), the
// group under a point and the snap target of a dragged connection.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';
import { FLOW_SOURCE, drawnIds } from './flowchart_fixture.mjs';

let page;
const { skip } = useSplitAppPage({ viewport: { width: 1800, height: 1000 } }, (opened) => { page = opened; });
const RECORDED = JSON.parse(readFileSync(new URL('../unit/fixtures/flowchart_ids_v11.json', import.meta.url), 'utf8'));

async function load() {
  await page.evaluate(async (doc) => {
    InlineCodeEditor.exitMermaidEdit();
    resetEditor(doc);
    await render(true);
  }, '```mermaid\n' + FLOW_SOURCE + '\n```\n');
  await settle(page, () => !!document.querySelector('#preview .mermaid-diagram-wrapper svg g.node'));
}

test('the pinned library draws the recorded ids, and the editor reads nodes, groups and links from them', { skip }, async () => {
  await load();
  assert.deepEqual(await page.evaluate(drawnIds), RECORDED);
  const got = await page.evaluate(() => {
    const svg = document.querySelector('#preview .mermaid-diagram-wrapper svg');
    const nodes = DiagramKit.collectNodes(svg);
    const wrapper = svg.closest('.mermaid-diagram-wrapper');
    const ends = Array.from(svg.querySelectorAll('path.flowchart-link'), (p) => {
      const e = DiagramKit.parseMermaidEdgeId(p.id, svg);
      return e.from + ' > ' + e.to;
    }).sort();
    const labels = Array.from(svg.querySelectorAll('g.edgeLabel'), (l) => {
      const e = DiagramKit.edgeLabelEnds(l, svg);
      return e.from + ' > ' + e.to;
    }).sort();
    return { ids: nodes.map((n) => n.id).sort(), groups: nodes.filter((n) => DiagramKit.isClusterNode(n, wrapper)).map((n) => n.id).sort(),
      ends, labels, kinds: [DiagramKit.getDiagramType('graph\nA-->B'), DiagramKit.getDiagramType('flowchart-elk TD\nA-->B'),
        DiagramKit.getDiagramType('%% x\nsequenceDiagram'), DiagramKit.getDiagramType(null)] };
  });
  assert.deepEqual(got, {
    ids: ['B', 'C', 'D', 'E', 'empty_group', 'goal', 'grp-one', 'inner', 'my-node', 'outer', 'start_node'],
    groups: ['empty_group', 'grp-one', 'inner', 'outer'],
    ends: ['B > C', 'C > D', 'my-node > B', 'start_node > goal'],
    labels: ['B > C', 'C > D', 'my-node > B', 'start_node > goal'],
    kinds: ['flowchart', 'other', 'other', 'other'],
  });
});

test('links get one 24 px hit area each, which the real pointer hits beside the line', { skip }, async () => {
  await load();
  const counts = await page.evaluate(() => {
    const wrapper = document.querySelector('#preview .mermaid-diagram-wrapper');
    DiagramKit.enhanceEdgeHitboxes(wrapper);
    DiagramKit.enhanceEdgeHitboxes(wrapper);
    return { links: wrapper.querySelectorAll('path.flowchart-link').length, hits: wrapper.querySelectorAll('.edge-hitbox').length,
      ids: Array.from(wrapper.querySelectorAll('.edge-hitbox'), (h) => h.id.endsWith('-hitbox')).every(Boolean) };
  });
  assert.deepEqual(counts, { links: 4, hits: 4, ids: true });
  // 9 px beside the middle of the vertical link from B to C.
  const at = await page.evaluate(() => {
    const path = document.querySelector('#preview path.flowchart-link[id$="L_B_C_0"]');
    const len = path.getTotalLength();
    const p = path.getPointAtLength(len / 2);
    const m = path.getScreenCTM();
    const q = new DOMPoint(p.x, p.y).matrixTransform(m);
    window.__hit = null;
    document.addEventListener('click', (e) => { window.__hit = e.target; }, { once: true, capture: true });
    return { x: q.x + 9, y: q.y };
  });
  await page.mouse.click(at.x, at.y);
  const hit = await page.evaluate(() => {
    const svg = document.querySelector('#preview .mermaid-diagram-wrapper svg');
    const link = DiagramKit.linkPathOf(window.__hit, svg);
    const e = link && DiagramKit.parseMermaidEdgeId(window.__hit.id, svg);
    return { area: window.__hit.classList.contains('edge-hitbox'), link: link && link.id.endsWith('L_B_C_0'), ends: e && e.from + '>' + e.to };
  });
  assert.deepEqual(hit, { area: true, link: true, ends: 'B>C' });
});

test('the group under a point is the innermost; a connection snaps to the smallest node it is over, else within 36 px', { skip }, async () => {
  await load();
  const got = await page.evaluate(() => {
    const wrapper = document.querySelector('#preview .mermaid-diagram-wrapper');
    const svg = wrapper.querySelector('svg');
    const w = wrapper.getBoundingClientRect();
    const box = (sel) => svg.querySelector(sel).getBoundingClientRect();
    const rel = (r, dx = 0, dy = 0) => [r.left + r.width / 2 - w.left + dx, r.top + r.height / 2 - w.top + dy];
    const group = (pt, exclude) => { const g = DiagramKit.findSubgraphAtPoint(pt[0], pt[1], svg, wrapper, exclude); return g && g.id; };
    const nodes = DiagramKit.collectNodes(svg);
    const snap = (pt, exclude) => { const s = DiagramKit.findSnapTarget(pt[0], pt[1], nodes, exclude, w); return s && s.nodeInfo.id; };
    const e = box('g.node[id*="-flowchart-E-"]');
    const d = box('g.node[id*="-flowchart-D-"]');
    const goal = box('g.node[id*="-flowchart-goal-"]');
    const outer = box('g.cluster[id$="-outer"]');
    const inner = box('g.cluster[id$="-inner"]');
    const snapped = DiagramKit.findSnapTarget(...rel(d), nodes, 'C', w);
    return {
      onE: group(rel(e)), betweenInnerAndOuter: group([outer.left - w.left + 3, outer.bottom - w.top - 3]),
      innerExcluded: group(rel(e), 'inner'), outside: group([w.width - 2, 2]),
      overD: snap(rel(d), 'C'), overInner: snap([inner.left - w.left + 2, inner.top - w.top + 2], 'X'),
      near30: snap([goal.left - w.left - 30, goal.top + goal.height / 2 - w.top], 'X'),
      far40: snap([goal.left - w.left - 40, goal.top + goal.height / 2 - w.top], 'X'),
      self: snap(rel(d), 'D') !== 'D',
      centre: [Math.round(snapped.cx - (d.left + d.width / 2 - w.left)), Math.round(snapped.cy - (d.top + d.height / 2 - w.top))],
    };
  });
  assert.deepEqual(got, { onE: 'inner', betweenInnerAndOuter: 'outer', innerExcluded: 'outer', outside: null,
    overD: 'D', overInner: 'inner', near30: 'goal', far40: null, self: true, centre: [0, 0] });
});

test('a press on a node\'s or a group\'s label finds that node or group', { skip }, async () => {
  await load();
  const pressOn = async (selector, along = 0.5) => {
    const r = await page.locator('#preview .mermaid-diagram-wrapper svg ' + selector).first().boundingBox();
    await page.evaluate(() => { window.__hit = null; document.addEventListener('mousedown', (e) => { window.__hit = e.target; }, { once: true, capture: true }); });
    await page.mouse.click(r.x + r.width * along, r.y + r.height / 2);
    return page.evaluate(() => {
      const wrapper = document.querySelector('#preview .mermaid-diagram-wrapper');
      const el = DiagramKit.findInteractiveNodeEl(window.__hit, wrapper);
      return el && [DiagramKit.getMermaidNodeId(el), el.getAttribute('class')];
    });
  };
  assert.deepEqual(await pressOn('g.node[id*="-flowchart-C-"] text'), ['C', 'node default']);
  // (the link from B to C crosses the middle of the group's label)
  assert.deepEqual(await pressOn('g.cluster[id$="-grp-one"] .cluster-label text', 0.1), ['grp-one', 'cluster']);
  assert.deepEqual(await pressOn('g.node[id$="-empty_group"] text'), ['empty_group', 'node']);
});
