// Document commands on the host road, in Chromium with a stand-in bridge:
// open by path, Save writing the editor text and the annotation trailer,
// Save As through the dialog, the 10 MiB limit (also the question before a
// save past it), the question before overwriting a file changed on disk,
// unreadable files, SVG mode, new windows and titles, and a round trip over
// real Markdown files in their own line endings and byte-order mark.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startBrowser, untilStarted } from './harness.mjs';
import { hostDouble } from './host_double.mjs';
import { npmMarkdownFiles } from '../npm_markdown_files.mjs';

const LIMIT = 10 * 1024 * 1024;
// One host window for the whole file (page start-up is the slow part); each
// test works on files of its own and says which document fields it expects.
let b;
let shared;
before(async () => {
  b = await startBrowser();
  shared = await b.openPage({ initScript: hostDouble({ dirs: ['/docs', '/other'] }) });
  await shared.page.waitForFunction(() => window.AppState && AppState.host && typeof loadFile === 'function', null, { timeout: 120000 });
  await shared.page.waitForFunction(() => document.readyState === 'complete', null, { timeout: 120000 });
  await untilStarted(shared.page);
  // Test-side helpers over the double's control object.
  await shared.page.evaluate(() => {
    const enc = new TextEncoder();
    window.__put = (p, text) => __HOST_DOUBLE__.files.set(p, enc.encode(text));
    window.__read = (p) => __HOST_DOUBLE__.readText(p);
    // The file's text with a byte-order mark kept.
    window.__readExact = (p) => new TextDecoder('utf-8', { ignoreBOM: true }).decode(__HOST_DOUBLE__.files.get(p));
    window.__lastCall = (cmd) => __HOST_DOUBLE__.calls.filter((c) => c.cmd === cmd).at(-1)?.args;
    window.__answerSave = (path) => { (__HOST_DOUBLE__.config.dialogAnswers.save ||= []).push(path); };
  });
});
after(async () => { await b?.close(); });

// The shared window with `files` added to its disk and no document modified.
async function hostPage(files = {}) {
  await shared.page.evaluate((entries) => {
    for (const [p, text] of Object.entries(entries)) __put(p, text);
    __HOST_DOUBLE__.calls.length = 0;
    __HOST_DOUBLE__.config.dialogAnswers = {};
    __HOST_DOUBLE__.config.failures = {};
    delete window.AnnotationLayer;
    AppState.isModified = false;
  }, files);
  return { page: shared.page, context: { close: async () => {} } };
}

const docState = (page) => page.evaluate(() => ({
  text: typeof getEditorText === 'function' ? getEditorText() : AppState.text,
  mirror: AppState.text,
  filePath: AppState.filePath,
  fileFullPath: AppState.fileFullPath ?? null,
  fileDirectory: AppState.fileDirectory,
  documentId: AppState.documentId,
  isModified: AppState.isModified,
  toast: document.getElementById('toast')?.textContent ?? '',
  title: document.title,
}));

const typeText = (page, text) => page.evaluate((t) => {
  if (typeof setEditorText === 'function') setEditorText(t); else AppState.text = t;
  AppState.isModified = true;
}, text);

test('open by path, edit, save: the file holds the editor text, read as LF and written in the file\'s CRLF', async () => {
  const { page, context } = await hostPage({ '/docs/note.md': '# Note\r\n\r\nline one\r\nline two\r\n' });
  await page.evaluate(() => openFileByPath('/docs/note.md'));
  let s = await docState(page);
  assert.equal(s.text, '# Note\n\nline one\nline two\n');
  assert.equal(s.mirror, s.text);
  assert.deepEqual([s.filePath, s.fileFullPath, s.fileDirectory], ['note.md', '/docs/note.md', '/docs']);
  assert.equal(s.toast, 'ファイルを開きました: note.md');
  assert.equal(s.title, 'note.md - Orvane');
  assert.equal(await page.evaluate(() => sessionStorage.getItem('lastOpenedFilePath')), '/docs/note.md');
  assert.equal(await page.evaluate(() => __HOST_DOUBLE__.title), 'note.md - Orvane');

  await typeText(page, '# Note\n\nedited\n\n');
  await page.evaluate(() => { window.AnnotationLayer = { getSVGData: () => '<svg data-a="1"></svg>' }; });
  await page.evaluate(() => saveFile());
  s = await docState(page);
  assert.equal(await page.evaluate(() => __read('/docs/note.md')),
    '# Note\r\n\r\nedited\r\n<!-- ANNOTATION_DATA:<svg data-a="1"></svg>-->');
  assert.equal(s.isModified, false);
  assert.equal(s.toast, '保存しました');
  await context.close();
});

