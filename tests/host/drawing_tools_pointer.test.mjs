// The real host: a drawing of an opened file is edited with the real pointer
// (the palette's rectangle and circle tools, a drag each on the canvas),
// closed and saved; the file then holds both shapes inside its drawing
// block. A screenshot of the open edit is kept as
// build/test-artifacts/drawing-tools.png.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until, ROOT } from './webdriver.mjs';

const ARTIFACTS = path.join(ROOT, 'build', 'test-artifacts');
const DOC = ['# Drawing', '', '```svg',
  '<svg width="820" height="300" viewBox="0 0 820 300" data-paper-width="820" data-paper-height="300">',
  '</svg>', '```', ''].join('\n');

test('shapes drawn with the real pointer reach the saved file', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-drawing-tools-'));
  const file = path.join(dir, 'drawing.md');
  fs.writeFileSync(file, DOC);
  const host = await startHost({ env: { ORVANE_TEST_FILE_ROOT: dir } });
  // Pointer actions in viewport coordinates: [['move', x, y], ['down'], ['up'], ...].
  const pointer = (steps) => host.raw('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse',
    parameters: { pointerType: 'mouse' }, actions: steps.map(([kind, x, y]) => (kind === 'move'
      ? { type: 'pointerMove', duration: 40, origin: 'viewport', x: Math.round(x), y: Math.round(y) }
      : { type: kind === 'down' ? 'pointerDown' : 'pointerUp', button: 0 })) }] });
  try {
    await host.untilStarted();
    await host.execute(`return (async () => {
      AppState.viewMode = 'preview-only';
      applyViewMode();
      await openFileByPath(arguments[0]);
      await render(true);
      return true; })()`, [file]);
    await until(() => host.execute(`const w = document.querySelector('#preview .svg-view-wrapper[data-svg-index="0"]');
      if (!w) return false; w.scrollIntoView({ block: 'center' });
      w.dispatchEvent(new MouseEvent('dblclick', { bubbles: true, cancelable: true })); return true;`), 'the drawing', 30000);
    await until(() => host.execute(`const e = window.currentEditingSVG;
      return !!(e && e.draw && !e._initializing && document.getElementById('svg-main-toolbar'));`), 'the open edit', 30000);

    for (const [tool, from, to] of [['rect', [60, 120], [180, 200]], ['circle', [300, 120], [420, 220]]]) {
      const spots = await host.execute(`
        const b = document.querySelector('#svg-main-toolbar [data-tool="' + arguments[0] + '"]').getBoundingClientRect();
        const m = currentEditingSVG.draw.node.getScreenCTM();
        const at = ([x, y]) => [m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f];
        return { button: [b.left + b.width / 2, b.top + b.height / 2], from: at(arguments[1]), to: at(arguments[2]) };`,
      [tool, from, to]);
      await pointer([['move', ...spots.button], ['down'], ['up']]);
      await until(() => host.execute('return SVGToolbar.currentTool === arguments[0]', [tool]), tool + ' chosen');
      const mid = [(spots.from[0] + spots.to[0]) / 2, (spots.from[1] + spots.to[1]) / 2];
      await pointer([['move', ...spots.from], ['down'], ['move', ...mid], ['move', ...spots.to], ['up']]);
      await until(() => host.execute(`return getEditorText().includes('data-tool-id="' + arguments[0] + '"')`, [tool]),
        tool + ' written back');
    }
    const png = await host.raw('GET', '/screenshot');
    fs.mkdirSync(ARTIFACTS, { recursive: true });
    fs.writeFileSync(path.join(ARTIFACTS, 'drawing-tools.png'), Buffer.from(png, 'base64'));

    await host.execute(`currentEditingSVG.container.closest('.code-block-wrapper').querySelector('.svg-done-mode').click(); return true;`);
    await until(() => host.execute('return !window.currentEditingSVG'), 'the edit closed');
    await host.execute('return (async () => { await saveFile(); return true; })()');
    const saved = fs.readFileSync(file, 'utf8');
    const block = saved.slice(saved.indexOf('```svg'), saved.lastIndexOf('```'));
    assert.match(block, /<rect [^>]*data-tool-id="rect"/);
    assert.match(block, /<ellipse [^>]*data-tool-id="circle"/);
    const rect = block.match(/<rect [^>]*data-tool-id="rect"[^>]*>/)[0];
    const width = Number(rect.match(/ width="([\d.]+)"/)[1]);
    assert.ok(Math.abs(width - 120) <= 2, 'the rectangle spans the drag: ' + rect);
  } finally {
    await host.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
