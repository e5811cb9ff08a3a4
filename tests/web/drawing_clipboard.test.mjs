// Copy and paste of drawing elements on the application page, with the real
// pointer and keys and the system clipboard granted: the copied selection
// pasted with its connector, label and container links rewired to the
// copies (or dropped where the linked element was not copied), the growing
// offset and its reset, multi-line texts moving whole, pasted text that stays
// text (markup included), the text cascade on the paused clock, and text
// along one selected shape.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle, onPausedClock } from './harness.mjs';
import { openSplitAppPage, hasEditorBundle } from './workspace_page.mjs';
import { openWith, screenOf, sourceText, undoDepth } from './drawing_gesture_page.mjs';
import { untilUnlocked } from './drawing_editor_page.mjs';

const skip = hasEditorBundle() ? false : 'editor bundle or editor_core.js not built';
let b;
let page;
let errors;
before(async () => {
  if (skip) return;
  b = await startBrowser();
  ({ page, errors } = await openSplitAppPage(b, {
    setup: (context) => context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: b.url }) }));
});
after(async () => { await b?.close(); });

const A = '<rect id="a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>';
const B = '<rect id="b" data-tool-id="rect" x="240" y="40" width="60" height="40" fill="#ccc"/>';
const L = ['<polyline id="ln" data-tool-id="polyline" points="100,60 240,60" stroke="#000" stroke-width="4" fill="none"',
  ' data-connections=\'[{"endType":"start","targetId":"a","pointIndex":3},{"endType":"end","targetId":"b","pointIndex":1}]\'>',
  '<connector-data end="start" target="a" index="3"></connector-data><connector-data end="end" target="b" index="1"></connector-data>',
  '</polyline>'].join('');
const CONTAINER = ['<g id="ca" data-tool-id="container" data-container="true" data-container-children="m1,m2">',
  '<rect class="container-bg" x="40" y="120" width="200" height="150" fill="rgba(230,243,255,0.3)" stroke="#0078d4"/>',
  '<text class="container-label" x="46" y="134" font-size="12"><tspan x="46">ca</tspan></text></g>',
  '<rect id="m1" x="60" y="180" width="40" height="30" fill="#ccc" data-container-id="ca"/>',
  '<rect id="m2" x="160" y="180" width="40" height="30" fill="#ccc" data-container-id="ca"/>'];

// A real click at canvas point (x, y), Shift held for all but the first.
async function clickAt(page, [x, y], add) {
  const [sx, sy] = await screenOf(page, x, y);
  if (add) await page.keyboard.down('Shift');
  await page.mouse.click(sx, sy);
  if (add) await page.keyboard.up('Shift');
}

// Selects by clicks at canvas points; an id instead of a point adds that
// element as the drawing list does (a line's label lets the pointer through).
async function selectAt(page, points) {
  await page.evaluate(() => deselectAll());
  for (let i = 0; i < points.length; i++) {
    if (typeof points[i] === 'string') await page.evaluate((id) => selectElement(SVG(document.getElementById(id)), true), points[i]);
    else await clickAt(page, points[i], i > 0);
  }
  assert.equal(await page.evaluate(() => currentEditingSVG.selectedElements.size), points.length, 'selected by the clicks');
}

const pressed = async (page, keys) => {
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await page.keyboard.press(keys);
};

// The pasted copies (the selection after a paste), keyed by the id they copy.
const pastedRecords = (page) => page.evaluate(() => {
  const out = {};
  for (const w of currentEditingSVG.selectedElements) {
    const n = w.node;
    const box = n.getBBox();
    out[n.getAttribute('data-original-id')] = {
      id: n.id, x: Math.round(box.x), y: Math.round(box.y),
      connections: n.hasAttribute('data-connections') ? JSON.parse(n.getAttribute('data-connections')).map((c) => c.targetId) : null,
      mirrors: Array.from(n.querySelectorAll('connector-data'), (c) => c.getAttribute('target')),
      containerId: n.getAttribute('data-container-id'), members: n.getAttribute('data-container-children'),
    };
  }
  return out;
});

async function copyAndPaste(page, points) {
  await selectAt(page, points);
  const before = await sourceText(page);
  const depth = await undoDepth(page);
  await pressed(page, 'Control+c');
  await settle(page, () => SVGClipboard.elements.length > 0);
  assert.equal(await sourceText(page), before, 'a copy writes nothing');
  const count = await page.evaluate(() => currentEditingSVG.draw.node.querySelectorAll('[data-original-id]').length);
  await pressed(page, 'Control+v');
  await settle(page, (n) => currentEditingSVG.draw.node.querySelectorAll('[data-original-id]').length > n, count);
  await untilUnlocked(page);
  assert.equal(await undoDepth(page), depth + 1, 'one paste is one undo step');
  return pastedRecords(page);
}

