// The drawing's context menu and floating toolbar on an open drawing of the
// application page, with the real pointer: the entries enabled as the
// selection says, the placement 10 px inside the window, the line actions
// (arrow toggles, Add and Delete Vertex) and the "Add CSS" dialog, each one
// write-back and one undo step; the floating bar above the selection, below it
// near the top, inside the right edge, following a zoom, and its panels. The
// drawing editor's caller of both (the right-click handler and the selection's
// bar refresh) is put on the page from the real operations.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, undoDepth, settle, skipWithoutEditor as skip, openWith, screenOf }
  from './drawing_gesture_page.mjs';
import { untilUnlocked } from './drawing_editor_page.mjs';

let ctx;
before(async () => {
  if (skip) return;
  ctx = await openDrawingEditorPage();
  await ctx.page.evaluate(() => {
    I18n.setLang('en');
    window.canvasNode = (id) => currentEditingSVG.draw.node.querySelector('#' + CSS.escape(id));
    // the page's own clipboard filled or emptied, as a copy would leave it
    window.setClipboard = (full) => { SVGClipboard.elements = full ? [document.createElementNS('http://www.w3.org/2000/svg', 'rect')] : []; };
  });
});
after(async () => { await ctx?.b.close(); });

const rect = (id, x, y, extra = ' fill="#ccc"') => `<rect id="${id}" data-tool-id="rect" x="${x}" y="${y}" width="30" height="20"${extra}/>`;
const line = (id, d, tool = 'line', extra = '') => `<path id="${id}" data-tool-id="${tool}" d="${d}" stroke="#000" fill="none"${extra}/>`;

const centreOf = (page, id) => page.evaluate((i) => {
  const b = canvasNode(i).getBoundingClientRect();
  return [b.x + b.width / 2, b.y + b.height / 2];
}, id);

async function clickOn(page, id, shift = false) {
  const [x, y] = await centreOf(page, id);
  await page.mouse.move(x, y);
  await settle(page, (i) => !!SVG(canvasNode(i)).remember('_shapeInstance'), id);
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.down();
  await page.mouse.up();
  if (shift) await page.keyboard.up('Shift');
  await settle(page, (i) => Array.from(currentEditingSVG.selectedElements, (w) => w.node.id).includes(i), id);
}

// The open menu's entries: [text, enabled] (separators left out).
const menuEntries = (page) => page.evaluate(() => {
  const menus = document.querySelectorAll('.svg-context-menu');
  if (menus.length !== 1) return menus.length;
  return Array.from(menus[0].querySelectorAll('.svg-context-menu-item'), (i) => [i.textContent, !i.classList.contains('disabled')]);
});

