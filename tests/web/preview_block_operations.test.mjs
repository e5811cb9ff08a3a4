// The preview's block operations on the application page: deleting selected
// blocks (one undo step, blank lines kept), copying without the lines between
// blocks, pasting after a last line without a line break and before the upper
// of two items, a pasted block kept apart from its neighbours, an image pasted
// at the paste position, rich text pasted into an edited block as plain text,
// heading levels and list indents from the keys (a sub-list going with its
// item, also for "/"), moving and merging through PreviewInlineEdit, and
// resizing, shifting and dragging a selected image with the pointer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';

let page;
// Wide enough for the preview to be shown at its own size: pointer lengths are preview lengths here.
const { skip } = useSplitAppPage((b) => ({ timeout: 90000, viewport: { width: 2000, height: 800 },
    setup: (context) => context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: b.url }) }), (opened) => { page = opened; });

// A fresh document with a fresh history, rendered, nothing focused.
async function load(text) {
  await page.evaluate(async (doc) => {
    if (PreviewInlineEdit.isEditing) PreviewInlineEdit.cleanup();
    PreviewInlineEdit.clearSelection();
    PreviewInlineEdit.restoreFocusLine = null;
    // An earlier document's relative images leave the folder banner, which the
    // pointer tests' coordinates do not expect above the blocks.
    document.querySelectorAll('.image-access-warning-container').forEach((banner) => banner.remove());
    resetEditor(doc);
    await render(true);
    // An earlier undo's cursor follow would focus a block of the new document.
    clearTimeout(window._previewFocusFromEditorTimer);
    clearTimeout(debounceTimer);
    PreviewInlineEdit.clearSelection();
    document.getElementById('toast').textContent = '';
  }, text);
  await settle(page, () => !window._previewFocusingSuppressed);
}

const source = () => page.evaluate(() => getEditorText());
const block = (line) => `#preview [data-line="${line}"]`;
// Waits for the task chain and the render it started.
const idle = () => page.evaluate(async () => { await PreviewInlineEdit.activePromise; await render(); });

test('three selected paragraphs are deleted in one undo step; the blank lines stay', { skip }, async () => {
  await load('# T\n\npara 3\n\npara 5\n\npara 7\n\nend 9\n');
  await page.click(block(3));
  await page.keyboard.press('Shift+ArrowDown');
  await page.keyboard.press('Shift+ArrowDown');
  await page.keyboard.press('Delete');
  await idle();
  assert.equal(await source(), '# T\n\n\n\n\nend 9\n');
  assert.equal(await page.evaluate(() => PreviewInlineEdit.focusedElement && PreviewInlineEdit.focusedElement.textContent), 'end 9',
    'the focus goes to the first block at or after the first deleted line');
  await page.evaluate(() => execUndo());
  assert.equal(await source(), '# T\n\npara 3\n\npara 5\n\npara 7\n\nend 9\n', 'one undo restores all three');

  // A list item goes with its sub-list; with a table cell being edited nothing is deleted.
  await load('- a\n- b\n  - b1\n- c\n');
  await page.click(block(2) + ' .li-text-wrapper');
  await page.keyboard.press('Delete');
  await idle();
  assert.equal(await source(), '- a\n- c\n');
  const kept = await page.evaluate(async () => {
    window.isTableEditing = () => true;
    try {
      await PreviewInlineEdit.deleteBlock(document.querySelector('#preview li'));
    } finally { delete window.isTableEditing; }
    return getEditorText();
  });
  assert.equal(kept, '- a\n- c\n');
});

