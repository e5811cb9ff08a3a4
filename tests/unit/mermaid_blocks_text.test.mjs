// Which diagram kind a Mermaid source is (one rule for every reader) and which
// fenced block of the document a rendered diagram stands for, on plain texts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const { DiagramKit } = loadPageScripts(['js/diagram/mermaid_kind.js', 'js/diagram/mermaid_block_range.js']);

test('the diagram kind is the first line that is neither blank nor a %% comment', () => {
  const KINDS = [
    ['flowchart LR\n  a --> b', 'flowchart'], ['graph', 'flowchart'], ['GRAPH td', 'flowchart'], ['  graph TD;\n a', 'flowchart'],
    ['%% title\n\ngraph TD\n  a --> b', 'flowchart'], ['%%{init: {"theme": "dark"}}%%\nflowchart TB', 'flowchart'],
    ['flowchart-elk TD\n  a --> b', 'other'], ['graphs TD', 'other'],
    ['%% a\nsequenceDiagram\n  A->>B: hi', 'sequence'], ['%% a\n%% b\nclassDiagram\n  A <|-- B', 'class'],
    ['classDiagram-v2\n  A <|-- B', 'class'], ['\n\n%% c\nerDiagram\n  A ||--o{ B : has', 'er'],
    ['%% graph TD\nsequenceDiagram', 'sequence'], ['%% sequenceDiagram\ngraph TD', 'flowchart'],
    ['gantt\n  title T', 'other'], ['pie\n  "a" : 1', 'other'], ['stateDiagram-v2\n  [*] --> A', 'other'],
    ['%% only a comment', 'other'], ['', 'other'], [null, 'other'],
  ];
  for (const [text, kind] of KINDS) {
    assert.equal(DiagramKit.mermaidKind(text), kind, JSON.stringify(text));
    assert.equal(DiagramKit.isEditableMermaid(text), kind !== 'other', JSON.stringify(text));
  }
  assert.equal(DiagramKit.mermaidHeadLine('\n %% x\n  graph TD  \n'), 'graph TD');
});

const FLOW_A = ['```mermaid', 'graph TD', '  A --> B', '```'];
const FLOW_B = ['```mermaid', 'graph TD', '  X --> Y', '```'];
const doc = (...parts) => parts.flat();
const found = (lines, recorded) => {
  const r = DiagramKit.findMermaidBlock(lines, recorded);
  return r && [r.startIdx, r.endIdx];
};

test('a rendered diagram finds its own block: recorded lines first, then the nearest, never a neighbour', () => {
  const B_SOURCE = 'graph TD\n  X --> Y';
  const CASES = [
    // [name, document lines, recorded { line, lineEnd, source }, expected [start, end] or null]
    ['at its recorded lines', doc('intro', '', FLOW_A), { line: 3, lineEnd: 6 }, [2, 5]],
    ['the recorded line two below the fence (list item), found upwards',
      doc('- item', '  ```mermaid', '  graph TD', '  A --> B', '  ```'), { line: 4, source: 'graph TD\nA --> B' }, [1, 4]],
    ['two fences in the window, neither at the line: the nearest wins, not the upper',
      doc(FLOW_A, 'x', 'y', 'z', FLOW_B), { line: 7 }, [7, 10]],
    ['on equal distance the one ending at the recorded end', doc(FLOW_A, 'x', 'y', FLOW_B), { line: 4, lineEnd: 10 }, [6, 9]],
    // Two diagrams within five lines: lines were added above B since it was drawn.
    ['lines added above: the neighbour above is nearer but is not taken',
      doc(FLOW_A, '', 'new', FLOW_B), { line: 5, lineEnd: 8, source: B_SOURCE }, [6, 9]],
    ['lines removed above: the neighbour at the recorded line is not taken',
      doc(FLOW_A, FLOW_B), { line: 1, lineEnd: 4, source: B_SOURCE }, [4, 7]],
    ['the diagram was deleted: its neighbour is not taken', doc(FLOW_A, '', 'text'), { line: 1, source: B_SOURCE }, null],
    ['the same diagram twice: the nearer copy', doc(FLOW_B, '', FLOW_B), { line: 6, source: B_SOURCE }, [5, 8]],
    ['~~~ closes only at ~~~, trailing spaces allowed', doc('~~~mermaid', 'graph TD', '```', '~~~  '), { line: 1 }, [0, 3]],
    // A closing fence is at least as long as the opening one and may be indented up to three columns more.
    ['a longer run closes', doc('```mermaid', 'graph TD', '````', '```'), { line: 1 }, [0, 2]],
    ['a shorter run does not close a longer fence', doc('````mermaid', 'graph TD', '```', '`````  '), { line: 1 }, [0, 3]],
    ['an indented closing fence of a top-level block closes it', doc('```mermaid', 'graph TD', '  ```'), { line: 1 }, [0, 2]],
    ['... and the edit stops there, not at the next block\'s fence',
      doc('```mermaid', 'graph TD', '   ```', 'text', '```mermaid', 'graph LR', '```'), { line: 1 }, [0, 2]],
    ['... also with the drawn source', doc('```mermaid', 'graph TD', '  ```', 'text', '```'), { line: 1, source: 'graph TD' }, [0, 2]],
    ['four columns more make it a line of the diagram', doc('```mermaid', 'graph TD', '    ```', '```'), { line: 1 }, [0, 3]],
    ['a fence with an info string does not close', doc('```mermaid', 'graph TD', '```js', '```'), { line: 1 }, [0, 3]],
    ['an opening with a space before the info string', doc('``` mermaid', 'graph TD', '```'), { line: 1 }, [0, 2]],
    ['no fence within five lines', doc('a', 'b', 'c', 'd', 'e', 'f', FLOW_A), { line: 1 }, null],
    ['a fence five lines away is still in the window', doc('a', 'b', 'c', 'd', 'e', FLOW_A), { line: 1 }, [5, 8]],
    ['no closing fence', doc('```mermaid', 'graph TD'), { line: 1 }, null],
    ['no recorded line', doc(FLOW_A), { line: NaN }, null],
    ['another language is no diagram', doc('```js', 'x', '```'), { line: 1 }, null],
  ];
  for (const [name, lines, recorded, want] of CASES) assert.deepEqual(found(lines, recorded), want, name);
});
