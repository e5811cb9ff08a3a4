// The application page after start-up on the browser road: every element id
// the features look up, the state of the page at load, the translation marks
// in both languages (the three fixed titles stay Japanese), no console error,
// and screenshots in Japanese and English for a look by eye.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startBrowser } from './harness.mjs';

const SHOTS = join(tmpdir(), 'orvane-page-screenshots');

const ICONS = ['icon-open', 'icon-save', 'icon-print', 'icon-pdf', 'icon-file-text', 'icon-export', 'icon-help',
  'icon-undo', 'icon-redo', 'icon-settings', 'icon-view-split', 'icon-view-preview', 'icon-outline', 'icon-search',
  'icon-menu', 'icon-slide', 'icon-svg-list', 'sym-layer', 'sym-image', 'sym-group', 'sym-shape', 'sym-chevron-right',
  'sym-chevron-down', 'sym-eye', 'sym-eye-off', 'sym-lock', 'sym-lock-open', 'sym-copy', 'sym-paste', 'sym-delete',
  'sym-group-cmd', 'sym-ungroup-cmd'];

const IDS = [
  'paint-overlay-bg', 'paint-overlay-container', 'app-title', 'svg-mode-badge', 'btn-file-menu', 'btn-search',
  'btn-undo', 'btn-redo', 'btn-outline', 'btn-toggle-view', 'view-label', 'btn-slide-menu', 'btn-annotation',
  'btn-collab', 'collab-user-badges', 'btn-export-menu', 'btn-config', 'btn-help',
  'outline-panel', 'outline-content', 'svg-list-panel', 'svg-list-copy', 'svg-list-paste', 'svg-list-delete',
  'svg-list-group', 'svg-list-ungroup', 'svg-list-content', 'comment-panel', 'comment-unread-count',
  'comment-pending-count', 'comment-panel-content', 'editor-pane', 'editor-container', 'editor-highlights',
  'resize-bar', 'right-column-container', 'preview-pane', 'preview', 'preview-status-bar', 'toast',
  'dialog-help', 'help-tab-cheat-sheet', 'help-tab-license', 'help-tab-initialize', 'btn-initialize-app', 'btn-close-help',
  'dialog-collab', 'collab-status', 'collab-room-name', 'collab-user-name', 'collab-color-preview', 'collab-user-color',
  'collab-connected-users', 'btn-collab-close', 'btn-collab-share', 'btn-collab-leave', 'btn-collab-join',
  'dialog-collab-confirm', 'btn-collab-confirm-cancel', 'btn-collab-confirm-ok',
  'dialog-collab-scan', 'collab-scan-message', 'collab-scan-loader', 'collab-scan-results', 'btn-collab-scan-cancel', 'btn-collab-scan-retry',
  'dialog-dir-access', 'dir-access-filename', 'dir-access-filename2', 'btn-cancel-dir-access', 'btn-grant-dir-access',
  'dialog-progress', 'pdf-progress-bar', 'pdf-progress-text', 'btn-cancel-pdf',
  'dialog-docx-progress', 'docx-progress-bar', 'docx-progress-text',
  'dialog-standalone-progress', 'standalone-progress-bar', 'standalone-progress-text',
  'dialog-config', 'btn-cancel-config', 'btn-save-config',
  'cfg-tab-editor', 'cfg-tab-preview', 'cfg-tab-svg', 'cfg-tab-export', 'cfg-tab-other', 'cfg-tab-collab',
  'search-dialog', 'search-layout-select', 'search-query', 'search-history-list', 'replace-query', 'replace-history-list',
  'search-regex', 'search-case-sensitive', 'search-target-all', 'search-target-headings', 'search-target-links',
  'search-target-code', 'search-target-tables', 'search-target-other', 'btn-find-previous', 'btn-find-next',
  'btn-find-all', 'btn-replace-one', 'btn-replace-all', 'search-status', 'search-count', 'search-current',
  'search-position', 'btn-search-close',
  'search-results-dialog', 'search-results-list', 'search-results-query', 'search-results-count', 'btn-close-search-results',
  'dialog-language-select', 'lang-categories-container', 'custom-language-input', 'btn-set-custom-language',
  'btn-close-language-select', 'locale-data', 'bundled-themes', 'dynamic-theme', 'prism-theme',
  ...ICONS,
];

