// The kind of a Mermaid diagram, judged from its source text by one rule for
// every reader (the renderer's Edit button and interaction, the edit mode's
// class and toolbar, the diagram editors' own checks): the first line that is
// neither blank nor a `%%` comment or directive decides. Pure text functions.

(function () {
'use strict';

// [kind, test of the head line]. A flowchart header is the keyword alone or
// followed by white space ("flowchart-elk" is another layout, not edited).
const KINDS = [
  ['flowchart', /^(?:flowchart|graph)(?:\s|$)/i],
  ['sequence', /^sequenceDiagram\b/i],
  ['class', /^classDiagram\b/i],
  ['er', /^erDiagram\b/i],
];

// The diagram's first line that is neither blank nor a `%%` comment, trimmed.
function mermaidHeadLine(text) {
  const lines = String(text == null ? '' : text).split('\n');
  for (const raw of lines) {
    const line = raw.trim();
    if (line && !line.startsWith('%%')) return line;
  }
  return '';
}

// 'flowchart', 'sequence', 'class', 'er', or 'other' (no diagram editor).
function mermaidKind(text) {
  const head = mermaidHeadLine(text);
  const found = KINDS.find(([, test]) => test.test(head));
  return found ? found[0] : 'other';
}

const isEditableMermaid = (text) => mermaidKind(text) !== 'other';

Features.extend('DiagramKit', { mermaidHeadLine, mermaidKind, isEditableMermaid });
})();
