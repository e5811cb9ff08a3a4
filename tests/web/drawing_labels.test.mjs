// Labels and the canvas text editor on an open drawing of the application
// page, with the real pointer and keys: a double click labels a rectangle in
// one write-back and the typed lines become absolute spans; typed markup stays
// text; an emptied label gives the shape back (transform and container slot);
// a long label is cut with "..."; a resize keeps the label's size on screen;
// a labelled line gets no second label; F2 after a committed move does not
// undo it; Tab cycles a group's texts; a rapid second start is ignored; the
// wheel over the open canvas is held while the overlay is open.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith, screenOf, drag }
  from './drawing_gesture_page.mjs';
import { loadDocument, openDrawing, untilInitialised, untilUnlocked, markdown } from './drawing_editor_page.mjs';
import { PAPER } from './drawing_gesture_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const overlayOpen = (page) => page.waitForFunction(() => !!SvgTextEditor.activeEditor && document.activeElement === SvgTextEditor.activeEditor, null, { polling: 20 });
const overlayClosed = (page) => page.waitForFunction(() => !SvgTextEditor.activeEditor && !SvgTextEditor.isOpening, null, { polling: 20 });
// Waits until the commit's write-back (next frame) is in the source.
const written = (page, depth) => settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth);

async function dblclickAt(page, x, y) {
  const [sx, sy] = await screenOf(page, x, y);
  await page.mouse.dblclick(sx, sy);
}

// Types lines with real keys: Enter between them.
async function typeLines(page, lines) {
  for (let i = 0; i < lines.length; i++) {
    if (i) await page.keyboard.press('Enter');
    if (lines[i]) await page.keyboard.type(lines[i]);
  }
}

const commit = async (page) => { await page.keyboard.press('Control+Enter'); await overlayClosed(page); };

const labelOf = (page, shapeId) => page.evaluate((id) => {
  const root = currentEditingSVG.draw.node;
  const shape = root.querySelector('#' + id);
  const label = root.querySelector('#' + shape.getAttribute('data-associated-text-id'));
  return label && {
    parent: label.parentNode === root ? 'root' : label.parentNode.getAttribute('data-tool-id'),
    spans: [...label.querySelectorAll('tspan')].map((s) => ({ text: s.textContent, y: Number(s.getAttribute('y')), tag: s.children.length })),
    fontSize: Number(label.getAttribute('font-size')),
  };
}, shapeId);

