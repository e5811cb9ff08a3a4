// Folder access and linked Markdown files in Chromium: the relative-link test,
// relative paths resolved on the host road (bridge double) and through a stub
// folder handle on the browser road, the folder grant asked once, a linked
// file opened in a new host window, and the browser hand-off that the new tab
// really takes (at the linked section), while a linked file that is no
// Markdown opens as plain text and one that is not UTF-8 gives one toast.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle } from './harness.mjs';
import { hostDouble } from './host_double.mjs';

let b;
let browserPage;
before(async () => {
  b = await startBrowser();
  browserPage = await b.openPage();
  await untilStarted(browserPage.page);
  // A stub folder tree: folders are objects, files are texts.
  await browserPage.page.evaluate(() => {
    const notFound = () => Object.assign(new Error('not found'), { name: 'NotFoundError' });
    window.__folder = (name, tree) => ({
      kind: 'directory', name,
      async getDirectoryHandle(n) {
        if (!tree[n] || typeof tree[n] !== 'object') throw notFound();
        return __folder(n, tree[n]);
      },
      async getFileHandle(n) {
        if (typeof tree[n] !== 'string' && !(tree[n] instanceof Uint8Array)) throw notFound();
        return { kind: 'file', name: n, getFile: async () => new File([tree[n]], n, { type: 'text/plain' }) };
      },
      async resolve() { return null; },
      async queryPermission() { return 'granted'; },
    });
    window.__root = __folder('root', {
      'pic.png': 'P', 'other doc.md': '# Other\n', 'evil.html': '<script>window.__ran = 1</script>',
      sub: { 'x.md': '# X\n' },
      'long.md': 'para\n\n'.repeat(300) + '## Setup\n\nhere\n' + 'tail\n\n'.repeat(300),
      'latin1.md': new Uint8Array([0x63, 0x61, 0x66, 0xe9, 0x0a]),
    });
  });
});
after(async () => { await b?.close(); });

test('relative Markdown links', async () => {
  const cases = {
    'docs/intro.md': true, './a.MD': true, 'b.markdown': true, '../up.md': true, 'dir\\win.md': true,
    '//host/x.md': false, '#x.md': false, 'mailto:a.md': false, 'C:/docs/a.md': false, 'file.txt': false,
    'http://x.org/a.md': false, 'HTTPS://x.org/a.md': false, 'javascript:alert(1)//.md': false,
    'file:///a/b.md': false, '': false,
  };
  const got = await browserPage.page.evaluate((links) => Object.fromEntries(links.map((l) => [l, isRelativeMdLink(l)])),
    Object.keys(cases));
  assert.deepEqual(got, cases);
});

test('browser road: relative paths resolve inside the granted folder only', async () => {
  const cases = [
    ['pic.png', 'pic.png'], ['sub/x.md', 'x.md'], ['./sub\\x.md', 'x.md'], ['sub//x.md', 'x.md'],
    ['../pic.png', null], ['sub/../pic.png', null], ['none.png', null], ['nosub/x.md', null], ['sub', null], ['', null],
  ];
  const got = await browserPage.page.evaluate(async (paths) => {
    const out = [];
    for (const p of paths) out.push([p, (await resolveRelativePath(__root, p))?.name ?? null]);
    return out;
  }, cases.map(([p]) => p));
  assert.deepEqual(got, cases);
});

test('browser road: the folder grant is asked once; an abort gives false', async () => {
  const { page } = browserPage;
  const result = await page.evaluate(async () => {
    const asked = [];
    const answers = [Object.assign(new Error('aborted'), { name: 'AbortError' }), __root];
    window.showDirectoryPicker = async (options) => {
      asked.push(options.mode);
      const a = answers.shift();
      if (a instanceof Error) throw a;
      return a;
    };
    AppState.fileDirectory = null;
    AppState.fileHandle = null;
    const first = await requestDirectoryAccess();
    const second = await requestDirectoryAccess();
    const third = await requestDirectoryAccess();
    return { first, second, third, asked, same: AppState.fileDirectory === __root };
  });
  assert.deepEqual(result, { first: false, second: true, third: true, asked: ['read', 'read'], same: true });
});

