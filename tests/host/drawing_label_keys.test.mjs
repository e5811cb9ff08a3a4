// The real host: a rectangle of an opened file's drawing gets a label by a
// double click of the real pointer, typed with real keys (Japanese text
// included) and committed with Ctrl+Enter; the drawing is closed and the
// file saved, and the file then holds the label in the rectangle's
// shape-text group.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until, pointerOf, openInPreview } from './webdriver.mjs';

const DOC = ['# Label', '', '```svg',
  '<svg width="600" height="300" viewBox="0 0 600 300" data-paper-width="600" data-paper-height="300">',
  '<rect id="box" data-tool-id="rect" x="100" y="60" width="240" height="120" fill="#cde"/>',
  '</svg>', '```', ''].join('\n');

const TYPED = 'Ab 日本';

test('a label typed with real keys into a shape reaches the saved file', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-drawing-label-'));
  const file = path.join(dir, 'label.md');
  fs.writeFileSync(file, DOC);
  const host = await startHost({ env: { ORVANE_TEST_FILE_ROOT: dir } });
  const { pointer, move } = pointerOf(host);
  const keys = (actions) => host.raw('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  const type = (text) => keys(Array.from(text).flatMap((ch) => [{ type: 'keyDown', value: ch }, { type: 'keyUp', value: ch }]));
  try {
    await host.untilStarted();
    await openInPreview(host, file);
    await host.execute('return render(true).then(() => true)');
    await until(() => host.execute(`const w = document.querySelector('#preview .svg-view-wrapper[data-svg-index="0"]');
      if (!w) return false; w.scrollIntoView({ block: 'center' });
      w.dispatchEvent(new MouseEvent('dblclick', { bubbles: true, cancelable: true })); return true;`), 'the drawing', 30000);
    await until(() => host.execute('const e = window.currentEditingSVG; return !!(e && e.draw && !e._initializing && !e._syncingToEditor);'),
      'the open edit', 30000);

    const at = await host.execute(`const m = currentEditingSVG.draw.node.getScreenCTM();
      return [m.a * 220 + m.c * 120 + m.e, m.b * 220 + m.d * 120 + m.f];`);
    const press = [{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
    await pointer([move(at), ...press, ...press]);
    await until(() => host.execute('return !!SvgTextEditor.activeEditor && document.activeElement === SvgTextEditor.activeEditor'),
      'the label editor', 10000);
    await type(TYPED);
    await until(() => host.execute('return SvgTextEditor.activeEditor.textContent === arguments[0]', [TYPED]), 'the typed text');
    await keys([{ type: 'keyDown', value: '\uE009' }, { type: 'keyDown', value: '\uE007' },
      { type: 'keyUp', value: '\uE007' }, { type: 'keyUp', value: '\uE009' }]);
    await until(() => host.execute('return getEditorText().includes(arguments[0])', [TYPED]), 'the label written back');

    await host.execute(`currentEditingSVG.container.closest('.code-block-wrapper').querySelector('.svg-done-mode').click(); return true;`);
    await until(() => host.execute('return !window.currentEditingSVG'), 'the edit closed');
    await host.execute('return (async () => { await saveFile(); return true; })()');
    const saved = fs.readFileSync(file, 'utf8');
    const block = saved.slice(saved.indexOf('```svg'), saved.lastIndexOf('```'));
    const group = block.match(/<g [^>]*data-tool-id="shape-text-group"[^>]*>[\s\S]*?<\/g>/);
    assert.ok(group, 'the shape-text group is saved: ' + block);
    assert.match(group[0], /<rect [^>]*id="box"/);
    assert.match(group[0], new RegExp(`<text [^>]*data-associated-shape-id="box"[^>]*>[\\s\\S]*${TYPED}[\\s\\S]*</text>`));
  } finally {
    await host.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