test('Save As goes through the dialog and binds the document to the new path', async () => {
  const { page, context } = await hostPage({ '/docs/a.md': 'alpha\n' });
  await page.evaluate(() => openFileByPath('/docs/a.md'));
  await typeText(page, 'alpha beta\n');
  await page.evaluate(() => { __answerSave('/other/b.md'); return saveFileAs(); });
  const s = await docState(page);
  const dialog = await page.evaluate(() => __lastCall('dialog.save'));
  assert.deepEqual(dialog, { defaultPath: 'a.md', filters: [{ name: 'Markdown', extensions: ['md', 'markdown'] }] });
  assert.equal(await page.evaluate(() => __read('/other/b.md')), 'alpha beta\n');
  assert.equal(await page.evaluate(() => __read('/docs/a.md')), 'alpha\n');
  assert.deepEqual([s.filePath, s.fileFullPath, s.fileDirectory, s.isModified], ['b.md', '/other/b.md', '/other', false]);
  assert.equal(s.title, 'b.md - Orvane');

  // A cancelled dialog ends Save silently, and a new document saves where the dialog says.
  await page.evaluate(() => { AppState.isModified = false; });
  await page.evaluate(() => newFile());
  await typeText(page, 'fresh\n');
  await page.evaluate(() => saveFile());
  assert.equal((await docState(page)).isModified, true);
  await page.evaluate(() => { __answerSave('/docs/new.md'); return saveFile(); });
  const n = await docState(page);
  assert.equal(await page.evaluate(() => __lastCall('dialog.save').defaultPath), 'document.md');
  assert.deepEqual([n.filePath, n.fileFullPath, n.fileDirectory, n.isModified], ['new.md', '/docs/new.md', '/docs', false]);
  assert.equal(await page.evaluate(() => __read('/docs/new.md')), 'fresh\n');
  await context.close();
});

test('Open asks before discarding edits and takes the first path the dialog gives', async () => {
  const { page } = await hostPage({ '/docs/one.md': 'one\n', '/docs/two.md': 'two\n' });
  await page.evaluate(() => openFileByPath('/docs/one.md'));
  await typeText(page, 'one, edited\n');
  await page.evaluate(() => {
    (__HOST_DOUBLE__.config.dialogAnswers.open ||= []).push(['/docs/two.md', '/docs/one.md']);
    window.confirm = () => false;
    return openFile();
  });
  assert.equal(await page.evaluate(() => __lastCall('dialog.open')), undefined, 'a cancelled confirmation opens no dialog');
  await page.evaluate(() => { window.confirm = () => true; return openFile(); });
  const s = await docState(page);
  assert.deepEqual(await page.evaluate(() => __lastCall('dialog.open')),
    { multiple: false, filters: [{ name: 'Markdown', extensions: ['md', 'markdown', 'txt'] }] });
  assert.deepEqual([s.text, s.filePath, s.fileFullPath, s.isModified], ['two\n', 'two.md', '/docs/two.md', false]);
  assert.equal(s.toast, await page.evaluate(() => t('toast.fileOpenedWithFile').replace('${fileName}', 'two.md')));
});

