// Editor-preview synchronisation: two-way scrolling over data-line blocks,
// the fold mirror onto preview headings, the preview's line and column, and
// scroll positions kept across a reload on the host road.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle, untilStarted } from './harness.mjs';
import { openWorkspace, openAppPage, startEditor, untilFoldable, hasEditorBundle } from './workspace_page.mjs';

const skip = hasEditorBundle() ? false : 'editor bundle or editor_core.js not built';
let b;
before(async () => { if (!skip) b = await startBrowser(); });
after(async () => { await b?.close(); });

// 120 source lines; lines 21-30 are one fenced code block, rendered as one
// tall block; every other line is a block of its own.
const CODE_FROM = 21;
const CODE_TO = 30;
const LINES = Array.from({ length: 120 }, (_, i) => {
  const n = i + 1;
  if (n === CODE_FROM || n === CODE_TO) return '```';
  return n > CODE_FROM && n < CODE_TO ? `code ${n}` : `Line ${n}`;
});

// The panes have followed each other: the positions given are reached and the
// echo lock both directions share is released.
const synced = (page, want) => settle(page, ({ editor, preview }) => {
  const e = window.editorInstance.scrollDOM.scrollTop;
  const p = document.getElementById('preview-pane').scrollTop;
  return !window.isScrolling && (editor === undefined || Math.abs(e - editor) <= 2)
    && (preview === undefined || Math.abs(p - preview) <= 2);
}, want);

async function syncPage() {
  const opened = await openWorkspace(b);
  await startEditor(opened.page, LINES.join('\n'));
  await opened.page.evaluate(({ from, to, count }) => {
    let html = '';
    for (let n = 1; n <= count; n++) {
      if (n === from) {
        html += `<details open data-line="${from}" data-line-end="${to}" style="margin:0"><summary>code</summary>` +
          `<pre style="margin:0;height:400px">${'x\n'.repeat(8)}</pre></details>`;
        n = to;
      } else {
        html += `<p data-line="${n}" data-line-end="${n}" style="margin:0;height:30px">Line ${n}</p>`;
      }
    }
    document.getElementById('preview').innerHTML = html;
    bindScrollSync();
  }, { from: CODE_FROM, to: CODE_TO, count: LINES.length });
  return opened;
}

const geometry = (page) => page.evaluate((line) => {
  const view = window.editorInstance;
  const block = document.querySelector('#preview details');
  const pane = document.getElementById('preview-pane');
  return {
    blockTop: getRelativeOffsetTop(block, pane), blockHeight: block.offsetHeight,
    lineTop: view.lineBlockAt(view.state.doc.line(line).from).top + EditorKit.editorDocumentOffset(view),
    editor: view.scrollDOM.scrollTop, preview: pane.scrollTop,
  };
}, (CODE_FROM + CODE_TO + 1) / 2);

test('the middle of a 10-line code block in one pane brings the middle of the block into the other', { skip }, async () => {
  const { page, context, errors } = await syncPage();
  const g = await geometry(page);
  // Editor → preview, through the editor's own scroll handler.
  await page.evaluate((top) => { window.editorInstance.scrollDOM.scrollTop = top; }, g.lineTop);
  await synced(page, { preview: g.blockTop + g.blockHeight / 2 });
  let now = await geometry(page);
  assert.ok(Math.abs(now.preview - (g.blockTop + g.blockHeight / 2)) <= 2, `preview at ${now.preview}`);
  assert.ok(Math.abs(now.editor - g.lineTop) <= 1, 'no echo back into the editor');

  // Preview → editor, after the 50 ms debounce.
  await page.evaluate(() => { window.editorInstance.scrollDOM.scrollTop = 0; });
  await synced(page, { editor: 0, preview: 0 });
  await page.evaluate((top) => { document.getElementById('preview-pane').scrollTop = top; }, g.blockTop + g.blockHeight / 2);
  await synced(page, { editor: g.lineTop });
  now = await geometry(page);
  assert.ok(Math.abs(now.editor - g.lineTop) <= 2, `editor at ${now.editor}, want ${g.lineTop}`);
  assert.ok(Math.abs(now.preview - (g.blockTop + g.blockHeight / 2)) <= 1, 'no echo back into the preview');
  assert.deepEqual(errors, []);
  await context.close();
});