// The menu listens for outside presses from the page's next turn on: a
// zero-delay timer queued after the opening runs once that listener is there.
async function rightClickAt(page, [x, y]) {
  await page.mouse.click(x, y, { button: 'right' });
  await settle(page, () => document.querySelectorAll('.svg-context-menu').length === 1);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

async function chooseEntry(page, label) {
  await page.locator('.svg-context-menu .svg-context-menu-item', { hasText: new RegExp('^' + label + '$') }).click();
  await untilUnlocked(page);
}

const BASE = ['Reset Layout', 'Group', 'Ungroup', 'Bring to Front', 'Send to Back', 'Copy', 'Paste', 'Delete',
  'Show Properties', 'Add to Toolbar', 'Add to Sequence'];
const LINE_EXTRA = ['Add Start Arrow', 'Add End Arrow', 'Add Vertex', 'Delete Vertex'];
const enabled = (list) => list.filter(([, on]) => on).map(([name]) => name);

test('the context menu: its entries enabled by the selection, on a shape, a line, a group and the canvas', { skip }, async () => {
  const { page } = ctx;
  const body = [rect('a', 40, 40), rect('b', 120, 40), '<g id="g" data-tool-id="group">' + rect('c', 40, 160) + '</g>',
    line('ln', 'M 200 200 L 300 200'), line('pa', 'M 200 250 L 300 250', 'polyline_arrow'),
    '<polyline id="pl" points="200,120 250,120 300,120" stroke="#000" fill="none"/>'];
  const cases = [
    // [name, selection, right click on, clipboard, enabled entries, further entries]
    // A press on the empty canvas selects the paper: only its properties are offered.
    ['nothing selected', [], 'empty', false, ['Reset Layout', 'Show Properties'], []],
    ['nothing selected, clipboard full', [], 'empty', true, ['Reset Layout', 'Paste', 'Show Properties'], []],
    // One element without a class rule is offered "Add CSS" (the CSS toolbar is on the page).
    ['one shape', ['a'], 'a', false, BASE.filter((n) => !['Group', 'Ungroup', 'Paste'].includes(n)), ['Add CSS']],
    ['two shapes', ['a', 'b'], 'b', false, ['Reset Layout', 'Group', 'Bring to Front', 'Send to Back', 'Copy', 'Delete', 'Show Properties'], []],
    ['a group', ['g'], 'c', false, BASE.filter((n) => !['Group', 'Paste'].includes(n)), ['Add CSS']],
    ['a line', ['ln'], 'ln', false, BASE.filter((n) => !['Group', 'Ungroup', 'Paste'].includes(n)), ['Add CSS', ...LINE_EXTRA]],
    ['a polyline element', ['pl'], 'pl', false, BASE.filter((n) => !['Group', 'Ungroup', 'Paste'].includes(n)), ['Add CSS', ...LINE_EXTRA]],
    ['a polyline arrow', ['pa'], 'pa', false, BASE.filter((n) => !['Group', 'Ungroup', 'Paste'].includes(n)), ['Add CSS']],
  ];
  await openWith(page, body);
  for (const [name, selection, on, clipboard, want, extra] of cases) {
    await page.evaluate((c) => { setClipboard(c); deselectAll(); }, clipboard);
    for (const [i, id] of selection.entries()) await clickOn(page, id === 'g' ? 'c' : id, i > 0);
    const at = on === 'empty' ? await screenOf(page, 200, 20) : await centreOf(page, on);
    await rightClickAt(page, at);
    const got = await menuEntries(page);
    assert.deepEqual(got.map(([n]) => n), [...BASE, ...extra], name + ': the entries');
    assert.deepEqual(enabled(got), [...want, ...extra], name + ': the enabled entries');
    const box = await page.evaluate(() => document.querySelector('.svg-context-menu').getBoundingClientRect().toJSON());
    const near = (a, b) => Math.abs(a - b) < 1;
    const H = page.viewportSize().height;
    assert.ok((near(box.left, at[0]) || near(box.right, at[0])) && (near(box.top, at[1]) || near(box.bottom, at[1]) || near(box.bottom, H - 10)),
      name + ': opened at the pointer ' + JSON.stringify([box, at]));
    await page.mouse.click(...(await screenOf(page, 390, 290)));
    assert.equal(await page.evaluate(() => document.querySelectorAll('.svg-context-menu').length), 0, name + ': a press outside closes it');
  }
  // A disabled entry does nothing and leaves the menu open; an enabled one runs once and closes it;
  // the paper's properties are the drawing's own.
  await page.evaluate(() => { setClipboard(false); deselectAll(); });
  await rightClickAt(page, await screenOf(page, 380, 20));
  await page.locator('.svg-context-menu-item', { hasText: /^Copy$/ }).click();
  assert.equal(await page.evaluate(() => document.querySelectorAll('.svg-context-menu').length), 1);
  assert.equal(await page.evaluate(() => SVGClipboard.elements.length), 0, 'the disabled Copy copied nothing');
  await page.locator('.svg-context-menu-item', { hasText: /^Show Properties$/ }).click();
  assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('.svg-property-dialog').length,
    document.querySelectorAll('.svg-context-menu').length]), [1, 0], 'the property dialog opened, the menu closed');
  await page.keyboard.press('Escape');
  await page.evaluate(() => document.querySelectorAll('.svg-property-dialog').forEach((d) => d.remove()));
});

