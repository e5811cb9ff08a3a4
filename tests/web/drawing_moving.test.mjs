// Moving shapes on an open drawing of the application page: the 3 px start,
// the Shift axis lock, grid snapping of the moved edges, Ctrl copies made at
// the threshold with their own ids and labels, refusals, and one undo step
// per drag.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, PAPER, RECT, LABELLED, openWith, drag,
  rectOf, screenOf } from './drawing_gesture_page.mjs';
import { openDrawing, loadDocument, untilInitialised, untilUnlocked, markdown } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

test('a drag moves from 3 screen pixels on and is one undo step; Shift locks the axis', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT]);
  const zoom = await page.evaluate(() => currentEditingSVG.draw.node.getScreenCTM().a);
  // [case, pointer path in screen pixels, keys, expected canvas offset of the rect (or null: unchanged)]
  const CASES = [
    ['2 px is no move', [[1, 1], [2, 0]], [], null],
    ['3 px moves', [[3, 0]], [], [3, 0]],
    ['Shift: the larger axis is locked', [[20, 5]], ['Shift'], [20, 0]],
    ['Shift: the lock is kept after 15 px', [[20, 5], [20, 40]], ['Shift'], [20, 0]],
    ['Shift: a tie locks horizontally', [[10, 10]], ['Shift'], [10, 0]],
    ['Shift: vertical below 15 px chosen afresh', [[2, 8], [12, 3], [3, 30]], ['Shift'], [0, 30]],
  ];
  for (const [name, path, keys, want] of CASES) {
    const [x0, y0] = await rectOf(page, 'a');
    const text0 = await sourceText(page);
    const depth0 = await undoDepth(page);
    // Shift is held from just after the press: a Shift press on the selected rect would draw a marquee.
    await drag(page, [x0 + 30, y0 + 20], path, { keys, afterPress: true });
    const [x1, y1] = await rectOf(page, 'a');
    if (!want) {
      assert.deepEqual([x1, y1], [x0, y0], name);
      assert.equal(await sourceText(page), text0, name + ': nothing written');
      assert.equal(await undoDepth(page), depth0, name);
      continue;
    }
    const got = [Math.round((x1 - x0) * zoom * 10) / 10, Math.round((y1 - y0) * zoom * 10) / 10];
    assert.deepEqual(got, want, name);
    assert.equal(await undoDepth(page), depth0 + 1, name + ': one undo step');
    assert.notEqual(await sourceText(page), text0, name + ': written');
  }
  assert.deepEqual(errors, []);
});

test('grid snapping moves the nearer edge onto the grid', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT.replace('x="40"', 'x="10"')], { snap: 'always', grid: 15 });
  const zoom = await page.evaluate(() => currentEditingSVG.draw.node.getScreenCTM().a);
  // 60 wide at x 10: dx 3 gives left 15 (offset 5) or right 75 (offset 5); a tie goes to the right edge: 5.
  await drag(page, [40, 60], [[1, 0], [3 * zoom, 0]]);
  assert.deepEqual(await rectOf(page, 'a'), [15, 35], 'y 40 to 80: the bottom edge wins the tie');
  assert.deepEqual(errors, []);
});

