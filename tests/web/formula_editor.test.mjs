// The formula editor on the application page: a click on a typeset formula
// opens the math field with the formula's source; closing writes back only that
// formula in its own shape (three-line display, the second formula of a line, a
// price, an escaped dollar or a code span before it), an unchanged close writes
// nothing, a formula the source cannot tell apart is refused; the backslash list
// filters, wraps and inserts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle, untilStarted } from './harness.mjs';
import { openAppPage, hasEditorBundle } from './workspace_page.mjs';

const skip = hasEditorBundle() ? false : 'editor bundle or editor_core.js not built';
let b;
let page;
let errors;
before(async () => {
  if (skip) return;
  b = await startBrowser();
  ({ page, errors } = await openAppPage(b));
  await untilStarted(page);
  await page.evaluate(() => {
    AppState.viewMode = 'split';
    if (Features.has('applyViewMode')) Features.call('applyViewMode');
    else document.querySelector('main.split').classList.remove('editor-only', 'preview-only');
  });
});
after(async () => { await b?.close(); });

async function load(text) {
  await page.evaluate(async (doc) => {
    if (MathInlineEditor.activeMathField) MathInlineEditor.saveAndExit();
    resetEditor(doc);
    await render(true);
    document.getElementById('toast').textContent = '';
  }, text);
}

const source = () => page.evaluate(() => getEditorText());
const undoDepth = () => page.evaluate(() => CM6.undoDepth(editorView.state));

// Clicks formula number `n` of the preview and waits for its field to take the focus.
async function openFormula(n) {
  await page.locator('#preview .katex-html').nth(n).click();
  const opened = await settle(page, () => {
    const field = MathInlineEditor.activeMathField;
    return !!field && field.isConnected && typeof field.getValue === 'function' && document.activeElement === field;
  });
  assert.ok(opened, 'the math field opened and took the focus');
  return page.evaluate(() => MathInlineEditor.activeMathField.getValue('latex'));
}

async function insertAndClose(latex) {
  const before = await source();
  await page.evaluate((tex) => {
    const field = MathInlineEditor.activeMathField;
    field.executeCommand('moveToMathfieldEnd');
    field.executeCommand(['insert', tex]);
  }, latex);
  await page.keyboard.press('Escape');
  await settle(page, (old) => getEditorText() !== old && !MathInlineEditor.activeMathField, before);
}

test('a closed formula is written back in its place and shape only', { skip }, async () => {
  const CASES = [
    ['three-line display formula', 'before\n\n$$\na+b\n$$\n\nafter\n', 0, 'a+b',
      'before\n\n$$\na+b+c\n$$\n\nafter\n'],
    ['display formula on one line', 'x\n\n$$ a $$\n', 0, 'a', 'x\n\n$$ a+c $$\n'],
    ['second formula of a line', 'Line $x$ and $y$ end\n', 1, 'y', 'Line $x$ and $y+c$ end\n'],
    ['price on the line before', 'It costs $5 today.\nThe area is $r$ here.\n', 0, 'r',
      'It costs $5 today.\nThe area is $r+c$ here.\n'],
    ['escaped dollar, price and code span before it', 'Pay \\$3, 4$ or `$q$` for $a$ and $b$.\n', 1, 'b',
      'Pay \\$3, 4$ or `$q$` for $a$ and $b+c$.\n'],
    ['a cell of a table', '| h | i |\n| --- | --- |\n| $u$ | $v$ |\n', 1, 'v', '| h | i |\n| --- | --- |\n| $u$ | $v+c$ |\n'],
    ['a cell of a table with escaped pipes', '| h |\n| --- |\n| $a\\|b$ |\n', 0, 'a|b', '| h |\n| --- |\n| $a\\|b+c$ |\n'],
    ['display formula in a block quote', '> $$\n> a+b\n> $$\n', 0, 'a+b', '> $$\n> a+b+c\n> $$\n'],
    ['display formula in a nested quote', '> > $$\n> > a+b\n> > $$\n\nafter\n', 0, 'a+b',
      '> > $$\n> > a+b+c\n> > $$\n\nafter\n'],
    ['display formula in a list item', '- item\n\n  $$\n  a+b\n  $$\n', 0, 'a+b', '- item\n\n  $$\n  a+b+c\n  $$\n'],
  ];
  for (const [name, text, n, opened, expected] of CASES) {
    await load(text);
    assert.equal(await openFormula(n), opened, name + ': the field holds the formula');
    await insertAndClose('+c');
    assert.equal(await source(), expected, name);
  }
});

