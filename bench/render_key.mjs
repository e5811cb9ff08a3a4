// Keys during the complete render of a large document in the real host (run
// under Xvfb): the 1 MiB and the 10 MiB fixtures opened as files, the preview
// beside the editor, and real keys (WebDriver key actions, GAP_MS apart) typed into the editor from the moment the full render begins
// until it is done. For each key: from its event's time stamp to the editor's
// update holding it. Targets: `key-in-render` (1 MiB: the slowest key at
// most 50 ms), `first-screen-10m` (10 MiB: the first screen of preview within
// 1 s of the open; the keys typed meanwhile are printed beside it).
// `node bench/render_key.mjs [1m|10m]` (default: both); KEYS=1 also prints
// each key: [handled at, ms to the editor, pressed during the render].
import { readFileSync } from 'node:fs';
import { startHost, until as untilHost } from '../tests/host/webdriver.mjs';
import { documentOfBytes } from './render_doc.mjs';
import { OPEN_WITH_KEY_PROBE } from './render_key_page.mjs';
import { treeBytes } from './process_memory.mjs';
import { recordResult, target } from './targets.mjs';

const which = process.argv[2] || 'both';
const GAP_MS = Number(process.env.GAP_MS || 150);
const KEY_LIMIT_MS = 50;
const HOST_ABORT_BYTES = 6 * 1024 ** 3; // the machine is shared: stop a runaway open here
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
let failed = false;

async function keysDuringOpen(text, { firstScreen = false } = {}) {
  let first = null;
  const host = await startHost({ timeoutMs: 120000 });
  let sampler = null;
  let aborted = false;
  try {
    await host.untilStarted(600000);
    const pid = host.pid();
    let peak = 0;
    sampler = setInterval(() => {
      const bytes = treeBytes(pid);
      peak = Math.max(peak, bytes);
      if (bytes > HOST_ABORT_BYTES) { aborted = `the host passed ${HOST_ABORT_BYTES / 1024 ** 3} GiB (highest ${(peak / 1024 ** 3).toFixed(1)} GiB)`; }
    }, 1000);
    // the host and its engine processes end with the session (see close)
    const until = (check, what, ms) => untilHost(() => {
      if (aborted) throw new Error('stopped: ' + aborted);
      return check();
    }, what, ms);
    await host.execute(`window.__bench = null; const args = arguments; setTimeout(() => (${OPEN_WITH_KEY_PROBE}).apply(null, args)
      .then((r) => { window.__bench = { r }; }, (e) => { window.__bench = { e: String(e) + (e && e.stack ? ' ' + e.stack : '') }; }), 300);`, [text])
      .catch(() => null); // started from a timer: an answer that is late all the same is not waited for
    await until(() => host.execute('return !!(window.__keyProbe && window.__keyProbe.started)').catch(() => false), 'the full render', 600000);
    // the first screen, read as soon as it is there (an open that is stopped later keeps it)
    first = firstScreen ? await until(() => host.execute('return window.__keyProbe.first').catch(() => null), 'the first screen', 600000) : null;
    // keys in runs of ten, one action sequence a run (the driver presses each
    // key once the page took the one before); whether the open is done is
    // asked between runs
    const sent = [];
    let load = loadAverage();
    for (let run = 0; !aborted && !await host.execute('return window.__bench !== null').catch(() => false); run++) {
      if (run === 1) load = loadAverage();
      const actions = [];
      for (let i = 0; i < 10; i++) {
        const key = 'abcdefghij'[i];
        actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key }, { type: 'pause', duration: GAP_MS });
      }
      sent.push(Date.now());
      // (the driver answers once the page took the keys: a page busy past the
      // request's time-out still gets them)
      await host.raw('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] }).catch(() => null);
    }
    const done = await until(() => host.execute('return window.__bench').catch(() => null), 'the open', 900000);
    if (done.e) throw new Error(done.e);
    const r = done.r;
    r.runs = sent.length;
    r.load = load;
    return r;
  } catch (e) {
    e.first = first;
    throw e;
  } finally {
    clearInterval(sampler);
    await host.close();
  }
}

function keyFigures(r) {
  const during = r.keys.filter((k) => k.during);
  const lat = during.map((k) => (k.reached === null ? Infinity : k.reached - k.stamp)).sort((a, b) => a - b);
  return {
    n: during.length,
    lost: during.filter((k) => k.reached === null).length,
    worst: lat.length ? lat.at(-1) : NaN,
    median: lat.length ? lat[Math.floor(lat.length / 2)] : NaN,
  };
}

const ms = (v) => (Number.isFinite(v) ? v.toFixed(0) + ' ms' : String(v));

if (which !== '10m') {
  const r = await keysDuringOpen(documentOfBytes(1024 * 1024));
  const k = keyFigures(r);
  if (process.env.KEYS) console.log(JSON.stringify(r.keys.map((x) => [Math.round(x.seen), x.reached === null ? null : Math.round(x.reached - x.stamp), x.during])));
  const ok = recordResult('key-in-render', 'host', { figure: `slowest ${ms(k.worst)} of ${k.n} keys`, ratio: k.worst / KEY_LIMIT_MS,
    pass: r.ok && k.n > 0 && !k.lost, note: `median ${ms(k.median)}, load ${r.load}` });
  failed ||= !ok;
  console.log(`host: 1 MiB opened, complete render ${ms(r.complete)}; ${k.n} keys typed during it: slowest ${ms(k.worst)}, median ${ms(k.median)}`
    + `${k.lost ? `, ${k.lost} never reached the editor` : ''}; `
    + `target ${KEY_LIMIT_MS} ms (ratio ${(k.worst / KEY_LIMIT_MS).toFixed(2)}, limit ${target('key-in-render').limit}), load average ${r.load}: ${ok ? 'PASS' : 'FAIL'}`);
}
if (which !== '1m') {
  // the largest document the file road takes is 10 MiB: just under it
  const r = await keysDuringOpen(documentOfBytes(10 * 1024 * 1024 - 4096), { firstScreen: true })
    .catch((e) => ({ ok: false, failed: e.message.split('\n')[0], first: e.first, complete: NaN, keys: [], load: loadAverage() }));
  if (r.failed) console.log(`host: 10 MiB open stopped (${r.failed}; past ${HOST_ABORT_BYTES / 1024 ** 3} GiB the benchmark ends the host)`);
  const k = keyFigures(r);
  if (process.env.KEYS) console.log(JSON.stringify(r.keys.map((x) => [Math.round(x.seen), x.reached === null ? null : Math.round(x.reached - x.stamp), x.during])));
  const first = r.first == null ? NaN : r.first;
  const ok = recordResult('first-screen-10m', 'host', { figure: `${ms(first)}`, ratio: first / 1000, pass: r.ok,
    note: (r.failed ? `open stopped: ${r.failed}; ` : `keys meanwhile: slowest ${ms(k.worst)}, median ${ms(k.median)} of ${k.n}; `) + `load ${r.load}` });
  failed ||= !ok;
  console.log(`host: 10 MiB opened, first screen ${ms(first)} (target 1000 ms), complete render ${ms(r.complete)}; ${k.n} keys typed during it: `
    + `slowest ${ms(k.worst)}, median ${ms(k.median)}${k.lost ? `, ${k.lost} never reached the editor` : ''}; `
    + `load average ${r.load}: ${ok ? 'PASS' : 'FAIL'}`);
}
process.exitCode = failed ? 1 : 0;