test('10 MiB limit: 10,485,760 bytes open, one byte more is refused and nothing changes', async () => {
  const { page, context } = await hostPage({ '/docs/keep.md': 'keep me\n' });
  await page.evaluate((limit) => {
    // A comment block: the limit is about bytes, and it renders cheaply.
    const lines = ('x'.repeat(1023) + '\n').repeat(limit / 1024);
    __put('/docs/exact.md', '<!--\n' + lines.slice(0, limit - 9) + '\n-->');
    __put('/docs/over.md', 'x'.repeat(limit + 1));
    __put('/docs/over-utf8.md', 'é'.repeat(limit / 2) + 'x');
  }, LIMIT);

  await page.evaluate(() => openFileByPath('/docs/exact.md'));
  const exact = await page.evaluate(() => [AppState.filePath, AppState.text.length]);
  assert.deepEqual(exact, ['exact.md', LIMIT]);

  await page.evaluate(() => openFileByPath('/docs/keep.md'));
  await typeText(page, 'keep me, edited\n');
  const before = await docState(page);
  for (const big of ['over.md', 'over-utf8.md']) {
    await page.evaluate((p) => openFileByPath(p), '/docs/' + big);
    const s = await docState(page);
    assert.equal(s.toast, 'ファイルが大きすぎます (>10MB): ' + big);
    for (const k of ['text', 'mirror', 'filePath', 'fileFullPath', 'fileDirectory', 'documentId', 'isModified', 'title']) {
      assert.deepEqual(s[k], before[k], `${big}: ${k}`);
    }
  }
  // Save still writes the open document to its own file, never over the refused one.
  await page.evaluate(() => saveFile());
  assert.equal(await page.evaluate(() => __read('/docs/keep.md')), 'keep me, edited\n');
  assert.equal(await page.evaluate((n) => __read('/docs/over.md').length, LIMIT), LIMIT + 1);
  await context.close();
});

test('an unreadable or failed file names the file and the reason and changes nothing', async () => {
  const { page, context } = await hostPage({ '/docs/keep.md': 'keep\n', '/docs/locked.md': 'secret\n' });
  await page.evaluate(() => openFileByPath('/docs/keep.md'));
  const before = await docState(page);
  await page.evaluate(() => __HOST_DOUBLE__.config.failures['fs.read_text_file'] = 'cannot read /docs/locked.md: Permission denied (os error 13)');
  await page.evaluate(() => openFileByPath('/docs/locked.md'));
  await page.evaluate(() => { __HOST_DOUBLE__.config.failures = {}; });
  let s = await docState(page);
  assert.match(s.toast, /\/docs\/locked\.md/);
  assert.match(s.toast, /Permission denied/);
  assert.deepEqual([s.text, s.filePath, s.fileFullPath, s.documentId], [before.text, before.filePath, before.fileFullPath, before.documentId]);

  // A render that fails after the editor took the file leaves the document
  // bound to that file: Save must not write it over the previous one.
  await page.evaluate(() => {
    __put('/docs/next.md', 'next\n');
    window.__realRender = window.render;
    window.render = () => Promise.reject(new Error('render broke'));
  });
  await page.evaluate(() => openFileByPath('/docs/next.md'));
  await page.evaluate(() => { window.render = window.__realRender; });
  s = await docState(page);
  assert.deepEqual([s.text, s.filePath, s.fileFullPath], ['next\n', 'next.md', '/docs/next.md']);
  await page.evaluate(() => saveFile());
  assert.equal(await page.evaluate(() => __read('/docs/keep.md')), 'keep\n');
  await page.evaluate(() => openFileByPath('/docs/keep.md'));

  // A failed write keeps the document modified and says why.
  await typeText(page, 'keep, edited\n');
  await page.evaluate(() => __HOST_DOUBLE__.config.failures['fs.write_text_file'] = 'cannot write /docs/keep.md: Permission denied (os error 13)');
  await page.evaluate(() => saveFile());
  s = await docState(page);
  assert.equal(s.isModified, true);
  assert.match(s.toast, /Permission denied/);
  assert.equal(await page.evaluate(() => __read('/docs/keep.md')), 'keep\n');
  await context.close();
});

test('New Window asks the host for a window labelled win_ and the time', async () => {
  const { page, context } = await hostPage();
  const t0 = Date.now();
  await page.evaluate(() => newWindow());
  const [win] = await page.evaluate(() => __HOST_DOUBLE__.windows);
  assert.match(win.label, /^win_\d+$/);
  assert.ok(Math.abs(Number(win.label.slice(4)) - t0) < 10000);
  assert.deepEqual([win.url, win.title, win.width, win.height], [undefined, 'Orvane', 1200, 800]);
  await context.close();
});

// Files holding U+2028 or U+2029 are left out: those characters are line
// breaks to the editor, so they would not come back as they were.
const plainLineBreaks = (p) => !/\u2028|\u2029/.test(fs.readFileSync(p, 'utf8'));

// The form a file is written in: CRLF when most of its line breaks were, else LF.
const inMajorityForm = (text) => {
  const all = (text.match(/\n/g) || []).length;
  const crlf = (text.match(/\r\n/g) || []).length;
  const lf = text.replace(/\r\n/g, '\n');
  return all > 0 && crlf * 2 > all ? lf.replace(/\n/g, '\r\n') : lf;
};

