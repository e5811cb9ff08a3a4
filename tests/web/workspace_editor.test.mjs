// Editor commands, fold rules, the Base64 fold, search and drawing-source
// marks, line highlights, the syntax theme and printing, on a live editor.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, onPausedClock } from './harness.mjs';
import { openWorkspace, startEditor, untilFoldable, hasEditorBundle } from './workspace_page.mjs';

const skip = hasEditorBundle() ? false : 'editor bundle or editor_core.js not built';
let b;
before(async () => { if (!skip) b = await startBrowser(); });
after(async () => { await b?.close(); });

async function editorPage(text = '') {
  const opened = await openWorkspace(b);
  await startEditor(opened.page, text);
  return opened;
}

// doc, selection ranges [anchor, head], mark → doc, ranges
const TOGGLE_MARK = [
  ['word gets wrapped and stays selected', 'a word b', [[2, 6]], '**', 'a **word** b', [[4, 8]]],
  ['wrapped word is unwrapped', 'a **word** b', [[4, 8]], '**', 'a word b', [[2, 6]]],
  ['empty selection leaves the cursor inside', 'ab', [[1, 1]], '**', 'a****b', [[3, 3]]],
  ['selection holding its marks loses them', '**bold**', [[0, 8]], '**', 'bold', [[0, 4]]],
  ['italics added to bold text', 'x **word** y', [[4, 8]], '*', 'x ***word*** y', [[5, 9]]],
  ['italics taken from bold italic text', 'x ***word*** y', [[5, 9]], '*', 'x **word** y', [[4, 8]]],
  ['bold added to italic text', 'x *word* y', [[3, 7]], '**', 'x ***word*** y', [[5, 9]]],
  ['bold taken from bold italic text', '***word***', [[3, 7]], '**', '*word*', [[1, 5]]],
  ['italics around a selection holding bold marks', '**More**', [[0, 8]], '*', '***More***', [[1, 9]]],
  ['italic marks inside the selection go', '*More*', [[0, 6]], '*', 'More', [[0, 4]]],
  ['selection ending at the end of the document', 'abc', [[0, 3]], '**', '**abc**', [[2, 5]]],
  ['backwards selection keeps its direction', 'abc', [[3, 0]], '*', '*abc*', [[4, 1]]],
  ['every range in one step', 'one two', [[0, 3], [4, 7]], '*', '*one* *two*', [[1, 4], [7, 10]]],
  ['two-character text is not taken for a wrapped one', '**', [[0, 2]], '**', '******', [[2, 4]]],
];

test('toggleMark', { skip }, async () => {
  const { page, context, errors } = await editorPage();
  for (const [name, doc, ranges, mark, wantDoc, wantRanges] of TOGGLE_MARK) {
    const got = await page.evaluate(({ doc, ranges, mark }) => {
      const view = window.editorInstance;
      const S = CM6.EditorSelection;
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: doc },
        selection: S.create(ranges.map(([a, h]) => S.range(a, h))) });
      const handled = EditorKit.toggleMark(view, mark);
      return { handled, doc: view.state.doc.toString(), ranges: view.state.selection.ranges.map((r) => [r.anchor, r.head]) };
    }, { doc, ranges, mark });
    assert.deepEqual(got, { handled: true, doc: wantDoc, ranges: wantRanges }, name);
  }
  // The same through the editor's own keys: Ctrl+B wraps, Ctrl+B again unwraps.
  await page.evaluate(() => {
    const view = window.editorInstance;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: 'say hi' }, selection: { anchor: 4, head: 6 } });
    view.focus();
  });
  const afterKey = () => page.evaluate(() => {
    const s = window.editorInstance.state.selection.main;
    return [getEditorText(), getEditorText().slice(s.from, s.to)];
  });
  await page.keyboard.press('Control+KeyB');
  assert.deepEqual(await afterKey(), ['say **hi**', 'hi']);
  await page.keyboard.press('Control+KeyB');
  assert.deepEqual(await afterKey(), ['say hi', 'hi']);
  // Ctrl+I on bold text makes it bold italic.
  await page.evaluate(() => {
    window.editorInstance.dispatch({ changes: { from: 4, to: 6, insert: '**More**' }, selection: { anchor: 6, head: 10 } });
  });
  await page.keyboard.press('Control+KeyI');
  assert.deepEqual(await afterKey(), ['say ***More***', 'More']);
  assert.deepEqual(errors, []);
  await context.close();
});

const frontMatter = (closeLine) => ['---', ...Array.from({ length: closeLine - 2 }, (_, i) => `k${i}: v`), '---', '# Body', 'text'].join('\n');

