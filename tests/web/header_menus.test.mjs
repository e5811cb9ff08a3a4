// The header's drop-down menus on the application page: the File menu with and
// without auto-save history and in SVG mode, closing on the next click, the
// Export menu kept inside a narrow window with its submenus, and entries of
// features not on the page doing nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle, untilStarted } from './harness.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

async function openApp(viewport) {
  const opened = await b.openPage({ timeout: 90000, viewport });
  await untilStarted(opened.page);
  return opened;
}

// Doubles for the commands and, with `history`, for the auto-save history.
function installDoubles(page, { history, svg }) {
  return page.evaluate(({ history, svg }) => {
    window.calls = [];
    for (const name of ['newFile', 'newWindow', 'openFile', 'saveFile', 'saveFileAs']) {
      window[name] = () => window.calls.push([name]);
    }
    window.autoSaveManager = history ? {
      records: history,
      getHistory() { return this.records; },
      formatDate: (ts) => 'D' + ts,
      loadFromHistory: (id) => window.calls.push(['loadFromHistory', id]),
    } : undefined;
    AppState.isSvgMode = svg;
  }, { history, svg });
}

const fileMenu = (page) => page.evaluate(() => {
  const menus = document.querySelectorAll('.file-menu-dropdown');
  const menu = [...menus].find((m) => m.querySelector('[data-action="save"]'));
  if (!menu) return null;
  return {
    count: [...menus].filter((m) => m.querySelector('[data-action="save"]')).length,
    visible: menu.classList.contains('visible'),
    rows: [...menu.children].map((el) => el.getAttribute('data-action')
      || (el.classList.contains('history-item') ? 'history:' + el.getAttribute('data-history-id') + ':' + el.textContent
        : el.className)),
    titles: [...menu.querySelectorAll('.history-item')].map((el) => el.title),
  };
});

const HISTORY = [
  { id: 'h2', filePath: '/docs/<b>notes</b>.md', timestamp: 2 },
  { id: 'h1', filePath: null, timestamp: 1 },
];
const HISTORY_ROWS = ['file-menu-separator', 'file-menu-history-header',
  'history:h2:/docs/<b>notes</b>.md - D2', 'history:h1:新規ドキュメント - D1'];

const FILE_CASES = [
  ['no history', { history: null, svg: false }, ['new', 'new-window', 'open', 'file-menu-separator', 'save', 'save-as']],
  ['history', { history: HISTORY, svg: false },
    ['new', 'new-window', 'open', 'file-menu-separator', 'save', 'save-as', ...HISTORY_ROWS]],
  ['SVG mode, history', { history: HISTORY, svg: true }, ['save', 'save-as', ...HISTORY_ROWS]],
  ['SVG mode, no history', { history: null, svg: true }, ['save', 'save-as']],
];