test('copied shapes and lines paste with their bindings rewired to the copies; bindings to shapes left behind are dropped', { skip }, async () => {
  // [case, points clicked, the pasted line's expected targets (original ids), or null without a line]
  const CASES = [
    ['two shapes and the line binding them', [[70, 60], [270, 60], [170, 60]], ['a', 'b']],
    ['one shape and the line', [[70, 60], [170, 60]], ['a']],
    ['the line alone', [[170, 60]], []],
  ];
  for (const [name, points, targets] of CASES) {
    await openWith(page, [A, B, L]);
    const pasted = await copyAndPaste(page, points);
    const line = pasted.ln;
    assert.ok(line, name + ': the line is pasted');
    const want = targets.map((id) => pasted[id].id);
    assert.deepEqual(line.connections, want.length ? want : null, name + ': data-connections');
    assert.deepEqual(line.mirrors, want, name + ': connector-data');
    for (const id of targets) assert.deepEqual([pasted[id].x, pasted[id].y], id === 'a' ? [60, 60] : [260, 60], name + ': moved by 20');
    const source = await sourceText(page);
    assert.match(source, new RegExp(`id="${line.id}"`), name + ': written back');
  }
  assert.deepEqual(errors, []);
});

test('a container pastes with the members copied along, and a member or container alone pastes free or empty', { skip }, async () => {
  // [case, points clicked, expected { original id: [its container (original id) or null, its members] }]
  const CASES = [
    ['container and one member', [[45, 125], [80, 195]], { ca: [null, ['m1']], m1: ['ca', null] }],
    ['a member alone', [[180, 195]], { m2: [null, null] }],
    ['the container alone', [[45, 125]], { ca: [null, []] }],
  ];
  for (const [name, points, want] of CASES) {
    await openWith(page, CONTAINER);
    const pasted = await copyAndPaste(page, points);
    assert.deepEqual(Object.keys(pasted).sort(), Object.keys(want).sort(), name + ': pasted');
    for (const [id, [container, members]] of Object.entries(want)) {
      assert.equal(pasted[id].containerId, container && pasted[container].id, name + ': ' + id + ' container');
      const list = pasted[id].members === null ? null : pasted[id].members.split(',').filter(Boolean);
      assert.deepEqual(list, members && members.map((m) => pasted[m].id), name + ': ' + id + ' members');
    }
  }
  assert.deepEqual(errors, []);
});

test('label links point at the copied label, or are dropped when the label stayed behind', { skip }, async () => {
  const GROUP = ['<g id="grp" data-tool-id="shape-text-group">',
    '<rect id="bg" data-tool-id="rect" x="40" y="160" width="80" height="40" fill="#ccc" data-associated-text-id="lbl"/>',
    '<text id="lbl" x="80" y="185" text-anchor="middle" data-associated-shape-id="bg">Hi</text>', '</g>'];
  const LINE = '<line id="wire" data-tool-id="line" x1="200" y1="60" x2="340" y2="60" stroke="#000" stroke-width="4" data-associated-text-id="tag"/>';
  const TAG = '<text id="tag" x="250" y="40" font-size="16" data-associated-shape-id="wire">tag</text>';
  // [case, points clicked, [node (original id), its label link attribute, the pasted node it must name, or null]]
  const CASES = [
    ['a labelled shape', [[60, 170]], [['bg', 'data-associated-text-id', 'lbl'], ['lbl', 'data-associated-shape-id', 'bg']]],
    ['a line and its label', [[300, 60], 'tag'], [['wire', 'data-associated-text-id', 'tag'], ['tag', 'data-associated-shape-id', 'wire']]],
    ['a line without its label', [[300, 60]], [['wire', 'data-associated-text-id', null]]],
  ];
  for (const [name, points, links] of CASES) {
    await openWith(page, [...GROUP, LINE, TAG]);
    await copyAndPaste(page, points);
    const got = await page.evaluate((list) => list.map(([from, attr]) => {
      const root = currentEditingSVG.draw.node;
      const copy = root.querySelector(`[data-original-id="${from}"]`);
      if (!copy) return 'not pasted: ' + from + ' ' + Array.from(root.querySelectorAll('[data-original-id]'), (n) => n.getAttribute('data-original-id'));
      const value = copy.getAttribute(attr);
      if (value === null) return null;
      const named = root.querySelector('#' + CSS.escape(value));
      return (named && named.getAttribute('data-original-id')) || 'not a pasted copy: ' + value;
    }), links);
    assert.deepEqual(got, links.map((l) => l[2]), name);
  }
  assert.deepEqual(errors, []);
});

