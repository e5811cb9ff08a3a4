// Settings survive a restart of the real host: a setting written by a feature
// (both copies, then saveSettings) is back after the host starts again with
// the same data folder; the TURN password never reaches the stored record.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { startHost, makeDataDir } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function started(dataDir) {
  const host = await startHost({ dataDir });
  await host.waitForLoad();
  for (let i = 0; i < 600 && !(await host.execute('return !!(window.AppState && AppState.baseConfig)')); i++) await sleep(50);
  return host;
}

test('a saved setting and the view mode come back after a restart', async () => {
  const dataDir = makeDataDir();
  try {
    let host = await started(dataDir);
    await host.execute(`
      for (const c of [AppState.config, AppState.baseConfig]) {
        c.sidebarOutlineWidth = 333;
        c.collab = { signalingUrl: 'ws://127.0.0.1:4444', turnUrl: '', turnUsername: 'me', turnCredential: 'pw' };
      }
      AppState.viewMode = 'split';
      saveSettings();
      return null;`);
    await host.closeWindow().catch(() => {});
    await host.close();

    host = await started(dataDir);
    try {
      const back = await host.execute(`return { width: AppState.config.sidebarOutlineWidth, collab: AppState.config.collab,
        viewMode: AppState.viewMode, stored: localStorage.getItem('orvane_config') }`);
      assert.equal(back.width, 333);
      assert.equal(back.viewMode, 'split');
      assert.deepEqual(back.collab, { signalingUrl: 'ws://127.0.0.1:4444', turnUrl: '', turnUsername: 'me', turnCredential: '' });
      assert.doesNotMatch(back.stored, /"pw"/);
    } finally {
      await host.close();
    }
  } finally {
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
});
