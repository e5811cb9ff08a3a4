// The geometry helpers that read the live page, in Chromium: CSS scales of
// containers, element-local points in an overlay's space, pointer points in
// an element's space (on the canvas grid when snapping is on), tspan
// clean-up, and floating panels dragged inside a scaled container with their
// place remembered.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { scripts, scriptTags } from '../page_manifest.mjs';

const PAGE = 'svg-coordinates-fixture.html';
const html = `<!DOCTYPE html><html><head><meta charset="utf-8"><style>body{margin:0}</style></head><body>
<svg id="root" class="svg-editable" xmlns="http://www.w3.org/2000/svg" width="400" height="200" viewBox="0 0 200 100" style="position:absolute;left:0;top:0">
  <g id="moved" transform="translate(10,20) scale(2)"><rect id="inner" x="5" y="5" width="10" height="10"/></g>
  <g id="overlay" transform="translate(-5,0)"></g>
  <text id="t" x="3" y="4"><tspan x="3" y="4">a</tspan><tspan x="3" y="4">b</tspan><tspan x="9" y="4">c</tspan><tspan x="" y="">d</tspan></text>
</svg>
<div id="scaled" style="position:absolute;left:0;top:300px;width:600px;height:300px;transform:scale(2);transform-origin:0 0">
  <div id="panel" style="position:absolute;left:10px;top:10px;width:50px;height:20px;background:#ccc"><span id="grip">::</span><input id="field"></div>
</div>
${scriptTags(scripts('base', 'svg'), { base: '' })}</body></html>`;

let b; let page; let errors;
before(async () => {
  b = await startBrowser();
  ({ page, errors } = await b.openPage({
    path: PAGE, html, timeout: 90000,
  }));
});
after(async () => { await b?.close(); });

test('points between element, overlay, pointer and grid', async () => {
  const got = await page.evaluate(() => {
    const inner = document.getElementById('inner');
    AppState.config.grid = { size: 15, showV: true, showH: true };
    const local = (x, y, altKey, mode) => {
      AppState.config.svgGridSnap = mode;
      const p = SVGUtils.getLocalPoint({ clientX: x, clientY: y, altKey }, inner);
      return [Math.round(p.x * 1000) / 1000, Math.round(p.y * 1000) / 1000];
    };
    return {
      scale: [SVGUtils.getTransformScale(document.getElementById('panel')), SVGUtils.getTransformScale(inner)],
      overlay: SVGUtils.mapLocalToOverlay([5, 5], inner, document.getElementById('overlay')),
      plainArray: SVGUtils.mapLocalToOverlay([1, 2], null, null),
      // Client (100, 100) is canvas (50, 50): (20, 15) in the group's space; on the grid, canvas (45, 45).
      free: local(100, 100, false, 'alt'),
      snapped: local(100, 100, true, 'alt'),
      always: local(100, 100, false, 'always'),
    };
  });
  assert.deepEqual(got, { scale: [2, 2], overlay: { x: 25, y: 30 }, plainArray: { x: 1, y: 2 },
    free: [20, 15], snapped: [17.5, 12.5], always: [17.5, 12.5] });
  assert.deepEqual(errors, []);
});

test('imported tspans lose positions that only repeat their text', async () => {
  const kept = await page.evaluate(() => {
    SVGUtils.cleanupNestedTspanCoordinates(document.getElementById('root'));
    return Array.from(document.querySelectorAll('#t tspan'), (s) => [s.getAttribute('x'), s.getAttribute('y')]);
  });
  assert.deepEqual(kept, [[null, null], [null, null], ['9', '4'], [null, null]]);
});

test('a panel in a container scaled by 2 stays under the pointer and comes back to its stored place', async () => {
  const place = await page.evaluate(() => {
    localStorage.removeItem('panel-pos');
    SVGUtils.makeElementDraggable(document.getElementById('panel'), document.getElementById('grip'),
      { storageKey: 'panel-pos', container: document.getElementById('scaled') });
    const r = document.getElementById('grip').getBoundingClientRect();
    return [r.left + 2, r.top + 2];
  });
  await page.mouse.move(...place);
  await page.mouse.down();
  const during = await page.evaluate(() => document.getElementById('panel').style.cursor);
  await page.mouse.move(place[0] + 40, place[1] + 20, { steps: 3 });
  await page.mouse.up();
  const moved = await page.evaluate(() => {
    const panel = document.getElementById('panel');
    return { left: panel.style.left, top: panel.style.top, stored: JSON.parse(localStorage.getItem('panel-pos')), cursor: panel.style.cursor };
  });
  assert.deepEqual(moved, { left: '30px', top: '20px', stored: { left: '30px', top: '20px' }, cursor: '' });
  assert.equal(during, 'grabbing');
  const restored = await page.evaluate(() => {
    const out = [];
    for (const record of ['{"left":"70px","top":"5px"}', '{"left":"10000px","top":"5px"}', '{bad']) {
      const panel = document.createElement('div');
      panel.style.left = '1px';
      document.body.appendChild(panel);
      localStorage.setItem('k', record);
      SVGUtils.makeElementDraggable(panel, null, { storageKey: 'k' });
      out.push(panel.style.left);
      panel.remove();
    }
    return out;
  });
  assert.deepEqual(restored, ['70px', '1px', '1px']);
});