test('Ctrl copies at the threshold only; copies have their own ids and labels', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT, ...LABELLED]);
  // A Ctrl+click adds to the selection and leaves the drawing as it is.
  const text0 = await sourceText(page);
  await drag(page, [70, 60], [[1, 0]], { keys: ['Control'] });
  const count = () => page.evaluate(() => currentEditingSVG.draw.node.querySelectorAll('rect[data-tool-id]:not(.svg-interaction-hitarea):not(.svg-canvas-proxy)').length);
  assert.equal(await count(), 2, 'no copy from a click');
  assert.equal(await sourceText(page), text0);
  // A Ctrl-drag of the labelled shape moves a copy and leaves the original.
  await page.evaluate(() => deselectAll());
  const depth0 = await undoDepth(page);
  await drag(page, [230, 70], [[5, 0], [40, 100]], { keys: ['Control'] });
  assert.ok(await settle(page, () => currentEditingSVG.draw.node.querySelectorAll('rect[data-tool-id]:not(.svg-interaction-hitarea):not(.svg-canvas-proxy)').length === 3));
  const got = await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const groups = [...root.querySelectorAll('g[data-tool-id="shape-text-group"]')];
    const copy = groups.find((g) => g.id !== 'grp');
    const bg = copy.querySelector('rect');
    const label = copy.querySelector('text');
    const ids = [...root.querySelectorAll('[id]')].map((n) => n.id);
    return { copyId: copy.id, bgLink: bg.getAttribute('data-associated-text-id'), labelId: label.id,
      labelLink: label.getAttribute('data-associated-shape-id'), bgId: bg.id, unique: new Set(ids).size === ids.length,
      original: root.querySelector('#bg').getAttribute('x') };
  });
  assert.match(got.copyId, /^SvgjsClone/);
  assert.notEqual(got.labelId, 'lbl');
  assert.equal(got.bgLink, got.labelId, 'the copy names its own label');
  assert.equal(got.labelLink, got.bgId);
  assert.ok(got.unique, 'ids stay unique');
  assert.equal(got.original, '200', 'the original stays');
  assert.equal(await undoDepth(page), depth0 + 1);
  assert.match(await sourceText(page), /SvgjsClone/);
  assert.deepEqual(errors, []);
});

test('links inside a copy point at the copies: connector records, url(#id) and #id addresses', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<g id="set" data-tool-id="group">',
    '<linearGradient id="grad"><stop offset="0" stop-color="#000"/></linearGradient>',
    '<rect id="box" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="url(#grad)"/>',
    '<polyline id="wire" points="100,60 160,60" data-connections=\'[{"endType":"start","targetId":"box","pointIndex":3}]\'>',
    '<connector-data end="start" target="box" index="3"></connector-data></polyline>',
    '<use id="again" href="#box" x="10"/>', '</g>', '<rect id="out" x="300" y="40" width="10" height="10"/>']);
  const got = await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const [copy] = SvgKit.duplicateForDrag(currentEditingSVG, [root.querySelector('#set')]);
    const id = (sel) => copy.querySelector(sel).id;
    return { box: id('rect'), grad: id('linearGradient'), fill: copy.querySelector('rect').getAttribute('fill'),
      target: copy.querySelector('connector-data').getAttribute('target'),
      connections: JSON.parse(copy.querySelector('polyline').getAttribute('data-connections'))[0].targetId,
      href: copy.querySelector('use').getAttribute('href'), original: root.querySelector('#wire > connector-data').getAttribute('target') };
  });
  assert.notEqual(got.box, 'box');
  assert.equal(got.fill, `url(#${got.grad})`);
  assert.equal(got.target, got.box, 'the connector record names the copied shape');
  assert.equal(got.connections, got.box);
  assert.equal(got.href, '#' + got.box);
  assert.equal(got.original, 'box', 'the original keeps its links');
  assert.deepEqual(errors, []);
});

test('a locked shape starts no drag', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT.replace('/>', ' data-locked="true"/>')]);
  const text0 = await sourceText(page);
  await drag(page, [70, 60], [[10, 0], [30, 10]]);
  assert.deepEqual(await rectOf(page, 'a'), [40, 40]);
  assert.equal(await sourceText(page), text0);
  assert.equal(await page.evaluate(() => !!currentEditingSVG._isOperationInProgress), false);
  assert.deepEqual(errors, []);
});

test('dragging a connector line moves the shapes it joins; a line bound to a moved shape is no snap target', { skip }, async () => {
  const { page, errors } = ctx;
  const B = RECT.replace('id="a"', 'id="b"').replace('x="40"', 'x="220"');
  const LINE = `<line id="ln" data-tool-id="line" x1="100" y1="60" x2="220" y2="60" stroke="#000" stroke-width="6" data-connections='[{"targetId":"a"},{"targetId":"b"}]'/>`;
  await openWith(page, [RECT, B, LINE]);
  const targets = await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const list = SvgKit.collectSnapTargets(root, [root.querySelector('#a')], currentEditingSVG);
    return list.length;
  });
  assert.equal(targets, 2, 'the paper and b; the line bound to a is left out');
  const before = [await rectOf(page, 'a'), await rectOf(page, 'b')];
  const depth0 = await undoDepth(page);
  await drag(page, [160, 60], [[5, 0], [30, 0]]);
  const after = [await rectOf(page, 'a'), await rectOf(page, 'b')];
  const zoom = await page.evaluate(() => currentEditingSVG.draw.node.getScreenCTM().a);
  const dx = after.map((p, i) => Math.round((p[0] - before[i][0]) * zoom));
  assert.deepEqual(dx, [30, 30], 'both shapes moved by the drag');
  assert.deepEqual(after.map((p) => p[1]), before.map((p) => p[1]));
  assert.equal(await undoDepth(page), depth0 + 1);
  assert.deepEqual(errors, []);
});

