// Canvas changes reaching the source: each commit one undo step of its own
// (none when the text stays the same), undo in the source giving the block
// back, the fast attribute path touching only the changed elements' lines and
// the full write taking over where it cannot (many elements, an element
// without an id, a changed tag), text typed into the block during the echo
// lock surviving the next canvas write, and the other drawing blocks of the
// document left byte for byte.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, loadDocument, openDrawing, untilInitialised, untilUnlocked, sourceText, undoDepth,
  sourceUndo, markdown, onPausedClock, skipWithoutEditor as skip } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

// The root as a write gives it: a change rewrites its paper record only where it differs.
const ROOT = '<svg width="820" height="205" viewBox="0 0 400 100" data-paper-width="400" data-paper-height="100" data-paper-x="0"'
  + ' data-paper-y="0" data-paper-zoom="100" data-paper-offx="0" data-paper-offy="0" data-paper-grid-size="15" data-paper-grid-major="5">';
const shapes = (n) => Array.from({ length: n }, (_, i) => `<rect id="s${i}" x="${i}" y="0" width="1" height="1" />`);
const DRAWING = [ROOT, ...shapes(60), '<rect class="loose" x="0.12345" y="1" width="2" height="2" />',
  '<text id="t" x="1" y="9">it&#039;s &quot;q&quot; &amp; more</text>', '<polyline id="p" points="0,0 1,1" />',
  '<g id="g1">', '<rect class="inner" x="3" y="3" width="1" height="1" />', '</g>', '</svg>'];

// Opens drawing `n` of `text` and commits it once (which writes nothing
// without a change); resolves with the source text then.
async function openWritten(page, text, n = 0) {
  await loadDocument(page, text);
  await openDrawing(page, n);
  await untilInitialised(page);
  await page.evaluate(() => syncChanges());
  await untilUnlocked(page);
  return sourceText(page);
}

const changeOnCanvas = (page, script, arg) => page.evaluate(([body, a]) => {
  const root = currentEditingSVG.draw.node;
  new Function('root', 'arg', body)(root, a);
  syncChanges();
}, [script, arg]);

const lineDiff = (a, b) => {
  const x = a.split('\n');
  const y = b.split('\n');
  return x.map((line, i) => (line === y[i] ? null : i)).filter((i) => i !== null);
};

test('a canvas change is one undo step; an unchanged commit adds none; undo in the source gives the block back', { skip }, async () => {
  const { page } = ctx;
  const written = await openWritten(page, markdown('# A', '', DRAWING, ''));
  const depth = await undoDepth(page);
  await page.evaluate(() => syncChanges());
  assert.equal(await undoDepth(page), depth, 'nothing changed: no step');
  await untilUnlocked(page);
  await changeOnCanvas(page, 'root.querySelector("#s3").setAttribute("x", "33.33333");');
  const changed = await sourceText(page);
  assert.equal(await undoDepth(page), depth + 1);
  assert.match(changed, /<rect id="s3" x="33.333" /);
  await untilUnlocked(page);
  await changeOnCanvas(page, 'root.querySelector("#s4").setAttribute("x", "44");');
  assert.equal(await undoDepth(page), depth + 2, 'the next change is a step of its own');
  await sourceUndo(page);
  await sourceUndo(page);
  assert.equal(await sourceText(page), written);
  await page.evaluate(() => stopSVGEdit(true));
});

test('connector records of lines survive the preview, the canvas and the write-back', { skip }, async () => {
  const { page } = ctx;
  const line = ['<polyline id="l" points="0,0 50,50" data-connections="[]">',
    '<connector-data end="start" target="s1" index="3"></connector-data>', '</polyline>'];
  await loadDocument(page, markdown([ROOT, ...shapes(2), ...line, '</svg>'], ''));
  const record = (sel) => page.evaluate((q) => {
    const el = document.querySelector(q);
    return el && [el.getAttribute('end'), el.getAttribute('target'), el.getAttribute('index')].join(' ');
  }, sel);
  assert.equal(await record('#preview .svg-view-wrapper polyline > connector-data'), 'start s1 3');
  await openDrawing(page, 0);
  await untilInitialised(page);
  await page.evaluate(() => syncChanges());
  await untilUnlocked(page);
  assert.match(await sourceText(page), /<connector-data end="start" target="s1" index="3">/);
  await page.evaluate(() => stopSVGEdit(true));
});

