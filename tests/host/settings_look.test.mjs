// The look of the real host in both themes: the built-in themes load from the
// embedded files, the page is drawn light and dark, and the settings dialog
// opens over it. Screenshots are kept under build/test-output/host/ for a look
// by eye (settings-dialog.png, page-light.png, page-dark.png).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, until, ROOT } from './webdriver.mjs';

const SHOTS = path.join(ROOT, 'build', 'test-output', 'host');
const DOC = [
  '# Settings and themes', '', 'Text with a [link](https://example.com) and `inline code`.', '',
  '> A quoted line.', '', '| Name | Value |', '|---|--:|', '| alpha | 1 |', '| beta | 2 |', '',
  '```js', 'const answer = 42;', 'console.log(answer);', '```', '', '- [ ] a task', '- an item', '',
].join('\n');

const run = (host, body, args = []) => host.execute(`return (async () => { ${body} })()`, args);

async function shoot(host, name) {
  const png = Buffer.from(await host.raw('GET', '/screenshot'), 'base64');
  fs.writeFileSync(path.join(SHOTS, name), png);
  return png.length;
}

test('the host draws the page light and dark and opens the settings dialog over it', async () => {
  fs.mkdirSync(SHOTS, { recursive: true });
  const host = await startHost();
  try {
    await host.untilStarted();
    await until(() => run(host, 'return Object.keys(AppState.bundledThemes).join() === "light,dark"'), 'the built-in themes');
    await run(host, `
      AppState.viewMode = 'split';
      applyViewMode();
      setEditorText(arguments[0]);
      await render(true);`, [DOC]);
    const light = await run(host, `return { bg: getComputedStyle(document.documentElement).getPropertyValue('--bg').trim(),
      theme: document.getElementById('dynamic-theme').textContent.includes('--table-zebra'), dark: document.body.classList.contains('dark-theme') }`);
    assert.deepEqual(light, { bg: '#ffffff', theme: true, dark: false });
    assert.ok(await shoot(host, 'page-light.png') > 1000);

    await run(host, `
      for (const c of [AppState.config, AppState.baseConfig]) { c.appTheme = 'dark'; c.syntaxTheme = 'prism-okaidia'; }
      applyAppTheme();
      await applySyntaxTheme();`);
    const dark = await run(host, `return { bg: getComputedStyle(document.documentElement).getPropertyValue('--bg').trim(),
      dark: document.body.classList.contains('dark-theme'), th: getComputedStyle(document.querySelector('#preview th')).backgroundColor }`);
    assert.deepEqual(dark, { bg: '#1e1e1e', dark: true, th: 'rgb(45, 45, 48)' });
    assert.ok(await shoot(host, 'page-dark.png') > 1000);

    await run(host, `
      for (const c of [AppState.config, AppState.baseConfig]) c.appTheme = 'light';
      applyAppTheme();
      openConfig();
      document.querySelector('.cfg-tab-btn[data-tab="other"]').click();`);
    assert.equal(await run(host, 'return document.getElementById("dialog-config").open'), true);
    assert.ok(await shoot(host, 'settings-dialog.png') > 1000);
    await run(host, 'cancelConfig();');
  } finally {
    await host.close();
  }
});
