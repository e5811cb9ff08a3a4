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

// The RGB pixels of page `n` of a PDF, drawn small by poppler (a binary PPM).
function sheetPixels(file, n) {
  const ppm = execFileSync('pdftoppm', ['-r', '30', '-f', String(n), '-l', String(n), '-singlefile', file]);
  const [, w, h] = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString('latin1', 0, 40));
  const start = ppm.length - Number(w) * Number(h) * 3;
  return { count: (test) => { let c = 0; for (let i = start; i < ppm.length; i += 3) if (test(ppm[i], ppm[i + 1], ppm[i + 2])) c++; return c; } };
}

test('the PDF, saved through the host save dialog: its pictures hold the images the asset scheme serves; Cancel writes nothing', async () => {
  const docDir = path.join(dir, 'pdfdoc');
  fs.mkdirSync(path.join(docDir, 'image'), { recursive: true });
  execFileSync('convert', ['-size', '160x100', 'xc:#d02020', path.join(docDir, 'image', 'red.png')]);
  execFileSync('convert', ['-size', '160x100', 'xc:#20a040', path.join(dir, 'green.png')]);
  const doc = path.join(docDir, 'sheets.md');
  fs.writeFileSync(doc, '# 一枚目\n\n![in](image/red.png)\n\n---\n\n# 二枚目\n\n![out](../green.png)\n');
  const host = await startHost({ args: [doc] });
  try {
    await host.untilStarted();
    // The preview shows the images first (plain loads), then the capture asks for them again.
    await until(() => run(host, 'const imgs = [...document.querySelectorAll("#preview img")]; imgs.forEach((i) => { i.loading = "eager"; }); '
      + 'return AppState.filePath === "sheets.md" && imgs.length === 2 && imgs.every((i) => i.complete && i.naturalWidth > 0);'), 'the images', 30000);
    await run(host, 'Object.assign(AppState.config, { pageBreakOnHr: true, pdfFooter: true }); return null;');

    const target = path.join(dir, 'sheets.pdf');
    await run(host, 'window.__pdf = exportPDFAsImage("portrait").then(() => document.getElementById("toast").textContent); return null;');
    await answerSaveDialog(target, { ms: 60000 });
    assert.equal(await run(host, 'return await window.__pdf;'), 'PDFを保存しました');
    await waitForFile(target);
    assert.match(execFileSync('qpdf', ['--check', target]).toString(), /No syntax or stream encoding errors/);
    const info = execFileSync('pdfinfo', [target]).toString();
    assert.match(info, /^Pages:\s+2$/m);
    assert.match(info, /^Page size:\s+595\.28 x 841\.89 pts/m);
    const images = execFileSync('pdfimages', ['-list', target]).toString().split('\n').slice(2).filter(Boolean);
    assert.deepEqual(images.map((l) => l.trim().split(/\s+/)[0]), ['1', '2'], 'one picture per sheet');
    assert.deepEqual(execFileSync('pdftotext', [target, '-']).toString().split('\f').slice(0, -1).map((s) => s.trim()), ['1', '2']);
    const red = (r, g, b) => r > 170 && g < 80 && b < 80;
    const green = (r, g, b) => g > 130 && r < 80 && b < 110;
    const [first, second] = [sheetPixels(target, 1), sheetPixels(target, 2)];
    assert.ok(first.count(red) > 100, 'the image inside the folder is on the first sheet');
    assert.ok(second.count(green) > 100, 'the image outside the folder is on the second sheet');

    const cancelled = path.join(dir, 'cancelled.pdf');
    const before = await run(host, 'return document.getElementById("preview").innerHTML;');
    await run(host, 'window.__pdf = exportPDFAsImage("landscape").then(() => document.getElementById("toast").textContent); return null;');
    await answerSaveDialog(cancelled, { ms: 60000 });
    await until(() => run(host, 'return document.getElementById("dialog-progress").open;'), 'the progress dialog', 30000);
    const button = await host.raw('POST', '/element', { using: 'css selector', value: '#btn-cancel-pdf' });
    await host.raw('POST', `/element/${Object.values(button)[0]}/click`, {});
    assert.equal(await run(host, 'return await window.__pdf;'), 'PDF出力をキャンセルしました');
    assert.equal(fs.existsSync(cancelled), false, 'no file');
    assert.equal(await run(host, 'return document.getElementById("preview").innerHTML;'), before);
  } finally {
    await host.close();
  }
});

test('a custom drawing tool saved as SVG goes through the host save dialog, its markup sanitised', async () => {
  const host = await startHost();
  try {
    await host.untilStarted();
    const target = path.join(dir, 'logo.svg');
    await run(host, `window.__stamp = SVGCustomToolbar.prototype.saveToolToFile({ id: 'custom_5', label: 'logo', viewBox: '0 0 20 20',
      content: '<rect width="10" height="10" fill="#123456" onclick="alert(1)"/><script>alert(2)</script>' }).then(() => true);
      return null;`);
    await answerSaveDialog(target, { ms: 60000 });
    await waitForFile(target);
    assert.equal(await run(host, 'return await window.__stamp;'), true);
    const text = fs.readFileSync(target, 'utf8');
    assert.match(text, /^<\?xml version="1\.0" encoding="UTF-8"\?>\n<svg [^>]*viewBox="0 0 20 20"[^>]*><rect [^>]*fill="#123456"/);
    assert.doesNotMatch(text, /onclick|<script/);
  } finally {
    await host.close();
  }
});
