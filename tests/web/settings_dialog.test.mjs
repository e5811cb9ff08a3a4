// The settings dialog on the browser road: every kind of control survives Save
// and a reload; Cancel stores nothing and keeps the language; typed margins
// out of range or not numbers are refused with nothing stored; a value the
// document's front matter overrides is not saved as the user's own; custom
// themes are listed, reported once however often the dialog was opened, and
// applied as style text only; the colour buttons open the shared picker.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle } from './harness.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

// Alerts are recorded instead of blocking.
function recordAlerts() {
  window.__alerts = [];
  window.alert = (message) => { window.__alerts.push(String(message)); };
}

async function started() {
  const opened = await b.openPage({ initScript: recordAlerts });
  await untilStarted(opened.page);
  return opened;
}

const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('orvane_config') || 'null'));
const isOpen = (page) => page.evaluate(() => document.getElementById('dialog-config').open);

// Sets a control as the user would leave it (value and the events it fires).
function setControl(page, id, value) {
  return page.evaluate(([id, value]) => {
    const el = document.getElementById(id);
    if (el.type === 'checkbox') el.checked = value;
    else el.value = String(value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.dispatchEvent(new Event('change', { bubbles: true }));
  }, [id, value]);
}

// [control, value set, stored path, stored value, shown after reopening]
const CONTROLS = [
  ['cfg-editor-line-numbers', false, 'editorLineNumbers', false, false],
  ['cfg-line-wrapping', false, 'lineWrapping', false, false],
  ['cfg-editor-font-size', 22, 'editorFontSize', 22, '22'],
  ['cfg-editor-line-height', 2.05, 'editorLineHeight', 2.05, '2.05'],
  ['cfg-undo-history-limit', 500, 'undoHistoryLimit', 500, '500'],
  ['cfg-base-font-size', 20, 'baseFontSize', 20, '20'],
  ['cfg-preview-width', 1000, 'previewWidth', 1000, '1000'],
  ['cfg-line-numbers', false, 'lineNumbers', false, false],
  ['cfg-code-line-height', 1.8, 'codeLineHeight', 1.8, '1.8'],
  ['cfg-show-page-breaks', true, 'showPageBreaks', true, true],
  ['cfg-preview-paste-position', 'before', 'previewPastePosition', 'before', 'before'],
  ['cfg-freehand-epsilon', 70, 'freehandEpsilon', 70, '70'],
  ['cfg-svg-toolbar-opacity', 55, 'svgToolbarOpacity', 0.55, '55'],
  ['cfg-show-ruler', true, 'showRuler', true, true],
  ['cfg-svg-grid-snap', 'always', 'svgGridSnap', 'always', 'always'],
  ['cfg-svg-maintain-stroke', 'false', 'svgMaintainStrokeText', false, 'false'],
  ['cfg-slide-orientation', 'portrait', 'slideOrientation', 'portrait', 'portrait'],
  ['cfg-pdf-footer', false, 'pdfFooter', false, false],
  ['cfg-pdf-hr-break', true, 'pageBreakOnHr', true, true],
  ['cfg-pdf-margin-top', 0, 'pdfMargins.top', 0, '0'],
  ['cfg-pdf-margin-right', 50, 'pdfMargins.right', 50, '50'],
  ['cfg-split-ratio', 30, 'splitRatio', 30, '30'],
  ['cfg-syntax-theme', 'prism-okaidia', 'syntaxTheme', 'prism-okaidia', 'prism-okaidia'],
  ['cfg-app-theme', 'dark', 'appTheme', 'dark', 'dark'],
  ['cfg-image-save-location', 'local', 'imageSaveLocation', 'local', 'local'],
  ['cfg-compress-standalone-image', false, 'compressStandaloneImage', false, false],
  ['cfg-typewriter-mode', true, 'typewriterMode', true, true],
  ['cfg-focus-mode', true, 'focusMode', true, true],
  ['cfg-replace-unicode-checkboxes', true, 'replaceUnicodeCheckboxes', true, true],
  ['cfg-collab-signaling-url', '  ws://127.0.0.1:4444  ', 'collab.signalingUrl', 'ws://127.0.0.1:4444', 'ws://127.0.0.1:4444'],
  ['cfg-collab-turn-username', 'me', 'collab.turnUsername', 'me', 'me'],
];

const at = (record, path) => path.split('.').reduce((node, part) => (node == null ? node : node[part]), record);
const shownValue = (page, id) => page.evaluate((id) => {
  const el = document.getElementById(id);
  return el.type === 'checkbox' ? el.checked : el.value;
}, id);

test('every kind of control survives Save and a reload, and its effect shows at once', async () => {
  const { page, context, errors } = await started();
  try {
    // The theme list is filled from the themes the page reads at start.
    await page.evaluate(() => AppState.themesLoaded);
    await page.evaluate(() => openConfig());
    assert.equal(await page.textContent('#cfg-svg-toolbar-opacity-value'), '40', 'the default opacity shows as 40');
    for (const [id, value] of CONTROLS) await setControl(page, id, value);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('cfg-split-ratio-value').textContent,
      document.getElementById('cfg-split-ratio-preview').textContent]), ['30', '70']);
    await setControl(page, 'cfg-collab-turn-credential', 'secret');
    await page.click('#btn-save-config');
    assert.ok(await settle(page, () => !document.getElementById('dialog-config').open), 'Save closes the dialog');

    const record = await stored(page);
    for (const [id, , path, value] of CONTROLS) assert.deepEqual(at(record, path), value, `${id} stores ${path}`);
    assert.equal(record.collab.turnCredential, '', 'the TURN password is not stored');
    assert.equal(await page.evaluate(() => AppState.config.collab.turnCredential), 'secret');
    // The effects are on the page without a reload.
    const look = await page.evaluate(() => ({
      width: DOM.preview.offsetWidth, // laid out at the setting; shown fitted to its pane
      font: getComputedStyle(DOM.preview).fontSize,
      opacity: getComputedStyle(document.documentElement).getPropertyValue('--svg-toolbar-opacity-inactive').trim(),
      dark: document.body.classList.contains('dark-theme'),
      prism: Array.from(document.querySelectorAll('link#prism-theme'), (l) => l.getAttribute('href')),
    }));
    assert.deepEqual(look, { width: 1080, font: '20px', opacity: '0.55', dark: true,
      prism: ['lib/prism/themes/prism-okaidia.min.css'] });

    await page.reload({ waitUntil: 'load' });
    await untilStarted(page);
    await page.evaluate(() => openConfig());
    for (const [id, , , , shown] of CONTROLS) assert.deepEqual(await shownValue(page, id), shown, `${id} after a reload`);
    assert.equal(await page.textContent('#cfg-svg-toolbar-opacity-value'), '55');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the dialog opened before the themes are read fills its theme list once they are; Save keeps the theme meanwhile', async () => {
  let release;
  const held = new Promise((ok) => { release = ok; });
  const { page, context } = await b.openPage({
    initScript: () => { localStorage.setItem('orvane_config', JSON.stringify({ appTheme: 'dark' })); },
    setup: (ctx) => ctx.route('**/css/themes/dark.css', async (route) => { await held; await route.continue(); }),
  });
  try {
    await untilStarted(page);
    await page.evaluate(() => openConfig());
    assert.equal(await page.evaluate(() => document.getElementById('cfg-app-theme').options.length), 0);
    await page.evaluate(() => saveConfig());
    assert.equal((await stored(page)).appTheme, 'dark', 'an empty list stores no empty theme');
    await page.evaluate(() => openConfig());
    release();
    assert.ok(await settle(page, () => document.getElementById('cfg-app-theme').value === 'dark'), 'the list is filled');
  } finally {
    release();
    await context.close();
  }
});