test('undo in the source brings the canvas back', { skip }, async (t) => {
  const { page } = ctx;
  if (!(await page.evaluate(() => Features.has('updateSVGFromEditor')))) { t.skip('no source-to-canvas update on the page'); return; }
  await openWritten(page, markdown(DRAWING, ''));
  await changeOnCanvas(page, 'root.querySelector("#s3").setAttribute("x", "33");');
  await sourceUndo(page);
  await page.waitForFunction(() => currentEditingSVG.draw.node.querySelector('#s3').getAttribute('x') === '3', null, { polling: 20 });
  await page.evaluate(() => stopSVGEdit(true));
});

test('the fast path writes only the changed lines; the full write takes the rest', { skip }, async () => {
  const { page } = ctx;
  const CASES = [
    // [name, canvas change, lines that change (0-based in the document), full write]
    ['two shapes by attribute', 'root.querySelector("#s1").setAttribute("y", "5"); root.querySelector("#s2").setAttribute("y", "6");', [4, 5], false],
    ['sixty shapes', 'for (let i = 0; i < 60; i++) root.querySelector("#s" + i).setAttribute("y", "7");', null, true],
    ['an element without an id', 'root.querySelector("#s1").setAttribute("y", "5"); root.querySelector("rect.loose").setAttribute("y", "8");', null, true],
    // The group's id names no element whose attributes carry the change.
    ['an element without an id inside a group with one', 'root.querySelector("rect.inner").setAttribute("y", "9");', null, true],
    ['an element added', 'root.appendChild(document.createElementNS("http://www.w3.org/2000/svg", "circle")).setAttribute("r", "2");', null, true],
  ];
  for (const [name, script, lines, full] of CASES) {
    const written = await openWritten(page, markdown('# A', DRAWING, ''));
    // The full write serialises the live canvas; the fast path the block read from the source.
    const wholeCanvas = await page.evaluate((body) => {
      const real = window.serializeLiveSvgNode;
      let live = false;
      window.serializeLiveSvgNode = (node, ...rest) => { live = live || node.ownerDocument === document; return real(node, ...rest); };
      try {
        new Function('root', body)(currentEditingSVG.draw.node);
        syncChanges();
      } finally { window.serializeLiveSvgNode = real; }
      return live;
    }, script);
    const now = await sourceText(page);
    if (lines) assert.deepEqual(lineDiff(written, now), lines, name);
    assert.equal(wholeCanvas, full, name);
    if (name === 'an element without an id') assert.match(now, /<rect class="loose" x="0.123" y="8"/);
    if (name.endsWith('inside a group with one')) assert.match(now, /<rect class="inner" x="3" y="9"/);
    await page.evaluate(() => stopSVGEdit(true));
  }
});

test('a fast write of an element that changed its tag falls back to the full write', { skip }, async () => {
  const { page } = ctx;
  await openWritten(page, markdown(DRAWING, ''));
  await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const path = document.createElementNS('http://www.w3.org/2000/svg', 'path');
    path.id = 'p';
    path.setAttribute('d', 'M0 0 L1 1');
    root.querySelector('#p').replaceWith(path);
    currentEditingSVG.syncQueue.changedNodeIds.clear();
    syncChanges(true, null, true, 'p');
  });
  const now = await sourceText(page);
  assert.match(now, /<path id="p" d="M0 0 L1 1" \/>/);
  assert.doesNotMatch(now, /polyline/);
  await page.evaluate(() => stopSVGEdit(true));
});

// [next canvas write, whether it needs the source-to-canvas update (a full write serialises the canvas)]
const TYPED_VARIANTS = [
  ['an attribute (fast path)', 'root.querySelector("#s2").setAttribute("y", "6");', false],
  ['an added element (full write)', 'root.appendChild(document.createElementNS("http://www.w3.org/2000/svg", "circle")).id = "added";', true],
];
for (const [name, script, needsUpdate] of TYPED_VARIANTS) {
  test('text typed into the block during the echo lock reaches the render and survives the next canvas write: ' + name, { skip }, async (t) => {
    const { page } = ctx;
    if (needsUpdate && !(await page.evaluate(() => Features.has('updateSVGFromEditor')))) {
      t.skip('no source-to-canvas update on the page');
      return;
    }
    await openWritten(page, markdown('# A', DRAWING, ''));
    const typed = '<circle id="typed" r="3" />';
    const renders = await onPausedClock(page, async () => {
      await changeOnCanvas(page, 'root.querySelector("#s1").setAttribute("y", "5");');
      await page.clock.runFor(200);
      await page.evaluate((line) => {
        window._rendersSeen = 0;
        const real = window.render;
        window.render = (...args) => { window._rendersSeen++; window.render = real; return real(...args); };
        const doc = editorInstance.state.doc;
        const close = Array.from({ length: doc.lines }, (_, i) => doc.line(i + 1)).find((l) => l.text === '</svg>');
        editorInstance.dispatch({ changes: { from: close.from, insert: line + '\n' }, userEvent: 'input.type' });
      }, typed);
      await page.clock.runFor(150);
      const seen = await page.evaluate(() => window._rendersSeen);
      await changeOnCanvas(page, script);
      await page.clock.runFor(1000);
      return seen;
    });
    assert.equal(renders, 1, 'the typed text goes on to the render');
    const now = await sourceText(page);
    assert.ok(now.includes(typed + '\n'), now.slice(-300));
    assert.match(now, /<rect id="s1" x="1" y="5"/);
    await page.evaluate(() => stopSVGEdit(true));
  });
}