// Selectors that carry the classes, marks and fixed texts features rely on.
const SELECTORS = [
  'html[lang="ja"]', 'header[data-host-drag-region]', 'main.split', 'aside#outline-panel.outline-panel',
  'aside#svg-list-panel.outline-panel.svg-list-panel', 'aside#comment-panel.outline-panel.comment-panel',
  '#outline-content.outline-content', '.outline-panel .outline-resize-handle', '.svg-list-toolbar .svg-list-tool-btn',
  '.comment-summary #comment-unread-count', 'section#editor-pane #editor-container', '#resize-bar.resize-bar',
  '#right-column-container #preview-pane #preview.md-preview', '#right-column-container #preview-status-bar',
  '#toast[popover="manual"]', '#btn-toggle-view use[href="#icon-view-split"]', '#btn-toggle-view #view-label.btn-label',
  '.help-tab-btn[data-tab="cheat-sheet"]', '.help-tab-btn[data-tab="license"]', '.help-tab-btn[data-tab="initialize"]',
  '#help-tab-license.help-tab-content', '#pdf-progress-bar.progress-bar', '.progress-container #pdf-progress-bar',
  '#search-dialog.search-dialog.search-dialog-vertical', '#btn-save-config.primary-btn',
  '.search-results-resize-handle[title="ドラッグしてサイズ変更"]', '#custom-language-input[placeholder="例: plaintext"]',
  '#collab-user-badges[aria-label="接続中のユーザー"]', '#svg-mode-badge[title="SVGファイル編集モードで起動しています"]',
  '#collab-user-color[type="hidden"][value="#3498db"]', 'script#locale-data[type="application/json"]',
  '.cfg-tab-btn[data-tab="collab"]', 'select#search-layout-select option[value="horizontal"]',
];

let b;
before(async () => { b = await startBrowser(); mkdirSync(SHOTS, { recursive: true }); });
after(async () => { await b?.close(); });

async function started(lang, viewport) {
  const opened = await b.openPage({
    viewport,
    initScript: (code) => { if (code) localStorage.setItem('orvane_lang', code); },
    initArg: lang,
  });
  await opened.page.waitForFunction(() => window._startupPromise);
  await opened.page.evaluate(() => window._startupPromise);
  return opened;
}

// The undo facade writes its own fixed titles over these two marks.
const OVERWRITTEN = ['toolbar.undoTitle', 'toolbar.redoTitle'];

// Every marked element with the text it shows and the text its key gives.
function marks() {
  return [...document.querySelectorAll('[data-i18n]')].map((el) => {
    const key = el.dataset.i18n;
    const attr = el.dataset.i18nAttr;
    return {
      key,
      attr: attr || null,
      shown: attr ? el.getAttribute(attr) : (el.innerHTML.includes('<') ? el.innerHTML : el.textContent),
      want: I18n.translate(key),
      found: I18n.translate(key) !== key,
    };
  });
}