test('Cancel stores nothing and keeps the language; Save stores the language', async () => {
  const { page, context } = await started();
  try {
    await page.evaluate(() => openConfig());
    const languages = await page.evaluate(() => Array.from(document.querySelectorAll('#cfg-language option'),
      (o) => [o.value, o.textContent]));
    assert.deepEqual(languages, [['ja', '日本語'], ['en', 'English']]);
    await setControl(page, 'cfg-language', 'en');
    await setControl(page, 'cfg-base-font-size', 22);
    await page.click('#btn-cancel-config');
    assert.equal(await isOpen(page), false);
    assert.deepEqual(await page.evaluate(() => [I18n.getLang(), localStorage.getItem('orvane_lang'),
      localStorage.getItem('orvane_config'), AppState.config.baseFontSize]), ['ja', null, null, 16]);

    await page.evaluate(() => openConfig());
    assert.equal(await page.inputValue('#cfg-base-font-size'), '16', 'the controls are refilled at the next opening');
    await page.evaluate(() => saveConfig());
    assert.deepEqual(await page.evaluate(() => [I18n.getLang(), localStorage.getItem('orvane_lang')]), ['ja', 'ja']);
  } finally {
    await context.close();
  }
});

test('a margin out of range or not a whole number is refused and nothing is stored', async () => {
  const { page, context } = await started();
  try {
    for (const bad of ['51', '-1', '2.5', '', 'abc']) {
      await page.evaluate(() => openConfig());
      await page.evaluate(() => { document.querySelector('.cfg-tab-btn[data-tab="other"]').click(); });
      await setControl(page, 'cfg-base-font-size', 22);
      await page.fill('#cfg-pdf-margin-left', bad).catch(() => setControl(page, 'cfg-pdf-margin-left', bad));
      await page.evaluate(() => saveConfig());
      const state = await page.evaluate(() => ({
        open: document.getElementById('dialog-config').open,
        tab: document.querySelector('.cfg-tab-content.active').id,
        invalid: document.getElementById('cfg-pdf-margin-left').getAttribute('aria-invalid'),
        focused: document.activeElement.id,
        toast: document.getElementById('toast').textContent,
        font: AppState.config.baseFontSize,
      }));
      assert.deepEqual(state, { open: true, tab: 'cfg-tab-export', invalid: 'true', focused: 'cfg-pdf-margin-left',
        toast: 'ページ余白 (左) は 0 から 50 までの整数で入力してください。', font: 16 }, `margin "${bad}"`);
      assert.equal(await stored(page), null, `margin "${bad}" stores nothing`);
      await page.evaluate(() => cancelConfig());
    }
  } finally {
    await context.close();
  }
});

