// Round trip in the real host: real-world Markdown files (the README and
// change-log files shipped inside the installed npm packages), each opened
// and saved unchanged, come back byte-identical apart from CRLF becoming LF.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost } from './webdriver.mjs';
import { npmMarkdownFiles } from '../npm_markdown_files.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test('npm Markdown files survive open and save byte for byte (CRLF as LF)', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-roundtrip-'));
  const files = npmMarkdownFiles(30);
  assert.ok(files.length >= 20);
  // Files opened by path alone: the test folder is opened through the host's test switch.
  const host = await startHost({ env: { ORVANE_TEST_FILE_ROOT: dir } });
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
