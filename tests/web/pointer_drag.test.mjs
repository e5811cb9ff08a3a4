// PointerDragManager on a plain list: the 3 px start, the ghost, the
// before/after rule and which callbacks a drag calls.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openWorkspace, UI_SCRIPTS } from './workspace_page.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

// [case, pointer path as offsets from item A's centre, expected calls]
// Items are 40 px high, one under the other: B's centre is 40 px below A's.
const CASES = [
  ['3 px is no drag', [[3, 3]], ['start']],
  ['upper half of B drops before it', [[0, 10], [0, 30]], ['start', 'drop:B:true', 'end']],
  ['lower half of B drops after it', [[0, 10], [0, 50]], ['start', 'drop:B:false', 'end']],
  ['back over the dragged item: no drop', [[0, 10], [0, 0]], ['start', 'end']],
  ['outside every item: no drop', [[0, 10], [400, 0]], ['start', 'end']],
];

test('drag recognition, drop side and callbacks', async () => {
  const { page, context, errors } = await openWorkspace(b, { scripts: UI_SCRIPTS });
  try {
    await page.evaluate(() => {
      document.body.insertAdjacentHTML('beforeend', '<div id="list" style="position:fixed;left:0;top:300px;width:200px">'
        + ['A', 'B', 'C'].map((n) => `<div class="it" id="it-${n}" style="height:40px">${n}</div>`).join('') + '</div>');
      window.calls = [];
      window.ghosts = 0;
      window.manager = new PointerDragManager({
        container: document.getElementById('list'), itemSelector: '.it',
        onDragStart: (el) => { window.calls.push('start'); return { id: el.textContent }; },
        onDragMove: () => { window.ghosts = Math.max(window.ghosts, document.querySelectorAll('.pointer-drag-ghost').length); },
        onDrop: (data, target, e, dropBefore) => window.calls.push(`drop:${target.textContent}:${dropBefore}`),
        onDragEnd: () => window.calls.push('end'),
      });
    });
    const a = await page.locator('#it-A').boundingBox();
    const cx = a.x + a.width / 2;
    const cy = a.y + a.height / 2;
    for (const [name, path, want] of CASES) {
      await page.evaluate(() => { window.calls = []; window.ghosts = 0; });
      await page.mouse.move(cx, cy);
      await page.mouse.down();
      for (const [dx, dy] of path) await page.mouse.move(cx + dx, cy + dy, { steps: 2 });
      await page.mouse.up();
      const got = await page.evaluate(() => ({ calls: window.calls, ghosts: window.ghosts,
        left: document.querySelectorAll('.pointer-drag-ghost, .dragging, .drop-target').length }));
      assert.deepEqual(got.calls, want, name);
      assert.equal(got.ghosts, want.length > 1 ? 1 : 0, `${name}: ghost while dragging`);
      assert.equal(got.left, 0, `${name}: cleaned up`);
    }
    await page.evaluate(() => { window.manager.destroy(); window.calls = []; });
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    await page.mouse.move(cx, cy + 50, { steps: 3 });
    await page.mouse.up();
    assert.deepEqual(await page.evaluate(() => window.calls), [], 'destroyed: no new drag');
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});
