// Scroll sync on a 1 MiB document, in the application page of each engine
// (headless Chromium and the real host): the time of one synchronisation per
// scroll event, editor to preview and preview to editor, at positions spread
// over the document in shuffled order (up and down). The run's own baseline is
// the bare scroll step (setting the pane's position and reading one block's
// top). Target: at most 2 ms per event in either direction.
import { engineNames, openEngine, loadAndRender, median } from './preview_engines.mjs';
import { documentOfBytes } from './render_doc.mjs';

const STEPS = Number(process.env.STEPS || 40);
const TARGET_MS = 2;

async function measureInPage(steps) {
  const pane = DOM.previewPane;
  const scroller = editorView.scrollDOM;
  // A fixed shuffle, so both engines scroll the same way.
  let seed = 7;
  const rnd = () => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed / 0x7fffffff; };
  const spots = Array.from({ length: steps }, (_, i) => (i + 0.5) / steps).sort(() => rnd() - 0.5);
  const frame = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
  const toPreview = [], toEditor = [], bare = [];
  for (const at of spots) {
    scroller.scrollTop = at * (scroller.scrollHeight - scroller.clientHeight);
    await frame();
    let t0 = performance.now();
    syncPreviewFromEditor();
    toPreview.push(performance.now() - t0);
    await frame();
    pane.scrollTop = (1 - at) * (pane.scrollHeight - pane.clientHeight);
    await frame();
    t0 = performance.now();
    syncEditorFromPreview();
    toEditor.push(performance.now() - t0);
    await frame();
    t0 = performance.now();
    pane.scrollTop = at * (pane.scrollHeight - pane.clientHeight);
    void DOM.preview.firstElementChild.offsetTop;
    bare.push(performance.now() - t0);
    window.isScrolling = false;
  }
  const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
  return { toPreview: median(toPreview), toPreviewMax: Math.max(...toPreview), toEditor: median(toEditor),
    toEditorMax: Math.max(...toEditor), bare: median(bare), blocks: DOM.preview.children.length };
}

const doc = documentOfBytes(1 << 20);
let failed = false;
console.log('scroll sync per scroll event, 1 MiB document');
for (const name of engineNames()) {
  const engine = await openEngine(name);
  try {
    await engine.run(loadAndRender, doc);
    const r = await engine.run(measureInPage, STEPS);
    const ok = r.toPreviewMax <= TARGET_MS && r.toEditorMax <= TARGET_MS;
    failed ||= !ok;
    const ratio = (v) => (v / Math.max(r.bare, 0.001)).toFixed(1);
    console.log(`  ${name} (${r.blocks} top-level blocks): editor to preview median ${r.toPreview.toFixed(3)} ms (worst ${r.toPreviewMax.toFixed(3)} ms), `
      + `preview to editor median ${r.toEditor.toFixed(3)} ms (worst ${r.toEditorMax.toFixed(3)} ms); bare step ${r.bare.toFixed(3)} ms, `
      + `ratios ${ratio(r.toPreview)} and ${ratio(r.toEditor)} (target ${TARGET_MS} ms): ${ok ? 'PASS' : 'FAIL'}`);
  } finally {
    await engine.close();
  }
}
process.exitCode = failed ? 1 : 0;