test('a double click labels a rectangle in one write-back; "a", "", "b" are three spans one line apart; markup stays text', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="a" data-tool-id="rect" x="40" y="40" width="200" height="120" fill="#ccc"/>']);
  // [typed lines, expected span texts]
  const CASES = [
    [['a', '', 'b'], ['a', '\u200B', 'b']],
    [['<b>x</b>'], ['<b>x</b>']],
  ];
  let first = true;
  for (const [lines, want] of CASES) {
    const depth = await undoDepth(page);
    await dblclickAt(page, 140, 100);
    await overlayOpen(page);
    if (first) {
      // The label was made and written before typing: one write-back, the group in the rect's place.
      assert.equal(await undoDepth(page), depth + 1, 'the new label is one write-back');
      const text = await sourceText(page);
      assert.match(text, /<g [^>]*data-tool-id="shape-text-group"[^>]*>\s*<rect [^>]*id="a"[^>]*data-associated-text-id="/);
      const at = await page.evaluate(() => { const r = SvgTextEditor.activeEditor.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; });
      const centre = await screenOf(page, 140, 100);
      assert.ok(Math.abs(at[0] - centre[0]) < 3 && Math.abs(at[1] - centre[1]) < 3, `the overlay sits at the centre: ${at} vs ${centre}`);
      first = false;
    } else {
      await page.keyboard.press('Control+A');
      await page.keyboard.press('Delete');
    }
    const before = await undoDepth(page);
    await typeLines(page, lines);
    await commit(page);
    await written(page, before);
    assert.equal(await undoDepth(page), before + 1, 'the commit is one write-back');
    const got = await labelOf(page, 'a');
    assert.equal(got.parent, 'shape-text-group');
    assert.deepEqual(got.spans.map((s) => s.text), want, lines.join('|'));
    assert.ok(got.spans.every((s) => s.tag === 0), 'no element inside a span: ' + JSON.stringify(got.spans));
    const h = got.fontSize * 1.2;
    got.spans.forEach((s, i) => assert.ok(Math.abs(s.y - got.spans[0].y - i * h) < 0.01, `span ${i} one line below the last`));
    assert.ok(!(await page.evaluate(() => !!currentEditingSVG.draw.node.querySelector('text b'))));
  }
  assert.match(await sourceText(page), /&lt;b&gt;x&lt;\/b&gt;/);
  // Opened again, the overlay shows the stored text as text.
  await page.waitForFunction(() => Date.now() - SvgTextEditor.lastStartTime > 250, null, { polling: 20 });
  await dblclickAt(page, 140, 100);
  await overlayOpen(page);
  assert.deepEqual(await page.evaluate(() => [SvgTextEditor.activeEditor.textContent, SvgTextEditor.activeEditor.children.length]), ['<b>x</b>', 0]);
  await page.keyboard.press('Escape');
  await overlayClosed(page);
  // Escape selected the group again; F2 on it opens its label.
  await page.waitForFunction(() => [...currentEditingSVG.selectedElements].some((e) => e.node.getAttribute('data-tool-id') === 'shape-text-group'), null, { polling: 20 });
  await page.waitForFunction(() => Date.now() - SvgTextEditor.lastStartTime > 250, null, { polling: 20 });
  await page.keyboard.press('F2');
  await overlayOpen(page);
  assert.equal(await page.evaluate(() => SvgTextEditor.activeEditor.textContent), '<b>x</b>');
  await page.keyboard.press('Escape');
  await overlayClosed(page);
  assert.deepEqual(errors, []);
});

test('an emptied label of a rotated rectangle in a container gives the rectangle back its transform and its slot', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [
    '<g id="c1" data-tool-id="container" data-container="true" data-container-children="r">',
    '<rect id="cbg" class="container-bg" x="20" y="20" width="300" height="220" fill="#eee"/></g>',
    '<rect id="r" data-tool-id="rect" data-container-id="c1" x="80" y="80" width="120" height="60" fill="#9cf" transform="rotate(30 140 110)"/>',
  ]);
  await dblclickAt(page, 140, 110);
  await overlayOpen(page);
  const grouped = await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const g = root.querySelector('#r').parentNode;
    return { kind: g.getAttribute('data-tool-id'), cid: g.getAttribute('data-container-id'), list: root.querySelector('#c1').getAttribute('data-container-children'), gid: g.id };
  });
  assert.deepEqual([grouped.kind, grouped.cid, grouped.list], ['shape-text-group', 'c1', grouped.gid], 'the group takes the rect\'s slot');
  await commit(page);
  await untilUnlocked(page);
  const back = await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const r = root.querySelector('#r');
    return { parent: r.parentNode === root, transform: r.getAttribute('transform'), x: r.getAttribute('x'), cid: r.getAttribute('data-container-id'),
      list: root.querySelector('#c1').getAttribute('data-container-children'), groups: root.querySelectorAll('g[data-tool-id="shape-text-group"]').length,
      texts: root.querySelectorAll('text').length, link: r.getAttribute('data-associated-text-id') };
  });
  assert.deepEqual(back, { parent: true, transform: 'rotate(30 140 110)', x: '80', cid: 'c1', list: 'r', groups: 0, texts: 0, link: null });
  assert.doesNotMatch(await sourceText(page), /shape-text-group|data-original-transform/);
  assert.deepEqual(errors, []);
});

