// A page-side timer finer than the page's clock, for benchmarks that time
// single short calls. The host's `performance.now()` steps in whole
// milliseconds (Chromium's in 0.1 ms), so one call of 0.7 ms reads as 0, 1 or
// 2 ms there. `fineTimer()` times a call from a tick edge: it spins until the
// clock's reading changes, runs the call, spins to the next edge counting the
// clock reads, and takes off the spun part at the rate of reads per
// millisecond of the spin that follows, over whole ticks. That rate is taken
// right there because it does not hold still: it moves by a third from one
// stretch of tens of milliseconds to the next (the core's clock, a busy
// neighbour on the core) in both engines. Three windows follow every call and
// the median counts (a pause in one only slows that one); a window is one
// tick, or 20 where the clock's edges are jittered (Chromium's), at least a
// millisecond. Readings whose windows differ by more than a tenth are
// counted. A spin that a pause stretched over more than two ticks takes at
// least what the clock showed of it, so a reading never leaves the range the
// clock allows; such readings are counted too.
// Page functions are sent as text and cannot import: `withFineTimer(fn)`
// gives the source of `fn` with `fineTimer` in its scope, and
// `validateFineTimer` (sent through `withFineTimer`) times busy loops of
// known cost with it and with the plain clock.
export const withFineTimer = (fn) => `(() => { const fineTimer = ${FINE_TIMER}; return ${fn}; })()`;

const FINE_TIMER = String(function fineTimer() {
  const clock = () => performance.now();
  // Spins from the current reading until the clock shows another: the reading
  // it left, the new one, and the number of reads it made.
  const toEdge = () => {
    const from = clock();
    let now = from;
    let reads = 1;
    while (now === from) { now = clock(); reads++; }
    return [from, now, reads];
  };
  // From an edge: reads per ms over whole ticks spanning at least `ms`, and the ticks (length, reads).
  const span = (ms) => {
    const start = clock();
    let reads = 0;
    let end = start;
    const ticks = [];
    while (end - start < ms) {
      const [from, now, n] = toEdge();
      reads += n;
      ticks.push([now - from, n]);
      end = now;
    }
    return { rate: reads / (end - start), ticks };
  };
  // The clock's step: the shortest tick over 100 ms (the spin is compiled by
  // then). Where the reads of one tick commonly differ from the next one's by
  // more than a sixth, the clock's edges are jittered (Chromium's: every tick
  // reads as one step, but lasts anything up to two): its rate windows span
  // 20 steps, so that the jitter at a window's ends is a small part of it.
  toEdge();
  const ticks = span(100).ticks;
  const step = Math.min(...ticks.map(([t]) => t));
  const tickReads = ticks.filter(([t]) => t < 1.5 * step).map(([, n]) => n);
  const jumps = tickReads.slice(1).map((n, i) => Math.abs(n - tickReads[i]) / Math.max(n, tickReads[i])).sort((x, y) => x - y);
  const jittered = jumps[jumps.length >> 1] > 1 / 6;
  const windowMs = Math.max(1, (jittered ? 20 : 1) * step);
  const rates = [];
  let paused = 0;
  let unsteady = 0;
  return {
    step,
    jittered,
    // Milliseconds `fn` took; `fn` runs from a tick edge.
    time(fn) {
      const t0 = toEdge()[1];
      fn();
      const [left, t1, reads] = toEdge();
      const [low, rate, high] = [span(windowMs).rate, span(windowMs).rate, span(windowMs).rate].sort((x, y) => x - y);
      if (low < 0.9 * high) unsteady++;
      rates.push(rate);
      const spun = Math.max(reads / rate, t1 - left - 2 * step);
      if (t1 - left > 2 * step) paused++;
      return Math.max(0, t1 - t0 - spun);
    },
    // The step, whether its edges are jittered, the rate windows' length, the
    // reads per ms (median, least, most), how many readings there were, how
    // many of them a pause stretched, and in how many the windows differed
    // by more than a tenth.
    report() {
      const sorted = rates.slice().sort((x, y) => x - y);
      return { step, jittered, windowMs, rate: sorted[sorted.length >> 1], slowest: sorted[0], fastest: sorted[sorted.length - 1],
        readings: rates.length, paused, unsteady };
    },
  };
});

// In the page (through `withFineTimer`): busy loops of known cost (`costs`, in
// ms), each timed `runs` times by the fine timer and by the plain clock, and
// an empty call timed by the fine timer. A loop's known cost is the plain
// clock's time of back-to-back runs over at least `spanMs`, divided by their
// number. Every figure in ms: per loop the known cost and, per timer, the mean
// reading, the standard deviation and the largest difference from the known
// cost; for the empty call the mean, deviation and largest reading.
export async function validateFineTimer(costs, runs, spanMs) {
  const timer = fineTimer();
  let sink = 0;
  const busy = (n) => { let x = sink; for (let i = 0; i < n; i++) x = (x * 1103515245 + 12345) | 0; sink = x; };
  const backToBack = (n, times) => {
    const t0 = performance.now();
    for (let i = 0; i < times; i++) busy(n);
    return performance.now() - t0;
  };
  // Iterations per ms, roughly (the known costs are measured below).
  let n = 1e4;
  while (backToBack(n, 1) < 50) n *= 2;
  const perMs = n / backToBack(n, 1);
  const stats = (sample, known) => {
    const mean = sample.reduce((s, v) => s + v, 0) / sample.length;
    const sd = Math.sqrt(sample.reduce((s, v) => s + (v - mean) ** 2, 0) / sample.length);
    return { mean, sd, worst: Math.max(...sample.map((v) => Math.abs(v - known))) };
  };
  const pause = () => new Promise((ok) => setTimeout(ok, 0));
  const loops = [];
  for (const cost of costs) {
    const n = Math.max(1, Math.round(cost * perMs));
    const times = Math.ceil(spanMs / cost);
    const known = backToBack(n, times) / times;
    const fine = [];
    const plain = [];
    for (let i = 0; i < runs; i++) {
      fine.push(timer.time(() => busy(n)));
      busy(Math.floor(Math.random() * perMs * 2)); // the plain reading starts anywhere in a tick
      const t0 = performance.now();
      busy(n);
      plain.push(performance.now() - t0);
      if (i % 5 === 4) await pause();
    }
    loops.push({ cost, known, fine: stats(fine, known), plain: stats(plain, known) });
  }
  const empty = [];
  for (let i = 0; i < runs; i++) empty.push(timer.time(() => {}));
  return { loops, empty: stats(empty, 0), sink: sink & 1, ...timer.report() };
}
