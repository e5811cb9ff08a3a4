// The open drawing's own interface around the canvas: an SVG file dropped on
// it (a real drop with a DataTransfer) lands as one centred group of larger
// side 100 and runs nothing; animation steps show as badges; the property
// dialog saves over the whole selection in one undo step and writes only what
// the user changed; the paper height resizer; the expanded view.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, skipWithoutEditor as skip, openWith, screenOf } from './drawing_gesture_page.mjs';
import { untilUnlocked, untilInitialised, loadDocument, openDrawing, markdown } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

// Drops a file of `text` on canvas point (x, y) through the page's drop road.
// A text is an SVG file; an array [w, h] a PNG of that size.
async function dropFile(page, name, content, [x, y]) {
  const [cx, cy] = await screenOf(page, x, y);
  const data = await page.evaluateHandle(async ([n, c]) => {
    const d = new DataTransfer();
    if (typeof c === 'string') d.items.add(new File([c], n, { type: 'image/svg+xml' }));
    else {
      const canvas = new OffscreenCanvas(c[0], c[1]);
      canvas.getContext('2d').fillRect(0, 0, c[0], c[1]);
      d.items.add(new File([await canvas.convertToBlob({ type: 'image/png' })], n, { type: 'image/png' }));
    }
    return d;
  }, [name, content]);
  const target = page.locator('#preview .svg-editing svg').first();
  for (const type of ['dragenter', 'dragover', 'drop']) {
    await target.dispatchEvent(type, { dataTransfer: data, clientX: cx, clientY: cy });
  }
}

const lastGroup = (page) => page.evaluate(() => {
  const root = currentEditingSVG.draw.node;
  const g = Array.from(currentEditingSVG.selectedElements, (w) => w.node)[0];
  const b = g.getBoundingClientRect();
  const m = root.getScreenCTM();
  return { tag: g.localName, parent: g.parentNode === root,
    size: [Math.round(b.width / m.a), Math.round(b.height / m.d)],
    centre: [Math.round((b.x + b.width / 2 - m.e) / m.a), Math.round((b.y + b.height / 2 - m.f) / m.d)] };
});

test('dropped SVG files land as one group of larger side 100 centred on the drop point; a hostile one runs nothing', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>']);
  const cases = [
    ['wide.svg', '<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="500"><rect width="1000" height="500" fill="#f00"/></svg>', [200, 150], [100, 50]],
    ['icon.svg', '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><circle cx="5" cy="5" r="5"/></svg>', [120, 100], [100, 100]],
    ['photo.png', [40, 20], [250, 200], [100, 50], 'image'],
  ];
  for (const [name, text, at, size, tag = 'g'] of cases) {
    const depth = await undoDepth(page);
    await dropFile(page, name, text, at);
    await page.waitForFunction((d) => CM6.undoDepth(editorInstance.state) > d, depth, { polling: 20 });
    await untilUnlocked(page);
    const got = await lastGroup(page);
    // The drop point comes through whole screen pixels: a unit either way.
    const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 1);
    assert.ok(got.tag === tag && got.parent && near(got.size, size) && near(got.centre, at), name + ': ' + JSON.stringify(got));
    assert.equal(await undoDepth(page), depth + 1, name + ': one undo step');
  }
  const HOSTILE = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100" onload="window.__ran=1">' +
    '<script>window.__ran=2</script><rect width="100" height="100" onload="window.__ran=3" onclick="window.__ran=4"/>' +
    '<foreignObject width="50" height="50"><img xmlns="http://www.w3.org/1999/xhtml" src="x" onerror="window.__ran=5"/></foreignObject>' +
    '<a href="javascript:window.__ran=6"><text y="20">go</text></a><image href="http://127.0.0.1:9/x.png" width="5" height="5"/></svg>';
  const depth = await undoDepth(page);
  await dropFile(page, 'bad.svg', HOSTILE, [100, 100]);
  await page.waitForFunction((d) => CM6.undoDepth(editorInstance.state) > d, depth, { polling: 20 });
  await untilUnlocked(page);
  // A handler that survived would fire on a click of what it is on.
  const [sx, sy] = await screenOf(page, 100, 95);
  await page.mouse.click(sx, sy);
  const live = await page.evaluate(() => ({ ran: window.__ran,
    unsafe: currentEditingSVG.draw.node.querySelectorAll('script, foreignObject, [onload], [onclick], [onerror]').length }));
  assert.deepEqual(live, { ran: undefined, unsafe: 0 });
  const block = (await sourceText(page)).split('```')[1];
  assert.doesNotMatch(block, /<script|onload|onclick|onerror|foreignObject|javascript:|127\.0\.0\.1/i);
  assert.deepEqual(errors, []);
});

