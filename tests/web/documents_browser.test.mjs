// Document commands on the browser road (no bridge) in Chromium: Save and
// Save As as downloads where the engine has no save picker, writes through
// file handles where it has one (in the file's own line endings, asking before
// overwriting a file another writer changed), Open through the open picker, New, the
// titles, and SVG files turned into drawing blocks by the engine's XML parser.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { startBrowser, untilStarted } from './harness.mjs';

let b;
let page;
before(async () => {
  b = await startBrowser();
  ({ page } = await b.openPage());
  await page.waitForFunction(() => window.AppState && AppState.baseConfig && typeof saveFile === 'function', null, { timeout: 120000 });
  await untilStarted(page);
});
after(async () => { await b?.close(); });

const state = () => page.evaluate(() => ({
  text: typeof getEditorText === 'function' ? getEditorText() : AppState.text,
  filePath: AppState.filePath,
  isModified: AppState.isModified,
  toast: document.getElementById('toast')?.textContent ?? '',
  title: document.title,
  header: document.getElementById('app-title')?.textContent,
}));

const setDocument = (text, fields = {}) => page.evaluate(([t, f]) => {
  if (typeof setEditorText === 'function') setEditorText(t); else AppState.text = t;
  Object.assign(AppState, { filePath: null, fileHandle: null, isModified: true }, f);
  delete window.AnnotationLayer;
}, [text, fields]);

async function download(action) {
  const [dl] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), page.evaluate(action)]);
  return { name: dl.suggestedFilename(), body: fs.readFileSync(await dl.path(), 'utf8') };
}

test('without a save picker, Save and Save As fall back to a download with their toasts', async () => {
  await page.evaluate(() => { window.showSaveFilePicker = undefined; });
  await setDocument('# Draft\n\nbody\n');
  await page.evaluate(() => { window.AnnotationLayer = { getSVGData: () => 'D' }; });
  const saved = await download(() => saveFile());
  assert.deepEqual(saved, { name: 'document.md', body: '# Draft\n\nbody\n<!-- ANNOTATION_DATA:D-->' });
  let s = await state();
  assert.equal(s.toast, '保存しました (ダウンロード)');
  assert.equal(s.isModified, false);

  await setDocument('named\n', { filePath: 'named.md' });
  const savedAs = await download(() => saveFileAs());
  assert.deepEqual(savedAs, { name: 'named.md', body: 'named\n' });
  s = await state();
  assert.equal(s.toast, '別名で保存しました (ダウンロード)');
  assert.equal(s.isModified, true, 'a download is no proof of a saved file for Save As');
});

test('with a save picker, Save writes through the handle it gets and then overwrites', async () => {
  await setDocument('first\n');
  await page.evaluate(() => {
    window.__written = [];
    window.__pickerCalls = [];
    const handle = {
      name: 'picked.md',
      async createWritable() {
        const parts = [];
        return { write: async (blob) => parts.push(await blob.text()), close: async () => window.__written.push(parts.join('')), abort: async () => {} };
      },
    };
    window.showSaveFilePicker = async (options) => { __pickerCalls.push(options); return handle; };
  });
  await page.evaluate(() => saveFile());
  let s = await state();
  assert.deepEqual(await page.evaluate(() => __pickerCalls), [{
    suggestedName: 'document.md', types: [{ description: 'Markdown File', accept: { 'text/markdown': ['.md', '.markdown'] } }],
  }]);
  assert.deepEqual([s.filePath, s.isModified, s.toast, s.title], ['picked.md', false, await page.evaluate(() => t('toast.saved')), 'picked.md - Orvane']);

  await page.evaluate(() => { setEditorText('second\n'); AppState.isModified = true; });
  await page.evaluate(() => saveFile());
  s = await state();
  assert.deepEqual(await page.evaluate(() => __written), ['first\n', 'second\n']);
  assert.equal(await page.evaluate(() => __pickerCalls.length), 1);
  assert.equal(s.toast, '保存しました (上書き)');

  // The user's abort of the picker ends Save As silently.
  await page.evaluate(() => {
    AppState.isModified = true;
    document.getElementById('toast').textContent = '';
    window.showSaveFilePicker = async () => { throw new DOMException('The user aborted a request.', 'AbortError'); };
  });
  await page.evaluate(() => saveFileAs());
  s = await state();
  assert.deepEqual([s.toast, s.isModified, s.filePath], ['', true, 'picked.md']);
});