test('a text laid along a three-loop path slides and stays within the middle loop', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<path id="p" data-tool-id="path" d="M20,150 L380,150" data-loops="3" stroke="#999" fill="none"/>',
    '<text id="t" data-tool-id="text" font-size="40"><textPath href="#p" startOffset="40%">MMMM</textPath></text>']);
  const box = await page.evaluate(() => {
    const r = currentEditingSVG.draw.node.querySelector('text').getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];
  });
  const offsets = [];
  for (const dx of [60, 200]) {
    await page.mouse.move(box[0], box[1]);
    await page.mouse.down();
    await page.mouse.move(box[0] + 5, box[1]);
    await page.mouse.move(box[0] + dx, box[1]);
    await page.mouse.up();
    await settle(page, () => !currentEditingSVG._isOperationInProgress && !currentEditingSVG._syncingToEditor);
    offsets.push(await page.evaluate(() => parseFloat(currentEditingSVG.draw.node.querySelector('text textPath').getAttribute('startOffset'))));
  }
  assert.notEqual(offsets[0], 40, 'it slid');
  for (const v of offsets) assert.ok(v >= 33.33 && v < 66.67, `within the middle loop: ${offsets}`);
  assert.equal(await page.evaluate(() => currentEditingSVG.draw.node.querySelector('text').getAttribute('transform')), null);
  assert.deepEqual(errors, []);
});

test('Escape during a drag or a resize closes the edit with the shape where it was and no gesture mark anywhere', { skip }, async () => {
  const { page, errors } = ctx;
  // [case, canvas point pressed, pointer path in screen pixels]
  const CASES = [
    ['drag', [70, 60], [[10, 0], [40, 10]]],
    ['resize by the right handle', [100, 60], [[10, 0], [40, 10]]],
  ];
  for (const [name, [px, py], path] of CASES) {
    await openWith(page, [RECT]);
    if (name.startsWith('resize')) {
      await drag(page, [70, 60], []);
      await settle(page, () => !!document.querySelector('#preview .svg-editing .svg_select_handle_r'));
    }
    const [sx, sy] = await screenOf(page, px, py);
    await page.mouse.move(sx, sy);
    await page.mouse.down();
    for (const [dx, dy] of path) await page.mouse.move(sx + dx, sy + dy, { steps: 2 });
    await page.keyboard.press('Escape');
    await page.mouse.up();
    await settle(page, () => !window.currentEditingSVG);
    const text = await sourceText(page);
    assert.equal(/data-is-dragging|will-change/.test(text), false, name + ': no gesture mark in the text');
    const rect = text.match(/<rect id="a"[^>]*>/)[0];
    for (const attr of ['x="40"', 'y="40"', 'width="60"', 'height="40"']) assert.ok(rect.includes(attr), `${name}: ${attr} in ${rect}`);
    assert.equal(/\stransform=/.test(rect), false, name + ": no transform left: " + rect);
    await openDrawing(page, 0);
    const marks = await page.evaluate(() => currentEditingSVG.draw.node.querySelectorAll('[data-is-dragging], [style*="will-change"]').length);
    assert.equal(marks, 0, name + ': the reopened canvas holds no gesture mark');
  }
  assert.deepEqual(errors, []);
});

