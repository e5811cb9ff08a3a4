// The shape wrappers in Chromium on a small page of the drawing scripts: the
// press decision (group members, right presses beside a selection, the
// decision a press on a selected shape leaves to the release, Shift presses
// that turn into a marquee), hover, the hit area (kind, ids, width at any
// zoom, pointer rules), the box patches and clean boxes, and the selection
// overlay's plug-in options, lock and per-shape handles. The selection
// functions, plug-ins and handle classes are recording doubles here.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle } from './harness.mjs';
import { scripts, scriptTags } from '../page_manifest.mjs';

const PAGE = 'svg-shapes-fixture.html';
const html = `<!DOCTYPE html><html><head><meta charset="utf-8"></head>
<body style="margin:0"><div id="box" style="position:absolute;left:0;top:0;width:600px;height:400px"></div>
${scriptTags(scripts('lib/svgjs/svg.min.js', 'base', 'svg'))}</body></html>`;

let b;
let opened;
before(async () => {
  b = await startBrowser();
  opened = await b.openPage({
    path: PAGE, html, timeout: 90000,
  });
  await opened.page.evaluate(() => {
    // A drawing on the page with an edit record and recording selection doubles.
    window.drawing = (markup, extra = {}) => {
      const box = document.getElementById('box');
      box.innerHTML = `<svg id="canvas" xmlns="http://www.w3.org/2000/svg" width="600" height="400">${markup}</svg>`;
      const rec = { draw: SVG(box.firstElementChild), container: box, selectedElements: new Set(), zoom: 100,
        isShiftPressed: false, isCtrlPressed: false, isAltPressed: false, showGuides() {}, hideGuides() {}, ...extra };
      window.currentEditingSVG = rec;
      window.calls = [];
      window.selectElement = (el, multi) => { calls.push(['select', el.node.id, !!multi]); if (!multi) rec.selectedElements.clear(); rec.selectedElements.add(el); };
      window.deselectElement = (el) => { calls.push(['deselect', el.node.id]); rec.selectedElements.delete(el); };
      return rec;
    };
    window.wrap = (id) => { const el = SVG(document.getElementById(id)); const s = wrapShape(el); s.init(); return s; };
    window.center = (id) => { const r = document.getElementById(id).getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; };
  });
});
after(async () => { await b?.close(); });

const run = (fn, arg) => opened.page.evaluate(fn, arg);
const mouse = () => opened.page.mouse;

test('wrappers are chosen by kind, remembered on their element, and torn down completely', async () => {
  const got = await run(() => {
    drawing(`<path id="o" d="M0 0 H10 V10" data-tool-id="orthogonal_line"/><path id="a" d="M0 0 L5 5" data-tool-id="curved_both_arrow"/>
      <path id="p" d="M0 0 L50 50"/><polyline id="f" points="0,0 5,5" data-tool-id="freehand"/>
      <rect id="c" class="svg-canvas-proxy" x="4" y="4" width="100" height="100"/>`);
    const names = ['o', 'a', 'p', 'f', 'c'].map((id) => {
      const el = SVG(document.getElementById(id));
      const s = wrapShape(el);
      return [s.constructor.name, el.remember('_shapeInstance') === s];
    });
    const f = SVG(document.getElementById('f')).remember('_shapeInstance');
    f.init();
    const lineMarks = [document.getElementById('f').getAttribute('data-no-connector'), !!f.hitArea];
    f.destroy();
    return { names, lineMarks, afterDestroy: [!!SVG(document.getElementById('f')).remember('_shapeInstance'),
      document.querySelectorAll('.svg-interaction-hitarea').length],
    abstract: (() => { try { new SvgShape(SVG(document.getElementById('p'))).applySelectionUI(); return 'no error'; } catch (e) { return e.message; } })() };
  });
  assert.deepEqual(got.names, [['OrthogonalShape', true], ['ArrowShape', true], ['StandardShape', true],
    ['PolylineShape', true], ['CanvasShape', true]]);
  assert.deepEqual(got.lineMarks, ['true', true]);
  assert.deepEqual(got.afterDestroy, [false, 0]);
  assert.equal(got.abstract, 'applySelectionUI must be implemented by subclass');
});