test('editor at the top with no preview block puts the preview at the top', { skip }, async () => {
  const { page, context } = await syncPage();
  const preview = await page.evaluate(() => {
    const pane = document.getElementById('preview-pane');
    pane.scrollTop = 500;
    document.querySelectorAll('#preview [data-line]').forEach((el) => { el.dataset.line = String(Number(el.dataset.line) + 1000); });
    window.editorInstance.scrollDOM.scrollTop = 0;
    syncPreviewFromEditor();
    return pane.scrollTop;
  });
  assert.equal(preview, 0);
  await context.close();
});

test('while another editor owns the preview, the preview stays put', { skip }, async () => {
  const { page, context } = await syncPage();
  const g = await geometry(page);
  const moved = await page.evaluate((top) => {
    window.isTableEditing = () => true;
    window.editorInstance.scrollDOM.scrollTop = top;
    syncPreviewFromEditor();
    return document.getElementById('preview-pane').scrollTop;
  }, g.lineTop);
  assert.equal(moved, 0);
  await context.close();
});

// A diagram in edit mode anywhere on the page holds the preview, however its
// class got there; once the class is gone (or its element), the sync follows again.
test('a Mermaid edit-mode class on the page holds the preview, however it arrives and leaves', { skip }, async () => {
  const { page, context } = await syncPage();
  const g = await geometry(page);
  const moves = await page.evaluate((top) => {
    const pane = document.getElementById('preview-pane');
    const view = window.editorInstance;
    const preview = document.getElementById('preview');
    const sync = () => {
      pane.scrollTop = 0;
      view.scrollDOM.scrollTop = top;
      syncPreviewFromEditor();
      window.isScrolling = false;
      const moved = pane.scrollTop > 0;
      view.scrollDOM.scrollTop = 0;
      return moved;
    };
    const out = { before: sync() };
    const block = preview.children[3];
    block.classList.add('mermaid-sequence-edit-mode');
    out.classAdded = sync();
    block.classList.remove('mermaid-sequence-edit-mode');
    out.classRemoved = sync();
    const holder = document.createElement('div');
    holder.innerHTML = '<div class="mermaid-diagram-wrapper mermaid-er-edit-mode"></div>';
    document.body.appendChild(holder);
    out.insertedOutsidePreview = sync();
    holder.remove();
    out.removed = sync();
    document.body.appendChild(holder);
    out.insertedAgain = sync();
    holder.firstChild.className = 'mermaid-diagram-wrapper';
    out.classReplaced = sync();
    return out;
  }, g.lineTop);
  assert.deepEqual(moves, { before: true, classAdded: false, classRemoved: true, insertedOutsidePreview: false,
    removed: true, insertedAgain: false, classReplaced: true });
  await context.close();
});

test('findElementByLineNumber walks nested blocks and skips bad numbers', { skip }, async () => {
  const { page, context } = await openWorkspace(b);
  const found = await page.evaluate(() => {
    document.getElementById('preview').innerHTML = '<h1 id="h" data-line="1">A</h1>' +
      '<ul id="ul" data-line="3" data-line-end="5"><li id="li3" data-line="3">a</li><li id="li4" data-line="4">b</li></ul>' +
      '<div id="bad" data-line="x"></div><p id="p8" data-line="8">c</p>';
    return [0, 1, 2, 3, 4, 7, 8, 99].map((n) => { const el = findElementByLineNumber(n); return el ? el.id : null; });
  });
  assert.deepEqual(found, [null, 'h', 'h', 'li3', 'li4', 'li4', 'p8', 'p8']);
  await context.close();
});

// A preview of every shape the lookups meet: hidden front-matter lines, nested
// list items, a code block's copied lines, a wrapper without lines around a
// block with them, raw HTML and the tail block. The plain walks below are the
// lookups' definitions; the lookups must agree with them after every change.
const SHAPES_PREVIEW = () => {
  let html = [1, 2, 3].map((n) => `<div class="front-matter-hidden" style="display:none" data-line="${n}"></div>`).join('\n');
  for (let n = 5; n < 400; n += 8) {
    html += `<h2 data-line="${n}" data-line-end="${n}" style="margin:0;height:24px">H ${n}</h2>`
      + `<ul data-line="${n + 1}" data-line-end="${n + 3}" style="margin:0"><li data-line="${n + 1}" data-line-end="${n + 1}" style="height:20px">a</li>`
      + `<li data-line="${n + 2}" data-line-end="${n + 3}" style="height:40px">b</li></ul>\n`
      + `<details open data-line="${n + 4}" data-line-end="${n + 5}" style="margin:0"><summary>s</summary><code data-line="${n + 4}" data-line-end="${n + 5}" style="display:block;height:50px">c</code></details>`
      + `<div class="wrap"><p data-line="${n + 6}" data-line-end="${n + 6}" style="margin:0;height:30px">p</p></div><div class="raw" style="height:10px"></div>\n`;
  }
  document.getElementById('preview').innerHTML = html + '<div class="dummy-tail-block"></div>';
};