test('labels fit their shape: a long label ends in "...", a resize to twice the width keeps the font size', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="a" data-tool-id="rect" x="40" y="40" width="100" height="50" fill="#ccc"/>']);
  await dblclickAt(page, 90, 65);
  await overlayOpen(page);
  const long = 'abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz';
  await page.keyboard.type(long);
  const depth = await undoDepth(page);
  await commit(page);
  await written(page, depth);
  const cut = await labelOf(page, 'a');
  assert.ok(cut.spans.length >= 1 && cut.spans.at(-1).text.endsWith('...'), JSON.stringify(cut.spans));
  assert.ok(cut.spans.length * cut.fontSize * 1.2 <= 50, 'the kept lines fit the height');
  assert.match(await sourceText(page), new RegExp(`data-original-text="${long}"`));

  // Select the group, then pull its right handle from x 140 to x 240.
  await untilUnlocked(page);
  await drag(page, [60, 50], []);
  assert.ok(await settle(page, () => !!document.querySelector('#preview .svg-editing .svg_select_handle_r')));
  const [hx, hy] = await screenOf(page, 140, 65);
  const [tx] = await screenOf(page, 240, 65);
  await page.mouse.move(hx, hy);
  await page.mouse.down();
  await page.mouse.move((hx + tx) / 2, hy, { steps: 3 });
  await page.mouse.move(tx, hy, { steps: 3 });
  const during = await page.evaluate(() => {
    const t = currentEditingSVG.draw.node.querySelector('text');
    const m = t.parentNode.transform.baseVal.consolidate().matrix;
    return { size: t.getAttribute('font-size'), transform: t.style.transform, sx: Math.hypot(m.a, m.b), sy: Math.hypot(m.c, m.d) };
  });
  assert.ok(Math.abs(during.sx - 2) < 0.02 && during.sy === 1, 'twice the width: ' + JSON.stringify(during));
  assert.deepEqual([during.size, during.transform], ['20', `scaleX(${(1 / during.sx).toFixed(4)})`], 'while resizing the label keeps its size on screen');
  await page.mouse.up();
  await settle(page, () => !currentEditingSVG._isOperationInProgress && !currentEditingSVG._syncingToEditor);
  const done = await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const t = root.querySelector('text');
    return { width: Math.abs(Number(root.querySelector('#a').getAttribute('width')) - 200) < 3, size: t.getAttribute('font-size'),
      transform: getComputedStyle(t).transform, lines: t.querySelectorAll('tspan').length };
  });
  assert.deepEqual({ ...done, lines: done.lines < cut.spans.length || done.lines === 1 }, { width: true, size: '20', transform: 'none', lines: true },
    'baked: the label rewrapped to the new width at its own size ' + JSON.stringify(done));
  assert.deepEqual(errors, []);
});

test('a labelled top-level line gets no second label; F2 after a committed move labels the shape where it stands', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<path id="ln" data-tool-id="line" d="M 40 220 L 300 220" stroke="#000" stroke-width="2" fill="none"/>',
    '<rect id="a" data-tool-id="rect" x="40" y="40" width="80" height="60" fill="#ccc"/>']);
  const texts = () => page.evaluate(() => [...currentEditingSVG.draw.node.querySelectorAll('text')].map((t) => [t.id, t.previousElementSibling && t.previousElementSibling.id, t.textContent]));
  for (const round of [1, 2]) {
    await dblclickAt(page, 100, 220);
    await overlayOpen(page);
    if (round === 1) await page.keyboard.type('L');
    else {
      assert.equal(await page.evaluate(() => currentEditingSVG.draw.node.querySelectorAll('text').length), 1, 'no second label');
      assert.equal(await page.evaluate(() => SvgTextEditor.activeEditor.textContent), 'L', 'the line\'s own label opens');
    }
    const depth = await undoDepth(page);
    await commit(page);
    if (round === 1) await written(page, depth);
    await untilUnlocked(page);
    const got = await texts(page);
    assert.equal(got.length, 1, `round ${round}: one label ` + JSON.stringify(got));
    assert.equal(got[0][1], 'ln', 'the label follows its line');
    assert.equal(got[0][2], 'L');
  }
  // A committed move, then F2 on the still selected rect: the move stays.
  await drag(page, [80, 70], [[5, 0], [50 * await page.evaluate(() => currentEditingSVG.draw.node.getScreenCTM().a), 0]]);
  await settle(page, () => currentEditingSVG.draw.node.querySelector('#a').getAttribute('x') === '90');
  await page.waitForFunction(() => currentEditingSVG.selectedElements.size === 1, null, { polling: 20 });
  await page.keyboard.press('F2');
  await overlayOpen(page);
  const at = await page.evaluate(() => {
    const r = currentEditingSVG.draw.node.querySelector('#a');
    return [r.getAttribute('x'), r.parentNode.getAttribute('data-tool-id')];
  });
  assert.deepEqual(at, ['90', 'shape-text-group'], 'labelled where the move left it');
  await page.keyboard.press('Escape');
  await overlayClosed(page);
  await untilUnlocked(page);
  assert.equal(await page.evaluate(() => currentEditingSVG.draw.node.querySelector('#a').getAttribute('x')), '90', 'cancelling the empty label keeps the move');
  assert.deepEqual(errors, []);
});