test('editing the second of three drawings leaves the other two blocks byte for byte', { skip }, async () => {
  const { page } = ctx;
  const other = (k) => [`<svg width="${k}"   height="5">`, `  <rect x="1.23456" id="o${k}"/><!-- kept -->`, '</svg>'];
  const text = markdown('# A', '', other(1), '', '- item', '', '  ```svg', ...DRAWING.map((l) => '  ' + l), '  ```', '', other(3), '');
  await loadDocument(page, text);
  await openDrawing(page, 1);
  await untilInitialised(page);
  await changeOnCanvas(page, 'root.querySelector("#s1").setAttribute("y", "5"); root.querySelector("rect.loose").remove();');
  await page.evaluate(() => stopSVGEdit(true));
  const now = await sourceText(page);
  const first = markdown('# A', '', other(1), '');
  const last = markdown('', other(3), '');
  assert.ok(now.startsWith(first), 'the first drawing');
  assert.ok(now.endsWith(last), 'the third drawing');
  const middle = now.slice(first.length, now.length - last.length).split('\n');
  assert.deepEqual(middle.slice(0, 3), ['', '- item', '']);
  assert.ok(middle.slice(3).every((l) => !l.trim() || l.startsWith('  ')), 'the edited block keeps its indentation');
  assert.ok(middle.includes('  <rect id="s1" x="1" y="5" width="1" height="1" />'), 'only the changed line, in the block\'s own layout');
  assert.ok(!middle.some((l) => l.includes('loose')), 'the removed element is gone');
});

test('ids the preview renamed go back to the text under the drawing\'s own names, on both paths', { skip }, async () => {
  const { page } = ctx;
  const own = [ROOT, '<defs><linearGradient id="Grad"><stop offset="0" /></linearGradient></defs>',
    '<rect id="Box" x="1" y="1" width="5" height="5" fill="url(#Grad)" />', '<use href="#Box" x="10" />',
    '<rect id="user-content-kept" x="2" width="1" height="1" />', '</svg>'];
  const CASES = [
    ['full write', 'root.appendChild(document.createElementNS("http://www.w3.org/2000/svg", "circle")).setAttribute("r", "1");'],
    ['fast path', 'root.querySelector("[id$=Box]").setAttribute("y", "4");'],
  ];
  for (const [name, script] of CASES) {
    await loadDocument(page, markdown(own, ''));
    const renamed = await page.evaluate(() => document.querySelector('#preview .svg-view-wrapper svg rect').id);
    assert.equal(renamed, 'user-content-Box', 'the preview renames the id');
    await openDrawing(page, 0);
    await untilInitialised(page);
    if (name === 'fast path') { await page.evaluate(() => syncChanges()); await untilUnlocked(page); }
    await changeOnCanvas(page, script);
    const now = await sourceText(page);
    assert.match(now, /<linearGradient id="Grad">/, name);
    assert.match(now, /<rect id="Box" x="1" y="[14]" width="5" height="5" fill="url\(#Grad\)" \/>/, name);
    assert.match(now, /<use href="#Box" x="10" \/>/, name);
    assert.match(now, /<rect id="user-content-kept" /, name);
    assert.doesNotMatch(now, /user-content-(Box|Grad)/, name);
    await page.evaluate(() => stopSVGEdit(true));
  }
});

