// The inline code-block editor on the application page: editing a block in
// place and writing it back between its fences, the language dialog and its
// fence rewrite, and the diagram edit mode of the editable Mermaid kinds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle } from './harness.mjs';

let b, page, context, errors;
before(async () => {
  b = await startBrowser();
  ({ page, context, errors } = await b.openPage());
  await untilStarted(page);
  // The preview editors' busy probe holds renders back while the inline editor
  // is open; where the page has none yet, a stand-in with the same rule.
  await page.evaluate(() => {
    if (!Features.has('isInlineEditing')) window.isInlineEditing = () => !!InlineCodeEditor.activeEditorView;
  });
});
after(async () => { await context?.close(); await b?.close(); });

// Puts a document into the editor and waits for its render.
async function show(text) {
  await page.evaluate(async (t) => {
    InlineCodeEditor.exitMermaidEdit();
    if (InlineCodeEditor.activeEditorView) InlineCodeEditor.saveAndExit();
    setEditorText(t);
    await render(true);
  }, text);
}

const wrapper = (n) => `#preview .code-block-wrapper[data-code-index="${n}"]`;
const sourceText = () => page.evaluate(() => getEditorText());
const untilRendered = () => page.evaluate(async () => { while (window._renderPromise) await window._renderPromise; });

// Replaces the open inline editor's text.
function typeInEditor(code) {
  return page.evaluate((c) => {
    const view = InlineCodeEditor.activeEditorView;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: c } });
  }, code);
}

test('a code block is edited in place and written back between its fences', async () => {
  await show('intro\n\n```js\nlet a = 1;\n```\n\n```yaml\nk: v\n```\n');
  await page.dblclick(wrapper(0) + ' pre');
  const opened = await page.evaluate(() => {
    const box = document.querySelector('#preview .inline-editor-container');
    return {
      open: !!InlineCodeEditor.activeEditorView, code: InlineCodeEditor.activeEditorView.state.doc.toString(),
      preHidden: box.parentElement.querySelector('pre').style.display === 'none',
      done: box.querySelector('.inline-done-btn').textContent === t('editor.done'),
      focused: box.contains(document.activeElement), highlighted: !!box.querySelector('.cm-line span'),
    };
  });
  assert.deepEqual(opened, { open: true, code: 'let a = 1;', preHidden: true, done: true, focused: true, highlighted: true });

  // Tab inserts four spaces and keeps the focus in the inline editor.
  await page.keyboard.press('End');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => InlineCodeEditor.activeEditorView.state.doc.toString()), 'let a = 1;    ');
  assert.ok(await page.evaluate(() => InlineCodeEditor.activeEditorView.hasFocus));

  // Code without a final line break gets one; the change is one undo step of
  // its own, not joined with a source change made just before it.
  await typeInEditor('let a = 2;\nlet b = 3;');
  await page.evaluate(() => {
    setEditorText(getEditorText());
    document.querySelector('#preview .inline-done-btn').click();
  });
  assert.equal(await sourceText(), 'intro\n\n```js\nlet a = 2;\nlet b = 3;\n```\n\n```yaml\nk: v\n```\n');
  assert.equal(await page.evaluate(() => InlineCodeEditor.activeEditorView), null);
  await untilRendered();
  assert.equal(await page.textContent(wrapper(0) + ' code'), 'let a = 2;\nlet b = 3;');
  await page.evaluate(() => execUndo());
  assert.equal(await sourceText(), 'intro\n\n```js\nlet a = 1;\n```\n\n```yaml\nk: v\n```\n');

  // Code that already ends with a line break gets no second one.
  await untilRendered();
  await page.click(wrapper(1) + ' .code-edit-btn', { force: true });
  // A language without a mode ("yaml") gets a plain editor.
  assert.equal(await page.evaluate(() => !!document.querySelector('#preview .inline-editor-container .cm-line span')), false);
  await typeInEditor('k: w\n');
  await page.evaluate(() => InlineCodeEditor.saveAndExit());
  assert.equal(await sourceText(), 'intro\n\n```js\nlet a = 1;\n```\n\n```yaml\nk: w\n```\n');
  assert.deepEqual(errors, []);
});

