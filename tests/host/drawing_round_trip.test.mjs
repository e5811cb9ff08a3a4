// The real host: a drawing of an opened file is opened with a real double
// click, its shapes clicked and the edit closed with Escape, three times; the
// saved file is then byte for byte the file that was opened. A drag then
// changes only the dragged shape's line and the root's paper record.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until } from './webdriver.mjs';

const DOC = ['# Drawing', '', '```svg',
  '<svg width="600" height="300" viewBox="0 0 600 300" data-paper-width="600" data-paper-height="300">',
  '  <!-- a note -->',
  '  <style>.a { fill: red; }</style>',
  '  <rect id="r1" class="a" x="40" y="40" width="100" height="60"/>',
  '  <foreignObject x="0" y="200" width="100" height="40"><div xmlns="http://www.w3.org/1999/xhtml">hello</div></foreignObject>',
  '    <circle id="c1" cx="300" cy="120" r="40" fill="blue"/>',
  '</svg>', '```', ''].join('\n');

test('opening and closing a drawing without a change saves the file byte for byte', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-drawing-round-'));
  const file = path.join(dir, 'drawing.md');
  fs.writeFileSync(file, DOC);
  const host = await startHost({ env: { ORVANE_TEST_FILE_ROOT: dir } });
  const move = (x, y) => ({ type: 'pointerMove', duration: 30, origin: 'viewport', x: Math.round(x), y: Math.round(y) });
  const press = [{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
  const pointer = (actions) => host.raw('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse',
    parameters: { pointerType: 'mouse' }, actions }] });
  const escape = () => host.raw('POST', '/actions', { actions: [{ type: 'key', id: 'keys',
    actions: [{ type: 'keyDown', value: '\uE00C' }, { type: 'keyUp', value: '\uE00C' }] }] });
  const centre = (selector) => host.execute(`const el = document.querySelector(arguments[0]);
    el.scrollIntoView({ block: 'center' }); const r = el.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];`, [selector]);
  const open = async () => {
    const [x, y] = await centre('#preview .svg-view-wrapper[data-svg-index="0"] svg');
    await pointer([move(x, y), ...press, ...press]);
    await until(() => host.execute('const e = window.currentEditingSVG; return !!(e && e.draw && !e._initializing);'), 'the open edit', 30000);
  };
  const close = async () => {
    await until(() => host.execute('return !currentEditingSVG._syncingToEditor'), 'the echo lock down');
    await escape();
    await until(() => host.execute('return !window.currentEditingSVG && !!document.querySelector("#preview .svg-view-wrapper svg")'),
      'the edit closed');
  };
  const saved = async () => {
    await host.execute('return (async () => { await saveFile(); return true; })()');
    return fs.readFileSync(file, 'utf8');
  };
  try {
    await host.untilStarted();
    await host.execute(`return (async () => {
      AppState.viewMode = 'preview-only';
      applyViewMode();
      await openFileByPath(arguments[0]);
      await render(true);
      return true; })()`, [file]);
    await until(() => host.execute('return !!document.querySelector("#preview .svg-view-wrapper svg #c1")'), 'the drawing', 30000);
    for (let round = 0; round < 3; round++) {
      await open();
      for (const id of ['r1', 'c1']) {
        const [x, y] = await centre('#preview svg #' + id);
        await pointer([move(x, y), ...press]);
      }
      await close();
    }
    assert.equal(await saved(), DOC, 'three opens and closes leave the file as it was');
    assert.equal(await host.execute('return CM6.undoDepth(editorInstance.state)'), 0);

    await open();
    const [x, y] = await centre('#preview svg #c1');
    await pointer([move(x, y), { type: 'pointerDown', button: 0 }, move(x + 10, y), move(x + 40, y), { type: 'pointerUp', button: 0 }]);
    await until(() => host.execute('return !/cx="300"/.test(getEditorText())'), 'the drag written back');
    await close();
    const after = (await saved()).split('\n');
    const before = DOC.split('\n');
    const changed = after.map((l, i) => (l === before[i] ? null : i)).filter((i) => i !== null);
    assert.deepEqual(changed, [3, 8], 'the root and the circle only');
    assert.doesNotMatch(after.join('\n'), /#preview|pointer-events|data-pre-dblclick|svg-block-focused|style=""|version=/);
  } finally {
    await host.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
