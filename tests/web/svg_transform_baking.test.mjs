// Transform baking in Chromium, one table of element kinds: what is written
// into the geometry, what keeps its transform, rotations put back about the
// new centre, and shape-text groups baked all or nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { scripts, scriptTags } from '../page_manifest.mjs';

const PAGE = 'transform-baking-fixture.html';
const html = `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<svg id="root" xmlns="http://www.w3.org/2000/svg" width="800" height="600" viewBox="0 0 800 600"></svg>
${scriptTags(scripts('base', 'svg'), { base: '' })}</body></html>`;

let b; let page; let errors;
before(async () => {
  b = await startBrowser();
  ({ page, errors } = await b.openPage({
    path: PAGE, html, timeout: 90000,
  }));
});
after(async () => { await b?.close(); });

// Bakes the first element of `markup` and answers the attributes asked for
// (of the element or of a selector inside it) afterwards.
function bake(markup, read, setup) {
  return page.evaluate(({ markup, read, setup }) => {
    const root = document.getElementById('root');
    root.innerHTML = markup;
    const node = root.firstElementChild;
    if (setup === 'bubble') {
      window.SVGToolbar = { getBubblePath: (w, h, o) => `M 0 0 h ${w} v ${h} h -${w} z` };
    }
    SvgKit.bakeTransformation({ node, el: null });
    const out = {};
    for (const [key, [sel, attr]] of Object.entries(read)) {
      const target = sel ? node.querySelector(sel) : node;
      out[key] = target.getAttribute(attr);
    }
    delete window.SVGToolbar;
    return out;
  }, { markup, read, setup });
}

// A valid path text of exactly n characters.
const long = (n) => { const d = 'M 0 0' + ' L 1 1'.repeat(Math.floor((n - 5) / 6)); return d + ' '.repeat(n - d.length); };