test('Open through the open picker loads the file with its handle, CRLF as LF', async () => {
  await page.evaluate(() => {
    AppState.isModified = false;
    const file = new File(['a\r\nb\r\n'], 'win.md', { type: 'text/markdown' });
    window.__openHandle = { name: 'win.md', getFile: async () => file };
    window.showOpenFilePicker = async () => [__openHandle];
  });
  const idBefore = await page.evaluate(() => AppState.documentId);
  await page.evaluate(() => openFile());
  const s = await state();
  assert.deepEqual([s.text, s.filePath, s.isModified], ['a\nb\n', 'win.md', false]);
  assert.equal(await page.evaluate(() => AppState.fileHandle === __openHandle && AppState.text), 'a\nb\n');
  assert.notEqual(await page.evaluate(() => AppState.documentId), idBefore);
  assert.equal(s.title, 'win.md - Orvane');
});

test('Save through an open file handle keeps the file\'s CRLF and asks before overwriting another writer\'s text', async () => {
  await page.evaluate(() => {
    AppState.isModified = false;
    window.__disk = { text: 'a\r\nb\r\n', writes: 0 };
    window.__openHandle = {
      name: 'shared.md',
      getFile: async () => new File([__disk.text], 'shared.md', { type: 'text/markdown' }),
      async createWritable() {
        const parts = [];
        return { write: async (blob) => parts.push(await blob.text()),
          close: async () => { __disk.text = parts.join(''); __disk.writes++; }, abort: async () => {} };
      },
    };
    window.showOpenFilePicker = async () => [__openHandle];
    window.showSaveFilePicker = async () => { throw new Error('no picker for an own file'); };
  });
  await page.evaluate(() => openFile());
  await page.evaluate(() => { setEditorText('a\nB\n'); AppState.isModified = true; });
  await page.evaluate(() => saveFile());
  assert.deepEqual(await page.evaluate(() => [__disk.text, AppState.isModified]), ['a\r\nB\r\n', false]);

  await page.evaluate(() => { __disk.text = 'theirs\r\n'; setEditorText('mine\n'); AppState.isModified = true; });
  const ask = async (choice) => {
    const saving = page.evaluate(() => saveFile());
    await page.click(`dialog.choice-dialog button[data-choice="${choice}"]`);
    return saving;
  };
  assert.equal(await ask('cancel'), false);
  assert.deepEqual(await page.evaluate(() => [__disk.text, getEditorText(), AppState.isModified]), ['theirs\r\n', 'mine\n', true]);
  assert.equal(await ask('overwrite'), true);
  assert.deepEqual(await page.evaluate(() => [__disk.text, AppState.isModified, __disk.writes]), ['mine\r\n', false, 2]);
});

test('New asks before discarding edits; it keeps the folder and clears the file', async () => {
  await setDocument('unsaved work\n', { filePath: 'w.md', fileDirectory: 'FOLDER' });
  await page.evaluate(() => { window.confirm = () => false; newFile(); });
  let s = await state();
  assert.deepEqual([s.text, s.filePath], ['unsaved work\n', 'w.md']);

  await page.evaluate(() => { window.confirm = () => true; newFile(); });
  s = await state();
  assert.deepEqual([s.text, s.filePath, s.isModified, s.header], ['', null, false, 'Orvane']);
  assert.equal(await page.evaluate(() => AppState.fileDirectory), 'FOLDER');
  assert.equal(s.toast, await page.evaluate(() => t('toast.newFile')));
  if (await page.evaluate(() => typeof execUndo === 'function')) {
    await page.evaluate(() => execUndo());
    assert.equal((await state()).text, 'unsaved work\n', 'New is one undoable step');
  }
});

test('formatSVGAsCodeBlock sizes the drawing to the paper and records it', async () => {
  const attrs = (svg) => page.evaluate(async (text) => {
    const out = await formatSVGAsCodeBlock(text, false);
    const el = new DOMParser().parseFromString(out, 'image/svg+xml').documentElement;
    return Object.fromEntries([...el.attributes].map((a) => [a.name, a.value]));
  }, svg);
  const NS = 'xmlns="http://www.w3.org/2000/svg"';
  const paper = (w, h) => ({ 'data-paper-width': w, 'data-paper-height': h, 'data-paper-zoom': '100', 'data-paper-x': '0', 'data-paper-y': '0' });
  const cases = [
    [`<svg ${NS} width="1640" height="600"/>`, { xmlns: 'http://www.w3.org/2000/svg', width: '820', height: '300', viewBox: '0 0 1640 600', ...paper('1640', '600') }],
    [`<svg ${NS}/>`, { xmlns: 'http://www.w3.org/2000/svg', width: '820', height: '600', viewBox: '0 0 820 600', ...paper('820', '600') }],
    [`<svg ${NS} width="100%"/>`, { xmlns: 'http://www.w3.org/2000/svg', width: '100%' }],
    [`<svg ${NS} width="100%" viewBox="0 0 400 300"/>`, { xmlns: 'http://www.w3.org/2000/svg', width: '100%', viewBox: '0 0 400 300', ...paper('400', '300') }],
    [`<svg ${NS} viewBox="0,0,1000,1000"/>`, { xmlns: 'http://www.w3.org/2000/svg', viewBox: '0,0,1000,1000', width: '600', height: '600', ...paper('1000', '1000') }],
    [`<svg ${NS} width="200"/>`, { xmlns: 'http://www.w3.org/2000/svg', width: '200', ...paper('200', '200') }],
    [`<svg ${NS} width="12.5px" height="10" data-paper-zoom="150"/>`, { xmlns: 'http://www.w3.org/2000/svg', width: '12.5px', height: '10', ...paper('12.5', '10'), 'data-paper-zoom': '150' }],
  ];
  for (const [svg, expected] of cases) assert.deepEqual(await attrs(svg), expected, svg);

  const wrapped = await page.evaluate(() => formatSVGAsCodeBlock('no drawing here'));
  assert.equal(wrapped, '```svg\nno drawing here\n```');
  const broken = `<svg ${NS} width="10"><g></svg>`;
  assert.equal(await page.evaluate((t) => formatSVGAsCodeBlock(t, false), broken), broken, 'a malformed file is kept as it was');

  await page.evaluate(() => { AppState.config.previewWidth = 1000; });
  assert.equal((await attrs(`<svg ${NS} width="2000" height="500"/>`)).width, '1000');
  await page.evaluate(() => { AppState.config.previewWidth = 820; });
});