// [name, document, new code, document after]
const PLACES = [
  ['inside a list item, the code keeps the item\'s indentation', '- item\n\n  ```js\n  old\n  ```\n- next\n',
    'a\n\nb', '- item\n\n  ```js\n  a\n\n  b\n  ```\n- next\n'],
  ['inside a quote, every code line stays quoted', '> ```py\n> old\n> ```\n', 'a\n\nb', '> ```py\n> a\n>\n> b\n> ```\n'],
  ['a fence on the list marker\'s line', '1. ```sh\n   old\n   ```\n', 'ls', '1. ```sh\n   ls\n   ```\n'],
  ['an empty block', '~~~~\nold\n~~~~\n', '', '~~~~\n~~~~\n'],
];

test('a block in a list item or a quote is written back in its place', async () => {
  for (const [name, doc, code, want] of PLACES) {
    await show(doc);
    await page.dblclick(wrapper(0) + ' pre');
    await typeInEditor(code);
    await page.click('#preview .inline-done-btn');
    assert.equal(await sourceText(), want, name);
  }
  assert.deepEqual(errors, []);
});

test('a double click on a second block saves the first editor and opens the second', async () => {
  await show('```py\nx = 1\n```\n\n```sh\necho hi\n```\n');
  await page.dblclick(wrapper(0) + ' pre');
  await typeInEditor('x = 2');
  await page.dblclick(wrapper(1) + ' pre');
  const state = await page.evaluate(() => ({
    text: getEditorText(), editors: document.querySelectorAll('#preview .inline-editor-container').length,
    code: InlineCodeEditor.activeEditorView.state.doc.toString(), line: InlineCodeEditor.dataLine,
  }));
  assert.deepEqual(state, { text: '```py\nx = 2\n```\n\n```sh\necho hi\n```\n', editors: 1, code: 'echo hi', line: 5 });
  // Under the dark theme the editor opens with the dark editor theme.
  const background = () => page.evaluate(() =>
    getComputedStyle(document.querySelector('#preview .inline-editor-container .cm-editor')).backgroundColor);
  const light = await background();
  await page.evaluate(() => document.body.classList.add('dark-theme'));
  try {
    await page.dblclick(wrapper(0) + ' pre');
    assert.notEqual(await background(), light);
  } finally {
    await page.evaluate(() => document.body.classList.remove('dark-theme'));
  }
  assert.deepEqual(errors, []);
});

test('a drawing block goes to the drawing editor', async () => {
  await show('```svg\n<svg xmlns="http://www.w3.org/2000/svg"><rect width="5" height="5"/></svg>\n```\n');
  const calls = await page.evaluate(() => {
    const calls = [];
    window.startSVGEdit = (view, index) => calls.push([view.className, index]);
    try {
      // The drawing wrapper as the drawing scripts leave it in place of the code.
      const w = document.querySelector('#preview .code-block-wrapper');
      if (w.querySelector('pre')) {
        const view = document.createElement('div');
        view.className = 'svg-view-wrapper';
        view.setAttribute('data-svg-index', '0');
        w.querySelector('pre').replaceWith(view);
      }
      w.querySelector('.code-edit-btn').click();
      return { calls, inline: !!InlineCodeEditor.activeEditorView };
    } finally {
      delete window.startSVGEdit;
    }
  });
  assert.deepEqual(calls, { calls: [['svg-view-wrapper', 0]], inline: false });
});

test('no save runs while the input method is composing', async () => {
  await show('```\nplain\n```\n');
  await page.dblclick(wrapper(0) + ' pre');
  await typeInEditor('changed');
  const during = await page.evaluate(() => {
    const view = InlineCodeEditor.activeEditorView;
    view.contentDOM.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true }));
    const saved = InlineCodeEditor.saveAndExit();
    return { saved, open: InlineCodeEditor.activeEditorView === view, text: getEditorText() };
  });
  assert.deepEqual(during, { saved: false, open: true, text: '```\nplain\n```\n' });
  await page.evaluate(() => {
    InlineCodeEditor.activeEditorView.contentDOM.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true, data: '' }));
  });
  assert.ok(await settle(page, () => !InlineCodeEditor.activeEditorView.compositionStarted));
  assert.equal(await page.evaluate(() => InlineCodeEditor.saveAndExit()), true);
  assert.equal(await sourceText(), '```\nchanged\n```\n');
});

