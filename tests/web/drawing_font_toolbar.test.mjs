// The font toolbar on an open drawing of the application page, worked with
// the real pointer and keys: the size field (live while typed, one undo step
// when left, put back by Escape), the style and decoration buttons, the
// background colour wrapping a free text into a background group, the family
// list's hover preview and pick, and the local-font button only where the
// engine offers local fonts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith, screenOf }
  from './drawing_gesture_page.mjs';
import { onPausedClock } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const BAR = '#svg-font-toolbar';
const LABEL = ['<g id="grp" data-tool-id="shape-text-group">',
  '<rect id="bg" data-tool-id="rect" x="100" y="50" width="200" height="100" fill="#cccccc" data-associated-text-id="lbl"/>',
  '<text id="lbl" x="200" y="100" font-size="20" data-base-font-size="14" data-associated-shape-id="bg">'
    + '<tspan>One</tspan><tspan>Two</tspan></text>', '</g>'];
const freeText = (id, attrs = '', x = 40, y = 250) => `<text id="${id}" x="${x}" y="${y}" font-size="20" ${attrs}>Words here</text>`;

const settled = (page) => settle(page, () => !currentEditingSVG._syncingToEditor);

// Selects the element under canvas point (x, y) with a click.
async function clickCanvas(page, x, y) {
  const [sx, sy] = await screenOf(page, x, y);
  await page.mouse.click(sx, sy);
  await settle(page, () => currentEditingSVG.selectedElements.size === 1);
}

// Wakes the bar by its handle (a faded bar lets the pointer through), then clicks `selector` in it.
async function press(page, selector) {
  const bar = page.locator(BAR);
  const handle = await bar.locator('.svg-toolbar-drag-handle').boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await settle(page, (s) => document.querySelector(s).matches('.is-active, .is-pinned, :hover'), BAR);
  const box = await bar.locator(selector).boundingBox();
  await page.mouse.click(box.x + Math.min(box.width / 2, 10), box.y + box.height / 2);
}

const lineOf = (text, id) => text.split('\n').find((l) => l.includes(` id="${id}"`)) || '';
const nodeState = (page, id, names) => page.evaluate(([i, n]) => {
  const el = currentEditingSVG.draw.node.querySelector('#' + i);
  return Object.fromEntries(n.map((name) => [name, name.startsWith('style:') ? el.style.getPropertyValue(name.slice(6)) : el.getAttribute(name)]));
}, [id, names]);

test('size 24 typed and the field left: 24px and the attribute, the label laid out anew, one undo step; Escape puts it back', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, LABEL);
  await clickCanvas(page, 110, 55);
  const field = page.locator(`${BAR} input.svg-font-font-size`);
  await settle(page, (s) => document.querySelector(s).value === '20', `${BAR} input.svg-font-font-size`);
  const depth = await undoDepth(page);
  const spans = () => page.evaluate(() => Array.from(currentEditingSVG.draw.node.querySelectorAll('#lbl tspan'), (s) => Number(s.getAttribute('y'))));

  // The keys on a standing clock, so no pause commits between them.
  await onPausedClock(page, async () => {
    await press(page, 'input.svg-font-font-size');
    await page.keyboard.press('ControlOrMeta+A');
    await page.keyboard.type('24');
    assert.equal((await nodeState(page, 'lbl', ['style:font-size']))['style:font-size'], '24px', 'live on the canvas');
    assert.equal(await undoDepth(page), depth, 'nothing written while typing');
    await page.keyboard.press('Tab');
  });
  await settled(page);
  const line = lineOf(await sourceText(page), 'lbl');
  assert.ok(line.includes('font-size="24"') && /font-size: 24px/.test(line), line);
  assert.ok(!line.includes('data-base-font-size'), 'the fitted size is dropped: ' + line);
  const [a, b] = await spans();
  assert.ok(Math.abs(b - a - 28.8) < 0.01, `lines 24 × 1.2 apart: ${a}, ${b}`);
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
  assert.equal(await field.inputValue(), '24');

  const written = await sourceText(page);
  await onPausedClock(page, async () => {
    await press(page, 'input.svg-font-font-size');
    await page.keyboard.press('ControlOrMeta+A');
    await page.keyboard.type('30');
    await page.keyboard.press('Escape');
  });
  assert.deepEqual(await nodeState(page, 'lbl', ['font-size', 'style:font-size']), { 'font-size': '24', 'style:font-size': '24px' });
  const [c, d] = await spans();
  assert.ok(Math.abs(d - c - 28.8) < 0.01, 'laid out as before');
  await page.mouse.click(5, 5);
  await settled(page);
  assert.equal(await sourceText(page), written, 'Escape writes nothing');
  assert.equal(await undoDepth(page), depth + 1);
  assert.deepEqual(errors, []);
});