test('round trip: Markdown files opened and saved unchanged come back byte-identical', async () => {
  const files = npmMarkdownFiles(60, plainLineBreaks);
  assert.ok(files.length >= 20, 'enough real-world Markdown files');
  const { page, context } = await hostPage();
  for (const [i, file] of files.entries()) {
    const original = fs.readFileSync(file).toString('utf8').replace(/\r(?!\n)/g, '\n');
    const at = `/docs/rt${i}.md`;
    const written = await page.evaluate(async ([p, text]) => {
      __put(p, text);
      await openFileByPath(p);
      await saveFile();
      return __read(p);
    }, [at, original]);
    assert.equal(written, inMajorityForm(original), file);
  }
  // Windows-style files, with and without a byte-order mark, and a file of
  // mixed breaks: each keeps its form; an edit changes only its own line.
  const cases = [
    ['crlf', 'a\r\nb\r\n\r\n```\r\ncode\r\n```\r\n', 'a\r\nB\r\n\r\n```\r\ncode\r\n```\r\n'],
    ['bom-crlf', '\uFEFFa\r\nb\r\n', '\uFEFFa\r\nB\r\n'],
    ['bom-lf', '\uFEFFa\nb\n', '\uFEFFa\nB\n'],
    ['lf', 'a\nb\n', 'a\nB\n'],
    ['mostly-crlf', 'a\r\nb\r\nc\n', 'a\r\nB\r\nc\r\n'],
    ['mostly-lf', 'a\nb\nc\r\n', 'a\nB\nc\n'],
  ];
  for (const [name, before, after] of cases) {
    const got = await page.evaluate(async ([p, text]) => {
      __put(p, text);
      await openFileByPath(p);
      await saveFile();
      const unchanged = __readExact(p);
      setEditorText(getEditorText().replace(/^b$/m, 'B'));
      await saveFile();
      return [unchanged, __readExact(p)];
    }, [`/docs/${name}.md`, before]);
    assert.deepEqual(got, [inMajorityForm(before), after], name);
  }
  await context.close();
});

// Starts `saveFile()` in the page, answers the question it asks with the
// button `choice` (a real click) and gives the save's result.
async function saveAnswering(page, choice) {
  const saving = page.evaluate(() => saveFile());
  await page.click(`dialog.choice-dialog button[data-choice="${choice}"]`);
  return saving;
}

test('a save asks before it overwrites a file changed on disk since this window read or wrote it', async () => {
  const { page, context } = await hostPage({ '/docs/shared.md': 'one\n' });
  await page.evaluate(() => openFileByPath('/docs/shared.md'));
  const state = () => page.evaluate(() => [getEditorText(), __read('/docs/shared.md'), AppState.isModified]);
  // Same size, other bytes (another window saved), then another size: each is asked about.
  for (const theirs of ['two\n', 'theirs, longer\n']) {
    await typeText(page, 'mine\n');
    await page.evaluate((t) => __put('/docs/shared.md', t), theirs);
    assert.equal(await saveAnswering(page, 'cancel'), false);
    assert.deepEqual(await state(), ['mine\n', theirs, true]);
    assert.equal(await saveAnswering(page, 'overwrite'), true);
    assert.deepEqual(await state(), ['mine\n', 'mine\n', false]);
  }
  // What this window wrote itself asks nothing; a file that is gone is written again.
  await typeText(page, 'mine again\n');
  assert.equal(await page.evaluate(() => saveFile()), true);
  await page.evaluate(() => __HOST_DOUBLE__.files.delete('/docs/shared.md'));
  await typeText(page, 'back\n');
  assert.equal(await page.evaluate(() => saveFile()), true);
  assert.deepEqual(await state(), ['back\n', 'back\n', false]);
  assert.equal(await page.locator('dialog.choice-dialog').count(), 0);
  await context.close();
});

