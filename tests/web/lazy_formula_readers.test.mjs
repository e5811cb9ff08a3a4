// What reads the preview sees its formulas typeset, also where the full render
// of a large document left them for later: the search marks, printing, an
// export from the menu, a copied selection, the Markdown taken back from a
// block, in-place editing and the formula editor opened on a waiting formula.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle } from './harness.mjs';
import { openSplitAppPage, hasEditorBundle } from './workspace_page.mjs';
import { formulaDocument } from './formula_document.mjs';

const skip = hasEditorBundle() ? false : 'editor bundle or editor_core.js not built';
const SECTIONS = 110;
const DOC = formulaDocument(SECTIONS);
let b, page, errors;

before(async () => {
  if (skip) return;
  b = await startBrowser();
  ({ page, errors } = await openSplitAppPage(b));
  await page.evaluate((doc) => resetEditor(doc), DOC);
  await page.addScriptTag({ content: WAITING });
});
after(async () => { await b?.close(); });

// Renders the document afresh with a new formula store: its formulas out of view wait.
async function renderWaiting() {
  const pending = await page.evaluate(async () => {
    if (MathInlineEditor.activeMathField) MathInlineEditor.saveAndExit();
    if (PreviewInlineEdit.isEditing) PreviewInlineEdit.cleanup();
    setupMarkdownIt();
    window._blockCache.clear();
    DOM.preview.replaceChildren();
    Page.element('previewPane').scrollTop = 0;
    await render(true);
    return DOM.preview.querySelectorAll('span.formula-pending').length;
  });
  assert.ok(pending > 100, 'formulas wait: ' + pending);
}

// In the page: the paragraphs of inline formulas that still wait.
const WAITING = `const waitingParagraphs = () => Array.from(DOM.preview.querySelectorAll('p'))
  .filter((p) => p.textContent.startsWith('Inline') && p.querySelector('span.formula-pending'));`;

const pendingIn = (selector) => page.evaluate((s) => document.querySelector(s).querySelectorAll('span.formula-pending').length, selector);

test('the search marks, printing and the exports see every formula typeset', { skip }, async () => {
  await renderWaiting();
  // Only typeset formulas show the sum sign (in their MathML and their visible part).
  const marks = await page.evaluate(async () => {
    Object.assign(AppState.searchState, { query: '∑', useRegex: false, matchCase: false, matches: [{ line: 0, column: 0, length: 1 }], currentIndex: 0 });
    AppState.searchState.targets = { all: true, headings: true, links: true, codeBlocks: true, tables: true, other: true };
    await highlightPreviewMatches();
    const n = DOM.preview.querySelectorAll('mark.search-highlight').length;
    Object.assign(AppState.searchState, { query: '', matches: [], currentIndex: -1 });
    highlightPreviewMatches();
    return n;
  });
  assert.equal(marks, 2 * SECTIONS, 'every display sum is marked twice');
  assert.equal(await pendingIn('#preview'), 0);

  await renderWaiting();
  const printed = await page.evaluate(async () => {
    let seen = null;
    window.print = () => {
      const c = document.getElementById('print-container');
      seen = { pending: c.querySelectorAll('span.formula-pending').length, formulas: c.querySelectorAll('.katex').length };
    };
    await openPrintDialog();
    return seen;
  });
  const formulas = await page.evaluate(() => DOM.preview.querySelectorAll('.katex').length);
  assert.deepEqual(printed, { pending: 0, formulas });

  await renderWaiting();
  await page.click('#btn-export-menu');
  const exported = await page.evaluate(async () => {
    if (!Features.has('exportHTMLFile')) Features.provide({ exportHTMLFile: () => {} });
    const stand = window.exportHTMLFile;
    // The export runs once the formulas are typeset, however long that takes here.
    const seen = new Promise((ok) => { window.exportHTMLFile = () => ok(DOM.preview.querySelectorAll('span.formula-pending').length); });
    document.querySelector('#export-menu [data-action="export-html"]').click();
    try {
      return await seen;
    } finally {
      window.exportHTMLFile = stand;
    }
  });
  assert.equal(exported, 0, 'the export ran once nothing waited');
  assert.deepEqual(errors, []);
});

test('a copied selection, a block read back and a block edited in place see their formulas typeset', { skip }, async () => {
  await renderWaiting();
  const copied = await page.evaluate(() => {
    const blocks = waitingParagraphs();
    const range = document.createRange();
    range.setStartBefore(blocks[3]);
    range.setEndAfter(blocks[5]);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    document.execCommand('copy');
    selection.removeAllRanges();
    return { inRange: [3, 4, 5].map((i) => blocks[i].querySelectorAll('span.formula-pending').length), after: blocks[6].querySelectorAll('span.formula-pending').length };
  });
  assert.deepEqual(copied.inRange, [0, 0, 0]);
  assert.ok(copied.after > 0, 'a block outside the selection still waits');

  const readBack = await page.evaluate(() => {
    const block = waitingParagraphs().at(-1);
    const waiting = Preview.htmlToMarkdown(block.innerHTML);
    Render.typesetFormulas(block);
    return { waiting, typeset: Preview.htmlToMarkdown(block.innerHTML) };
  });
  assert.match(readBack.waiting, /^Inline \$a_\{\d+\} \+ b\^2\$ and \$\\frac\{\d+\}\{2\}\$/);
  assert.equal(readBack.waiting, readBack.typeset);

  const edited = await page.evaluate(() => {
    const block = waitingParagraphs().at(-1);
    PreviewInlineEdit.startEditing(block);
    const state = { editing: PreviewInlineEdit.isEditing, text: PreviewInlineEdit.editTargetElement && PreviewInlineEdit.editTargetElement.textContent };
    PreviewInlineEdit.cancelEditing();
    state.restored = block.querySelectorAll('.katex').length;
    return state;
  });
  assert.ok(edited.editing, 'the block opened for editing');
  assert.match(edited.text, /^Inline \$a_\{\d+\} \+ b\^2\$ and \$\\frac\{\d+\}\{2\}\$ and again/);
  assert.equal(edited.restored, 4);
  assert.deepEqual(errors, []);
});

test('the formula editor opens on a formula that waited, with its own source', { skip }, async () => {
  await renderWaiting();
  const opened = await page.evaluate(() => {
    const block = waitingParagraphs().at(-1);
    const second = block.querySelectorAll('span.formula-pending')[1];
    second.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    return { pending: block.querySelectorAll('span.formula-pending').length, match: MathInlineEditor.originalMatch && MathInlineEditor.originalMatch.text };
  });
  assert.equal(opened.pending, 0);
  assert.match(opened.match, /^\$\\frac\{\d+\}\{2\}\$$/);
  assert.ok(await settle(page, () => !!MathInlineEditor.activeMathField));
  await page.evaluate(() => MathInlineEditor.saveAndExit());
  assert.deepEqual(errors, []);
});
