// Documents in the real host, driven through WebKitWebDriver, with real files
// in a temporary folder: the launch path opens, edits are saved (bytes checked
// on disk), Save As goes through the native dialog (answered with xdotool),
// the 10 MiB limit holds, and an SVG file opens as one drawing and saves back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { answerSaveDialog, startHost, until } from './webdriver.mjs';

const LIMIT = 10 * 1024 * 1024;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let dir;
before(() => { dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-docs-')); });
after(() => fs.rmSync(dir, { recursive: true, force: true }));

// Runs an async function body in the page and returns its result.
const run = (host, body, args = []) => host.execute(`return (async () => { ${body} })()`, args);

// The same for work that may outlast one WebDriver request: started, then polled.
async function runLong(host, body, args = []) {
  await host.execute(`window.__long = null; (async () => { ${body} })().then((v) => { window.__long = { v }; },
    (e) => { window.__long = { e: String(e) }; }); return null;`, args);
  for (;;) {
    const done = await host.execute('return window.__long');
    if (done) { if ('e' in done) throw new Error(done.e); return done.v; }
    await sleep(200);
  }
}

async function started(args) {
  const host = await startHost({ args });
  await host.waitForLoad();
  await until(() => run(host, 'return !!(window.AppState && AppState.baseConfig && typeof saveFile === "function" && AppState.fileDirectory)'),
    'the page to bind its document', 30000);
  await host.untilStarted();
  return host;
}

const docState = (host) => run(host, `return {
  text: getEditorText(), filePath: AppState.filePath, fileFullPath: AppState.fileFullPath || null,
  documentId: AppState.documentId, isModified: AppState.isModified, isSvgMode: !!AppState.isSvgMode,
  title: document.title, toast: document.getElementById('toast').textContent };`);

async function waitFor(check, what, ms = 15000) {
  const end = Date.now() + ms;
  while (Date.now() < end) { if (check()) return; await sleep(100); }
  throw new Error('timed out waiting for ' + what);
}

test('a Markdown document: launch, edit, save, save as, and the 10 MiB limit', async () => {
  const doc = path.join(dir, 'note.md');
  fs.writeFileSync(doc, '# Note\r\n\r\nfirst line\r\n');
  const host = await started([doc]);
  try {
    let s = await docState(host);
    assert.deepEqual([s.text, s.filePath, s.fileFullPath, s.isModified], ['# Note\n\nfirst line\n', 'note.md', doc, false]);
    assert.equal(await host.title(), 'note.md - Orvane');

    await run(host, 'setEditorText(arguments[0]); await saveFile();', ['# Note\n\nedited line\n']);
    assert.equal(fs.readFileSync(doc, 'utf8'), '# Note\r\n\r\nedited line\r\n', 'the file keeps its CRLF');
    s = await docState(host);
    assert.equal(s.isModified, false);

    // The 10 MiB limit, on files read through the host.
    const exact = path.join(dir, 'exact.md');
    const over = path.join(dir, 'over.md');
    const lines = ('x'.repeat(1023) + '\n').repeat(LIMIT / 1024);
    fs.writeFileSync(exact, '<!--\n' + lines.slice(0, LIMIT - 9) + '\n-->');
    fs.writeFileSync(over, 'y' + fs.readFileSync(exact, 'utf8'));
    assert.equal(fs.statSync(exact).size, LIMIT);
    await runLong(host, 'await openFileByPath(arguments[0]);', [exact]);
    assert.deepEqual(await run(host, 'return [AppState.filePath, getEditorText().length]'), ['exact.md', LIMIT]);

    await runLong(host, 'await openFileByPath(arguments[0]); setEditorText("kept\\n");', [doc]);
    const beforeRefusal = await docState(host);
    await runLong(host, 'await openFileByPath(arguments[0]);', [over]);
    s = await docState(host);
    assert.match(s.toast, /over\.md/);
    for (const k of ['text', 'filePath', 'fileFullPath', 'documentId', 'isModified', 'title']) assert.deepEqual(s[k], beforeRefusal[k], k);
    await run(host, 'await saveFile();');
    assert.equal(fs.readFileSync(doc, 'utf8'), 'kept\r\n');
    assert.equal(fs.statSync(over).size, LIMIT + 1);

    // Save As through the native dialog.
    const target = path.join(dir, 'copy.md');
    await run(host, 'setEditorText("copied\\n"); window.__saveAsDone = saveFileAs().then(() => true); return null;');
    await answerSaveDialog(target);
    await waitFor(() => fs.existsSync(target), 'the Save As file');
    await run(host, 'return await window.__saveAsDone;');
    assert.equal(fs.readFileSync(target, 'utf8'), 'copied\r\n', 'a copy keeps the document\'s line endings');
    assert.equal(fs.readFileSync(doc, 'utf8'), 'kept\r\n');
    s = await docState(host);
    assert.deepEqual([s.filePath, s.fileFullPath, s.isModified], ['copy.md', target, false]);
    assert.equal(await host.title(), 'copy.md - Orvane');
  } finally {
    await host.close();
  }
});

test('an SVG file opens as one drawing in SVG mode and saves back as the SVG', async () => {
  const pic = path.join(dir, 'pic.svg');
  fs.writeFileSync(pic, '<svg xmlns="http://www.w3.org/2000/svg" width="1640" height="600"><rect width="10" height="10"/></svg>');
  const host = await started([pic]);
  try {
    const s = await docState(host);
    assert.equal(s.isSvgMode, true);
    assert.match(s.text, /^```svg\n<svg [^>]*width="820"[^>]*>/);
    assert.equal(await host.title(), '[SVGモード] pic.svg - Orvane');
    await run(host, 'await saveFile();');
    const saved = fs.readFileSync(pic, 'utf8');
    assert.equal(saved, s.text.slice('```svg\n'.length, -'\n```'.length));
    assert.match(saved, /data-paper-width="1640"/);
    assert.match(saved, /<rect width="10" height="10"\/>/);
  } finally {
    await host.close();
  }
});
