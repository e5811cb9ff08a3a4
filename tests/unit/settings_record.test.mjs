// The settings record: merging a stored record over the defaults, filling the
// keys it lacks, falling back key by key on bad stored values, what is written
// back (never the TURN password), and the front matter's per-document overrides.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts, memoryStorage } from './page_scripts.mjs';

const plain = (value) => JSON.parse(JSON.stringify(value));

function freshPage(stored = {}) {
  const localStorage = memoryStorage(stored);
  const applied = [];
  const quiet = { ...console, warn: () => {} };
  const page = loadPageScripts(['settings'], { localStorage, console: quiet });
  return { page, localStorage, applied };
}

const core = plain(freshPage().page.AppState.config);

test('loadSettings merges a stored record key by key and fills what it lacks', () => {
  const cases = [
    // [stored record, expected (partial) working record]
    [{ previewWidth: 0, splitRatio: 0 }, { previewWidth: 820, splitRatio: 0 }],
    [{ previewWidth: 1000, baseFontSize: 0, undoHistoryLimit: 0 }, { previewWidth: 1000, baseFontSize: 16, undoHistoryLimit: 200 }],
    [{ splitRatio: 90 }, { splitRatio: 90 }],
    [{ pdfMargins: { top: 5 } }, { pdfMargins: { top: 5 } }],
    [{ grid: { size: 20, showV: false } }, { grid: { size: 20, showV: false, majorInterval: 5 } }],
    [{ colors: null, grid: null, collab: null }, { colors: core.colors, grid: core.grid, collab: core.collab }],
    [{}, { slideOrientation: 'landscape', imageSaveLocation: 'document', sidebarCommentWidth: 300, svgGridSnap: 'alt', editorLineNumbers: true }],
    [{ slideOrientation: 'portrait', focusMode: true }, { slideOrientation: 'portrait', focusMode: true }],
    [{ someFutureKey: [1, 2] }, { someFutureKey: [1, 2] }],
  ];
  for (const [stored, expected] of cases) {
    const { page } = freshPage({ orvane_config: JSON.stringify(stored) });
    page.loadSettings();
    for (const [key, value] of Object.entries(expected)) {
      assert.deepEqual(plain(page.AppState.config[key]), value, `${JSON.stringify(stored)} → ${key}`);
    }
    assert.deepEqual(plain(page.AppState.baseConfig), plain(page.AppState.config));
    assert.notEqual(page.AppState.baseConfig, page.AppState.config);
  }
});

test('stored values of the wrong type fall back to the defaults key by key', () => {
  const stored = {
    previewWidth: '900', lineNumbers: 'yes', syntaxTheme: 7, baseFontSize: 18, focusMode: 1,
    pdfMargins: { top: 'x', left: 25 }, colors: ['#000'], grid: { size: 'big', showH: false },
    collab: { signalingUrl: 42, turnUrl: 'turn:x' },
  };
  const { page } = freshPage({ orvane_config: JSON.stringify(stored) });
  page.loadSettings();
  const c = plain(page.AppState.config);
  assert.equal(c.previewWidth, 820);
  assert.equal(c.lineNumbers, true);
  assert.equal(c.syntaxTheme, 'prism');
  assert.equal(c.baseFontSize, 18);
  assert.equal(c.focusMode, false);
  assert.deepEqual(c.pdfMargins, { top: 10, left: 25 });
  assert.deepEqual(c.colors, core.colors);
  assert.deepEqual(c.grid, { size: 15, showH: false, majorInterval: 5 });
  assert.deepEqual(c.collab, { signalingUrl: '', turnUrl: 'turn:x' });
});

test('an unreadable stored record leaves the defaults and ignores the stored view mode', () => {
  for (const text of ['{"previewWidth": 9', '[1,2]', '"text"', 'null']) {
    const { page } = freshPage({ orvane_config: text, orvane_viewMode: 'split' });
    page.loadSettings();
    assert.deepEqual(plain(page.AppState.config), core, text);
    assert.deepEqual(plain(page.AppState.baseConfig), core, text);
    assert.equal(page.AppState.viewMode, 'editor-only', text);
  }
});

test('first start keeps exactly the core keys, and the first save stores no filled key', () => {
  const { page, localStorage } = freshPage({ orvane_viewMode: 'bogus' });
  page.loadSettings();
  assert.deepEqual(plain(page.AppState.config), core);
  assert.equal(page.AppState.viewMode, 'editor-only');
  page.saveSettings();
  assert.deepEqual(JSON.parse(localStorage.getItem('orvane_config')), core);
  assert.equal(localStorage.getItem('orvane_viewMode'), 'editor-only');
});

