// The preview in a pane narrower than its width, on the application page: it
// keeps its layout width and is shown scaled to fit, so nothing is cut off;
// a real click puts the caret on the character under the pointer, scroll sync
// lines both panes up in both directions, an image handle dragged on screen
// sizes the image by the preview's own pixels, the drop line of a dragged
// block sits where the block is shown, and a shape dragged on an open drawing
// follows the pointer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { settle as settleOr } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';
import { RECT, openWith, drag, rectOf } from './drawing_gesture_page.mjs';

// Waits for the condition; fails the test when it never holds.
async function settle(page, predicate, arg, options) {
  assert.ok(await settleOr(page, predicate, arg, options), 'timed out waiting for ' + String(predicate).slice(0, 120));
  return true;
}

const opened = useSplitAppPage({ viewport: { width: 1200, height: 800 } });
const { skip } = opened;

// A 40 by 20 PNG.
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAACgAAAAUCAIAAABwJOjsAAAAKUlEQVR4nO3NQQ0AAAgDoNm/9GZAb4ICtKdtEtn1AAAAAAAAAAAAAACAIxsEAAGhyqzzAAAAAElFTkSuQmCC';
const PARAGRAPH = 'Alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar papa quebec romeo sierra tango.';
const DOC = [
  '# Fitted',
  '',
  PARAGRAPH,
  '',
  '```js',
  "const wide = 'a line of code that runs on well past the width of the pane it is shown in';",
  '```',
  '',
  `![pic](${PNG})`,
  '',
  ...Array.from({ length: 120 }, (_, i) => `Paragraph ${i} ${'with words '.repeat(i % 17)}end.\n`),
].join('\n');

async function load(text) {
  await opened.page.evaluate(async (doc) => {
    if (PreviewInlineEdit.isEditing) PreviewInlineEdit.cleanup();
    // a render an earlier test's edit left pending would rebuild the preview under this test's gestures
    clearTimeout(debounceTimer);
    resetEditor(doc);
    await render(true);
    document.getElementById('preview-pane').scrollTop = 0;
  }, text);
  await settle(opened.page, () => document.querySelector('#preview .code-block-wrapper button'));
}

const geometry = () => opened.page.evaluate(async () => {
  const pane = document.getElementById('preview-pane');
  // nothing scrolls sideways, not even when asked to
  pane.scrollLeft = 400;
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const preview = document.getElementById('preview');
  const p = pane.getBoundingClientRect();
  const right = p.left + pane.clientLeft + pane.clientWidth;
  const buttons = Array.from(preview.querySelectorAll('.code-block-wrapper button, .code-block-wrapper .code-edit-btn'));
  return {
    layoutWidth: preview.offsetWidth,
    scale: Page.previewScale(),
    shownRight: preview.getBoundingClientRect().right - right,
    sideways: pane.scrollLeft,
    buttonsOut: buttons.filter((el) => el.getBoundingClientRect().right > right + 0.5).length,
    buttons: buttons.length,
    // the scroll extent is the scaled preview, no more
    extent: Math.abs(pane.scrollHeight - Math.max(pane.clientHeight, preview.getBoundingClientRect().height)),
  };
});

test('a narrow pane shows the preview at its own width, scaled to fit, nothing cut off', { skip }, async () => {
  await load(DOC);
  const g = await geometry();
  const width = await opened.page.evaluate(() => AppState.config.previewWidth + 80);
  assert.equal(g.layoutWidth, width);
  assert.ok(g.scale < 0.8, 'scaled: ' + g.scale);
  assert.ok(g.shownRight <= 0.5, 'the preview ends inside the pane: ' + g.shownRight);
  assert.equal(g.sideways, 0);
  assert.ok(g.buttons > 0);
  assert.equal(g.buttonsOut, 0);
  assert.ok(g.extent <= 1, 'scroll extent off by ' + g.extent);
  // what the pane shows above the preview (a notice) pushes it down, never covers it
  const stacked = await opened.page.evaluate(async () => {
    const pane = document.getElementById('preview-pane');
    const notice = document.createElement('div');
    notice.style.height = '50px';
    pane.insertBefore(notice, pane.firstChild);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const gap = document.getElementById('preview').getBoundingClientRect().top - notice.getBoundingClientRect().bottom;
    notice.remove();
    return gap;
  });
  assert.ok(Math.abs(stacked) < 1, 'the preview starts below the notice: ' + stacked);
  // a wider pane shows it unscaled again; a narrower preview width fits on its own
  await opened.page.setViewportSize({ width: 2200, height: 800 });
  await settle(opened.page, () => Page.previewScale() === 1 && !document.getElementById('preview').style.transform);
  await opened.page.setViewportSize({ width: 1200, height: 800 });
  await settle(opened.page, () => Page.previewScale() < 0.8);
  await opened.page.evaluate(() => { AppState.config.previewWidth = 600; applyPreviewWidth(); });
  await settle(opened.page, () => Math.abs(Page.previewScale() - document.getElementById('preview-pane').clientWidth / 680) < 0.01);
  await opened.page.evaluate(() => { AppState.config.previewWidth = 820; applyPreviewWidth(); });
  await settle(opened.page, () => Page.previewScale() < 0.8);
});