test('a press or hover on a group member stands for the outermost wrapped group', async () => {
  await run(() => {
    drawing(`<g id="outer" data-tool-id="group"><g id="inner" data-tool-id="group">
      <rect id="r" x="20" y="20" width="60" height="40" fill="#f00"/></g></g>`);
    wrap('r'); wrap('inner'); wrap('outer');
  });
  const c = await run(() => center('r'));
  await mouse().move(c.x, c.y);
  const hovered = await run(() => window._hoveredSvgElement && window._hoveredSvgElement.node.id);
  await mouse().down();
  await mouse().up();
  assert.equal(hovered, 'outer');
  assert.deepEqual(await run(() => calls), [['select', 'outer', false]]);
  await mouse().move(590, 390);
  assert.equal(await run(() => window._hoveredSvgElement), null);
});

test('a right press beside a selected shape keeps the selection within 2 px, selects the pressed shape beyond', async () => {
  // b's left edge lies `gap` px right of a's right edge (a ends at x 100).
  for (const [gap, want] of [[1, []], [3, [['select', 'b', false]]]]) {
    const got = await run((g) => {
      const rec = drawing(`<rect id="a" x="40" y="40" width="60" height="60" fill="#00f"/>
        <rect id="b" x="${100 + g}" y="40" width="60" height="60" fill="#0f0"/>`);
      wrap('a'); wrap('b');
      rec.selectedElements.add(SVG(document.getElementById('a')));
      return { x: 100 + g + 0.5, y: 70 };
    }, gap);
    await mouse().move(got.x, got.y);
    await mouse().down({ button: 'right' });
    await mouse().up({ button: 'right' });
    assert.deepEqual(await run(() => calls), want, `gap ${gap}`);
  }
});

test('a selected shape is recognised across nodes a write-back replaced, never across a copy and its original', async () => {
  const got = await run(() => {
    const rec = drawing(`<rect id="a" x="0" y="0" width="9" height="9"/><rect id="copy" data-original-id="a" x="20" y="0" width="9" height="9"/>
      <rect id="s" data-sync-id="sync-3" x="40" y="0" width="9" height="9"/><g id="g2" data-original-id="old"><rect id="inner" x="60" y="0" width="9" height="9"/></g>`);
    const detached = (attrs) => { const n = document.createElementNS('http://www.w3.org/2000/svg', 'rect'); for (const [k, v] of Object.entries(attrs)) n.setAttribute(k, v); return n; };
    const node = (id) => document.getElementById(id);
    const cases = [
      ['replaced node, same id', detached({ id: 'a' }), 'a', true],
      ['copy and original, both on the canvas', node('a'), 'copy', false],
      ['replaced node, same sync id', detached({ 'data-sync-id': 'sync-3' }), 's', true],
      ['replaced group found by its original id holds the press', detached({ id: 'old' }), 'inner', true],
      ['unrelated', detached({ id: 'zzz' }), 'a', false],
    ];
    return cases.map(([name, sel, target, want]) => {
      rec.selectedElements = new Set([SVG(sel)]);
      return [name, SvgKit.countsAsSelected(rec, node(target), node(target)), want];
    });
  });
  for (const [name, is, want] of got) assert.equal(is, want, name);
});