test('a copy holds the blocks\' lines without the lines between them; a cut deletes only after the copy', { skip }, async () => {
  await load('# Head\n\npara 3\n\nother\n');
  await page.click(block(1));
  await page.keyboard.press('Shift+ArrowDown');
  await page.keyboard.press('Control+c');
  await settle(page, () => document.getElementById('toast').textContent !== '');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '# Head\npara 3\n');

  const refused = await page.evaluate(async () => {
    const clip = Object.getOwnPropertyDescriptor(Navigator.prototype, 'clipboard');
    Object.defineProperty(navigator, 'clipboard', { configurable: true,
      value: { writeText: () => Promise.reject(new Error('denied')) } });
    try {
      return await PreviewInlineEdit.cutSelectedBlocks();
    } finally {
      delete navigator.clipboard;
      if (!navigator.clipboard) Object.defineProperty(Navigator.prototype, 'clipboard', clip);
    }
  });
  await idle();
  assert.equal(refused, false);
  assert.equal(await source(), '# Head\n\npara 3\n\nother\n', 'a refused copy cuts nothing');
  assert.ok(await page.evaluate(() => document.getElementById('toast').textContent.length > 0));
});

test('pastes: after a last line without a line break, before the upper of two items, an image at the position', { skip }, async () => {
  await load('first\n\nlast');
  await page.click(block(3));
  await page.evaluate(() => PreviewInlineEdit.pasteBlocks('pasted one\npasted two'));
  await idle();
  assert.equal(await source(), 'first\n\nlast\n\npasted one\npasted two\n');
  assert.equal(await page.evaluate(() => PreviewInlineEdit.focusedLineIndex), 5);
  await page.evaluate(() => execUndo());
  assert.equal(await source(), 'first\n\nlast', 'one undo step');

  await load('- one\n- two\n- three\n');
  await page.evaluate(() => { AppState.config.previewPastePosition = 'before'; });
  try {
    await page.click(block(3) + ' .li-text-wrapper');
    await page.keyboard.press('Shift+ArrowUp');
    // The engine's paste event with text: pasted through pasteBlocks.
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', '- new');
      document.getElementById('preview').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
    });
    await idle();
    assert.equal(await source(), '- one\n- new\n- two\n- three\n');
  } finally {
    await page.evaluate(() => { AppState.config.previewPastePosition = 'after'; });
  }

  // An image from the clipboard goes through insertImageAsBase64 at the paste position.
  await load('alpha\n\nbeta\n');
  await page.click(block(1));
  const at = await page.evaluate(() => {
    const seen = [];
    const real = window.insertImageAsBase64;
    window.insertImageAsBase64 = (file) => { seen.push([file.name, DOM.editor.selectionStart]); };
    try {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array([137, 80, 78, 71])], 'shot.png', { type: 'image/png' }));
      document.getElementById('preview').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
    } finally { window.insertImageAsBase64 = real; }
    return seen;
  });
  assert.deepEqual(at, [['shot.png', 'alpha\n'.length]]);
  assert.equal(await source(), 'alpha\n\nbeta\n');
});

// Pasted blocks keep apart from their neighbours as moved ones do; list lines stay together.
test('a copied paragraph pasted after another stays a paragraph of its own', { skip }, async () => {
  const CASES = [
    // [document, block copied, block pasted after, source after]
    ['Alpha\n\nBeta\n', 1, 3, 'Alpha\n\nBeta\n\nAlpha\n'],
    ['Alpha\n\nBeta\n\nGamma\n', 5, 1, 'Alpha\n\nGamma\n\nBeta\n\nGamma\n'],
    ['- one\n- two\n', 2, 1, '- one\n- two\n- two\n'],
  ];
  for (const [doc, from, to, want] of CASES) {
    await load(doc);
    await page.click(block(from) + (doc.startsWith('-') ? ' .li-text-wrapper' : ''));
    await page.keyboard.press('Control+c');
    await settle(page, () => /Copied|コピー/.test(document.getElementById('toast').textContent));
    await page.evaluate(() => PreviewInlineEdit.clearSelection());
    await page.click(block(to) + (doc.startsWith('-') ? ' .li-text-wrapper' : ''));
    await page.keyboard.press('Control+v');
    await settle(page, (before) => getEditorText() !== before, doc);
    await idle();
    assert.equal(await source(), want, doc);
  }
});

