// Exports in the real host, driven through WebKitWebDriver: the self-contained
// HTML file rebuilt from the host's served files, the plain text and the
// static page, each
// saved through the native save dialog (answered with xdotool) and checked on
// disk: the file is one page with nothing referred to, the image inside the
// document's folder embedded and the one outside left as a link.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until } from './webdriver.mjs';

const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let dir;
before(() => { dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-exports-')); });
after(() => fs.rmSync(dir, { recursive: true, force: true }));

const run = (host, body, args = []) => host.execute(`return (async () => { ${body} })()`, args);

const dialogs = (title) => {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^' + title + '$']).toString().trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
};

// Answers the native save dialog titled `title` with `target`; the keys go
// again while the dialog stays open (its name field may not be ready at once).
async function answerSaveDialog(title, target) {
  await until(() => dialogs(title).length, 'the save dialog', 60000);
  await until(async () => {
    const [id] = dialogs(title);
    if (!id) return true;
    try {
      execFileSync('xdotool', ['windowfocus', '--sync', id], { stdio: 'ignore' });
      execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+a'], { stdio: 'ignore' });
      execFileSync('xdotool', ['type', '--delay', '5', target], { stdio: 'ignore' });
      execFileSync('xdotool', ['key', 'Return'], { stdio: 'ignore' });
    } catch {
      return false;
    }
    return until(() => !dialogs(title).includes(id), 'the save dialog to close', 2000).then(() => true, () => false);
  }, 'the save dialog to take the name', 60000);
}

async function waitForFile(file, ms = 60000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (fs.existsSync(file) && fs.statSync(file).size > 0) return;
    await sleep(200);
  }
  throw new Error('timed out waiting for ' + file);
}

test('the self-contained file, the plain text and the static page, saved through the host save dialog', async () => {
  const docDir = path.join(dir, 'doc');
  fs.mkdirSync(path.join(docDir, 'image'), { recursive: true });
  fs.writeFileSync(path.join(docDir, 'image', 'pic.png'), PNG);
  fs.writeFileSync(path.join(dir, 'outside.png'), PNG);
  const doc = path.join(docDir, 'note.md');
  fs.writeFileSync(doc, '# 書き出し\n\n本文です。\n\n![in](image/pic.png)\n\n![out](../outside.png)\n\n- 項目\n');
  const host = await startHost({ args: [doc] });
  try {
    await host.untilStarted();
    await until(() => run(host, 'return AppState.filePath === "note.md" && !!document.querySelector("#preview h1")'), 'the document', 30000);

    const target = path.join(dir, 'out.html');
    await run(host, 'window.__exported = ExportStandalone.run().then(() => document.getElementById("toast").textContent); return null;');
    await answerSaveDialog('HTMLとして保存', target);
    await waitForFile(target);
    const toast = await run(host, 'return await window.__exported;');
    const html = fs.readFileSync(target, 'utf8');
    assert.ok(html.startsWith('<!DOCTYPE html>'));
    assert.doesNotMatch(html, /<link\b[^>]*rel="stylesheet"/);
    assert.doesNotMatch(html, /<script\b[^>]*\bsrc="(?!data:)[^"]*"[^>]*><\/script>/);
    assert.match(html, /<script type="application\/json" id="locale-data">\n\{\n"ja": /);
    const embedded = /<script id="embedded-markdown" type="text\/plain">([A-Za-z0-9+/=]+)<\/script>\n<\/body>/.exec(html);
    assert.ok(embedded, 'the document is embedded before the last </body>');
    const text = decodeURIComponent(Buffer.from(embedded[1], 'base64').toString('latin1'));
    assert.ok(text.includes('![in](data:image/png;base64,' + PNG.toString('base64') + ')'), 'the image inside the folder is embedded');
    assert.ok(text.includes('![out](../outside.png)'), 'the image outside stays a link');
    assert.match(toast, /\.\.\/outside\.png/);

    const textTarget = path.join(dir, 'out.txt');
    await run(host, 'window.__text = exportTextToFile().then(() => document.getElementById("toast").textContent); return null;');
    await answerSaveDialog('Save', textTarget);
    await waitForFile(textTarget);
    assert.equal(await run(host, 'return await window.__text;'), 'テキストファイルを保存しました');
    assert.equal(fs.readFileSync(textTarget, 'utf8'), '書き出し\n\n本文です。\n\n・ 項目');

    const pageTarget = path.join(dir, 'page.html');
    await run(host, 'setEditorText("# 静的\\n\\n```js\\nconst a = 1;\\n```\\n"); await render(true); '
      + 'window.__page = exportHTMLFile().then(() => document.getElementById("toast").textContent); return null;');
    await answerSaveDialog('Save', pageTarget);
    await waitForFile(pageTarget);
    assert.match(await run(host, 'return await window.__page;'), /^HTMLファイル\("export_\d{8}_\d{6}\.html"\)をエクスポートしました$/);
    const page = fs.readFileSync(pageTarget, 'utf8');
    assert.match(page, /<div id="preview" class="md-preview playing-sequence"><h1[^>]*>静的<\/h1>/);
    assert.match(page, /const a = 1;/);
    assert.doesNotMatch(page, /class="[^"]*\b(copy-btn|code-controls|language-label)\b/);
  } finally {
    await host.close();
  }
});
