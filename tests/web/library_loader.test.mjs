// Libraries loaded on first use, on the application page: the diagram library
// and the formula editor's library are not loaded at start; the first diagram
// and the first formula opened load each once (concurrent first uses share one
// load); a load that fails shows its message, leaves the diagram as code (kept
// out of the block cache) and a later use loads again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle, untilStarted } from './harness.mjs';
import { openAppPage, hasEditorBundle } from './workspace_page.mjs';

const skip = hasEditorBundle() ? false : 'editor bundle or editor_core.js not built';
const LIBS = { diagrams: 'lib/mermaid/mermaid.min.js', formulaEditor: 'lib/mathlive/mathlive.min.js' };
const START = '# Plain start\n\nThe area is $r^2$ here.\n';
const flowchart = (label) => '```mermaid\nflowchart LR\n  A[' + label + '] --> B[End]\n```';

let b;
before(async () => { if (!skip) b = await startBrowser(); });
after(async () => { await b?.close(); });

// The application page started on START; `failing` (a Set of library names)
// makes those libraries' requests fail while they are in it.
async function openStarted(failing = new Set()) {
  const requests = { diagrams: 0, formulaEditor: 0 };
  const opened = await openAppPage(b, {
    path: 'index.html?file=start.md',
    async setup(context) {
      await context.route('**/start.md', (r) => r.fulfill({ contentType: 'text/markdown', body: START }));
      for (const [name, file] of Object.entries(LIBS)) {
        await context.route('**/' + file, (r) => {
          requests[name]++;
          return failing.has(name) ? r.abort() : r.continue();
        });
      }
    },
  });
  const { page } = opened;
  await untilStarted(page);
  await page.evaluate(() => {
    AppState.viewMode = 'split';
    Features.call('applyViewMode');
    document.getElementById('toast').textContent = '';
  });
  return { ...opened, requests };
}

const loadText = (page, text, force = true) => page.evaluate(async ([doc, f]) => {
  resetEditor(doc);
  await render(f);
}, [text, force]);

async function openFormula(page) {
  await page.locator('#preview .katex-html').first().click();
  return settle(page, () => {
    const f = MathInlineEditor.activeMathField;
    return !!f && f.isConnected && typeof f.getValue === 'function' && document.activeElement === f;
  });
}

test('the libraries load on first use, once, concurrent first uses sharing the load', { skip }, async () => {
  const { page, context, requests, errors } = await openStarted();
  try {
    const atStart = await page.evaluate(() => ({
      mermaid: typeof window.mermaid, field: !!customElements.get('math-field'),
      scripts: document.querySelectorAll('script[src*="lib/mermaid"], script[src*="lib/mathlive"]').length,
      preview: DOM.preview.textContent.includes('Plain start'),
    }));
    assert.deepEqual(atStart, { mermaid: 'undefined', field: false, scripts: 0, preview: true });
    assert.deepEqual(requests, { diagrams: 0, formulaEditor: 0 });

    // Two diagram blocks and two direct callers, all at once.
    const first = await page.evaluate(async (doc) => {
      resetEditor(doc);
      const [a, b2] = await Promise.all([Features.library('diagrams'), Features.library('diagrams'), render(true)]);
      return { same: a === b2 && a === window.mermaid, drawn: DOM.preview.querySelectorAll('.mermaid-diagram-wrapper svg').length,
        code: DOM.preview.querySelectorAll('pre > code.language-mermaid').length };
    }, [flowchart('One'), flowchart('Two')].join('\n\n'));
    assert.deepEqual(first, { same: true, drawn: 2, code: 0 });
    await loadText(page, flowchart('Three') + '\n\n$x$\n');
    assert.equal(await page.evaluate(() => DOM.preview.querySelectorAll('.mermaid-diagram-wrapper svg').length), 1);
    assert.equal(requests.diagrams, 1);
    assert.equal(requests.formulaEditor, 0, 'drawing diagrams loads no formula editor');

    // The formula editor: loaded by the first click, not again by the second.
    await loadText(page, START);
    assert.ok(await openFormula(page), 'the first formula opened loads the field');
    assert.equal(await page.evaluate(() => MathInlineEditor.activeMathField.getValue('latex')), 'r^2');
    await page.keyboard.press('Escape');
    await settle(page, () => !MathInlineEditor.activeMathField);
    assert.ok(await openFormula(page), 'the field opens again');
    await page.keyboard.press('Escape');
    assert.deepEqual(requests, { diagrams: 1, formulaEditor: 1 });
    assert.equal(await page.evaluate(() => document.querySelectorAll('script[data-library]').length), 2);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a failed load shows its message and a later use loads again', { skip }, async () => {
  const failing = new Set(['diagrams', 'formulaEditor']);
  const { page, context, requests } = await openStarted(failing);
  const toast = () => page.evaluate(() => document.getElementById('toast').textContent);
  const shown = () => page.evaluate(() => ({
    drawn: DOM.preview.querySelectorAll('.mermaid-diagram-wrapper svg').length,
    code: DOM.preview.querySelectorAll('pre > code.language-mermaid').length,
    errors: DOM.preview.querySelectorAll('.mermaid-error').length,
  }));
  try {
    const doc = flowchart('Retry') + '\n\nText $y$ here.\n';
    await loadText(page, doc);
    assert.deepEqual(await shown(), { drawn: 0, code: 1, errors: 0 }, 'the diagram stays as code');
    assert.equal(await toast(), await page.evaluate(() => t('error.diagramLibraryFailed')));
    assert.notEqual(await toast(), 'error.diagramLibraryFailed');

    // The formula editor: the message, no field, nothing half open.
    await page.evaluate(() => { document.getElementById('toast').textContent = ''; });
    await page.locator('#preview .katex-html').first().click();
    await settle(page, () => document.getElementById('toast').textContent !== '');
    assert.equal(await toast(), await page.evaluate(() => t('error.formulaEditorLibraryFailed')));
    assert.equal(await page.evaluate(() => !!MathInlineEditor.activeMathField || !!document.querySelector('math-field')), false);
    assert.deepEqual(requests, { diagrams: 1, formulaEditor: 1 });

    failing.clear();
    // A full render that may use the block cache draws the diagram this time.
    await page.evaluate(async () => { _lastRenderedText = null; await render(); });
    assert.deepEqual(await shown(), { drawn: 1, code: 0, errors: 0 });
    assert.ok(await openFormula(page), 'the second click loads the field and opens it');
    assert.equal(await page.evaluate(() => MathInlineEditor.activeMathField.getValue('latex')), 'y');
    assert.deepEqual(requests, { diagrams: 2, formulaEditor: 2 });
  } finally {
    await context.close();
  }
});