test('Japanese page: elements, load state, marks, no console error', async () => {
  const { page, context, errors } = await started(null);
  const missing = await page.evaluate((ids) => ids.filter((id) => !document.getElementById(id)), IDS);
  assert.deepEqual(missing, []);
  const unmatched = await page.evaluate((sels) => sels.filter((s) => !document.querySelector(s)), SELECTORS);
  assert.deepEqual(unmatched, []);

  const state = await page.evaluate(() => {
    const offScreen = (id) => { const r = document.getElementById(id).getBoundingClientRect(); return r.right <= 0 || r.left >= innerWidth; };
    return {
      title: document.title,
      undo: [document.getElementById('btn-undo').disabled, document.getElementById('btn-undo').title],
      redo: [document.getElementById('btn-redo').disabled, document.getElementById('btn-redo').title],
      panelsOffScreen: ['outline-panel', 'svg-list-panel', 'comment-panel'].map(offScreen),
      openDialogs: [...document.querySelectorAll('dialog')].filter((d) => d.open).map((d) => d.id),
      hidden: ['svg-mode-badge', 'btn-collab-share', 'btn-collab-leave', 'paint-overlay-bg'].filter((id) => document.getElementById(id).offsetParent !== null),
      localeData: document.getElementById('locale-data').textContent,
      domMembers: ['preview', 'editorPane', 'searchTargetCodeBlocks', 'searchResultsCloseBtn'].filter((m) => !DOM[m]),
      lang: I18n.getLang(),
    };
  });
  assert.equal(state.title, 'Orvane (Offline)');
  assert.deepEqual(state.undo, [true, '元に戻す (Ctrl+Z) - 履歴なし']);
  assert.deepEqual(state.redo, [true, 'やり直す (Ctrl+Y) - 履歴なし']);
  assert.deepEqual(state.panelsOffScreen, [true, true, true]);
  assert.deepEqual(state.openDialogs, []);
  assert.deepEqual(state.hidden, []);
  assert.equal(state.localeData, '');
  assert.deepEqual(state.domMembers, []);
  assert.equal(state.lang, 'ja');

  const m = await page.evaluate(marks);
  assert.ok(m.length >= 190, `only ${m.length} marked elements`);
  assert.deepEqual(m.filter((x) => !x.found).map((x) => x.key), [], 'every mark names a message of the tables');
  assert.deepEqual(m.filter((x) => x.shown !== x.want && !OVERWRITTEN.includes(x.key)).map((x) => x.key), []);
  assert.equal(m.filter((x) => x.attr === 'title').length, 16);
  assert.deepEqual(errors, []);
  await page.screenshot({ path: join(SHOTS, 'page-ja.png') });
  await context.close();
});

test('English page: marked elements relabelled, fixed titles stay Japanese', async () => {
  const { page, context, errors } = await started('en');
  const state = await page.evaluate(() => ({
    lang: I18n.getLang(),
    fixedTitles: ['btn-export-menu', 'btn-config', 'btn-help'].map((id) => document.getElementById(id).title),
    labels: ['btn-export-menu', 'btn-config', 'btn-help', 'btn-file-menu'].map((id) => document.querySelector('#' + id + ' .btn-label').textContent),
    fileTitle: document.getElementById('btn-file-menu').title,
    undoTitle: document.getElementById('btn-undo').title,
    unread: document.getElementById('comment-unread-count').textContent,
    markup: document.querySelector('[data-i18n="collab.settingsTurnNote"]').children.length,
  }));
  assert.equal(state.lang, 'en');
  assert.deepEqual(state.fixedTitles, ['エクスポート', '設定', 'ヘルプ']);
  assert.deepEqual(state.labels, await page.evaluate(() => ['toolbar.export', 'toolbar.settings', 'toolbar.help', 'toolbar.file'].map((k) => t(k))));
  assert.ok(state.labels.every((l) => /^[\x20-\x7e]+$/.test(l)), `labels not English: ${state.labels}`);
  assert.ok(/^[\x20-\x7e]+$/.test(state.fileTitle), state.fileTitle);
  assert.equal(state.undoTitle, '元に戻す (Ctrl+Z) - 履歴なし');
  // the comment panel's fixed summary, its count filled in (the raw text's placeholder never shows)
  assert.equal(state.unread, '未読 0件');
  assert.ok(state.markup > 0, 'markup texts are applied as markup');

  const m = await page.evaluate(marks);
  assert.deepEqual(m.filter((x) => x.shown !== x.want && !OVERWRITTEN.includes(x.key)).map((x) => x.key), []);
  assert.ok(m.filter((x) => /[\u3040-\u30ff\u4e00-\u9fff]/.test(x.shown) && x.key !== 'settings.language').length < 5,
    'nearly every marked text is English');
  assert.deepEqual(errors, []);
  await page.screenshot({ path: join(SHOTS, 'page-en.png') });
  await context.close();
});

test('narrow window: header shows icons only, titles keep their texts', async () => {
  const { page, context } = await started(null, { width: 1000, height: 700 });
  const r = await page.evaluate(() => ({
    labelsShown: [...document.querySelectorAll('header .btn-label')].filter((el) => el.offsetParent !== null).length,
    title: document.getElementById('btn-search').title,
  }));
  assert.equal(r.labelsShown, 0);
  assert.ok(r.title.length > 0);
  await context.close();
});

