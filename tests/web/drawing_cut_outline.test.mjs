// The scissors and the outline conversion on an open drawing of the
// application page, started from their buttons of the path-operation toolbar
// with the real pointer. The scissors: a line cut at its
// middle falls into two pieces (bindings split between them, piece A
// selected, one undo step); a click too near an end keeps the mode on; a
// circle opens into one path; outlines inside definitions are never offered;
// a piece inside a transformed group stays in the group's coordinates; a
// drawing's id that the page uses too removes only the drawing's element; the
// mode ends with the drawing edit. The outline conversion: a group of a
// rectangle and a two-line text becomes two paths where they stood (the
// group's transform applied once), bold and italic texts outline in their own
// faces, a Japanese text passes over a font without its glyphs for the first
// font of a collection file, and a text without a font of the computer asks
// for a font file (the button busy meanwhile), a cancelled choice leaving it
// with the skipped-text toast.
// The texts use the computer's own DejaVu and Noto CJK fonts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import opentype from 'opentype.js';
import { openDrawingEditorPage, loadDocument, openDrawing, untilInitialised, untilUnlocked, sourceText, undoDepth,
  markdown, settle, pressDone, skipWithoutEditor } from './drawing_editor_page.mjs';
import { pressPathOp, pathOpButton, untilPathOpDone } from './drawing_pathop_toolbar.mjs';

let b; let page; let errors;
before(async () => {
  if (skipWithoutEditor) return;
  ({ b, page, errors } = await openDrawingEditorPage());
  // One unit of an 820-wide paper is one screen pixel.
  await page.setViewportSize({ width: 2000, height: 800 });
});
after(async () => { await b?.close(); });

const PAPER = 'width="820" height="400" viewBox="0 0 820 400" data-paper-width="820" data-paper-height="400"';

let runs = 0;
// Opens the first drawing of the document: `body` and, after it, `others`.
async function open(body, others = []) {
  runs += 1;
  await loadDocument(page, markdown('# A', '', [`<svg ${PAPER} data-run="${runs}">`, ...body, '</svg>'], '',
    ...others.map((o) => [`<svg ${PAPER}>`, ...o, '</svg>'])));
  await openDrawing(page, 0);
  await untilInitialised(page);
  await untilUnlocked(page);
  await page.evaluate(() => {
    AppState.config.svgGridSnap = 'never';
    const e = currentEditingSVG;
    const m = e.draw.node.getScreenCTM();
    e.container.style.transform = `translate(${Math.round(m.e) - m.e}px, ${Math.round(m.f) - m.f}px)`;
    document.getElementById('toast').textContent = '';
  });
}

const screenOf = (x, y) => page.evaluate(([px, py]) => {
  const m = currentEditingSVG.draw.node.getScreenCTM();
  return [m.a * px + m.c * py + m.e, m.b * px + m.d * py + m.f];
}, [x, y]);

async function moveTo(x, y) {
  const [sx, sy] = await screenOf(x, y);
  await page.mouse.move(sx - 6, sy - 6);
  await page.mouse.move(sx, sy, { steps: 3 });
}
async function clickAt(x, y) {
  await moveTo(x, y);
  const [sx, sy] = await screenOf(x, y);
  await page.mouse.click(sx, sy);
}

// The scissors switched on by a press of their toolbar button; resolves once
// the mode has read the drawing (its marker is in the root).
async function startCut() {
  await pressPathOp(page, 'cut');
  assert.ok(await settle(page, () => !!currentEditingSVG.draw.node.querySelector('.svg-cut-marker'), null, { timeout: 60000 }),
    'the mode started');
}

const markerAt = () => page.evaluate(() => {
  const m = currentEditingSVG.draw.node.querySelector('.svg-cut-marker');
  if (!m || m.style.display === 'none') return null;
  return ['cx', 'cy', 'r'].map((k) => Math.round(Number(m.getAttribute(k)) * 100) / 100);
});
// The scissors button marked active and the mode on.
const modeOn = () => pathOpButton(page, 'cut').evaluate((b) => b.classList.contains('active') && SVGPathOps.isPathCutMode());
// The toast shows the message of the key (in the page's language).
const toastShows = (key) => page.evaluate((k) => document.getElementById('toast').textContent === t(k), key);
const selectedIds = () => page.evaluate(() => Array.from(currentEditingSVG.selectedElements, (w) => w.node.id));
const pieces = (text) => [...text.matchAll(/<path id="([^"]*_split\d+_[AB])"([^>]*)>/g)].map((m) => ({ id: m[1], attrs: m[2] }));
const attr = (attrs, name) => { const m = attrs.match(new RegExp(`\\s${name}="([^"]*)"`)); return m ? m[1] : null; };