test('a save past the 10 MiB open limit says so first and can be cancelled', async () => {
  const { page, context } = await hostPage({ '/docs/crlf.md': 'a\r\nb\r\n', '/docs/lf.md': 'a\n', '/docs/bom.md': '\uFEFFa\n' });
  // 10 MiB as LF text, 500 bytes more as the file's CRLF: the written form counts.
  const over = 'x'.repeat(LIMIT - 1000) + 'y\n'.repeat(500);
  await page.evaluate(() => openFileByPath('/docs/crlf.md'));
  await typeText(page, over);
  const saving = page.evaluate(() => saveFile());
  const question = await page.evaluate(() => new Promise((done) => {
    const look = () => { const p = document.querySelector('dialog.choice-dialog[open] p'); if (p) done(p.textContent); else setTimeout(look, 20); };
    look();
  }));
  assert.match(question, /10\.01 MiB.*10 MiB/);
  await page.click('dialog.choice-dialog button[data-choice="cancel"]');
  assert.equal(await saving, false);
  assert.deepEqual(await page.evaluate(() => [__read('/docs/crlf.md'), AppState.isModified]), ['a\r\nb\r\n', true]);
  assert.equal(await saveAnswering(page, 'save'), true);
  assert.deepEqual(await page.evaluate(() => [__HOST_DOUBLE__.files.get('/docs/crlf.md').length, AppState.isModified]), [LIMIT + 500, false]);
  // At the limit nothing is asked; a byte-order mark does not count, as on opening.
  for (const [file, mark] of [['/docs/lf.md', 0], ['/docs/bom.md', 3]]) {
    await page.evaluate((p) => openFileByPath(p), file);
    await typeText(page, over);
    assert.equal(await page.evaluate(() => saveFile()), true, file);
    assert.equal(await page.evaluate((p) => __HOST_DOUBLE__.files.get(p).length, file), LIMIT + mark, file);
  }
  await context.close();
});

test('SVG mode saves the edited drawing block as the SVG file, with its title prefix', async () => {
  const { page, context } = await hostPage();
  await page.evaluate(() => {
    AppState.isSvgMode = true; // stays on for this window: this test runs last
    AppState.fileDirectory = '/docs';
    AppState.filePath = null;
    AppState.fileFullPath = null;
    updateTitle();
  });
  let s = await docState(page);
  assert.equal(s.title, '[SVGモード] Orvane (Offline)');
  assert.equal(await page.evaluate(() => __HOST_DOUBLE__.title), '[SVGモード] Orvane');
  assert.equal(await page.evaluate(() => document.getElementById('app-title').textContent), 'Orvane');

  await typeText(page, '```svg\n<svg id="a"/>\n```\n\n```svg\n<svg id="b"/>\n```\n');
  await page.evaluate(() => {
    window.currentEditingSVG = { svgIndex: 1 };
    window.confirm = () => true;
    __answerSave('/docs/pic.svg');
    return saveFile();
  });
  const dialog = await page.evaluate(() => __lastCall('dialog.save'));
  assert.deepEqual(dialog, { defaultPath: 'diagram.svg', filters: [{ name: 'SVG画像', extensions: ['svg'] }] });
  assert.equal(await page.evaluate(() => __read('/docs/pic.svg')), '<svg id="b"/>');
  s = await docState(page);
  assert.deepEqual([s.filePath, s.fileFullPath, s.isModified, s.title], ['pic.svg', '/docs/pic.svg', false, '[SVGモード] pic.svg - Orvane']);

  // Without a drawing block nothing is written.
  await typeText(page, 'no drawing here\n');
  await page.evaluate(() => { window.currentEditingSVG = null; return saveFile(); });
  assert.equal((await docState(page)).toast, await page.evaluate(() => t('error.svgBlockNotFound')));
  assert.equal(await page.evaluate(() => __read('/docs/pic.svg')), '<svg id="b"/>');
  await context.close();
});

test('a refused file opened over the unsaved sample leaves the folder of the sample', async () => {
  const { page, context } = await b.openPage({ initScript: hostDouble({ dirs: ['/other'] }) });
  try {
    await page.waitForFunction(() => window._startupPromise, null, { timeout: 120000 });
    await page.evaluate(() => window._startupPromise);
    await page.evaluate((limit) => {
      __HOST_DOUBLE__.files.set('/other/big.md', new TextEncoder().encode('x'.repeat(limit + 1)));
    }, LIMIT);
    const before = await docState(page);
    await page.evaluate(() => openFileByPath('/other/big.md'));
    const s = await docState(page);
    assert.match(s.toast, /big\.md/);
    for (const k of ['text', 'filePath', 'fileFullPath', 'fileDirectory', 'documentId']) assert.deepEqual(s[k], before[k], k);
    assert.equal(s.fileDirectory, '/home/user/Documents');
  } finally {
    await context.close();
  }
});
