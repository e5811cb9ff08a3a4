// The host serves each embedded file the page asks for at start-up once: what
// the engine fetched ahead of the parser is the response the parser then uses,
// not a second request (each of which would wait on its own round trip).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { rmSync } from 'node:fs';
import { HOST_BINARY, makeDataDir } from './webdriver.mjs';

// The host's trace of the files it served until the page's load event (then it exits).
function servedAtStart() {
  const dataDir = makeDataDir();
  return new Promise((ok, fail) => {
    const child = spawn(HOST_BINARY, [], {
      env: { ...process.env, ORVANE_DATA_DIR: dataDir, ORVANE_TRACE_FILES: '1', ORVANE_BENCH_EXIT_ON_LOAD: '1' },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 60000);
    child.on('exit', (code) => {
      clearTimeout(timer);
      rmSync(dataDir, { recursive: true, force: true });
      if (code !== 0) fail(new Error('the host ended with ' + code + ': ' + stderr.slice(0, 500)));
      else ok(stderr.split('\n').filter((l) => l.startsWith('orvane-serve ')).map((l) => l.split(' ')[1]));
    });
  });
}

test('each embedded file the page loads at start-up is served once', async () => {
  const served = await servedAtStart();
  assert.ok(served.includes('/js/app.js') && served.includes('/lib/core.bundle.js'), 'the page\'s files are traced');
  const twice = [...new Set(served.filter((path, i) => served.indexOf(path) !== i))];
  assert.deepEqual(twice, []);
});