// doc, 1-based line → [from line, to line] of the fold (whole lines) or null
const FOLDS = [
  ['front matter closed on line 50', frontMatter(50), 1, 'fm'],
  ['front matter closed on line 51', frontMatter(51), 1, null],
  ['nested subgraphs', 'graph TD\nsubgraph a\n  subgraph b\n  A-->B\n  end\nend\nC', 2, [2, 6]],
  ['inner subgraph', 'graph TD\nsubgraph a\n  subgraph b\n  A-->B\n  end\nend\nC', 3, [3, 5]],
  ['subgraph left open before the fence', '```mermaid\ngraph TD\nsubgraph one\nA-->B\n```\nend', 3, null],
  ['brace block in a code block', '```js\nfunction f() {\n  if (x) {\n    y();\n  }\n}\n```', 2, [2, 6]],
  ['brace block without its close', '```css\na {\n  color: red;\n```\n}', 2, null],
];

test('fold rules: front matter, subgraphs, braces', { skip }, async () => {
  const { page, context } = await editorPage();
  for (const [name, doc, line, want] of FOLDS) {
    const got = await page.evaluate(({ doc, line }) => {
      setEditorText(doc);
      const state = window.editorInstance.state;
      const l = state.doc.line(line);
      const r = CM6.foldable(state, l.from, l.to);
      return r && { from: r.from, to: r.to, fromLineEnd: state.doc.lineAt(r.from).to === r.from,
        lines: [state.doc.lineAt(r.from).number, state.doc.lineAt(r.to).number], toLineEnd: state.doc.lineAt(r.to).to === r.to };
    }, { doc, line });
    if (want === null) { assert.equal(got, null, name); continue; }
    if (want === 'fm') {
      assert.deepEqual({ from: got.from, lines: got.lines, toLineEnd: got.toLineEnd }, { from: 3, lines: [1, 50], toLineEnd: true }, name);
      continue;
    }
    assert.deepEqual({ lines: got.lines, fromLineEnd: got.fromLineEnd, toLineEnd: got.toLineEnd },
      { lines: want, fromLineEnd: true, toLineEnd: true }, name);
  }
  await context.close();
});

test('Base64 image data folds from 100 payload characters, not 99', { skip }, async () => {
  const { page, context } = await editorPage();
  // The fold waits for a pause in typing: on the fake clock, well past it.
  const folded = (n) => onPausedClock(page, async () => {
    await page.evaluate((count) => setEditorText(`text\n![x](data:image/png;base64,${'A'.repeat(count)}) after\n`), n);
    await page.clock.runFor(1200);
    return page.evaluate(() => {
      const out = [];
      CM6.foldedRanges(window.editorInstance.state).between(0, 1e9, (from, to) => { out.push(getEditorText().slice(from, to)); });
      return out;
    });
  });
  assert.deepEqual(await folded(99), []);
  assert.deepEqual(await folded(100), ['data:image/png;base64,' + 'A'.repeat(100)]);
  await context.close();
});

test('search marks and jumping into a folded section', { skip }, async () => {
  const { page, context } = await editorPage('# One\nfind me here\nfind\n# Two\nrest');
  const marks = await page.evaluate(() => {
    highlightEditorMatches([{ line: 1, column: 0, length: 4 }, { line: 2, column: 0, length: 4 }], 1);
    const all = [...document.querySelectorAll('.cm-search-match')];
    return all.map((el) => [el.textContent, el.classList.contains('cm-search-match-selected')]);
  });
  assert.deepEqual(marks, [['find', false], ['find', true]]);
  await untilFoldable(page, 1);
  const jump = await page.evaluate(() => {
    const view = window.editorInstance;
    view.dispatch({ selection: { anchor: 0 } });
    CM6.foldCode(view);
    const foldedBefore = CM6.foldedRanges(view.state).size;
    scrollToMatch(1, 5);
    return { foldedBefore, foldedAfter: CM6.foldedRanges(view.state).size, head: view.state.selection.main.head };
  });
  assert.deepEqual(jump, { foldedBefore: 1, foldedAfter: 0, head: 6 + 5 });
  await page.evaluate(() => highlightEditorMatches([], -1));
  assert.equal(await page.locator('.cm-search-match').count(), 0);
  await context.close();
});

const SVG_DOC = [
  '```svg', '<svg><rect id="a"/></svg>', '```', 'text',
  '```svg',
  '<svg>',
  '  <rect data-id="r1" id="r1" width="5"/>',
  '  <g id="g1"><g><rect/></g></g>',
  '  <g id="g1"><g id="inner"></g><!-- </g> --></g>',
  '</svg>',
  '```',
].join('\n');