test('closing unchanged writes nothing; clicking another formula writes the first and opens it', { skip }, async () => {
  const text = 'Top $z$.\n\nSum $\\frac12 + x$ here.\n';
  await load(text);
  const depth = await undoDepth();
  await openFormula(1);
  await page.keyboard.press('Escape');
  await settle(page, () => !MathInlineEditor.activeMathField);
  assert.equal(await source(), text, 'the field\'s own notation is not written over the source');
  assert.equal(await undoDepth(), depth, 'no undo step');

  await openFormula(1);
  await page.evaluate(() => MathInlineEditor.activeMathField.executeCommand(['insert', 'w']));
  assert.equal(await openFormula(0), 'z');
  assert.match(await source(), /^Top \$z\$\.\n\nSum \$[^$]*w[^$]*\$ here\.\n$/, 'the first formula was written');
  assert.equal(await undoDepth(), depth + 1);
  await page.mouse.click(5, 5); // outside: closes, unchanged, nothing more written
  await settle(page, () => !MathInlineEditor.activeMathField);
  assert.equal(await undoDepth(), depth + 1);
});

test('pipes of a formula in a table cell are written escaped', { skip }, async () => {
  await load('| h | i |\n| --- | --- |\n| $u$ | x |\n');
  await openFormula(0);
  await insertAndClose('+|v|');
  const row = (await source()).split('\n')[2];
  assert.match(row, /^\| \$u\+\\\|v\\\|\$ \| x \|$/, row);
  assert.equal(await page.evaluate(async () => { await render(); return document.querySelectorAll('#preview td').length; }), 2,
    'the row keeps its two cells');
});

test('a formula the source cannot tell apart is refused with a message', { skip }, async () => {
  const text = 'Top $z$ here.\n\nOther $w$ text.\n';
  await load(text);
  // A stale line number: the lines it names hold another formula.
  await page.evaluate(() => document.querySelector('#preview p').setAttribute('data-line', '3'));
  await page.locator('#preview .katex-html').first().click();
  await settle(page, () => document.getElementById('toast').textContent !== '');
  const state = await page.evaluate(() => ({
    open: !!MathInlineEditor.activeMathField,
    overlays: document.querySelectorAll('.math-inline-editor-overlay').length,
    toast: document.getElementById('toast').textContent,
  }));
  assert.deepEqual(state, { open: false, overlays: 0,
    toast: await page.evaluate(() => t('error.formulaNotFound')) });
  assert.equal(await source(), text);
});

test('the overlay: the panel inserts at the selection, the keyboard and the menu keep the formula open', { skip }, async () => {
  await load('Let $q$ be\n');
  // One step in the document's history, which Ctrl+Z in the field must leave alone.
  await page.evaluate(async () => { DOM.editor.replaceRange(10, 10, '.'); await render(true); });
  await openFormula(0);
  const buttons = await page.evaluate(() => Array.from(document.querySelectorAll('.math-toolbar-btn'), (b) => b.textContent));
  assert.equal(buttons.length, 17);
  await page.evaluate(() => MathInlineEditor.activeMathField.executeCommand('moveToMathfieldEnd'));
  await page.locator('.math-toolbar-btn', { hasText: '∞' }).click();
  assert.equal(await page.evaluate(() => MathInlineEditor.activeMathField.getValue('latex')), 'q\\infty');
  assert.equal(await page.evaluate(() => document.activeElement === MathInlineEditor.activeMathField), true);
  // Ctrl+Z in the field undoes the field's edit, not the document's.
  const depth = await undoDepth();
  await page.keyboard.press('Control+z');
  await settle(page, () => MathInlineEditor.activeMathField.getValue('latex') === 'q');
  assert.equal(await page.evaluate(() => MathInlineEditor.activeMathField.getValue('latex')), 'q');
  assert.deepEqual([await source(), await undoDepth()], ['Let $q$ be.\n', depth]);
  await page.locator('.math-toolbar-btn', { hasText: '∞' }).click();

  const keyboardButton = page.locator('.math-header-btn').first();
  await keyboardButton.click();
  await settle(page, () => window.mathVirtualKeyboard.visible && !!document.querySelector('.ML__keyboard .MLK__keycap'));
  assert.match(await keyboardButton.getAttribute('class'), /\bactive\b/);
  await page.locator('.ML__keyboard .MLK__keycap').nth(3).click();
  assert.ok(await page.evaluate(() => !!MathInlineEditor.activeMathField), 'a key of the virtual keyboard keeps it open');
  await keyboardButton.click();
  await settle(page, () => !window.mathVirtualKeyboard.visible);
  assert.doesNotMatch(await keyboardButton.getAttribute('class'), /\bactive\b/);

  await page.locator('.math-header-btn').nth(1).click();
  assert.ok(await settle(page, () => !!MathInlineEditor.activeMathField.shadowRoot.querySelector('.ui-menu-container')),
    'the field\'s own menu opens');
  assert.ok(await page.evaluate(() => !!MathInlineEditor.activeMathField));
  await page.keyboard.press('Escape');
  await settle(page, () => !MathInlineEditor.activeMathField.shadowRoot.querySelector('.ui-menu-container')?.isConnected);
  assert.ok(await page.evaluate(() => !!MathInlineEditor.activeMathField), 'Escape in the menu closes only the menu');
  await page.evaluate(() => MathInlineEditor.saveAndExit());
  assert.match(await source(), /^Let \$q\\infty.*\$ be\.\n$/);
});

