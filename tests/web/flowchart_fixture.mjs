// A flowchart with the id forms the editor reads (ids with "_" and "-", a
// labelled link, a group whose id holds "-", an empty group, nested groups),
// and the reader of the ids its drawing gives the parts, with the diagram's
// own id replaced by "<diagram>" (it holds the time of the render). The
// recorded ids of the pinned diagram library are tests/unit/fixtures/flowchart_ids_v11.json.
export const FLOW_SOURCE = [
  'flowchart TD',
  '  start_node[Start] --> goal',
  '  my-node --> B',
  '  B -->|yes| C',
  '  subgraph grp-one [Group One]',
  '    C --> D',
  '  end',
  '  subgraph empty_group',
  '  end',
  '  subgraph outer',
  '    subgraph inner',
  '      E',
  '    end',
  '  end',
].join('\n');

// Runs in the page: the drawing's node, group, link and label ids.
export function drawnIds() {
  const svg = document.querySelector('.mermaid-diagram-wrapper svg');
  const own = (id) => (id || '').split(svg.id).join('<diagram>');
  const ids = (sel, read = (e) => own(e.id)) => Array.from(svg.querySelectorAll(sel), read).sort();
  return {
    nodes: ids('g.node'),
    groups: ids('g.cluster'),
    links: ids('path.flowchart-link'),
    labels: ids('g.edgeLabel > [data-id]', (e) => e.getAttribute('data-id')),
  };
}