function walkLookups(line, scrollPos) {
  const pane = document.getElementById('preview-pane');
  const all = Array.from(document.querySelectorAll('#preview [data-line]'));
  let byLine = null;
  for (const el of all) {
    const v = parseInt(el.getAttribute('data-line'), 10);
    if (Number.isNaN(v)) continue;
    if (v > line) break;
    byLine = el;
  }
  const shown = all.filter((el) => !Number.isNaN(parseInt(el.getAttribute('data-line'), 10)) && el.offsetParent !== null);
  let atTop = null;
  let best = -Infinity;
  for (const el of shown) {
    const top = getRelativeOffsetTop(el, pane);
    if (top <= scrollPos + 0.5 && top >= best) { atTop = el; best = top; }
  }
  return { byLine, atTop: atTop || shown[0] || null };
}

test('block lookups agree with a walk of every block after renders, line shifts and folds', { skip }, async () => {
  const { page, context } = await openWorkspace(b);
  await startEditor(page, Array.from({ length: 900 }, (_, i) => `Line ${i + 1}`).join('\n'));
  const disagreements = await page.evaluate(({ shapes, walk }) => {
    const lookups = eval(`(${walk})`);
    eval(`(${shapes})`)();
    const pane = document.getElementById('preview-pane');
    const view = window.editorInstance;
    const bad = [];
    const compare = (stage) => {
      for (let line = 0; line <= 410; line += 3) {
        if (findElementByLineNumber(line) !== lookups(line, 0).byLine) bad.push(`${stage}: line ${line}`);
      }
      for (let top = 0; top < pane.scrollHeight; top += 97) {
        pane.scrollTop = top;
        // Where the editor goes for the block the walk finds at the top.
        const want = lookups(0, pane.scrollTop).atTop;
        const start = parseInt(want.getAttribute('data-line'), 10);
        const end = parseInt(want.getAttribute('data-line-end'), 10) || start;
        const ratio = Math.min(1, Math.max(0, (pane.scrollTop - getRelativeOffsetTop(want, pane)) / want.offsetHeight));
        const target = start + ratio * (end - start + 1);
        const line = Math.floor(target);
        const block = view.lineBlockAt(view.state.doc.line(line).from);
        const expected = Math.min(view.scrollDOM.scrollHeight - view.scrollDOM.clientHeight,
          Math.round(block.top + (target - line) * (block.bottom - block.top) + EditorKit.editorDocumentOffset(view)));
        syncEditorFromPreview();
        window.isScrolling = false;
        if (Math.abs(view.scrollDOM.scrollTop - expected) > 1) bad.push(`${stage}: top ${top} put the editor at ${view.scrollDOM.scrollTop}, not ${expected} (line ${start})`);
      }
    };
    compare('first render');
    // A render replaces blocks; a fast path shifts the lines of the blocks after its stretch.
    const preview = document.getElementById('preview');
    preview.children[10].remove();
    preview.querySelectorAll('[data-line]').forEach((el) => {
      const n = Number(el.getAttribute('data-line'));
      if (n > 200) { el.setAttribute('data-line', n + 2); if (el.hasAttribute('data-line-end')) el.setAttribute('data-line-end', Number(el.getAttribute('data-line-end')) + 2); }
    });
    compare('after a render');
    // A folded section: its blocks are not laid out.
    for (let i = 20; i < 60; i++) preview.children[i].style.display = 'none';
    compare('after a fold');
    return bad;
  }, { shapes: SHAPES_PREVIEW.toString(), walk: walkLookups.toString() });
  assert.deepEqual(disagreements.slice(0, 10), []);
  await context.close();
});

