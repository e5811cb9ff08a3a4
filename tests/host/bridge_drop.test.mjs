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
import { startHost, until } from './webdriver.mjs';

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
    window.addEventListener('dragover', (e) => { e.preventDefault(); window.__over = [e.clientX, e.clientY]; }, true);
    window.addEventListener('mousemove', (e) => { window.__move = [e.clientX, e.clientY]; }, true);
    window.addEventListener('drop', (e) => { e.preventDefault(); window.__dom.push([e.clientX, e.clientY, e.dataTransfer.files.length]); }, true);
    return 1;
  })();`);

  source = spawn(join(dir, 'drag_source'), ['1060', '640', pathToFileURL(file).href], { stdio: ['ignore', 'pipe', 'inherit'] });
  // What the drag source reports, a line each: ready, begin, action N, end.
  const said = [];
  let partial = '';
  source.stdout.on('data', (d) => {
    const lines = (partial + d).split('\n');
    partial = lines.pop();
    said.push(...lines);
  });
  const saidSince = (from, what) => said.slice(from).some(what);
  await until(() => said.includes('ready'), 'the drag source shown');
  const pointerSeen = async (previous) => until(async () => {
    const at = await host.execute('return window.__move || null;');
    return at && JSON.stringify(at) !== JSON.stringify(previous) && at;
  }, 'the page seeing the pointer');
  // Where the page's pixels start on the screen: the page's own view of a pointer move.
  xdo('mousemove', 300, 200);
  const seen = await pointerSeen(null);
  const origin = { x: 300 - seen[0], y: 200 - seen[1] };
  const target = { x: 400, y: 300 };
  // The drag waits for what its steps lead to: the press and the first moves
  // until the drag has begun, the release until the page has seen the drag at
  // the target and the window has answered it, the end until the source heard
  // of the drop.
  const drag = async () => {
    const from = said.length;
    await host.execute('window.__over = null; return 1;');
    const start = { x: 1120, y: 690 };
    xdo('mousemove', start.x, start.y);
    xdo('mousedown', 1);
    // Small moves within the source until the drag has begun (past the toolkit's threshold).
    while (!saidSince(from, (l) => l === 'begin')) {
      if (start.x < 1080) throw new Error('the drag did not begin: ' + said.slice(from).join(', '));
      start.x -= 2;
      start.y -= 1;
      xdo('mousemove', start.x, start.y);
      await until(() => saidSince(from, (l) => l === 'begin'), 'the drag to begin', 250).catch(() => {});
    }
    for (let i = 1; i <= 12; i++) {
      xdo('mousemove', Math.round(start.x + (target.x - start.x) * i / 12), Math.round(start.y + (target.y - start.y) * i / 12));
    }
    // The toolkit sends the window the next position of a drag only once the
    // window has answered the last one, and the engine shows the page a drag
    // on the moves that follow: the pointer steps between a point beside the
    // target and the target until the page has seen both in turn, so the
    // window's answer to the first is in before the release at the second.
    const pageSaw = (x, y) => until(async () => {
      const over = await host.execute('return window.__over || null;');
      return over && Math.abs(over[0] - (x - origin.x)) <= 1 && Math.abs(over[1] - (y - origin.y)) <= 1;
    }, `the page seeing the drag at ${x},${y}`, 500).then(() => true, () => false);
    const beside = { x: target.x + 3, y: target.y + 3 };
    for (let round = 0; ; round++) {
      if (round > 40) throw new Error('the page did not see the drag: ' + said.slice(from).join(', '));
      xdo('mousemove', beside.x, beside.y);
      if (!(await pageSaw(beside.x, beside.y))) continue;
      xdo('mousemove', target.x, target.y);
      if (await pageSaw(target.x, target.y)) break;
    }
    xdo('mouseup', 1);
    await until(() => saidSince(from, (l) => l === 'end'), 'the drag to end');
  };
  // The drops the page got once the drag has ended on both sides: the source
  // hears of its end only after the window took the drop, and a page round
  // trip after that sees every event the host sent for it.
  const dropsAfter = async (count) => {
    await until(async () => (await host.execute('return window.__dom.length >= arguments[0] && window.__drops.length >= arguments[0];', [count])),
      'the drop at the page');
    return host.execute('return window.__drops;');
  };

  await drag();
  let drops = await dropsAfter(1);
  const dom = await host.execute('return window.__dom;');
  // The pointer's client coordinates at the drop point, measured by the page after the drop.
  const before = await host.execute('return window.__move;');
  xdo('mousemove', target.x + 5, target.y + 5);
  const aside = await pointerSeen(before);
  xdo('mousemove', target.x, target.y);
  const over = await pointerSeen(aside);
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
