// Themes, view modes and the apply operations on the browser road: the view
// toggle's cycle with its icons and labels; the dark theme dropping the light
// theme's colour settings; custom themes winning over built-in ones; the code
// highlighting sheet swapped without losing the old one on failure or in a
// race, also when the earlier choice's late load comes after the later one's;
// sizes, widths and the split ratio pushed onto the page; and a page without
// the theme files still carrying the light theme's variables.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle } from './harness.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

async function started(opts = {}) {
  const opened = await b.openPage(opts);
  await untilStarted(opened.page);
  return opened;
}

const viewState = (page) => page.evaluate(() => ({
  mode: AppState.viewMode,
  classes: document.querySelector('main.split').className,
  icon: document.querySelector('#btn-toggle-view use').getAttribute('href'),
  key: document.getElementById('view-label').dataset.i18n,
  label: document.getElementById('view-label').textContent,
  stored: localStorage.getItem('orvane_viewMode'),
}));

test('the view toggle cycles split, preview, editor with their icons and labels, and stores the mode', async () => {
  const { page, context, errors } = await started({ viewMode: null });
  try {
    const first = await viewState(page);
    assert.deepEqual([first.mode, first.classes, first.icon, first.key], ['editor-only', 'split editor-only', '#icon-save', 'toolbar.editorOnly'],
      'a first start shows the editor alone');
    const cycle = [
      ['split', 'split', '#icon-view-split', 'toolbar.viewToggle', '表示切替'],
      ['preview-only', 'split preview-only', '#icon-view-preview', 'toolbar.previewOnly', 'プレビュー'],
      ['editor-only', 'split editor-only', '#icon-save', 'toolbar.editorOnly', 'エディタ'],
      ['split', 'split', '#icon-view-split', 'toolbar.viewToggle', '表示切替'],
    ];
    for (const [i, [mode, classes, icon, key, label]] of cycle.entries()) {
      if (i === 0) await page.click('#btn-toggle-view');
      else await page.evaluate(() => toggleView());
      assert.deepEqual(await viewState(page), { mode, classes, icon, key, label, stored: mode }, `step ${i + 1}`);
    }
    const visible = await page.evaluate(() => {
      AppState.viewMode = 'preview-only';
      applyViewMode();
      const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
      return [shown('editor-pane'), shown('resize-bar'), shown('right-column-container')];
    });
    assert.deepEqual(visible, [false, false, true]);
    // The one pane shown fills the row, whatever split ratio is set (also one dragged to 30 %).
    const fills = await page.evaluate(() => {
      AppState.config.splitRatio = 30;
      applySplitRatio();
      const row = document.querySelector('main.split').getBoundingClientRect().width;
      const width = (id) => Math.round(document.getElementById(id).getBoundingClientRect().width);
      const out = {};
      for (const mode of ['preview-only', 'editor-only']) {
        AppState.viewMode = mode;
        applyViewMode();
        out[mode] = width(mode === 'editor-only' ? 'editor-pane' : 'right-column-container') === Math.round(row);
      }
      AppState.viewMode = 'split';
      applyViewMode();
      out.split = width('editor-pane') === Math.round(row * 0.3);
      return out;
    });
    assert.deepEqual(fills, { 'preview-only': true, 'editor-only': true, split: true });
    // A mode outside the list moves to split.
    await page.evaluate(() => { AppState.viewMode = 'unknown'; toggleView(); });
    assert.equal((await viewState(page)).mode, 'split');
    // The label follows the language.
    await page.evaluate(() => I18n.setLang('en'));
    assert.equal((await viewState(page)).label, 'Toggle View');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

const themeLook = (page) => page.evaluate(() => {
  const root = document.documentElement;
  const th = document.querySelector('#preview th');
  return {
    dark: document.body.classList.contains('dark-theme'),
    inline: [root.style.getPropertyValue('--table-head-bg'), root.style.getPropertyValue('--code-bg')],
    head: getComputedStyle(root).getPropertyValue('--table-head-bg').trim(),
    th: getComputedStyle(th).backgroundColor,
    bg: getComputedStyle(root).getPropertyValue('--bg').trim(),
  };
});

test('the dark theme drops the light theme\'s colour settings; a custom theme wins over a built-in one', async () => {
  const { page, context } = await started();
  try {
    await page.evaluate(async () => {
      setEditorText('| a |\n|---|\n| 1 |');
      await render(true);
      AppState.config.colors = { tableHead: '#ff0000', codeBg: '#00ff00' };
    });
    const cases = [
      ['light', { dark: false, inline: ['#ff0000', '#00ff00'], head: '#ff0000', th: 'rgb(255, 0, 0)', bg: '#ffffff' }],
      ['dark', { dark: true, inline: ['', ''], head: '#2d2d30', th: 'rgb(45, 45, 48)', bg: '#1e1e1e' }],
      ['light', { dark: false, inline: ['#ff0000', '#00ff00'], head: '#ff0000', th: 'rgb(255, 0, 0)', bg: '#ffffff' }],
    ];
    for (const [theme, look] of cases) {
      await page.evaluate((name) => { AppState.config.appTheme = name; applyAppTheme(); }, theme);
      assert.deepEqual(await themeLook(page), look, theme);
    }
    // A loaded theme named "dark" is the one used, and it is dark.
    await page.evaluate(() => {
      AppState.customThemes = { dark: ':root { --bg: #010203; --table-head-bg: #040506; }' };
      AppState.config.appTheme = 'dark';
      applyAppTheme();
    });
    const custom = await themeLook(page);
    assert.deepEqual([custom.dark, custom.bg, custom.head], [true, '#010203', '#040506']);
  } finally {
    await context.close();
  }
});

test('the highlighting sheet is swapped once loaded; a failed one keeps the old, a later choice wins a race', async () => {
  const { page, context, errors } = await started();
  try {
    const links = () => page.evaluate(() => Array.from(document.querySelectorAll('link#prism-theme'), (l) => l.getAttribute('href')));
    await page.evaluate(async () => { AppState.config.syntaxTheme = 'prism-okaidia'; await applySyntaxTheme(); });
    assert.deepEqual(await links(), ['lib/prism/themes/prism-okaidia.min.css']);
    // Nothing to change: completes at once, no new link.
    await page.evaluate(() => applySyntaxTheme());
    assert.deepEqual(await links(), ['lib/prism/themes/prism-okaidia.min.css']);

    await page.evaluate(async () => { AppState.config.syntaxTheme = 'no-such-theme'; await applySyntaxTheme(); });
    assert.deepEqual(await links(), ['lib/prism/themes/prism-okaidia.min.css'], 'a failed sheet leaves the old one');
    assert.ok(errors.some((e) => e.includes('Failed to load theme: lib/prism/themes/no-such-theme.min.css')));

    // Two quick changes: whichever loads first, the last choice is what stays.
    await page.evaluate(async () => {
      AppState.config.syntaxTheme = 'prism';
      const first = applySyntaxTheme();
      AppState.config.syntaxTheme = 'prism-coy';
      const second = applySyntaxTheme();
      await Promise.all([first, second]);
    });
    assert.deepEqual(await links(), ['lib/prism/themes/prism-coy.min.css']);
  } finally {
    await context.close();
  }
});

test('an earlier highlighting choice that loads just after a later one does not remove the later sheet', async () => {
  // Both sheets are held until both are asked for, then the later one is let
  // through first: the earlier one's load event comes when it has been given up.
  const held = new Map();
  let armed = false;
  let bothAsked;
  const asked = new Promise((resolve) => { bothAsked = resolve; });
  const { page, context, errors } = await started({
    setup: (ctx) => ctx.route('**/lib/prism/themes/*.css', (route) => {
      if (!armed) return route.continue();
      held.set(new URL(route.request().url()).pathname.split('/').pop(), route);
      if (held.size === 2) bothAsked();
    }),
  });
  try {
    await page.evaluate(async () => { AppState.config.syntaxTheme = 'prism-okaidia'; await applySyntaxTheme(); });
    armed = true;
    await page.evaluate(() => {
      AppState.config.syntaxTheme = 'prism';
      window.firstTheme = applySyntaxTheme();
      AppState.config.syntaxTheme = 'prism-coy';
      window.secondTheme = applySyntaxTheme();
    });
    await asked;
    await Promise.all([held.get('prism-coy.min.css').continue(), held.get('prism.min.css').continue()]);
    await page.evaluate(() => Promise.all([window.firstTheme, window.secondTheme]));
    // The given-up sheet's own events have run by the time the page is idle.
    await page.evaluate(() => new Promise((resolve) => requestIdleCallback(resolve, { timeout: 5000 })));
    const links = await page.evaluate(() => Array.from(document.querySelectorAll('link#prism-theme'), (l) => l.getAttribute('href')));
    assert.deepEqual(links, ['lib/prism/themes/prism-coy.min.css']);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('sizes, widths, line heights, opacity and the split ratio reach the page', async () => {
  const { page, context } = await started();
  try {
    const look = await page.evaluate(() => {
      Object.assign(AppState.config, { previewWidth: 1000, baseFontSize: 18, editorFontSize: 20, codeLineHeight: 1.9,
        editorLineHeight: 2, svgToolbarOpacity: 0.7, splitRatio: 85, sidebarOutlineWidth: 333 });
      for (const name of ['applyPreviewWidth', 'applyBaseFontSize', 'applyEditorFontSize', 'applyLineHeights',
        'applySvgToolbarOpacity', 'applySplitRatio', 'applySidebarWidths']) window[name]();
      const root = getComputedStyle(document.documentElement);
      const row = document.querySelector('main.split').getBoundingClientRect().width;
      return {
        preview: DOM.preview.offsetWidth, // laid out at the setting; shown fitted to its pane
        font: getComputedStyle(DOM.preview).fontSize,
        vars: ['--editor-font-size', '--code-line-height', '--editor-line-height', '--svg-toolbar-opacity-inactive',
          '--sidebar-outline-width'].map((v) => root.getPropertyValue(v).trim()),
        ratio: AppState.config.splitRatio,
        pane: Math.round(100 * document.getElementById('editor-pane').getBoundingClientRect().width / row),
      };
    });
    assert.deepEqual(look, { preview: 1080, font: '18px', vars: ['20px', '1.9', '2', '0.7', '333px'], ratio: 80, pane: 80 });
    const unset = await page.evaluate(() => { AppState.config.splitRatio = 0; applySplitRatio(); return AppState.config.splitRatio; });
    assert.equal(unset, 50, 'a ratio of 0 counts as unset');
  } finally {
    await context.close();
  }
});

test('a page without the theme files still has the light theme\'s variables', async () => {
  const missing = [];
  const { page, context } = await started({
    setup: (ctx) => ctx.route('**/css/themes/**', (route) => { missing.push(new URL(route.request().url()).pathname); return route.fulfill({ status: 404, body: '' }); }),
  });
  try {
    const state = await page.evaluate(() => ({
      bundled: AppState.bundledThemes,
      dynamic: document.getElementById('dynamic-theme').textContent,
      link: document.getElementById('dev-theme-link')?.getAttribute('href'),
      vars: ['--bg', '--fg', '--primary', '--table-head-bg', '--code-bg']
        .map((v) => getComputedStyle(document.documentElement).getPropertyValue(v).trim()),
    }));
    assert.deepEqual(state, { bundled: {}, dynamic: '', link: 'css/themes/light.css',
      vars: ['#ffffff', '#333333', '#0366d6', '#eaf5ff', '#fff7e6'] });
    assert.ok(missing.includes('/css/themes/light.css'));
  } finally {
    await context.close();
  }
});

test('the built-in themes come from the page\'s files and the light one is applied at start', async () => {
  const { page, context } = await started();
  try {
    assert.ok(await settle(page, () => document.getElementById('dynamic-theme').textContent.includes('--table-zebra')));
    const state = await page.evaluate(() => ({ names: Object.keys(AppState.bundledThemes), link: !!document.getElementById('dev-theme-link') }));
    assert.deepEqual(state, { names: ['light', 'dark'], link: false });
  } finally {
    await context.close();
  }
});
