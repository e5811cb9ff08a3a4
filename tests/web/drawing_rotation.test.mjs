// Turning shapes and lines on an open drawing of the application page with
// the real pointer: a press on a stand-in for the floating toolbar's rotate
// handle starts the turn through `handleRotationStart`, the pointer goes round
// the element's centre and the release writes the drawing once. A quarter
// turn, Shift's 15-degree steps, the label, the orthogonal line's 90-degree
// steps, a mirrored shape turning the pointer's way, a rotation stored as a
// matrix turning on from its true angle, a bound line following a turned
// shape, a line turning rigidly with the two shapes it binds, a locked shape
// that does not turn; every turn is one undo step. A seeded table checks the
// angle read from stored transforms (terms or one matrix, mirrored or not).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, skipWithoutEditor as skip, openWith, screenOf,
  settle } from './drawing_gesture_page.mjs';
import { untilUnlocked, sourceUndo } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const until = (page, fn, arg) => page.waitForFunction(fn, arg, { polling: 20, timeout: 5000 });
const idle = (page) => until(page, () => !currentEditingSVG._isOperationInProgress).then(() => untilUnlocked(page));
const near = (a, b, eps = 0.01) => Math.abs(a - b) <= eps;

const RECT = '<rect id="ra" data-tool-id="rect" x="40" y="140" width="60" height="40" fill="#ccc"/>';

// Selects `id` with a real click at canvas point `at`; waits for its rotation handler.
async function select(page, id, at) {
  const [x, y] = await screenOf(page, ...at);
  await page.mouse.click(x, y);
  await until(page, (i) => {
    const n = currentEditingSVG.draw.node.querySelector('#' + i);
    const s = n && SvgEditor.shapeOfNode(n);
    return !!(s && s._rotationHandler && s._rotationHandler.activeElement === n);
  }, id);
}

// The screen centre of the element's own box.
const centreOf = (page, id) => page.evaluate((i) => {
  const n = currentEditingSVG.draw.node.querySelector('#' + i);
  const b = SvgKit.cleanBoxOf(n);
  const p = new DOMPoint(b.x + b.width / 2, b.y + b.height / 2).matrixTransform(n.getScreenCTM());
  return [p.x, p.y];
}, id);

// Puts a knob (the rotate handle's stand-in) at screen point (x, y): its press starts the turn of `id`.
const placeKnob = (page, id, x, y) => page.evaluate(([i, kx, ky]) => {
  document.getElementById('test-rotate-knob')?.remove();
  const knob = document.createElement('div');
  knob.id = 'test-rotate-knob';
  Object.assign(knob.style, { position: 'fixed', left: (kx - 6) + 'px', top: (ky - 6) + 'px', width: '12px', height: '12px',
    zIndex: '100000', background: 'red' });
  // As the floating toolbar does: the handler gets the selected element when it has none.
  knob.addEventListener('pointerdown', (e) => {
    const n = currentEditingSVG.draw.node.querySelector('#' + i);
    const shape = SvgEditor.shapeOfNode(n);
    const h = shape._rotationHandler || (shape._rotationHandler = new SvgRotationHandler(currentEditingSVG.container, (f) => syncChanges(true, null, f)));
    if (!h.activeElement) h.update(null, n);
    h.handleRotationStart(e);
  });
  document.body.appendChild(knob);
}, [id, x, y]);

// A turn of `id` by the pointer from screen angle `from` to `to` (degrees,
// clockwise from the right) around its centre; `hold` runs before the release.
async function turn(page, id, from, to, { keys = [], radius = 80, steps = 8, hold } = {}) {
  const [cx, cy] = await centreOf(page, id);
  const at = (deg) => [cx + radius * Math.cos(deg * Math.PI / 180), cy + radius * Math.sin(deg * Math.PI / 180)];
  const [sx, sy] = at(from);
  await placeKnob(page, id, sx, sy);
  for (const k of keys) await page.keyboard.down(k);
  await page.mouse.move(sx, sy);
  await page.mouse.down();
  for (let i = 1; i <= steps; i++) await page.mouse.move(...at(from + (to - from) * i / steps));
  if (hold) await hold();
  await page.mouse.up();
  for (const k of keys) await page.keyboard.up(k);
  await page.evaluate(() => document.getElementById('test-rotate-knob')?.remove());
  await idle(page);
}

