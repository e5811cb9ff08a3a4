// Memory of a process and the processes below it, read from /proc, for the
// memory benchmarks: `treeMemory(root)` gives the tree's proportional set size
// and the anonymous part of it held by web-engine processes (which other
// processes on the machine do not move); `settledReading(read)` samples
// `read()` once a second until it stops changing much, then keeps the lowest
// reading over some seconds more (a collection may still be due when the
// readings first settle, on either side).
import { readFileSync, readdirSync } from 'node:fs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Process ids by parent, and process names.
function processTable() {
  const children = new Map();
  const names = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      names.set(Number(name), stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')));
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch { /* ended meanwhile */ }
  }
  return { children, names };
}

const kib = (rollup, field) => Number((new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(rollup) || [0, 0])[1]) * 1024;

// `{ total, webAnon }` in bytes: Pss of `root` and (unless `alone`) every
// process below it; Pss_Anon of the web-engine processes among them.
export function treeMemory(root, { alone = false } = {}) {
  const { children, names } = processTable();
  const out = { total: 0, webAnon: 0 };
  for (const todo = [root]; todo.length;) {
    const p = todo.pop();
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      out.total += kib(rollup, 'Pss');
      if (/WebProces/.test(names.get(p))) out.webAnon += kib(rollup, 'Pss_Anon');
    } catch { /* ended meanwhile */ }
    if (!alone) todo.push(...(children.get(p) || []));
  }
  return out;
}

export const treeBytes = (pid, options) => treeMemory(pid, options).total;

// The lowest reading of `read()` (compared by `size(reading)`) once the
// readings change by less than 4 MiB a second (at most `ms`), over `low` ms more.
export async function settledReading(read, { ms = 20000, low = 10000, size = (r) => r } = {}) {
  const end = Date.now() + ms;
  let last = read();
  for (;;) {
    await sleep(1000);
    const now = read();
    const still = Math.abs(size(now) - size(last)) < 4 * 1048576;
    last = now;
    if (still || Date.now() > end) break;
  }
  let least = last;
  for (const lowEnd = Date.now() + low; Date.now() < lowEnd;) {
    await sleep(1000);
    const now = read();
    if (size(now) < size(least)) least = now;
  }
  return least;
}
