// The CSS class toolbar of an open drawing of the application page, with the
// real pointer and keys: a class saved from the edit panel's sample (whose
// fill the colour toolbar sets) as one rule of ten important declarations,
// replaced by a second save, while nothing else is written; a class applied
// to the selection clearing only each element's own look; the outline of a
// class's elements and the redraw nudge kept out of the source; an imported
// style sheet keeping only its class rules, which stand under their own
// drawing and never restyle the page or another drawing; the animation
// model's style element left alone; the export downloaded as "style.css".
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith, screenOf, drag }
  from './drawing_gesture_page.mjs';
import { untilUnlocked, loadDocument, openDrawing, untilInitialised, markdown } from './drawing_editor_page.mjs';

let ctx;
before(async () => {
  if (skip) return;
  ctx = await openDrawingEditorPage();
  await ctx.page.evaluate(() => {
    I18n.setLang('en');
    window.canvasNode = (id) => currentEditingSVG.draw.node.querySelector('#' + CSS.escape(id));
  });
});
after(async () => { await ctx?.b.close(); });

const BAR = 'svg-css-toolbar';
const rect = (id, x, extra = ' fill="#ccc"') => `<rect id="${id}" data-tool-id="rect" x="${x}" y="40" width="40" height="30"${extra}/>`;

// Wakes bar `bar` by its handle, then gives the box of its control `selector`.
async function control(page, bar, selector) {
  const handle = await page.locator(`#${bar} .svg-toolbar-drag-handle`).boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await settle(page, (id) => document.getElementById(id).matches('.is-active, .is-pinned, :hover'), bar);
  const box = await page.locator(`#${bar} ${selector}`).first().boundingBox();
  if (!box) throw new Error('no control ' + selector);
  return box;
}

async function press(page, bar, selector) {
  const box = await control(page, bar, selector);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await untilUnlocked(page);
}

async function clickCanvas(page, x, y, shift = false) {
  const [sx, sy] = await screenOf(page, x, y);
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.click(sx, sy);
  if (shift) await page.keyboard.up('Shift');
}

// Chooses entry `name` of the class list with the pointer and the keys.
async function chooseClass(page, name) {
  const options = await page.evaluate((b) => Array.from(document.querySelectorAll(`#${b} .svg-css-class-select option`), (o) => o.value), BAR);
  const current = await page.locator(`#${BAR} .svg-css-class-select`).inputValue();
  const steps = options.indexOf(name) - options.indexOf(current);
  if (options.indexOf(name) < 0) throw new Error('no class ' + name + ' in ' + options);
  await control(page, BAR, '.svg-css-class-select');
  await page.locator(`#${BAR} .svg-css-class-select`).focus();
  for (let i = 0; i < Math.abs(steps); i++) await page.keyboard.press(steps > 0 ? 'ArrowDown' : 'ArrowUp');
  await settle(page, ([b, n]) => document.querySelector(`#${b} .svg-css-class-select`).value === n, [BAR, name]);
  await untilUnlocked(page);
}

// Sets the fill of the selection to `hex` in the colour toolbar's picker.
async function pickFill(page, hex) {
  await press(page, 'svg-color-toolbar', '.shape-color-trigger-fill');
  const field = page.locator('.cp-visible .cp-hex-input');
  await field.waitFor();
  const box = await field.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type(hex);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Escape');
}

async function typeName(page, name) {
  const box = await control(page, BAR, '.svg-css-name-input');
  await page.mouse.click(box.x + 8, box.y + box.height / 2);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type(name);
}

const stateOf = (page) => page.evaluate(() => {
  const rec = currentEditingSVG;
  const root = rec.draw.node;
  return { mode: !!rec._inCSSEditMode, selected: Array.from(rec.selectedElements, (w) => w.node.id || w.node.localName),
    inDrawing: Array.from(rec.selectedElements, (w) => root.contains(w.node)), pointer: root.style.pointerEvents };
});

// The class rules of the stored drawing, one line each as the layout indents them.
const classRules = (text) => ((text.match(/<style[^>]*>([\s\S]*?)<\/style>/) || [])[1] || '')
  .split('\n').map((l) => l.trim()).filter(Boolean).join('\n');