test('Tab and Shift+Tab cycle the texts of a group, wrapping round; a second start within 200 ms is ignored', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<g id="gg" data-tool-id="group">',
    '<text id="t1" data-tool-id="text" x="40" y="40" font-size="20">one</text>',
    '<text id="t2" data-tool-id="text" x="40" y="90" font-size="20">two</text>',
    '<text id="t3" data-tool-id="text" x="40" y="140" font-size="20">three</text>', '</g>']);
  await dblclickAt(page, 60, 134);
  await overlayOpen(page);
  const current = () => page.evaluate(() => SvgTextEditor.targetElement && SvgTextEditor.targetElement.node.id);
  assert.equal(await current(), 't3');
  for (const [key, want] of [['Tab', 't1'], ['Tab', 't2'], ['Shift+Tab', 't1'], ['Shift+Tab', 't3']]) {
    await page.waitForFunction(() => Date.now() - SvgTextEditor.lastStartTime > 160, null, { polling: 20 });
    await page.keyboard.press(key);
    await page.waitForFunction((id) => !!SvgTextEditor.activeEditor && SvgTextEditor.targetElement.node.id === id, want, { polling: 20 });
  }
  await page.keyboard.press('Escape');
  await overlayClosed(page);
  assert.equal(await page.evaluate(() => document.querySelectorAll('[data-tab-next]').length), 0);

  // Two starts 100 ms apart: one overlay, for the first text.
  await page.waitForFunction(() => Date.now() - SvgTextEditor.lastStartTime > 250, null, { polling: 20 });
  await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    window._secondStarted = false;
    SvgTextEditor.startEditing(SVG(root.querySelector('#t1')));
    setTimeout(() => { SvgTextEditor.startEditing(SVG(root.querySelector('#t2'))); window._secondStarted = true; }, 100);
  });
  await page.waitForFunction(() => window._secondStarted && !SvgTextEditor.isOpening && !!SvgTextEditor.activeEditor, null, { polling: 20 });
  assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('.svg-inline-editor').length, SvgTextEditor.targetElement.node.id]), [1, 't1']);
  await page.keyboard.press('Escape');
  await overlayClosed(page);
  assert.deepEqual(errors, []);
});

test('the wheel over the open drawing is held while the overlay is open, also when it is not the first drawing', { skip }, async () => {
  const { page, errors } = ctx;
  const body = (n) => [`<svg ${PAPER} data-run="wheel${n}">`, `<text id="w${n}" data-tool-id="text" x="60" y="60" font-size="20">w${n}</text>`, '</svg>'];
  await loadDocument(page, markdown('# A', '', body(1), '', body(2), ''));
  await openDrawing(page, 1);
  await untilInitialised(page);
  await untilUnlocked(page);
  const view = () => page.evaluate(() => [currentEditingSVG.zoom, currentEditingSVG.offX, currentEditingSVG.offY]);
  const [cx, cy] = await screenOf(page, 200, 200);
  const turn = async () => {
    await page.mouse.move(cx, cy);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -100);
    await page.keyboard.up('Control');
    await page.mouse.wheel(0, 100);
  };
  const v0 = await view();
  await dblclickAt(page, 70, 55);
  await overlayOpen(page);
  await turn();
  // The page's own frames pass before the view is read again.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.deepEqual(await view(), v0, 'neither zoom nor pan under the overlay');
  assert.ok(await page.evaluate(() => !!SvgTextEditor.activeEditor), 'the overlay stays open');
  await page.keyboard.press('Escape');
  await overlayClosed(page);
  await turn();
  assert.ok(await settle(page, (v) => JSON.stringify([currentEditingSVG.zoom, currentEditingSVG.offX, currentEditingSVG.offY]) !== JSON.stringify(v), v0),
    'without the overlay the same wheel turns zoom or pan');
  assert.deepEqual(errors, []);
});