async function cutAt(x, y) {
  const depth = await undoDepth(page);
  await clickAt(x, y);
  assert.ok(await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth), 'written back');
  await untilUnlocked(page);
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
  return sourceText(page);
}

const BOUND = [
  '<defs><marker id="ah" markerWidth="6" markerHeight="6" refX="3" refY="3"><path d="M 0 0 L 6 3 L 0 6 Z"/></marker></defs>',
  '<rect id="s1" data-tool-id="rect" x="40" y="80" width="60" height="40" fill="#eee"/>',
  '<rect id="s2" data-tool-id="rect" x="200" y="80" width="60" height="40" fill="#eee"/>',
  '<line id="ln" data-tool-id="line" x1="100" y1="100" x2="200" y2="100" stroke="#c00" stroke-width="3" marker-end="url(#ah)"'
    + ' data-connections="[{&quot;endType&quot;:&quot;start&quot;,&quot;targetId&quot;:&quot;s1&quot;,&quot;pointIndex&quot;:6},'
    + '{&quot;endType&quot;:&quot;end&quot;,&quot;targetId&quot;:&quot;s2&quot;,&quot;pointIndex&quot;:14}]" data-label="x"/>',
];

test('a line cut at its middle falls into two pieces: A with the start binding and selected, B with the end binding',
  { skip: skipWithoutEditor }, async () => {
    await open(BOUND);
    await startCut();
    await moveTo(150, 108);
    assert.deepEqual(await markerAt(), [150, 100, 6], 'the mark on the line within 20 pixels');
    await moveTo(150, 125);
    assert.equal(await markerAt(), null, 'no mark 25 pixels away');
    const text = await cutAt(150, 100);
    const [a, bPiece, ...more] = pieces(text);
    assert.equal(more.length, 0);
    assert.match(a.id, /^ln_split\d+_A$/);
    assert.equal(bPiece.id, a.id.replace(/_A$/, '_B'));
    assert.equal(attr(a.attrs, 'd'), 'M 100 100 L 150 100');
    assert.equal(attr(bPiece.attrs, 'd'), 'M 150 100 L 200 100');
    for (const p of [a, bPiece]) {
      assert.deepEqual(['fill', 'stroke', 'stroke-width', 'marker-end', 'data-tool-id', 'data-label'].map((k) => attr(p.attrs, k)),
        ['none', '#c00', '3', 'url(#ah)', 'polyline', 'x'], p.id);
      assert.equal(attr(p.attrs, 'data-poly-closed'), null);
    }
    assert.equal(attr(a.attrs, 'data-connections'), '[{&quot;endType&quot;:&quot;start&quot;,&quot;targetId&quot;:&quot;s1&quot;,&quot;pointIndex&quot;:6}]');
    assert.equal(attr(bPiece.attrs, 'data-connections'), '[{&quot;endType&quot;:&quot;end&quot;,&quot;targetId&quot;:&quot;s2&quot;,&quot;pointIndex&quot;:14}]');
    assert.doesNotMatch(text, /id="ln"|svg-cut-marker|<line/);
    assert.deepEqual(await selectedIds(), [a.id]);
    assert.equal(await modeOn(), false, 'one cut per activation');
    assert.ok(await toastShows('toast.pathCutSuccess'));

    // A piece cut again keeps a single "_split" part in its ids.
    await startCut();
    const again = await cutAt(125, 100);
    const ids = pieces(again).map((p) => p.id);
    assert.equal(ids.length, 3);
    assert.ok(ids.every((id) => /^ln_split\d+_[AB]$/.test(id)), ids.join());
    assert.deepEqual(errors, []);
  });