const transformOf = (page, id) => page.evaluate((i) => currentEditingSVG.draw.node.querySelector('#' + i).getAttribute('transform'), id);
const labelText = (page) => page.evaluate(() => document.querySelector('.rotation-angle-display')?.textContent ?? null);
// The element's matrix as mapping (a, b, c, d, e, f).
const matrixOf = (page, id) => page.evaluate((i) => {
  const m = SvgKit.ownMatrix(currentEditingSVG.draw.node.querySelector('#' + i));
  return [m.a, m.b, m.c, m.d, m.e, m.f];
}, id);
const apply = ([a, b, c, d, e, f], x, y) => [a * x + c * y + e, b * x + d * y + f];
const angleOf = ([a, b]) => Math.round(Math.atan2(b, a) * 180 / Math.PI * 1000) / 1000;

async function undoesWhole(page, before, depth) {
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
  await sourceUndo(page);
  await settle(page, (b) => getEditorText() === b, before);
}

test('a quarter turn gives rotate(90, cx, cy), a later turn replaces it, Shift steps 15 degrees; one undo step each', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT]);
  await select(page, 'ra', [70, 160]);
  const before = await sourceText(page);
  const depth = await undoDepth(page);
  await turn(page, 'ra', -90, 0, {
    hold: async () => {
      assert.equal(await labelText(page), '90°', 'the label shows the angle while turning');
      assert.equal(await sourceText(page), before, 'nothing written while turning');
    },
  });
  assert.equal(await transformOf(page, 'ra'), 'rotate(90, 70, 160)');
  assert.equal(await labelText(page), null, 'the label goes with the release');
  assert.ok((await sourceText(page)).includes('transform="rotate(90, 70, 160)"'), await sourceText(page));
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
  await turn(page, 'ra', 0, 90);
  assert.equal(await transformOf(page, 'ra'), 'rotate(180, 70, 160)', 'the term is replaced');
  assert.equal(await undoDepth(page), depth + 2, 'one undo step');
  await sourceUndo(page);
  await undoesWhole(page, before, depth);
  // From unturned: 22.4 degrees free shows 22°; with Shift 22 degrees gives 15.
  await select(page, 'ra', [70, 160]);
  await turn(page, 'ra', -90, -67.6, { hold: async () => assert.equal(await labelText(page), '22°') });
  assert.ok(near(angleOf(await matrixOf(page, 'ra')), 22.4, 0.05), await transformOf(page, 'ra'));
  await undoesWhole(page, before, depth);
  await select(page, 'ra', [70, 160]);
  await turn(page, 'ra', 0, 22, { keys: ['Shift'] });
  assert.equal(await transformOf(page, 'ra'), 'rotate(15, 70, 160)');
  await undoesWhole(page, before, depth);
  assert.deepEqual(errors, []);
});

test('an orthogonal line only takes 0, 90, 180 or 270 degrees', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<path id="o" data-tool-id="orthogonal_line" d="M 100 150 H 200 V 200" data-ortho-points="100,150 200,150 200,200" fill="none" stroke="#000" stroke-width="2"/>']);
  await select(page, 'o', [150, 150]);
  for (const [from, to, want] of [[0, 50, 90], [0, 40, 90], [0, -30, 90], [0, 170, 270], [0, -100, 180]]) {
    await turn(page, 'o', from, to);
    const m = await matrixOf(page, 'o');
    assert.equal(((angleOf(m) % 360) + 360) % 360, want, `turned ${to - from}: ${await transformOf(page, 'o')}`);
  }
  assert.deepEqual(errors, []);
});

test('a mirrored shape turns the pointer\'s way; a rotation stored as a matrix turns on from its angle', { skip }, async () => {
  const { page, errors } = ctx;
  // b is turned 40 degrees about its centre (270, 160), written as a matrix.
  const r = 40 * Math.PI / 180;
  const [cs, sn] = [Math.cos(r), Math.sin(r)];
  const m40 = [cs, sn, -sn, cs, 270 - cs * 270 + sn * 160, 160 - sn * 270 - cs * 160].map((v) => Math.round(v * 1e6) / 1e6);
  await openWith(page, [
    '<rect id="f" data-tool-id="rect" x="40" y="140" width="60" height="40" fill="#ccc" transform="matrix(-1,0,0,1,140,0)"/>',
    `<rect id="b" data-tool-id="rect" x="240" y="140" width="60" height="40" fill="#ccc" transform="matrix(${m40.join(',')})"/>`]);
  // The mirrored rect: a quarter turn clockwise on screen takes the point that shows
  // left of its centre to above it.
  await select(page, 'f', [70, 160]);
  const depth = await undoDepth(page);
  await turn(page, 'f', -90, 0);
  const [x, y] = apply(await matrixOf(page, 'f'), 80, 160);
  assert.ok(near(x, 70) && near(y, 150), `turned clockwise: (${x}, ${y}) from ${await transformOf(page, 'f')}`);
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
  // The matrix-stored rect: its label starts at 40°, and Shift at 22 degrees more gives 60, not 40 + 15.
  const b = m40;
  const [bx, by] = apply(b, 270, 160);
  await select(page, 'b', [bx, by]);
  await turn(page, 'b', 0, 22, {
    keys: ['Shift'],
    radius: 90,
    hold: async () => assert.equal(await labelText(page), '60°'),
  });
  const after = await matrixOf(page, 'b');
  assert.ok(near(angleOf(after), 60, 0.01), `angle ${angleOf(after)}: ${await transformOf(page, 'b')}`);
  const [ox, oy] = apply(after, 270, 160);
  assert.ok(near(ox, 270, 0.01) && near(oy, 160, 0.01), 'turned about its own centre');
  assert.deepEqual(errors, []);
});

