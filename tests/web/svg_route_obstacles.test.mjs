// The routers' view of a real drawing in Chromium: which children of the
// root block a route and with which box in root units (transforms honoured,
// lines, texts, definitions, editor-only and excluded elements left out),
// a route around them, and a line converted into a path in the live DOM.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { scripts, scriptTags } from '../page_manifest.mjs';

const PAGE = 'route-obstacles-fixture.html';
const html = `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body style="margin:0">
<svg id="root" xmlns="http://www.w3.org/2000/svg" width="400" height="300" viewBox="0 0 800 600"></svg>
${scriptTags(scripts('base', 'svg'), { base: '' })}</body></html>`;

let b; let page;
before(async () => {
  b = await startBrowser();
  ({ page } = await b.openPage({ path: PAGE, html, timeout: 90000 }));
});
after(async () => { await b?.close(); });

test('obstacles: shapes and groups block with their root boxes, lines, texts, editor marks and excluded shapes do not', async () => {
  const got = await page.evaluate(() => {
    const root = document.getElementById('root');
    root.innerHTML = `<defs><rect id="inDefs" width="50" height="50"/></defs>
      <rect id="r" x="10" y="20" width="30" height="40"/>
      <rect id="turned" x="0" y="0" width="20" height="20" transform="translate(200 100) rotate(45)"/>
      <g id="grp" transform="translate(300 0)"><rect x="0" y="0" width="10" height="10"/><circle cx="5" cy="25" r="5"/></g>
      <line id="ln" x1="0" y1="0" x2="100" y2="100" stroke="black"/>
      <polyline id="pl" points="0,0 50,50" stroke="black"/>
      <text id="tx" x="5" y="5">label</text>
      <rect id="ex" x="500" y="500" width="20" height="20"/>
      <rect id="flat" x="600" y="10" width="0" height="20"/>
      <rect id="mark" x="400" y="400" width="20" height="20" data-internal="true"/>`;
    const round = (v) => Math.round(v * 1000) / 1000;
    const obstacles = SVGAutoRouter.collectObstacles({ node: root }, [document.getElementById('ex')]);
    const boxes = obstacles.map((o) => [o.el.id || (o.el.node && o.el.node.id), ...[o.x, o.y, o.w, o.h, o.x2, o.y2].map(round)]);
    const none = SVGAutoRouter.collectObstacles({ node: document.createElementNS('http://www.w3.org/2000/svg', 'svg') });
    const s = { x: -50, y: 40 }; const e = { x: 100, y: 40 };
    const route = SVGAutoRouter.routeAsPolyline(s, e, { node: root }).map((p) => [p.x, p.y]);
    const excluded = SVGAutoRouter.routeAsPolyline(s, e, { node: root }, [document.getElementById('r')]).map((p) => [p.x, p.y]);
    return { boxes, none: none.length, route, excluded };
  });
  const d = Math.round(20 * Math.SQRT2 * 1000) / 1000;
  const half = Math.round(10 * Math.SQRT2 * 1000) / 1000;
  assert.deepEqual(got.boxes, [
    ['r', 10, 20, 30, 40, 40, 60],
    ['turned', Math.round((200 - half) * 1000) / 1000, 100, d, d, Math.round((200 + half) * 1000) / 1000, Math.round((100 + d) * 1000) / 1000],
    ['grp', 300, 0, 10, 30, 310, 30],
  ].map(([id, ...v]) => [id, ...v]), JSON.stringify(got.boxes));
  assert.equal(got.none, 0, 'a root outside the page has no screen matrix');
  assert.deepEqual(got.route[0], [-50, 40]);
  assert.ok(got.route.length > 2 && got.route.slice(1, -1).every(([x, y]) => [-5, 55].includes(x) && [5, 75].includes(y)), JSON.stringify(got.route));
  assert.deepEqual(got.excluded, [[-50, 40], [100, 40]]);
});

test('a line in the drawing becomes a path in its place, keeping id, style and connector record', async () => {
  const got = await page.evaluate(() => {
    const root = document.getElementById('root');
    root.innerHTML = '<rect id="a"/><line id="l" x1="0" y1="0" x2="100" y2="0" stroke="red" data-connections="[]"><connector-data end="start"/></line><rect id="b"/>';
    const path = new SvgPolylineHandler(null, null).convertToPath(document.getElementById('l'));
    return { order: [...root.children].map((n) => n.tagName + '#' + n.id), ns: path.namespaceURI, d: path.getAttribute('d'),
      kind: path.getAttribute('data-tool-id'), list: path.getAttribute('data-poly-points'), stroke: path.getAttribute('stroke'),
      record: path.getAttribute('data-connections'), children: path.children.length, len: Math.round(path.getTotalLength()) };
  });
  assert.deepEqual(got, { order: ['rect#a', 'path#l', 'rect#b'], ns: 'http://www.w3.org/2000/svg', d: 'M 0 0 L 100 0 ', kind: 'line',
    list: '0,0 100,0', stroke: 'red', record: '[]', children: 0, len: 100 });
});
