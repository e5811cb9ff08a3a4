// A real file drop under Xvfb: a small GTK drag source (fixtures/drag_source.c,
// built here) offers a file, xdotool drags it onto the host's window, and the
// page receives one host://drag-drop event with the path and the drop point in
// its own pixels (the same point as the DOM drop's client coordinates).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { startHost } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const xdo = (...args) => execFileSync('xdotool', args.map(String)).toString().trim();
let host;
let dir;
let source;

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'orvane-drop-'));
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0']).toString().trim().split(/\s+/);
  execFileSync('gcc', ['-o', join(dir, 'drag_source'), new URL('./fixtures/drag_source.c', import.meta.url).pathname, ...flags]);
  host = await startHost();
  await host.waitForLoad();
});

after(async () => {
  source?.kill();
  await host?.close();
  rmSync(dir, { recursive: true, force: true });
});

test('each drop of a file arrives once as host://drag-drop with its path and the drop point', async () => {
  const file = join(dir, 'dropped note.md');
  writeFileSync(file, '# Dropped\n');
  await host.execute(`return (async () => {
    window.__drops = []; window.__dom = [];
    await window.__HOST__.event.listen('host://drag-drop', (e) => window.__drops.push(e.payload));
    window.addEventListener('dragover', (e) => e.preventDefault(), true);
    window.addEventListener('mousemove', (e) => { window.__move = [e.clientX, e.clientY]; }, true);
    window.addEventListener('drop', (e) => { e.preventDefault(); window.__dom.push([e.clientX, e.clientY, e.dataTransfer.files.length]); }, true);
    return 1;
  })();`);

  source = spawn(join(dir, 'drag_source'), ['1060', '640', pathToFileURL(file).href], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((ok) => source.stdout.once('data', ok));
  await sleep(300);
  const target = { x: 400, y: 300 };
  const drag = async () => {
    xdo('mousemove', 1120, 690);
    xdo('mousedown', 1);
    for (let i = 1; i <= 12; i++) {
      xdo('mousemove', Math.round(1120 + (target.x - 1120) * i / 12), Math.round(690 + (target.y - 690) * i / 12));
      await sleep(40);
    }
    await sleep(200);
    xdo('mouseup', 1);
  };
  const dropsAfter = async (count) => {
    let drops = [];
    for (let i = 0; i < 60 && drops.length < count; i++) {
      await sleep(100);
      drops = await host.execute('return window.__drops;');
    }
    await sleep(700);
    return host.execute('return window.__drops;');
  };

  await drag();
  let drops = await dropsAfter(1);
  const dom = await host.execute('return window.__dom;');
  // The pointer's client coordinates at the drop point, measured by the page after the drop.
  xdo('mousemove', target.x + 5, target.y + 5);
  await sleep(100);
  xdo('mousemove', target.x, target.y);
  await sleep(300);
  const over = await host.execute('return window.__move;');
  assert.equal(drops.length, 1, JSON.stringify(drops));
  assert.deepEqual(drops[0].paths, [file]);
  const { x, y } = drops[0].position;
  assert.ok(over && Math.abs(x - over[0]) <= 1 && Math.abs(y - over[1]) <= 1, `${x},${y} vs pointer ${over}`);
  for (const [, , files] of dom) assert.equal(files, 0);  // the page's own drop carries no files to import

  // A second drag of the same file is a new drop: it arrives too, once.
  await drag();
  drops = await dropsAfter(2);
  assert.equal(drops.length, 2, JSON.stringify(drops));
  assert.deepEqual(drops[1].paths, [file]);

  // A dropped file is granted to the window it was dropped on; its neighbour is not.
  writeFileSync(join(dir, 'neighbour.md'), 'not dropped\n');
  const reads = await host.execute(`return (async () => {
    const s = (p) => p.then((v) => ['ok', v], (e) => ['err', String(e)]);
    return [await s(window.__HOST__.fs.readFile(arguments[0]).then((b) => b.length)),
      await s(window.__HOST__.fs.readFile(arguments[1]).then((b) => b.length))];
  })();`, [file, join(dir, 'neighbour.md')]);
  assert.deepEqual(reads[0], ['ok', '# Dropped\n'.length]);
  assert.equal(reads[1][0], 'err');
  assert.match(reads[1][1], /not allowed/);
});
