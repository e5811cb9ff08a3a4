// The drawing editor's test page: the application page itself (both panes),
// with helpers to put a Markdown text in, open its drawing N in place as the
// preview's double click does, read the source and its undo depth, undo in
// the source, close the edit with its Done button, and wait for the edit's
// timers on conditions or on the page's paused clock (see harness.mjs
// `onPausedClock`). Every drawing editor test opens its page through here.
import { startBrowser, settle, onPausedClock } from './harness.mjs';
import { openSplitAppPage, hasEditorBundle } from './workspace_page.mjs';

export { settle, onPausedClock, hasEditorBundle };

export const skipWithoutEditor = hasEditorBundle() ? false : 'editor bundle or editor_core.js not built';

// Starts the browser and the page: { b, page, errors }.
export async function openDrawingEditorPage() {
  const b = await startBrowser();
  const { page, errors } = await openSplitAppPage(b);
  return { b, page, errors };
}

// A new document with a fresh history, rendered; any open edit is closed first.
export async function loadDocument(page, text) {
  await page.evaluate(async (doc) => {
    if (window.currentEditingSVG) stopSVGEdit(true);
    // A canvas changes its preview element in place; start from a fresh preview.
    document.getElementById('preview').replaceChildren();
    resetEditor(doc);
    await render(true);
  }, text);
}

// Opens drawing `n` by a double click of the real pointer on its preview
// wrapper; resolves once the canvas exists.
export async function openDrawing(page, n) {
  const opened = (k) => {
    const edit = window.currentEditingSVG;
    return !!edit && edit.svgIndex === k && !!edit.draw;
  };
  const wrapper = page.locator(`#preview .svg-view-wrapper[data-svg-index="${n}"]`);
  // A render still running (after a close) may replace the wrapper under the pointer: then again.
  for (let tries = 0; ; tries++) {
    try {
      await wrapper.scrollIntoViewIfNeeded({ timeout: 3000 });
      const box = await wrapper.boundingBox();
      if (!box) throw new Error('no drawing ' + n);
      await page.mouse.dblclick(box.x + Math.min(box.width / 2, 40), box.y + Math.min(box.height / 2, 40));
      await page.waitForFunction(opened, n, { polling: 20, timeout: 3000 });
      return;
    } catch (e) {
      if (tries >= 5) throw e;
    }
  }
}

// Resolves once the open edit has ended its initialisation (real time).
export async function untilInitialised(page) {
  await page.waitForFunction(() => window.currentEditingSVG && !window.currentEditingSVG._initializing, null, { polling: 20 });
}

// Resolves once the echo lock of the open edit is down again (real time).
export async function untilUnlocked(page) {
  await page.waitForFunction(() => !window.currentEditingSVG || !window.currentEditingSVG._syncingToEditor, null, { polling: 20 });
}

export const sourceText = (page) => page.evaluate(() => getEditorText());

export const undoDepth = (page) => page.evaluate(() => CM6.undoDepth(editorInstance.state));

// Undo (or redo) in the source editor, as its key does.
export async function sourceUndo(page, redo = false) {
  await page.evaluate((r) => { (r ? CM6.redo : CM6.undo)(editorInstance); }, redo);
}

// Closes the edit with a click of the real pointer at the centre of the Done
// button that replaced the block's Edit button; the button must be in view
// and on top there (nothing covers it).
export async function pressDone(page) {
  const done = page.locator('#preview .code-block-wrapper .svg-done-mode');
  await done.scrollIntoViewIfNeeded();
  const box = await done.boundingBox();
  if (!box) throw new Error('no Done button');
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  const onTop = await page.evaluate(([px, py]) => {
    const hit = document.elementFromPoint(px, py);
    return !!hit && !!hit.closest('.svg-done-mode');
  }, [x, y]);
  if (!onTop) throw new Error('the Done button is covered at its centre');
  await page.mouse.click(x, y);
}

// The lines of a document: text lines and drawing blocks given as arrays of body lines.
export function markdown(...parts) {
  return parts.map((p) => (Array.isArray(p) ? ['```svg', ...p, '```'].join('\n') : p)).join('\n');
}