test('the edit panel saves the sample\'s look as one rule of ten important declarations; a second save replaces it', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [rect('a', 40), rect('b', 140, ' fill="#0f0" stroke="#000" class="box-red"')]);
  const depth = await undoDepth(page);
  const before = await sourceText(page);
  const pointer = (await stateOf(page)).pointer;

  await press(page, BAR, '.svg-css-edit-btn');
  let state = await stateOf(page);
  assert.deepEqual([state.mode, state.selected, state.inDrawing, state.pointer], [true, ['rect'], [false], 'none'],
    'the sample is the one selected element and the drawing is locked');
  await typeName(page, 'box-red');
  await pickFill(page, '#FF0000');
  assert.equal(await page.evaluate(() => document.querySelector('.svg-css-edit-panel rect').style.fill), 'rgb(255, 0, 0)');
  // The canvas keys leave the sample alone.
  const shapes = () => page.evaluate(() => [document.querySelectorAll('.svg-css-edit-panel rect').length,
    document.querySelector('.svg-css-edit-panel rect').getAttribute('x'), currentEditingSVG.draw.node.querySelectorAll('*').length]);
  const kept = await shapes();
  const area = await page.locator(`#${BAR} .svg-css-preview`).boundingBox();
  await page.mouse.click(area.x + 4, area.y + 4);
  for (const key of ['Delete', 'ArrowRight', 'ControlOrMeta+D']) await page.keyboard.press(key);
  assert.deepEqual(await shapes(), kept);
  assert.deepEqual(kept.slice(0, 2), [1, '10%']);
  state = await stateOf(page);
  assert.deepEqual([state.mode, state.selected], [true, ['rect']]);
  assert.equal(await sourceText(page), before, 'nothing is written while the panel edits');
  assert.equal(await undoDepth(page), depth);

  await press(page, BAR, '.svg-css-save-class-btn');
  await settle(page, () => /\.box-red \{/.test(getEditorText()));
  await untilUnlocked(page);
  let rules = classRules(await sourceText(page));
  assert.equal(rules.match(/\.box-red \{/g).length, 1, rules);
  assert.equal(rules.match(/!important/g).length, 10, rules);
  assert.match(rules, /^\.box-red \{ fill: #FF0000 !important; stroke: [^;]+ !important; stroke-width: [^;]+ !important; stroke-dasharray: [^;]+ !important; opacity: [^;]+ !important; font-size: [^;]+ !important; font-family: [^;]+ !important; font-weight: [^;]+ !important; font-style: [^;]+ !important; text-anchor: [^;]+ !important \}$/);
  assert.equal(await undoDepth(page), depth + 1, 'the save: one undo step');
  state = await stateOf(page);
  assert.deepEqual([state.mode, state.selected, state.pointer], [false, [], pointer], 'the drawing is unlocked');
  // b carried the class already: its own look went, the rule shows on the canvas
  assert.equal(await page.evaluate(() => [canvasNode('b').getAttribute('fill'), getComputedStyle(canvasNode('b')).fill].join()),
    ',rgb(255, 0, 0)');
  assert.equal(await page.locator(`#${BAR} .svg-css-class-select`).inputValue(), 'box-red', 'the class is listed and shown');

  // The class shown in the list opens on the sample; a second save replaces its rule.
  await press(page, BAR, '.svg-css-edit-btn');
  assert.equal(await page.locator(`#${BAR} .svg-css-name-input`).inputValue(), 'box-red');
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.svg-css-edit-panel rect')).fill), 'rgb(255, 0, 0)',
    'the sample shows the class');
  await pickFill(page, '#0000FF');
  await press(page, BAR, '.svg-css-save-class-btn');
  await settle(page, () => /\.box-red \{ fill: #0000FF/.test(getEditorText()));
  rules = classRules(await sourceText(page));
  assert.equal(rules.match(/\.box-red \{/g).length, 1, rules);
  assert.equal(rules.match(/!important/g).length, 10, rules);

  // The redraw nudge of the drawing never reaches the source: a move while it lasts.
  await settle(page, () => currentEditingSVG.draw.node.style.opacity === '0.99');
  await drag(page, [60, 55], [[10, 0], [30, 0]]);
  await settle(page, () => /id="a"[^>]*x="(?!40")/.test(getEditorText()));
  assert.doesNotMatch(await sourceText(page), /0\.99|pointer-events/);

  // Cancel gives the selection back and writes nothing.
  await settle(page, () => Array.from(currentEditingSVG.selectedElements, (w) => w.node.id).join() === 'a');
  const steps = await undoDepth(page);
  const text = await sourceText(page);
  await press(page, BAR, '.svg-css-edit-btn');
  await pickFill(page, '#00FF00');
  await press(page, BAR, '.svg-css-cancel-btn');
  state = await stateOf(page);
  assert.deepEqual([state.mode, state.selected, state.pointer], [false, ['a'], pointer], 'the selection is back');
  assert.equal(await sourceText(page), text);
  assert.equal(await undoDepth(page), steps);
  assert.deepEqual(errors, []);
});

test('a class on the selection clears only each element\'s own look; the outline of a class never reaches the source', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<defs><style type="text/css">.warn { fill: #ffa500 !important; }\n.calm { fill: #00f !important; }</style></defs>',
    rect('a', 40, ' fill="#ccc" stroke="#000" stroke-width="3" style="fill: #eee; opacity: 0.8; cursor: move"'),
    '<g id="grp" data-tool-id="shape-text-group" fill="#123456">',
    '<rect id="bg" data-tool-id="rect" x="140" y="40" width="60" height="40" fill="#abcdef" data-associated-text-id="lbl"/>',
    '<text id="lbl" x="170" y="60" fill="#654321" style="pointer-events: none" data-associated-shape-id="bg">Hi</text>', '</g>',
    rect('c', 240, ' fill="#ddd" class="warn"'), rect('d', 320), '<rect id="e" x="40" y="150" width="40" height="30" class="warn calm"/>']);
  // The list shows the first selected element's class when it is exactly one listed class.
  const listed = () => page.locator(`#${BAR} .svg-css-class-select`).inputValue();
  for (const [x, y, want] of [[260, 55, 'warn'], [60, 165, ''], [260, 55, 'warn']]) {
    await clickCanvas(page, x, y);
    assert.ok(await settle(page, ([b, w]) => document.querySelector(`#${b} .svg-css-class-select`).value === w, [BAR, want]),
      `${x},${y}: ${await listed()}`);
  }
  await clickCanvas(page, 60, 55);
  await clickCanvas(page, 150, 45, true);
  await settle(page, () => currentEditingSVG.selectedElements.size === 2);
  const depth = await undoDepth(page);
  await chooseClass(page, 'warn');
  await settle(page, () => /id="grp"[^>]*class="warn"/.test(getEditorText()));
  await untilUnlocked(page);
  const got = await page.evaluate(() => {
    const n = (id) => canvasNode(id);
    return { aClass: n('a').getAttribute('class').split(' ')[0], aFill: n('a').getAttribute('fill'), aStroke: n('a').getAttribute('stroke'),
      aStyle: n('a').getAttribute('style'), gFill: n('grp').getAttribute('fill'), bg: n('bg').getAttribute('fill'),
      lbl: n('lbl').getAttribute('fill'), lblPointer: n('lbl').style.pointerEvents, shown: getComputedStyle(n('a')).fill };
  });
  assert.deepEqual(got, { aClass: 'warn', aFill: null, aStroke: null, aStyle: 'cursor: move;', gFill: null, bg: '#abcdef',
    lbl: '#654321', lblPointer: 'none', shown: 'rgb(255, 165, 0)' });
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');

  // "(None)" removes the class of the selection.
  await chooseClass(page, '');
  await settle(page, () => !/id="a"[^>]*class=/.test(getEditorText()));

  // Nothing selected: the elements of the class are outlined, and no write
  // carries the outline (a drag of another element while it shows).
  const nothing = () => Array.from(currentEditingSVG.selectedElements).every((w) => w.node.classList.contains('svg-canvas-proxy'));
  await clickCanvas(page, 380, 280);
  await settle(page, nothing);
  const steps = await undoDepth(page);
  await chooseClass(page, 'warn');
  const outlined = () => page.evaluate(() => Array.from(currentEditingSVG.draw.node.querySelectorAll('[data-css-highlight-orig]'), (n) => n.id));
  assert.deepEqual(await outlined(), ['c', 'e'], 'the elements of the class, not their hit areas');
  assert.equal(await page.evaluate(() => getComputedStyle(canvasNode('c')).outlineStyle), 'solid');
  assert.deepEqual(await page.evaluate(() => {
    const hit = canvasNode('c').previousElementSibling;
    return [hit.classList.contains('svg-interaction-hitarea'), hit.classList.contains('warn'), getComputedStyle(hit).fill];
  }), [true, true, 'rgba(0, 0, 0, 0)'], 'the hit area copies the class, which never paints it');
  assert.equal(await undoDepth(page), steps, 'an outline is no change of the drawing');
  await drag(page, [340, 55], [[10, 0], [30, 0]]);
  await settle(page, () => /id="d"[^>]*x="3[5-9]\d/.test(getEditorText()));
  assert.doesNotMatch(await sourceText(page), /highlight|outline/);
  await clickCanvas(page, 380, 280);
  await settle(page, nothing);
  await chooseClass(page, 'calm');
  assert.deepEqual(await outlined(), ['e'], 'choosing again moves the outline');
  assert.deepEqual(errors, []);
});

test('an imported sheet keeps only its class rules, under its own drawing: the page and the other drawing keep their look', { skip }, async () => {
  const { page, errors } = ctx;
  await loadDocument(page, markdown('# A', '',
    ['<svg width="400" height="200" viewBox="0 0 400 200" data-run="import">', rect('a', 40, ' fill="#ccc" class="ok"'),
      '<style>.pic { stroke: #f00 } body { display: none } @import url("data:text/css,p{color:red}");</style>', '</svg>'],
    '', 'text', '', ['<svg width="400" height="200" viewBox="0 0 400 200">', rect('z', 40, ' fill="#ccc" class="ok"'), '</svg>'], ''));
  await openDrawing(page, 0);
  await untilInitialised(page);
  await untilUnlocked(page);
  const look = () => page.evaluate(() => {
    const other = document.querySelector('#preview .svg-view-wrapper[data-svg-index="1"] rect');
    const body = getComputedStyle(document.body);
    return { display: body.display, background: body.backgroundColor, color: getComputedStyle(document.querySelector('#preview')).color,
      other: getComputedStyle(other).fill };
  });
  const pageLook = await look();
  assert.notEqual(pageLook.display, 'none', 'a stored body rule never reaches the page');
  assert.equal(await page.evaluate(() => currentEditingSVG.draw.node.querySelector('style').textContent.replace(/svg:has\([^)]*\) |:not\([^)]*\)/g, '')),
    '.pic { stroke: #f00 }', 'the stored sheet is read through the same filter');

  let notes = [];
  const onDialog = (d) => { notes.push(d.type()); d.accept(); };
  page.on('dialog', onDialog);
  const sheet = ['@import url("data:text/css,body{display:none}");', '.ok { fill: #0000ff !important; }',
    '.pic { fill: url(#g) !important; stroke-width: 4 !important }', 'body { background: #f00 !important; display: none !important; }',
    '@media screen { .ok { fill: #f00 !important } }', '#preview, .x { color: #f00 }', '.y { background-image: url(http://127.0.0.1:9/x.png) }'].join('\n');
  const chooser = page.waitForEvent('filechooser');
  await press(page, BAR, '.svg-css-import-btn');
  await (await chooser).setFiles({ name: 'style.css', mimeType: 'text/css', buffer: Buffer.from(sheet) });
  await settle(page, () => /\.ok \{/.test(getEditorText()));
  await untilUnlocked(page);
  assert.deepEqual(notes, ['confirm'], 'the drawing had rules: overwrite or append is asked');
  const stored = classRules(await sourceText(page));
  assert.equal(stored, '.ok { fill: #0000ff !important; }\n.pic { stroke-width: 4 !important }', 'OK overwrites');
  const canvasStyle = await page.evaluate(() => currentEditingSVG.draw.node.querySelector('style').textContent);
  assert.doesNotMatch(canvasStyle, /@import|@media|url\(|body|#preview/);
  assert.deepEqual(await look(), pageLook, 'the page and the other drawing look as before');
  assert.equal(await page.evaluate(() => getComputedStyle(canvasNode('a')).fill), 'rgb(0, 0, 255)', 'the class shows in its drawing');
  assert.match(await page.evaluate(() => document.getElementById('toast').textContent), /left out/);
  const options = await page.evaluate((b) => Array.from(document.querySelectorAll(`#${b} .svg-css-class-select option`), (o) => o.value), BAR);
  assert.deepEqual(options, ['', 'ok', 'pic']);

  // Cancel appends.
  notes = [];
  page.off('dialog', onDialog);
  const dismiss = (d) => { notes.push(d.type()); d.dismiss(); };
  page.on('dialog', dismiss);
  const again = page.waitForEvent('filechooser');
  await press(page, BAR, '.svg-css-import-btn');
  await (await again).setFiles({ name: 'more.css', mimeType: 'text/css', buffer: Buffer.from('.more { opacity: 0.5 }') });
  await settle(page, () => /\.more \{/.test(getEditorText()));
  assert.equal(classRules(await sourceText(page)), '.ok { fill: #0000ff !important; }\n.pic { stroke-width: 4 !important }\n.more { opacity: 0.5 }');
  page.off('dialog', dismiss);
  assert.deepEqual(notes, ['confirm']);
  assert.deepEqual(errors, []);
});

test('class rules keep out of the animation model\'s style element; the export offers them as style.css', { skip }, async () => {
  const { page, errors } = ctx;
  const ANIMATION = '.anim-paused { animation-play-state: paused !important; }';
  await openWith(page, [`<defs><style id="svg-animations">${ANIMATION}</style></defs>`, rect('a', 40)]);
  const animationText = () => page.evaluate(() => currentEditingSVG.draw.node.querySelector('style#svg-animations').textContent);
  assert.equal(await animationText(), ANIMATION);
  const options = () => page.evaluate((b) => Array.from(document.querySelectorAll(`#${b} .svg-css-class-select option`), (o) => o.value), BAR);
  assert.deepEqual(await options(), [''], 'the animation classes are no class rules');

  const notes = [];
  const onDialog = (d) => { notes.push(d.type() + ': ' + d.message()); d.accept(); };
  page.on('dialog', onDialog);
  await press(page, BAR, '.svg-css-export-btn');
  assert.deepEqual(notes, ['alert: No style to save.']);

  const chooser = page.waitForEvent('filechooser');
  await press(page, BAR, '.svg-css-import-btn');
  await (await chooser).setFiles({ name: 'k.css', mimeType: 'text/css', buffer: Buffer.from('.k { fill: #f00 !important }') });
  await settle(page, () => /\.k \{/.test(getEditorText()));
  await untilUnlocked(page);
  assert.equal(notes.length, 1, 'no question: the drawing had no class rules');
  assert.equal(await animationText(), ANIMATION, 'the animation rules stay as they were');
  const stored = await sourceText(page);
  assert.match(stored, /<style id="svg-animations">\s*\.anim-paused \{ animation-play-state: paused !important; \}\s*<\/style>\s*<style type="text\/css">\s*\.k \{ fill: #f00 !important \}\s*<\/style>/);
  assert.deepEqual(await options(), ['', 'k']);

  const download = page.waitForEvent('download');
  await press(page, BAR, '.svg-css-export-btn');
  const file = await download;
  assert.equal(file.suggestedFilename(), 'style.css');
  const chunks = [];
  for await (const chunk of await file.createReadStream()) chunks.push(chunk);
  assert.equal(Buffer.concat(chunks).toString('utf8'), '.k { fill: #f00 !important }');
  page.off('dialog', onDialog);
  assert.deepEqual(errors, []);
});