const connect = (page, line, end, target, index) => page.evaluate(([l, e, t, i]) => {
  SVGConnectorManager.connect(SVG(currentEditingSVG.draw.node.querySelector('#' + l)), e, t, i);
}, [line, end, target, index]);
const polyOf = (page, id) => page.evaluate((i) => currentEditingSVG.draw.node.querySelector('#' + i).getAttribute('data-poly-points')
  .trim().split(/\s+/).map((t) => t.replace(/^M/, '').split(',').map(Number)), id);
// The root point of `target`'s connection point `index`.
const pointOf = (page, target, index) => page.evaluate(([t, i]) => {
  const p = SVGConnectorManager.getConnectorPoints(currentEditingSVG.draw.node.querySelector('#' + t))[i];
  return [p.x, p.y];
}, [target, index]);

test('a line bound to a turned shape follows it; one undo step', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT, '<path id="ln" data-tool-id="line" d="M 100 160 L 250 250" data-poly-points="M100,160 250,250" fill="none" stroke="#000" stroke-width="2"/>']);
  await connect(page, 'ln', 'start', 'ra', 6);
  await page.evaluate(() => syncChanges());
  await untilUnlocked(page);
  await select(page, 'ra', [70, 160]);
  const before = await sourceText(page);
  const depth = await undoDepth(page);
  await turn(page, 'ra', -90, 0);
  const [[x0, y0], [x1, y1]] = await polyOf(page, 'ln');
  assert.ok(near(x0, 70) && near(y0, 190), `start on a's turned right middle: ${x0},${y0}`);
  assert.deepEqual([x1, y1], [250, 250], 'the free end stays');
  const text = await sourceText(page);
  assert.ok(text.includes('rotate(90, 70, 160)') && /data-poly-points="M70,190 250,250"/.test(text), text);
  await undoesWhole(page, before, depth);
  assert.deepEqual(errors, []);
});

test('a line bound to two shapes turns with them: the shapes baked to a pure rotation, the line plain on their points', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT, '<rect id="c" data-tool-id="rect" x="200" y="140" width="60" height="40" fill="#ccc"/>',
    '<path id="ln" data-tool-id="line" d="M 100 160 L 200 160" data-poly-points="M100,160 200,160" fill="none" stroke="#000" stroke-width="2"/>']);
  await connect(page, 'ln', 'start', 'ra', 6);
  await connect(page, 'ln', 'end', 'c', 14);
  await page.evaluate(() => syncChanges());
  await untilUnlocked(page);
  await select(page, 'ln', [150, 160]);
  const before = await sourceText(page);
  const depth = await undoDepth(page);
  // Held halfway: line and shapes carry one and the same turn.
  await turn(page, 'ln', 0, 90, {
    hold: async () => {
      const [ml, ma, mc] = [await matrixOf(page, 'ln'), await matrixOf(page, 'ra'), await matrixOf(page, 'c')];
      assert.ok(near(angleOf(ml), 90) && ml.every((v, k) => near(v, ma[k], 1e-6) && near(v, mc[k], 1e-6)),
        `one rigid turn: ${ml} ${ma} ${mc}`);
    },
  });
  assert.equal(await transformOf(page, 'ln'), null, 'the line keeps no transform');
  const state = await page.evaluate(() => ['ra', 'c'].map((i) => {
    const n = currentEditingSVG.draw.node.querySelector('#' + i);
    return [n.getAttribute('x'), n.getAttribute('y'), n.getAttribute('transform')];
  }));
  assert.deepEqual(state, [['120', '60', 'rotate(90 150 80)'], ['120', '220', 'rotate(90 150 240)']], 'moved and kept as a pure rotation');
  const [s, e] = await polyOf(page, 'ln');
  const [ps, pe] = [await pointOf(page, 'ra', 6), await pointOf(page, 'c', 14)];
  assert.ok(near(s[0], ps[0]) && near(s[1], ps[1]) && near(e[0], pe[0]) && near(e[1], pe[1]), `ends ${s} ${e} on ${ps} ${pe}`);
  assert.ok(near(s[0], 150) && near(s[1], 110) && near(e[0], 150) && near(e[1], 210), `${s} ${e}`);
  await undoesWhole(page, before, depth);
  assert.deepEqual(errors, []);
});

