// The real host: the CSS class toolbar's export button of an open drawing,
// pressed with the real pointer, asks for the file in the host's save dialog
// (answered with xdotool) and writes the drawing's class rules, as the
// drawing stores them, through the host; a stored rule that is no class rule
// is not among them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until, answerSaveDialog } from './webdriver.mjs';

const DOC = ['# Drawing', '', '```svg',
  '<svg width="600" height="300" viewBox="0 0 600 300" data-paper-width="600" data-paper-height="300">',
  '  <defs><style>.a { fill: red !important; }', 'body { display: none }', '.b {', '  stroke: #00f;', '}</style></defs>',
  '  <rect id="r1" class="a" x="40" y="40" width="100" height="60"/>',
  '</svg>', '```', ''].join('\n');

test('the class rules are saved as a style sheet through the host save dialog', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-css-export-'));
  const file = path.join(dir, 'drawing.md');
  const target = path.join(dir, 'classes.css');
  fs.writeFileSync(file, DOC);
  const host = await startHost({ env: { ORVANE_TEST_FILE_ROOT: dir } });
  const move = (x, y) => ({ type: 'pointerMove', duration: 30, origin: 'viewport', x: Math.round(x), y: Math.round(y) });
  const press = [{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
  const pointer = (actions) => host.raw('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse',
    parameters: { pointerType: 'mouse' }, actions }] });
  const centre = (selector) => host.execute(`const el = document.querySelector(arguments[0]);
    el.scrollIntoView({ block: 'nearest' }); const r = el.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];`, [selector]);
  try {
    await host.untilStarted();
    await host.execute(`return (async () => {
      AppState.viewMode = 'preview-only';
      applyViewMode();
      await openFileByPath(arguments[0]);
      await render(true);
      return true; })()`, [file]);
    await until(() => host.execute('return !!document.querySelector("#preview .svg-view-wrapper svg #r1")'), 'the drawing', 30000);
    const [x, y] = await centre('#preview .svg-view-wrapper[data-svg-index="0"] svg');
    await pointer([move(x, y), ...press, ...press]);
    await until(() => host.execute('const e = window.currentEditingSVG; return !!(e && e.draw && !e._initializing && window.cssToolbar);'),
      'the open edit', 30000);
    // the bar wakes under the pointer at its handle
    const [hx, hy] = await centre('#svg-css-toolbar .svg-toolbar-drag-handle');
    await pointer([move(hx, hy)]);
    await until(() => host.execute('return document.getElementById("svg-css-toolbar").matches(".is-active, :hover")'), 'the bar awake');
    const [bx, by] = await centre('#svg-css-toolbar .svg-css-export-btn');
    await pointer([move(bx, by), ...press]);
    await answerSaveDialog(target, { ms: 60000 });
    await until(() => fs.existsSync(target) && fs.statSync(target).size > 0, 'the style sheet', 30000);
    assert.equal(fs.readFileSync(target, 'utf8'), '.a { fill: red !important; }\n.b {\n  stroke: #00f;\n}');
  } finally {
    await host.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
