// Opening and closing a drawing edit on the application page: the edit
// record and the code block's buttons, the 300 ms initialisation (nothing is
// written before it ends, nor at its end without a change, a drawing without
// a paper record included), a second drawing closing the first without a render, and text
// spans keeping every attribute through the canvas.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, loadDocument, openDrawing, untilInitialised, sourceText, undoDepth, pressDone,
  markdown, onPausedClock, skipWithoutEditor as skip } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const PAPER = 'width="200" height="100" viewBox="0 0 200 100" data-paper-width="200" data-paper-height="100"';
const drawing = (id, attrs = PAPER) => [`<svg ${attrs}>`, `<rect id="${id}" x="1" y="2" width="10" height="10"/>`, '</svg>'];

test('the edit record, the Done and Expand buttons, and closing gives the bar back', { skip }, async () => {
  const { page } = ctx;
  await loadDocument(page, markdown('# A', '', drawing('a'), ''));
  // The bar's parts as shown (the copy button's text follows the block, which the close may write).
  const bar = () => page.evaluate(() => Array.from(document.querySelector('#preview .code-block-wrapper .code-controls').children,
    (el) => [el.className, el.textContent, el.getAttribute('style'), el.onclick === null, el.getAttributeNames().filter((n) => n.startsWith('data-original')).length]));
  const before = await bar();
  await openDrawing(page, 0);
  const open = await page.evaluate(() => {
    const edit = currentEditingSVG;
    const bar = edit.container.closest('.code-block-wrapper').querySelector('.code-controls');
    const shown = Array.from(bar.querySelectorAll('button, .language-label')).filter((el) => el.style.display !== 'none');
    return { index: edit.svgIndex, editing: edit.container.classList.contains('svg-editing'),
      editable: edit.draw.node.classList.contains('svg-editable'), selection: edit.selectedElements instanceof Set,
      queue: edit.syncQueue && edit.syncQueue.requiresFullSync === false, shown: shown.map((b) => b.className),
      internal: isSVGInternalElement(document.createElementNS('http://www.w3.org/2000/svg', 'rect')) };
  });
  assert.deepEqual(open, { index: 0, editing: true, editable: true, selection: true, queue: true,
    shown: ['code-edit-btn btn-svg-expand', 'code-edit-btn svg-done-mode'], internal: false });
  await pressDone(page);
  await page.waitForFunction(() => !window.currentEditingSVG && !document.querySelector('#preview .svg-editing'));
  const after = await bar();
  assert.deepEqual(after, before);
});

test('nothing is written before the initialisation ends, nor at its end for a drawing without paper', { skip }, async () => {
  const { page } = ctx;
  const text = markdown('# A', '', drawing('a'), '', drawing('b', 'width="300" height="150"'), '');
  const CASES = [
    // [drawing, closed after (ms) or null to stay open, steps expected after 400 ms]
    [0, 100, 0],
    [1, 100, 0],
    // The paper the opening gives a drawing is no change of its own: the text stays as it was.
    [1, null, 0],
  ];
  for (const [n, closeAfter, steps] of CASES) {
    await loadDocument(page, text);
    await onPausedClock(page, async () => {
      await openDrawing(page, n);
      if (closeAfter !== null) {
        await page.clock.runFor(closeAfter);
        await page.evaluate(() => stopSVGEdit(true));
      }
      await page.clock.runFor(299 - (closeAfter || 0));
      assert.equal(await undoDepth(page), 0, `drawing ${n}: nothing before 300 ms`);
      await page.clock.runFor(100);
    });
    assert.equal(await undoDepth(page), steps, `drawing ${n} closed after ${closeAfter}`);
    assert.equal(await sourceText(page), text, `drawing ${n}: the text as it was`);
  }
});

test('opening a second drawing closes the first without a render', { skip }, async () => {
  const { page } = ctx;
  await loadDocument(page, markdown(drawing('a'), '', drawing('b'), ''));
  await openDrawing(page, 0);
  await untilInitialised(page);
  const renders = await page.evaluate(async () => {
    const first = currentEditingSVG;
    const real = window.render;
    let count = 0;
    window.render = (...args) => { count++; return real(...args); };
    try {
      startSVGEdit(document.querySelector('#preview .svg-view-wrapper[data-svg-index="1"]'), 1);
    } finally { window.render = real; }
    return { count, firstClosed: !first.container.classList.contains('svg-editing'), now: currentEditingSVG.svgIndex,
      firstButtons: first.container.closest('.code-block-wrapper').querySelectorAll('.svg-done-mode, .btn-svg-expand').length };
  });
  assert.deepEqual(renders, { count: 0, firstClosed: true, now: 1, firstButtons: 0 });
  await page.evaluate(() => stopSVGEdit(true));
});

test('text spans keep every attribute and the text between them through the canvas', { skip }, async () => {
  const { page } = ctx;
  const spans = '<text id="t" x="5" y="9" font-size="12">A<tspan id="s1" x="5" dy="1.2em" style="fill: red" class="k" dx="2">one</tspan>'
    + '<tspan fill="#00f">two</tspan></text>';
  await loadDocument(page, markdown([`<svg ${PAPER}>`, spans, '</svg>'], ''));
  const before = await page.evaluate(() => document.querySelector('#preview svg text').outerHTML);
  await openDrawing(page, 0);
  const live = await page.evaluate(() => {
    const text = currentEditingSVG.draw.node.querySelector('text');
    SVG(text);
    return text.outerHTML;
  });
  assert.equal(live, before);
  await page.evaluate(() => stopSVGEdit(true));
});

