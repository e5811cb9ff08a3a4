// Exports in the real host, driven through WebKitWebDriver: the self-contained
// HTML file rebuilt from the host's served files, the plain text and the
// static page, each
// saved through the native save dialog (answered with xdotool) and checked on
// disk: the file is one page with nothing referred to, the image inside the
// document's folder embedded and the one outside left as a link.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until, answerSaveDialog } from './webdriver.mjs';

const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');
let dir;
before(() => { dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-exports-')); });
after(() => fs.rmSync(dir, { recursive: true, force: true }));

const run = (host, body, args = []) => host.execute(`return (async () => { ${body} })()`, args);

// Resolves once `file` exists with some content.
const waitForFile = (file, ms = 60000) => until(() => fs.existsSync(file) && fs.statSync(file).size > 0, 'the file ' + file, ms);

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
    await answerSaveDialog(target, { title: 'HTMLとして保存', ms: 60000 });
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
    await answerSaveDialog(textTarget, { ms: 60000 });
    await waitForFile(textTarget);
    assert.equal(await run(host, 'return await window.__text;'), 'テキストファイルを保存しました');
    assert.equal(fs.readFileSync(textTarget, 'utf8'), '書き出し\n\n本文です。\n\n・ 項目');

    const pageTarget = path.join(dir, 'page.html');
    await run(host, 'setEditorText("# 静的\\n\\n```js\\nconst a = 1;\\n```\\n"); await render(true); '
      + 'window.__page = exportHTMLFile().then(() => document.getElementById("toast").textContent); return null;');
    await answerSaveDialog(pageTarget, { ms: 60000 });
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