test('values the front matter overrides are not saved as the user\'s own; changed ones are', async () => {
  const { page, context } = await started();
  try {
    await page.evaluate(async () => {
      setEditorText('---\ntheme: prism-okaidia\npdf:\n  margins:\n    left: 25\n---\n# Doc');
      await render(true);
    });
    assert.equal(await page.evaluate(() => AppState.config.syntaxTheme), 'prism-okaidia');
    await page.evaluate(() => openConfig());
    assert.equal(await page.inputValue('#cfg-syntax-theme'), 'prism-okaidia', 'the dialog shows what is in force');
    assert.equal(await page.inputValue('#cfg-pdf-margin-left'), '25');
    await setControl(page, 'cfg-pdf-margin-top', 5);
    await page.evaluate(() => saveConfig());
    const record = await stored(page);
    assert.equal(record.syntaxTheme, 'prism');
    assert.deepEqual(record.pdfMargins, { top: 5, bottom: 10, left: 10, right: 10 });
    // The document keeps its own look.
    assert.deepEqual(await page.evaluate(() => [AppState.config.syntaxTheme, AppState.config.pdfMargins.left,
      AppState.baseConfig.syntaxTheme]), ['prism-okaidia', 25, 'prism']);

    // A value the user changes away from the document's is saved.
    await page.evaluate(() => openConfig());
    await setControl(page, 'cfg-pdf-margin-left', 30);
    await page.evaluate(() => saveConfig());
    assert.equal((await stored(page)).pdfMargins.left, 30);
  } finally {
    await context.close();
  }
});

const HOSTILE_CSS = ':root { --bg: #102030; }\n/* </style><img id="theme-injected" src="x" onerror="window.__themeRan = 1"> */';