const listLabels = () => page.evaluate(() => Array.from(document.querySelectorAll('.math-slash-command-item'))
  .map((li) => (li.querySelector('.math-slash-command-item-label') || li).textContent));
const selectedLabel = () => page.evaluate(() => {
  const li = document.querySelector('.math-slash-command-item.selected .math-slash-command-item-label');
  return li ? li.textContent : null;
});

test('the backslash list filters, wraps and inserts; the backslash never reaches the field', { skip }, async () => {
  await load('Let $q$ be.\n');
  await openFormula(0);
  await page.keyboard.press('Backslash');
  await page.keyboard.type('mat');
  // Every entry whose label or keywords hold the letters, in table order ("summation" holds them too).
  assert.deepEqual(await listLabels(),
    ['\\sum', '\\matrix', '\\pmatrix', '\\bmatrix', '\\mathbb', '\\mathcal', '\\mathbf']);
  assert.equal(await selectedLabel(), '\\sum');
  await page.keyboard.press('ArrowUp');
  assert.equal(await selectedLabel(), '\\mathbf', 'ArrowUp on the first entry wraps to the last');
  await page.keyboard.press('ArrowDown');
  assert.equal(await selectedLabel(), '\\sum');
  await page.keyboard.press('ArrowDown');
  assert.equal(await selectedLabel(), '\\matrix');

  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('zz');
  assert.deepEqual(await listLabels(), ['No matching symbols']);
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => MathSlashCommand.isActive), false);
  assert.equal(await page.evaluate(() => MathInlineEditor.activeMathField.getValue('latex')), 'q');

  await page.keyboard.press('Backslash');
  await page.keyboard.type('fr');
  assert.deepEqual(await listLabels(), ['\\frac{x}{y}']);
  await page.keyboard.press('Enter');
  const value = await page.evaluate(() => MathInlineEditor.activeMathField.getValue('latex'));
  assert.match(value, /^q\\frac\{x\}\{y\}$/);
  assert.ok(!value.includes('\\\\'), 'no backslash typed into the field');
  await page.keyboard.press('Control+Enter');
  await settle(page, () => !MathInlineEditor.activeMathField);
  assert.equal(await source(), 'Let $q\\frac{x}{y}$ be.\n');
  assert.deepEqual(errors, []);
});

test('the list opens below its field, above it near the window bottom, clamped without room; a scroll closes it', { skip }, async () => {
  const places = await page.evaluate(() => {
    const field = { executeCommand() {}, focus() {} };
    const h = window.innerHeight;
    const place = (coords) => {
      MathSlashCommand.showForMathLive(field, coords);
      const r = MathSlashCommand.element.getBoundingClientRect();
      return { top: Math.round(r.top), bottom: Math.round(r.bottom), maxHeight: MathSlashCommand.element.style.maxHeight };
    };
    const below = place({ left: 10, bottom: 100, top: 70 });
    const above = place({ left: 10, bottom: h - 10, top: h - 40 });
    const clamped = place({ left: 10, bottom: h - 10, top: 100 });
    window.dispatchEvent(new Event('scroll'));
    return { h, below, above, clamped, activeAfterScroll: MathSlashCommand.isActive };
  });
  // Wrapping to the last entry scrolls the list itself, which keeps it open.
  const wrapped = await page.evaluate(async () => {
    MathSlashCommand.showForMathLive({ executeCommand() {}, focus() {} }, { left: 10, bottom: 100, top: 70 });
    MathSlashCommand.moveSelection(-1);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const box = MathSlashCommand.element.getBoundingClientRect();
    const last = MathSlashCommand.listElement.lastElementChild.getBoundingClientRect();
    const state = { active: MathSlashCommand.isActive, index: MathSlashCommand.selectedIndex,
      lastInside: last.bottom <= box.bottom + 1 && last.top >= box.top - 1 };
    MathSlashCommand.hide();
    return state;
  });
  assert.deepEqual(wrapped, { active: true, index: 37, lastInside: true });
  assert.equal(places.below.top, 104);
  assert.equal(places.above.bottom, places.h - 44);
  assert.deepEqual([places.clamped.top, places.clamped.maxHeight], [4, '92px']);
  assert.equal(places.activeAfterScroll, false);
});