test('the placement keeps a pop-up 10 px inside the window, above or left of the point where there is no room', { skip }, async () => {
  const { page } = ctx;
  const view = page.viewportSize();
  const W = view.width; const H = view.height;
  const place = (x, y, below) => page.evaluate(([px, py, pb]) => {
    const m = document.createElement('div');
    m.style.cssText = 'position:fixed;width:150px;height:200px;visibility:hidden';
    document.body.appendChild(m);
    adjustMenuPosition(m, px, py, pb);
    const b = m.getBoundingClientRect();
    const out = [b.left, b.top, m.style.visibility];
    m.remove();
    return out;
  }, [x, y, below]);
  const cases = [
    ['room everywhere', 300, 200, false, [300, 200]],
    ['near the bottom right corner: above and left', W - 50, H - 50, false, [W - 50 - 150, H - 50 - 200]],
    ['within 10 px of the corner: still 10 px inside', W - 3, H - 3, false, [W - 10 - 150, H - 10 - 200]],
    ['no room below nor above: 10 px from the bottom', 300, 150, false, H - 150 < 210 ? [300, H - 210] : [300, 150]],
    ['right edge, no room left: 10 px from the right', 100, 200, false, W - 100 < 160 ? [W - 160, 200] : [100, 200]],
    ['past the top left: 10 px in', -40, -40, false, [10, 10]],
    ['hanging from a button near the bottom: above it', 300, H - 20, true, [300, H - 20 - 200 - 40]],
  ];
  for (const [name, x, y, below, want] of cases) assert.deepEqual(await place(x, y, below), [...want, 'visible'], name);
});

test('Add and Delete Vertex rewrite the list and the line\'s path, each one undo step; too few vertices do nothing', { skip }, async () => {
  const { page } = ctx;
  await openWith(page, [line('ln', 'M 0 0 L 10 0', 'line', ' data-poly-points="0,0 10,0"'),
    line('fh', 'M 100 100 Q 120 80 140 100', 'freehand', ' data-poly-points="100,100 140,100" data-bez-points=\'[{"type":0},{"type":1,"cpIn":[120,80]}]\''),
    '<polyline id="pl" points="200,100 260,100" stroke="#000" fill="none"/>']);
  const state = (id) => page.evaluate((i) => {
    const n = canvasNode(i);
    return { list: n.getAttribute('data-poly-points'), d: n.getAttribute('d'), points: n.getAttribute('points'),
      bez: n.getAttribute('data-bez-points') };
  }, id);
  const vertexAction = async (id, label) => {
    await page.evaluate(() => deselectAll());
    await clickOn(page, id);
    await rightClickAt(page, await centreOf(page, id));
    await chooseEntry(page, label);
  };
  // The thin line is hard to hit by its centre on the proxy: it is selected through the selection API.
  const selectAndMenu = async (id, label) => {
    await page.evaluate((i) => { deselectAll(); selectElement(SVG(canvasNode(i))); }, id);
    await rightClickAt(page, await centreOf(page, id));
    await chooseEntry(page, label);
  };
  let depth = await undoDepth(page);
  await selectAndMenu('ln', 'Add Vertex');
  const added = await state('ln');
  assert.equal(added.list, '0.000,0.000 5.000,0.000 10.000,0.000');
  assert.match(added.d, /^M\s*0[ ,]0\s*L\s*5[ ,]0\s*L\s*10[ ,]0\s*$/, 'the path is drawn from the new list: ' + added.d);
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
  assert.ok(await settle(page, () => /id="ln"[^>]*data-poly-points="0,0 5,0 10,0"/.test(getEditorText())));

  depth = await undoDepth(page);
  await selectAndMenu('ln', 'Delete Vertex');
  const removed = await state('ln');
  assert.equal(removed.list, '0.000,0.000 10.000,0.000');
  assert.match(removed.d, /^M\s*0[ ,]0\s*L\s*10[ ,]0\s*$/);
  assert.equal(await undoDepth(page), depth + 1);
  await selectAndMenu('ln', 'Delete Vertex');
  assert.deepEqual(await state('ln'), removed, 'two vertices: nothing');
  assert.equal(await undoDepth(page), depth + 1, 'and no write');

  // A Bézier list gets a corner record at the new vertex; the polyline element its `points`.
  await selectAndMenu('fh', 'Add Vertex');
  const fh = await state('fh');
  assert.equal(fh.list, '100.000,100.000 120.000,100.000 140.000,100.000');
  assert.deepEqual(JSON.parse(fh.bez).map((e) => e.type), [0, 0, 1]);
  await vertexAction('pl', 'Add Vertex');
  const pl = await state('pl');
  assert.deepEqual([pl.list, pl.points], ['200.000,100.000 230.000,100.000 260.000,100.000', '200.000,100.000 230.000,100.000 260.000,100.000']);
});

