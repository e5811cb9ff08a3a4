// Where the page's start-up spends its time in headless Chromium: a CPU
// profile through the DevTools protocol from navigation to the first document
// shown, summed by script (self time) and by function, plus the page's
// performance marks and the times the start-up steps take.
// `node bench/startup_profile.mjs [TOP]`; prints figures, not a test.
import { startBrowser } from '../tests/web/harness.mjs';
import { AFTER_FRAME } from './bare_editor_page.mjs';
import { watchStartup } from './startup_watch.mjs';

const TOP = Number(process.argv[2] || 25);

// The profile's own hooks, an init script after `watchStartup`: step timings,
// the DOMContentLoaded and load times, and the profile's marker.
function profileHooks() {
  // Times each start-up step list and step once the registry exists.
  const timeSteps = () => {
    if (!window.Steps || window.Steps.__timed) return;
    const run = window.Steps.run;
    const list = window.Steps.list;
    window.Steps.__timed = true;
    window.__steps = [];
    window.Steps.run = function (name, ...args) {
      if (!name.startsWith('init.')) return run.call(this, name, ...args);
      for (const step of list.call(this, name)) {
        const t0 = performance.now();
        step.fn(...args);
        window.__steps.push([name + ' ' + step.name, performance.now() - t0, t0]);
      }
    };
  };
  // a marker the profile shows: a short busy loop under a known name
  window.__profileMark = function __profileMark() { const t = performance.now(); while (performance.now() - t < 2); };
  document.addEventListener('DOMContentLoaded', () => {
    window.__dcl = performance.now();
    window.__profileMark();
    timeSteps();
  }, { capture: true });
  addEventListener('load', () => { window.__load = performance.now(); });
}

const b = await startBrowser();
try {
  // a warm-up load
  const warm = await b.openPage({ viewMode: null, initScript: watchStartup, initArg: AFTER_FRAME });
  await warm.page.waitForFunction(() => window.__shownAt !== undefined, null, { timeout: 120000 });
  await warm.context.close();

  const context = await b.browser.newContext({ viewport: { width: 1200, height: 800 } });
  const page = await context.newPage();
  await page.addInitScript(watchStartup, AFTER_FRAME);
  await page.addInitScript(profileHooks);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  await page.goto(b.url + 'index.html', { waitUntil: 'commit' });
  await page.waitForFunction(() => window.__shownAt !== undefined, null, { timeout: 120000 });
  const { profile } = await cdp.send('Profiler.stop');
  const info = await page.evaluate(() => ({
    shown: window.__shownAt, settled: window.__settledAt, dcl: window.__dcl, load: window.__load, steps: window.__steps || [],
    marks: performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]),
    measures: performance.getEntriesByType('measure').map((m) => [m.name, m.startTime, m.duration]),
  }));
  await context.close();

  // self time per node from the samples
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  for (let i = 0; i < profile.samples.length; i++) {
    const dt = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    self.set(profile.samples[i], (self.get(profile.samples[i]) || 0) + dt);
  }
  const byUrl = new Map();
  const byFn = new Map();
  for (const [id, ms] of self) {
    const cf = byId.get(id).callFrame;
    const url = cf.url ? cf.url.replace(b.url, '') : '(' + cf.functionName + ')';
    byUrl.set(url, (byUrl.get(url) || 0) + ms);
    const key = (cf.functionName || '(anon)') + ' ' + url + ':' + (cf.lineNumber + 1);
    byFn.set(key, (byFn.get(key) || 0) + ms);
  }
  // the sample times of the markers split the profile into phases
  let t = profile.startTime;
  const times = profile.timeDeltas.map((d) => (t += d));
  const markAt = [];
  for (let i = 0; i < profile.samples.length; i++) {
    const cf = byId.get(profile.samples[i]).callFrame;
    if (cf.functionName === '__profileMark' && (!markAt.length || times[i] - markAt.at(-1) > 20000)) markAt.push(times[i]);
  }
  const phases = ['navigation to DOMContentLoaded', 'DOMContentLoaded to start-up settled', 'settled to shown'];
  const phaseOf = (ts) => { let k = 0; while (k < markAt.length && ts >= markAt[k]) k++; return k; };
  const phaseUrl = phases.map(() => new Map());
  const phaseFn = phases.map(() => new Map());
  for (let i = 0; i < profile.samples.length; i++) {
    const dt = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    const cf = byId.get(profile.samples[i]).callFrame;
    const url = cf.url ? cf.url.replace(b.url, '').replace(/\/[^/]*$/, '/') : '(' + cf.functionName + ')';
    const k = Math.min(phaseOf(times[i]), phases.length - 1);
    phaseUrl[k].set(url, (phaseUrl[k].get(url) || 0) + dt);
    const fk = (cf.functionName || '(anon)') + ' ' + (cf.url ? cf.url.replace(b.url, '') : '') + ':' + (cf.lineNumber + 1);
    phaseFn[k].set(fk, (phaseFn[k].get(fk) || 0) + dt);
  }
  const top = (m) => [...m].sort((x, y) => y[1] - x[1]).slice(0, TOP);
  console.log(`shown ${info.shown.toFixed(0)} ms; settled ${info.settled.toFixed(0)} ms; DOMContentLoaded ${info.dcl?.toFixed(0)} ms; load ${info.load?.toFixed(0)} ms; ${requests.length} requests`);
  console.log('\n-- steps (ms, start)');
  for (const [n, d, t0] of info.steps) if (d > 1) console.log(d.toFixed(1).padStart(8), t0.toFixed(0).padStart(6), n);
  console.log('\n-- marks'); for (const [n, t] of info.marks) console.log(t.toFixed(0).padStart(8), n);
  for (const [n, t, d] of info.measures) console.log(d.toFixed(1).padStart(8), t.toFixed(0).padStart(6), n);
  phases.forEach((name, k) => {
    const total = [...phaseUrl[k].values()].reduce((a, c) => a + c, 0);
    console.log(`\n-- ${name}: ${total.toFixed(0)} ms sampled, by folder`);
    for (const [u, ms] of top(phaseUrl[k]).slice(0, 12)) console.log(ms.toFixed(1).padStart(8), u);
    console.log('   by function:');
    for (const [f, ms] of top(phaseFn[k]).slice(0, 15)) console.log(ms.toFixed(1).padStart(8), f);
  });
  console.log('\n-- self time by script (ms)'); for (const [u, ms] of top(byUrl)) console.log(ms.toFixed(1).padStart(8), u);
  console.log('\n-- self time by function (ms)'); for (const [f, ms] of top(byFn)) console.log(ms.toFixed(1).padStart(8), f);
} finally {
  await b.close();
}