test('undo facade: button state and fixed titles from the history depths', async () => {
  const { page, context } = await started('en');
  const rows = await page.evaluate(() => {
    const real = { view: window.editorInstance, cm: window.CM6 };
    // [situation, editor view, undo depth, redo depth]
    const cases = [
      ['depths 3 and 0', {}, 3, 0],
      ['depths 0 and 2', {}, 0, 2],
      ['no depth functions', {}, null, null],
      ['no editor', null, 5, 5],
    ];
    const out = cases.map(([name, view, u, r]) => {
      window.editorInstance = view && { state: {} };
      window.CM6 = u === null ? {} : { undoDepth: () => u, redoDepth: () => r };
      const undo = document.getElementById('btn-undo');
      const redo = document.getElementById('btn-redo');
      undo.title = 'before'; redo.title = 'before';
      UndoRedoManager.updateButtons();
      return [name, undo.disabled, undo.title, redo.disabled, redo.title];
    });
    window.editorInstance = real.view;
    window.CM6 = real.cm;
    return out;
  });
  assert.deepEqual(rows, [
    ['depths 3 and 0', false, '元に戻す (Ctrl+Z) - 3回分戻せます', true, 'やり直す (Ctrl+Y) - 履歴なし'],
    ['depths 0 and 2', true, '元に戻す (Ctrl+Z) - 履歴なし', false, 'やり直す (Ctrl+Y) - 2回分進めます'],
    ['no depth functions', false, 'before', false, 'before'],
    ['no editor', true, '元に戻す (Ctrl+Z) - 履歴なし', true, 'やり直す (Ctrl+Y) - 履歴なし'],
  ]);
  await context.close();
});

test('document ids: a UUID, or "doc_<ms>_<n>" without one; new for every draw', async () => {
  const { page, context } = await started(null);
  const r = await page.evaluate(() => {
    const uuid = [Page.newDocumentId(), Page.newDocumentId()];
    const original = Crypto.prototype.randomUUID;
    Crypto.prototype.randomUUID = undefined;
    const fallback = [Page.newDocumentId(), Page.newDocumentId()];
    Crypto.prototype.randomUUID = original;
    return { uuid, fallback, initial: AppState.documentId };
  });
  assert.match(r.uuid[0], /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$/);
  assert.notEqual(r.uuid[0], r.uuid[1]);
  for (const id of r.fallback) {
    const m = id.match(/^doc_(\d+)_(\d+)$/);
    assert.ok(m, id);
    assert.ok(Number(m[2]) >= 0 && Number(m[2]) <= 9999);
  }
  assert.ok(r.initial);
  await context.close();
});

test('diagram error boxes are removed as they appear, the renderer\'s own stay', async () => {
  const { page, context } = await started(null);
  const kept = await page.evaluate(async () => {
    // [id, class, inner markup]
    const cases = [
      ['dmermaid-1', '', 'Syntax error in graph'],
      ['', 'error-icon', '<svg aria-roledescription="error"></svg>'],
      ['', 'mermaid-error-display', 'Syntax error'],
      ['', 'mermaid-error', 'Parse error on line 2'],
      ['', 'mermaid-error', 'Syntax error in text: mermaid version 11'],
      ['dmermaid-2', '', 'a diagram that rendered'],
    ];
    // An observer made now is told after the page's own (made at start-up),
    // in the same delivery: once it has seen the additions, the page has too.
    const delivered = new Promise((r) => new MutationObserver((_, o) => { o.disconnect(); r(); })
      .observe(document.body, { childList: true, subtree: true }));
    const added = cases.map(([id, cls, inner]) => {
      const el = document.createElement('div');
      if (id) el.id = id;
      if (cls) el.className = cls;
      el.innerHTML = inner;
      document.getElementById('preview').appendChild(el);
      return el;
    });
    await delivered;
    return added.map((el) => el.isConnected);
  });
  assert.deepEqual(kept, [false, false, false, true, false, true]);
  await context.close();
});