test('folds mirror between the editor and the preview headings without echo', { skip }, async () => {
  const { page, context, errors } = await openWorkspace(b);
  await startEditor(page, '# A\ntext\n# B\nmore\n');
  await untilFoldable(page, 1);
  const result = await page.evaluate(async () => {
    const until = async (ok, ms = 15000) => { for (const end = Date.now() + ms; !ok() && Date.now() < end;) await new Promise((r) => setTimeout(r, 10)); };
    const unlocked = () => until(() => !foldSyncLock.editor && !foldSyncLock.ui);
    document.getElementById('preview').innerHTML =
      '<h1 id="a" data-line="1">A</h1><p data-line="2">text</p><h1 id="b" data-line="3">B</h1><p data-line="4">more</p>';
    const calls = [];
    // The preview side of the mirror: a user toggle folds the editor under the ui lock.
    window.toggleHeading = (heading, fromSync) => {
      calls.push([heading.id, !!fromSync]);
      heading.classList.toggle('collapsed');
      if (fromSync) return;
      foldSyncLock.ui = true;
      const pos = window.editorInstance.state.doc.line(Number(heading.dataset.line)).from;
      if (heading.classList.contains('collapsed')) DOM.cmCompartments.fold(pos); else DOM.cmCompartments.unfold(pos);
      setTimeout(() => { foldSyncLock.ui = false; }, 300);
    };
    const view = window.editorInstance;
    const collapsed = () => ['a', 'b'].filter((id) => document.getElementById(id).classList.contains('collapsed'));
    const folds = () => CM6.foldedRanges(view.state).size;
    const out = {};
    view.dispatch({ selection: { anchor: 0 } });
    CM6.foldCode(view);
    out.editorFold = { collapsed: collapsed(), calls: calls.splice(0) };
    await unlocked();
    CM6.unfoldCode(view);
    out.editorUnfold = { collapsed: collapsed(), calls: calls.splice(0) };
    await unlocked();
    window.toggleHeading(document.getElementById('b'));
    out.headingFold = { collapsed: collapsed(), calls: calls.splice(0), folds: folds() };
    return out;
  });
  assert.deepEqual(result, {
    editorFold: { collapsed: ['a'], calls: [['a', true]] },
    editorUnfold: { collapsed: [], calls: [['a', true]] },
    headingFold: { collapsed: ['b'], calls: [['b', false]], folds: 1 },
  });
  assert.deepEqual(errors, []);
  await context.close();
});

test('a selection inside a preview block shows its line and column', { skip }, async () => {
  const { page, context } = await openWorkspace(b);
  const bar = await page.evaluate(async () => {
    document.getElementById('preview').innerHTML = '<p data-line="7">hello <b>bold</b> world</p><div id="gap">gap</div>';
    bindScrollSync();
    const until = async (ok, ms = 15000) => { for (const end = Date.now() + ms; !ok() && Date.now() < end;) await new Promise((r) => setTimeout(r, 10)); };
    let changes = 0; // counted after the status bar's own handler has run
    document.addEventListener('selectionchange', () => { changes++; });
    const b = document.querySelector('#preview b').firstChild;
    getSelection().setBaseAndExtent(b, 2, b, 2);
    await until(() => changes >= 1);
    const inBlock = document.getElementById('preview-status-bar').textContent;
    const gap = document.getElementById('gap').firstChild;
    getSelection().setBaseAndExtent(gap, 1, gap, 1);
    await until(() => changes >= 2);
    return [inBlock, t('editor.lineCol', { line: 7, col: 8 }), document.getElementById('preview-status-bar').textContent];
  });
  assert.equal(bar[0], bar[1]);
  assert.equal(bar[2], '');
  await context.close();
});

const HOST = () => { window.__HOST__ = {}; };