test('the menu\'s arrow toggles and stacking entries are one write-back and one undo step each', { skip }, async () => {
  const { page } = ctx;
  await openWith(page, [rect('a', 40, 40), rect('b', 60, 50), line('ln', 'M 200 200 L 300 200')]);
  await page.evaluate(() => { deselectAll(); selectElement(SVG(canvasNode('ln'))); });
  let depth = await undoDepth(page);
  await rightClickAt(page, await centreOf(page, 'ln'));
  await chooseEntry(page, 'Add End Arrow');
  assert.ok(await settle(page, () => canvasNode('ln').getAttribute('data-arrow-end') === 'true'
    && /url\(/.test(canvasNode('ln').getAttribute('marker-end') || canvasNode('ln').style.markerEnd || '')));
  assert.equal(await undoDepth(page), depth + 1);
  await rightClickAt(page, await centreOf(page, 'ln'));
  assert.equal((await menuEntries(page)).find(([n]) => /End Arrow/.test(n))[0], 'Remove End Arrow');
  await page.evaluate(() => hideSVGContextMenu());

  await page.evaluate(() => deselectAll());
  await clickOn(page, 'a');
  depth = await undoDepth(page);
  await rightClickAt(page, await centreOf(page, 'a'));
  await chooseEntry(page, 'Bring to Front');
  assert.ok(await settle(page, () => /id="b"[^]*id="a"/.test(getEditorText())), 'a is written after b');
  assert.equal(await undoDepth(page), depth + 1);
});

test('Add CSS turns the look into a class rule of the drawing; a value that could leave the rule is refused', { skip }, async () => {
  const { page } = ctx;
  await openWith(page, [rect('a', 40, 40, ' stroke-width="2" fill="red"'), rect('h', 120, 40, ' fill="#ccc" class="box"'),
    '<style>.box { fill: blue; }</style>']);
  const offers = async (id) => {
    await page.evaluate(() => deselectAll());
    await clickOn(page, id);
    await rightClickAt(page, await centreOf(page, id));
    const has = (await menuEntries(page)).some(([n]) => n === 'Add CSS');
    return has;
  };
  assert.equal(await offers('h'), false, 'its class has a rule: no entry');
  await page.evaluate(() => hideSVGContextMenu());
  assert.equal(await offers('a'), true);
  const depth = await undoDepth(page);
  const alerts = [];
  const onAlert = (d) => { alerts.push(d.message()); d.accept(); };
  page.on('dialog', onAlert);
  await chooseEntry(page, 'Add CSS');
  const field = page.locator('.svg-css-dialog input');
  await field.fill('1bad');
  await page.locator('.svg-css-dialog-save').click();
  assert.equal(alerts.length, 1, 'an invalid name is refused');
  await field.fill('card');
  await field.press('Enter');
  assert.ok(await settle(page, () => !document.querySelector('.svg-css-dialog-overlay')));
  const made = await page.evaluate(() => ({ style: currentEditingSVG.draw.node.querySelector('style').textContent,
    cls: canvasNode('a').getAttribute('class'), fill: canvasNode('a').getAttribute('fill'), sw: canvasNode('a').getAttribute('stroke-width') }));
  const scope = await page.evaluate(() => currentEditingSVG.draw.node.querySelector('style').getAttribute('data-class-scope'));
  const under = 'svg:has(style[data-class-scope="' + scope + '"]) ';
  assert.equal(made.style, under + '.box:not(.svg-interaction-hitarea) { fill: blue; }\n' + under + '.card:not(.svg-interaction-hitarea) {\n  fill: red !important;\n  stroke-width: 2 !important;\n}',
    'the rules stand under the drawing\'s own root on the canvas');
  assert.ok(await settle(page, () => getEditorText().replace(/^[ \t]+/gm, '')
    .includes('.box { fill: blue; }\n.card {\nfill: red !important;\nstroke-width: 2 !important;\n}')),
    'and is written with the drawing\'s own selector: ' + await page.evaluate(() => getEditorText()));
  assert.deepEqual([made.cls, made.fill, made.sw], ['card', null, null]);
  assert.equal(await undoDepth(page), depth + 1);

  // A hostile value in the drawing never reaches the style sheet.
  await openWith(page, ['<rect id="x" data-tool-id="rect" x="40" y="40" width="30" height="20" fill="red} body{display:none} x{"/>']);
  await page.evaluate(() => { deselectAll(); });
  await clickOn(page, 'x');
  await rightClickAt(page, await centreOf(page, 'x'));
  const bodyDisplay = await page.evaluate(() => getComputedStyle(document.body).display);
  await chooseEntry(page, 'Add CSS');
  await page.locator('.svg-css-dialog input').fill('evil');
  await page.locator('.svg-css-dialog-save').click();
  assert.equal(alerts.length, 2);
  assert.match(alerts[1], /CSS/);
  const after = await page.evaluate(() => ({ styles: currentEditingSVG.draw.node.querySelectorAll('style').length,
    body: getComputedStyle(document.body).display, cls: canvasNode('x').classList.contains('evil') }));
  assert.deepEqual(after, { styles: 0, body: bodyDisplay, cls: false });
  await page.locator('.svg-css-dialog button', { hasText: 'Cancel' }).click();
  page.off('dialog', onAlert);
});

// ---- the floating toolbar ----

const barState = (page) => page.evaluate(() => {
  const bar = svgFloatingToolbar.el;
  const r = bar.getBoundingClientRect();
  const union = Array.from(currentEditingSVG.selectedElements, (w) => w.node)
    .filter((n) => !n.classList.contains('svg-canvas-proxy'))
    .map((n) => n.getBoundingClientRect())
    .reduce((u, b) => (u ? { left: Math.min(u.left, b.left), top: Math.min(u.top, b.top), right: Math.max(u.right, b.right),
      bottom: Math.max(u.bottom, b.bottom) } : { left: b.left, top: b.top, right: b.right, bottom: b.bottom }), null);
  return { visible: svgFloatingToolbar.isVisible, display: bar.style.display, opacity: bar.style.opacity,
    bar: { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width }, union, W: innerWidth,
    actions: Array.from(bar.querySelectorAll('.svg-float-btn'), (b) => b.dataset.action) };
});
const untilBarShown = (page) => settle(page, () => svgFloatingToolbar.isVisible && svgFloatingToolbar.el.style.opacity === '1');
const close = (a, b) => Math.abs(a - b) < 1.5;

test('the floating bar stands 16 px above the selection, below it near the top, 10 px inside the right edge, and follows a zoom', { skip }, async () => {
  const { page } = ctx;
  await openWith(page, [rect('m', 150, 150), rect('tp', 60, 0), rect('r', 370, 150)]);
  await page.evaluate(() => deselectAll());
  await clickOn(page, 'm');
  await untilBarShown(page);
  let s = await barState(page);
  assert.ok(close(s.bar.bottom, s.union.top - 16), 'above: ' + JSON.stringify(s));
  assert.ok(close((s.bar.left + s.bar.right) / 2, (s.union.left + s.union.right) / 2), 'centred');
  assert.deepEqual(s.actions, ['duplicate', 'delete', 'forward', 'backward', 'more']);

  // Zoomed in with Ctrl and the wheel: the selection moves, the bar with it.
  const before = s.union;
  await page.mouse.move(...(await screenOf(page, 200, 200)));
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -300);
  await page.keyboard.up('Control');
  assert.ok(await settle(page, (b) => Math.abs(canvasNode('m').getBoundingClientRect().top - b.top) > 5, before), 'the view zoomed');
  assert.ok(await settle(page, () => {
    const bar = svgFloatingToolbar.el.getBoundingClientRect();
    const sel = canvasNode('m').getBoundingClientRect();
    return Math.abs(bar.bottom - (sel.top - 16)) < 1.5 || (sel.top - bar.height - 16 < 10 && Math.abs(bar.top - (sel.bottom + 16)) < 1.5);
  }), 'the bar followed the zoom');
  await page.evaluate(() => currentEditingSVG.setZoom(100));

  // Near the top of the window: below the selection.
  await page.evaluate(() => {
    const c = currentEditingSVG.container;
    c.style.position = 'relative';
    c.style.top = (20 - canvasNode('tp').getBoundingClientRect().top) + 'px';
  });
  await page.evaluate(() => deselectAll());
  await clickOn(page, 'tp');
  await untilBarShown(page);
  s = await barState(page);
  assert.ok(s.union.top - (s.bar.bottom - s.bar.top) - 16 < 10, 'no room above: ' + JSON.stringify(s));
  assert.ok(close(s.bar.top, s.union.bottom + 16), 'below: ' + JSON.stringify(s));

  // At the right edge of the window: 10 px inside it.
  await page.evaluate(() => {
    const c = currentEditingSVG.container;
    c.style.top = '';
    c.style.left = (innerWidth - canvasNode('r').getBoundingClientRect().right + 5) + 'px';
  });
  await page.evaluate(() => deselectAll());
  await clickOn(page, 'r');
  await untilBarShown(page);
  s = await barState(page);
  assert.ok((s.union.left + s.union.right) / 2 + s.bar.width / 2 > s.W - 10, 'the centred bar would stick out');
  assert.ok(close(s.bar.right, s.W - 10), 'inside the right edge: ' + JSON.stringify(s));
  await page.evaluate(() => { const c = currentEditingSVG.container; c.style.position = ''; c.style.left = ''; });
});