test('a list item\'s sub-list stays with it: "/" inserts below the sub-list, ArrowRight indents it too', { skip }, async () => {
  await load('- parent\n  - child\n- next\n');
  await page.click(block(1) + ' > .li-text-wrapper');
  await page.keyboard.press('/');
  await page.keyboard.type('h2');
  await page.keyboard.press('Enter');
  await settle(page, () => PreviewInlineEdit.isEditing && !getEditorText().includes('\u200B'));
  assert.equal(await source(), '- parent\n  - child\n\n## \n\n- next\n');
  await page.keyboard.press('Escape');

  await load('- a\n- b\n  - c\n    - d\n- e\n');
  await page.click(block(2) + ' > .li-text-wrapper');
  await page.keyboard.press('ArrowRight');
  await idle();
  assert.equal(await source(), '- a\n  - b\n    - c\n      - d\n- e\n');
  await page.evaluate(() => execUndo());
  assert.equal(await source(), '- a\n- b\n  - c\n    - d\n- e\n', 'one undo step');
});

test('rich text pasted into an edited block goes in as plain text with its line breaks', { skip }, async () => {
  await load('Start\n\nAfter\n');
  await page.evaluate(async () => {
    const html = '<h1 style="color:red">Big</h1><p>one <b>two</b> <a href="https://example.com">link</a></p>';
    await navigator.clipboard.write([new ClipboardItem({
      'text/html': new Blob([html], { type: 'text/html' }),
      'text/plain': new Blob(['Big\none two link'], { type: 'text/plain' }),
    })]);
    const p = document.querySelector('#preview p');
    PreviewInlineEdit.startFocus(p, false);
    PreviewInlineEdit.startEditing(p);
  });
  await settle(page, () => document.activeElement === PreviewInlineEdit.editTargetElement);
  await page.keyboard.type(' ');
  await page.keyboard.press('Control+v');
  assert.equal(await page.evaluate(() => PreviewInlineEdit.editTargetElement.querySelector('h1, p, b, a, [style]')), null,
    'no markup of the clipboard');
  await page.keyboard.press('Control+Enter');
  await settle(page, () => !PreviewInlineEdit.isEditing);
  await idle();
  assert.equal(await source(), 'Start Big  \none two link\n\nAfter\n');
});

test('ArrowLeft and ArrowRight change heading levels and list indents; the focus stays on the line', { skip }, async () => {
  await load('## Two\n\n- a\n- b\n\n1. x\n2. y\n');
  const CASES = [
    // [selector, key, source line after, its line number]
    [block(1), 'ArrowRight', '### Two', 1],
    [block(1), 'ArrowLeft', '## Two', 1],
    [block(4) + ' .li-text-wrapper', 'ArrowRight', '  - b', 4],
    [block(3) + ' .li-text-wrapper', 'ArrowRight', '- a', 3],
    [block(7) + ' .li-text-wrapper', 'ArrowRight', '   2. y', 7],
  ];
  for (const [selector, key, want, line] of CASES) {
    await page.evaluate(() => PreviewInlineEdit.clearSelection()); // a press on the focused block would open it
    await page.click(selector);
    await page.keyboard.press(key);
    await idle();
    assert.equal((await source()).split('\n')[line - 1], want, selector + ' ' + key);
    assert.equal(await page.evaluate(() => PreviewInlineEdit.focusedLineIndex), line);
    assert.equal(await page.evaluate(() => PreviewInlineEdit.isEditing), false);
  }
  await page.evaluate(() => execUndo());
  assert.equal((await source()).split('\n')[6], '2. y', 'each change is one undo step');
});

test('a move and a merge through PreviewInlineEdit are one undo step each', { skip }, async () => {
  await load('para 1\n\npara 3\n\npara 5\n');
  await page.evaluate(async () => { PreviewInlineEdit.processDragAndDrop(5, 5, 1, 1, true); await render(); });
  assert.equal(await source(), 'para 5\n\npara 1\n\npara 3\n\n');
  assert.equal(await page.locator('#preview > p').count(), 3, 'the moved paragraph stays a paragraph of its own');
  await page.evaluate(() => execUndo());
  assert.equal(await source(), 'para 1\n\npara 3\n\npara 5\n');

  await load('![a](a.png)\n\n![b](b.png)\n');
  await page.evaluate(async () => { PreviewInlineEdit.processMergeImages(3, 3, 1, 1); await render(); });
  assert.equal(await page.locator('#preview table img').count(), 2, 'the Markdown images show as images in the table');
  await page.evaluate(() => execUndo());
  assert.equal(await source(), '![a](a.png)\n\n![b](b.png)\n');
});

