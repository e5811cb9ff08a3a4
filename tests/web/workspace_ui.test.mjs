// Toasts, status bar, undo/redo buttons, toolbar wiring and the page-wide key
// table on the browser road.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openWorkspace as openFullWorkspace, UI_SCRIPTS } from './workspace_page.mjs';

const openWorkspace = (browser, opts = {}) => openFullWorkspace(browser, { scripts: UI_SCRIPTS, ...opts });

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

const ACTIONS = ['saveFile', 'saveFileAs', 'newFile', 'newWindow', 'openFile', 'openSearchDialog', 'findNext', 'findPrevious',
  'execUndo', 'execRedo', 'toggleOutline', 'toggleSvgList', 'openSlideshow', 'toggleView'];

// Replaces every shortcut action by a recorder and notes whether a key got
// past the window's capture phase (a document listener still saw it).
async function recordShortcuts(page, svgMode) {
  await page.evaluate(({ actions, svg }) => {
    window.calls = [];
    for (const name of actions) window[name] = (...args) => { window.calls.push([name, ...args]); };
    AppState.isSvgMode = svg;
    bindShortcuts();
    window.seenKeys = {};
    document.addEventListener('keydown', (e) => { window.seenKeys[e.code] = { prevented: e.defaultPrevented }; }, true);
  }, { actions: ACTIONS, svg: svgMode });
}

async function press(page, combo, focusSelector) {
  await page.evaluate((sel) => {
    window.calls = []; window.seenKeys = {};
    const el = sel ? document.querySelector(sel) : null;
    if (el) el.focus(); else document.activeElement?.blur?.();
  }, focusSelector || null);
  await page.keyboard.press(combo);
  const code = combo.split('+').pop();
  return page.evaluate((c) => ({ calls: window.calls, passed: window.seenKeys[c] || null }), code);
}

// [keys, focus, expected call or null for "passes through untouched"]
const KEY_TABLE = [
  ['Control+KeyS', null, ['saveFile']],
  ['Alt+KeyS', null, ['saveFile']],
  ['Control+Alt+KeyS', null, ['saveFile']],
  ['Alt+Shift+KeyS', null, ['saveFileAs']],
  ['Control+Shift+KeyS', null, ['saveFileAs']],
  ['Control+KeyN', null, ['newFile']],
  ['Control+Shift+KeyN', null, ['newWindow']],
  ['Control+KeyO', null, ['openFile']],
  ['Control+KeyF', null, ['openSearchDialog']],
  ['Control+Shift+KeyF', null, ['openSearchDialog']],
  ['Control+KeyH', null, ['openSearchDialog']],
  ['F3', null, ['findNext']],
  ['Shift+F3', null, ['findPrevious']],
  ['Control+KeyZ', '#btn-help', ['execUndo']],
  ['Control+KeyZ', '#plain-input', null],
  ['Control+KeyY', '#btn-help', ['execRedo']],
  ['Control+Shift+KeyZ', null, ['execRedo']],
  ['Control+KeyY', '#plain-input', null],
  ['F6', null, ['toggleOutline']],
  ['Control+Alt+KeyO', null, ['toggleOutline']],
  ['Control+Shift+KeyO', null, null],
  ['Meta+Alt+KeyO', null, null],
  ['F7', null, ['toggleSvgList']],
  ['F10', null, ['openSlideshow', true]],
  ['F4', null, ['toggleView']],
  ['KeyA', null, null],
];

// In SVG mode F3, F6 and F10 pass through; every other row is unchanged.
const SVG_PASS = new Set(['F3', 'Shift+F3', 'F6', 'Control+Alt+KeyO', 'F10']);

