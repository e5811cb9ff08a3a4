// Heading renumbering on plain text: numbering formats, old numbers removed,
// fenced lines left alone, links following renamed anchors, numbering below
// one heading. Anchors are the converter's own heading ids (generateHeadingId),
// numbered per text as the preview numbers repeats.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const page = loadPageScripts(['js/render/markdown_converter.js', 'js/ui/heading_numbers.js'],
  { document: { readyState: 'loading', addEventListener() {} } });
const { renumberDocumentHeadings, renumberHeadingsBelowIndex } = page.Workspace;

// Line → id, as the preview gives them: repeats get -1, -2, ...
function anchorsOf(text) {
  const ids = new Map();
  const seen = new Map();
  for (const h of page.Workspace.scanHeadingLines(text)) {
    const base = page.generateHeadingId(h.content);
    const n = seen.get(base) || 0;
    seen.set(base, n + 1);
    ids.set(h.line, n ? base + '-' + n : base);
  }
  return ids;
}

const renumber = (text, format) => renumberDocumentHeadings(text, format, anchorsOf).text;

const CASES = [
  ['dot', '# Title\n## A\n### B\n## C', '# Title\n## 1 A\n### 1.1 B\n## 2 C'],
  ['dash', '# Title\n## A\n### B\n## C', '# Title\n## 1 A\n### 1-1 B\n## 2 C'],
  ['trailing-dot', '# Title\n## A\n### B\n## C', '# Title\n## 1. A\n### 1.1. B\n## 2. C'],
  ['dot', '# 3 Title\n## 1. Intro\n## 1.2 Intro\n## 1-2 Intro\n## 1.2. Intro\n## 2024 plans', '# Title\n## 1 Intro\n## 2 Intro\n## 3 Intro\n## 4 Intro\n## 5 plans'],
  ['dot', '### Deep\n## A\n# Part\n## B', '### 0.1 Deep\n## 1 A\n# Part\n## 2 B'],
  ['dot', '## A\n```\n## Setup\n```\n## B', '## 1 A\n```\n## Setup\n```\n## 2 B'],
  ['dot', '## A\n~~~~\n## Setup\n~~~\n## Still code\n~~~~\n## B', '## 1 A\n~~~~\n## Setup\n~~~\n## Still code\n~~~~\n## 2 B'],
  ['dot', '## A\n## 2.1 B\n[to b](#21-b) [lost](#nowhere)', '## 1 A\n## 2 B\n[to b](#2-b) [lost](#nowhere)'],
  ['dot', '## A\n### 2.1 B\n[to b](#21-b)', '## 1 A\n### 1.1 B\n[to b](#11-b)'],
  ['dot', '## Notes\n## Notes\n[first](#notes) [second](#notes-1)', '## 1 Notes\n## 2 Notes\n[first](#1-notes) [second](#2-notes)'],
];

test('renumbering the whole document', () => {
  for (const [format, before, after] of CASES) {
    assert.equal(renumber(before, format), after, format + ': ' + before);
    assert.equal(renumber(renumber(before, format), format), after, 'twice, ' + format + ': ' + before);
  }
});

test('a document without headings gives nothing to renumber', () => {
  assert.equal(renumberDocumentHeadings('text\n```\n## inside\n```', 'dot', anchorsOf), null);
});

test('renumbering below one heading counts over the whole document and rewrites only its sub-headings', () => {
  const text = '## A\n## B\n## C\n### x\n#### y\n### 9.9 z\n## D\n### w\n[z](#99-z)';
  const result = renumberHeadingsBelowIndex(text, 2, 'dot', anchorsOf);
  assert.equal(result.text, '## A\n## B\n## C\n### 3.1 x\n#### 3.1.1 y\n### 3.2 z\n## D\n### w\n[z](#32-z)');
  assert.deepEqual([...result.lines], [3, 4, 5, 8]);
  assert.equal(renumberHeadingsBelowIndex(text, 99, 'dot', anchorsOf), null);
  assert.equal(renumberHeadingsBelowIndex('## A\n## B', 0, 'dot', anchorsOf).lines.length, 0);
});
