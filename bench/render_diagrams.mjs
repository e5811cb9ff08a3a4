// Typing in a paragraph of a document with 40 Mermaid diagrams and 40 drawings
// between paragraphs: no diagram or drawing may be drawn again (the block
// cache keeps them), and the one-line edit's render pass is timed against the
// same edit in the same document without diagrams and drawings, same run.
// Target: at most 1.2 times.
import { startBrowser } from '../tests/web/harness.mjs';
import { openRenderPage } from '../tests/web/render_page.mjs';

const EDITS = 20;
const BLOCKS = 40;

function documentWith(pictures) {
  const parts = [];
  for (let i = 0; i < BLOCKS; i++) {
    parts.push(`## Section ${i}`, '', `Paragraph ${i} with some ordinary words to type into, and a bit more text.`, '');
    if (pictures) {
      parts.push('```mermaid', 'flowchart TD', `  A${i}[Start ${i}] --> B${i}{Choice}`, `  B${i} -->|yes| C${i}[Done]`, `  B${i} -->|no| A${i}`, '```', '');
      parts.push('```svg', `<svg width="400" height="200" viewBox="0 0 400 200"><rect x="${i}" y="10" width="100" height="50" fill="#f9f9f9" stroke="#333"/>`
        + `<circle cx="200" cy="100" r="${10 + i}"/><text x="20" y="180">Drawing ${i}</text></svg>`, '```', '');
    } else {
      parts.push('Another paragraph in place of the diagram.', '', 'And one in place of the drawing.', '');
    }
  }
  return parts.join('\n');
}

async function measure(page, text, edits) {
  return page.evaluate(async ([doc, n]) => {
    const times = [];
    const pass = Render.renderPass;
    Render.renderPass = async (force) => {
      const t0 = performance.now();
      await pass(force);
      void DOM.preview.offsetHeight;
      times.push(performance.now() - t0);
    };
    let drawn = 0;
    const mermaid = await Features.library('diagrams'); // loaded on first use
    const original = mermaid.render.bind(mermaid);
    mermaid.render = (...args) => { drawn++; return original(...args); };
    AppState.text = doc;
    await render(true);
    const shown = Array.from(DOM.preview.querySelectorAll('.mermaid-diagram-wrapper svg, .svg-view-wrapper svg'));
    const initial = drawn;
    const lines = doc.split('\n');
    const prose = lines.map((l, i) => i).filter((i) => lines[i].startsWith('Paragraph '));
    const edit = [];
    for (let i = 0; i < n; i++) {
      const at = prose[(i * 7) % prose.length];
      lines[at] += ' x';
      AppState.text = lines.join('\n');
      times.length = 0;
      await render();
      edit.push(times[0]);
    }
    const kept = Array.from(DOM.preview.querySelectorAll('.mermaid-diagram-wrapper svg, .svg-view-wrapper svg'));
    Render.renderPass = pass;
    mermaid.render = original;
    const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
    return { edit: median(edit), initial, redrawn: drawn - initial, pictures: shown.length,
      replaced: kept.filter((svg, i) => svg !== shown[i]).length };
  }, [text, edits]);
}

const ROUNDS = 3;
const b = await startBrowser();
const { page, context } = await openRenderPage(b);
// Rounds of both documents, interleaved, so that a busy machine slows both alike;
// each document's best median counts.
const plainRuns = [];
const picturedRuns = [];
for (let r = 0; r < ROUNDS; r++) {
  plainRuns.push(await measure(page, documentWith(false), EDITS));
  picturedRuns.push(await measure(page, documentWith(true), EDITS));
}
await context.close();
await b.close();

const base = Math.min(...plainRuns.map((m) => m.edit));
const pictured = picturedRuns.reduce((best, m) => (m.edit < best.edit ? m : best));
pictured.redrawn = Math.max(...picturedRuns.map((m) => m.redrawn));
pictured.replaced = Math.max(...picturedRuns.map((m) => m.replaced));
const ratio = pictured.edit / base;
const ok = pictured.redrawn === 0 && pictured.replaced === 0 && pictured.pictures === 2 * BLOCKS && ratio <= 1.2;
console.log(`render diagrams: ${pictured.pictures} diagrams and drawings (${pictured.initial} drawn at first), `
  + `${EDITS} one-line edits redrew ${pictured.redrawn} and replaced ${pictured.replaced}; edit median ${pictured.edit.toFixed(2)} ms `
  + `against ${base.toFixed(2)} ms without them, ratio ${ratio.toFixed(2)} (target 1.2): ${ok ? 'PASS' : 'FAIL'}`);
process.exitCode = ok ? 0 : 1;