test('pastes land 20, 40 and 60 further, a new copy starts at 20 again; a multi-line text moves whole; the markup is on the system clipboard', { skip }, async () => {
  const TEXT = '<text id="words" x="40" y="150" font-size="16"><tspan x="40" y="150">one</tspan><tspan x="40" y="170">two</tspan></text>';
  await openWith(page, [A, TEXT]);
  await selectAt(page, [[70, 60], [50, 145]]);
  await pressed(page, 'Control+c');
  const markup = await page.evaluate(async () => {
    for (let i = 0; i < 100; i++) {
      const text = await navigator.clipboard.readText();
      if (text.includes('data-original-id')) return text;
      await new Promise((r) => requestAnimationFrame(r));
    }
    return '';
  });
  assert.match(markup, /<rect[^>]*data-original-id="a"/);
  assert.match(markup, /\n<text[^>]*data-original-id="words"[^>]*>.*one/);
  const placed = () => page.evaluate(() => {
    const nodes = Array.from(currentEditingSVG.selectedElements, (w) => w.node);
    const rect = nodes.find((n) => n.localName === 'rect');
    const text = nodes.find((n) => n.localName === 'text');
    return { rect: rect && [Number(rect.getAttribute('x')), Number(rect.getAttribute('y'))],
      spans: text ? Array.from(text.querySelectorAll('tspan'), (s) => [Number(s.getAttribute('x')), Number(s.getAttribute('y'))]) : null };
  });
  for (const step of [20, 40, 60]) {
    await pressed(page, 'Control+v');
    await settle(page, (n) => currentEditingSVG.draw.node.querySelectorAll('rect[data-original-id="a"]').length === n, step / 20);
    assert.deepEqual(await placed(), { rect: [40 + step, 40 + step], spans: [[40 + step, 150 + step], [40 + step, 170 + step]] }, 'offset ' + step);
    await untilUnlocked(page);
  }
  await selectAt(page, [[45, 45]]);
  await pressed(page, 'Control+c');
  await settle(page, () => SVGClipboard.elements.length === 1);
  await pressed(page, 'Control+v');
  await settle(page, () => currentEditingSVG.draw.node.querySelectorAll('rect[data-original-id="a"]').length === 4);
  assert.deepEqual((await placed()).rect, [60, 60], 'a new copy pastes at 20 again');
  assert.deepEqual(errors, []);
});

// Puts `text` on the system clipboard and empties the in-page one (a copy of
// nothing, as the drawing list's copy button does without a selection).
async function clipboardHolds(page, text) {
  await page.evaluate(async (t) => {
    deselectAll();
    copySelectedElements();
    await navigator.clipboard.writeText(t);
  }, text);
  assert.equal(await page.evaluate(() => SVGClipboard.elements.length), 0);
}

const pastedTexts = (page) => page.evaluate(() => Array.from(currentEditingSVG.draw.node.querySelectorAll(':scope > text'), (t) => {
  const box = t.getBBox();
  return { id: t.id, x: Math.round(box.x), y: Math.round(box.y), text: Array.from(t.querySelectorAll('tspan, textPath'), (s) => s.textContent) };
}));

test('pasted text stays text: markup from the clipboard never reaches the page as elements', { skip }, async () => {
  await openWith(page, [A]);
  const MARKUP = '<svg xmlns="http://www.w3.org/2000/svg"><script>window.__ran = 1</script>' +
    '<rect id="evil" width="9" height="9" onload="window.__ran = 2"/><image href="x" onerror="window.__ran = 3"/></svg>';
  await clipboardHolds(page, MARKUP);
  await pressed(page, 'Control+v');
  await settle(page, () => currentEditingSVG.draw.node.querySelectorAll(':scope > text').length === 1);
  await untilUnlocked(page);
  const [text] = await pastedTexts(page);
  assert.deepEqual(text.text, [MARKUP], 'the markup is the text of one line');
  assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('#preview script, #evil, [onload], [onerror]').length, window.__ran]), [0, undefined]);
  assert.match(await sourceText(page), /&lt;script&gt;window.__ran = 1&lt;\/script&gt;/);
  assert.doesNotMatch(await sourceText(page), /<script|onload="|onerror="/);
  assert.deepEqual(errors, []);
});

test('text pastes within 5 s cascade 10 units apart from the paper\'s corner; after a pause the next starts there again', { skip }, async () => {
  await openWith(page, [A]);
  await clipboardHolds(page, 'first line\nsecond line');
  const spots = await onPausedClock(page, async () => {
    const seen = [];
    for (const wait of [0, 1000, 6000]) {
      await page.clock.runFor(wait);
      const n = (await pastedTexts(page)).length;
      await pressed(page, 'Control+v');
      await settle(page, (k) => currentEditingSVG.draw.node.querySelectorAll(':scope > text').length > k, n);
      await page.clock.runFor(500);
      const last = (await pastedTexts(page)).at(-1);
      seen.push([last.x, last.y, last.text]);
    }
    return seen;
  });
  const lines = ['first line', 'second line'];
  assert.deepEqual(spots, [[8, 8, lines], [18, 18, lines], [8, 8, lines]]);
  assert.deepEqual(errors, []);
});