test('drawing-source marks: the element, its nth occurrence, and malformed text', { skip }, async () => {
  const { page, context } = await editorPage(SVG_DOC);
  const marks = (records, editing, doc) => page.evaluate(({ records, editing, doc }) => {
    if (doc) setEditorText(doc);
    window.currentEditingSVG = editing;
    DOM.cmCompartments.setSVGSourceHighlights(records);
    const view = window.editorInstance;
    const out = [];
    view.state.field(EditorKit.svgSourceHighlightField()).between(0, view.state.doc.length, (from, to, d) => {
      out.push([view.state.doc.sliceString(from, to), d.spec.class]);
    });
    return out;
  }, { records, editing, doc });
  assert.deepEqual(await marks([{ id: 'r1', type: 'hover' }], { svgIndex: 1 }),
    [['<rect data-id="r1" id="r1" width="5"/>', 'cm-svg-source-highlight-hover']]);
  assert.deepEqual(await marks([{ id: 'g1', type: 'select', index: 1 }, { id: 'g1' }], { svgIndex: 1 }), [
    ['<g id="g1"><g><rect/></g></g>', 'cm-svg-source-highlight-select'],
    ['<g id="g1"><g id="inner"></g><!-- </g> --></g>', 'cm-svg-source-highlight-select'],
  ]);
  // The first drawing is a different block: its own "a" only.
  assert.deepEqual(await marks([{ id: 'a', type: 'hover' }, { id: 'r1' }], { svgIndex: 0 }),
    [['<rect id="a"/>', 'cm-svg-source-highlight-hover']]);
  // Malformed body: only the opening tag.
  const broken = SVG_DOC.replace('<g id="g1"><g><rect/></g></g>', '<g id="g1"><g><rect></g>');
  assert.deepEqual(await marks([{ id: 'g1' }], { svgIndex: 1 }, broken), [['<g id="g1">', 'cm-svg-source-highlight-select']]);
  // No drawing edit clears; a missing block leaves the marks.
  assert.deepEqual(await marks([{ id: 'g1' }], { svgIndex: 7 }), [['<g id="g1">', 'cm-svg-source-highlight-select']]);
  assert.deepEqual(await marks([{ id: 'g1' }], null), []);
  await context.close();
});

test('drawing-source marks skip a block over 200,000 characters', { skip }, async () => {
  const { page, context } = await editorPage();
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  const count = await page.evaluate(() => {
    const pad = 'x'.repeat(200001 - '<rect id="z"/>'.length);
    setEditorText('```svg\n<rect id="z"/>' + pad + '\n```');
    window.currentEditingSVG = { svgIndex: 0 };
    DOM.cmCompartments.setSVGSourceHighlights([{ id: 'z' }]);
    return window.editorInstance.state.field(EditorKit.svgSourceHighlightField()).size;
  });
  assert.equal(count, 0);
  assert.ok(logs.includes('[SVG Highlight] Block too large (200001 chars). Skipping highlights.'));
  await context.close();
});

test('line highlights clamp to the document and hold the scroll lock for 200 ms', { skip }, async () => {
  const { page, context } = await editorPage('one\ntwo\nthree\nfour');
  const sel = (fn, ...args) => page.evaluate(({ fn, args }) => {
    window[fn](...args);
    const s = window.editorInstance.state.selection.main;
    return [getEditorText().slice(s.from, s.to), window.isScrolling];
  }, { fn, args });
  // On the fake clock, so that every lock timer is one the test moves.
  const released = await onPausedClock(page, async () => {
    assert.deepEqual(await sel('highlightEditorLine', -3), ['one', true]);
    assert.deepEqual(await sel('highlightEditorLine', 99), ['four', true]);
    assert.deepEqual(await sel('highlightEditorLineRange', 1, 2), ['two\nthree', true]);
    await page.clock.runFor(199);
    const held = await page.evaluate(() => window.isScrolling);
    await page.clock.runFor(201);
    return [held, await page.evaluate(() => window.isScrolling)];
  });
  assert.equal(released[0], true, 'still held just before 200 ms');
  assert.equal(released[1], false);
  await context.close();
});

test('switching to the dark theme recolours the editor at once', { skip }, async () => {
  const { page, context } = await editorPage('# Title\ntext');
  const color = () => page.evaluate(() => getComputedStyle(window.editorInstance.contentDOM).color);
  const light = await color();
  await page.evaluate(() => { document.body.classList.add('dark-theme'); updateEditorTheme(); });
  const dark = await color();
  await page.evaluate(() => { document.body.classList.remove('dark-theme'); updateEditorTheme(); });
  assert.notEqual(dark, light);
  assert.equal(await color(), light);
  await context.close();
});