const CASES = [
  ['a stretched rect gets its new size and no transform',
    '<rect x="10" y="10" width="100" height="50" transform="matrix(1.5,0,0,1,-5,0)"/>',
    { x: [0, 'x'], w: [0, 'width'], h: [0, 'height'], t: [0, 'transform'] }, { x: '10', w: '150', h: '50', t: null }],
  ['a mirrored rect keeps its transform', '<rect x="0" y="0" width="10" height="10" transform="matrix(-1,0,0,1,20,0)"/>',
    { x: [0, 'x'], t: [0, 'transform'] }, { x: '0', t: 'matrix(-1,0,0,1,20,0)' }],
  ['a skewed rect keeps its transform', '<rect x="0" y="0" width="10" height="10" transform="skewX(20)"/>',
    { x: [0, 'x'], t: [0, 'transform'] }, { x: '0', t: 'skewX(20)' }],
  ['a circle scaled (2, 1) follows the smaller side', '<circle cx="10" cy="10" r="5" transform="scale(2,1)"/>',
    { cx: [0, 'cx'], r: [0, 'r'], t: [0, 'transform'] }, { cx: '20', r: '5', t: null }],
  ['an ellipse takes both radii', '<ellipse cx="10" cy="10" rx="5" ry="4" transform="matrix(2,0,0,3,1,1)"/>',
    { rx: [0, 'rx'], ry: [0, 'ry'], cy: [0, 'cy'] }, { rx: '10', ry: '12', cy: '31' }],
  ['a line keeps its direction', '<line x1="0" y1="0" x2="10" y2="10" transform="matrix(-1,0,0,1,20,0)"/>',
    { x1: [0, 'x1'], x2: [0, 'x2'], t: [0, 'transform'] }, { x1: '20', x2: '10', t: null }],
  ['a text scaled (2, 1) doubles its font, keeps em offsets',
    '<text x="10" y="20" font-size="20" transform="scale(2,1)"><tspan x="10" dy="1.2em">a</tspan><tspan dy="5">b</tspan></text>',
    { fs: [0, 'font-size'], x: [0, 'x'], em: ['tspan', 'dy'], dy: ['tspan:nth-child(2)', 'dy'], t: [0, 'transform'] },
    { fs: '40', x: '20', em: '1.2em', dy: '10', t: null }],
  ['a straight line path keeps its translation',
    '<path data-tool-id="line" d="M 0 0 L 10 10" transform="translate(5,5)"/>', { d: [0, 'd'], t: [0, 'transform'] },
    { d: 'M 0 0 L 10 10', t: 'translate(5,5)' }],
  ['a short freehand polyline gets new points and lists',
    '<polyline data-tool-id="freehand" points="0,0 10,5" data-poly-points="0,0 10,5" transform="translate(5,5)"/>',
    { p: [0, 'points'], pp: [0, 'data-poly-points'], t: [0, 'transform'] }, { p: '5,5 15,10', pp: '5,5 15,10', t: null }],
  ['a long freehand stroke keeps its translation',
    `<polyline data-tool-id="freehand" points="${'1,1 '.repeat(80).trim()}" transform="translate(5,5)"/>`,
    { t: [0, 'transform'] }, { t: 'translate(5,5)' }],
  ['a curved freehand path is drawn again from its lists',
    '<path data-tool-id="freehand" d="M 0 0 C 5 0, 10 5, 10 10" data-poly-points="0,0 10,10" data-bez-points=\'[{"type":2,"cpOut":[5,0]},{"type":2,"cpIn":[10,5]}]\' transform="translate(10,0)"/>',
    { d: [0, 'd'], pp: [0, 'data-poly-points'], t: [0, 'transform'] }, { d: 'M 10 0 C 15 0, 20 5, 20 10', pp: '10,0 20,10', t: null }],
  ['a star path maps every pair', '<path data-tool-id="star" d="M 0 0 L 10 0 h 5 Z" transform="translate(1,2)"/>',
    { d: [0, 'd'], t: [0, 'transform'] }, { d: 'M 1 2 L 11 2 L 16 2 Z', t: null }],
  ['a path with an arc keeps its transform', '<path data-tool-id="star" d="M 0 0 A 5 5 0 0 1 10 0" transform="translate(1,2)"/>',
    { t: [0, 'transform'] }, { t: 'translate(1,2)' }],
  ['a 301-character path keeps its transform', `<path data-tool-id="polygon" d="${long(301)}" transform="translate(1,2)"/>`,
    { t: [0, 'transform'] }, { t: 'translate(1,2)' }],
  ['a bubble with a long outline is still baked',
    `<path data-tool-id="bubble" d="${long(400)}" data-width="100" data-height="60" data-rect-x="0" data-rect-y="0" data-tail-side="left" data-tail-pos="10" transform="matrix(2,0,0,1,5,5)"/>`,
    { d: [0, 'd'], w: [0, 'data-width'], pos: [0, 'data-tail-pos'], t: [0, 'transform'] },
    { d: 'M 5 5 h 200 v 60 h -200 z', w: '200', pos: '10', t: null }, 'bubble'],
  ['a rotated, moved rect gets new x and y and its rotation back about the new centre',
    '<rect x="0" y="0" width="100" height="50" transform="translate(10,20) rotate(30 50 25)"/>',
    { x: [0, 'x'], y: [0, 'y'], t: [0, 'transform'] }, { x: '10', y: '20', t: 'rotate(30 60 45)' }],
  ['a container resized to the right keeps its label at the corner',
    '<g data-tool-id="container" transform="matrix(2,0,0,1,-10,0)"><rect class="container-bg" x="10" y="10" width="100" height="80"/><rect class="container-glow" x="8" y="8" width="104" height="84"/><text x="15" y="25"><tspan x="15" dy="3">L</tspan></text></g>',
    { bx: ['.container-bg', 'x'], bw: ['.container-bg', 'width'], gw: ['.container-glow', 'width'], tx: ['text', 'x'], sx: ['tspan', 'x'], sdy: ['tspan', 'dy'], t: [0, 'transform'] },
    { bx: '10', bw: '200', gw: '104', tx: '15', sx: '15', sdy: null, t: null }],
  ['a generic group keeps its translation and its members', '<g data-tool-id="group" transform="translate(5,5)"><rect x="1" y="1" width="5" height="5"/></g>',
    { t: [0, 'transform'], x: ['rect', 'x'] }, { t: 'translate(5,5)', x: '1' }],
  ['a shape-text group moves its shape and label',
    '<g data-tool-id="shape-text-group" transform="translate(10,5)"><rect x="0" y="0" width="50" height="20"/><text x="25" y="10"><tspan x="25" y="10">A</tspan></text></g>',
    { t: [0, 'transform'], x: ['rect', 'x'], ve: ['rect', 'vector-effect'], tx: ['text', 'x'], sy: ['tspan', 'y'] },
    { t: null, x: '10', ve: 'non-scaling-stroke', tx: '35', sy: '15' }],
  ['a shape-text group with a child that cannot be baked changes nothing',
    '<g data-tool-id="shape-text-group" transform="translate(10,5)"><rect x="0" y="0" width="50" height="20"/><path data-tool-id="star" d="M 0 0 A 5 5 0 0 1 10 0"/><text x="25" y="10">A</text></g>',
    { t: [0, 'transform'], x: ['rect', 'x'], ve: ['rect', 'vector-effect'], tx: ['text', 'x'] },
    { t: 'translate(10,5)', x: '0', ve: null, tx: '25' }],
];

test('transform baking by element kind', async () => {
  for (const [name, markup, read, want, setup] of CASES) assert.deepEqual(await bake(markup, read, setup), want, name);
  assert.deepEqual(errors, []);
});

test('a resize bakes its last matrix, a disconnected element is left alone', async () => {
  const got = await page.evaluate(() => {
    const root = document.getElementById('root');
    root.innerHTML = '<rect x="0" y="0" width="10" height="10"/>';
    const node = root.firstElementChild;
    SvgKit.bakeTransformation({ node, _resizeState: { lastMatrix: { a: 3, b: 0, c: 0, d: 1, e: 0, f: 0 } } });
    const resized = node.getAttribute('width');
    const loose = document.createElementNS('http://www.w3.org/2000/svg', 'rect');
    loose.setAttribute('transform', 'scale(2)'); loose.setAttribute('width', '5');
    SvgKit.bakeTransformation({ node: loose });
    return { resized, loose: [loose.getAttribute('width'), loose.getAttribute('transform')] };
  });
  assert.deepEqual(got, { resized: '30', loose: ['5', 'scale(2)'] });
});