test('File menu entries with and without history and in SVG mode', async () => {
  const { page, context, errors } = await openApp();
  try {
    for (const [name, setup, rows] of FILE_CASES) {
      await installDoubles(page, setup);
      await page.click('#btn-file-menu');
      const menu = await fileMenu(page);
      assert.deepEqual(menu.rows, rows, name);
      assert.equal(menu.visible, true, name);
      if (setup.history) assert.deepEqual(menu.titles, ['/docs/<b>notes</b>.md\nD2', '新規ドキュメント\nD1'], name);
      await page.click('#btn-file-menu');
      assert.equal((await fileMenu(page))?.visible ?? false, false, `${name}: a second click closes`);
    }
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('File menu: commands, history entries, closing and rebuilding', async () => {
  const { page, context, errors } = await openApp();
  try {
    await installDoubles(page, { history: HISTORY.slice(1), svg: false });
    await page.click('#btn-file-menu');
    await page.click('.file-menu-dropdown.visible [data-action="save-as"]');
    assert.deepEqual(await page.evaluate(() => window.calls), [['saveFileAs']]);
    assert.equal((await fileMenu(page)).visible, false, 'choosing an entry closes the menu');

    await page.click('#btn-file-menu');
    await page.click('.file-menu-dropdown.visible .file-menu-separator');
    assert.equal((await fileMenu(page)).visible, false, 'the separator closes without a command');
    assert.equal((await page.evaluate(() => window.calls)).length, 1);

    // A newer record appears at the next opening; one menu element at most.
    await page.evaluate(() => window.autoSaveManager.records.unshift({ id: 'h9', filePath: 'new.md', timestamp: 9 }));
    await page.click('#btn-file-menu');
    const menu = await fileMenu(page);
    assert.equal(menu.count, 1);
    assert.ok(menu.rows.includes('history:h9:new.md - D9'), 'rebuilt with the newest history');
    await page.click('.file-menu-dropdown.visible [data-history-id="h9"]');
    assert.deepEqual((await page.evaluate(() => window.calls)).at(-1), ['loadFromHistory', 'h9']);
    assert.equal((await fileMenu(page)).visible, false);

    await page.click('#btn-file-menu');
    await page.click('#preview-pane');
    assert.equal((await fileMenu(page)).visible, false, 'a click elsewhere closes the menu');
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('Export menu and its submenus stay inside a 700 px wide window', async () => {
  const { page, context, errors } = await openApp({ width: 700, height: 600 });
  try {
    await page.evaluate(() => {
      window.calls = [];
      window.exportPDFAsImage = (o) => window.calls.push(['exportPDFAsImage', o]);
      const btn = document.getElementById('btn-export-menu');
      Object.assign(btn.style, { position: 'fixed', right: '2px', top: '4px', display: 'inline-block' });
    });
    await page.click('#btn-export-menu');
    const box = await page.evaluate(() => document.getElementById('export-menu').getBoundingClientRect().toJSON());
    assert.ok(Math.abs(box.right - (700 - 8)) <= 1, `menu ends 8 px inside the window (right ${box.right})`);

    await page.hover('#export-menu .export-menu-item-with-submenu');
    const sub = await page.evaluate(() => {
      const el = document.querySelector('#export-menu .export-menu-item-with-submenu .export-submenu');
      return { shown: getComputedStyle(el).display !== 'none', ...el.getBoundingClientRect().toJSON() };
    });
    assert.ok(sub.shown, 'the submenu opens on hover');
    assert.ok(sub.left >= 0 && sub.right <= 700, `submenu inside the window (${sub.left}..${sub.right})`);

    await page.click('#export-menu .export-menu-item-with-submenu .export-menu-item-content');
    assert.equal(await page.evaluate(() => document.getElementById('export-menu').classList.contains('visible')), true,
      'clicking "Export PDF" itself keeps the menu open');
    await page.click('#export-menu [data-action="export-pdf-landscape"]');
    assert.deepEqual(await page.evaluate(() => window.calls), [['exportPDFAsImage', 'landscape']]);
    assert.equal(await page.evaluate(() => document.getElementById('export-menu').classList.contains('visible')), false);

    // HTML export is no feature of this page: its entry closes the menu, nothing else.
    await page.click('#btn-export-menu');
    await page.click('#export-menu [data-action="export-html"]');
    assert.equal(await page.evaluate(() => document.getElementById('export-menu').classList.contains('visible')), false);
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('Outline menu in SVG mode shows the layer panel only; slide entries without slides do nothing', async () => {
  const { page, context, errors } = await openApp();
  try {
    await page.evaluate(() => { AppState.isSvgMode = true; window.calls = []; window.toggleSvgList = () => window.calls.push('svg'); });
    await page.click('#btn-outline');
    const actions = await page.evaluate(() => [...document.querySelectorAll('.file-menu-dropdown.visible [data-action]')]
      .map((el) => el.getAttribute('data-action')));
    assert.deepEqual(actions, ['svg']);
    await page.click('.file-menu-dropdown.visible [data-action="svg"]');
    assert.deepEqual(await page.evaluate(() => window.calls), ['svg']);

    await page.evaluate(() => { AppState.isSvgMode = false; });
    await page.click('#btn-slide-menu');
    await page.click('.file-menu-dropdown.visible [data-action="slide-window"]');
    assert.equal(await settle(page, () => !document.querySelector('.file-menu-dropdown.visible')), true);
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});