test('the stored view mode is taken only when it is one of the three', () => {
  for (const [stored, expected] of [['split', 'split'], ['preview-only', 'preview-only'], ['wide', 'editor-only']]) {
    const { page } = freshPage({ orvane_viewMode: stored });
    page.loadSettings();
    assert.equal(page.AppState.viewMode, expected);
  }
});

test('the TURN password stays in memory and never reaches storage', () => {
  const stored = { collab: { signalingUrl: 'ws://127.0.0.1:4444', turnUrl: 'turn:h', turnUsername: 'u', turnCredential: 'secret' } };
  const { page, localStorage } = freshPage({ orvane_config: JSON.stringify(stored) });
  page.loadSettings();
  assert.equal(page.AppState.config.collab.turnCredential, 'secret');
  assert.doesNotMatch(localStorage.getItem('orvane_config'), /secret/, 'an earlier clear-text record is rewritten at load');
  page.AppState.baseConfig.collab.turnCredential = 'changed';
  page.saveSettings();
  const written = JSON.parse(localStorage.getItem('orvane_config'));
  assert.equal(written.collab.turnCredential, '');
  assert.equal(written.collab.turnUsername, 'u');
  assert.equal(page.AppState.baseConfig.collab.turnCredential, 'changed');
});

test('saveSettings writes baseConfig, not the overridden working copy', () => {
  const { page, localStorage } = freshPage();
  page.loadSettings();
  page.AppState.frontMatter = { theme: 'prism-okaidia' };
  page.applyFrontMatterOverrides();
  assert.equal(page.AppState.config.syntaxTheme, 'prism-okaidia');
  page.saveSettings();
  assert.equal(JSON.parse(localStorage.getItem('orvane_config')).syntaxTheme, 'prism');
});

test('loadSettings applies the page steps in order, skipping absent ones', async () => {
  const { page } = freshPage();
  const calls = [];
  for (const name of ['applyEditorFontSize', 'applyBaseFontSize', 'applyColors', 'applyViewMode', 'applySyntaxTheme', 'updateEditorTheme']) {
    page[name] = () => { calls.push(name); };
  }
  page.loadThemes = async () => { calls.push('loadThemes'); };
  page.applyAppTheme = () => { calls.push('applyAppTheme'); };
  page.applyPreviewWidth = () => { throw new Error('broken step'); };
  const errors = [];
  page.console = { ...console, error: (...a) => errors.push(a.join(' ')) };
  page.loadSettings();
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual(calls, ['applyBaseFontSize', 'applyEditorFontSize', 'applyColors', 'loadThemes',
    'applySyntaxTheme', 'applyViewMode', 'updateEditorTheme', 'applyAppTheme']);
  assert.equal(errors.length, 1);
});

test('front matter overrides the per-document keys over the saved settings', () => {
  const { page } = freshPage();
  const cases = [
    // [front matter, expected keys of the working record]
    [{}, { syntaxTheme: 'prism', pdfFooter: true, slideOrientation: undefined }],
    [{ theme: 'prism-okaidia' }, { syntaxTheme: 'prism-okaidia' }],
    [{ theme: 3 }, { syntaxTheme: 'prism' }],
    [{ slide: { orientation: 'portrait' } }, { slideOrientation: 'portrait' }],
    [{ slide: { orientation: '' } }, { slideOrientation: undefined }],
    [{ slide: { orientation: 'landscape' }, pdf: { landscape: false } }, { slideOrientation: 'portrait' }],
    [{ pdf: { landscape: true } }, { slideOrientation: 'landscape' }],
    [{ pdf: { pageNumbers: false } }, { pdfFooter: false }],
    [{ pdf: { pageNumbers: 'no' } }, { pdfFooter: true }],
    [{ pdf: { margins: { left: 25 } } }, { pdfMargins: { top: 10, bottom: 10, left: 25, right: 10 } }],
    [{ pdf: { margins: 5 } }, { pdfMargins: { top: 10, bottom: 10, left: 10, right: 10 } }],
  ];
  page.loadSettings();
  for (const [frontMatter, expected] of cases) {
    page.AppState.frontMatter = frontMatter;
    page.applyFrontMatterOverrides();
    for (const [key, value] of Object.entries(expected)) {
      assert.deepEqual(plain({ v: page.AppState.config[key] }).v, value, `${JSON.stringify(frontMatter)} → ${key}`);
    }
    assert.deepEqual(plain(page.AppState.baseConfig), core, 'the saved settings never change');
  }
});
