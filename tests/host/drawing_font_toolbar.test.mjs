// The real host, whose engine has no local-font interface: the font
// toolbar's family list holds the built-in families only and no "✨"
// button, and a family picked there with the real pointer reaches the
// saved file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until, pointerOf, openInPreview } from './webdriver.mjs';

const DOC = ['# Fonts', '', '```svg',
  '<svg width="600" height="300" viewBox="0 0 600 300" data-paper-width="600" data-paper-height="300">',
  '<text id="words" x="100" y="150" font-size="30">Some words</text>',
  '</svg>', '```', ''].join('\n');

test('without local fonts the family list has the built-in families only; a picked family is saved', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-font-toolbar-'));
  const file = path.join(dir, 'fonts.md');
  fs.writeFileSync(file, DOC);
  const host = await startHost({ env: { ORVANE_TEST_FILE_ROOT: dir } });
  const { click, pointer, move } = pointerOf(host);
  // The centre of the first element `selector` matches, in viewport pixels.
  const centreOf = (selector) => host.execute(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
    return [r.left + Math.min(r.width / 2, 12), r.top + r.height / 2];`, [selector]);
  try {
    await host.untilStarted();
    assert.equal(await host.execute('return typeof window.queryLocalFonts'), 'undefined', 'this engine lists no local fonts');
    await openInPreview(host, file);
    await host.execute('return render(true).then(() => true)');
    await until(() => host.execute(`const w = document.querySelector('#preview .svg-view-wrapper[data-svg-index="0"]');
      if (!w) return false; w.scrollIntoView({ block: 'center' });
      w.dispatchEvent(new MouseEvent('dblclick', { bubbles: true, cancelable: true })); return true;`), 'the drawing', 30000);
    await until(() => host.execute('const e = window.currentEditingSVG; return !!(e && e.draw && !e._initializing && !e._syncingToEditor);'),
      'the open edit', 30000);
    const at = await host.execute(`const m = currentEditingSVG.draw.node.getScreenCTM();
      return [m.a * 130 + m.c * 140 + m.e, m.b * 130 + m.d * 140 + m.f];`);
    await click(at);
    await until(() => host.execute('return currentEditingSVG.selectedElements.size === 1'), 'the text selected');

    // The bar wakes under the pointer on its handle; then its family button.
    await pointer([move(await centreOf('#svg-font-toolbar .svg-toolbar-drag-handle'))]);
    await click(await centreOf('#svg-font-toolbar .svg-font-family-button'));
    await until(() => host.execute(`const l = document.querySelector('.svg-font-custom-list');
      return !!l && l.style.display === 'block';`), 'the family list');
    const list = await host.execute(`const l = document.querySelector('.svg-font-custom-list');
      return [l.querySelectorAll('.svg-font-entry').length, l.querySelectorAll('button').length];`);
    assert.deepEqual(list, [11, 0], 'the built-in families, no local-font button');

    const georgia = await host.execute(`const e = Array.from(document.querySelectorAll('.svg-font-custom-list .svg-font-entry'))
      .find((n) => n.textContent === 'Georgia'); const r = e.getBoundingClientRect(); return [r.left + 20, r.top + r.height / 2];`);
    await click(georgia);
    await until(() => host.execute('return /font-family="Georgia, serif"/.test(getEditorText())'), 'the family written back');
    await host.execute(`currentEditingSVG.container.closest('.code-block-wrapper').querySelector('.svg-done-mode').click(); return true;`);
    await until(() => host.execute('return !window.currentEditingSVG'), 'the edit closed');
    await host.execute('return (async () => { await saveFile(); return true; })()');
    const line = fs.readFileSync(file, 'utf8').split('\n').find((l) => l.includes('id="words"'));
    assert.match(line, /font-family="Georgia, serif"/);
    assert.match(line, /font-family: Georgia, serif/);
  } finally {
    await host.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
