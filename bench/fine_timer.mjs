// A page-side timer finer than the page's clock, for benchmarks that time
// single short calls. The host's `performance.now()` steps in whole
// milliseconds (Chromium's in 0.1 ms), so one call of 0.7 ms reads as 0, 1 or
// 2 ms there. `fineTimer()` times a call from a tick edge: it spins until the
// clock's reading changes, runs the call, spins to the next edge counting the
// clock reads, and takes off the spun part at the rate of reads per
// millisecond of the spin that follows, over whole ticks. That rate is taken
// right there because it does not hold still: it moves by a third from one
// stretch of tens of milliseconds to the next (the core's clock, a busy
// neighbour on the core) in both engines. Three windows of a millisecond's
// ticks follow every call (two milliseconds' where the clock's edges are
// jittered, as Chromium's are) and the median counts: a pause in one only
// slows that one. The spun part is then held to what the clock showed of the
// spin (from within the tick the call ended in to the edge after it), so a
// reading never leaves the range the clock allows. The timer's report counts
// the readings so held and those whose windows differ by more than a tenth.
// Page functions are sent as text and cannot import: `withFineTimer(fn)`
// gives the source of `fn` with `fineTimer` in its scope, and
// `validateFineTimer` (sent through `withFineTimer`) times busy loops of
// known cost with it and with the plain clock.
export const withFineTimer = (fn) => `(() => { const fineTimer = ${FINE_TIMER}; return ${fn}; })()`;

const FINE_TIMER = String(function fineTimer() {
  const clock = () => performance.now();
  // Spins through `edges` changes of the clock's reading (one loop for the
  // part before the call, the spin after it and the rate windows, so that the
  // same compiled code counts all of them): `at[0]` the first reading, `at[k]`
  // the reading that edge k showed, `reads[k]` the reads from edge k to edge
  // k + 1 (from the first read for k = 0).
  const MAX_EDGES = 4000;
  const at = new Float64Array(MAX_EDGES + 1);
  const reads = new Float64Array(MAX_EDGES);
  const spin = (edges) => {
    let last = clock();
    let n = 1;
    at[0] = last;
    for (let k = 0; k < edges;) {
      const now = clock();
      n++;
      if (now !== last) { reads[k] = n; at[++k] = now; last = now; n = 0; }
    }
  };
  // The clock's step: the shortest tick over 100 ms (the spin is compiled by
  // then). Where the reads of one tick commonly differ from the next one's by
  // more than a sixth, the clock's edges are jittered (Chromium's: every tick
  // reads as one step, but lasts anything up to two): its rate windows are
  // twice as long, so that the jitter at a window's ends is a small part of it.
  spin(20);
  let step = Infinity;
  for (let k = 1; k < 20; k++) step = Math.min(step, at[k + 1] - at[k]);
  const edges = Math.min(MAX_EDGES, Math.ceil(100 / step));
  spin(edges);
  const tickReads = [];
  for (let k = 1; k < edges; k++) if (at[k + 1] - at[k] < 1.5 * step) tickReads.push(reads[k]);
  const jumps = tickReads.slice(1).map((n, i) => Math.abs(n - tickReads[i]) / Math.max(n, tickReads[i])).sort((x, y) => x - y);
  const jittered = jumps[jumps.length >> 1] > 1 / 6;
  const perWindow = Math.max(1, Math.round(1 / step)) * (jittered ? 2 : 1);
  const windowMs = perWindow * step;
  // Reads per ms over `perWindow` ticks from edge `from`.
  const rateFrom = (from) => {
    let n = 0;
    for (let k = from; k < from + perWindow; k++) n += reads[k];
    return n / (at[from + perWindow] - at[from]);
  };
  // The spin after a call lasted from somewhere in the tick of its first
  // reading to the edge it saw: a clock with jittered edges lets that be a
  // step longer or shorter.
  const slack = jittered ? step : 0;
  const rates = [];
  let held = 0;
  let unsteady = 0;
  return {
    step,
    jittered,
    // Milliseconds `fn` took; `fn` runs from a tick edge.
    time(fn) {
      spin(1);
      const t0 = at[1];
      fn();
      spin(1 + 3 * perWindow);
      const left = at[0];
      const t1 = at[1];
      const [low, rate, high] = [rateFrom(1), rateFrom(1 + perWindow), rateFrom(1 + 2 * perWindow)].sort((x, y) => x - y);
      if (low < 0.9 * high) unsteady++;
      rates.push(rate);
      const least = t1 - left - step - slack;
      const most = t1 - left + slack;
      const counted = reads[0] / rate;
      if (counted < least || counted > most) held++;
      return Math.max(0, t1 - t0 - Math.min(most, Math.max(least, counted)));
    },
    // The step, whether its edges are jittered, the rate windows' length, the
    // reads per ms (median, least, most), how many readings there were, how
    // many of them the clock's range held (a pause in the spin, or a rate
    // that fell or rose right after it), and in how many the windows
    // differed by more than a tenth.
    report() {
      const sorted = rates.slice().sort((x, y) => x - y);
      return { step, jittered, windowMs, rate: sorted[sorted.length >> 1], slowest: sorted[0], fastest: sorted[sorted.length - 1],
        readings: rates.length, held, unsteady };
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