test('a block whose last line is unknown is not written back', async () => {
  const doc = 'top\n\n```js\nold();\n```\n';
  await show(doc);
  await page.evaluate(() => {
    document.querySelector('#preview .code-block-wrapper').closest('[data-line]').removeAttribute('data-line-end');
  });
  await page.dblclick(wrapper(0) + ' pre');
  await typeInEditor('new();');
  await page.click('#preview .inline-done-btn');
  const after = await page.evaluate(() => ({
    text: getEditorText(), open: !!InlineCodeEditor.activeEditorView, toast: document.getElementById('toast').textContent,
    editors: document.querySelectorAll('#preview .inline-editor-container').length,
  }));
  assert.deepEqual(after, { text: doc, open: false, toast: await page.evaluate(() => t('error.editTargetNotFound')), editors: 0 });
});

test('a source change while the editor is open: the block is found again by its text, or nothing is written', async () => {
  // [name, change of the source while open, document after]
  const CASES = [
    ['lines added above', (d) => 'new\n\n' + d, 'new\n\ntop\n\n```js\nnew();\n```\n\n```js\nother();\n```\n'],
    ['the block itself changed', (d) => d.replace('old();', 'edited();'), null],
  ];
  const doc = 'top\n\n```js\nold();\n```\n\n```js\nother();\n```\n';
  for (const [name, change, want] of CASES) {
    await show(doc);
    await page.dblclick(wrapper(0) + ' pre');
    await typeInEditor('new();');
    const changed = change(doc);
    await page.evaluate((text) => setEditorText(text), changed);
    await page.click('#preview .inline-done-btn');
    assert.equal(await sourceText(), want === null ? changed : want, name);
    assert.equal(await page.evaluate(() => InlineCodeEditor.activeEditorView), null, name);
  }
});

// [name, document, language chosen, document after]
const FENCES = [
  ['four backticks keep their fence, the information text is replaced', '````js title="a"\ncode\n````\n', 'python',
    '````python\ncode\n````\n'],
  ['a tilde fence stays a tilde fence', '~~~\ncode\n~~~\n', 'rust', '~~~rust\ncode\n~~~\n'],
  ['an indented fence keeps its indentation', 'text\n\n  ```c\n  code\n  ```\n', 'go', 'text\n\n  ```go\n  code\n  ```\n'],
];

test('the language dialog rewrites only the information text of the opening fence', async () => {
  for (const [name, doc, lang, want] of FENCES) {
    await show(doc);
    await page.click(wrapper(0) + ' .language-label', { force: true });
    await page.click(`#dialog-language-select .lang-btn[data-lang="${lang}"]`);
    assert.equal(await sourceText(), want, name);
    assert.equal(await page.evaluate(() => document.getElementById('dialog-language-select').open), false, name);
  }
  assert.deepEqual(errors, []);
});

test('the language dialog lists the categories, marks the current language and takes a custom one', async () => {
  await show('```ruby\nputs 1\n```\n');
  await page.click(wrapper(0) + ' .language-label', { force: true });
  const dialog = await page.evaluate(() => {
    const d = document.getElementById('dialog-language-select');
    return {
      open: d.open,
      categories: Array.from(d.querySelectorAll('.lang-category')).map((c) => [
        c.querySelector('.lang-category-title').getAttribute('data-i18n'),
        Array.from(c.querySelectorAll('.lang-btn')).map((x) => x.getAttribute('data-lang')).join(' ')]),
      active: Array.from(d.querySelectorAll('.lang-btn.active')).map((x) => x.getAttribute('data-lang')),
      custom: document.getElementById('custom-language-input').value,
    };
  });
  assert.deepEqual(dialog, {
    open: true,
    categories: [
      ['languageSelect.catImage', 'svg mermaid'],
      ['languageSelect.catScript', 'javascript typescript python ruby php'],
      ['languageSelect.catInterpreter', 'bash perl matlab'],
      ['languageSelect.catCompile', 'c cpp csharp java swift go rust fortran pascal'],
      ['languageSelect.catOther', 'html css xml markdown json yaml sql text'],
    ],
    active: ['ruby'],
    custom: 'ruby',
  });
  // An empty custom entry does nothing; a filled one is set, trimmed.
  await page.fill('#custom-language-input', '  ');
  await page.click('#btn-set-custom-language');
  assert.equal(await sourceText(), '```ruby\nputs 1\n```\n');
  await page.fill('#custom-language-input', ' elixir ');
  await page.click('#btn-set-custom-language');
  assert.equal(await sourceText(), '```elixir\nputs 1\n```\n');
  // The close button leaves the document alone.
  await untilRendered();
  await page.click(wrapper(0) + ' .language-label', { force: true });
  await page.click('#btn-close-language-select');
  assert.equal(await page.evaluate(() => document.getElementById('dialog-language-select').open), false);
  assert.equal(await sourceText(), '```elixir\nputs 1\n```\n');
  assert.deepEqual(errors, []);
});