test('browser road: a linked Markdown file is handed to a new tab that opens it; other files show as plain text', async () => {
  const { page, context } = browserPage;
  // The start road takes a hand-off record up to 10 s old; a busy machine may
  // start the tab later, so the clock of both tabs stands still (timers run).
  await context.clock.setFixedTime(await page.evaluate(() => Date.now()));
  await page.evaluate(() => { AppState.fileDirectory = __root; });
  const [tab] = await Promise.all([context.waitForEvent('page'), page.evaluate(() => openLinkedMarkdownFile('other%20doc.md'))]);
  await untilStarted(tab);
  assert.deepEqual(await tab.evaluate(() => [getEditorText(), AppState.filePath]), ['# Other\n', 'other doc.md']);
  assert.equal(await tab.evaluate(() => sessionStorage.getItem('orvane_linkedFile')), null);
  await tab.close();

  const [plain] = await Promise.all([context.waitForEvent('page'), page.evaluate(() => openLinkedMarkdownFile('evil.html'))]);
  await plain.waitForLoadState();
  assert.match(plain.url(), /^blob:/);
  assert.equal(await plain.evaluate(() => [document.contentType, window.__ran].join()), 'text/plain,');
  await plain.close();

  await page.evaluate(() => openLinkedMarkdownFile('missing.md'));
  assert.equal(await page.evaluate(() => document.getElementById('toast').textContent),
    (await page.evaluate(() => t('error.fileNotFoundSys'))) + 'missing.md');

  // A file that is not UTF-8 text: one toast here, no tab.
  const tabs = context.pages().length;
  await page.evaluate(() => openLinkedMarkdownFile('latin1.md'));
  assert.equal(await page.evaluate(() => document.getElementById('toast').textContent),
    await page.evaluate(() => Page.notUtf8TextMessage('latin1.md')));
  assert.equal(context.pages().length, tabs);

  // A link to a section opens the file and goes to that heading.
  const [section] = await Promise.all([context.waitForEvent('page'), page.evaluate(() => openLinkedMarkdownFile('long.md#setup'))]);
  await untilStarted(section);
  assert.match(section.url(), /[?&]fromLink=true#setup$/);
  assert.ok(await settle(section, () => {
    const pane = document.getElementById('preview-pane');
    const heading = document.getElementById('setup');
    if (!pane || !heading || pane.scrollTop === 0) return false;
    return Math.abs(heading.getBoundingClientRect().top - pane.getBoundingClientRect().top) < 40;
  }), 'the preview shows the linked section');
  await section.close();
});

test('host road: relative paths join the document folder; a linked file opens in a new window', async () => {
  const { page } = await b.openPage({ initScript: hostDouble({
    files: { '/docs/sub/doc.md': '# Doc', '/docs/pic.png': [1, 2, 3], '/docs/sub/a/b.png': [4] },
  }) });
  await untilStarted(page);
  const resolved = await page.evaluate(async () => {
    const out = [];
    for (const p of ['../pic.png', './a\\b.png', 'a/b.png', 'gone.png']) {
      const r = await resolveRelativePath('/docs/sub', p);
      const bytes = await r.getFile().then((f) => f.arrayBuffer()).then((a) => a.byteLength, () => 'fails');
      out.push([p, r.path, r.name, bytes]);
    }
    return out;
  });
  assert.deepEqual(resolved, [
    ['../pic.png', '/docs/pic.png', 'pic.png', 3],
    ['./a\\b.png', '/docs/sub/a/b.png', 'b.png', 1],
    ['a/b.png', '/docs/sub/a/b.png', 'b.png', 1],
    ['gone.png', '/docs/sub/gone.png', 'gone.png', 'fails'],
  ]);

  await page.evaluate(async () => {
    await openFileByPath('/docs/sub/doc.md');
    await openLinkedMarkdownFile('../other%20file.md');
  });
  await settle(page, () => __HOST_DOUBLE__.windows.length === 1);
  const [win] = await page.evaluate(() => __HOST_DOUBLE__.windows);
  assert.match(win.label, /^editor-\d+$/);
  assert.deepEqual([win.url, win.title, win.width, win.height],
    ['index.html?filepath=' + encodeURIComponent('/docs/other file.md'), 'Orvane', 1200, 800]);
  assert.equal(await page.evaluate(() => requestDirectoryAccess()), true);
});

test('browser road: images saved through the folder handle never replace a file, the new document neither', async () => {
  const { page } = browserPage;
  const result = await page.evaluate(async () => {
    // A writable stub folder tree; handles keep their identity.
    const notFound = () => Object.assign(new Error('not found'), { name: 'NotFoundError' });
    const folder = (name, tree) => {
      const handles = new Map();
      const self = {
        kind: 'directory', name, tree,
        async getDirectoryHandle(n, o) {
          if (!tree[n] && o && o.create) tree[n] = {};
          if (!tree[n] || typeof tree[n] !== 'object') throw notFound();
          if (!handles.has(n)) handles.set(n, folder(n, tree[n]));
          return handles.get(n);
        },
        async getFileHandle(n, o) {
          if (tree[n] === undefined && o && o.create) tree[n] = '';
          if (typeof tree[n] !== 'string') throw notFound();
          if (!handles.has(n)) {
            handles.set(n, { kind: 'file', name: n, getFile: async () => new File([tree[n]], n),
              createWritable: async () => ({ write: async (d) => { tree[n] = await new Response(d).text(); }, close: async () => {}, abort: async () => {} }) });
          }
          return handles.get(n);
        },
        async resolve(h) { return [...handles.values()].includes(h) ? [h.name] : null; },
        async queryPermission() { return 'granted'; },
      };
      return self;
    };
    const tree = { 'document.md': 'precious' };
    const root = folder('work', tree);
    const picked = [];
    window.showDirectoryPicker = async (o) => { picked.push(o.mode); return root; };
    for (const r of [AppState.config, AppState.baseConfig]) r.imageSaveLocation = 'local';
    AppState.fileHandle = null;
    AppState.filePath = null;
    AppState.fileDirectory = null;
    setEditorText('body');
    Page.editorView().dispatch({ selection: { anchor: 4 } });
    AppState.isModified = true;
    const png = (n) => new File(['PNG' + n], 'shot.png', { type: 'image/png' });
    await insertImageAsBase64(png(1));
    await insertImageAsBase64(png(2));
    for (const r of [AppState.config, AppState.baseConfig]) r.imageSaveLocation = 'document';
    return { tree, picked, text: getEditorText(), filePath: AppState.filePath, modified: AppState.isModified,
      bound: AppState.fileHandle && AppState.fileHandle.name, same: AppState.fileDirectory === root };
  });
  assert.deepEqual(result.tree, {
    'document.md': 'precious', 'document_1.md': 'body', image: { 'shot.png': 'PNG1', 'shot_1.png': 'PNG2' },
  });
  assert.deepEqual(result.picked, ['readwrite']);
  assert.equal(result.text, 'body\n\n![shot.png](image/shot.png)\n\n\n\n![shot_1.png](image/shot_1.png)\n\n');
  // Saved before the links went in, so the document is modified again.
  assert.deepEqual([result.filePath, result.bound, result.modified, result.same], ['document_1.md', 'document_1.md', true, true]);
});

test('browser road: a dropped code file goes in as a block, a .txt file opens, a PDF is refused', async () => {
  const { page } = browserPage;
  const dropFile = (name, bytes, type) => page.evaluate(({ name, bytes, type }) => {
    const data = new DataTransfer();
    data.items.add(new File([Uint8Array.from(bytes)], name, { type }));
    const target = Page.editorView().contentDOM;
    const r = target.getBoundingClientRect();
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true, clientX: r.left + 2, clientY: r.top + 2 }));
  }, { name, bytes: [...Buffer.from(bytes)], type });
  await page.evaluate(() => { AppState.filePath = 'mine.md'; setEditorText('tail'); AppState.isModified = false; });

  await dropFile('a.js', 'let a = 1;', 'text/javascript');
  await settle(page, () => getEditorText().includes('let a'));
  assert.equal(await page.evaluate(() => getEditorText()), '\na.js\n```js\nlet a = 1;\n```\ntail');

  await dropFile('report.pdf', Buffer.concat([Buffer.from('%PDF-1.4\n'), Buffer.from([0xE2, 0xE3, 0xCF])]), 'application/pdf');
  await settle(page, () => /report\.pdf/.test(document.getElementById('toast').textContent));
  assert.match(await page.evaluate(() => document.getElementById('toast').textContent), /report\.pdf.*UTF-8|UTF-8.*report\.pdf/);
  assert.deepEqual(await page.evaluate(() => [AppState.filePath, getEditorText().endsWith('tail')]), ['mine.md', true]);

  // The code block made the document modified: the drop asks first, and only for a file it can open.
  const asked = [];
  page.once('dialog', (dialog) => { asked.push(dialog.type()); dialog.accept(); });
  await dropFile('notes.txt', 'plain notes', 'text/plain');
  await settle(page, () => getEditorText() === 'plain notes');
  assert.deepEqual(asked, ['confirm']);
  assert.deepEqual(await page.evaluate(() => [getEditorText(), AppState.filePath, AppState.fileDirectory]), ['plain notes', 'notes.txt', null]);
});