test('under the annotation overlay\'s record a label is made and emptied again, each a push of its undo state', { skip }, async () => {
  const { page, errors } = ctx;
  await loadDocument(page, '# A\n');
  const [x, y] = await page.evaluate(() => {
    const host = document.createElement('div');
    host.id = 'annotation-host';
    host.style.cssText = 'position:fixed;left:100px;top:100px;width:400px;height:300px;z-index:5000';
    host.innerHTML = '<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300">'
      + '<rect id="an" data-annotation="true" data-tool-id="rect" x="50" y="50" width="160" height="80" fill="#ff0" transform="translate(5 5)"/></svg>';
    document.body.appendChild(host);
    const root = host.firstElementChild;
    window._pushes = 0;
    // The stand-alone record as the annotation overlay installs it: no block, no write-back queue.
    currentEditingSVG = { draw: SVG(root), container: host, selectedElements: new Set(), isShiftPressed: false, isCtrlPressed: false,
      isAltPressed: false, zoom: 100, showGuides() {}, hideGuides() {}, _isAnnotationLayerMock: true, pushUndoState() { window._pushes += 1; } };
    makeInteractive(SVG(root.querySelector('#an')));
    const r = root.querySelector('#an').getBoundingClientRect();
    return [r.left + 20, r.top + 20];
  });
  try {
    await page.mouse.dblclick(x, y);
    await overlayOpen(page);
    const made = await page.evaluate(() => [window._pushes, document.querySelector('#an').parentNode.getAttribute('data-tool-id'),
      document.querySelector('#an').parentNode.getAttribute('data-annotation')]);
    assert.deepEqual(made, [1, 'shape-text-group', 'true']);
    await commit(page);
    const back = await page.evaluate(() => {
      const an = document.querySelector('#an');
      return [window._pushes, an.parentNode.tagName, an.getAttribute('transform'), an.getAttribute('x'), document.querySelectorAll('#annotation-host text').length];
    });
    assert.deepEqual(back, [2, 'svg', 'translate(5 5)', '50', 0]);
  } finally {
    await page.evaluate(() => { currentEditingSVG = null; document.getElementById('annotation-host').remove(); });
  }
  assert.deepEqual(errors, []);
});

test('a rotated free text keeps its place on commit', { skip }, async () => {
  const { page, errors } = ctx;
  // [case, the text's transform]
  const CASES = [
    ['rotated about a point of its own', 'rotate(30 150 120)'],
    ['moved and rotated', 'translate(40 10) rotate(-45 100 100)'],
  ];
  for (const [name, transform] of CASES) {
    await openWith(page, [`<text id="rt1" data-tool-id="text" x="100" y="100" font-size="20" transform="${transform}">rot</text>`]);
    // The screen point of the text's anchor, and the text's drawn box on screen.
    const anchor = () => page.evaluate(() => {
      const t = currentEditingSVG.draw.node.querySelector("#rt1");
      const first = t.querySelector('tspan') || t;
      const p = new DOMPoint(Number(first.getAttribute('x') || t.getAttribute('x')), Number(first.getAttribute('y') || t.getAttribute('y')))
        .matrixTransform(t.getScreenCTM());
      return [Math.round(p.x * 10) / 10, Math.round(p.y * 10) / 10];
    });
    const before = await anchor();
    const centre = await page.evaluate(() => { const r = currentEditingSVG.draw.node.querySelector("#rt1").getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; });
    await page.mouse.dblclick(...centre);
    await overlayOpen(page);
    const depth = await undoDepth(page);
    await page.keyboard.press('End');
    await page.keyboard.type('X');
    await commit(page);
    await written(page, depth);
    const after = await anchor();
    assert.ok(Math.abs(after[0] - before[0]) < 0.5 && Math.abs(after[1] - before[1]) < 0.5, `${name}: ${before} stays, got ${after}`);
    const t = await page.evaluate(() => { const n = currentEditingSVG.draw.node.querySelector("#rt1"); return [n.textContent, n.getAttribute('transform')]; });
    assert.equal(t[0], 'rotX', name);
    assert.match(t[1], /^rotate\(-?[\d.]+ [\d.]+ [\d.]+\)$/, name + ': only a rotation about the text\'s own point is kept');
  }
  assert.deepEqual(errors, []);
});

