// Scroll sync on a 1 MiB document, in the application page of each engine
// (headless Chromium and the real host), both panes shown: the time of one
// synchronisation per scroll event, editor to preview and preview to editor,
// at positions spread over the document in shuffled order (up and down), each
// taken after the scrolled pane has drawn its new position (the editor has
// redrawn its lines); then the first event of each direction after a one-line
// edit has been rendered. The run's own baselines are the bare scroll steps in
// the same states: putting the other pane at a position and reading one block's
// top (preview) or one line's block (editor). Figures are printed as ratios to
// them. Target: at most 2 ms per event in either direction.
// Each engine is measured twice: as rendered (code highlighted and formulas
// typeset only near the first screen), then as after a reader has scrolled
// through the whole document (every code block highlighted, every formula
// typeset), the preview's heaviest state. `STATES=rendered` or `STATES=shown`
// measures one of them.
// Each state is measured once the preview is laid out and stays so (the
// layouts a render or the highlighting leaves for the engine's next frames are
// theirs, not the scroll sync's): every frame's layout is forced and timed
// until two frames in a row find nothing to lay out; the time that took and
// the longest layout are printed.
// The page's clock steps in whole milliseconds in the host (0.1 ms in
// Chromium), too coarse for one event: every event and every bare step is
// timed by the same fine timer (fine_timer.mjs: from a tick edge, the spin to
// the next edge taken off at a rate calibrated right after). Before the
// states, each engine's run checks that timer on busy loops of known cost
// (0.2, 0.7, 1.5 and 3 ms, known from back-to-back runs over the plain clock)
// against the plain clock, and on an empty call: its mean, deviation and
// worst error are printed, and the empty call's deviation is the floor of a
// baseline in the ratios. The bare steps' worst is printed beside each worst
// event, and the worst event's direction and position: on a loaded machine
// both catch the engine's pauses (collections, other processes), which no
// sync can avoid.
import { engineNames, openEngine, loadAndRender } from './preview_engines.mjs';
import { documentOfBytes } from './render_doc.mjs';
import { withFineTimer, validateFineTimer } from './fine_timer.mjs';
import { recordResult } from './targets.mjs';

const STEPS = Number(process.env.STEPS || 40);
const EDITS = Number(process.env.EDITS || 5);
const TARGET_MS = 2;
// The fine timer's check: busy loops of these costs (ms), each timed this many
// times; their known cost from back-to-back runs over this many ms.
const CHECK_COSTS = [0.2, 0.7, 1.5, 3];
const CHECK_RUNS = 30;
const CHECK_SPAN_MS = 200;
const STATES = (process.env.STATES || 'rendered,shown').split(',').map((s) => s.trim()).filter(Boolean);
const STATE_LABELS = { rendered: 'as rendered', shown: 'everything shown (all code highlighted, all formulas typeset)' };

// Both panes shown, whatever the engine's stored or first-start view mode.
function showBothPanes() {
  AppState.viewMode = 'split';
  applyViewMode();
}

// Highlights every code block still waiting to come near the screen (as the
// highlighting observer does), then typesets every formula; counts both.
async function showEverything() {
  const waiting = DOM.preview.querySelectorAll('.code-block-wrapper[data-highlight-pending]').length;
  Render.highlightCodeBlocks(DOM.preview);
  await Render.typesetFormulas(DOM.preview);
  return {
    highlighted: waiting,
    left: DOM.preview.querySelectorAll('.code-block-wrapper[data-highlight-pending]').length,
    formulas: DOM.preview.querySelectorAll('.katex').length,
  };
}

// Frames until the preview is laid out and stays so (two frames in a row whose
// forced layout takes less than a millisecond).
async function settlePreview() {
  const frame = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
  const t0 = performance.now();
  let quiet = 0;
  let layouts = 0;
  let longest = 0;
  while (quiet < 2 && performance.now() - t0 < 600000) {
    await frame();
    const a = performance.now();
    void DOM.previewPane.scrollHeight;
    void DOM.preview.lastElementChild?.getBoundingClientRect();
    const took = performance.now() - a;
    if (took < 1) { quiet++; continue; }
    quiet = 0;
    layouts++;
    longest = Math.max(longest, took);
  }
  return { ms: performance.now() - t0, layouts, longest };
}