test('badges show each element\'s animation steps once, 1 above 3, left of the element', { skip }, async () => {
  const { page } = ctx;
  await openWith(page, ['<g data-anim-step="3" data-anim-type="fade"><g class="anim-wrapper-1" data-anim-step="1" data-anim-type="move">',
    '<g class="anim-wrapper-2" data-anim-step="1" data-anim-type="move"><rect id="r" x="100" y="100" width="60" height="40"/></g></g></g>']);
  await page.evaluate(() => updateAnimationBadges());
  const got = await page.evaluate(() => {
    const r = document.getElementById('r').getBoundingClientRect();
    const c = currentEditingSVG.container;
    const k = c.getBoundingClientRect().width / c.offsetWidth;
    return Array.from(currentEditingSVG.container.querySelectorAll('.svg-animation-badge-overlay .svg-anim-badge'), (b) => {
      const box = b.getBoundingClientRect();
      return { text: b.textContent, title: b.title, dx: Math.round((box.left - r.left) / k), dy: Math.round((box.top - r.top) / k) + 0 };
    });
  });
  assert.deepEqual(got, [{ text: '1', title: 'Step 1: move', dx: -24, dy: 0 }, { text: '3', title: 'Step 3: fade', dx: -24, dy: 24 }]);
});

// Clicks canvas point (x, y), adding to the selection with Shift.
async function clickAt(page, [x, y], shift = false) {
  const [sx, sy] = await screenOf(page, x, y);
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.click(sx, sy);
  if (shift) await page.keyboard.up('Shift');
}

// Types a colour into the fill picker of the open dialog and closes the picker
// with a press outside it.
async function pickFill(page, hex) {
  await page.click('#fill-picker-trigger');
  const field = page.locator('.cp-wrapper.cp-visible .cp-hex-input');
  await field.click({ clickCount: 3 });
  await page.keyboard.type(hex);
  await page.keyboard.press('Enter');
  const dlg = await page.locator('.svg-property-dialog').boundingBox();
  await page.mouse.click(dlg.x + 4, dlg.y + 4);
  await page.waitForFunction(() => !document.querySelector('.cp-wrapper.cp-visible'), null, { polling: 20 });
}

test('the property dialog saves over the whole selection in one step, only what changed; alpha 0 is "none"', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#cccccc"/>',
    '<text id="t" x="200" y="60" font-size="20"><tspan x="200" y="60">Hello</tspan></text>']);
  await clickAt(page, [70, 60]);
  await clickAt(page, [215, 55], true);
  assert.equal(await page.evaluate(() => currentEditingSVG.selectedElements.size), 2);
  await page.evaluate(() => getSVGContextMenuActions().showProperties(document.getElementById('a')));
  assert.equal(await page.locator('.svg-property-dialog label').first().textContent(), await page.evaluate(() => t('svgEditor.properties.fillColor')));
  const depth = await undoDepth(page);
  await pickFill(page, '#12345600');
  await page.locator('#svg-stroke-width').fill('3');
  await page.click('#svg-prop-ok');
  await untilUnlocked(page);
  assert.equal(await page.locator('.svg-property-dialog').count(), 0);
  assert.equal(await undoDepth(page), depth + 1, 'one undo step for the whole dialog');
  const got = await page.evaluate(() => ['rect[data-tool-id="rect"]:not(.svg-interaction-hitarea)', 'text'].map((q) => currentEditingSVG.draw.node.querySelector(q)).map((n) => ({
    style: n.getAttribute('style'), stroke: n.getAttribute('stroke'), text: n.textContent })));
  assert.deepEqual(got, [{ style: 'fill: none; stroke-width: 3;', stroke: null, text: '' },
    { style: 'fill: none; stroke-width: 3;', stroke: null, text: 'Hello' }]);
  assert.doesNotMatch(await sourceText(page), /stroke="#000000"|stroke: #000000/);
  assert.deepEqual(errors, []);
});