// The screen point `at` (0..1) across character `index` of the first text of `selector`.
const charPoint = (selector, index, at = 0.25) => opened.page.evaluate(([sel, i, f]) => {
  const node = document.querySelector('#preview ' + sel).firstChild;
  const range = document.createRange();
  range.setStart(node, i);
  range.setEnd(node, i + 1);
  const r = range.getBoundingClientRect();
  return { x: r.left + r.width * f, y: r.top + r.height / 2 };
}, [selector, index, at]);

test('a real click on the scaled preview puts the caret before the character under the pointer', { skip }, async () => {
  await load(DOC);
  const { page } = opened;
  for (const index of [6, 50, PARAGRAPH.indexOf('tango')]) {
    const p = await charPoint('p', index);
    await page.mouse.click(p.x, p.y);
    await page.mouse.click(p.x, p.y);
    await settle(page, () => PreviewInlineEdit.isEditing);
    await page.keyboard.type('Z');
    const text = await page.evaluate(() => PreviewInlineEdit.editTargetElement.textContent);
    assert.equal(text, PARAGRAPH.slice(0, index) + 'Z' + PARAGRAPH.slice(index), 'at ' + index);
    await page.keyboard.press('Escape');
    await settle(page, () => !PreviewInlineEdit.isEditing);
  }
});

// The first source line shown at the top of the editor, and the line of the
// preview block at the top of the pane.
const tops = () => opened.page.evaluate(() => {
  const view = window.editorInstance;
  const top = view.scrollDOM.getBoundingClientRect().top;
  const editorLine = view.state.doc.lineAt(view.lineBlockAtHeight(top - view.documentTop + 1).from).number;
  const pane = document.getElementById('preview-pane').getBoundingClientRect();
  const block = Array.from(document.querySelectorAll('#preview > [data-line]'))
    .find((el) => el.getBoundingClientRect().bottom > pane.top + 1);
  return { editorLine, previewLine: Number(block.dataset.line) };
});

// The two tops once they agree within two lines, or the last reading after
// a few seconds. A busy engine may measure the editor's lines late and move
// the editor after the sync, while the sync's own lock still holds back the
// scroll event that would follow it: the sync is called again, as that event
// would, so what is checked is where the sync puts the other pane.
async function agreedTops(sync) {
  let there;
  for (const until = Date.now() + 3000; Date.now() < until;) {
    there = await tops();
    if (Math.abs(there.previewLine - there.editorLine) <= 2) break;
    await opened.page.evaluate((name) => new Promise((r) => requestAnimationFrame(() => {
      window.isScrolling = false;
      window[name]();
      requestAnimationFrame(r);
    })), sync);
  }
  return there;
}

// (the sync itself is called: a wheel's scroll events are locked out after the first)
// Lines short enough not to wrap in the editor: the editor's heights of lines
// it has not drawn yet are then exact, also on a busy engine.
const SHORT_DOC = DOC.split('\n').map((line) => line.replace(/^(Paragraph \d+) .*$/, '$1 end.')).join('\n');

test('scroll sync over a scaled preview lines both panes up, either way', { skip }, async () => {
  await load(SHORT_DOC);
  const { page } = opened;
  for (const line of [30, 101, 181]) {
    await page.evaluate((n) => {
      const view = window.editorInstance;
      view.scrollDOM.scrollTop = view.lineBlockAt(view.state.doc.line(n).from).top + (view.documentTop - view.scrollDOM.getBoundingClientRect().top + view.scrollDOM.scrollTop);
      window.isScrolling = false;
      syncPreviewFromEditor();
    }, line);
    const there = await agreedTops('syncPreviewFromEditor');
    assert.ok(Math.abs(there.editorLine - line) <= 2, `editor at ${there.editorLine} for ${line}`);
    assert.ok(Math.abs(there.previewLine - there.editorLine) <= 2, `editor at ${there.editorLine}, preview at ${there.previewLine}`);
  }
  for (const shown of [0.2, 0.5, 0.8]) {
    await page.evaluate((f) => {
      const pane = document.getElementById('preview-pane');
      pane.scrollTop = (pane.scrollHeight - pane.clientHeight) * f;
      window.isScrolling = false;
      syncEditorFromPreview();
    }, shown);
    const there = await agreedTops('syncEditorFromPreview');
    assert.ok(Math.abs(there.previewLine - there.editorLine) <= 2, `preview at ${there.previewLine}, editor at ${there.editorLine}`);
  }
});

