// A drawing's block through opening and closing its edit, driven with the real
// pointer and keys: opened by a double click, shapes clicked and dragged, closed
// with Escape. An open and close without a change leaves the block byte for
// byte (layout, comments, style rules, parts the preview does not draw), any
// number of times; a change rewrites only the changed element and the root's
// paper record, with no mark of the page or the canvas in the text; a close
// that changes nothing adds no undo step and keeps the redo; the serialiser
// itself writes no such mark and undoes the preview's style scoping, and so
// does Save SVG.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, loadDocument, untilInitialised, untilUnlocked, sourceText, undoDepth, sourceUndo,
  markdown, settle, skipWithoutEditor as skip } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const RICH = ['<svg width="600" height="300" viewBox="0 0 600 300" data-paper-width="600" data-paper-height="300">',
  '  <!-- a note -->',
  '  <style>.a { fill: red; }',
  '    .b{stroke:blue}</style>',
  '  <rect id="r1" class="a" x="10.12345" y="10" width="100" height="50"/>',
  '  <foreignObject x="0" y="200" width="100" height="40"><div xmlns="http://www.w3.org/1999/xhtml">hello</div></foreignObject>',
  '    <circle id="c1" cx="300" cy="100" r="40" fill="blue"/>',
  '  <g id="g1"><!-- inside -->',
  '    <rect id="r2" x="400" y="200" width="60" height="40" pointer-events="visiblePainted" style="" fill="green"/>',
  '  </g>',
  '</svg>'];
const TEXTS = ['<svg width="400" height="200" viewBox="0 0 400 200" data-paper-width="400" data-paper-height="200">',
  '  <text id="t1" x="5" y="20" font-size="12"><tspan x="5" dy="0">one</tspan>',
  '    <tspan x="5" dy="14" fill="red">two &amp; more</tspan></text>',
  '  <text id="t2" x="50" y="120">plain <tspan font-weight="bold">bold</tspan> after</text>',
  '  <path id="p1" d="M10.5 150 L 200,180" stroke="black"/>',
  '  <g id="grp" data-tool-id="shape-text-group">',
  '    <rect id="bg" data-tool-id="rect" x="200" y="40" width="60" height="40" fill="#ccc" data-associated-text-id="lbl"/>',
  '    <text id="lbl" x="230" y="60" data-associated-shape-id="bg">Hi</text>',
  '  </g>',
  '</svg>'];
const PLAIN = ['<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="300" height="150">',
  '<ellipse id="e1" cx="100" cy="70" rx="50" ry="30" fill="#ccc" style="opacity: 0.9"/>', '</svg>'];
// The same drawing inside a list item, indented.
const indented = (lines) => ['- item', '', '  ```svg', ...lines.map((l) => '  ' + l), '  ```'].join('\n');

// Page-only marks that must never reach the text unless the stored drawing had them.
const MARKS = [/#preview/, /svg-block-focused/, /svg-edit/, /data-pre-dblclick-transform/, /data-is-dragging/,
  /will-change/, /overflow/, /z-index/, /xmlns:svgjs/, /pointer-events="(?:all|visiblePainted)"/];

const center = (page, selector) => page.evaluate((sel) => {
  const el = document.querySelector(sel);
  el.scrollIntoView({ block: 'center' });
  const r = el.getBoundingClientRect();
  return [r.x + r.width / 2, r.y + r.height / 2];
}, selector);

// A double click that a render of the preview swallowed (the drawing was
// replaced between its two clicks) is made again on the new drawing.
async function open(page, n) {
  for (let tries = 0; ; tries++) {
    const [x, y] = await center(page, `#preview .svg-view-wrapper[data-svg-index="${n}"] svg`);
    await page.mouse.dblclick(x, y);
    const opened = await page.waitForFunction((k) => window.currentEditingSVG?.svgIndex === k && !!currentEditingSVG.draw, n,
      { polling: 20, timeout: tries < 5 ? 15000 : 90000 }).then(() => true, (e) => { if (tries >= 5) throw e; return false; });
    if (opened) break;
  }
  await untilInitialised(page);
}

