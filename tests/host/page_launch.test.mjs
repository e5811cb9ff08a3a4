// The real host's page start-up: started with a document path, the page asks
// the host for its launch path and opens that document; started without one,
// it shows the sample document in the user's documents folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost } from './webdriver.mjs';

const STATE = `return (async () => {
  while (!window._startupPromise) await new Promise((r) => setTimeout(r, 20));
  await window._startupPromise;
  return { text: AppState.text, filePath: AppState.filePath, fileFullPath: AppState.fileFullPath || null,
    fileDirectory: AppState.fileDirectory, host: AppState.host === window.__HOST__,
    sample: typeof DEFAULT_CONTENT === 'string' && AppState.text === DEFAULT_CONTENT,
    documents: await window.__HOST__.path.documentDir().catch(() => null) };
})()`;

test('page start-up on the real host', async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'orvane-launch-'));
  const doc = join(dir, 'launched note.md');
  writeFileSync(doc, '# Launched\n\nfrom the command line\n');
  const cases = [
    { name: 'a document path on the command line takes the launch road', args: [doc],
      check: (s) => {
        assert.equal(s.text, '# Launched\n\nfrom the command line\n');
        assert.equal(s.fileFullPath, doc);
        assert.equal(s.filePath, 'launched note.md');
        assert.equal(s.fileDirectory, dir);
        assert.ok(s.host);
      } },
    { name: 'without a document path: the sample road', args: ['--no-document'],
      check: (s) => {
        assert.ok(s.sample, 'the sample document is shown');
        assert.equal(s.filePath, null);
        // The documents folder, where the host can name one (a test machine may have none).
        assert.equal(s.fileDirectory, s.documents);
      } },
  ];
  try {
    for (const c of cases) {
      await t.test(c.name, async () => {
        const host = await startHost({ args: c.args });
        try {
          await host.waitForLoad();
          c.check(await host.execute(STATE));
        } finally {
          await host.close();
        }
      });
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