test('an image handle dragged on the scaled preview sizes the image in the preview\'s pixels', { skip }, async () => {
  await load(DOC);
  const { page } = opened;
  await settle(page, () => { const el = document.querySelector('#preview img'); return el && el.complete && el.naturalWidth > 0; });
  const img = await page.evaluate(() => {
    const el = document.querySelector('#preview img');
    el.scrollIntoView({ block: 'center' });
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.mouse.click(img.x, img.y);
  assert.ok(await settle(page, () => document.querySelector('#preview .img-resize-handle.se')), 'the image is selected');
  // the handle's place once it stands still from one frame to the next
  const handle = await page.evaluate(async () => {
    const read = () => {
      const r = document.querySelector('#preview .img-resize-handle.se').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    };
    for (let was = read(); ;) {
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const now = read();
      if (now.x === was.x && now.y === was.y) return now;
      was = now;
    }
  });
  const scale = await page.evaluate(() => Page.previewScale());
  await page.mouse.move(handle.x, handle.y);
  await page.mouse.down();
  for (let i = 1; i <= 6; i++) await page.mouse.move(handle.x + i * 20, handle.y);
  await page.mouse.up();
  await settle(page, () => /width="\d+"/.test(AppState.text) || /width=\d+/.test(AppState.text));
  const written = await page.evaluate(() => Number(/width="?(\d+)/.exec(AppState.text)[1]));
  assert.ok(Math.abs(written - (40 + 120 / scale)) <= 2, `written ${written}, wanted ${Math.round(40 + 120 / scale)} at scale ${scale}`);
});

test('a block dragged by its handle on the scaled preview shows its drop line where the target is shown', { skip }, async () => {
  await load(DOC);
  const { page } = opened;
  const at = (selector) => page.evaluate((sel) => {
    const el = document.querySelector(sel);
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, top: r.top, left: r.left, right: r.right };
  }, selector);
  const source = '#preview > p[data-line="13"]';
  const target = '#preview > p[data-line="19"]';
  const block = await at(source);
  await page.mouse.move(block.x, block.y);
  await settle(page, (sel) => document.querySelector(sel + ' > .drag-handle'), source);
  const handle = await at(source + ' > .drag-handle');
  const goal = await at(target);
  await page.mouse.move(handle.x, handle.y);
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) await page.mouse.move(handle.x + 30, handle.y + ((goal.top + 2) - handle.y) * i / 8);
  await settle(page, () => {
    const line = document.getElementById('drag-drop-indicator');
    return line && line.style.display === 'block';
  });
  const line = await at('#drag-drop-indicator');
  const preview = await at('#preview');
  await page.mouse.up();
  assert.ok(Math.abs(line.top + 1 - goal.top) <= 2, `drop line at ${line.top}, target shown at ${goal.top}`);
  assert.ok(line.left > preview.left && line.right < preview.right, `drop line ${line.left}..${line.right} inside ${preview.left}..${preview.right}`);
  await settle(page, () => AppState.text.indexOf('Paragraph 1 ') > AppState.text.indexOf('Paragraph 3 '));
});

test('a shape dragged on a drawing of the scaled preview follows the pointer', { skip }, async () => {
  const { page } = opened;
  await openWith(page, [RECT]);
  const { ctm, scale, own } = await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const box = root.viewBox.baseVal;
    return { ctm: root.getScreenCTM().a, scale: Page.previewScale(), own: root.getBoundingClientRect().width / (box.width || 1) };
  });
  assert.ok(scale < 0.8 && Math.abs(ctm - own) < 0.01, `screen scale ${ctm}, shown ${own}, preview ${scale}`);
  const [x0, y0] = await rectOf(page, 'a');
  await drag(page, [x0 + 30, y0 + 20], [[5, 0], [60, 30]]);
  const [x1, y1] = await rectOf(page, 'a');
  assert.deepEqual([Math.round((x1 - x0) * ctm), Math.round((y1 - y0) * ctm)], [60, 30]);
  await page.evaluate(() => stopSVGEdit(true));
});