test('a press on a selected shape decides at the release: reduce, remove with Ctrl, nothing after a drag', async () => {
  const cases = [
    ['still', [], [['select', 'a', false]]],
    ['ctrl', ['Control'], [['deselect', 'a']]],
    ['dragged', [], []],
  ];
  for (const [name, keys, want] of cases) {
    await run(() => {
      const rec = drawing(`<rect id="a" x="40" y="40" width="60" height="60" fill="#00f"/><rect id="b" x="200" y="40" width="60" height="60" fill="#0f0"/>`);
      wrap('a'); wrap('b');
      rec.selectedElements.add(SVG(document.getElementById('a'))).add(SVG(document.getElementById('b')));
    });
    const c = await run(() => center('a'));
    for (const k of keys) await opened.page.keyboard.down(k);
    await mouse().move(c.x, c.y);
    await mouse().down();
    // The drag plug-in reports every movement while pressed, even below the move threshold.
    if (name === 'dragged') await mouse().move(c.x + 1, c.y);
    await mouse().up();
    for (const k of keys) await opened.page.keyboard.up(k);
    assert.deepEqual(await run(() => calls), want, name);
  }
});

test('Shift on an unselected shape with nothing selected: beyond 3 px a marquee starts at the press, else the shape is added', async () => {
  for (const [dist, want] of [[4, { tool: 'lasso', press: [50, 50, true, 50, 50], calls: [], moved: false }],
    [3, { tool: null, press: null, calls: [['select', 'a', true]], moved: false }]]) {
    await run(() => {
      drawing('<rect id="a" x="20" y="20" width="60" height="60" fill="#00f"/>');
      wrap('a');
      window.toolLog = { tool: null, press: null };
      const lasso = { mousedown: (e, p) => { toolLog.press = [e.clientX, e.clientY, e.shiftKey, Math.round(p.x), Math.round(p.y)]; } };
      window.SVGToolbar = { setTool(t) { toolLog.tool = t; this.activeToolInstance = lasso; }, activeToolInstance: null,
        draw: currentEditingSVG.draw };
    });
    await opened.page.keyboard.down('Shift');
    await mouse().move(50, 50);
    await mouse().down();
    const moved = await run(() => !SVG(document.getElementById('a')).dispatch('beforedrag').defaultPrevented);
    await mouse().move(50 + dist, 50);
    await mouse().up();
    await opened.page.keyboard.up('Shift');
    const got = { ...await run(() => ({ ...toolLog, calls })), moved };
    assert.deepEqual(got, want, `${dist} px`);
  }
  await run(() => { delete window.SVGToolbar; });
});

test('presses on hidden elements, and while the text editor is open, select nothing', async () => {
  for (const [markup, editor] of [['<rect id="a" x="20" y="20" width="60" height="60" fill="#00f" style="visibility:hidden"/>', null],
    ['<rect id="a" x="20" y="20" width="60" height="60" fill="#00f"/>', { activeEditor: {} }]]) {
    await run(([m, ed]) => { drawing(m); window.SvgTextEditor = ed || undefined; const s = wrap('a'); s.onMouseDown(new MouseEvent('mousedown', { button: 0 })); }, [markup, editor]);
    assert.deepEqual(await run(() => calls), []);
  }
  await run(() => { delete window.SvgTextEditor; });
});

