// The editor-component bundle: the names it publishes, one shared copy of the
// editor's state package, grammars loaded lazily from inside the bundle, and
// the page's behaviour when the bundle is missing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openEditorFixture } from './editor_fixture.mjs';

// One page for the tests below that only read the bundle (in file order: the
// name table is checked before initEditor adds EditorSelection).
let b;
let shared;
before(async () => { b = await startBrowser(); shared = await openEditorFixture(b); });
after(async () => { await shared?.context.close(); await b?.close(); });

// [object, name, kind the value must have]
const PUBLISHED = [
  ...['EditorView', 'EditorState', 'Compartment', 'StateEffect', 'StateField', 'Annotation', 'Facet',
    'Transaction', 'ChangeSet', 'Text', 'RangeSet', 'RangeSetBuilder'].map((n) => ['CM6', n, 'function']),
  ['CM6', 'basicSetup', 'object'], ['CM6', 'minimalSetup', 'object'],
  ['CM6', 'markdown', 'function'], ['CM6', 'markdownLanguage', 'object'], ['CM6', 'html', 'function'],
  ['CM6', 'languages', 'object'], ['CM6', 'LanguageDescription', 'function'],
  ['CM6', 'oneDark', 'object'], ['CM6', 'syntaxHighlighting', 'function'], ['CM6', 'defaultHighlightStyle', 'object'],
  ['CM6', 'HighlightStyle', 'function'], ['CM6', 'tags', 'object'],
  ['CM6', 'keymap', 'object'], ['CM6', 'defaultKeymap', 'object'], ['CM6', 'searchKeymap', 'object'], ['CM6', 'search', 'function'],
  ['CM6', 'history', 'function'], ['CM6', 'historyKeymap', 'object'], ['CM6', 'isolateHistory', 'object'],
  ['CM6', 'addToHistory', 'object'], ['CM6', 'undo', 'function'], ['CM6', 'redo', 'function'],
  ['CM6', 'undoDepth', 'function'], ['CM6', 'redoDepth', 'function'],
  ['CM6', 'Decoration', 'function'], ['CM6', 'WidgetType', 'function'], ['CM6', 'MatchDecorator', 'function'],
  ['CM6', 'ViewPlugin', 'function'], ['CM6', 'drawSelection', 'function'], ['CM6', 'dropCursor', 'function'],
  ['CM6', 'foldEffect', 'object'], ['CM6', 'unfoldEffect', 'object'], ['CM6', 'codeFolding', 'function'],
  ['CM6', 'foldService', 'object'], ['CM6', 'foldable', 'function'], ['CM6', 'foldCode', 'function'],
  ['CM6', 'unfoldCode', 'function'], ['CM6', 'foldedRanges', 'function'], ['CM6', 'foldState', 'object'],
  ['CM6', 'autocompletion', 'function'], ['CM6', 'completionKeymap', 'object'], ['CM6', 'startCompletion', 'function'],
  ...['javascript', 'python', 'php', 'cpp', 'java', 'go', 'rust'].map((n) => ['CM6', n, 'function']),
  ['CM6', 'StreamLanguage', 'function'],
  ...['ruby', 'shell', 'perl', 'octave', 'csharp', 'swift', 'fortran', 'pascal'].map((n) => ['CM6', n, 'object']),
  ['YjsBundle', 'Y', 'object'], ['YjsBundle', 'WebrtcProvider', 'function'],
  ['YjsBundle', 'IndexeddbPersistence', 'function'], ['YjsBundle', 'yCollab', 'function'],
  ['YjsBundle', 'yUndoManagerKeymap', 'object'],
];

test('the bundle publishes exactly the 70 editor names and the 5 shared-editing names', async () => {
  const { page, errors } = shared;
  const seen = await page.evaluate(() => ({
    CM6: Object.fromEntries(Object.entries(window.CM6).map(([k, v]) => [k, typeof v])),
    YjsBundle: Object.fromEntries(Object.entries(window.YjsBundle).map(([k, v]) => [k, typeof v])),
  }));
  const expected = { CM6: {}, YjsBundle: {} };
  for (const [obj, name, kind] of PUBLISHED) expected[obj][name] = kind;
  assert.equal(Object.keys(expected.CM6).length, 70);
  assert.equal(Object.keys(expected.YjsBundle).length, 5);
  assert.deepEqual(seen, expected);
  assert.deepEqual(errors, []);
});

test('history names keep their meaning; EditorSelection is added by initEditor', async () => {
  const { page } = shared;
  const r = await page.evaluate(() => {
    const before = 'EditorSelection' in CM6;
    initEditor();
    const range = CM6.EditorSelection.range(1, 3);
    return {
      before,
      addToHistory: CM6.addToHistory === CM6.Transaction.addToHistory,
      range: [range.from, range.to],
      yKeys: YjsBundle.yUndoManagerKeymap.map((k) => k.key),
    };
  });
  assert.deepEqual(r, { before: false, addToHistory: true, range: [1, 3], yKeys: ['Mod-z', 'Mod-y', 'Mod-Shift-z'] });
});

test('the shared-editing binding works with the editor (one copy of state and view)', async () => {
  const { page, errors } = shared;
  const text = await page.evaluate(() => {
    const { Y, yCollab } = YjsBundle;
    const ydoc = new Y.Doc();
    const ytext = ydoc.getText('doc');
    ytext.insert(0, 'shared');
    const view = new CM6.EditorView({
      state: CM6.EditorState.create({ doc: ytext.toString(), extensions: [CM6.basicSetup, yCollab(ytext, null)] }),
      parent: document.body,
    });
    ytext.insert(6, ' text');
    view.dispatch({ changes: { from: 0, insert: '>' } });
    return [view.state.doc.toString(), ytext.toString()];
  });
  assert.deepEqual(text, ['>shared text', '>shared text']);
  assert.deepEqual(errors, []);
});