test('host road: positions are saved, survive a reload, and are consumed once', { skip }, async () => {
  const { page, context } = await openWorkspace(b, { initScript: HOST });
  const boot = async () => {
    await startEditor(page, LINES.join('\n'));
    await page.evaluate((path) => {
      AppState.fileFullPath = path;
      AppState.viewMode = 'split';
      document.getElementById('preview').innerHTML =
        Array.from({ length: 120 }, (_, i) => `<p data-line="${i + 1}" style="margin:0;height:30px">x</p>`).join('');
    }, '/docs/a.md');
  };
  await boot();
  await page.evaluate(() => { window.editorInstance.scrollDOM.scrollTop = 300; });
  await settle(page, () => sessionStorage.getItem('editorScrollPos') === '300' && Number(sessionStorage.getItem('previewScrollPos')) > 0);
  const saved = await page.evaluate(() => ['editorScrollPos', 'editorScrollPath', 'previewScrollPos'].map((k) => sessionStorage.getItem(k)));
  assert.equal(saved[0], '300');
  assert.equal(saved[1], '/docs/a.md');
  assert.ok(Number(saved[2]) > 0, 'the preview followed and was saved too');

  await page.reload({ waitUntil: 'load' });
  await page.evaluate(() => bindGlobalDOMElements());
  await boot();
  const restored = await page.evaluate(async () => {
    restoreScrollPosition();
    const left = sessionStorage.getItem('editorScrollPos'); // read and removed at once
    const until = async (ok, ms = 15000) => { for (const end = Date.now() + ms; !ok() && Date.now() < end;) await new Promise((r) => setTimeout(r, 10)); };
    await until(() => window.editorInstance.scrollDOM.scrollTop === 300 && document.getElementById('preview-pane').scrollTop > 0);
    return { editor: window.editorInstance.scrollDOM.scrollTop, preview: document.getElementById('preview-pane').scrollTop, left };
  });
  assert.equal(restored.editor, 300);
  assert.ok(restored.preview > 0);
  assert.equal(restored.left, null);
  await context.close();
});

// saved keys, current path, view mode → where the panes end up
const RESTORE = [
  ['another document resets both panes', { editorScrollPos: '300', editorScrollPath: '/a.md', previewScrollPos: '200' }, '/b.md', 'split', { editor: 0, preview: 0 }],
  ['preview-only restores the preview alone', { editorScrollPos: '300', editorScrollPath: '/a.md', previewScrollPos: '200' }, '/a.md', 'preview-only', { editor: 100, preview: 200 }],
  ['a document without a path passes its positions on', { editorScrollPos: '300', previewScrollPos: '200' }, '/b.md', 'split', { editor: 300, preview: 'synced' }],
  ['nothing saved puts both at the top', {}, '/a.md', 'split', { editor: 0, preview: 0 }],
];

test('restoreScrollPosition cases', { skip }, async () => {
  const { page, context } = await openWorkspace(b, { initScript: HOST });
  await startEditor(page, LINES.join('\n'));
  for (const [name, keys, path, mode, want] of RESTORE) {
    const got = await page.evaluate(async ({ keys, path, mode, want }) => {
      const until = async (ok, ms = 15000) => { for (const end = Date.now() + ms; !ok() && Date.now() < end;) await new Promise((r) => setTimeout(r, 10)); };
      const frames = async (n) => { for (let i = 0; i < n; i++) await new Promise((r) => requestAnimationFrame(r)); };
      document.getElementById('preview').innerHTML =
        Array.from({ length: 120 }, (_, i) => `<p data-line="${i + 1}" style="margin:0;height:30px">x</p>`).join('');
      const pane = document.getElementById('preview-pane');
      window.editorInstance.scrollDOM.scrollTop = 100;
      pane.scrollTop = 100;
      await frames(2); // the scroll events have come
      await until(() => !window.isScrolling);
      sessionStorage.clear();
      for (const [k, v] of Object.entries(keys)) sessionStorage.setItem(k, v);
      AppState.fileFullPath = path;
      AppState.viewMode = mode;
      restoreScrollPosition();
      const at = () => ({ editor: Math.round(window.editorInstance.scrollDOM.scrollTop), preview: Math.round(pane.scrollTop) });
      await until(() => { const now = at(); return now.editor === want.editor && (want.preview === 'synced' ? now.preview > 0 : now.preview === want.preview); });
      await frames(2);
      await until(() => !window.isScrolling);
      return at();
    }, { keys, path, mode, want });
    if (want.preview === 'synced') {
      assert.equal(got.editor, want.editor, name);
      assert.ok(got.preview > 0, name);
    } else {
      assert.deepEqual(got, want, name);
    }
  }
  await context.close();
});