test('a rotated shape moved right and back six times keeps its rotation and place exactly', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="r" data-tool-id="rect" x="70" y="130" width="60" height="40" fill="#ccc" transform="rotate(30 100 150)"/>']);
  const rotation = async () => (await sourceText(page)).match(/<rect id="r"[^>]*>/)[0];
  for (let i = 0; i < 6; i++) {
    for (const dx of [23, -23]) {
      const [x, y] = await screenOf(page, 100, 150);
      const depth = await undoDepth(page);
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + dx / 2, y, { steps: 2 });
      await page.mouse.move(x + dx, y, { steps: 2 });
      await page.mouse.up();
      assert.ok(await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d && !currentEditingSVG._syncingToEditor, depth,
        { timeout: 5000 }), `move ${i} by ${dx} is written: ${await rotation()}`);
    }
  }
  const rect = await rotation();
  assert.match(rect, /\stransform="rotate\(30 100 150\)"/, rect);
  assert.match(rect, /\sx="70"/, rect);
  assert.match(rect, /\sy="130"/, rect);
  assert.deepEqual(errors, []);
});

test('smart guides and equal spacing put a dragged shape where they catch, with their marks shown during the drag', { skip }, async () => {
  const { page, errors } = ctx;
  const shape = (id, x, y) => `<rect id="${id}" data-tool-id="rect" x="${x}" y="${y}" width="30" height="30" fill="#ccc"/>`;
  // A row of two: 40..70 and 150..180 (a gap of 80); c is dragged 3 units off each place.
  // [case, canvas place the drag aims at, where c ends, gap marks shown]
  const CASES = [
    ['equal gaps between the two', [98, 43], [95, 40], true],
    ['the gap repeated after the second', [263, 43], [260, 40], true],
    ['a left edge on the first one\'s', [43, 150], [40, 150], false],
  ];
  for (const [name, aim, want, spaced] of CASES) {
    await openWith(page, [shape('a', 40, 40), shape('b', 150, 40), shape('c', 200, 200)]);
    const [sx, sy] = await screenOf(page, 215, 215);
    const [ex, ey] = await screenOf(page, aim[0] + 15, aim[1] + 15);
    await page.mouse.move(sx, sy);
    await page.mouse.down();
    await page.mouse.move(sx + 5, sy + 5);
    await page.mouse.move(ex, ey, { steps: 4 });
    await page.waitForFunction(() => !!document.querySelector('#preview .svg-snap-guides line'), null, { polling: 20 });
    const marks = await page.evaluate(() => document.querySelectorAll('#preview .svg-spacing-indicators > *').length);
    await page.mouse.up();
    await settle(page, () => !currentEditingSVG._isOperationInProgress && !currentEditingSVG._syncingToEditor);
    assert.deepEqual(await rectOf(page, 'c'), want, name);
    assert.equal(marks > 0, spaced, `${name}: ${marks} gap marks`);
  }
  assert.deepEqual(errors, []);
});

// The screen centres of the drag's overlay handles and where they belong: the
// eight box handles on the element's box and the radius marker at the rect's
// corner radius, or a line's vertex handles on its vertices, all mapped by
// the element's own screen matrix (its move included).
function overlayPlaces(id) {
  const node = currentEditingSVG.draw.node.querySelector('#' + id);
  const m = node.getScreenCTM();
  const at = ([x, y]) => [m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f];
  const centre = (n) => { const r = n.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; };
  const group = node.instance.remember('_selectHandler').selection.node;
  const pairs = [];
  if (node.localName === 'rect') {
    const b = node.getBBox();
    const [x2, y2, cx, cy] = [b.x + b.width, b.y + b.height, b.x + b.width / 2, b.y + b.height / 2];
    const want = { lt: [b.x, b.y], t: [cx, b.y], rt: [x2, b.y], r: [x2, cy], rb: [x2, y2], b: [cx, y2], lb: [b.x, y2], l: [b.x, cy] };
    for (const [name, p] of Object.entries(want)) pairs.push([name, centre(group.querySelector('.svg_select_handle_' + name)), at(p)]);
    pairs.push(['radius', centre(group.querySelector('.radius-handle')), at([b.x + Number(node.getAttribute('rx')), b.y])]);
  } else {
    const vertices = SVGConnectorManager.getPolyPoints(node);
    [...group.querySelectorAll('.polyline-handle')].forEach((h, i) => pairs.push(['vertex ' + i, centre(h), at([vertices[i].x, vertices[i].y])]));
  }
  return pairs.map(([name, got, want]) => [name, Math.hypot(got[0] - want[0], got[1] - want[1])]);
}