test('a text on a path takes a line break as a space and keeps its start offset; trailing line breaks are dropped', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<defs><path id="pp1" d="M 40 150 L 360 150"/></defs>',
    '<text id="tp1" data-tool-id="text" font-size="20"><textPath href="#pp1" startOffset="20%">on path</textPath></text>',
    '<text id="tx2" data-tool-id="text" x="40" y="60" font-size="20">free</text>']);
  // [text id, keys after End, expected content]
  const CASES = [
    ['tp1', ['Enter', 'b'], { path: 'on path b', offset: '20%', spans: 0 }],
    ['tx2', ['x', 'Enter', 'Enter'], { path: null, offset: null, spans: 1, original: 'freex' }],
  ];
  for (const [id, keys, want] of CASES) {
    await page.waitForFunction(() => Date.now() - SvgTextEditor.lastStartTime > 250, null, { polling: 20 });
    const centre = await page.evaluate((i) => { const r = currentEditingSVG.draw.node.querySelector('#' + i).getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; }, id);
    await page.mouse.dblclick(...centre);
    await overlayOpen(page);
    const depth = await undoDepth(page);
    await page.keyboard.press('End');
    for (const k of keys) { if (k.length > 1) await page.keyboard.press(k); else await page.keyboard.type(k); }
    await commit(page);
    await written(page, depth);
    const got = await page.evaluate((i) => {
      const t = currentEditingSVG.draw.node.querySelector('#' + i);
      const p = t.querySelector('textPath');
      return { path: p && p.textContent, offset: p && p.getAttribute('startOffset'), spans: t.querySelectorAll('tspan').length,
        ...(p ? {} : { original: t.getAttribute('data-original-text') }) };
    }, id);
    assert.deepEqual(got, want, id);
  }
  assert.deepEqual(errors, []);
});

test('the label of a bubble wraps to its body, not to its box with the tail', { skip }, async () => {
  const { page, errors } = ctx;
  // A body of 200 × 40 at (40, 40) and a tail down to y 140.
  await openWith(page, ['<path id="bub" data-tool-id="bubble" data-width="200" data-height="40" fill="#fff" stroke="#000"'
    + ' d="M 40 40 H 240 V 80 H 120 L 100 140 L 90 80 H 40 Z"/>']);
  await dblclickAt(page, 140, 60);
  await overlayOpen(page);
  await page.keyboard.type('the quick brown fox jumps over the lazy dog again and again');
  const depth = await undoDepth(page);
  await commit(page);
  await written(page, depth);
  const got = await labelOf(page, 'bub');
  assert.equal(got.spans.length, 1, 'one line fits a body 40 high: ' + JSON.stringify(got.spans));
  assert.ok(got.spans[0].text.endsWith('...'));
  assert.deepEqual(errors, []);
});

test('a save with the overlay still open takes the typed text into the source, and the overlay counts as unsaved work', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="a" data-tool-id="rect" x="40" y="40" width="200" height="120" fill="#ccc"/>']);
  await dblclickAt(page, 140, 100);
  await overlayOpen(page);
  await untilUnlocked(page);
  await page.evaluate(() => { AppState.isModified = false; });
  assert.equal(await page.evaluate(() => Page.hasUnsavedWork()), false, 'an overlay without a change is no unsaved work');
  await page.keyboard.type('Zed');
  assert.equal(await page.evaluate(() => Page.hasUnsavedWork()), true, 'typed text in the overlay is unsaved work');
  await page.evaluate(() => Page.takeOpenEdits());
  assert.equal(await page.evaluate(() => !SvgTextEditor.activeEditor), true, 'the overlay is closed');
  assert.match(await sourceText(page), />Zed</, 'the typed text is in the source when the save reads it');
  assert.deepEqual(errors, []);
});