test('on the application page, a rendered 10-line code block keeps both panes together', { skip }, async () => {
  const { page, context, errors } = await openAppPage(b);
  await page.waitForFunction(() => !!window.editorInstance);
  await untilStarted(page);
  if (!(await page.evaluate(() => typeof render === 'function'))) { await context.close(); return; }
  const doc = Array.from({ length: 150 }, (_, i) => {
    const n = i + 1;
    if (n === 41 || n === 50) return '```';
    if (n > 41 && n < 50) return `code ${n}`;
    return n % 2 ? `para ${n}` : '';
  }).join('\n');
  const g = await page.evaluate(async (text) => {
    AppState.viewMode = 'split';
    if (typeof applyViewMode === 'function') applyViewMode();
    setEditorText(text);
    await render(true);
    const view = window.editorInstance;
    const pane = document.getElementById('preview-pane');
    const measure = () => {
      const block = findElementByLineNumber(46);
      return { blockTop: getRelativeOffsetTop(block, pane), blockHeight: block.getBoundingClientRect().height,
        lineTop: view.lineBlockAt(view.state.doc.line(46).from).top + EditorKit.editorDocumentOffset(view) };
    };
    // The layout has settled (the same geometry over three frames in a row)
    // and no scroll lock of the render is left.
    let last = '';
    for (let same = 0, i = 0; (same < 3 || window.isScrolling) && i < 1000; i++) {
      await new Promise((r) => requestAnimationFrame(r));
      const now = JSON.stringify(measure());
      same = now === last ? same + 1 : 0;
      last = now;
    }
    return measure();
  }, doc);
  const at = () => page.evaluate(() => ({ editor: window.editorInstance.scrollDOM.scrollTop,
    preview: document.getElementById('preview-pane').scrollTop }));
  await page.evaluate((top) => { window.editorInstance.scrollDOM.scrollTop = top; }, g.lineTop);
  await synced(page, { preview: g.blockTop + g.blockHeight / 2 });
  assert.ok(Math.abs((await at()).preview - (g.blockTop + g.blockHeight / 2)) <= 2, 'editor → preview');
  await page.evaluate(() => { window.editorInstance.scrollDOM.scrollTop = 0; });
  await synced(page, { editor: 0, preview: 0 });
  await page.evaluate((top) => { document.getElementById('preview-pane').scrollTop = top; }, g.blockTop + g.blockHeight / 2);
  await synced(page, { editor: g.lineTop });
  assert.ok(Math.abs((await at()).editor - g.lineTop) <= 2, 'preview → editor');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a late scroll event of the sync\'s own preview move does not echo back; a user scroll does', { skip }, async () => {
  const { page, context } = await syncPage();
  const g = await geometry(page);
  const calls = await page.evaluate(async (top) => {
    const until = async (ok, ms = 15000) => { for (const end = Date.now() + ms; !ok() && Date.now() < end;) await new Promise((r) => setTimeout(r, 10)); };
    const pane = document.getElementById('preview-pane');
    // The next scroll event of an element, after the page's own handlers (or a time-out).
    const scrolled = (el) => new Promise((r) => { el.addEventListener('scroll', r, { once: true }); setTimeout(r, 15000); });
    // The timers armed from here on, each with whether it has run or was cleared.
    const armed = new Map();
    const realSet = window.setTimeout;
    const realClear = window.clearTimeout;
    window.setTimeout = (fn, ms, ...args) => {
      const entry = { ms: Number(ms) || 0, done: false };
      const id = realSet.call(window, (...a) => { entry.done = true; return fn(...a); }, ms, ...args);
      armed.set(id, entry);
      return id;
    };
    window.clearTimeout = (id) => { const entry = armed.get(id); if (entry) entry.done = true; realClear.call(window, id); };
    // Every timer armed so far that falls due within the preview's scroll
    // debounce (50 ms) and some margin has run or was cleared.
    const pastDebounce = () => until(() => [...armed.values()].every((e) => e.ms > 100 || e.done));
    let n = 0;
    const real = window.syncEditorFromPreview;
    window.syncEditorFromPreview = () => { n++; real(); };
    window.isScrolling = false;
    window.editorInstance.scrollDOM.scrollTop = top;
    await until(() => !window.isScrolling && pane.scrollTop > 0);
    window.isScrolling = true; // move the preview away without syncing
    const away = scrolled(pane);
    pane.scrollTop = 0;
    await away;
    n = 0;
    const late = scrolled(pane);
    syncPreviewFromEditor();
    window.isScrolling = false; // the lock ran out before the scroll event came
    await late;
    await pastDebounce();
    const echoes = n;
    const user = scrolled(pane);
    pane.scrollTop += 45;
    await user;
    await until(() => n > 0);
    await pastDebounce();
    return [echoes, n];
  }, g.lineTop + 7);
  assert.deepEqual(calls, [0, 1]);
  await context.close();
});