test('the observer queues canvas changes per frame for a pass that writes nothing; suspended, it queues none', { skip }, async () => {
  const { page } = ctx;
  const written = await openWritten(page, markdown(DRAWING, ''));
  const depth = await undoDepth(page);
  const seen = await onPausedClock(page, async () => {
    const queued = async (script) => {
      await page.evaluate((body) => new Function('edit', body)(currentEditingSVG), script);
      await page.clock.runFor(20);
      const ids = await page.evaluate(() => Array.from(currentEditingSVG.syncQueue.changedNodeIds));
      await page.clock.runFor(60);
      const after = await page.evaluate(() => currentEditingSVG.syncQueue.changedNodeIds.size);
      await page.clock.runFor(400); // the pass's echo lock
      return [ids, after];
    };
    return [
      await queued('edit.draw.node.querySelector("#s5").setAttribute("y", "3");'),
      await queued('edit.suspendObserver(); edit.draw.node.querySelector("#s6").setAttribute("y", "3");'),
      await queued('edit.resumeObserver(); edit.draw.node.querySelector("#s7").setAttribute("y", "3");'),
    ];
  });
  assert.deepEqual(seen, [[['s5'], 0], [[], 0], [['s7'], 0]]);
  assert.equal(await sourceText(page), written, 'a pass without history writes nothing');
  assert.equal(await undoDepth(page), depth);
  await page.evaluate(() => stopSVGEdit(true));
});

test('with the annotation overlay\'s stand-alone record a commit only asks it for its own undo step', { skip }, async () => {
  const { page } = ctx;
  await loadDocument(page, markdown(DRAWING, ''));
  const result = await page.evaluate(() => {
    let pushed = 0;
    window.currentEditingSVG = { _isAnnotationLayerMock: true, draw: null, container: document.body, selectedElements: new Set(),
      pushUndoState: () => { pushed++; } };
    const text = getEditorText();
    try { syncChanges(); } finally { window.currentEditingSVG = null; }
    return { pushed, same: getEditorText() === text };
  });
  assert.deepEqual(result, { pushed: 1, same: true });
});

test('a folded group in the block stays folded through a full write', { skip }, async () => {
  const { page } = ctx;
  const group = [ROOT, '  <g id="grp">', '    <rect id="in" x="1" y="1" width="2" height="2" />', '  </g>', '  <rect id="out" x="5" y="5" width="2" height="2" />', '</svg>'];
  await openWritten(page, markdown('# A', group, ''));
  const folded = () => page.evaluate(() => {
    const state = editorInstance.state;
    const lines = [];
    CM6.foldedRanges(state).between(0, state.doc.length, (from) => { lines.push(state.doc.lineAt(from).text.trim()); });
    return lines;
  });
  await page.waitForFunction(() => {
    const state = editorInstance.state;
    const line = Array.from({ length: state.doc.lines }, (_, i) => state.doc.line(i + 1)).find((l) => l.text.includes('id="grp"'));
    const range = line && CM6.foldable(state, line.from, line.to);
    if (range) editorInstance.dispatch({ effects: CM6.foldEffect.of(range) });
    return !!range;
  }, null, { polling: 20 });
  assert.deepEqual(await folded(), ['<g id="grp">']);
  await changeOnCanvas(page, 'root.appendChild(document.createElementNS("http://www.w3.org/2000/svg", "circle")).setAttribute("r", "1");');
  assert.match(await sourceText(page), /<circle r="1" \/>/);
  await page.waitForFunction(() => CM6.foldedRanges(editorInstance.state).size > 0, null, { polling: 20 });
  assert.deepEqual(await folded(), ['<g id="grp">']);
  await page.evaluate(() => stopSVGEdit(true));
});

test('the root is sized by one rule on every write, fast or full', { skip }, async () => {
  const { page } = ctx;
  const body = ['<svg width="600" height="300" viewBox="0 0 600 300" data-paper-width="600" data-paper-height="300">',
    '<rect id="a" x="1" y="1" width="10" height="10" />', '</svg>'];
  await loadDocument(page, markdown(body, ''));
  await openDrawing(page, 0);
  await untilInitialised(page);
  const sizes = [];
  for (const script of ['root.querySelector("#a").setAttribute("x", "2");', // the fast path
    'root.appendChild(document.createElementNS("http://www.w3.org/2000/svg", "circle")).setAttribute("r", "2");', // the full write
    'root.querySelector("#a").setAttribute("x", "3");']) {
    await untilUnlocked(page);
    await changeOnCanvas(page, script);
    sizes.push(/<svg [^>]*\bwidth="(\d+)" height="(\d+)"/.exec(await sourceText(page)).slice(1).join(' × '));
  }
  assert.deepEqual(sizes, ['820 × 410', '820 × 410', '820 × 410']);
  await page.evaluate(() => stopSVGEdit(true));
});