test('hit areas: kind by element, fresh ids, no identity or connector record, before the element', async () => {
  const long = 'M10 0' + ' L1 1'.repeat(9) + ' ';
  const short = 'M0 0' + ' L1 1'.repeat(9) + ' ';
  assert.deepEqual([long.length, short.length], [51, 50]);
  const got = await run(([l, s]) => {
    drawing(`<path id="SvgjsPath1000" d="${l}" stroke="#000" fill="none"/><path id="p50" d="${s}" stroke="#000" fill="none"/>
      <line id="ln" x1="0" y1="0" x2="100" y2="0" stroke="#000" data-connections='[{"endType":"start","targetId":"x"}]' data-associated-text-id="t9"><connector-data end="start" target="x"></connector-data></line>
      <text id="t" x="5" y="50">label</text><g id="g"><rect x="1" y="1" width="5" height="5"/></g>`);
    window.currentEditingSVG._isOperationInProgress = false;
    const kinds = ['SvgjsPath1000', 'p50', 'ln', 't', 'g'].map((id) => { const s = wrap(id); const h = s.hitArea.node;
      return [id, h.tagName, h.nextElementSibling === s.node, h.classList.contains('svg-interaction-hitarea')]; });
    const clone = wrap('ln').hitArea.node;
    const ids = [...document.querySelectorAll('[id]')].map((n) => n.id);
    return { kinds, unique: new Set(ids).size === ids.length, cloneId: !!clone.id && clone.id !== 'ln',
      record: [clone.getAttribute('data-connections'), clone.getAttribute('data-associated-text-id'), clone.querySelectorAll('connector-data').length],
      forgotten: clone.instance ? clone.instance.remember('_shapeInstance') === undefined : true };
  }, [long, short]);
  assert.deepEqual(got.kinds, [['SvgjsPath1000', 'rect', true, true], ['p50', 'path', true, true], ['ln', 'line', true, true],
    ['t', 'rect', true, true], ['g', 'rect', true, true]]);
  assert.ok(got.unique && got.cloneId);
  assert.deepEqual(got.record, [null, null, 0]);
  assert.ok(got.forgotten);
});

test('hit areas are at least 16 screen pixels wide on lines and follow the pointer rules of fill and closure', async () => {
  const got = await run(() => {
    drawing(`<line id="l" x1="0" y1="10" x2="100" y2="10" stroke="#000" stroke-width="1"/>
      <rect id="r" x="0" y="20" width="10" height="10" fill="#f00"/><polygon id="pg" points="0,0 10,0 5,9" fill="none" stroke="#000"/>
      <path id="op" d="M0 0 L9 9" fill="none" stroke="#000"/><path id="cp" d="M0 0 L9 9 L0 9 Z" fill="none" stroke="#000"/>`, { zoom: 25 });
    const rows = ['l', 'r', 'pg', 'op', 'cp'].map((id) => { const s = wrap(id); const h = s.hitArea.node;
      return [id, Number(h.getAttribute('stroke-width')), h.getAttribute('pointer-events'), h.getAttribute('fill'), s.node.getAttribute('pointer-events')]; });
    currentEditingSVG.zoom = 200;
    currentEditingSVG.draw.fire('zoomchange');
    return { rows, after: Number(document.getElementById('l').previousElementSibling.getAttribute('stroke-width')) };
  });
  assert.deepEqual(got.rows, [
    ['l', 64, 'stroke', 'none', 'stroke'],
    ['r', 16, 'all', 'transparent', 'visiblePainted'],
    ['pg', 16, 'all', 'transparent', 'all'],
    ['op', 64, 'stroke', 'none', 'stroke'],
    ['cp', 64, 'all', 'transparent', 'all'],
  ]);
  assert.equal(got.after, 8);
});

test('a press on a line\'s hit area selects the line and reaches the line\'s own press listeners once', async () => {
  for (const [offset, want] of [[6, [['select', 'ln', false]]], [12, []]]) {
    const got = await run((o) => {
      drawing('<line id="ln" x1="20" y1="100" x2="300" y2="100" stroke="#000" stroke-width="1"/>');
      wrap('ln');
      window.forwarded = 0;
      document.getElementById('ln').addEventListener('mousedown', (e) => { if (e._forwardedFromHitArea) forwarded++; });
      return { x: 150, y: 100 + o };
    }, offset);
    await mouse().move(got.x, got.y);
    await mouse().down();
    await mouse().up();
    assert.deepEqual(await run(() => [calls, forwarded]), [want, want.length], `${offset} px off the line`);
  }
});