async function close(page) {
  await untilUnlocked(page);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !window.currentEditingSVG, null, { polling: 20 });
  await settle(page, () => !!document.querySelector('#preview .svg-view-wrapper svg'));
}

async function clickShapes(page, ids) {
  for (const id of ids) {
    const [x, y] = await center(page, id.startsWith('[') ? '#preview svg ' + id : `#preview svg #${id}`);
    await page.mouse.click(x, y);
  }
}

async function drag(page, id, dx, dy) {
  const [x, y] = await center(page, `#preview svg #${id}`);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 5, y);
  await page.mouse.move(x + dx, y + dy);
  await page.mouse.up();
  await settle(page, () => !currentEditingSVG._isOperationInProgress);
}

test('opening and closing without a change keeps every block byte for byte, any number of times', { skip }, async () => {
  const { page, errors } = ctx;
  const CASES = [
    ['a drawing with comments, style rules and a foreignObject', markdown('# A', '', RICH, ''), ['r1', 'c1', 'r2']],
    ['a drawing without a paper record', markdown(PLAIN, ''), ['e1']],
    ['texts with spans and a labelled shape', markdown(TEXTS, ''), ['t1', 't2', 'p1', 'bg']],
    ['an indented drawing', indented(RICH) + '\n', ['c1', 'r1']],
  ];
  for (const [name, text, shapes] of CASES) {
    await loadDocument(page, text);
    for (let round = 0; round < 3; round++) {
      await open(page, 0);
      await clickShapes(page, shapes);
      await close(page);
      assert.equal(await sourceText(page), text, `${name}, round ${round + 1}`);
    }
    assert.equal(await undoDepth(page), 0, `${name}: no undo step`);
    assert.equal(await page.evaluate(() => AppState.isModified), false, `${name}: the document is not marked changed`);
  }
  assert.deepEqual(errors, []);
});

test('a change rewrites only the changed element and the paper record, with no page marks', { skip }, async () => {
  const { page, errors } = ctx;
  const text = markdown('# A', '', RICH, '');
  await loadDocument(page, text);
  const sizes = [];
  for (const [id, dx] of [['c1', 40], ['r2', -30], ['c1', 20]]) {
    await open(page, 0);
    await clickShapes(page, ['r1']);
    await drag(page, id, dx, 0);
    await close(page);
    const now = await sourceText(page);
    const lines = now.split('\n');
    const before = text.split('\n');
    assert.equal(lines.length, before.length, 'no line added or lost');
    const changed = lines.map((l, i) => (l === before[i] ? null : i)).filter((i) => i !== null);
    assert.deepEqual(changed.filter((i) => i !== 3 && i !== 9 && i !== 10 && i !== 11), [], `only the root and the moved shapes: ${changed}`);
    assert.ok(changed.includes(3) && changed.includes(id === 'c1' ? 9 : 10), `the root and ${id} changed: ${changed}`);
    const others = lines.filter((l, i) => i !== 11).join('\n');
    for (const mark of MARKS) assert.doesNotMatch(others, mark);
    assert.match(lines[11], /^ {4}<rect id="r2" x="[\d.]+" y="200" width="60" height="40" pointer-events="visiblePainted" style="" fill="green" ?\/>$/,
      'the drawing\'s own marks stay on a changed shape, once');
    sizes.push(/<svg [^>]*\bwidth="(\d+)" height="(\d+)"/.exec(lines[3]).slice(1).join('x'));
  }
  assert.deepEqual(sizes, ['820x410', '820x410', '820x410'], 'one size rule on every write');
  assert.equal(await undoDepth(page), 3, 'one undo step per drag, none per close');
  const changedText = await sourceText(page);
  for (let round = 0; round < 2; round++) {
    await open(page, 0);
    await clickShapes(page, ['c1', 'r2']);
    await close(page);
  }
  assert.equal(await sourceText(page), changedText, 'a written drawing stays as written');
  assert.equal(await undoDepth(page), 3);
  assert.deepEqual(errors, []);
});