test('a click too near an end keeps the mode on; a circle opens into one path; outlines in definitions are not offered',
  { skip: skipWithoutEditor }, async () => {
    await open([
      '<defs><clipPath id="cp"><rect x="400" y="280" width="200" height="40"/></clipPath>',
      '<path id="dp" d="M 400 250 L 600 250"/></defs>',
      '<mask id="mk"><rect x="400" y="340" width="200" height="20" fill="#fff"/></mask>',
      '<line id="ln" x1="100" y1="100" x2="200.5" y2="100" stroke="#000"/>',
      '<circle id="c" cx="300" cy="250" r="50" fill="#9cf" stroke="#036"/>',
    ]);
    await startCut();
    await clickAt(200, 100);
    assert.ok(await toastShows('toast.pathCutTooClose'));
    assert.equal(await modeOn(), true, 'the mode stays for another try');
    assert.doesNotMatch(await sourceText(page), /_split/);
    for (const [x, y] of [[500, 250], [500, 280], [500, 340]]) {
      await moveTo(x, y);
      assert.equal(await markerAt(), null, `nothing offered at ${x},${y}`);
    }
    const text = await cutAt(300, 200);
    const cut = pieces(text);
    assert.deepEqual(cut.map((p) => p.id.replace(/\d+/, 'N')), ['c_splitN_A']);
    const d = attr(cut[0].attrs, 'd');
    assert.match(d, /^M 300 200 /);
    assert.match(d, / 300 200$/, 'it ends where it starts');
    assert.doesNotMatch(d, /Z/i, 'open');
    assert.deepEqual(['fill', 'stroke', 'data-tool-id'].map((k) => attr(cut[0].attrs, k)), ['#9cf', '#036', null]);
    assert.match(text, /<clipPath id="cp"><rect/);
    assert.match(text, /<path id="dp"/);

    // A click beside every outline ends the mode without a write.
    await startCut();
    const depth = await undoDepth(page);
    await clickAt(700, 50);
    assert.equal(await modeOn(), false);
    assert.equal(await undoDepth(page), depth);
    assert.deepEqual(errors, []);
  });

test('a piece inside a transformed group keeps the group\'s coordinates; the old id is removed only inside the drawing; the mode ends with the edit',
  { skip: skipWithoutEditor }, async () => {
    await open([
      '<g id="g" transform="translate(300,0)"><line id="gl" x1="100" y1="300" x2="200" y2="300" stroke="#000"/></g>',
      '<line id="preview" x1="100" y1="100" x2="200" y2="100" stroke="#000"/>',
      '<line id="svg-pathop-toolbar" x1="100" y1="200" x2="200" y2="200" stroke="#000"/>',
    ], [['<line id="preview" x1="10" y1="10" x2="90" y2="10" stroke="#000"/>']]);
    await page.evaluate(() => { document.getElementById('preview').dataset.appPreview = 'yes'; });
    const ownAndOther = () => page.evaluate(() => [document.querySelectorAll('[data-app-preview="yes"]').length,
      document.querySelectorAll('#preview .svg-view-wrapper[data-svg-index="1"] line').length,
      document.querySelectorAll('.svg-toolbar#svg-pathop-toolbar').length].join());
    assert.equal(await ownAndOther(), '1,1,1');
    await startCut();
    const inGroup = await cutAt(440, 300);
    assert.match(inGroup, /<g id="g" transform="translate\(300,0\)"><path id="gl_split\d+_A" d="M 100 300 L 140 300"[^>]*\/>\s*<path id="gl_split\d+_B" d="M 140 300 L 200 300"/);

    await startCut();
    const text = await cutAt(150, 100);
    assert.deepEqual(pieces(text).filter((p) => p.id.startsWith('preview')).map((p) => p.id.replace(/\d+/, 'N')),
      ['preview_splitN_A', 'preview_splitN_B']);
    await startCut();
    await cutAt(150, 200);
    assert.equal(await ownAndOther(), '1,1,1', 'the page\'s preview and toolbar, and the other drawing\'s line, stay');

    await startCut();
    const scissors = await pathOpButton(page, 'cut').elementHandle();
    await pressDone(page);
    assert.ok(await settle(page, () => !window.currentEditingSVG), 'the edit ended');
    assert.equal(await scissors.evaluate((b) => [SVGPathOps.isPathCutMode(), b.classList.contains('active'), b.isConnected].join()),
      'false,false,false', 'the mode off, the button no longer active, its toolbar gone');
    assert.deepEqual(errors, []);
  });

// ---- outlines ---------------------------------------------------------------

// Presses the outline button and resolves once its conversion has finished
// and been written back.
async function outline() {
  await pressPathOp(page, 'convertToOutline');
  await untilPathOpDone(page, 'convertToOutline');
}

// The rendered box of each element (in its parent's coordinates), by id.
const boxes = (ids) => page.evaluate((list) => list.map((id) => {
  const n = document.getElementById(id);
  const r = n.getBBox();
  return [r.x, r.y, r.width, r.height].map((v) => Math.round(v * 10) / 10);
}), ids);
const near = (got, want, tol, name) => got.forEach((v, i) => assert.ok(Math.abs(v - want[i]) <= tol, `${name}: ${got} against ${want}`));