test('letter spacing -1 and Enter on a free text: -1px and the attribute, the text left where it is, one undo step', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="box" data-tool-id="rect" x="200" y="40" width="80" height="60" fill="#ccc"/>', freeText('ft')]);
  await clickCanvas(page, 60, 244);
  const depth = await undoDepth(page);
  await onPausedClock(page, async () => {
    await press(page, 'input.svg-font-letter-spacing');
    await page.keyboard.press('ControlOrMeta+A');
    await page.keyboard.type('-1');
    await page.keyboard.press('Enter');
  });
  await settled(page);
  assert.deepEqual(await nodeState(page, 'ft', ['letter-spacing', 'style:letter-spacing', 'x', 'y', 'text-anchor']),
    { 'letter-spacing': '-1', 'style:letter-spacing': '-1px', x: '40', y: '250', 'text-anchor': null });
  assert.ok(/letter-spacing: -1px/.test(lineOf(await sourceText(page), 'ft')));
  assert.equal(await undoDepth(page), depth + 1);
  assert.deepEqual(errors, []);
});

test('bold, italic, underline and strike-through: each press writes the next value once and shows it', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [freeText('ft', 'style="text-decoration: line-through"')]);
  await clickCanvas(page, 60, 244);
  // [button, property, inline value after the press, button shown active]
  const PRESSES = [
    ['underline', 'text-decoration', 'line-through underline', true],
    ['underline', 'text-decoration', 'line-through', false],
    ['strike', 'text-decoration', 'none', false],
    ['strike', 'text-decoration', 'line-through', true],
    ['bold', 'font-weight', 'bold', true],
    ['bold', 'font-weight', 'normal', false],
    ['italic', 'font-style', 'italic', true],
  ];
  for (const [button, property, want, active] of PRESSES) {
    const depth = await undoDepth(page);
    await press(page, `button[data-style="${button}"]`);
    await settled(page);
    const name = `${button} → ${want}`;
    // The engine writes the decoration words in its own order.
    const words = (v) => String(v).split(' ').sort().join(' ');
    assert.equal(words((await nodeState(page, 'ft', ['style:' + property]))['style:' + property]), words(want), name);
    const written = lineOf(await sourceText(page), 'ft').match(new RegExp(property + ': ([a-z -]+)'));
    assert.equal(written && words(written[1].trim()), words(want), name + ': written');
    assert.equal(await undoDepth(page), depth + 1, name + ': one undo step');
    assert.equal(await page.locator(`${BAR} button[data-style="${button}"]`).evaluate((b) => b.classList.contains('active')), active, name + ': shown');
  }
  assert.deepEqual(errors, []);
});

// Picks `hex` in the background colour picker by its hexadecimal field.
async function pickBackground(page, hex) {
  await press(page, '.font-color-trigger-background');
  await settle(page, () => !!document.querySelector('.cp-visible .cp-hex-input'));
  const box = await page.locator('.cp-visible .cp-hex-input').boundingBox();
  await page.mouse.click(box.x + 6, box.y + box.height / 2);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type(hex);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Escape');
}

