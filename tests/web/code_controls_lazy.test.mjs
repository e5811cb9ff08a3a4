// The control bars of a large document's plain code blocks: the render builds
// those near the view and leaves the others; a block gets its bar when it
// comes near the view, when the pointer or focus enters it, or when its editor
// is asked for; a smaller document shows every bar again, also for blocks that
// come from the cache or stayed in the preview. Diagram blocks keep their bars.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle } from './harness.mjs';

let b, page, context, errors;
before(async () => {
  b = await startBrowser();
  ({ page, context, errors } = await b.openPage());
  await untilStarted(page);
});
after(async () => { await context?.close(); await b?.close(); });

const pad = 'words to make the document large enough '.repeat(3);
const section = (i) => `## Part ${i}\n\n${pad}\n\n\`\`\`js\nlet v${i} = ${i};\n\n\`\`\`\n`;
const LARGE = Array.from({ length: 500 }, (_, i) => section(i)).join('\n') + '\n```mermaid\ngraph TD\n  A --> B\n```\n';
const SMALL = [3, 250, 499].map(section).join('\n');

async function show(text) {
  await page.evaluate(async (t) => {
    if (InlineCodeEditor.activeEditorView) InlineCodeEditor.saveAndExit();
    setEditorText(t);
    await render(true);
    while (window._renderPromise) await window._renderPromise;
  }, text);
}

const wrapper = (n) => `#preview .code-block-wrapper[data-code-index="${n}"]`;

// The bar of wrapper `n`: its parts, and whether its copy button copies.
const bar = (n) => page.evaluate((sel) => {
  const w = document.querySelector(sel);
  const controls = w.querySelector(':scope > .code-controls');
  if (!controls) return null;
  const copy = controls.querySelector('.copy-btn');
  return { label: controls.querySelector('.language-label').getAttribute('data-language'),
    edit: !!controls.querySelector('.code-edit-btn'), text: copy.getAttribute('data-code-text'),
    wired: typeof copy.onclick === 'function', last: w.lastElementChild === controls };
}, wrapper(n));

const js = (i) => ({ label: 'js', edit: true, text: `let v${i} = ${i};\n`, wired: true, last: true });

test('a large document builds a code block\'s bar near the view, when the pointer or focus enters it, or its editor opens', async () => {
  assert.ok(LARGE.length >= 64 * 1024);
  await show(LARGE);
  const counts = await page.evaluate(() => {
    const bars = Array.from(DOM.preview.querySelectorAll('.code-block-wrapper'), (w) => !!w.querySelector(':scope > .code-controls'));
    return { wrappers: bars.length, first: bars[0], firstWithout: bars.indexOf(false), withAfter: bars.lastIndexOf(true),
      diagramBar: bars[bars.length - 1] };
  });
  assert.equal(counts.wrappers, 501);
  assert.ok(counts.first && counts.firstWithout > 1 && counts.firstWithout < 100, JSON.stringify(counts));
  assert.equal(counts.withAfter, 500, 'only the diagram keeps its bar far from view');
  assert.equal(await bar(300), null);

  await page.evaluate((sel) => document.querySelector(sel).scrollIntoView(), wrapper(300));
  await settle(page, (sel) => !!document.querySelector(sel + ' > .code-controls'), wrapper(300));
  assert.deepEqual(await bar(300), js(300));

  // far from the view: the pointer, focus, or the block's editor
  await page.evaluate((sel) => document.querySelector(sel + ' pre')
    .dispatchEvent(new PointerEvent('pointerover', { bubbles: true })), wrapper(10));
  assert.deepEqual(await bar(10), js(10));
  await page.evaluate((sel) => document.querySelector(sel + ' pre')
    .dispatchEvent(new FocusEvent('focusin', { bubbles: true })), wrapper(20));
  assert.deepEqual(await bar(20), js(20));
  await page.evaluate((sel) => InlineCodeEditor.startEdit(document.querySelector(sel)), wrapper(450));
  assert.equal(await page.evaluate(() => InlineCodeEditor.activeEditorView?.state.doc.toString()), 'let v450 = 450;\n');
  await page.evaluate(() => InlineCodeEditor.saveAndExit());

  // a block an edit places near the view
  await page.evaluate(async () => {
    Page.element('previewPane').scrollTop = 0;
    const at = getEditorText().indexOf('## Part 1\n');
    editorView.dispatch({ changes: { from: at, insert: '```js\nlet added = 1;\n```\n\n' } });
    while (window._renderPromise || window._renderPending) await (window._renderPromise || new Promise((r) => setTimeout(r, 20)));
  });
  await settle(page, () => Array.from(DOM.preview.querySelectorAll('.code-block-wrapper'))
    .some((w) => w.querySelector('.copy-btn')?.getAttribute('data-code-text') === 'let added = 1;'));
  assert.deepEqual(errors, []);
});

test('a smaller document shows every bar, also for blocks kept or taken from the cache', async () => {
  await show(LARGE);
  await page.evaluate(async (t) => { setEditorText(t); await render(); while (window._renderPromise) await window._renderPromise; }, SMALL);
  assert.deepEqual(await Promise.all([0, 1, 2].map(bar)), [js(3), js(250), js(499)]);
  assert.deepEqual(errors, []);
});
