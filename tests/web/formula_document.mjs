// The document of the tests of formulas the full render leaves for later:
// formulas of every kind the converter writes, in headings, tables, lists and
// quotes, repeated ones, one KaTeX refuses, one whose output holds "$", and
// prose enough to make the document large (64 KiB and more from 110 sections on).
export function formulaDocument(sections) {
  const out = [];
  for (let i = 0; i < sections; i++) {
    out.push(
      `## Part ${i} with $h_{${i}}$`, '',
      `Inline $a_{${i}} + b^2$ and $\\frac{${i}}{2}$ and again $a_{${i}} + b^2$ and $\\RR$.`, '',
      '$$', `\\sum_{k=0}^{${i}} k^2`, '$$', '',
      `$$ x_{${i}} = 1 $$ (${i})`, '',
      `- item $x_{${i}}$`, `  - nested $\\sqrt{${i}}$`, '',
      `> quoted $q_{${i}}$ text`, '',
      '| a | b |', '|---|---|', `| $t_{${i}}$ | ${i} |`, '',
      i % 7 === 0 ? 'Broken $\\frac{1}{$ formula and $\\unknowncommand{x}$.' : `Plain ${i}.`, '',
      `Price \\$5 and $\\text{\\$}${i}$ dollars. ` + 'Filler text to make the document long. '.repeat(12), '',
    );
  }
  return out.join('\n');
}