test('a background colour wraps a free text into a background group around it; on a label it colours the shape', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [freeText('ft', 'transform="translate(10 5)" fill="red"'), ...LABEL]);
  await clickCanvas(page, 70, 249);
  const triggers = () => page.evaluate(() => ['fill', 'background'].map((k) =>
    document.querySelector('#svg-font-toolbar .font-color-trigger-' + k).dataset.currentColor));
  await settle(page, () => document.querySelector('#svg-font-toolbar .font-color-trigger-fill').dataset.currentColor === '#FF0000');
  assert.deepEqual(await triggers(), ['#FF0000', 'none'], 'the text\'s colours shown, a named one too');
  const depth = await undoDepth(page);
  await pickBackground(page, '#FFFF00');
  await settle(page, () => /Text with Background/.test(getEditorText()) && !currentEditingSVG._syncingToEditor);
  const got = await page.evaluate(() => {
    const text = currentEditingSVG.draw.node.querySelector('#ft');
    const group = text.parentNode;
    const rect = group.firstElementChild;
    const b = text.getBBox();
    const m = text.transform.baseVal.consolidate().matrix;
    return {
      group: [group.getAttribute('data-tool-id'), group.getAttribute('data-label')],
      children: Array.from(group.children, (c) => c.localName),
      rect: ['x', 'y', 'width', 'height'].map((n) => Number(rect.getAttribute(n))),
      textBox: [b.x + m.e, b.y + m.f, b.width, b.height],
      marks: [rect.getAttribute('fill'), rect.getAttribute('data-is-background'), text.getAttribute('data-text-highlight')],
      selected: Array.from(currentEditingSVG.selectedElements, (e) => (e.node || e) === group),
    };
  });
  assert.deepEqual(got.group, ['shape-text-group', 'Text with Background']);
  assert.deepEqual(got.children, ['rect', 'text']);
  const [x, y, w, h] = got.textBox;
  const want = [x + w / 2 - (w + 10) / 2, y + h / 2 - (h + 4) / 2, w + 10, h + 4];
  got.rect.forEach((v, i) => assert.ok(Math.abs(v - want[i]) < 0.01, `rectangle ${got.rect} around ${want}`));
  assert.deepEqual(got.marks, ['#FFFF00', 'true', '#FFFF00']);
  assert.deepEqual(got.selected, [true], 'the group is selected');
  assert.deepEqual(await triggers(), ['#FF0000', '#FFFF00']);
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
  assert.ok((await sourceText(page)).includes('data-is-background="true"'));

  // A labelled shape: its own fill changes, nothing is wrapped.
  await clickCanvas(page, 110, 55);
  await pickBackground(page, '#00FF00');
  await settle(page, () => /id="bg"[^\n]*fill: rgb\(0, 255, 0\)/.test(getEditorText()) && !currentEditingSVG._syncingToEditor);
  assert.equal(await page.evaluate(() => currentEditingSVG.draw.node.querySelector('#lbl').parentNode.id), 'grp');
  assert.equal(await undoDepth(page), depth + 2);
  assert.deepEqual(errors, []);
});

test('the family shown for a text; hovering a family previews it and leaving puts the text back; a click writes it', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [freeText('plain', '', 40, 60), freeText('times', 'font-family="Times New Roman, serif"', 40, 140),
    freeText('other', 'style="font-family: Comic Sans MS"', 40, 220)]);
  const shown = () => page.locator(`${BAR} .svg-font-family-name`).textContent();
  // [text, point on it, family shown]
  for (const [id, [x, y], want] of [['times', [60, 134], 'Times'], ['other', [60, 214], 'Mixed'], ['plain', [60, 54], 'Inter']]) {
    await clickCanvas(page, x, y);
    await settle(page, (w) => document.querySelector('#svg-font-toolbar .svg-font-family-name').textContent === w, want);
    assert.equal(await shown(), want, id);
  }
  const before = await sourceText(page);
  const depth = await undoDepth(page);
  await press(page, '.svg-font-family-button');
  const entry = page.locator('.svg-font-custom-list .svg-font-entry', { hasText: 'Georgia' });
  const box = await entry.boundingBox();
  const unstyled = await nodeState(page, 'plain', ['style', 'data-orig-font']);
  await page.mouse.move(box.x + 20, box.y + box.height / 2);
  assert.deepEqual(await nodeState(page, 'plain', ['style:font-family', 'data-orig-font']), { 'style:font-family': 'Georgia, serif', 'data-orig-font': '' });
  await page.mouse.move(box.x + box.width + 40, box.y + box.height / 2);
  assert.deepEqual(await nodeState(page, 'plain', ['style', 'data-orig-font']), unstyled, 'put back');
  assert.equal(unstyled['data-orig-font'], null);
  assert.equal(await sourceText(page), before, 'a preview writes nothing');

  await page.mouse.move(box.x + 20, box.y + box.height / 2);
  await page.mouse.click(box.x + 20, box.y + box.height / 2);
  await settled(page);
  const line = lineOf(await sourceText(page), 'plain');
  assert.ok(line.includes('font-family="Georgia, serif"') && /font-family: Georgia, serif/.test(line), line);
  assert.ok(!line.includes('data-orig-font'), line);
  assert.equal(await undoDepth(page), depth + 1);
  assert.equal(await shown(), 'Georgia');
  assert.equal(await page.locator('.svg-font-custom-list').isVisible(), false, 'the list closed');
  assert.deepEqual(errors, []);
});

