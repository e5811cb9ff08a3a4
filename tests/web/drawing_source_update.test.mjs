// Edits of an open drawing's block in the source reaching its canvas: undo
// after a nudge, patches by id (attributes, order, removal), a repaint that
// keeps the paper, broken markup and unsafe markup left out, the paper zoom,
// no catch-up update at a commit after a source edit the canvas has taken,
// and no update while a shape is being dragged.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { sourceUndo, untilUnlocked } from './drawing_editor_page.mjs';
import { openDrawingPage, openDrawing } from './drawing_selection_fixture.mjs';

let opened;
before(async () => { opened = await openDrawingPage(); });
after(async () => { await opened?.b.close(); });

const ROOT = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 300" width="400" height="300">';
const doc = (...lines) => ['Intro', '', '```svg', ROOT, ...lines, '</svg>', '```', ''].join('\n');
const SHAPES = ['<rect id="a" x="10" y="10" width="20" height="20" fill="red"/>',
  '<circle id="c" cx="100" cy="100" r="10" fill="green"/>'];

// Replaces the first match of `from` (a text, or a RegExp's source given as
// { re }) in the source with `to` ("$&" is the match) by the keyboard: the
// match is selected in the block (the cursor in it) and the new text typed
// over it, or deleted. Resolves once the source editor's own canvas update
// (120 ms plus 300 ms later) has run.
async function typeInSource(page, from, to) {
  const match = await page.evaluate(([a, z]) => {
    const text = getEditorText();
    const m = typeof a === 'string' ? { index: text.indexOf(a), 0: a } : new RegExp(a.re).exec(text);
    if (!m || m.index < 0) throw new Error('not in the source: ' + JSON.stringify(a));
    editorInstance.focus();
    editorInstance.dispatch({ selection: { anchor: m.index, head: m.index + m[0].length } });
    window.__updates = window.__updates || 0;
    if (!window.__countingUpdates) {
      const own = updateSVGFromEditor;
      window.updateSVGFromEditor = (...args) => { window.__updates++; return own(...args); };
      window.__countingUpdates = true;
    }
    return { text: m[0], insert: z.split('$&').join(m[0]), updates: window.__updates };
  }, [from, to]);
  if (match.insert) await page.keyboard.insertText(match.insert);
  else await page.keyboard.press('Delete');
  await settle(page, (n) => window.__updates > n && !window.currentEditingSVG?._updatingFromEditor, match.updates, { timeout: 5000 });
  return match.text;
}

const CIRCLE = { re: '\\n\\s*<circle[^>]*id="c"[^>]*>(\\s*</circle>)?' };

const canvas = (page) => page.evaluate(() => getSVGValidChildren(currentEditingSVG.draw.node).map((n) => n.id || n.localName));

test('undo after a nudge puts the shape back at once and keeps it selected', async () => {
  const { page } = opened;
  await openDrawing(page, doc(...SHAPES));
  await page.evaluate(() => { document.activeElement.blur(); selectElement(document.getElementById('a'), false); });
  await page.keyboard.press('ArrowRight');
  await settle(page, () => /<rect[^>]*x="11"/.test(getEditorText()));
  assert.equal(await page.evaluate(() => document.getElementById('a').getAttribute('x')), '11');
  await sourceUndo(page);
  await settle(page, () => document.getElementById('a').getAttribute('x') === '10');
  const state = await page.evaluate(() => ({
    x: document.getElementById('a').getAttribute('x'),
    selected: Array.from(currentEditingSVG.selectedElements, (w) => w.node.id),
    marked: document.getElementById('a').classList.contains('svg-edit-selected'),
    source: /<rect[^>]*x="10"/.test(getEditorText()),
  }));
  assert.deepEqual(state, { x: '10', selected: ['a'], marked: true, source: true });
});

test('typed changes patch the canvas by id: attributes in place, order, removal', async () => {
  const { page } = opened;
  await openDrawing(page, doc(...SHAPES));
  await page.evaluate(() => { document.getElementById('a').__same = true; });
  await typeInSource(page, 'fill="red"', 'fill="blue"');
  assert.deepEqual(await page.evaluate(() => {
    const a = document.getElementById('a');
    return [a.getAttribute('fill'), !!a.__same];
  }), ['blue', true], 'the element is patched in place');

  const circle = await typeInSource(page, CIRCLE, '');
  await typeInSource(page, { re: '\\n\\s*<rect[^>]*id="a"' }, circle + '$&');
  assert.deepEqual(await canvas(page), ['c', 'a']);

  await typeInSource(page, CIRCLE, '');
  assert.deepEqual(await canvas(page), ['a']);
  assert.equal(await page.evaluate(() => !!currentEditingSVG.canvasProxy.node.isConnected), true);
});