test('shape-text groups measure as their background; clean boxes leave helpers out and follow text paths', async () => {
  const got = await run(() => {
    drawing(`<g id="stg" data-tool-id="shape-text-group"><rect x="10" y="10" width="50" height="20"/>
        <text x="10" y="25" font-size="30">a label far wider than its shape</text></g>
      <g id="tp"><defs><circle id="ring" cx="100" cy="100" r="30"/></defs><text><textPath href="#ring"></textPath></text></g>
      <g id="grp"><rect class="svg-interaction-hitarea" x="-500" y="-500" width="5" height="5"/><rect data-internal="true" x="900" y="0" width="5" height="5"/>
        <rect x="0" y="0" width="10" height="10" transform="translate(100 50)"/><rect x="0" y="0" width="10" height="10"/></g>
      <g id="cont" data-tool-id="container"><rect class="container-bg" x="0" y="0" width="30" height="30" transform="translate(5 5)"/><rect x="0" y="0" width="300" height="10"/></g>`);
    const plain = (b) => [b.x, b.y, b.width, b.height].map((v) => Math.round(v));
    const stg = wrap('stg');
    const el = SVG(document.getElementById('stg'));
    const rboxW = Math.round(el.rbox().width);
    return { bbox: plain(el.bbox()), native: plain(document.getElementById('stg').getBBox()), rboxW,
      clean: ['stg', 'tp', 'grp', 'cont'].map((id) => plain(SvgKit.cleanBoxOf(document.getElementById(id)))), stgClean: plain(stg.getCleanBBox()) };
  });
  assert.deepEqual(got.bbox, [10, 10, 50, 20]);
  assert.deepEqual(got.native, [10, 10, 50, 20]);
  assert.equal(got.rboxW, 50);
  assert.deepEqual(got.clean, [[10, 10, 50, 20], [70, 70, 60, 60], [0, 0, 110, 60], [5, 5, 30, 30]]);
  assert.deepEqual(got.stgClean, [10, 10, 50, 20]);
});

test('selection UI: plug-in options by class, no resize on locked shapes, handle objects by kind when their classes exist', async () => {
  const got = await run(() => {
    drawing(`<polygon id="star" points="0,0 10,0 5,9" data-tool-id="star"/><rect id="lk" x="0" y="0" width="9" height="9" data-locked="true"/>
      <polyline id="open" points="0,0 50,50" data-tool-id="polyline"/><path id="closed" d="M0 0 L9 9 L0 9 Z" data-tool-id="polyline" data-poly-closed="true"/>
      <path id="arr" d="M0 0 L9 9" data-tool-id="straight_arrow"/><rect id="cv" class="svg-canvas-proxy" x="0" y="0" width="9" height="9"/>`);
    const made = [];
    const handler = (name) => class { constructor(container, cb) { this.name = name; made.push([name, container === currentEditingSVG.container, typeof cb]); }
      update(group, node) { made.push(['update', name, node.id]); } hide() { made.push(['hide', name]); } };
    window.SvgRotationHandler = handler('rotation');
    window.SvgPolylineHandler = handler('polyline');
    window.SvgBubbleHandler = handler('bubble');
    const out = {};
    for (const id of ['star', 'lk', 'open', 'closed', 'arr', 'cv']) {
      const s = wrap(id);
      const log = [];
      const g = document.createElementNS('http://www.w3.org/2000/svg', 'g');
      g.innerHTML = '<rect class="svg_select_shape"/><rect/><circle class="polyline-handle"/><circle/>';
      document.getElementById('canvas').appendChild(g);
      s.el.select = (o) => { log.push(['select', o]); s.el.remember('_selectHandler', o === false ? undefined : { selection: SVG(g), mutationHandler() {} }); };
      s.el.resize = (o) => log.push(['resize', o === false ? false : 'on']);
      made.length = 0;
      s.applySelectionUI();
      out[id] = { log, made: made.filter((m) => m[0] === 'update').map((m) => m[1]),
        classes: [...g.children].map((n) => ['svg_select_shape', 'polyline-handle', 'svg-select-handle', 'select-point-handle']
          .filter((c) => n.classList.contains(c)).join(' ')) };
      s.clearSelectionUI();
      out[id].cleared = [s._rotationHandler, s._radiusHandler, s._polylineHandler, s._bubbleHandler].every((h) => h === null || h === undefined);
    }
    ['SvgRotationHandler', 'SvgPolylineHandler', 'SvgBubbleHandler'].forEach((n) => delete window[n]);
    return out;
  });
  assert.deepEqual(got.star.log, [['select', { rotationPoint: false, deepSelect: false }], ['resize', 'on']]);
  assert.deepEqual(got.star.made, ['rotation', 'bubble']);
  assert.deepEqual(got.star.classes, ['svg_select_shape', 'svg-select-handle select-point-handle', 'polyline-handle', 'svg-select-handle select-point-handle']);
  assert.deepEqual(got.lk.log.map((l) => l[0] + ':' + (l[1] === false ? 'off' : 'on')), ['select:on', 'resize:off']);
  assert.deepEqual(got.lk.made, []);
  assert.deepEqual(got.open.log, [['select', { points: [], rotationPoint: false, deepSelect: true, resizable: false }], ['resize', false]]);
  assert.deepEqual(got.open.made, ['rotation', 'polyline']);
  assert.deepEqual(got.closed.made, ['rotation', 'polyline', 'bubble']);
  assert.equal(got.arr.log[0][1].classRect, 'svg_select_boundingRect');
  assert.deepEqual(got.cv.log, [['select', { points: [], rotationPoint: false, deepSelect: false, resizable: false }], ['resize', false]]);
  assert.deepEqual(got.cv.made, []);
  for (const id of Object.keys(got)) assert.ok(got[id].cleared, id);
});