test('the property dialog of the paper sets the background; it closes with the edit and a later Save writes nothing', { skip }, async () => {
  const { page } = ctx;
  await openWith(page, ['<rect id="a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#cccccc"/>']);
  await page.evaluate(() => showPropertyEditor(currentEditingSVG.draw.node));
  assert.equal(await page.locator('.svg-property-dialog label').first().textContent(), await page.evaluate(() => t('svgEditor.properties.bgColor')));
  await pickFill(page, '#FFEECCFF');
  await page.click('#svg-prop-ok');
  await untilUnlocked(page);
  assert.match((await sourceText(page)).split('\n').find((l) => l.startsWith('<svg')), /background(-color)?: ?(#ffeecc|rgb\(255, 238, 204\))/i);
  await page.evaluate(() => showPropertyEditor(currentEditingSVG.draw.node));
  await page.click('#svg-prop-cancel');
  await page.evaluate(() => showPropertyEditor(document.getElementById('a')));
  const before = await sourceText(page);
  await page.evaluate(() => stopSVGEdit(true));
  assert.equal(await page.locator('.svg-property-dialog').count(), 0, 'the dialog goes with the edit');
  assert.equal(await sourceText(page), before);
});

test('the height resizer: 100 px down at half scale adds 200 units in one write; it stops at 50', { skip }, async () => {
  const { page, errors } = ctx;
  // A paper of 1640 units shown in the preview width of 820: half scale.
  await loadDocument(page, markdown('# A', '', ['<svg width="820" height="300" viewBox="0 0 1640 600" data-paper-width="1640" data-paper-height="600">',
    '<rect id="a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>', '</svg>'], ''));
  await page.evaluate(() => { AppState.config.previewWidth = 820; });
  {
    await openDrawing(page, 0);
    await untilInitialised(page);
    await untilUnlocked(page);
    const bar = page.locator('#svg-editor-resizer');
    const box = await bar.boundingBox();
    const frame = await page.evaluate(() => currentEditingSVG.container.getBoundingClientRect().bottom);
    assert.ok(Math.abs(box.y - (frame - 4)) <= 1, 'just above the container\'s bottom edge');
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    const depth = await undoDepth(page);
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (const dy of [30, 70, 100]) await page.mouse.move(x, y + dy);
    assert.equal(await undoDepth(page), depth, 'nothing is written during the drag');
    await page.mouse.up();
    await untilUnlocked(page);
    assert.equal(await undoDepth(page), depth + 1);
    assert.match(await sourceText(page), /data-paper-height="800"/);
    const again = await bar.boundingBox();
    await page.mouse.move(again.x + 10, again.y + 3);
    await page.mouse.down();
    await page.mouse.move(again.x + 10, again.y - 600);
    await page.mouse.up();
    await untilUnlocked(page);
    assert.equal(await page.evaluate(() => currentEditingSVG.baseHeight), 50);
    assert.match(await sourceText(page), /data-paper-height="50"/);
  }
  assert.deepEqual(errors, []);
});

test('the expanded view fits the canvas to the window, refits on resize, and Escape puts it back unscaled', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>']);
  const place = await page.evaluate(() => {
    const c = currentEditingSVG.container;
    return { parent: c.parentNode.className, index: Array.from(c.parentNode.children).indexOf(c) };
  });
  await page.click('.btn-svg-expand');
  const fit = () => page.evaluate(() => {
    const r = currentEditingSVG.container.getBoundingClientRect();
    return { left: r.left, right: innerWidth - r.right, top: r.top, bottom: innerHeight - r.bottom,
      inLayer: !!currentEditingSVG.container.closest('#svg-expanded-dialog'),
      resizer: getComputedStyle(document.getElementById('svg-editor-resizer')).display };
  });
  const check = (f) => {
    assert.ok(f.inLayer, JSON.stringify(f));
    assert.ok(f.top >= -1 && f.bottom >= -1 && f.right >= -1, 'inside the window: ' + JSON.stringify(f));
    assert.ok(Math.min(Math.abs(f.top - f.bottom), Math.abs(f.left - f.right)) <= 40 || f.top <= 1, 'centred on one axis, filling the other');
    assert.ok(Math.min(f.top, f.bottom) <= 1 || Math.min(f.right, f.left) <= 40, 'fills one side');
  };
  const first = await fit();
  check(first);
  assert.equal(first.resizer, 'none', 'the resizer is hidden while the view is open');
  // The drawing list panel takes its width: the fit moves into what is left, and back.
  const rightGap = () => innerWidth - currentEditingSVG.container.getBoundingClientRect().right;
  await page.evaluate(() => toggleSvgList(true));
  await page.waitForFunction(`(${rightGap})() > ${first.right + 100}`, null, { polling: 20 });
  await page.evaluate(() => toggleSvgList(false));
  await page.waitForFunction(`Math.abs((${rightGap})() - ${first.right}) < 1`, null, { polling: 20 });
  const size = page.viewportSize();
  await page.setViewportSize({ width: Math.round(size.width * 0.7), height: size.height });
  try {
    await page.waitForFunction((w) => innerWidth === w && currentEditingSVG.container.getBoundingClientRect().right <= w + 1,
      Math.round(size.width * 0.7), { polling: 20 });
    const second = await fit();
    check(second);
    assert.notEqual(second.right + second.left, first.right + first.left);
  } finally {
    await page.setViewportSize(size);
  }

  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('svg-expanded-dialog'), null, { polling: 20 });
  const back = await page.evaluate(() => {
    const w = document.querySelector('#preview .svg-view-wrapper[data-svg-index="0"]');
    return { inPreview: !!w, transform: w ? w.style.transform : 'none', active: document.body.classList.contains('svg-expanded-active'),
      close: document.querySelectorAll('.svg-expanded-close-btn').length };
  });
  assert.deepEqual(back, { inPreview: true, transform: '', active: false, close: 0 });
  assert.ok(place.parent !== undefined);
  assert.deepEqual(errors, []);
});

