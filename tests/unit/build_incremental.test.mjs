// A second `make build` with nothing changed redoes nothing: no library is
// copied again, nothing is re-bundled, re-embedded or relinked (the outputs
// keep their modification times). Skipped where the tree was never built.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, statSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const ROOT = fileURLToPath(new URL('../../', import.meta.url));
const OUTPUTS = ['build/orvane', 'build/cmake/CMakeCache.txt', 'build/cmake/gen/front_files.cpp', 'build/cmake/gen/front_files.bin',
  'src/lib/core.bundle.js', 'src/lib/.vendored', 'src/lib/dompurify/purify.js', 'src/lib/prism/prism-core.min.js'];
const built = existsSync(new URL('../../build/orvane', import.meta.url));

const make = () => execFileSync('make', ['--no-print-directory', '-s', 'build'], { cwd: ROOT, stdio: ['ignore', 'pipe', 'pipe'], timeout: 600000 }).toString();
const mtimes = () => Object.fromEntries(OUTPUTS.filter((p) => existsSync(ROOT + p)).map((p) => [p, statSync(ROOT + p).mtimeMs]));

test('a second make build with nothing changed leaves every build output untouched', { skip: !built && 'not built' }, () => {
  make(); // brings the tree up to date, whatever changed before
  const before = mtimes();
  assert.ok(Object.keys(before).length >= 6, 'the outputs exist');
  const output = make();
  assert.deepEqual(mtimes(), before);
  assert.doesNotMatch(output, /vendor: .* copied|Linking|Generating/, 'nothing was redone');
});

test('make run without a display says so before it builds anything', { skip: !built && 'not built' }, () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const before = mtimes();
  let failure;
  try {
    execFileSync('make', ['--no-print-directory', 'run'], { cwd: ROOT, env, stdio: ['ignore', 'pipe', 'pipe'], timeout: 600000 });
  } catch (e) {
    failure = e;
  }
  assert.ok(failure, 'make run fails without a display');
  assert.match(failure.stderr.toString(), /no display/);
  assert.equal(failure.stdout.toString(), '', 'no build step ran first');
  assert.deepEqual(mtimes(), before);
});