test('a code-block grammar loads lazily from inside the bundle', async () => {
  const { page } = shared;
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  const r = await page.evaluate(async () => {
    const python = CM6.languages.find((l) => l.name === 'Python');
    const before = !!python.support;
    await python.load();
    return { before, after: !!python.support };
  });
  assert.deepEqual(r, { before: false, after: true });
  assert.deepEqual(requests, []);
});

// The editor's Markdown support pairs at most 4,000 delimiter runs per block
// (the pairing scans back through the runs before each closing one): a line
// of 50,000 "*a" gives at most 2,000 emphasis nodes; an ordinary paragraph
// parses as with the component's own language.
test('the Markdown support bounds the delimiter runs it pairs in one block', async () => {
  const { page } = shared;
  const r = await page.evaluate(() => {
    const parser = CM6.markdown({ base: CM6.markdownLanguage }).language.parser;
    const count = (tree, name) => { let n = 0; tree.iterate({ enter: (x) => { if (x.name === name) n++; } }); return n; };
    const dump = (tree) => { const out = []; tree.iterate({ enter: (x) => { out.push(`${x.name}:${x.from}-${x.to}`); } }); return out.join(' '); };
    const ordinary = '# T\n\nSome *emphasis*, **strong**, ~~struck~~ and `*code*`.\n';
    return {
      hostile: count(parser.parse('*a'.repeat(50000)), 'Emphasis'),
      same: dump(parser.parse(ordinary)) === dump(CM6.markdownLanguage.parser.parse(ordinary)),
    };
  });
  assert.ok(r.hostile > 0 && r.hostile <= 2000, `${r.hostile} emphasis nodes`);
  assert.equal(r.same, true);
});

// [set-up, what is added to it, a class the heading text must carry]
const HIGHLIGHT_SETUPS = [
  ['basicSetup', 'nothing (the default style as fallback)', null],
  ['basicSetup', 'oneDark', null],
  ['minimalSetup', 'a style of its own', 'own-heading'],
];

test('highlighting draws the visible text of a long document in each set-up, and follows edits', async () => {
  const { page } = shared;
  for (const [setup, added, ownClass] of HIGHLIGHT_SETUPS) {
    const got = await page.evaluate(async ({ setup, added }) => {
      const frame = () => new Promise((ok) => requestAnimationFrame(() => ok()));
      const holder = document.createElement('div');
      holder.style.height = '300px';
      document.body.append(holder);
      const extra = added === 'oneDark' ? CM6.oneDark
        : added === 'a style of its own'
          ? CM6.syntaxHighlighting(CM6.HighlightStyle.define([{ tag: CM6.tags.heading, class: 'own-heading' }])) : [];
      const lines = [];
      for (let i = 0; i < 20000; i++) lines.push(i % 4 === 0 ? '## Heading ' + i : i % 4 === 2 ? 'plain ' + i : '');
      const view = new CM6.EditorView({ parent: holder, doc: lines.join('\n'),
        extensions: [CM6[setup], CM6.markdown(), extra] });
      const middle = view.state.doc.line(10001);
      view.dispatch({ selection: { anchor: middle.from }, scrollIntoView: true });
      // Classes of the spans around the heading's text, once the parse has got there.
      const classesAt = (text) => {
        const line = [...holder.querySelectorAll('.cm-line')].find((l) => l.textContent === text);
        if (!line) return null;
        const spans = [...line.querySelectorAll('span')].filter((s) => s.textContent.includes(text.slice(3)));
        return spans.map((s) => s.className).filter(Boolean);
      };
      const until = async (text) => {
        for (let i = 0; i < 600; i++) {
          const c = classesAt(text);
          if (c && c.length) return c;
          await frame();
        }
        return classesAt(text);
      };
      const heading = await until('## Heading 10000');
      view.dispatch({ changes: { from: middle.to, insert: 'x' } });
      const edited = await until('## Heading 10000x');
      const plain = classesAt('plain 10002');
      view.destroy();
      holder.remove();
      return { heading, edited, plain };
    }, { setup, added });
    const name = `${setup} with ${added}`;
    assert.equal(got.heading.length, 1, `${name}: one mark on the heading text, got ${got.heading}`);
    if (ownClass) assert.deepEqual(got.heading, [ownClass], name);
    assert.deepEqual(got.edited, got.heading, `${name}: the edited heading`);
    assert.deepEqual(got.plain, [], `${name}: plain text`);
  }
});

test('without the bundle no editor is made and the access functions use AppState.text', async () => {
  const { page, context, errors } = await openEditorFixture(b, { bundle: false });
  const r = await page.evaluate(() => {
    AppState.text = 'kept';
    initEditor();
    const read = getEditorText();
    setEditorText('written');
    updateEditorRange(0, 3, 'x');
    resetEditor('ignored');
    return { read, text: AppState.text, editor: DOM.editor ?? null, view: editorView, container: document.getElementById('editor-container').children.length };
  });
  assert.deepEqual(r, { read: 'kept', text: 'written', editor: null, view: null, container: 0 });
  assert.deepEqual(errors, ['CodeMirror 6 bundle not loaded (window.CM6 missing)']);
  await context.close();
});
