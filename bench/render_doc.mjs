// Builds the Markdown documents the rendering benchmarks work on: sections of
// headings, paragraphs, lists, tables, fenced code and math, repeated to size.
export function section(i) {
  return [
    `## Section ${i}`,
    '',
    `Paragraph ${i} with *emphasis*, **strong text**, \`inline code\` and a [link](https://example.invalid/${i}).`,
    'It runs over a second line of text to look like prose.',
    '',
    `- item ${i}.1`,
    `- item ${i}.2`,
    `  - nested ${i}`,
    '',
    '| name | value |',
    '|------|------:|',
    `| a${i} | ${i}.5 |`,
    `| b${i} | ${i * 2} |`,
    '',
    '```js',
    `function f${i}(x) {`,
    `  return x * ${i};`,
    '}',
    '```',
    '',
    i % 5 === 0 ? `Inline math $a_${i} + b^2$ in a sentence.` : `A closing sentence for section ${i}.`,
    '',
  ].join('\n');
}

export function documentOfLines(lines) {
  const parts = [];
  let count = 0;
  for (let i = 0; count < lines; i++) {
    const s = section(i);
    parts.push(s);
    count += s.split('\n').length;
  }
  return parts.join('\n');
}

export function documentOfBytes(bytes) {
  const parts = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const s = section(i) + (i % 20 === 0 ? `\n$$\n\\sum_{k=0}^{${i}} k^2\n$$\n\n` : '');
    parts.push(s);
    size += s.length + 1;
  }
  return parts.join('\n');
}
