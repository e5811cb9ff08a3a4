// In-page parts of the key-during-render benchmark (bench/render_key.mjs).
// `OPEN_WITH_KEY_PROBE(text)` opens the text as the file road does, with the
// preview beside the editor, and notes for every key typed into the editor
// meanwhile how long it took to reach the editor: from the key event's time
// stamp to the editor's update that holds it, and whether it came while the
// opening render (from its full render's start until the render loop is idle)
// was running; also
// when the first screen of preview was there. A key counts as typed during the
// render by its event's time stamp (when it was pressed), however late the page
// took it. Resolves once the render is done
// and every key typed during it has reached the editor.
// `window.__keyProbe.started` turns true once the document's full render has
// begun (the keys are typed from then on).
export const OPEN_WITH_KEY_PROBE = String(async function openWithKeyProbe(text) {
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  AppState.viewMode = 'split';
  applyViewMode();
  await frame();
  const probe = window.__keyProbe = { keys: [], started: false, first: null, from: null, to: null };
  const view = () => Page.editorView();
  window.addEventListener('keydown', (event) => {
    if (!view() || !view().contentDOM.contains(event.target)) return;
    probe.keys.push({ key: event.key, stamp: event.timeStamp, seen: performance.now(), reached: null });
  }, true);
  const listener = CM6.EditorView.updateListener.of((update) => {
    if (!update.docChanged) return;
    const key = probe.keys.find((k) => k.reached === null);
    if (key) { key.reached = performance.now(); key.at = performance.timeOrigin + key.reached; }
  });
  const fullRender = Render.fullRender;
  Render.fullRender = async (...args) => {
    if (!probe.started) {
      const v = view();
      v.dispatch({ effects: CM6.StateEffect.appendConfig.of(listener) });
      v.focus();
      probe.started = true;
      probe.from = performance.now();
    }
    return fullRender(...args);
  };
  const preview = DOM.preview;
  const pane = Page.element('previewPane');
  const lastBlockBottom = () => {
    for (let el = preview.lastElementChild; el; el = el.previousElementSibling) {
      if (!el.matches('.dummy-tail-block, .page-break-marker')) return el.getBoundingClientRect().bottom;
    }
    return -Infinity;
  };
  const paneBottom = pane.getBoundingClientRect().bottom;
  const t0 = performance.now();
  const watch = () => {
    if (probe.first !== null) return;
    if (preview.childElementCount > 1 && lastBlockBottom() >= paneBottom) probe.first = performance.now() - t0;
    else requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
  let ok;
  try {
    ok = await loadFile(new File([text], 'bench.md', { type: 'text/markdown' }), null);
    while (window._renderPromise) await window._renderPromise;
    void preview.offsetHeight;
  } finally {
    probe.to = performance.now();
    Render.fullRender = fullRender;
  }
  const complete = performance.now() - t0;
  // a key pressed during the render (by its time stamp), however late it was handled
  const during = (k) => probe.from !== null && k.stamp >= probe.from && k.stamp <= probe.to;
  for (let i = 0; i < 200 && probe.keys.some((k) => during(k) && k.reached === null); i++) await new Promise((r) => setTimeout(r, 50));
  probe.keys.forEach((k) => { k.during = during(k); });
  return { ok, complete, first: probe.first, keys: probe.keys };
});
