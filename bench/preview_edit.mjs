// One-line edit in a 10,000-line document, in the application page of each
// engine (headless Chromium and the real host): main-thread time of the render
// pass from the changed text to the updated and laid-out preview (the editor's
// and the loop's start delays excluded; the pass starts once the editor has
// drawn the change, as it does after the editor's delay), against a forced full render of the
// same document in the same run (time the pass spends giving way to input is
// left out). Targets: at most 16 ms, at most 0.1 × full render.
import { engineNames, openEngine, loadAndRender } from './preview_engines.mjs';
import { documentOfLines } from './render_doc.mjs';
import { recordResult } from './targets.mjs';

const EDITS = Number(process.env.EDITS || 30);

async function measureInPage(text, edits) {
  const times = [];
  const pass = Render.renderPass;
  const giveWay = Render.yieldToInput;
  // Time spent waiting while the pass gives way to input is not the pass's work.
  // (Follow-ups of an earlier pass may give way meanwhile: only waits the pass starts count.)
  let waited = 0;
  let inPass = false;
  Render.yieldToInput = () => {
    const wait = giveWay();
    if (!wait || !inPass) return wait;
    const t0 = performance.now();
    return wait.then(() => { waited += performance.now() - t0; });
  };
  Render.renderPass = async (force) => {
    waited = 0;
    inPass = true;
    const t0 = performance.now();
    try {
      await pass(force);
      void DOM.preview.offsetHeight;
    } finally {
      inPass = false;
    }
    times.push(performance.now() - t0 - waited);
  };
  try {
    const full = [];
    for (let i = 0; i < 3; i++) { times.length = 0; await render(true); full.push(times[0]); }
    const lines = text.split('\n');
    // prose lines in the middle of the document: typing there keeps every block's kind
    const prose = lines.map((l, i) => i).filter((i) => i > lines.length / 2 && lines[i].startsWith('Paragraph '));
    const edit = [];
    for (let i = 0; i < edits; i++) {
      const line = editorView.state.doc.line(prose[i] + 1);
      editorView.dispatch({ changes: { from: line.to, insert: ' x' } });
      clearTimeout(debounceTimer);
      // The render starts after the editor's delay, when the editor has drawn
      // its own change: that drawing is not the preview's work.
      await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
      times.length = 0;
      await render();
      edit.push(times[0]);
    }
    const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
    return { full: median(full), edit: median(edit), worst: Math.max(...edit) };
  } finally {
    Render.renderPass = pass;
    Render.yieldToInput = giveWay;
  }
}

const doc = documentOfLines(10000);
let failed = false;
console.log('one-line edit in 10,000 lines, render pass to laid-out preview');
for (const name of engineNames()) {
  const engine = await openEngine(name);
  try {
    await engine.run(loadAndRender, doc);
    const r = await engine.run(measureInPage, doc, EDITS);
    const ratio = r.edit / r.full;
    const ok = r.edit <= 16 && ratio <= 0.1;
    recordResult('edit-16ms', name, { figure: `median ${r.edit.toFixed(2)} ms`, ratio: r.edit / 16 });
    recordResult('edit-full', name, { figure: `${r.edit.toFixed(2)} / ${r.full.toFixed(1)} ms`, ratio });
    failed ||= !ok;
    console.log(`  ${name}: edit median ${r.edit.toFixed(2)} ms (worst ${r.worst.toFixed(2)} ms), full render ${r.full.toFixed(1)} ms, `
      + `ratio ${ratio.toFixed(3)} (targets 16 ms, 0.1): ${ok ? 'PASS' : 'FAIL'}`);
  } finally {
    await engine.close();
  }
}
process.exitCode = failed ? 1 : 0;