test('a locked shape does not turn, and the next turn of another shape works', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="lk" data-tool-id="rect" x="40" y="140" width="60" height="40" fill="#ccc" data-locked="true"/>',
    '<rect id="fr" data-tool-id="rect" x="240" y="140" width="60" height="40" fill="#ccc"/>']);
  const [x, y] = await screenOf(page, 70, 160);
  await page.mouse.click(x, y);
  await until(page, () => [...currentEditingSVG.selectedElements].some((e) => (e.node || e).id === 'lk'));
  const before = await sourceText(page);
  await turn(page, 'lk', -90, 0);
  assert.equal(await transformOf(page, 'lk'), null, 'not turned');
  assert.equal(await labelText(page), null, 'no label');
  assert.equal(await sourceText(page), before, 'nothing written');
  await select(page, 'fr', [270, 160]);
  await turn(page, 'fr', -90, 0);
  assert.equal(await transformOf(page, 'fr'), 'rotate(90, 270, 160)');
  assert.deepEqual(errors, []);
});

test('seeded: the angle read from any stored form is the turn applied, and applying an angle keeps the centre', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT]);
  const bad = await page.evaluate(() => {
    let seed = 7;
    const rnd = () => { seed = (seed * 16807) % 2147483647; return seed / 2147483647; };
    const n = currentEditingSVG.draw.node.querySelector('#ra');
    const h = new SvgRotationHandler(currentEditingSVG.container, () => {});
    h.update(null, n);
    const centre = () => new DOMPoint(70, 160).matrixTransform(SvgKit.ownMatrix(n));
    const same = (a, b) => Math.abs((((a - b) % 360) + 540) % 360 - 180) < 1e-3;   // SVG matrices are single precision
    const out = [];
    for (let i = 0; i < 40; i++) {
      const theta = Math.round((rnd() * 720 - 360) * 1000) / 1000;
      const [tx, ty] = [Math.round(rnd() * 200), Math.round(rnd() * 100)];
      const mirror = rnd() < 0.5;
      // The same placement two ways: its terms, and the one matrix they make.
      const base = mirror ? `translate(${tx} ${ty}) matrix(-1,0,0,1,140,0)` : `translate(${tx} ${ty})`;
      const terms = `${base} rotate(${theta}, 70, 160)`;
      n.setAttribute('transform', terms);
      const m = SvgKit.ownMatrix(n);
      const forms = [terms, `matrix(${[m.a, m.b, m.c, m.d, m.e, m.f].join(',')})`];
      for (const form of forms) {
        n.setAttribute('transform', form);
        const got = h.getRotationAngle(n);
        if (!same(got, theta)) out.push(['read', form, got, theta]);
        const c0 = centre();
        const phi = Math.round((rnd() * 360) * 1000) / 1000;
        h.applyRotation(phi);
        const c1 = centre();
        if (!same(h.getRotationAngle(n), phi)) out.push(['applied', form, n.getAttribute('transform'), phi]);
        if (Math.abs(c0.x - c1.x) > 1e-3 || Math.abs(c0.y - c1.y) > 1e-3) out.push(['centre moved', form, n.getAttribute('transform')]);
      }
    }
    n.removeAttribute('transform');
    return out;
  });
  assert.deepEqual(bad, []);
  assert.deepEqual(errors, []);
});

test('a labelled shape turns as one about its background\'s centre', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<g id="grp" data-tool-id="shape-text-group">',
    '<rect id="bg" data-tool-id="rect" x="200" y="140" width="80" height="40" fill="#ccc" data-associated-text-id="lbl"/>',
    '<text id="lbl" x="240" y="160" data-associated-shape-id="bg">Hi</text>', '</g>']);
  await select(page, 'grp', [215, 150]);
  await turn(page, 'grp', -90, 0);
  assert.equal(await transformOf(page, 'grp'), 'rotate(90, 240, 160)');
  assert.deepEqual(await page.evaluate(() => ['bg', 'lbl'].map((i) => currentEditingSVG.draw.node.querySelector('#' + i).getAttribute('transform'))),
    [null, null], 'the group carries the turn');
  assert.deepEqual(errors, []);
});