test('a group of a rectangle and a two-line text becomes two paths in their places, the group\'s transform applied once',
  { skip: skipWithoutEditor }, async () => {
    await page.context().grantPermissions(['local-fonts']);
    await open([
      '<g id="grp" transform="translate(200,150) scale(2)">',
      '<rect id="r" x="10" y="10" width="100" height="40" fill="#fc0" stroke="#333" stroke-width="2"/>',
      '<text id="tx" x="20" y="80" font-family="DejaVu Sans" font-size="20" fill="#036">'
        + '<tspan x="20" dy="0">Ab</tspan><tspan x="20" dy="1.2em">Cd</tspan></text>',
      '</g>',
    ]);
    const [rectBox, textBox] = await boxes(['r', 'tx']);
    await clickAt(230, 180);
    assert.deepEqual(await selectedIds(), ['grp']);
    const depth = await undoDepth(page);
    await outline();
    await untilUnlocked(page);
    assert.equal(await undoDepth(page), depth + 1, 'one undo step');
    const text = await sourceText(page);
    const group = text.match(/<g id="grp" transform="translate\(200,150\) scale\(2\)">([\s\S]*?)<\/g>/);
    assert.ok(group, text);
    const paths = [...group[1].matchAll(/<path ([^>]*)>/g)].map((m) => m[1]);
    assert.equal(paths.length, 2, group[1]);
    assert.doesNotMatch(group[1], /<rect|<text/);
    assert.equal(attr(' ' + paths[0], 'd'), 'M 10 10 L 110 10 L 110 50 L 10 50 Z');
    for (const p of paths) {
      assert.deepEqual(['data-tool-id', 'data-poly-closed'].map((k) => attr(' ' + p, k)), ['polyline', 'true']);
      assert.ok(attr(' ' + p, 'data-poly-points'));
    }
    assert.deepEqual(['fill', 'stroke', 'stroke-width'].map((k) => attr(' ' + paths[0], k)), ['#fc0', '#333', '2']);
    assert.equal(attr(' ' + paths[1], 'fill'), '#036');
    const ids = await page.evaluate(() => Array.from(document.querySelectorAll('#grp > path'), (n) => {
      if (!n.id) n.id = 'out' + Math.random().toString(36).slice(2);
      return n.id;
    }));
    const [rectOut, textOut] = await boxes(ids);
    near(rectOut, rectBox, 0.1, 'the rectangle');
    // The ink of "Ab" over "Cd" (DejaVu Sans, 20 units): from x = 20, the
    // ascender of "b" 15.2 above the first baseline (80), down to the second
    // baseline 1.2em = 24 below it.
    const [x, y, w, h] = textOut;
    near([x, y, y + h], [20, 80 - 15.2, 104], 0.7, 'the text\'s two lines where they were drawn');
    assert.ok(w > 20 && w < textBox[2] + 1, 'the text\'s width');
    const selected = await page.evaluate(() => Array.from(currentEditingSVG.selectedElements, (w) => w.node));
    assert.equal(selected.length, 1);
    assert.equal(await page.evaluate(() => {
      const [only] = currentEditingSVG.selectedElements;
      return only.node === document.querySelector('#grp > path:last-of-type');
    }), true, 'the last path selected');
    assert.deepEqual(errors, []);
  });

test('bold and italic texts outline in their own faces', { skip: skipWithoutEditor }, async () => {
  await page.context().grantPermissions(['local-fonts']);
  // [id, weight, style]
  const FACES = [['n', 'normal', 'normal'], ['bo', 'bold', 'normal'], ['it', 'normal', 'italic'], ['bi', '700', 'italic']];
  await open(FACES.map(([id, weight, style], i) => `<text id="${id}" x="300" y="${80 + 80 * i}" font-family="DejaVu Sans"`
    + ` font-size="48" style="font-weight: ${weight}; font-style: ${style}">Wide Mix</text>`));
  const rendered = await boxes(FACES.map((f) => f[0]));
  await page.evaluate((ids) => {
    const e = currentEditingSVG;
    for (const id of ids) selectElement(document.getElementById(id), true);
    return e.selectedElements.size;
  }, FACES.map((f) => f[0]));
  await outline();
  await untilUnlocked(page);
  const ids = await page.evaluate(() => Array.from(currentEditingSVG.draw.node.querySelectorAll(':scope > path'), (n, i) => {
    n.id = n.id || 'face' + i;
    return n.id;
  }));
  assert.equal(ids.length, FACES.length);
  const outlined = await boxes(ids);
  // Each where its text was drawn (the ink within the drawn cells) ...
  FACES.forEach(([id], i) => near([outlined[i][0], outlined[i][2]], [rendered[i][0], rendered[i][2]], 8, id));
  // ... and in its own face: bold strokes are wider, oblique letters start
  // further right (their feet lean in under the line's start).
  const face = Object.fromEntries(FACES.map(([id], i) => [id, { x: outlined[i][0], width: outlined[i][2] }]));
  const seen = JSON.stringify(face);
  assert.ok(face.bo.width - face.n.width > 10, seen);
  assert.ok(face.bi.width - face.it.width > 10, seen);
  assert.ok(face.it.x - face.n.x > 2, seen);
  assert.ok(face.bi.x - face.bo.x > 2, seen);
  assert.deepEqual(errors, []);
});