// Diagram blocks as the diagram renderer leaves them: a diagram wrapper inside
// the code block wrapper (the diagram library itself is not on this page).
async function showDiagrams(sources) {
  await show(sources.map((s) => '```mermaid\n' + s + '\n```\n').join('\n'));
  await page.evaluate(() => {
    document.querySelectorAll('#preview .code-block-wrapper').forEach((w) => {
      if (!w.querySelector('pre')) return; // drawn by the page's diagram step, with its own expand button
      const diagram = document.createElement('div');
      diagram.className = 'mermaid-diagram-wrapper';
      diagram.textContent = 'diagram';
      w.querySelector('pre').replaceWith(diagram);
      const expand = document.createElement('button');
      expand.className = 'code-edit-btn btn-expand-mermaid';
      w.querySelector('.code-controls').prepend(expand);
    });
    window.__shown = [];
    const toolbar = (name) => ({ show: (d) => window.__shown.push(name + ':' + d.className), hide() { window.__shown.push(name + ':hide'); } });
    window.activeMermaidToolbar = toolbar('flow');
    window.activeMermaidSequenceToolbar = toolbar('seq');
    window.activeMermaidClassToolbar = toolbar('class');
    window.activeMermaidErToolbar = toolbar('er');
  });
}

const modeState = (n) => page.evaluate((i) => {
  const w = document.querySelector(`#preview .code-block-wrapper[data-code-index="${i}"]`);
  const button = w.querySelector('.code-edit-btn:not(.btn-expand-mermaid)');
  return {
    modes: w.querySelector('.mermaid-diagram-wrapper').className,
    active: InlineCodeEditor.activeMermaidWrapper === w,
    button: button ? [button.textContent, button.classList.contains('mermaid-done-mode')] : null,
    expand: w.querySelector('.btn-expand-mermaid').classList.contains('mermaid-expand-active'),
    shown: window.__shown.filter((s) => !s.endsWith(':hide')),
    inline: !!InlineCodeEditor.activeEditorView,
  };
}, n);

test('editable diagrams enter and leave edit mode with their kind\'s class, toolbar and Done button', async () => {
  const KINDS = [
    ['flowchart LR\n  a --> b', 'mermaid-edit-mode', 'flow'],
    ['%% a comment\ngraph TD\n  a --> b', 'mermaid-edit-mode', 'flow'],
    ['sequenceDiagram\n  A->>B: hi', 'mermaid-sequence-edit-mode', 'seq'],
    ['classDiagram\n  A <|-- B', 'mermaid-class-edit-mode', 'class'],
    ['erDiagram\n  A ||--o{ B : has', 'mermaid-er-edit-mode', 'er'],
  ];
  await showDiagrams(KINDS.map((k) => k[0]));
  const done = await page.evaluate(() => t('editor.done'));
  const edit = await page.evaluate(() => t('editor.edit'));
  for (const [i, [source, mode, toolbar]] of KINDS.entries()) {
    await page.evaluate(() => { window.__shown = []; });
    await page.click(wrapper(i) + ' .code-edit-btn:not(.btn-expand-mermaid)', { force: true });
    assert.deepEqual(await modeState(i), { modes: 'mermaid-diagram-wrapper ' + mode, active: true, button: [done, true],
      expand: true, shown: [toolbar + ':mermaid-diagram-wrapper ' + mode], inline: false }, source);
    // The Done button leaves the mode (and does not enter it again).
    await page.click(wrapper(i) + ' .code-edit-btn.mermaid-done-mode', { force: true });
    assert.deepEqual(await modeState(i), { modes: 'mermaid-diagram-wrapper', active: false, button: [edit, false],
      expand: false, shown: [toolbar + ':mermaid-diagram-wrapper ' + mode], inline: false }, source);
  }
  // Entering the mode on another block leaves the first; the exit hides all four toolbars.
  await page.dblclick(wrapper(0) + ' .mermaid-diagram-wrapper');
  await page.dblclick(wrapper(2) + ' .mermaid-diagram-wrapper');
  assert.equal((await modeState(0)).modes, 'mermaid-diagram-wrapper');
  assert.equal((await modeState(2)).modes, 'mermaid-diagram-wrapper mermaid-sequence-edit-mode');
  await page.evaluate(() => { window.__shown = []; InlineCodeEditor.exitMermaidEdit(); });
  assert.deepEqual(await page.evaluate(() => window.__shown.sort()), ['class:hide', 'er:hide', 'flow:hide', 'seq:hide']);
  assert.deepEqual(errors, []);
});