const PIXEL = 'data:image/svg+xml,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" width="400" height="100"/>');

// A PNG of the given size (Markdown takes only raster data addresses).
const png = (width, height) => page.evaluate(([w, h]) => {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  return canvas.toDataURL('image/png');
}, [width, height]);

async function imageBox(selector = '#preview img') {
  await settle(page, (s) => { const img = document.querySelector(s); return !!img && img.complete && img.getBoundingClientRect().width > 0; }, selector);
  return page.locator(selector).first().boundingBox({ timeout: 15000 });
}

// The selection made again after the write's render: the drag's own wrapper
// stays until that render ends, so the render must be over first.
const reselected = () => settle(page, () => !window._renderPromise && !!document.querySelector('#preview .img-resize-wrapper'));

async function drag(from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 3 });
  await page.mouse.move(to.x, to.y, { steps: 3 });
  await page.mouse.up();
}

test('an image widened by 100 px from 200 writes width 300; a click only selects; a shift writes the margin', { skip }, async () => {
  await load(`intro\n\n<img src="${PIXEL}" width="200" alt="say &quot;hi&quot;">\n\nafter\n`);
  const box = await imageBox();
  await page.mouse.click(box.x + 20, box.y + 20);
  assert.equal(await page.locator('#preview .img-resize-wrapper .img-resize-handle').count(), 4);
  assert.equal(await page.evaluate(() => PreviewInlineEdit.focusedElement), null, 'the press does not focus the block');
  assert.match(await source(), /width="200"/, 'a click writes nothing');

  const handle = await page.locator('#preview .img-resize-handle.se').boundingBox();
  const start = { x: handle.x + handle.width / 2, y: handle.y + handle.height / 2 };
  await drag(start, { x: start.x + 100, y: start.y });
  await settle(page, () => /width="300"/.test(getEditorText()));
  assert.equal((await source()).split('\n')[2], `<img src="${PIXEL}" width="300" alt="say &quot;hi&quot;">`);
  await reselected();
  assert.equal(await page.locator('#preview .img-resize-wrapper').count(), 1, 'the image is selected again');
  await page.evaluate(() => execUndo());
  assert.match(await source(), /width="200"/, 'one undo step');

  // Far to the left stops at 50; a sideways shift writes the margin, and back to 0 no style.
  const PNG = await png(400, 100);
  await load(`![Pic](${PNG})\n`);
  const pic = await imageBox();
  await page.mouse.click(pic.x + 10, pic.y + 10);
  const se = await page.locator('#preview .img-resize-handle.se').boundingBox();
  await drag({ x: se.x + 5, y: se.y + 5 }, { x: se.x - 1000, y: se.y + 5 });
  await settle(page, () => /width="50"/.test(getEditorText()));
  assert.equal(await source(), `<img src="${PNG}" width="50" alt="Pic">\n`);
  await reselected();
  const small = await page.locator('#preview .img-resize-wrapper').boundingBox();
  await drag({ x: small.x + 25, y: small.y + 10 }, { x: small.x + 85, y: small.y + 12 });
  await settle(page, () => /margin-left:60px/.test(getEditorText()));
  assert.equal(await source(), `<img src="${PNG}" width="50" style="margin-left:60px" alt="Pic">\n`);
  await reselected();
  const shifted = await page.locator('#preview .img-resize-wrapper').boundingBox();
  await drag({ x: shifted.x + 25, y: shifted.y + 10 }, { x: shifted.x - 200, y: shifted.y + 12 });
  await settle(page, () => !/style=/.test(getEditorText()));
  assert.equal(await source(), `<img src="${PNG}" width="50" alt="Pic">\n`);
});

