// The right-click menu on the application page: the entries each area shows
// (source editor, preview, outline item; none inside the formula editor), the
// menu and its submenus kept inside the window at its right and bottom edges,
// cut as one undo step (and a refused clipboard keeping the text), paste and
// snippet insertion through the submenus, the table of contents, and the
// labels after a language switch.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle, untilStarted } from './harness.mjs';
import { showWithOutline } from './workspace_page.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

async function openApp(viewport) {
  const opened = await b.openPage({
    timeout: 90000, viewport,
    setup: (context) => context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: b.url }),
  });
  await untilStarted(opened.page);
  return opened;
}

const showDocument = showWithOutline;

// The top-level rows shown: their ids, "sep" for the unnamed separator.
const shownRows = (page) => page.evaluate(() => {
  const menu = document.getElementById('custom-context-menu');
  if (!menu.classList.contains('visible')) return null;
  return [...menu.children].filter((el) => getComputedStyle(el).display !== 'none').map((el) => el.id || 'sep');
});

const select = (page, from, to) => page.evaluate(([a, z]) => {
  editorView.dispatch({ selection: { anchor: a, head: z } });
}, [from, to]);

// Hovers each submenu parent of `labels` in turn and clicks the last one.
async function choose(page, labels) {
  for (const [i, text] of labels.entries()) {
    const found = await page.evaluate(([t, depth]) => {
      document.querySelectorAll('[data-test-pick]').forEach((el) => el.removeAttribute('data-test-pick'));
      const menu = document.getElementById('custom-context-menu');
      const rows = [...menu.querySelectorAll('.context-menu-item')].filter((el) =>
        el.firstChild.textContent === t && el.offsetParent !== null
        && Number(el.parentElement.dataset.nestLevel || 0) === depth);
      if (rows[0]) rows[0].setAttribute('data-test-pick', '');
      return rows.length;
    }, [text, i]);
    assert.ok(found, `menu entry "${text}" is shown`);
    if (i < labels.length - 1) await page.hover('[data-test-pick]');
    else await page.click('[data-test-pick]');
  }
}

const editorText = (page) => page.evaluate(() => getEditorText());
const rightClickEditor = (page) => page.click('.cm-content', { button: 'right', position: { x: 40, y: 5 } });

const EDITOR_ROWS = ['menu-cut', 'menu-paste', 'menu-delete-selection', 'menu-sep-editor', 'menu-copy', 'menu-insert',
  'menu-renumber-headings'];
const PREVIEW_ROWS = ['menu-paste', 'menu-copy', 'menu-insert', 'menu-renumber-headings', 'sep', 'menu-delete'];