test('closing after an undo adds no step and keeps the redo', { skip }, async () => {
  const { page, errors } = ctx;
  const text = markdown('# A', '', RICH, '');
  await loadDocument(page, text);
  await open(page, 0);
  await drag(page, 'c1', 40, 0);
  await untilUnlocked(page);
  const moved = await sourceText(page);
  assert.notEqual(moved, text);
  await sourceUndo(page);
  await settle(page, () => document.getElementById('c1')?.getAttribute('cx') === '300');
  await close(page);
  assert.equal(await sourceText(page), text, 'the undone text');
  assert.equal(await undoDepth(page), 0, 'the close added no step');
  await sourceUndo(page, true);
  assert.equal(await sourceText(page), moved, 'the redo is still there');
  assert.deepEqual(errors, []);
});

test('the serialiser writes no mark of the page or the canvas, and the drawing\'s own style rules', { skip }, async () => {
  const { page } = ctx;
  const got = await page.evaluate(() => {
    const NS = 'http://www.w3.org/2000/svg';
    const root = document.createElementNS(NS, 'svg');
    const set = (el, attrs) => { for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v); return el; };
    set(root, { version: '1.1', class: 'svg-block-focused svg-editable', style: 'overflow: visible; position: relative; z-index: 1;',
      'data-paper-width': '60' });
    root.setAttributeNS('http://www.w3.org/2000/xmlns/', 'xmlns:svgjs', 'http://svgjs.dev/svgjs');
    const style = root.appendChild(document.createElementNS(NS, 'style'));
    style.textContent = '#preview .a { fill: red; }\n#preview { color: blue; }\n#preview * ~ .b, #preview .c { stroke: red; }\n'
      + '#preview .d { animation-name: user-content-spin; }\n@keyframes user-content-spin { }';
    root.appendChild(set(document.createElementNS(NS, 'rect'), { id: 'r', class: 'a svg-block-focused svg-edit-selected',
      'data-is-dragging': 'true', style: 'will-change: transform; fill: red', 'pointer-events': 'visiblePainted',
      'data-pre-dblclick-transform': '', width: '5', height: '5' }));
    root.appendChild(set(document.createElementNS(NS, 'circle'), { id: 'c', style: '', 'pointer-events': 'all', r: '2' }));
    return serializeLiveSvgNode(root, false, null, 0);
  });
  assert.equal(got, '<svg data-paper-width="60"><style>.a { fill: red; }\n:root { color: blue; }\n~ .b, .c { stroke: red; }\n'
    + '.d { animation-name: spin; }\n@keyframes spin { }</style>'
    + '<rect id="r" class="a" style="fill: red;" width="5" height="5" /><circle id="c" r="2" /></svg>');
});

test('Save SVG writes the drawing without the page\'s marks and scoping', { skip }, async () => {
  const { page, errors } = ctx;
  const body = ['<svg width="600" height="300" viewBox="0 0 600 300" data-paper-width="600" data-paper-height="300">',
    '  <style>.a { fill: red; }</style>',
    '  <rect id="Box" class="a" x="10" y="10" width="100" height="50"/>',
    '  <use href="#Box" x="200"/>',
    '</svg>'];
  await loadDocument(page, markdown('# A', '', body, ''));
  await open(page, 0);
  await clickShapes(page, ['[id$="Box"]']);
  await close(page);
  await page.evaluate(() => {
    window._savedSvg = [];
    window._realPicker = window.showSaveFilePicker;
    window.showSaveFilePicker = undefined;
    window._realDownload = window.downloadBlob;
    window.downloadBlob = (blob) => window._savedSvg.push(blob.text());
  });
  const [x, y] = await center(page, '#preview .btn-save-svg');
  await page.mouse.click(x, y);
  await page.waitForFunction(() => window._savedSvg.length === 1);
  const text = await page.evaluate(async () => {
    window.showSaveFilePicker = window._realPicker;
    window.downloadBlob = window._realDownload;
    return window._savedSvg[0];
  });
  assert.match(text, /^<svg [^>]*xmlns="http:\/\/www\.w3\.org\/2000\/svg"/);
  assert.match(text, /<style>\.a \{ fill: red; \}<\/style>/);
  assert.match(text, /<rect id="Box" class="a" /);
  assert.match(text, /<use href="#Box" /);
  for (const mark of [...MARKS, /user-content-/, /pointer-events/]) assert.doesNotMatch(text, mark);
  assert.deepEqual(errors, []);
});