test('the floating bar\'s panels: the paper alone hides it, one stroke shows the arrows, two the order buttons', { skip }, async () => {
  const { page } = ctx;
  const stroke = (id, y, extra = '') => line(id, `M 100 ${y} L 200 ${y}`, 'freehand', ` data-poly-points="100,${y} 200,${y}"` + extra);
  await openWith(page, [stroke('f1', 100), stroke('f2', 160)]);
  await page.evaluate(() => { deselectAll(); selectElement(SVG(canvasNode('f1'))); });
  await untilBarShown(page);
  assert.deepEqual((await barState(page)).actions, ['duplicate', 'delete', 'startArrow', 'endArrow', 'more']);
  await page.evaluate(() => selectElement(SVG(canvasNode('f2')), true));
  assert.ok(await settle(page, () => currentEditingSVG.selectedElements.size === 2
    && Array.from(svgFloatingToolbar.el.querySelectorAll('.svg-float-btn'), (b) => b.dataset.action).includes('forward')));
  // The annotation panel: a bubble grouped with its text offers the comment button.
  const panels = await page.evaluate(() => {
    const r = currentEditingSVG;
    const g = document.createElementNS('http://www.w3.org/2000/svg', 'g');
    g.innerHTML = '<path data-tool-id="bubble" d="M0 0h10v10z"/><text>x</text>';
    r.draw.node.appendChild(g);
    const seen = (record, nodes) => {
      svgFloatingToolbar.show(record, new Set(nodes), getSVGContextMenuActions(), r.container, 0);
      return Array.from(svgFloatingToolbar.el.querySelectorAll('.svg-float-btn'), (b) => b.dataset.action);
    };
    const out = [seen({ ...r, _isAnnotationLayerMock: true }, [g]), seen({ ...r, _isAnnotationLayerMock: true }, [canvasNode('f1')])];
    g.setAttribute('data-annotation', 'true');
    out.push(seen(r, [g]));
    g.remove();
    return out;
  });
  assert.deepEqual(panels, [['comment', 'duplicate', 'delete'], ['duplicate', 'delete'], ['comment', 'duplicate', 'delete']]);
  // The paper alone: no bar.
  await page.mouse.click(...(await screenOf(page, 380, 280)));
  assert.ok(await settle(page, () => Array.from(currentEditingSVG.selectedElements).every((w) => w.node.classList.contains('svg-canvas-proxy'))
    && !svgFloatingToolbar.isVisible && svgFloatingToolbar.el.style.display === 'none'));
  // Hidden and shown again within the fade: it stays displayed.
  await page.evaluate(() => {
    const r = currentEditingSVG;
    svgFloatingToolbar.show(r, new Set([SVG(canvasNode('f1'))]), getSVGContextMenuActions(), r.container, 0);
    svgFloatingToolbar.hide();
    svgFloatingToolbar.show(r, new Set([SVG(canvasNode('f1'))]), getSVGContextMenuActions(), r.container, 0);
    window.__t0 = performance.now();
  });
  await settle(page, () => performance.now() - window.__t0 > 250);
  assert.equal(await page.evaluate(() => svgFloatingToolbar.el.style.display), 'flex');
  await page.evaluate(() => svgFloatingToolbar.hide());
});