test('each area shows its own entries; the formula editor and the toolbar keep the engine menu', async () => {
  const { page, context, errors } = await openApp();
  try {
    await showDocument(page, '# Title\n\n## Part\n\nSome paragraph text.\n');
    await page.click('#outline-content .outline-item[title="Part"]', { button: 'right' });
    assert.deepEqual(await shownRows(page), ['menu-renumber-this-heading'], 'outline item');
    await rightClickEditor(page);
    assert.deepEqual(await shownRows(page), EDITOR_ROWS, 'source editor after the outline');
    await page.click('#preview p', { button: 'right' });
    assert.deepEqual(await shownRows(page), PREVIEW_ROWS, 'preview');
    assert.equal(await page.evaluate(() => PreviewInlineEdit.focusedElement?.tagName), 'P', 'the block takes the focus');
    await page.mouse.click(5, 400);
    assert.equal(await shownRows(page), null, 'a click outside closes the menu');
    const untouched = await page.evaluate(() => {
      const overlay = document.createElement('div');
      overlay.className = 'math-inline-editor-overlay';
      overlay.innerHTML = '<span>x</span>';
      document.getElementById('preview').appendChild(overlay);
      const fire = (el) => {
        const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 50, clientY: 50 });
        el.dispatchEvent(e);
        return { prevented: e.defaultPrevented, shown: document.getElementById('custom-context-menu').classList.contains('visible') };
      };
      return [fire(overlay.firstChild), fire(document.querySelector('header') || document.body)];
    });
    assert.deepEqual(untouched, [{ prevented: false, shown: false }, { prevented: false, shown: false }]);
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('the menu and its submenus stay inside a small window at its right and bottom edges', async () => {
  const { page, context, errors } = await openApp({ width: 700, height: 500 });
  try {
    const opened = (x, y) => page.evaluate(([cx, cy]) => {
      const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: cx, clientY: cy });
      document.querySelector('.cm-content').dispatchEvent(e);
      const r = document.getElementById('custom-context-menu').getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    }, [x, y]);
    const near = await opened(30, 40);
    assert.deepEqual([near.left, near.top], [30, 40], 'room enough: at the pointer');
    const corner = await opened(690, 490);
    assert.ok(corner.right <= 690 && corner.bottom <= 490, 'flipped to the left of and above the pointer');
    assert.ok(corner.left >= 10 && corner.top >= 10);
    await page.hover('#menu-insert');
    await page.hover('#menu-insert .context-menu-submenu > .has-submenu:nth-child(6)');
    const boxes = await page.evaluate(() => [...document.querySelectorAll('#menu-insert .context-menu-submenu')]
      .filter((el) => el.offsetParent !== null).map((el) => {
        const r = el.getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, level: el.dataset.nestLevel };
      }));
    assert.deepEqual(boxes.map((x) => x.level), ['1', '2']);
    for (const box of boxes) {
      assert.ok(box.left >= 0 && box.right <= 700 && box.top >= 0 && box.bottom <= 500, JSON.stringify(box));
    }
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('cut is one undo step; a refused clipboard keeps the text; paste and a table snippet go in at the caret', async () => {
  const { page, context, errors } = await openApp();
  try {
    await showDocument(page, '# T\n\nxabcx\n');
    await rightClickEditor(page);
    await select(page, 6, 9);
    await page.click('#menu-cut');
    await settle(page, () => getEditorText() === '# T\n\nxx\n');
    assert.equal(await editorText(page), '# T\n\nxx\n');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'abc');
    await page.evaluate(() => execUndo());
    assert.equal(await editorText(page), '# T\n\nxabcx\n', 'one undo brings the text back');

    await rightClickEditor(page);
    await select(page, 5, 5);
    await page.click('#menu-paste');
    await settle(page, () => getEditorText() === '# T\n\nabcxabcx\n');
    assert.equal(await editorText(page), '# T\n\nabcxabcx\n');

    await page.evaluate(() => { navigator.clipboard.writeText = () => Promise.reject(new Error('refused')); });
    await rightClickEditor(page);
    await select(page, 5, 8);
    await page.click('#menu-cut');
    await settle(page, () => /Cut failed|切り取りに失敗/.test(document.body.textContent));
    assert.match(await page.evaluate(() => document.body.textContent), /Cut failed|切り取りに失敗/);
    assert.equal(await editorText(page), '# T\n\nabcxabcx\n', 'the text stays');

    await page.evaluate(() => setEditorText('ab'));
    await rightClickEditor(page);
    await select(page, 2, 2);
    await page.click('#menu-delete-selection');
    assert.equal(await editorText(page), 'ab', 'delete at the very end does nothing');

    await rightClickEditor(page);
    await select(page, 1, 1);
    await choose(page, ['挿入', '表', '3列']);
    assert.equal(await editorText(page),
      'a\n\n| Header 1 | Header 2 | Header 3 |\n| --- | --- | --- |\n| Cell 1 | Cell 2 | Cell 3 |b');
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('after a language switch the rebuilt menu speaks English; TOC, heading and renumbering entries work', async () => {
  const { page, context, errors } = await openApp();
  try {
    await showDocument(page, '# Intro\n\nFirst paragraph.\n\n## Intro\n\nend\n');
    await page.evaluate(() => { I18n.setLang('en'); rebuildContextMenu(); });
    await rightClickEditor(page);
    const labels = await page.evaluate(() => ({
      count: document.querySelectorAll('#custom-context-menu').length,
      rows: ['menu-cut', 'menu-copy', 'menu-insert', 'menu-renumber-headings']
        .map((id) => document.querySelector('#' + id + ' > span').textContent),
    }));
    assert.deepEqual(labels, { count: 1, rows: ['Cut', 'Copy', 'Insert', 'Renumber Headings'] });
    await select(page, 0, 0);
    await choose(page, ['Insert', 'Table of Contents', 'All']);
    const text = await editorText(page);
    assert.ok(text.startsWith('- [Intro](#intro)\n  - [Intro](#intro-1)\n# Intro'), JSON.stringify(text));

    await page.evaluate(async (t) => { setEditorText(t); await render(true); }, '# Intro\n\nFirst paragraph.\n\nend\n');
    await page.click('#preview p', { button: 'right' });
    await choose(page, ['Insert', 'Heading', 'Heading 2']);
    // The pressed block is focused: the heading goes in below it as a block of its own and opens for editing.
    await settle(page, () => PreviewInlineEdit.isEditing && !getEditorText().includes('\u200B'));
    assert.equal(await editorText(page), '# Intro\n\nFirst paragraph.\n\n## \n\nend\n');
    assert.equal(await page.evaluate(() => PreviewInlineEdit.editTargetElement.tagName), 'H2');
    await page.keyboard.press('Escape');

    await showDocument(page, '# A\n\n## B\n\n### C\n\n### D\n\n## E\n\n### F\n');
    page.once('dialog', (d) => d.accept());
    await page.click('#outline-content .outline-item[title="B"]', { button: 'right' });
    await choose(page, ['Renumber this heading', '1., 1.1.']);
    await settle(page, () => getEditorText().includes('### 1.1. C'));
    assert.equal(await editorText(page), '# A\n\n## B\n\n### 1.1. C\n\n### 1.2. D\n\n## E\n\n### F\n');
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});
