// Round trip in the real host: real-world Markdown files (the README and
// change-log files shipped inside the installed npm packages), each opened
// and saved unchanged, come back byte-identical apart from CRLF becoming LF.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, ROOT } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function npmMarkdownFiles(limit) {
  const root = path.join(ROOT, 'node_modules');
  const found = [];
  for (const name of fs.readdirSync(root).sort()) {
    const dirs = name.startsWith('@') ? fs.readdirSync(path.join(root, name)).map((n) => path.join(name, n)) : [name];
    for (const d of dirs) {
      for (const f of ['README.md', 'readme.md', 'CHANGELOG.md', 'HISTORY.md']) {
        const p = path.join(root, d, f);
        if (fs.existsSync(p) && fs.statSync(p).size < 512 * 1024) found.push(p);
      }
    }
  }
  return found.slice(0, limit);
}

test('npm Markdown files survive open and save byte for byte (CRLF as LF)', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-roundtrip-'));
  const files = npmMarkdownFiles(30);
  assert.ok(files.length >= 20);
  const host = await startHost();
  try {
    await host.waitForLoad();
    for (let i = 0; i < 600 && !(await host.execute('return !!(window.AppState && AppState.fileDirectory && typeof saveFile === "function")')); i++) await sleep(50);
    for (const [i, source] of files.entries()) {
      const original = fs.readFileSync(source);
      const copy = path.join(dir, `${i}-${path.basename(source)}`);
      fs.writeFileSync(copy, original);
      await host.execute('return (async () => { await openFileByPath(arguments[0]); await saveFile(); })()', [copy]);
      const expected = original.toString('utf8').replace(/^\uFEFF/, '').replace(/\r\n?/g, '\n');
      assert.equal(fs.readFileSync(copy, 'utf8'), expected, source);
    }
  } finally {
    await host.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
