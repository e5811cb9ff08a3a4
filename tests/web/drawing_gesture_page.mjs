// Gestures on an open drawing of the application page: a document with one
// drawing opened in place, grid snapping as asked, canvas points mapped to the
// screen, and pointer drags that wait for the write-back's echo lock.
import { openDrawingEditorPage, loadDocument, openDrawing, untilInitialised, untilUnlocked, sourceText, undoDepth,
  markdown, settle, skipWithoutEditor } from './drawing_editor_page.mjs';

export { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor };

export const PAPER = 'width="400" height="300" viewBox="0 0 400 300" data-paper-width="400" data-paper-height="300"';
export const RECT = '<rect id="a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>';
export const LABELLED = ['<g id="grp" data-tool-id="shape-text-group">',
  '<rect id="bg" data-tool-id="rect" x="200" y="40" width="60" height="40" fill="#ccc" data-associated-text-id="lbl"/>',
  '<text id="lbl" x="230" y="60" data-associated-shape-id="bg">Hi</text>', '</g>'];

// Opens a document with one drawing of `body` lines; grid snapping as given.
// Every document gets a block text of its own (`data-run`), so that no cached
// rendering of an earlier, already edited canvas is handed back.
let runs = 0;
export async function openWith(page, body, { snap = 'never', grid = 15 } = {}) {
  runs += 1;
  await loadDocument(page, markdown('# A', '', [`<svg ${PAPER} data-run="${runs}">`, ...body, '</svg>'], ''));
  await openDrawing(page, 0);
  await untilInitialised(page);
  await untilUnlocked(page);
  await page.evaluate(({ snap, grid }) => {
    AppState.config.svgGridSnap = snap;
    AppState.config.grid = { ...(AppState.config.grid || {}), size: grid, showV: true, showH: true };
  }, { snap, grid });
}

// The client point of canvas point (x, y).
export const screenOf = (page, x, y) => page.evaluate(([px, py]) => {
  const m = currentEditingSVG.draw.node.getScreenCTM();
  return [m.a * px + m.c * py + m.e, m.b * px + m.d * py + m.f];
}, [x, y]);

// `afterPress`: the keys go down after the press (a Shift press on a
// selected shape would start a marquee instead of a move).
export async function drag(page, [x, y], path, { keys = [], afterPress = false } = {}) {
  const [sx, sy] = await screenOf(page, x, y);
  if (!afterPress) for (const k of keys) await page.keyboard.down(k);
  await page.mouse.move(sx, sy);
  await page.mouse.down();
  if (afterPress) for (const k of keys) await page.keyboard.down(k);
  for (const [dx, dy] of path) await page.mouse.move(sx + dx, sy + dy);
  await page.mouse.up();
  for (const k of keys) await page.keyboard.up(k);
  await untilUnlocked(page);
}

export const rectOf = (page, id) => page.evaluate((i) => {
  const n = currentEditingSVG.draw.node.querySelector('#' + i);
  const b = n.getBBox();
  const m = n.transform.baseVal.consolidate();
  const e = m ? m.matrix.e : 0;
  const f = m ? m.matrix.f : 0;
  return [Math.round((b.x + e) * 100) / 100, Math.round((b.y + f) * 100) / 100];
}, id);