async function measureInPage(steps, edits) {
  const timer = fineTimer();
  const pane = DOM.previewPane;
  const view = editorView;
  const scroller = view.scrollDOM;
  const preview = DOM.preview;
  // A fixed shuffle, so both engines scroll the same way.
  let seed = 7;
  const rnd = () => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed / 0x7fffffff; };
  const spots = Array.from({ length: steps }, (_, i) => (i + 0.5) / steps).sort(() => rnd() - 0.5);
  const frame = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
  // Each reading in `r[name]`, the position it was taken at (a fraction of the document) in `where[name]`.
  const timed = (name, fn, at) => { r[name].push(timer.time(fn)); where[name].push(at); };
  const editorTo = (at) => { scroller.scrollTop = at * (scroller.scrollHeight - scroller.clientHeight); };
  const previewTo = (at) => { pane.scrollTop = at * (pane.scrollHeight - pane.clientHeight); };
  const unlock = () => { window.isScrolling = false; window._previewTopSetBySync = null; };
  const middleBlock = preview.children[preview.children.length >> 1];
  const bareToPreview = (at) => { previewTo(at); void middleBlock.offsetTop; };
  const bareToEditor = (at) => {
    scroller.scrollTop = at * (scroller.scrollHeight - scroller.clientHeight);
    void view.lineBlockAt(view.state.doc.line(Math.max(1, Math.floor(at * view.state.doc.lines))).from).top;
  };
  const names = ['toPreview', 'toEditor', 'bareToPreview', 'bareToEditor', 'editToPreview', 'editToEditor',
    'editBareToPreview', 'editBareToEditor'];
  const r = Object.fromEntries(names.map((k) => [k, []]));
  const where = Object.fromEntries(names.map((k) => [k, []]));

  for (const at of spots) {
    editorTo(at);
    await frame();
    timed('toPreview', () => syncPreviewFromEditor(), at);
    unlock();
    editorTo(1 - at);
    await frame();
    timed('bareToPreview', () => bareToPreview(at), at);
    await frame();
    previewTo(1 - at);
    await frame();
    timed('toEditor', () => syncEditorFromPreview(), 1 - at);
    unlock();
    previewTo(at);
    await frame();
    timed('bareToEditor', () => bareToEditor(1 - at), 1 - at);
    await frame();
    unlock();
  }

  // A one-line edit rendered, then the first scroll event of each direction.
  const lines = view.state.doc.toString().split('\n');
  const prose = lines.map((l, i) => i).filter((i) => lines[i].startsWith('Paragraph '));
  const rendered = async () => {
    for (;;) {
      await render();
      if (!window._renderPromise && window._lastRenderedText === view.state.doc.toString()) return;
      await new Promise((ok) => setTimeout(ok, 20));
    }
  };
  const edited = async (at) => {
    const line = view.state.doc.line(prose[Math.floor(at * prose.length)] + 1);
    view.dispatch({ changes: { from: line.to, insert: ' x' } });
    await rendered();
  };
  for (let i = 0; i < edits; i++) {
    const at = spots[i % spots.length];
    for (const [move, name, fn] of [
      [() => editorTo(at), 'editToPreview', () => syncPreviewFromEditor()],
      [() => editorTo(1 - at), 'editBareToPreview', () => bareToPreview(at)],
      [() => previewTo(at), 'editToEditor', () => syncEditorFromPreview()],
      [() => previewTo(1 - at), 'editBareToEditor', () => bareToEditor(at)],
    ]) {
      await edited(at);
      move();
      await frame();
      timed(name, fn, at);
      unlock();
      await frame();
    }
  }
  return { ...r, where, blocks: preview.children.length, timer: timer.report() };
}

const mean = (a) => a.reduce((s, v) => s + v, 0) / a.length;
const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
const ms = (v) => `${v.toFixed(3)} ms`;
// A ratio to a baseline below the fine timer's resolution takes the resolution.
const ratio = (v, base, floor) => (v / Math.max(base, floor)).toFixed(1);
const timerNote = (t) => `${t.readings} readings, ${t.held} held to the clock's range, `
  + `${t.unsteady} with their rate windows over a tenth apart; ${Math.round(t.rate)} reads per ms, ${Math.round(t.slowest)} to ${Math.round(t.fastest)}`;