test('handles are rescaled when the zoom changes and the overlay sync retries while the plug-in has no group yet', async () => {
  const got = await run(async () => {
    drawing('<rect id="r" x="0" y="0" width="9" height="9"/>');
    const scaled = [];
    // Only the plug-in's handles: the rect's radius marker (a child and a scaling of its own) is left out.
    const radius = window.SvgRadiusHandler;
    window.SvgRadiusHandler = undefined;
    window.SVGUtils = { updateHandleScaling: (h, z) => { scaled.push(z); return true; } };
    const s = wrap('r');
    const g = document.createElementNS('http://www.w3.org/2000/svg', 'g');
    g.innerHTML = '<rect/><rect/>';
    document.getElementById('canvas').appendChild(g);
    let withGroup = false;
    s.el.remember('_selectHandler', { get selection() { return withGroup ? SVG(g) : null; }, mutationHandler() {} });
    s.syncSelectionHandlers(null, false);
    const before = scaled.length;
    withGroup = true;
    await new Promise((r) => { const t = () => (scaled.length ? r() : requestAnimationFrame(t)); t(); });
    const afterRetry = scaled.slice();
    s.syncSelectionHandlers(null, false);
    const same = scaled.length;
    currentEditingSVG.zoom = 200;
    s.syncSelectionHandlers(null, false);
    delete window.SVGUtils;
    window.SvgRadiusHandler = radius;
    return { before, afterRetry, same: same === afterRetry.length, zoomed: scaled.slice(same) };
  });
  assert.equal(got.before, 0);
  assert.deepEqual(got.afterRetry, [100, 100]);
  assert.ok(got.same);
  assert.deepEqual(got.zoomed, [200, 200]);
});

test('an export copy loses its connector records and keeps the line attributes', async () => {
  const got = await run(() => {
    const d = document.createElement('div');
    d.innerHTML = '<svg><polyline data-connections="[]" data-poly-points="0,0"><connector-data end="start"></connector-data></polyline></svg>';
    SvgKit.cleanExportCopy(d);
    const p = d.querySelector('polyline');
    return [d.querySelectorAll('connector-data').length, p.getAttribute('data-connections'), p.getAttribute('data-poly-points')];
  });
  assert.deepEqual(got, [0, '[]', '0,0']);
  assert.deepEqual(opened.errors, []);
});