test('the floating bar\'s buttons: the end arrow off removes its marker, duplicate copies and pastes, more opens the menu under it', { skip }, async () => {
  const { page } = ctx;
  await openWith(page, [line('ln', 'M 100 100 L 200 100', 'line', ' data-poly-points="100,100 200,100"')]);
  await page.evaluate(() => { deselectAll(); selectElement(SVG(canvasNode('ln'))); });
  await untilBarShown(page);
  const button = (action) => page.locator(`.svg-floating-toolbar .svg-float-btn[data-action="${action}"]`);
  const markers = () => page.evaluate(() => Array.from(currentEditingSVG.draw.node.querySelectorAll('defs marker'), (m) => m.id));
  await button('endArrow').click();
  await untilUnlocked(page);
  assert.ok(await settle(page, () => canvasNode('ln').getAttribute('data-arrow-end') === 'true'));
  assert.equal((await markers()).length, 1, 'an end marker');
  const depth = await undoDepth(page);
  await button('endArrow').click();
  await untilUnlocked(page);
  assert.ok(await settle(page, () => canvasNode('ln').getAttribute('data-arrow-end') === 'false'));
  assert.deepEqual(await markers(), [], 'the marker left the drawing');
  assert.ok(await settle(page, () => !/<marker/.test(getEditorText())), 'and its text');
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');

  const lines = () => page.evaluate(() => currentEditingSVG.draw.node.querySelectorAll('[data-tool-id="line"]').length);
  const before = await lines();
  await button('duplicate').click();
  await untilUnlocked(page);
  assert.ok(await settle(page, (n) => currentEditingSVG.draw.node.querySelectorAll('[data-tool-id="line"]').length === n + 1, before),
    'duplicate copies and pastes a second line');
  await untilBarShown(page);
  await button('more').click();
  const placed = await page.evaluate(() => {
    const b = document.querySelector('.svg-float-btn[data-action="more"]').getBoundingClientRect();
    const m = document.querySelector('.svg-context-menu').getBoundingClientRect();
    return { left: m.left - b.left, gap: m.top - b.bottom, fits: b.bottom + 4 + m.height <= innerHeight - 10,
      inside: m.top >= 10 && m.bottom <= innerHeight };
  });
  assert.ok(close(placed.left, 0) && placed.inside && (!placed.fits || close(placed.gap, 4)), 'under the button: ' + JSON.stringify(placed));
  await page.evaluate(() => { hideSVGContextMenu(); svgFloatingToolbar.hide(); });
});