// Prints the fine timer's check in one engine; its resolution (the empty call's deviation).
async function checkTimer(engine) {
  const v = await engine.run(withFineTimer(validateFineTimer), CHECK_COSTS, CHECK_RUNS, CHECK_SPAN_MS);
  const spread = (x) => `mean ${ms(x.mean)}, deviation ${ms(x.sd)}`;
  console.log(`  ${engine.name}, fine timer (clock step ${ms(v.step)}${v.jittered ? ', its edges jittered' : ''}, `
    + `rate windows of ${ms(v.windowMs)}; ${timerNote(v)}):`);
  console.log(`    empty call (${CHECK_RUNS}): ${spread(v.empty)}, worst ${ms(v.empty.worst)}`);
  for (const l of v.loops) {
    console.log(`    busy loop of ${ms(l.known)} (${CHECK_RUNS}): fine timer ${spread(l.fine)}, worst error ${ms(l.fine.worst)}; `
      + `plain clock ${spread(l.plain)}, worst error ${ms(l.plain.worst)}`);
  }
  return v.empty.sd;
}

const doc = documentOfBytes(1 << 20);
let failed = false;
console.log(`scroll sync per scroll event, 1 MiB document (target: at most ${TARGET_MS} ms in either direction)`);
for (const name of engineNames()) {
  const engine = await openEngine(name);
  try {
    await engine.run(showBothPanes);
    await engine.run(loadAndRender, doc);
    const resolution = await checkTimer(engine);
    let engineWorst = null;
    for (const state of STATES) {
      let note = '';
      if (state === 'shown') {
        const s = await engine.run(showEverything);
        note = `; ${s.highlighted} code blocks highlighted now, ${s.left} left, ${s.formulas} formulas typeset`;
      }
      const settled = await engine.run(settlePreview);
      note += `; settled in ${settled.ms.toFixed(0)} ms, ${settled.layouts} layouts left over, the longest ${settled.longest.toFixed(0)} ms`;
      const r = await engine.run(withFineTimer(measureInPage), STEPS, EDITS);
      const events = [['editor to preview', 'toPreview'], ['preview to editor', 'toEditor'],
        ['editor to preview after an edit', 'editToPreview'], ['preview to editor after an edit', 'editToEditor']]
        .flatMap(([label, k]) => r[k].map((v, i) => ({ v, label, at: r.where[k][i] })));
      const worst = events.reduce((a, b) => (b.v > a.v ? b : a));
      const ok = worst.v <= TARGET_MS;
      if (!engineWorst || worst.v > engineWorst.v) engineWorst = { ...worst, state };
      failed ||= !ok;
      console.log(`  ${name}, ${STATE_LABELS[state] || state} (${r.blocks} top-level blocks, ${r.toPreview.length} events per direction; `
        + `fine timer: ${timerNote(r.timer)}${note}):`);
      for (const [label, sample, bare] of [['editor to preview', r.toPreview, r.bareToPreview], ['preview to editor', r.toEditor, r.bareToEditor]]) {
        console.log(`    ${label}: median ${ms(median(sample))}, mean ${ms(mean(sample))}, worst ${ms(Math.max(...sample))}; `
          + `bare step mean ${ms(mean(bare))}, worst ${ms(Math.max(...bare))}; mean ${ratio(mean(sample), mean(bare), resolution)} × the bare step`);
      }
      for (const [label, sample, bare] of [['editor to preview', r.editToPreview, r.editBareToPreview], ['preview to editor', r.editToEditor, r.editBareToEditor]]) {
        console.log(`    first ${label} event after a one-line edit (${sample.length}): mean ${ms(mean(sample))}, worst ${ms(Math.max(...sample))}; `
          + `bare step mean ${ms(mean(bare))}; mean ${ratio(mean(sample), mean(bare), resolution)} × the bare step`);
      }
      console.log(`    worst event ${ms(worst.v)} (${worst.label}, at ${worst.at.toFixed(3)} of the document) = `
        + `${(worst.v / TARGET_MS).toFixed(2)} × the ${TARGET_MS} ms target: ${ok ? 'PASS' : 'FAIL'}`);
    }
    if (engineWorst) {
      recordResult('scroll-2ms', name, { figure: `worst ${ms(engineWorst.v)}, ${engineWorst.label}`, ratio: engineWorst.v / TARGET_MS,
        note: STATES.join(' + ') });
    }
  } finally {
    await engine.close();
  }
}
process.exitCode = failed ? 1 : 0;
