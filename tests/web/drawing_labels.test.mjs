// Labels and the canvas text editor on an open drawing of the application
// page, with the real pointer and keys: a double click labels a rectangle in
// one write-back and the typed lines become absolute spans; typed markup stays
// text; an emptied label gives the shape back (transform and container slot);
// a long label is cut with "..."; a resize keeps the label's size on screen;
// a labelled line gets no second label; F2 after a committed move does not
// undo it; Tab cycles a group's texts; a rapid second start is ignored; the
// wheel over the open canvas is held while the overlay is open.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith, screenOf, drag }
  from './drawing_gesture_page.mjs';
import { loadDocument, openDrawing, untilInitialised, untilUnlocked, markdown } from './drawing_editor_page.mjs';
import { PAPER } from './drawing_gesture_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const overlayOpen = (page) => page.waitForFunction(() => !!SvgTextEditor.activeEditor && document.activeElement === SvgTextEditor.activeEditor, null, { polling: 20 });
const overlayClosed = (page) => page.waitForFunction(() => !SvgTextEditor.activeEditor && !SvgTextEditor.isOpening, null, { polling: 20 });
// Waits until the commit's write-back (next frame) is in the source.
const written = (page, depth) => settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth);

async function dblclickAt(page, x, y) {
  const [sx, sy] = await screenOf(page, x, y);
  await page.mouse.dblclick(sx, sy);
}

// Types lines with real keys: Enter between them.
async function typeLines(page, lines) {
  for (let i = 0; i < lines.length; i++) {
    if (i) await page.keyboard.press('Enter');
    if (lines[i]) await page.keyboard.type(lines[i]);
  }
}

const commit = async (page) => { await page.keyboard.press('Control+Enter'); await overlayClosed(page); };

const labelOf = (page, shapeId) => page.evaluate((id) => {
  const root = currentEditingSVG.draw.node;
  const shape = root.querySelector('#' + id);
  const label = root.querySelector('#' + shape.getAttribute('data-associated-text-id'));
  return label && {
    parent: label.parentNode === root ? 'root' : label.parentNode.getAttribute('data-tool-id'),
    spans: [...label.querySelectorAll('tspan')].map((s) => ({ text: s.textContent, y: Number(s.getAttribute('y')), tag: s.children.length })),
    fontSize: Number(label.getAttribute('font-size')),
  };
}, shapeId);

test('a double click labels a rectangle in one write-back; "a", "", "b" are three spans one line apart; markup stays text', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="a" data-tool-id="rect" x="40" y="40" width="200" height="120" fill="#ccc"/>']);
  // [typed lines, expected span texts]
  const CASES = [
    [['a', '', 'b'], ['a', '\u200B', 'b']],
    [['<b>x</b>'], ['<b>x</b>']],
  ];
  let first = true;
  for (const [lines, want] of CASES) {
    const depth = await undoDepth(page);
    await dblclickAt(page, 140, 100);
    await overlayOpen(page);
    if (first) {
      // The label was made and written before typing: one write-back, the group in the rect's place.
      assert.equal(await undoDepth(page), depth + 1, 'the new label is one write-back');
      const text = await sourceText(page);
      assert.match(text, /<g [^>]*data-tool-id="shape-text-group"[^>]*>\s*<rect [^>]*id="a"[^>]*data-associated-text-id="/);
      const at = await page.evaluate(() => { const r = SvgTextEditor.activeEditor.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; });
      const centre = await screenOf(page, 140, 100);
      assert.ok(Math.abs(at[0] - centre[0]) < 3 && Math.abs(at[1] - centre[1]) < 3, `the overlay sits at the centre: ${at} vs ${centre}`);
      first = false;
    } else {
      await page.keyboard.press('Control+A');
      await page.keyboard.press('Delete');
    }
    const before = await undoDepth(page);
    await typeLines(page, lines);
    await commit(page);
    await written(page, before);
    assert.equal(await undoDepth(page), before + 1, 'the commit is one write-back');
    const got = await labelOf(page, 'a');
    assert.equal(got.parent, 'shape-text-group');
    assert.deepEqual(got.spans.map((s) => s.text), want, lines.join('|'));
    assert.ok(got.spans.every((s) => s.tag === 0), 'no element inside a span: ' + JSON.stringify(got.spans));
    const h = got.fontSize * 1.2;
    got.spans.forEach((s, i) => assert.ok(Math.abs(s.y - got.spans[0].y - i * h) < 0.01, `span ${i} one line below the last`));
    assert.ok(!(await page.evaluate(() => !!currentEditingSVG.draw.node.querySelector('text b'))));
  }
  assert.match(await sourceText(page), /&lt;b&gt;x&lt;\/b&gt;/);
  assert.deepEqual(errors, []);
});

test('an emptied label of a rotated rectangle in a container gives the rectangle back its transform and its slot', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [
    '<g id="c1" data-tool-id="container" data-container="true" data-container-children="r">',
    '<rect id="cbg" class="container-bg" x="20" y="20" width="300" height="220" fill="#eee"/></g>',
    '<rect id="r" data-tool-id="rect" data-container-id="c1" x="80" y="80" width="120" height="60" fill="#9cf" transform="rotate(30 140 110)"/>',
  ]);
  await dblclickAt(page, 140, 110);
  await overlayOpen(page);
  const grouped = await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const g = root.querySelector('#r').parentNode;
    return { kind: g.getAttribute('data-tool-id'), cid: g.getAttribute('data-container-id'), list: root.querySelector('#c1').getAttribute('data-container-children'), gid: g.id };
  });
  assert.deepEqual([grouped.kind, grouped.cid, grouped.list], ['shape-text-group', 'c1', grouped.gid], 'the group takes the rect\'s slot');
  await commit(page);
  await untilUnlocked(page);
  const back = await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const r = root.querySelector('#r');
    return { parent: r.parentNode === root, transform: r.getAttribute('transform'), x: r.getAttribute('x'), cid: r.getAttribute('data-container-id'),
      list: root.querySelector('#c1').getAttribute('data-container-children'), groups: root.querySelectorAll('g[data-tool-id="shape-text-group"]').length,
      texts: root.querySelectorAll('text').length, link: r.getAttribute('data-associated-text-id') };
  });
  assert.deepEqual(back, { parent: true, transform: 'rotate(30 140 110)', x: '80', cid: 'c1', list: 'r', groups: 0, texts: 0, link: null });
  assert.doesNotMatch(await sourceText(page), /shape-text-group|data-original-transform/);
  assert.deepEqual(errors, []);
});