test('a block without ids is repainted and keeps its paper; a paper zoom in the source reaches the record', async () => {
  const { page } = opened;
  await openDrawing(page, doc('<rect x="10" y="10" width="20" height="20"/>'));
  await typeInSource(page, { re: '<rect[^>]*x="10"' }, '<ellipse cx="50" cy="50" rx="5" ry="5"/>$&');
  const got = await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    return { kinds: getSVGValidChildren(root).map((n) => n.localName), proxy: currentEditingSVG.canvasProxy.node.parentNode === root };
  });
  assert.deepEqual(got, { kinds: ['ellipse', 'rect'], proxy: true });
  // Opening writes no paper record of its own: it is typed whole.
  await typeInSource(page, 'width="400" height="300">', 'width="400" height="300" data-paper-width="400" data-paper-height="300" data-paper-zoom="150">');
  assert.equal(await page.evaluate(() => currentEditingSVG.zoom), 150);
});

test('broken markup, or markup with event handlers and script addresses, never reaches the canvas', async () => {
  const { page } = opened;
  await openDrawing(page, doc(...SHAPES));
  const before = await page.evaluate(() => currentEditingSVG.draw.node.innerHTML);
  await typeInSource(page, { re: '<circle[^>]*id="c"' }, '$& <<');
  assert.equal(await page.evaluate(() => currentEditingSVG.draw.node.innerHTML), before, 'broken markup changes nothing');
  await openDrawing(page, doc(...SHAPES));

  await typeInSource(page, { re: '<rect[^>]*id="a"' }, '$& onclick="window.__hit = 1" onmouseover="window.__hit = 2"');
  await typeInSource(page, { re: '</svg>\\n```' }, '<a id="lnk" href="javascript:window.__hit=3"><text id="tx" x="5" y="5">go</text></a>\n' +
    '<image id="im" href="javascript:window.__hit=4" x="0" y="0" width="5" height="5"/>\n<script>window.__hit = 5</script>\n</svg>\n```');
  const unsafe = await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const all = [root, ...root.querySelectorAll('*')];
    return {
      handlers: all.filter((n) => Array.from(n.attributes).some((a) => /^on/i.test(a.name))).length,
      scriptAddresses: all.filter((n) => Array.from(n.attributes).some((a) => /javascript:/i.test(a.value))).length,
      scripts: root.querySelectorAll('script').length,
      rect: !!document.getElementById('a'),
    };
  });
  assert.deepEqual(unsafe, { handlers: 0, scriptAddresses: 0, scripts: 0, rect: true });
  assert.equal(await page.evaluate(() => window.__hit), undefined);
});

test('a commit after a source edit the canvas has taken brings nothing onto the canvas again', async () => {
  const { page } = opened;
  await openDrawing(page, doc(...SHAPES));
  const got = await page.evaluate(() => {
    const own = updateSVGFromEditor;
    let updates = 0;
    window.updateSVGFromEditor = (...args) => { updates++; return own(...args); };
    try {
      const text = getEditorText();
      const at = text.indexOf('fill="red"');
      editorInstance.dispatch({ changes: { from: at, to: at + 10, insert: 'fill="blue"' }, userEvent: 'input.type' });
      updateSVGFromEditor();
      const applied = updates;
      document.getElementById('c').setAttribute('fill', 'yellow');
      syncChanges(true, null, true, 'c');
      return { applied, updates, a: /<rect[^>]*fill="blue"/.test(getEditorText()), c: /<circle[^>]*fill="yellow"/.test(getEditorText()) };
    } finally {
      window.updateSVGFromEditor = own;
    }
  });
  assert.deepEqual(got, { applied: 1, updates: 1, a: true, c: true }, 'the commit writes both changes without a catch-up update');
});

test('no update runs while a shape is dragged; it follows once the drag is over', async () => {
  const { page } = opened;
  await openDrawing(page, doc(...SHAPES));
  await page.evaluate(() => selectElement(document.getElementById('a'), false));
  // The selection marks reach the canvas observer, whose write comes first.
  await settle(page, () => currentEditingSVG._syncingToEditor, null, { timeout: 2000 });
  await untilUnlocked(page);
  await page.evaluate(() => { SVG(document.getElementById('a')).remember('_shapeInstance')._isDragging = true; });
  await typeInSource(page, 'fill="red"', 'fill="blue"');
  assert.equal(await page.evaluate(() => document.getElementById('a').getAttribute('fill')), 'red');
  await page.evaluate(() => { SVG(document.getElementById('a')).remember('_shapeInstance')._isDragging = false; });
  assert.ok(await settle(page, () => document.getElementById('a').getAttribute('fill') === 'blue'));
});
