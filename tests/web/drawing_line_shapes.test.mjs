// Lines selected on an open drawing of the application page, with the real
// pointer: an open polyline and an orthogonal line show only their outline
// and their own handles (no box part is shown or takes a press, the outline
// lets presses through), a closed polyline shows the box's eight handles, and
// every wrapped line is marked as offering no connection points.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, settle, skipWithoutEditor as skip, openWith, screenOf } from './drawing_gesture_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const OPEN = '<path id="ln" data-tool-id="polyline" d="M 150 200 L 250 120 L 350 200" data-poly-points="M150,200 250,120 350,200" fill="none" stroke="#000" stroke-width="3"/>';
const CLOSED = '<path id="ln" data-tool-id="polyline" d="M 150 200 L 250 120 L 350 200 Z" data-poly-points="M150,200 250,120 350,200 150,200" data-poly-closed="true" fill="#eee" stroke="#000"/>';
const ORTHO = '<path id="ln" data-tool-id="orthogonal_line" d="M 150 200 L 250 200 L 250 120 L 350 120" data-ortho-points="150,200 250,200 250,120 350,120" fill="none" stroke="#000" stroke-width="3"/>';

// What of the selection overlay shows and takes presses, once the line is selected.
const overlay = (page) => page.evaluate(() => {
  const root = currentEditingSVG.draw.node;
  const shown = (n) => {
    const s = getComputedStyle(n);
    return s.display !== 'none' && s.visibility !== 'hidden' && Number(s.opacity) !== 0;
  };
  const parts = [...root.querySelectorAll('[class*="select"]')].filter((n) => n.closest('[class*="select"][class*="group"]'));
  const boxParts = parts.filter((n) => /svg_select_handle|svg_select_boundingRect/.test(n.getAttribute('class')));
  const outline = parts.find((n) => /select_shape|select-shape/.test(n.getAttribute('class')));
  return {
    boxShown: boxParts.filter((n) => shown(n) && getComputedStyle(n).pointerEvents !== 'none').length,
    outlineTakesPresses: !!outline && getComputedStyle(outline).pointerEvents !== 'none',
    noConnector: root.querySelector('#ln').getAttribute('data-no-connector'),
  };
});

test('open and orthogonal lines show only their own handles; a closed polyline shows the box', { skip }, async () => {
  const { page, errors } = ctx;
  const CASES = [
    ['open polyline', OPEN, [200, 160], '.polyline-handle-group [data-type="vertex"]', { boxShown: 0, outlineTakesPresses: false }],
    ['orthogonal line', ORTHO, [200, 200], '.orthogonal-endpoint-handle', { boxShown: 0, outlineTakesPresses: false }],
    ['closed polyline', CLOSED, [250, 180], '.svg_select_handle_rb', { boxShown: 8 }],
  ];
  for (const [name, line, at, handle, want] of CASES) {
    await openWith(page, [line]);
    const [sx, sy] = await screenOf(page, ...at);
    await page.mouse.click(sx, sy);
    assert.ok(await settle(page, (sel) => !!document.querySelector('#preview .svg-editing ' + sel), handle), name + ': selected');
    const got = await overlay(page);
    for (const [k, v] of Object.entries(want)) assert.equal(got[k], v, `${name}: ${k}`);
    assert.equal(got.noConnector, 'true', name + ': no connection points');
  }
  assert.deepEqual(errors, []);
});
