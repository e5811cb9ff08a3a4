// The real host under Xvfb: in a window 800 px wide or narrower the panes
// stack, the editor above, each with a real share of the height, and the
// preview scrolls inside its pane instead of growing past the window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { startHost } from './webdriver.mjs';

let host;
before(async () => {
  host = await startHost();
  await host.waitForLoad();
  await host.execute('return window._startupPromise');
  // A long split-view document, so that the preview has more to show than fits.
  await host.execute(`
    AppState.viewMode = 'split';
    if (typeof applyViewMode === 'function') applyViewMode();
    else document.querySelector('main.split').classList.remove('editor-only', 'preview-only');
    setEditorText(Array.from({ length: 300 }, (_, i) => 'line ' + i).join('\\n\\n'));
    return render(true);`);
});
after(async () => { await host?.close(); });

const MEASURE = `
  const box = (id) => document.getElementById(id).getBoundingClientRect();
  const main = document.querySelector('main.split').getBoundingClientRect();
  const editor = box('editor-pane');
  const preview = box('preview-pane');
  const pane = document.getElementById('preview-pane');
  return { width: innerWidth, main: [main.top, main.bottom], editor: [editor.top, editor.bottom, editor.height],
    preview: [preview.top, preview.bottom, preview.height], scrolls: pane.scrollHeight > pane.clientHeight + 1 };`;

// Waits (up to 10 s) until the page is `width` CSS pixels wide; its layout then.
async function pageWidth(width) {
  const end = Date.now() + 10000;
  for (;;) {
    const m = await host.execute(MEASURE);
    if (Math.round(m.width) === width) return m;
    if (Date.now() > end) throw new Error(`the page did not reach ${width} px (at ${m.width})`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const resize = (width) => host.raw('POST', '/window/rect', { width, height: 800 });
const keys = (...combos) => {
  const id = host.windowId();
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  for (const combo of combos) execFileSync('xdotool', ['key', combo]);
};

// [how the page becomes narrow, its CSS width then, how it comes back]
const NARROW = [
  ['a window 800 px wide', () => resize(800), 800, () => resize(1200)],
  ['a window 640 px wide', () => resize(640), 640, () => resize(1200)],
  ['150 % zoom in the default window', () => keys('ctrl+plus', 'ctrl+plus', 'ctrl+plus'), 800, () => keys('ctrl+0')],
];

test('a page 800 px wide or narrower has the editor above the preview, both with height', async () => {
  for (const [label, narrow, width, back] of NARROW) {
    await narrow();
    const m = await pageWidth(width);
    const mainHeight = m.main[1] - m.main[0];
    assert.ok(m.editor[2] > mainHeight * 0.3, `${label}: editor height ${m.editor[2]} of ${mainHeight}`);
    assert.ok(m.preview[2] > mainHeight * 0.2, `${label}: preview height ${m.preview[2]}`);
    assert.ok(m.editor[1] <= m.preview[0] + 1, `${label}: editor above the preview`);
    assert.ok(m.preview[1] <= m.main[1] + 1, `${label}: the preview ends inside the window (${m.preview[1]} > ${m.main[1]})`);
    assert.ok(m.scrolls, `${label}: the preview scrolls inside its pane`);
    await back();
    const wide = await pageWidth(1200);
    assert.ok(Math.abs(wide.editor[0] - wide.preview[0]) < 40, `${label}: side by side again at 1200 px`);
  }
});
