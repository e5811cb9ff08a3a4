// Slash menus on the application page: filtering and insertion in the source
// editor (the "/" and "；" triggers, Enter and Tab, the table of contents with
// the preview's heading ids), and the preview's menu: focus-mode insertion
// below a block, choices applied while a block is edited (line formats,
// independent blocks, the tail of an empty document), and the zero-width
// space of a new block, which never stays in the source once its edit ends.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';

let page;
const { skip } = useSplitAppPage({}, async (opened) => {
  page = opened;
  await page.evaluate(() => {
    I18n.setLang('en');
  });
});

const source = () => page.evaluate(() => getEditorText());
const menuOf = (name) => page.evaluate((n) => {
  const menu = window[n];
  return { active: menu.isActive, labels: menu.isActive ? menu.filteredItems.map((i) => i.label) : [] };
}, name);

async function load(text) {
  await page.evaluate(async (doc) => {
    SlashCommandEditor.hide();
    SlashCommandPreview.hide();
    if (PreviewInlineEdit.isEditing) PreviewInlineEdit.cleanup();
    PreviewInlineEdit.clearSelection();
    PreviewInlineEdit.pendingActionType = null;
    resetEditor(doc);
    await render(true);
  }, text);
}

// ---- the source editor's menu ----

// The caret at the end of the editor's text, the editor focused.
async function editorAtEnd() {
  await page.evaluate(() => {
    const view = Page.editorView();
    view.focus();
    view.dispatch({ selection: { anchor: view.state.doc.length } });
  });
}

async function typeInEditor(text) {
  for (const ch of text) {
    await page.keyboard.type(ch);
    // The menu opens 10 ms after the trigger and refilters 5 ms after each change.
    await page.evaluate(() => new Promise((r) => setTimeout(r, 20)));
  }
}

test('the editor menu filters by label and keyword, and closes when nothing matches', { skip }, async () => {
  const cases = [
    ['/h2', ['Heading 2']],
    ['/table', ['2 Columns', '3 Columns']],
    ['/tablez', []],
  ];
  for (const [typed, labels] of cases) {
    await load('Intro\n');
    await editorAtEnd();
    await typeInEditor(' ' + typed);
    assert.deepEqual(await menuOf('SlashCommandEditor'), { active: labels.length > 0, labels }, typed);
    if (!labels.length) assert.equal(await source(), 'Intro\n ' + typed, 'the typed text stays');
  }
});

test('Enter and Tab insert the chosen item in place of the trigger; "；" opens the menu too', { skip }, async () => {
  for (const [trigger, key] of [['/', 'Enter'], ['/', 'Tab'], ['；', 'Enter']]) {
    await load('');
    await editorAtEnd();
    if (trigger === '；') {
      await page.keyboard.insertText('；');
      await settle(page, () => SlashCommandEditor.isActive);
      await typeInEditor('h2');
    } else {
      await typeInEditor(trigger + 'h2');
    }
    assert.deepEqual(await menuOf('SlashCommandEditor'), { active: true, labels: ['Heading 2'] }, trigger + key);
    await page.keyboard.press(key);
    assert.equal(await source(), '## ', trigger + key);
    assert.equal(await page.evaluate(() => SlashCommandEditor.isActive), false);
  }
});

test('a space or Escape closes the editor menu and leaves the typed text', { skip }, async () => {
  for (const [key, text] of [['Space', '/ '], ['Escape', '/']]) {
    await load('');
    await editorAtEnd();
    await typeInEditor('/');
    assert.equal(await page.evaluate(() => SlashCommandEditor.isActive), true);
    await page.keyboard.press(key);
    await page.evaluate(() => new Promise((r) => setTimeout(r, 20)));
    assert.equal(await page.evaluate(() => SlashCommandEditor.isActive), false, key);
    assert.equal(await source(), text, key);
  }
});