test('a Japanese text passes over a font without its glyphs and takes the first font of a font collection',
  { skip: skipWithoutEditor }, async () => {
    await page.context().grantPermissions(['local-fonts']);
    // DejaVu Sans draws no Japanese; Noto Sans CJK JP is the first font of a collection file.
    await open(['<text id="jp" x="100" y="250" font-family="DejaVu Sans, Noto Sans CJK JP" font-size="40">日本語</text>']);
    const [drawn] = await boxes(['jp']);
    await clickAt(160, 235);
    assert.deepEqual(await selectedIds(), ['jp']);
    let asked = false;
    page.once('filechooser', () => { asked = true; });
    await outline();
    await untilUnlocked(page);
    assert.doesNotMatch(await sourceText(page), /<text/);
    const [ink] = await boxes([await page.evaluate(() => {
      const n = currentEditingSVG.draw.node.querySelector(':scope > path');
      n.id = n.id || 'jp-outline';
      return n.id;
    })]);
    // Three full-width glyphs (1 em each) where the engine drew them; the
    // fallback boxes of a font without them would be half as wide.
    near([ink[0], ink[2]], [drawn[0], drawn[2]], 10, 'the outline');
    assert.equal(asked, false, 'no font file asked for');
    assert.deepEqual(errors, []);
  });

// A font file drawing only "H" and "i" (squares), written for the file dialog.
function stubFontFile() {
  const { Font, Glyph, Path } = opentype;
  const square = (x) => { const p = new Path(); p.moveTo(x, 0); p.lineTo(x + 400, 0); p.lineTo(x + 400, 600); p.lineTo(x, 600); p.close(); return p; };
  const glyphs = [new Glyph({ name: '.notdef', unicode: 0, advanceWidth: 500, path: new Path() }),
    new Glyph({ name: 'H', unicode: 72, advanceWidth: 500, path: square(50) }),
    new Glyph({ name: 'i', unicode: 105, advanceWidth: 500, path: square(50) })];
  const font = new Font({ familyName: 'Stub', styleName: 'Regular', unitsPerEm: 1000, ascender: 800, descender: -200, glyphs });
  const file = join(mkdtempSync(join(tmpdir(), 'outline-')), 'stub.ttf');
  writeFileSync(file, Buffer.from(font.toArrayBuffer()));
  return file;
}

test('a text without a font of the computer asks for a font file: cancelled it stays with the toast, the next time a chosen file outlines it',
  { skip: skipWithoutEditor }, async () => {
    await page.context().grantPermissions(['local-fonts']);
    await open(['<text id="q" x="100" y="250" font-family="No Such Family, sans-serif" font-size="50">Hi</text>']);
    await clickAt(120, 235);
    assert.deepEqual(await selectedIds(), ['q']);
    let chooser = page.waitForEvent('filechooser', { timeout: 90000 });
    await pressPathOp(page, 'convertToOutline');
    const asking = await chooser;
    assert.equal(await pathOpButton(page, 'convertToOutline').getAttribute('aria-busy'), 'true',
      'the button is busy while the font file is asked for');
    await asking.setFiles([]);
    await untilPathOpDone(page, 'convertToOutline');
    assert.ok(await toastShows('svgEditor.pathOps.fontSelectionSkipped'));
    assert.match(await sourceText(page), /<text id="q"/);

    await clickAt(120, 235);
    chooser = page.waitForEvent('filechooser', { timeout: 90000 });
    await pressPathOp(page, 'convertToOutline');
    await (await chooser).setFiles(stubFontFile());
    await untilPathOpDone(page, 'convertToOutline');
    await untilUnlocked(page);
    const text = await sourceText(page);
    assert.doesNotMatch(text, /<text/);
    const d = text.match(/<path d="([^"]*)"/)[1];
    // Two squares of 20 × 30 units on the baseline y = 250 (the stub's ascent
    // line put where the engine drew the text's top).
    assert.equal((d.match(/M/g) || []).length, 2, d);
    assert.deepEqual(errors, []);
  });