test('the custom-tool menu: removal asks by the tool\'s label and only a yes removes it; Save hands over the record', { skip }, async () => {
  const { page } = ctx;
  await page.evaluate(() => {
    window.__tool = [];
    const btn = document.createElement('button');
    btn.id = 'fake-tool-button';
    btn.textContent = 'tool';
    btn.style.cssText = 'position:fixed;left:300px;top:300px;z-index:30000';
    btn.addEventListener('contextmenu', (e) => showCustomToolContextMenu(e, { id: 'custom_1', label: 'Star' },
      (id) => __tool.push('delete:' + id), (tool) => __tool.push('save:' + tool.id)));
    document.body.appendChild(btn);
  });
  const messages = [];
  for (const [answer, entry, want] of [[false, 'Remove from Toolbar', []], [true, 'Remove from Toolbar', ['delete:custom_1']],
    [true, 'Save to File', ['save:custom_1']]]) {
    const onDialog = (d) => { messages.push(d.message()); return answer ? d.accept() : d.dismiss(); };
    page.once('dialog', onDialog);
    await page.click('#fake-tool-button', { button: 'right' });
    await page.locator('.svg-context-menu-item', { hasText: entry }).click();
    assert.deepEqual(await page.evaluate(() => window.__tool.splice(0)), want, entry + ' ' + answer);
    page.off('dialog', onDialog);
  }
  assert.deepEqual(messages, ['Delete the custom tool "Star"?', 'Delete the custom tool "Star"?']);
  await page.evaluate(() => document.getElementById('fake-tool-button').remove());
});