test('undo from the preview keeps the focus there; collaboration uses the shared undo', { skip }, async () => {
  const { page, context } = await editorPage('base');
  const result = await page.evaluate(async () => {
    const view = window.editorInstance;
    view.dispatch({ changes: { from: 4, insert: ' added' } });
    document.getElementById('preview').innerHTML = '<p tabindex="0" data-line="1">base</p>';
    const block = document.querySelector('#preview p');
    block.focus();
    execUndo();
    // The focus goes back to the preview shortly after the undo.
    for (const end = Date.now() + 15000; document.activeElement !== block && Date.now() < end;) await new Promise((r) => setTimeout(r, 5));
    const afterUndo = { text: getEditorText(), focusInPreview: document.activeElement === block };
    let sharedRuns = 0;
    window.YjsBundle = { yUndoManagerKeymap: [{ key: 'Mod-z', run: () => { sharedRuns++; return true; } }, { key: 'Mod-y', run: () => true }] };
    AppState.collab.isActive = true;
    execRedo();
    const redoneText = getEditorText();
    execUndo();
    return { afterUndo, redoneText, sharedRuns, textAfterSharedUndo: getEditorText() };
  });
  assert.deepEqual(result, {
    afterUndo: { text: 'base', focusInPreview: true },
    redoneText: 'base', sharedRuns: 1, textAfterSharedUndo: 'base',
  });
  await context.close();
});

test('printing copies the preview, marks rules as page breaks, and always cleans up', { skip }, async () => {
  const { page, context } = await editorPage();
  const run = (opts) => page.evaluate(async ({ slides, fail, breakOnHr }) => {
    document.getElementById('preview').innerHTML = '<p>a</p><hr><p>b</p>';
    AppState.config.pageBreakOnHr = breakOnHr;
    window.SlideManager = slides ? { isActive: true, slides: [1, 2].map((n) => { const s = document.createElement('div'); s.textContent = 'slide ' + n; return s; }) } : undefined;
    let seen = null;
    window.print = () => {
      const c = document.getElementById('print-container');
      seen = {
        body: [...document.body.classList].filter((x) => x.startsWith('is-printing')),
        className: c && c.className,
        pageBreaks: c ? c.querySelectorAll('hr.page-break-before').length : -1,
        slidePages: c ? [...c.querySelectorAll('.slide-page')].map((s) => s.textContent) : [],
        landscape: !!document.getElementById('print-landscape-override'),
        toast: document.getElementById('toast').textContent,
      };
      if (fail) throw new Error('printer on fire');
    };
    await openPrintDialog();
    return { seen, after: { container: !!document.getElementById('print-container'), body: document.body.className,
      landscape: !!document.getElementById('print-landscape-override'), toast: document.getElementById('toast').textContent } };
  }, opts);
  const preparing = await page.evaluate(() => t('toast.preparingPrint'));
  const failed = await page.evaluate(() => t('error.printPrepHalfFailed'));
  const clean = { container: false, body: '', landscape: false };

  const plain = await run({ breakOnHr: true });
  assert.deepEqual(plain.seen, { body: ['is-printing'], className: 'md-preview', pageBreaks: 1, slidePages: [], landscape: false, toast: preparing });
  assert.deepEqual({ ...plain.after, toast: undefined }, { ...clean, toast: undefined });

  const slides = await run({ slides: true, breakOnHr: false });
  assert.deepEqual({ ...slides.seen, toast: undefined },
    { body: ['is-printing', 'is-printing-slide'], className: 'md-preview', pageBreaks: 0, slidePages: ['slide 1', 'slide 2'], landscape: true, toast: undefined });

  const broken = await run({ fail: true, breakOnHr: false });
  assert.deepEqual(broken.after, { ...clean, toast: failed });
  await context.close();
});

test('inside the editor: Ctrl+S saves once without the editor seeing it; Ctrl+Z stays the editor\'s', { skip }, async () => {
  const { page, context } = await editorPage('text');
  await page.evaluate(() => {
    window.calls = [];
    window.saveFile = () => window.calls.push('saveFile');
    window.execUndo = () => window.calls.push('execUndo');
    bindShortcuts();
    window.editorSaw = [];
    window.editorInstance.contentDOM.addEventListener('keydown', (e) => window.editorSaw.push(e.code));
    window.editorInstance.focus();
  });
  await page.keyboard.type('!');
  await page.keyboard.press('Control+KeyS');
  await page.keyboard.press('Control+KeyZ');
  const got = await page.evaluate(() => ({ calls: window.calls, saw: window.editorSaw.filter((c) => c.startsWith('Key')), text: getEditorText() }));
  assert.deepEqual(got, { calls: ['saveFile'], saw: ['KeyZ'], text: 'text' });
  await context.close();
});