test('the titles follow the document name', async () => {
  await page.evaluate(() => { AppState.filePath = 'report.md'; updateTitle(); });
  let s = await state();
  assert.deepEqual([s.title, s.header], ['report.md - Orvane', 'report.md']);
  await page.evaluate(() => { AppState.filePath = null; updateTitle(); });
  s = await state();
  assert.deepEqual([s.title, s.header], ['Orvane (Offline)', 'Orvane']);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('svg-mode-badge')).display), 'none');
});

test('the outline marks the last heading reached 100 px below the preview\'s scroll position', async () => {
  const marks = await page.evaluate(() => {
    AppState.viewMode = 'split';
    if (typeof applyViewMode === 'function') applyViewMode();
    const pane = document.getElementById('preview-pane');
    const preview = document.getElementById('preview');
    const list = document.getElementById('outline-content');
    const saved = [preview.innerHTML, list.innerHTML];
    const h = 'style="margin:0;height:40px;overflow:hidden"';
    preview.innerHTML = `<div style="height:300px"></div><h1 id="h-a" ${h}>A</h1><div style="height:600px"></div>`
      + `<h2 id="h-b" ${h}>B</h2><h3 ${h}>no id</h3><div style="height:3000px"></div>`;
    list.innerHTML = '<div class="outline-item" data-heading-id="h-a"></div><div class="outline-item" data-heading-id="h-b"></div>';
    const contentTop = (el) => el.getBoundingClientRect().top - pane.getBoundingClientRect().top + pane.scrollTop;
    const active = () => [...list.querySelectorAll('.outline-item.active')].map((i) => i.dataset.headingId).join(',');
    const at = (scrollTop) => { pane.scrollTop = scrollTop; updateActiveOutlineItem(); return active(); };
    const b = contentTop(document.getElementById('h-b'));
    const a = contentTop(document.getElementById('h-a'));
    const out = { exact: at(b - 100), past: at(b - 101) };
    window.outlineClickScrolling = true;
    out.duringClick = at(b - 100);
    window.outlineClickScrolling = false;
    out.above = at(a - 101);
    [preview.innerHTML, list.innerHTML] = saved;
    return out;
  });
  assert.deepEqual(marks, { exact: 'h-b', past: 'h-a', duringClick: 'h-a', above: '' });
});

test('the tab guard counts an open preview edit with a change as unsaved work', async () => {
  const other = await b.openPage();
  const tab = other.page;
  await untilStarted(tab);
  await tab.evaluate(async () => {
    setEditorText('# Guard\n\nA line\n');
    AppState.isModified = false;
    await render(true);
  });
  const guarded = async () => {
    const seen = new Promise((resolve) => {
      const onDialog = (d) => { tab.off('dialog', onDialog); resolve(d.type()); d.dismiss(); };
      tab.on('dialog', onDialog);
      setTimeout(() => { tab.off('dialog', onDialog); resolve(null); }, 3000);
    });
    // The page must have had a user gesture for the engine to ask.
    await tab.close({ runBeforeUnload: true });
    return seen;
  };
  await tab.dblclick('#preview p');
  await tab.waitForFunction(() => PreviewInlineEdit.isEditing && document.activeElement === PreviewInlineEdit.editTargetElement);
  await tab.keyboard.press('End');
  await tab.keyboard.type(' more');
  await tab.waitForFunction(() => PreviewInlineEdit.editTargetElement.textContent.endsWith('more'));
  assert.equal(await tab.evaluate(() => AppState.isModified), false, 'only the open edit holds the change');
  assert.equal(await guarded(), 'beforeunload');
  await other.context.close().catch(() => {});
});