test('the rotate handle starts a turn of the first selected element from its press, the panel hidden until the release', { skip }, async () => {
  const { page } = ctx;
  await openWith(page, [rect('a', 150, 150)]);
  await page.evaluate(() => deselectAll());
  await clickOn(page, 'a');
  await untilBarShown(page);
  // The shape's own rotation handler, as the selection's handles make it, turns it.
  assert.ok(await settle(page, () => !!SvgEditor.shapeOfNode(canvasNode('a'))._rotationHandler), 'the selection made its rotation handler');
  const depth = await undoDepth(page);
  const h = await page.locator('.svg-float-rotate-handle').boundingBox();
  const [hx, hy] = [h.x + h.width / 2, h.y + h.height / 2];
  const [cx, cy] = await centreOf(page, 'a');
  await page.mouse.move(hx, hy);
  await page.mouse.down();
  // a quarter turn about the shape's centre
  const r = Math.hypot(hx - cx, hy - cy);
  const a0 = Math.atan2(hy - cy, hx - cx);
  for (let k = 1; k <= 6; k++) {
    const a = a0 + (Math.PI / 2) * (k / 6);
    await page.mouse.move(cx + r * Math.cos(a), cy + r * Math.sin(a));
  }
  const during = await page.evaluate(() => [getComputedStyle(svgFloatingToolbar.el.querySelector('.svg-floating-toolbar-main')).visibility,
    Array.from(currentEditingSVG.selectedElements, (w) => w.node.id)]);
  await page.mouse.up();
  await untilUnlocked(page);
  assert.deepEqual(during, ['hidden', ['a']], 'the panel hidden during the turn, the selection kept');
  assert.ok(await settle(page, () => getComputedStyle(svgFloatingToolbar.el.querySelector('.svg-floating-toolbar-main')).visibility === 'visible'));
  assert.match(await page.evaluate(() => canvasNode('a').getAttribute('transform') || ''), /rotate\(/, 'the shape turned');
  assert.equal(await undoDepth(page), depth + 1, 'the turn is one undo step');
  // Without a rotation handle object a press does nothing.
  await page.evaluate(() => { delete SvgEditor.shapeOfNode(canvasNode('a'))._rotationHandler; });
  await page.mouse.down();
  assert.equal(await page.evaluate(() => getComputedStyle(svgFloatingToolbar.el.querySelector('.svg-floating-toolbar-main')).visibility), 'visible');
  await page.mouse.up();
  await page.evaluate(() => svgFloatingToolbar.hide());
});
