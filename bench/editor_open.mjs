// Opening a 10 MiB document into the source editor, against a bare editor
// view made with the same text and no extensions, in the same run (headless
// Chromium, a fresh page per sample). Timed from the call to the frame after
// it, for the editor's creation (initEditor) and for a load into an existing
// editor (resetEditor, the document-open road). Target: at most 1.5 times the
// bare view. Prints the figures.
import { startBrowser, openEditorFixture, installDocumentMaker, stats, ms } from './editor_page.mjs';

const SIZE = 10 * 1024 * 1024;
const RUNS = Number(process.env.RUNS || 5);
const TARGET = 1.5;

// How each variant puts `text` on screen, run inside the page.
const VARIANTS = {
  bare: async (text) => {
    const t0 = performance.now();
    new CM6.EditorView({ state: CM6.EditorState.create({ doc: text }), parent: document.getElementById('editor-container') });
    return (await window.__afterNextFrame()) - t0;
  },
  initEditor: async (text) => {
    const t0 = performance.now();
    AppState.text = text;
    initEditor();
    return (await window.__afterNextFrame()) - t0;
  },
  resetEditor: async (text) => {
    initEditor();
    await window.__afterNextFrame();
    const t0 = performance.now();
    AppState.text = text;
    resetEditor(text);
    return (await window.__afterNextFrame()) - t0;
  },
};

async function sample(b, variant) {
  const fx = await openEditorFixture(b);
  await fx.page.addScriptTag({ content: `(${installDocumentMaker})();` });
  const time = await fx.page.evaluate(async ({ size, body }) => {
    const text = window.__makeDocOfSize(size);
    await window.__afterNextFrame();
    const run = (0, eval)('(' + body + ')');
    const t = await run(text);
    if (window.editorView && editorView.state.doc.length !== size) throw new Error('document not fully loaded');
    return t;
  }, { size: SIZE, body: VARIANTS[variant].toString() });
  await fx.context.close();
  return time;
}

const b = await startBrowser();
try {
  const times = { bare: [], initEditor: [], resetEditor: [] };
  for (let i = 0; i < RUNS; i++) {
    for (const variant of Object.keys(VARIANTS)) times[variant].push(await sample(b, variant));
  }
  const s = Object.fromEntries(Object.entries(times).map(([k, v]) => [k, stats(v)]));
  console.log(`editor open, 10 MiB document, call to next frame (median of ${RUNS})`);
  for (const [k, v] of Object.entries(s)) console.log(`  ${k.padEnd(12)} median ${ms(v.median)}  max ${ms(Math.max(...times[k]))}`);
  for (const k of ['initEditor', 'resetEditor']) {
    const ratio = s[k].median / s.bare.median;
    console.log(`  ratio ${k} / bare: ${ratio.toFixed(2)}  (target <= ${TARGET}) ${ratio <= TARGET ? 'within target' : 'OVER TARGET'}`);
  }
} finally {
  await b.close();
}
