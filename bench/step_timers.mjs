// A page-side helper of the step benchmarks. Page functions are sent as text and
// cannot import, and the host's page may not evaluate text, so
// `withStepTimers(fn)` gives the source of `fn` with `stepTimers` in its scope:
// `stepTimers(note)` wraps functions so that each call adds its inclusive time
// to `note(name, ms)`, waiting for a promise it returns; `restore()` puts
// everything back.
export const withStepTimers = (fn) => `(() => { const stepTimers = ${STEP_TIMERS}; return ${fn}; })()`;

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
