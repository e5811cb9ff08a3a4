// A page-side helper of the step benchmarks. Page functions are sent as text and
// cannot import, and the host's page may not evaluate text, so
// `withStepTimers(fn)` gives the source of `fn` with `stepTimers` in its scope:
// `stepTimers(note)` wraps functions so that each call adds its inclusive time
// to `note(name, ms)`, waiting for a promise it returns; `restore()` puts
// everything back.
// Also in that scope: `bareRender(text)`, the best of two runs of the bare
// pipeline (markdown-it, DOMPurify, innerHTML, laid out) in the page's preview,
// by part and in all, and the elements it made, the preview left empty; and `completeRender(text)`, the
// time from putting `text` into the editor as a new document, with an empty
// block cache, until its render is done and laid out.
export const withStepTimers = (fn) => `(() => { const stepTimers = ${STEP_TIMERS}; `
  + `const bareRender = ${BARE_RENDER}; const completeRender = ${COMPLETE_RENDER}; return ${fn}; })()`;

const STEP_TIMERS = String(function stepTimers(note) {
  const timed = (name, fn) => function (...args) {
    const t = performance.now();
    const r = fn.apply(this, args);
    if (r && typeof r.then === 'function') return r.finally(() => note(name, performance.now() - t));
    note(name, performance.now() - t);
    return r;
  };
  const saved = [];
  const wrap = (obj, name, label) => {
    saved.push([obj, name, obj[name]]);
    obj[name] = timed(label, obj[name]);
  };
  const list = Steps.list;
  return {
    wrap,
    // every function of the render namespace but those in `skip`, named `prefix` + its name
    wrapRender(skip, prefix) {
      for (const name of Object.keys(Render)) if (typeof Render[name] === 'function' && !skip.includes(name)) wrap(Render, name, prefix + name);
    },
    // every step of every step list, named by its list and its own name
    wrapSteps() {
      Steps.list = function (slot) { return list.call(this, slot).map((s) => Object.assign({}, s, { fn: timed(slot + ': ' + s.name, s.fn) })); };
    },
    restore() {
      for (const [obj, name, fn] of saved.reverse()) obj[name] = fn;
      Steps.list = list;
    },
  };
});

const BARE_RENDER = String(function bareRender(text) {
  const preview = DOM.preview;
  const layout = () => void preview.offsetHeight;
  const best = { convert: Infinity, sanitize: Infinity, insert: Infinity, all: Infinity };
  for (let i = 0; i < 2; i++) {
    preview.replaceChildren();
    layout();
    const t0 = performance.now();
    const html = markdownit().render(text);
    const t1 = performance.now();
    const clean = DOMPurify.sanitize(html);
    const t2 = performance.now();
    preview.innerHTML = clean;
    layout();
    const t3 = performance.now();
    for (const [k, v] of [['convert', t1 - t0], ['sanitize', t2 - t1], ['insert', t3 - t2], ['all', t3 - t0]]) best[k] = Math.min(best[k], v);
  }
  best.elements = preview.getElementsByTagName('*').length;
  preview.replaceChildren();
  layout();
  return best;
});

const COMPLETE_RENDER = String(async function completeRender(text) {
  window._blockCache.clear();
  resetEditor(text);
  AppState.documentId = Page.newDocumentId();
  _lastRenderedText = null;
  const t0 = performance.now();
  render();
  while (window._renderPromise) await window._renderPromise;
  void DOM.preview.offsetHeight;
  return performance.now() - t0;
});