test('the overlay of a dragged shape or line stands on it at every frame, also when a zoom redraws it mid-drag', { skip }, async () => {
  const { page, errors } = ctx;
  const ROUNDED = RECT.replace('<rect ', '<rect rx="8" ');
  const LINE = '<path id="ln" data-tool-id="line" d="M 150 200 L 250 150 L 330 220" data-poly-points="M150,200 250,150 330,220" fill="none" stroke="#000" stroke-width="4"/>';
  const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  // [element, a canvas point on it]
  for (const [id, [x, y]] of [['a', [70, 60]], ['ln', [200, 175]]]) {
    await openWith(page, [ROUNDED, LINE]);
    const [sx, sy] = await screenOf(page, x, y);
    await page.mouse.move(sx, sy);
    await page.mouse.down();
    const seen = [];
    const check = async (when) => {
      await frames();
      const places = await page.evaluate(`(${overlayPlaces})(${JSON.stringify(id)})`);
      assert.ok(places.length >= 3, `${id} ${when}: handles found`);
      for (const [name, off] of places) if (off > 0.05) seen.push(`${id} ${when}: ${name} ${off.toFixed(2)} px off`);
    };
    for (const [k, [dx, dy]] of [[5, 0], [23, 9], [41, -17], [60, 12]].entries()) {
      await page.mouse.move(sx + dx, sy + dy);
      await check('move ' + k);
    }
    // A zoom draws the overlay again while the drag holds it; then the drag goes on.
    await page.evaluate(() => currentEditingSVG.setZoom(150));
    await check('after the zoom');
    await page.mouse.move(sx + 30, sy + 30);
    await check('moved after the zoom');
    await page.mouse.up();
    await settle(page, () => !currentEditingSVG._isOperationInProgress && !currentEditingSVG._syncingToEditor);
    await check('after the release');
    assert.deepEqual(seen, []);
  }
  assert.deepEqual(errors, []);
});

test('during a drag a toolbar wakes when the pointer reaches its handle, also after a scroll has moved it', { skip }, async () => {
  const { page, errors } = ctx;
  const tail = Array.from({ length: 60 }, (_, i) => `Line ${i}\n`);
  await loadDocument(page, markdown('# A', '', [`<svg ${PAPER} data-run="bars">`, RECT, '</svg>'], '', ...tail));
  await openDrawing(page, 0);
  await untilInitialised(page);
  await untilUnlocked(page);
  const [sx, sy] = await screenOf(page, 70, 60);
  await page.mouse.move(sx, sy);
  await page.mouse.down();
  await page.mouse.move(sx + 5, sy);
  // The first sleeping bar whose handle shows; the preview scrolls under the drag.
  const bar = await page.evaluate(() => {
    const bars = [...document.querySelectorAll('.svg-toolbar:not(.is-pinned):not(.is-active)')];
    const b = bars.find((n) => { const h = n.querySelector('.svg-toolbar-drag-handle'); return h && h.getBoundingClientRect().width > 0; });
    b.setAttribute('data-probe', 'yes');
    let pane = b.parentElement;
    while (pane && pane.scrollHeight <= pane.clientHeight) pane = pane.parentElement;
    pane.addEventListener('scroll', () => { window.__scrolled = true; }, { once: true });
    pane.scrollTop += 30;
    return '.svg-toolbar[data-probe]';
  });
  await page.waitForFunction(() => window.__scrolled, null, { polling: 20 });
  const handle = await page.evaluate((s) => {
    const r = document.querySelector(s + ' .svg-toolbar-drag-handle').getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];
  }, bar);
  await page.mouse.move(...handle);
  await page.waitForFunction((s) => document.querySelector(s).classList.contains('is-active'), bar, { polling: 20, timeout: 5000 });
  await page.mouse.move(sx, sy);
  await page.waitForFunction((s) => !document.querySelector(s).classList.contains('is-active'), bar, { polling: 20, timeout: 5000 });
  await page.mouse.up();
  await settle(page, () => !currentEditingSVG._isOperationInProgress && !currentEditingSVG._syncingToEditor);
  await page.evaluate(() => { document.querySelector('[data-probe]').removeAttribute('data-probe'); delete window.__scrolled; });
  assert.deepEqual(errors, []);
});