test('text pasted onto one selected shape runs along it; the shape becomes a path that keeps its id, styles, links and bindings', { skip }, async () => {
  const KEPT = 'class="kept" style="opacity: 0.5" filter="url(#soft)" marker-start="url(#dot)" data-note="n" stroke="#333" fill="none"';
  const BODY = ['<defs><filter id="soft"><feGaussianBlur stdDeviation="1"/></filter><marker id="dot"><circle r="1"/></marker></defs>',
    `<circle id="c" data-tool-id="circle" cx="100" cy="100" r="40" ${KEPT}/>`,
    `<rect id="r" data-tool-id="rect" x="200" y="60" width="80" height="60" ${KEPT}/>`,
    '<polyline id="p" points="40,220 200,220" stroke="#000" stroke-width="4" fill="none"/>',
    '<polyline id="w" points="140,100 200,90" stroke="#000" stroke-width="4" fill="none" data-connections=\'[{"endType":"start","targetId":"c","pointIndex":1},{"endType":"end","targetId":"r","pointIndex":3}]\'>' +
      '<connector-data end="start" target="c" index="1"></connector-data><connector-data end="end" target="r" index="3"></connector-data></polyline>'];
  // [case, point clicked on the shape, id, expected { tag, loops, start offset } of what the text runs along, or null: a free text]
  const CASES = [
    ['a circle', [100, 60], 'c', { tag: 'path', loops: '3', offset: '33.33%' }],
    ['a rectangle', [240, 60], 'r', { tag: 'path', loops: null, offset: '0%' }],
    ['a polyline', [120, 220], 'p', null],
  ];
  for (const [name, point, id, want] of CASES) {
    await openWith(page, BODY);
    await clipboardHolds(page, 'along <b>the</b> edge');
    await selectAt(page, [point]);
    await pressed(page, 'Control+v');
    await settle(page, () => currentEditingSVG.draw.node.querySelectorAll(':scope > text').length === 1);
    await untilUnlocked(page);
    const got = await page.evaluate((shapeId) => {
      const root = currentEditingSVG.draw.node;
      const text = root.querySelector(':scope > text');
      const along = text.querySelector('textPath');
      const shape = document.getElementById(shapeId);
      const attrs = (el) => Object.fromEntries(['class', 'style', 'filter', 'marker-start', 'data-note', 'stroke', 'fill', 'data-tool-id']
        .map((k) => [k, k === 'class' ? el.getAttribute(k).split(' ').filter((c) => c === 'kept').join(' ') : el.getAttribute(k)]));
      const wire = document.getElementById('w');
      return { along: along && { href: along.getAttribute('href'), xlink: along.getAttributeNS('http://www.w3.org/1999/xlink', 'href'),
        offset: along.getAttribute('startOffset'), text: along.textContent, font: [text.getAttribute('font-size'), text.getAttribute('font-family')] },
      tag: shape.localName, loops: shape.getAttribute('data-loops'), attrs: shape.localName === 'polyline' ? null : attrs(shape),
      arcs: (shape.getAttribute('d') || '').split(/[Aa]/).length - 1, free: along ? null : text.textContent,
      bound: [JSON.parse(wire.getAttribute('data-connections')).map((c) => c.targetId), Array.from(wire.querySelectorAll('connector-data'), (c) => c.getAttribute('target'))] };
    }, id);
    assert.deepEqual(got.bound, [['c', 'r'], ['c', 'r']], name + ': the bound line stays bound');
    if (!want) {
      assert.equal(got.free, 'along <b>the</b> edge', name + ': a free text');
      assert.equal(got.tag, 'polyline');
      continue;
    }
    assert.deepEqual({ tag: got.tag, loops: got.loops, offset: got.along.offset }, want, name);
    assert.deepEqual(got.along, { href: '#' + id, xlink: '#' + id, offset: want.offset, text: 'along <b>the</b> edge', font: ['20', 'sans-serif'] }, name);
    assert.deepEqual(got.attrs, { class: 'kept', style: 'opacity: 0.5;', filter: 'url(#soft)', 'marker-start': 'url(#dot)',
      'data-note': 'n', stroke: '#333', fill: 'none', 'data-tool-id': id === 'c' ? 'circle' : 'rect' }, name + ': the path keeps the shape\'s attributes');
    if (want.loops) assert.ok(got.arcs >= 6, name + ': three loops of arcs');
  }
  assert.deepEqual(errors, []);
});