test('the action table: present operations, Reset Layout puts a moved colour toolbar back, the clipboard state', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>']);
  const names = await page.evaluate(() => Object.entries(getSVGContextMenuActions()).filter(([, v]) => typeof v === 'function').map(([k]) => k).sort());
  for (const name of ['bringToFront', 'copy', 'delete', 'group', 'hasClipboard', 'paste', 'resetLayout', 'showProperties', 'ungroup']) {
    assert.ok(names.includes(name), name);
  }
  const bar = () => page.evaluate(() => { const r = colorToolbar.toolbarElement.getBoundingClientRect(); return [Math.round(r.left), Math.round(r.top)]; });
  const home = await bar();
  const handle = await page.locator('.svg-color-toolbar .svg-toolbar-drag-handle').boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await page.mouse.down();
  for (const d of [20, 60, 120]) await page.mouse.move(handle.x + handle.width / 2 + d, handle.y + handle.height / 2 + d);
  await page.mouse.up();
  assert.notDeepEqual(await bar(), home, 'the bar moved');
  await page.evaluate(() => getSVGContextMenuActions().resetLayout());
  assert.deepEqual(await bar(), home);
  assert.equal(await page.evaluate(() => getSVGContextMenuActions().hasClipboard()), false);
  await clickAt(page, [70, 60]);
  await page.evaluate(() => getSVGContextMenuActions().copy());
  assert.equal(await page.evaluate(() => getSVGContextMenuActions().hasClipboard()), true);
  await page.evaluate(() => { SVGClipboard.elements.length = 0; });
  assert.deepEqual(errors, []);
});