test('Escape anywhere in the page, the source editor too, closes the edit and renders', { skip }, async (t) => {
  const { page } = ctx;
  if (!(await page.evaluate(() => Features.has('svgEscapeHandler')))) { t.skip('no canvas escape handler on the page'); return; }
  for (const target of ['body', '.cm-content']) {
    await loadDocument(page, markdown(drawing('a'), ''));
    await openDrawing(page, 0);
    const rendered = await page.evaluate(async (selector) => {
      const real = window.render;
      let renders = 0;
      window.render = (...args) => { renders++; return real(...args); };
      try {
        document.querySelector(selector).dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape', bubbles: true }));
      } finally { window.render = real; }
      return { renders, open: !!window.currentEditingSVG };
    }, target);
    assert.deepEqual(rendered, { renders: 1, open: false }, target);
  }
});

test('a start in a new container of the same drawing reconnects, keeping the record and the selection', { skip }, async (t) => {
  const { page } = ctx;
  if (!(await page.evaluate(() => Features.has('selectElement')))) { t.skip('no selection on the page'); return; }
  const CASES = [
    // [name, how the new container's drawing differs, selected ids expected]
    ['by index path', '', ['b']],
    ['by id where the path no longer leads to it', 'root.insertBefore(root.querySelector("#b"), root.querySelector("#a"));', ['b']],
  ];
  for (const [name, change, want] of CASES) {
    await loadDocument(page, markdown([`<svg ${PAPER}>`, '<rect id="a" width="5" height="5"/>', '<g><rect id="b" width="5" height="5"/></g>', '</svg>'], ''));
    await openDrawing(page, 0);
    await untilInitialised(page);
    const result = await page.evaluate((body) => {
      const edit = currentEditingSVG;
      selectElement(SVG(edit.draw.node.querySelector('#b')), false, true);
      const old = edit.container;
      const fresh = old.cloneNode(true);
      fresh.classList.remove('svg-editing');
      const root = fresh.querySelector('svg');
      root.querySelectorAll('.svg-interaction-hitarea, .svg-canvas-proxy, .svg-canvas-border, [data-internal="true"]').forEach((el) => el.remove());
      new Function('root', body)(root);
      old.replaceWith(fresh);
      startSVGEdit(fresh, 0);
      const now = currentEditingSVG;
      return { same: now === edit, container: now.container === fresh,
        selected: Array.from(now.selectedElements, (el) => el.node.id), inNew: Array.from(now.selectedElements).every((el) => fresh.contains(el.node)) };
    }, change);
    assert.deepEqual(result, { same: true, container: true, selected: want, inNew: true }, name);
    await page.evaluate(() => stopSVGEdit(true));
  }
});

test('editor overlays are told from drawing elements; index paths skip them', { skip }, async () => {
  const { page } = ctx;
  const result = await page.evaluate(() => {
    const NS = 'http://www.w3.org/2000/svg';
    const make = (tag, attrs = {}) => {
      const el = document.createElementNS(NS, tag);
      for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
      return el;
    };
    const root = make('svg');
    const overlay = make('rect', { class: 'svg-canvas-proxy' });
    const group = make('g');
    const hit = make('rect', { class: 'x svg-interaction-hitarea' });
    const inner = make('circle', { id: 'c' });
    const marked = make('g', { 'data-internal': 'true' });
    const hidden = make('rect');
    marked.appendChild(hidden);
    group.append(hit, inner);
    root.append(overlay, make('rect', { class: 'svg-canvas-border' }), group, marked);
    const path = SvgEditor.indexPath(inner, root);
    return {
      tests: [overlay, hit, marked, group, inner, document.createTextNode('t'), null].map((n) => isSVGInternalElement(n)),
      children: getSVGValidChildren(root).map((el) => el.tagName), none: getSVGValidChildren(null).length,
      path, back: SvgEditor.elementAtPath(root, path) === inner, unusable: SvgEditor.indexPath(hidden, root),
    };
  });
  assert.deepEqual(result, { tests: [true, true, true, false, false, false, false], children: ['g'], none: 0,
    path: [0, 0], back: true, unusable: [-1, 0] });
});

test('a render while a drawing is edited keeps the live canvas in its place', { skip }, async (t) => {
  const { page } = ctx;
  if (!(await page.evaluate(() => Features.has('isSVGEditing')))) { t.skip('no edit probe on the page'); return; }
  await loadDocument(page, markdown('# A', '', drawing('a'), '', 'tail'));
  await openDrawing(page, 0);
  await untilInitialised(page);
  const kept = await page.evaluate(async () => {
    const edit = currentEditingSVG;
    const container = edit.container;
    const shownButtons = () => Array.from(container.querySelectorAll('.svg-toolbar button')).filter((b) => b.style.display !== 'none');
    const shownBefore = shownButtons();
    const doc = editorInstance.state.doc;
    editorInstance.dispatch({ changes: { from: doc.length, insert: ' more' } });
    await render(true);
    // the drawing's own toolbars keep their buttons; only the code block's bar shows Done and Expand alone
    const shownAfter = shownButtons().length;
    const hidden = shownBefore.length - shownAfter;
    return { same: currentEditingSVG === edit, inPreview: document.getElementById('preview').contains(container),
      draw: edit.draw.node.parentNode === container, tail: document.getElementById('preview').textContent.includes('tail more'),
      toolbars: shownBefore.length > 0, hidden };
  });
  assert.deepEqual(kept, { same: true, inPreview: true, draw: true, tail: true, toolbars: true, hidden: 0 });
  await page.evaluate(() => stopSVGEdit(true));
});