for (const svgMode of [false, true]) {
  test(`page-wide key table${svgMode ? ' in SVG mode' : ''}`, async () => {
    const { page, context, errors } = await openWorkspace(b);
    await recordShortcuts(page, svgMode);
    for (const [keys, focus, expected] of KEY_TABLE) {
      const want = svgMode && SVG_PASS.has(keys) ? null : expected;
      const { calls, passed } = await press(page, keys, focus);
      if (want) {
        assert.deepEqual(calls, [want], `${keys}: action`);
        assert.equal(passed, null, `${keys}: must not reach other listeners`);
      } else {
        assert.deepEqual(calls, [], `${keys}: no action`);
        assert.ok(passed && !passed.prevented, `${keys}: passes through unprevented`);
      }
    }
    assert.ok(await page.evaluate(() => typeof window._lastGlobalKeydownTime === 'number'));
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('missing New and New Window name themselves on the console; other rows skip silently', async () => {
  const { page, context } = await openWorkspace(b);
  const warnings = [];
  page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
  await page.evaluate(() => { delete window.newFile; delete window.newWindow; bindShortcuts(); });
  const { passed } = await press(page, 'Control+KeyN');
  await press(page, 'Control+Shift+KeyN');
  await press(page, 'F7');
  assert.equal(passed, null);
  assert.ok(warnings.some((w) => w.includes('newFile')) && warnings.some((w) => w.includes('newWindow')));
  assert.equal(warnings.filter((w) => w.includes('toggleSvgList')).length, 0);
  await context.close();
});

test('two toasts 2000 ms apart: the second text at once, hidden 3000 ms after the first call', async () => {
  const { page, context, errors } = await openWorkspace(b, { clock: true });
  const state = () => page.evaluate(() => {
    const el = document.getElementById('toast');
    return { text: el.textContent, cls: el.className, open: el.matches(':popover-open') };
  });
  await page.evaluate(() => showToast('Saved'));
  assert.deepEqual(await state(), { text: 'Saved', cls: 'show', open: true });
  await page.clock.runFor(2000);
  await page.evaluate(() => showToast('Failed', 'error'));
  assert.deepEqual(await state(), { text: 'Failed', cls: 'show', open: true });
  await page.clock.runFor(999);
  assert.equal((await state()).open, true);
  await page.clock.runFor(2);
  assert.deepEqual(await state(), { text: 'Failed', cls: '', open: false });
  await page.clock.runFor(2000); // the second call's own timer finds it closed
  assert.deepEqual(await state(), { text: 'Failed', cls: '', open: false });
  assert.deepEqual(errors, []);
  await context.close();
});

test('status bar: record cases, pointer over blocks and table selections', async () => {
  const { page, context } = await openWorkspace(b);
  const bar = () => page.evaluate(() => document.getElementById('preview-status-bar').textContent);
  await page.evaluate(() => {
    document.getElementById('preview').innerHTML =
      '<p data-line="12" data-line-end="12" style="margin:0;height:40px">twelve</p><div style="height:40px"></div>';
    bindPreviewMouseMove();
  });
  const cases = [
    [{ previewLine: 7 }, 'プレビュー行: 7'],
    [{}, 'プレビュー行: 7'],
    [{ previewLine: '' }, ''],
    [{ previewLine: 3 }, 'プレビュー行: 3'],
    [{ previewLine: null }, ''],
  ];
  for (const [record, want] of cases) {
    await page.evaluate((r) => updateStatusBar(r), record);
    assert.equal(await bar(), want, JSON.stringify(record));
  }
  const p = await page.locator('#preview p').boundingBox();
  await page.mouse.move(p.x + 5, p.y + 5);
  assert.equal(await bar(), 'プレビュー行: 12');
  await page.mouse.move(p.x + 5, p.y + 60);
  assert.equal(await bar(), '');
  await page.mouse.move(p.x + 5, p.y + 5);
  await page.mouse.move(5, 5); // leaves the preview
  assert.equal(await bar(), '');
  await page.evaluate(() => {
    window.TableEditor = { selectedCells: [1, 2, 3] };
    document.getElementById('preview-status-bar').textContent = 'データの個数: 3  合計: 6';
  });
  await page.mouse.move(p.x + 5, p.y + 5);
  assert.equal(await bar(), 'データの個数: 3  合計: 6');
  await context.close();
});

test('undo/redo buttons: disabled looks grey and ignores clicks, enabled is restored', async () => {
  const { page, context } = await openWorkspace(b);
  await page.evaluate(() => {
    window.undoClicks = 0;
    window.UndoRedoManager = { undo() { window.undoClicks++; }, redo() {}, updateButtons() {} };
    bindToolbarEvents();
  });
  const look = (id) => page.evaluate((i) => {
    const btn = document.getElementById(i);
    const icon = btn.querySelector('svg');
    return { disabled: btn.disabled, opacity: btn.style.opacity, cursor: btn.style.cursor,
      fill: icon.style.getPropertyValue('fill'), prio: icon.style.getPropertyPriority('stroke') };
  }, id);
  await page.evaluate(() => updateUndoRedoButtonState(false, true));
  assert.deepEqual(await look('btn-undo'), { disabled: true, opacity: '0.3', cursor: 'not-allowed', fill: 'rgb(170, 170, 170)', prio: 'important' });
  assert.deepEqual(await look('btn-redo'), { disabled: false, opacity: '', cursor: '', fill: '', prio: '' });
  await page.click('#btn-undo', { force: true });
  assert.equal(await page.evaluate(() => window.undoClicks), 0);
  await page.evaluate(() => updateUndoRedoButtonState(true, false));
  assert.deepEqual(await look('btn-undo'), { disabled: false, opacity: '', cursor: '', fill: '', prio: '' });
  await page.click('#btn-undo');
  assert.equal(await page.evaluate(() => window.undoClicks), 1);
  await context.close();
});

test('toolbar: binding twice still runs a command once; missing ids warn', async () => {
  const { page, context } = await openWorkspace(b);
  const warnings = [];
  page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
  await page.evaluate(() => {
    window.calls = [];
    for (const n of ['toggleFileMenu', 'openSearchDialog', 'toggleView', 'execSvgCopy', 'execSvgUngroup', 'openConfig'])
      window[n] = () => window.calls.push(n);
    document.getElementById('btn-save-config')?.remove();
    bindToolbarEvents();
    bindToolbarEvents();
  });
  for (const id of ['btn-file-menu', 'btn-search', 'btn-toggle-view', 'svg-list-copy', 'svg-list-ungroup', 'btn-config']) {
    await page.click('#' + id);
  }
  assert.deepEqual(await page.evaluate(() => window.calls),
    ['toggleFileMenu', 'openSearchDialog', 'toggleView', 'execSvgCopy', 'execSvgUngroup', 'openConfig']);
  assert.ok(warnings.includes('ツールバーボタンが見つかりません: btn-save-config'));
  await context.close();
});

test('annotation button follows the layer state; help opens on the cheat sheet', async () => {
  const { page, context } = await openWorkspace(b);
  await page.evaluate(() => {
    let on = false;
    window.AnnotationLayer = { toggle: () => (on = !on) };
    bindToolbarEvents();
  });
  const btn = () => page.evaluate(() => {
    const el = document.getElementById('btn-annotation');
    return [el.classList.contains('annotation-mode-on'), el.title];
  });
  await page.click('#btn-annotation');
  assert.deepEqual(await btn(), [true, 'アノテーション終了 (注釈描画を終了)']);
  await page.click('#btn-annotation');
  assert.deepEqual(await btn(), [false, 'アノテーション（注釈描画）']);

  await page.click('#btn-help');
  const tabs = () => page.evaluate(() => ({
    open: document.getElementById('dialog-help').open,
    active: [...document.querySelectorAll('#dialog-help .active')].map((e) => e.id || e.dataset.tab),
  }));
  assert.deepEqual(await tabs(), { open: true, active: ['cheat-sheet', 'help-tab-cheat-sheet'] });
  await page.click('.help-tab-btn[data-tab="license"]');
  assert.deepEqual((await tabs()).active, ['license', 'help-tab-license']);
  await page.click('#btn-close-help');
  assert.equal((await tabs()).open, false);
  await context.close();
});

test('initialise asks first: no keeps the storage, yes clears it and reloads', async () => {
  const { page, context } = await openWorkspace(b);
  const run = (answer) => page.evaluate((yes) => {
    localStorage.setItem('orvane_config', '{}');
    localStorage.setItem('markdown_fold_state', '{}');
    window.confirm = () => yes;
    window.__beforeReload = true;
    bindToolbarEvents();
    document.getElementById('btn-initialize-app').click();
    return localStorage.length;
  }, answer);
  assert.equal(await run(false), 2);
  const reloaded = page.waitForEvent('load');
  await run(true);
  await reloaded;
  assert.equal(await page.evaluate(() => [localStorage.length, window.__beforeReload]).then(([n, flag]) => n + ':' + flag), '0:undefined');
  await context.close();
});

test('SVG mode hides search, slides and export; outline stays', async () => {
  const { page, context } = await openWorkspace(b);
  const shown = () => page.evaluate(() => ['btn-search', 'btn-slide-menu', 'btn-export-menu', 'btn-outline']
    .map((id) => document.getElementById(id).style.display !== 'none'));
  await page.evaluate(() => { AppState.isSvgMode = false; applyUIModeRestrictions(); });
  assert.deepEqual(await shown(), [true, true, true, true]);
  await page.evaluate(() => { AppState.isSvgMode = true; window.applyUIModeRestrictions(); });
  assert.deepEqual(await shown(), [false, false, false, true]);
  await context.close();
});