test('an image dragged down moves its block; dropped on the middle of another image it merges', { skip }, async () => {
  const one = await png(400, 100);
  const two = await png(300, 100);
  await load(`![one](${one})\n\nmiddle text\n\n![two](${two})\n`);
  const first = await imageBox(`#preview img[alt="one"]`);
  const para = await page.locator(block(3)).boundingBox();
  await drag({ x: first.x + 20, y: first.y + 20 }, { x: first.x + 20, y: para.y + para.height - 1 });
  await settle(page, () => getEditorText().startsWith('\nmiddle'));
  assert.equal(await source(), `\nmiddle text\n\n![one](${one})\n\n![two](${two})\n`);

  await load(`![one](${one})\n\n![two](${two})\n`);
  const a = await imageBox(`#preview img[alt="one"]`);
  const target = await imageBox(`#preview img[alt="two"]`);
  await page.mouse.move(a.x + 20, a.y + 20);
  await page.mouse.down();
  await page.mouse.move(a.x + 20, a.y + 60, { steps: 3 });
  await page.mouse.move(a.x + 20, target.y + target.height / 2, { steps: 3 });
  // The indicator follows the pointer's last move once the page has handled it.
  await page.waitForFunction(() => /dashed/.test(document.getElementById('img-vdrop-indicator')?.style.border || ''),
    null, { timeout: 5000 }).catch(() => {});
  const indicator = await page.evaluate(() => document.getElementById('img-vdrop-indicator').style.border);
  await page.mouse.up();
  assert.match(indicator, /dashed/, 'the middle of an image block shows the merge box');
  // The write comes first, its render after: the preview is read once that render is over.
  await settle(page, () => getEditorText().includes('<table') && !window._renderPromise);
  const text = await source();
  assert.match(text, /<td style="width: 50%;[\s\S]*alt="two"[\s\S]*alt="one"/);
  assert.equal(await page.locator('#preview table img').count(), 2);

  // A third image onto the table (a raw HTML block without lines): the whole table is the target.
  const three = await png(200, 100);
  await load(text.trim() + `\n\n![three](${three})\n`);
  const c = await imageBox(`#preview img[alt="three"]`);
  const cellImage = await imageBox(`#preview table img[alt="two"]`);
  await drag({ x: c.x + 20, y: c.y + 20 }, { x: c.x + 20, y: cellImage.y + cellImage.height / 2 });
  await settle(page, () => (getEditorText().match(/<td /g) || []).length === 3 && !window._renderPromise);
  const merged = await source();
  assert.equal((merged.match(/<table/g) || []).length, 1, 'one table, not a table inside the old one');
  assert.match(merged, /width: 33%;[\s\S]*alt="two"[\s\S]*alt="one"[\s\S]*alt="three"/);
  assert.equal(await page.locator('#preview table img').count(), 3);
});

test('of images with the same address, the one resized is the one written', { skip }, async () => {
  const PNG = await png(200, 50);
  // [document, index of the image resized among the preview's images, the source after]
  const CASES = [
    [`![one](${PNG})\n\n![two](${PNG})\n`, 1, `![one](${PNG})\n\n<img src="${PNG}" width="100" alt="two">\n`],
    [`![one](${PNG})\n\n![two](${PNG}) ![three](${PNG})\n`, 2, `![one](${PNG})\n\n![two](${PNG}) <img src="${PNG}" width="100" alt="three">\n`],
  ];
  for (const [doc, index, want] of CASES) {
    await load(doc);
    await imageBox();
    const pic = await page.locator('#preview img').nth(index).boundingBox();
    await page.mouse.click(pic.x + 10, pic.y + 10);
    const se = await page.locator('#preview .img-resize-handle.se').boundingBox();
    await drag({ x: se.x + 5, y: se.y + 5 }, { x: se.x + 5 - 100, y: se.y + 5 });
    await settle(page, () => /width="100"/.test(getEditorText()));
    assert.equal(await source(), want);
    await reselected();
    assert.equal(await page.evaluate(() => [...document.querySelectorAll('#preview img')].indexOf(document.querySelector('#preview .img-resize-wrapper img'))),
      index, 'the written image is selected again');
  }
});
