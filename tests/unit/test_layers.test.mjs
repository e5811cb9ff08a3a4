// `make test`'s layer runner: a failing layer does not stop the ones after it,
// and the run fails at the end. The runner is given a make that fails one layer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, chmodSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const RUNNER = resolve(dirname(fileURLToPath(import.meta.url)), '../../tools/test_layers.sh');

function runWith(failing) {
  const dir = mkdtempSync(join(tmpdir(), 'layers-'));
  try {
    const log = join(dir, 'log');
    const fake = join(dir, 'make');
    writeFileSync(fake, `#!/bin/sh\nlayer="$2"\necho "$layer" >> "${log}"\n` +
      `case " ${failing.join(' ')} " in *" $layer "*) exit 1;; esac\nexit 0\n`);
    chmodSync(fake, 0o755);
    const out = spawnSync('bash', [RUNNER, 'a', 'b', 'c'], { env: { ...process.env, MAKE: fake }, encoding: 'utf8' });
    return { status: out.status, ran: readFileSync(log, 'utf8').trim().split('\n'), stdout: out.stdout };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('every layer runs and the run fails at the end when one failed', () => {
  const CASES = [
    [[], 0, ['PASS  a', 'PASS  b', 'PASS  c']],
    [['a'], 1, ['FAIL  a', 'PASS  b', 'PASS  c']],
    [['b', 'c'], 1, ['PASS  a', 'FAIL  b', 'FAIL  c']],
  ];
  for (const [failing, status, lines] of CASES) {
    const got = runWith(failing);
    assert.equal(got.status, status, failing.join());
    assert.deepEqual(got.ran, ['a', 'b', 'c']);
    for (const line of lines) assert.match(got.stdout, new RegExp(line), line);
  }
});