test('the table of contents links to the ids the preview gives the headings', { skip }, async () => {
  await load('# A\n\n## B\n\n## B\n\n## Ünïcode & Co.\n\n');
  await editorAtEnd();
  await typeInEditor('/toc');
  assert.deepEqual(await menuOf('SlashCommandEditor'), { active: true, labels: ['All', 'Up to Level 2'] });
  await page.keyboard.press('Enter');
  const text = await source();
  const toc = text.slice(text.indexOf('\n- ') + 1);
  const anchors = [...toc.matchAll(/\]\(#([^)]*)\)/g)].map((m) => m[1]);
  assert.equal(toc.split('\n')[0], '- [A](#a)');
  assert.match(toc, /^- \[A\]\(#a\)\n {2}- \[B\]\(#b\)\n {2}- \[B\]\(#b-1\)\n {2}- \[Ünïcode & Co\.\]\(#[^)]+\)\n$/);
  await page.evaluate(() => render(true));
  const ids = await page.evaluate(() => [...document.querySelectorAll('#preview h1, #preview h2')].map((h) => h.id));
  assert.deepEqual(anchors, ids);
});

// ---- the preview's menu ----

async function focusBlock(selector) {
  await page.evaluate((sel) => {
    PreviewInlineEdit._logicalFocus = 'preview';
    PreviewInlineEdit.startFocus(document.querySelector('#preview ' + sel), false);
    document.activeElement?.blur();
  }, selector);
}

// Opens a block for editing with the caret after `offset` characters of its
// first text node (at its end without an offset).
async function edit(selector, offset) {
  await page.evaluate(async ({ sel, offset }) => {
    const block = document.querySelector('#preview ' + sel);
    PreviewInlineEdit.startFocus(block, false);
    PreviewInlineEdit.startEditing(block);
    await new Promise((r) => setTimeout(r, 0));
    if (offset === undefined) return;
    const node = document.createTreeWalker(PreviewInlineEdit.editTargetElement, NodeFilter.SHOW_TEXT).nextNode();
    const range = document.createRange();
    range.setStart(node, offset);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  }, { sel: selector, offset });
}

// Records the range writes of the source (the text each one puts in).
const recordWrites = () => page.evaluate(() => {
  const write = updateEditorRange;
  window.__slashWrites = [];
  window.updateEditorRange = (from, to, text) => { window.__slashWrites.push(text); return write(from, to, text); };
  window.__slashRestore = () => { window.updateEditorRange = write; };
});
const writes = () => page.evaluate(() => { window.__slashRestore(); return window.__slashWrites; });

// Waits for a written choice: its render done and the new block opened (or not).
const untilWritten = (before) => settle(page, (text) => getEditorText() !== text && !PreviewInlineEdit.isSlashCommandExecuting, before);
const untilEditing = () => settle(page, () => PreviewInlineEdit.isEditing && !!PreviewInlineEdit.editTargetElement);

test('"/" in focus mode and Heading 2 insert "## " below the paragraph and open it', { skip }, async () => {
  await load('Para\n');
  await focusBlock('p');
  await page.keyboard.press('/');
  assert.equal(await page.evaluate(() => SlashCommandPreview.isActive), true);
  await page.keyboard.type('h2');
  assert.deepEqual(await menuOf('SlashCommandPreview'), { active: true, labels: ['Heading 2'] });
  await recordWrites();
  await page.keyboard.press('Enter');
  await untilWritten('Para\n');
  await untilEditing();
  assert.deepEqual(await writes(), ['\n## \u200B'], 'the new heading is written with its zero-width space');
  assert.equal(await page.evaluate(() => PreviewInlineEdit.editTargetElement.tagName), 'H2');
  assert.equal(await source(), 'Para\n\n## ', 'and loses it once open for editing');
});

// What an edit of a new heading leaves in the source, by how it is left.
test('a new block leaves no zero-width space in the source, however its edit ends', { skip }, async () => {
  const ways = [
    ['Escape', async () => { await page.keyboard.press('Escape'); }, 'Para\n\n## '],
    ['typed and saved', async () => { await page.keyboard.type('Title'); await page.keyboard.press('Control+Enter'); },
      'Para\n\n## Title'],
    ['clicked away', async () => { await page.mouse.click(5, 5); }, 'Para\n\n## '],
  ];
  for (const [way, leave, expected] of ways) {
    await load('Para\n');
    await focusBlock('p');
    await page.keyboard.press('/');
    await page.keyboard.type('h2');
    await page.keyboard.press('Enter');
    await untilWritten('Para\n');
    await untilEditing();
    await leave();
    await settle(page, (want) => !PreviewInlineEdit.isEditing && getEditorText() === want, expected);
    assert.equal(await source(), expected, way);
  }
});

test('Tab is passed on by the preview menu; Enter there applies the choice', { skip }, async () => {
  await load('First words\n');
  await edit('p');
  await page.keyboard.type(' /h2');
  assert.deepEqual(await menuOf('SlashCommandPreview'), { active: true, labels: ['Heading 2'] });
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => SlashCommandPreview.isActive && PreviewInlineEdit.isEditing), true);
  assert.equal(await source(), 'First words\n');
  await page.keyboard.press('Enter');
  await untilWritten('First words\n');
  assert.equal(await source(), '## First words\n');
});

test('choices applied while a block is edited', { skip }, async () => {
  const table = '| Header 1 | Header 2 |\n| --- | --- |\n| Cell 1 | Cell 2 |';
  const cases = [
    // [document, block, caret offset, typed, expected source (blank runs squeezed), a block opens for editing]
    ['Alpha beta\n', 'p', 6, '/table', 'Alpha \n\n' + table + '\n\nbeta\n', false],
    ['## Title\n', 'h2', undefined, ' /bullet', '* Title\n', true],
    ['', '.dummy-tail-block', undefined, '/h2', '\n\n## ', true],
    ['Text\n', 'p', undefined, ' /image', 'Text ![画像タイトル](image.png)\n', true],
  ];
  for (const [doc, selector, offset, typed, expected, opens] of cases) {
    await load(doc);
    await edit(selector, offset);
    await page.keyboard.type(typed);
    assert.equal(await page.evaluate(() => SlashCommandPreview.isActive), true, typed);
    await recordWrites();
    await page.keyboard.press('Enter');
    await untilWritten(doc);
    const written = (await writes()).join('');
    // A new empty heading is written with a zero-width space, which it loses once open for editing.
    if (expected.endsWith('## ')) {
      assert.equal(written, expected + '\u200B', typed);
      await settle(page, (want) => getEditorText() === want, expected);
    }
    assert.equal((await source()).replace(/\n{3,}/g, '\n\n'), expected, typed);
    // The block a choice opens opens a little after the render: the next case
    // starts once it is open, so that its opening cannot land in that case.
    if (opens) assert.equal(await untilEditing(), true, typed + ' opens a block');
  }
});

// What a choice leaves of the block's own text: the source's forms, as written.
test('choices applied while a block is edited keep the source\'s forms of the block', { skip }, async () => {
  const table = '| Header 1 | Header 2 |\n| --- | --- |\n| Cell 1 | Cell 2 |';
  const refs = '\n\n[g]: https://example.com/g\n';
  const cases = [
    // [document, block, caret offset, typed, expected source (blank runs squeezed), a block opens for editing]
    ['Read [the guide][g] now' + refs, 'p', undefined, ' /h2', '## Read [the guide][g] now' + refs, true],
    ['Good :smile: day&nbsp;one <https://example.com>\n', 'p', 5, '/table',
      'Good \n\n' + table + '\n\n:smile: day&nbsp;one <https://example.com>\n', false],
    ['Some _soft_ \\*words\\*\n', 'p', undefined, ' /image', 'Some _soft_ \\*words\\* ![画像タイトル](image.png)\n', true],
    ['- [ ] Task [the guide][g] :smile:' + refs, 'li .li-text-wrapper', undefined, ' /h3', '### Task [the guide][g] :smile:' + refs, true],
  ];
  for (const [doc, selector, offset, typed, expected, opens] of cases) {
    await load(doc);
    await edit(selector, offset);
    await page.keyboard.type(typed);
    assert.equal(await page.evaluate(() => SlashCommandPreview.isActive), true, typed);
    await page.keyboard.press('Enter');
    await untilWritten(doc);
    assert.equal((await source()).replace(/\n{3,}/g, '\n\n'), expected, doc);
    if (opens) assert.equal(await untilEditing(), true, typed + ' opens a block');
  }
});

test('a table chosen in the middle of a paragraph splits it around the table', { skip }, async () => {
  await load('Alpha beta\n');
  await edit('p', 6);
  await page.keyboard.type('/table');
  await page.keyboard.press('Enter');
  await untilWritten('Alpha beta\n');
  await page.evaluate(() => render(true));
  const shape = await page.evaluate(() => [...document.querySelectorAll('#preview > p, #preview > table, #preview > .table-wrapper')]
    .map((el) => el.tagName === 'P' ? el.textContent.trim() : 'TABLE'));
  assert.deepEqual(shape.filter((s) => s), ['Alpha', 'TABLE', 'beta']);
});

test('an empty paragraph inserted between two paragraphs is a block of its own, its source without the space', { skip }, async () => {
  await load('One\n\nTwo\n');
  await focusBlock('p');
  await page.evaluate(() => PreviewInlineEdit.insertTextBlock(document.querySelector('#preview p')));
  await untilEditing();
  // While the new block is typed, a save of the document would write no zero-width space.
  assert.equal(await source(), 'One\n\n\n\nTwo\n');
  await page.keyboard.type('Middle');
  await page.keyboard.press('Control+Enter');
  await settle(page, () => !PreviewInlineEdit.isEditing && /Middle/.test(getEditorText()));
  assert.equal((await source()).replace(/\n{3,}/g, '\n\n'), 'One\n\nMiddle\n\nTwo\n');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#preview > p')].map((p) => p.textContent)),
    ['One', 'Middle', 'Two']);
});

test('the popup: one shared style, below its anchor, above it near the window bottom', { skip }, async () => {
  await load('Para\n');
  const placed = await page.evaluate(() => {
    const menu = SlashCommandPreview;
    const top = () => parseFloat(menu.element.style.top);
    menu.show(40, 100);
    const below = top();
    const css = getComputedStyle(menu.element);
    const entry = getComputedStyle(menu.listElement.querySelector('li.is-selected'));
    const icon = getComputedStyle(menu.listElement.querySelector('.slash-command-icon'));
    const styles = {
      popup: [css.backgroundColor, css.borderTopColor, css.borderTopWidth, css.borderTopLeftRadius, css.color, css.fontSize,
        css.maxHeight, css.minWidth, css.zIndex, css.position],
      selected: [entry.backgroundColor, entry.color, entry.paddingTop, entry.paddingLeft],
      icon: [icon.color, icon.fontSize, icon.width, icon.marginRight, menu.listElement.querySelector('.slash-command-icon').textContent] };
    menu.show(40, innerHeight - 30);
    const flipped = { top: top(), bottom: menu.element.getBoundingClientRect().bottom };
    menu.hide();
    SlashCommandEditor.show(Page.editorView(), 0);
    SlashCommandEditor.hide();
    return { below, flipped, height: innerHeight, styles: document.querySelectorAll('#slash-command-preview-style').length,
      ...styles };
  });
  assert.equal(placed.below, 120);
  assert.ok(placed.flipped.top < placed.height - 30 && placed.flipped.bottom <= placed.height - 30 - 10 + 1, JSON.stringify(placed.flipped));
  assert.equal(placed.styles, 1);
  assert.deepEqual(placed.popup, ['rgb(40, 44, 52)', 'rgb(24, 26, 31)', '1px', '4px', 'rgb(171, 178, 191)', '13px', '250px',
    '200px', '9999', 'absolute']);
  assert.deepEqual(placed.selected, ['rgb(44, 49, 58)', 'rgb(255, 255, 255)', '4px', '8px']);
  assert.deepEqual(placed.icon, ['rgb(198, 120, 221)', '11px', '14px', '8px', 'B']);
});

test('in an edited block the trigger must begin a word; a click on an entry applies it', { skip }, async () => {
  await load('Some words\n');
  await edit('p');
  await page.keyboard.type('/h2');
  assert.equal(await page.evaluate(() => SlashCommandPreview.isActive), false, 'inside a word');
  await page.keyboard.type(' ；h3');
  assert.deepEqual(await menuOf('SlashCommandPreview'), { active: true, labels: ['Heading 3'] });
  await page.click('.slash-command-preview li.is-selected:visible');
  await untilWritten('Some words\n');
  assert.equal(await source(), '### Some words/h2\n');
});