test('the local-font button is there only where the engine offers local fonts; allowed, it adds the computer\'s families', { skip }, async () => {
  const { page, errors } = ctx;
  const openList = async () => {
    await openWith(page, [freeText('ft')]);
    await clickCanvas(page, 60, 244);
    await press(page, '.svg-font-family-button');
    await settle(page, () => document.querySelector('.svg-font-custom-list').style.display === 'block');
  };
  const button = page.locator('.svg-font-custom-list .svg-font-local-button');

  await openList();
  assert.equal(await button.count(), 1, 'offered: the button ends the list');
  await page.context().grantPermissions(['local-fonts']);
  await button.click();
  const listed = await settle(page, () => !document.querySelector('.svg-font-local-button')
    && window._localFontDataMap instanceof Map && _localFontDataMap.size > 0, null, { timeout: 90000 });
  assert.ok(listed, 'the fonts were listed');
  const families = await page.locator('.svg-font-custom-list .svg-font-entry').allTextContents();
  const map = await page.evaluate(() => Array.from(_localFontDataMap.keys()));
  const added = families.slice(11);
  assert.ok(added.length > 0 && added.every((f) => map.includes(f.toLowerCase())), added.join(', '));
  assert.equal(families.filter((f) => f.toLowerCase() === 'arial').length, 1, 'no family twice');

  await page.evaluate(() => { window._savedQuery = window.queryLocalFonts; delete window.queryLocalFonts; });
  try {
    await openList();
    assert.equal(await button.count(), 0, 'not offered: no button');
    assert.equal(await page.locator('.svg-font-custom-list .svg-font-entry').count(), 11, 'the built-in families only');
  } finally {
    await page.evaluate(() => { window.queryLocalFonts = window._savedQuery; });
  }
  assert.deepEqual(errors, []);
});

test('under the annotation record a font change asks the record for its undo state once per change', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [freeText('ft')]);
  await page.evaluate(() => stopSVGEdit(true));
  const got = await page.evaluate(() => {
    const holder = document.createElement('div');
    holder.innerHTML = '<svg width="400" height="300"><text x="10" y="40" font-size="20">Note</text></svg>';
    document.body.appendChild(holder);
    const draw = SVG(holder.firstChild);
    const text = holder.querySelector('text');
    let pushes = 0;
    window.currentEditingSVG = { draw, container: holder, selectedElements: new Set([SVG(text)]), _isAnnotationLayerMock: true,
      pushUndoState() { pushes += 1; } };
    const bar = createFontToolbar(holder, draw, { id: 'annotation-font' });
    try {
      const steps = [];
      bar.toggleStyle('bold');
      steps.push(pushes);
      bar.applyProperty('font-size', '30');
      steps.push(pushes);
      return [text.style.fontWeight, text.getAttribute('font-size'), steps];
    } finally {
      bar.destroy();
      window.currentEditingSVG = null;
      holder.remove();
    }
  });
  assert.deepEqual(got, ['bold', '30', [1, 2]]);
  assert.deepEqual(errors, []);
});
