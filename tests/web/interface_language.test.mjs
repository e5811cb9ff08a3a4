// Interface texts that follow the interface language on the application page:
// the image control bar's label, buttons and tooltips, the settings' custom
// theme button, the status bar's preview line, the history header of the File
// menu, the restore toast, and the refusal of a language name that cannot be
// written on a fence line. Each is checked in English and in Japanese.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle } from './harness.mjs';

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

async function started(lang) {
  const opened = await b.openPage({ initScript: (code) => localStorage.setItem('orvane_lang', code), initArg: lang });
  await untilStarted(opened.page);
  opened.page.on('dialog', (d) => d.accept());
  return opened;
}

async function show(page, text) {
  await page.evaluate(async (t) => { setEditorText(t); await render(true); }, text);
}

const toastText = (page) => page.evaluate(() => document.getElementById('toast').textContent);

// What the interface shows, gathered with the pointer and the page's own commands.
async function shownTexts(page) {
  await show(page, `First paragraph\n\n![p](${PNG})\n\n\`\`\`js\nx\n\`\`\`\n`);
  const bar = await page.evaluate(() => {
    const wrapper = document.querySelector('#preview img').closest('.code-block-wrapper');
    const edit = wrapper.querySelector('.btn-paint-external-edit');
    const save = wrapper.querySelector('.btn-image-export-save');
    return [wrapper.querySelector('.language-label').textContent, edit.title, save.textContent, save.title];
  });
  const addButton = await page.evaluate(() => {
    const label = document.getElementById('cfg-load-custom-theme').closest('label');
    return [label.textContent.trim(), label.title];
  });
  const p = await page.locator('#preview p').first().boundingBox();
  await page.mouse.move(p.x + 5, p.y + p.height / 2);
  await settle(page, () => /1$/.test(document.getElementById('preview-status-bar').textContent));
  const statusLine = await page.evaluate(() => document.getElementById('preview-status-bar').textContent);
  await page.mouse.move(1, 1);

  await page.evaluate(() => { autoSaveManager.saveToHistory(); });
  await page.click('#btn-file-menu');
  const historyHeader = await page.evaluate(() => document.querySelector('.file-menu-history-header')?.textContent);
  await page.keyboard.press('Escape');
  await page.evaluate(() => { const id = autoSaveManager.getHistory()[0].id; autoSaveManager.loadFromHistory(id); });
  const restored = await toastText(page);

  await show(page, '```js\nx\n```\n');
  await page.click('#preview .language-label', { force: true });
  await page.fill('#custom-language-input', 'a`b');
  await page.click('#btn-set-custom-language');
  await settle(page, () => document.getElementById('toast').textContent.length > 0 && !/復元|Restored/.test(document.getElementById('toast').textContent));
  const refused = await toastText(page);
  return { bar, addButton, statusLine, historyHeader, restored: restored.split(':')[0], refused };
}

test('the English interface shows these texts in English, the Japanese one in Japanese', async () => {
  const WANT = {
    en: {
      bar: ['Image', 'Edit in the image editor', 'Save', 'Save the image as a file'],
      addButton: ['Add', 'Load a custom theme CSS file'],
      statusLine: 'Preview Line: 1',
      historyHeader: 'Temporary Save History',
      restored: 'Restored from temporary save',
      refused: "This language name cannot be written on the code block's opening line.",
    },
    ja: {
      bar: ['画像', '画像エディタで編集', '保存', '画像をファイルとして保存'],
      addButton: ['追加', '独自テーマのCSSを読み込む'],
      statusLine: 'プレビュー行: 1',
      historyHeader: '一時保存履歴',
      restored: '一時保存から復元しました',
      refused: 'この言語名はコードブロックの開始行に書き込めません。',
    },
  };
  for (const lang of ['en', 'ja']) {
    const { page, context, errors } = await started(lang);
    try {
      assert.deepEqual(await shownTexts(page), WANT[lang], lang);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});