test('gantt, pie and state diagrams do not enter edit mode', async () => {
  await showDiagrams(['gantt\n  title T\n  dateFormat YYYY-MM-DD\n  section S\n  Task : a1, 2024-01-01, 3d', 'pie\n  "a" : 1', 'stateDiagram-v2\n  [*] --> A']);
  for (const i of [0, 1, 2]) {
    await page.dblclick(wrapper(i) + ' .mermaid-diagram-wrapper');
    await page.evaluate((n) => InlineCodeEditor.startMermaidEdit(
      document.querySelector(`#preview .code-block-wrapper[data-code-index="${n}"]`)), i);
    assert.deepEqual(await modeState(i), { modes: 'mermaid-diagram-wrapper', active: false, button: null, expand: false,
      shown: [], inline: false }, String(i));
  }
  assert.deepEqual(errors, []);
});

test('leaving edit mode clears the selection only through the modules that offer it', async () => {
  await showDiagrams(['classDiagram\n  A <|-- B']);
  const got = await page.evaluate(() => {
    const calls = [];
    window.MermaidClassInteraction = { _clearSelection: (d) => calls.push('class:' + d.className) };
    window.MermaidInteraction = { initDiagram() {} };
    try {
      const w = document.querySelector('#preview .code-block-wrapper');
      InlineCodeEditor.startMermaidEdit(w);
      const d = InlineCodeEditor._activeMermaidDiagram;
      d._selectedNodes = new Set(['A']);
      d._selectedRelations = ['r'];
      InlineCodeEditor.exitMermaidEdit();
      return { calls, nodes: d._selectedNodes.size, relations: d._selectedRelations.length, edges: d._selectedEdges };
    } finally {
      delete window.MermaidClassInteraction;
      delete window.MermaidInteraction;
    }
  });
  assert.deepEqual(got, { calls: ['class:mermaid-diagram-wrapper mermaid-class-edit-mode'], nodes: 0, relations: 0, edges: undefined });
  assert.deepEqual(errors, []);
});

test('Done without a change writes nothing, trailing blank lines and all', async () => {
  // [document]: code blocks whose text a write-back would not give back as written.
  const DOCS = ['```js\nlet a = 1;\n\n```\n', '~~~\nx\n\n\n~~~\n\nafter\n', '- item\n\n  ```\n  code\n\n  ```\n'];
  for (const doc of DOCS) {
    await show(doc);
    await page.dblclick(wrapper(0) + ' pre');
    await settle(page, () => !!InlineCodeEditor.activeEditorView);
    const undoBefore = await page.evaluate(() => CM6.undoDepth(Page.editorView().state));
    await page.click('#preview .inline-done-btn');
    assert.equal(await page.evaluate(() => InlineCodeEditor.activeEditorView), null, doc);
    assert.equal(await sourceText(), doc);
    assert.equal(await page.evaluate(() => CM6.undoDepth(Page.editorView().state)), undoBefore, 'no undo step: ' + doc);
    await untilRendered();
  }
  assert.deepEqual(errors, []);
});