test('a custom theme file is listed, reported once, and applied as style text only', async () => {
  const { page, context, errors } = await started();
  try {
    for (let i = 0; i < 3; i++) {
      await page.evaluate(() => openConfig());
      await page.evaluate(() => cancelConfig());
    }
    await page.evaluate(() => openConfig());
    await page.setInputFiles('#cfg-load-custom-theme', { name: 'Ocean.CSS', mimeType: 'text/css', buffer: Buffer.from(HOSTILE_CSS) });
    assert.ok(await settle(page, () => window.__alerts.length > 0));
    const loaded = await page.evaluate(() => ({
      alerts: window.__alerts,
      options: Array.from(document.querySelectorAll('#cfg-app-theme option'), (o) => [o.value, o.textContent]),
      selected: document.getElementById('cfg-app-theme').value,
      stored: JSON.parse(localStorage.getItem('orvane_customThemes')),
      input: document.getElementById('cfg-load-custom-theme').value,
    }));
    assert.deepEqual(loaded, {
      alerts: ['カスタムテーマ "Ocean" を読み込みました。'],
      options: [['light', 'light (Built-in)'], ['dark', 'dark (Built-in)'], ['Ocean', 'Ocean (Custom)']],
      selected: 'Ocean',
      stored: { Ocean: HOSTILE_CSS },
      input: '',
    });
    assert.equal(await page.evaluate(() => document.getElementById('dynamic-theme').textContent.includes('#102030')), false,
      'a loaded theme waits for Save');

    await page.evaluate(() => saveConfig());
    const applied = await page.evaluate(() => ({
      text: document.getElementById('dynamic-theme').textContent,
      children: document.getElementById('dynamic-theme').children.length,
      injected: !!document.getElementById('theme-injected'),
      ran: window.__themeRan === 1,
      bg: getComputedStyle(document.documentElement).getPropertyValue('--bg').trim(),
      stored: JSON.parse(localStorage.getItem('orvane_config')).appTheme,
    }));
    assert.deepEqual(applied, { text: HOSTILE_CSS, children: 0, injected: false, ran: false, bg: '#102030', stored: 'Ocean' });

    // After a reload the theme is applied from storage and listed again.
    await page.reload({ waitUntil: 'load' });
    await untilStarted(page);
    assert.ok(await settle(page, () => getComputedStyle(document.documentElement).getPropertyValue('--bg').trim() === '#102030'));
    await page.evaluate(() => openConfig());
    assert.equal(await page.inputValue('#cfg-app-theme'), 'Ocean');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a stored theme name that is gone selects the first built-in theme', async () => {
  const { page, context } = await started();
  try {
    await page.evaluate(() => { AppState.config.appTheme = 'Vanished'; openConfig(); });
    assert.equal(await page.inputValue('#cfg-app-theme'), 'light');
  } finally {
    await context.close();
  }
});

test('the colour buttons open the shared picker and keep what it picks', async (t) => {
  const { page, context } = await started();
  try {
    const present = await page.evaluate(() => Features.isKnown('ColorPickerUI') && Features.has('ColorPickerUI'));
    if (!present) { t.skip('the colour picker is not on the page'); return; }
    await page.evaluate(() => openConfig());
    await page.evaluate(() => { document.querySelector('.cfg-tab-btn[data-tab="preview"]').click(); });
    await page.click('#cfg-color-table-head');
    const popup = '#dialog-config .cp-wrapper.cp-is-popup.cp-visible';
    assert.ok(await settle(page, (sel) => !!document.querySelector(sel), popup), 'the picker opens inside the dialog');
    await page.fill(`${popup} .cp-hex-input`, '#112233');
    await page.press(`${popup} .cp-hex-input`, 'Enter');
    assert.deepEqual(await page.evaluate(() => {
      const button = document.getElementById('cfg-color-table-head');
      return [button.dataset.value, getComputedStyle(button).backgroundColor];
    }), ['#112233', 'rgb(17, 34, 51)']);
    await page.evaluate(() => saveConfig());
    assert.equal((await stored(page)).colors.tableHead, '#112233');
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--table-head-bg').trim()), '#112233');
    // Reopening sets the existing picker to the stored colour; one picker per button.
    await page.evaluate(() => { AppState.config.colors.tableHead = '#445566'; openConfig(); });
    await page.evaluate(() => { document.querySelector('.cfg-tab-btn[data-tab="preview"]').click(); });
    await page.click('#cfg-color-table-head');
    assert.ok(await settle(page, (sel) => document.querySelector(sel + ' .cp-hex-input')?.value.toUpperCase() === '#445566', popup));
    assert.equal(await page.evaluate(() => document.querySelectorAll('#dialog-config .cp-wrapper.cp-is-popup').length), 2);

    // An opacity set in a session that is cancelled is gone at the next opening: the picker shows the
    // stored colour, its alpha included, and the next colour chosen is opaque.
    await page.fill(`${popup} .cp-alpha-input`, '40');
    await page.press(`${popup} .cp-alpha-input`, 'Enter');
    assert.match(await page.evaluate(() => document.getElementById('cfg-color-table-head').dataset.value), /^#445566/i);
    await page.evaluate(() => cancelConfig());
    await page.evaluate(() => openConfig());
    await page.evaluate(() => { document.querySelector('.cfg-tab-btn[data-tab="preview"]').click(); });
    await page.click('#cfg-color-table-head');
    const kept = await page.evaluate(() => AppState.config.colors.tableHead);
    assert.match(kept, /^#[0-9a-f]{6}$/i);
    assert.ok(await settle(page, ([sel, want]) => document.querySelector(sel + ' .cp-hex-input')?.value.toUpperCase() === want.toUpperCase(),
      [popup, kept]));
    assert.equal(await page.inputValue(`${popup} .cp-alpha-input`), '100');
    await page.fill(`${popup} .cp-hex-input`, '#778899');
    await page.press(`${popup} .cp-hex-input`, 'Enter');
    assert.equal(await page.evaluate(() => document.getElementById('cfg-color-table-head').dataset.value), '#778899');
    // A stored translucent colour comes back with its alpha.
    await page.evaluate(() => { cancelConfig(); AppState.config.colors.tableHead = '#44556680'; openConfig(); });
    await page.evaluate(() => { document.querySelector('.cfg-tab-btn[data-tab="preview"]').click(); });
    await page.click('#cfg-color-table-head');
    assert.ok(await settle(page, (sel) => document.querySelector(sel + ' .cp-alpha-input')?.value === '50', popup));
  } finally {
    await context.close();
  }
});
