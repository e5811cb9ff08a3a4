// The source pane of the application page: index.html's start-up creates the
// editor inside #editor-container with the Markdown mode, highlighting and
// fenced "svg" blocks parsed as HTML, and publishes the facade.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

// [source line, a token of it that must be drawn as its own highlighted span]
const HIGHLIGHTED = [
  ['# Heading', '# Heading'],
  ['some **strong** text', '**strong**'],
  // inside a fenced "svg" block: an attribute name, so the block is parsed as HTML
  ['<svg width="10"><rect/></svg>', 'width'],
];

test('index.html shows a Markdown source editor with highlighting', async () => {
  const { page, context, errors } = await b.openPage();
  await page.waitForFunction(() => window.editorInstance && DOM.editor);
  await page.evaluate((cases) => {
    setEditorText(cases.map(([line]) => line).join('\n\n').replace('<svg', '```svg\n<svg') + '\n```');
  }, HIGHLIGHTED);
  // The grammar parses in time slices: on a busy machine the marks may come a frame later.
  const styledNow = (cases) => {
    const lines = [...document.querySelectorAll('#editor-container .cm-line')];
    return cases.map(([line, token]) => {
      const el = lines.find((l) => l.textContent === line);
      return !!el && [...el.querySelectorAll('span')].some((s) => s.textContent.trim() === token && s.className);
    });
  };
  await page.waitForFunction(`(${styledNow})(${JSON.stringify(HIGHLIGHTED)}).every(Boolean)`, null, { timeout: 10000 }).catch(() => {});
  const r = await page.evaluate(({ cases, styledNow }) => ({
    inContainer: editorInstance.dom.parentElement === document.getElementById('editor-container'),
    facade: ['replaceLines', 'replaceRange', 'setSelectionRange', 'focus', 'dispatch'].every((m) => typeof DOM.editor[m] === 'function'),
    compartments: Object.keys(DOM.cmCompartments).slice(0, 2),
    styled: (0, eval)('(' + styledNow + ')')(cases),
    text: AppState.text === getEditorText(),
  }), { cases: HIGHLIGHTED, styledNow: styledNow.toString() });
  assert.deepEqual(r, { inContainer: true, facade: true, compartments: ['lineWrapping', 'theme'], styled: [true, true, true], text: true });
  assert.deepEqual(errors, []);
  await context.close();
});
