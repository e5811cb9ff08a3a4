// The access functions and the facade DOM.editor, and the collaboration size
// filter that every change passes through.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useSharedEditor } from './editor_fixture.mjs';

const LIMIT_TOAST = ['共同通信の安全限界を超える大量のデータ（50KB超）が追加されたため、操作をブロックして通信を保護しました。', 'error'];

const shared = useSharedEditor();

// [case, collaboration active, how the text arrives, characters, applied]
const SIZE_CASES = [
  ['user paste over the limit', true, 'paste', 50001, false],
  ['user paste at the limit', true, 'paste', 50000, true],
  ['user paste without collaboration', false, 'paste', 50001, true],
  ['application insert at the cursor ("input.app")', true, 'insertAtCursor', 50001, false],
  ['untagged application write (setEditorText)', true, 'setEditorText', 60000, true],
  ['untagged change, as from a peer', true, 'untagged', 200000, true],
];

test('the collaboration size filter refuses only large user changes', async () => {
  for (const [name, active, how, size, applied] of SIZE_CASES) {
    const r = await shared.fx.page.evaluate(({ active, how, size }) => {
      __resetCase('');
      CollabManager.active = active;
      const text = 'x'.repeat(size);
      const v = editorView;
      if (how === 'paste') {
        const data = new DataTransfer();
        data.setData('text/plain', text);
        v.contentDOM.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      } else if (how === 'insertAtCursor') {
        insertTextAtEditorCursor(text);
      } else if (how === 'setEditorText') {
        setEditorText(text);
      } else {
        v.dispatch({ changes: { from: 0, insert: text } });
      }
      return { length: v.state.doc.length, toasts: __calls.toasts.slice() };
    }, { active, how, size });
    assert.deepEqual(r, applied ? { length: size, toasts: [] } : { length: 0, toasts: [LIMIT_TOAST] }, name);
  }
});

// [characters deleted, then undone with the editor's Ctrl+Z during collaboration; restored]
const UNDO_CASES = [[50001, false], [50000, true]];

test('undoing the deletion of more than 50,000 characters is refused during collaboration', async () => {
  for (const [size, restored] of UNDO_CASES) {
    const r = await shared.fx.page.evaluate((size) => {
      __resetCase('y'.repeat(size));
      editorView.dispatch({ changes: { from: 0, to: size }, userEvent: 'delete' });
      CollabManager.active = true;
      editorView.contentDOM.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', code: 'KeyZ', ctrlKey: true, bubbles: true, cancelable: true }));
      return { length: editorView.state.doc.length, toasts: __calls.toasts.length };
    }, size);
    assert.deepEqual(r, restored ? { length: size, toasts: 0 } : { length: 0, toasts: 1 }, String(size));
  }
});

// [case, document, fromLine, toLine, text, expected document (null: unchanged, no transaction)]
const REPLACE_LINES = [
  ['equal text', 'a\nb\nc', 2, 2, 'b', null],
  ['equal text over several lines', 'a\nb\nc', 1, 3, 'a\nb\nc', null],
  ['one line', 'a\nb\nc', 2, 2, 'B', 'a\nB\nc'],
  ['lines joined into one, the break after toLine kept', 'a\nb\nc\nd', 2, 3, 'X', 'a\nX\nd'],
  ['line numbers clamped to the document', 'a\nb', 0, 99, 'Z', 'Z'],
];

test('replaceLines: 1-based inclusive lines, nothing dispatched when the text is unchanged', async () => {
  for (const [name, doc, from, to, text, expected] of REPLACE_LINES) {
    const r = await shared.fx.page.evaluate(({ doc, from, to, text }) => {
      __resetCase(doc);
      const state = editorView.state;
      DOM.editor.replaceLines(from, to, text);
      const result = { same: editorView.state === state, text: getEditorText(), steps: CM6.undoDepth(editorView.state) };
      CM6.undo(editorView);
      result.undone = getEditorText();
      return result;
    }, { doc, from, to, text });
    const want = expected === null
      ? { same: true, text: doc, steps: 0, undone: doc }
      : { same: false, text: expected, steps: 1, undone: doc };
    assert.deepEqual(r, want, name);
  }
});

// After typing ">" at the start of line 2 of "a\nb", replaceLines(line, line, "X", addToHistory, isolate):
// [addToHistory, isolateHistory, line, undo steps, text after one undo]
const WRITE_BACK_HISTORY = [
  [true, true, 2, 2, 'a\n>b'],
  [true, false, 2, 1, 'a\nb'],
  [false, false, 1, 1, 'X\nb'],
];

test('replaceLines with isolation is an undo step of its own, even right after typing', async () => {
  for (const [add, isolate, line, steps, undone] of WRITE_BACK_HISTORY) {
    const r = await shared.fx.page.evaluate(({ add, isolate, line }) => {
      __resetCase('a\nb');
      editorView.dispatch({ changes: { from: 2, insert: '>' }, userEvent: 'input.type' });
      DOM.editor.replaceLines(line, line, 'X', add, isolate);
      const depth = CM6.undoDepth(editorView.state);
      CM6.undo(editorView);
      return { depth, undone: getEditorText() };
    }, { add, isolate, line });
    assert.deepEqual(r, { depth: steps, undone }, `addToHistory ${add}, isolate ${isolate}`);
  }
});

// [call, document before, expected document, undo steps]
const ACCESS_CASES = [
  ['updateEditorRange(-5, 1e9, "X")', 'hello world', 'X', 1],
  ['updateEditorRange(6, 11, "there")', 'hello world', 'hello there', 1],
  ['updateEditorRange(8, 2, "")', 'abcdefghij', 'abij', 1],
  ['setEditorText("new\\ntext")', 'old', 'new\ntext', 1],
  ['DOM.editor.value = "whole"', 'old', 'whole', 1],
];

test('access functions: clamped ranges and whole-text writes, one undo step each', async () => {
  for (const [call, doc, expected, steps] of ACCESS_CASES) {
    const r = await shared.fx.page.evaluate(({ call, doc }) => {
      __resetCase(doc);
      (0, eval)(call);
      const result = { text: getEditorText(), mirror: AppState.text, steps: CM6.undoDepth(editorView.state) };
      CM6.undo(editorView);
      result.undone = getEditorText();
      return result;
    }, { call, doc });
    assert.deepEqual(r, { text: expected, mirror: expected, steps, undone: doc }, call);
  }
});

test('insertTextAtEditorCursor fills every cursor and starts an undo step of its own', async () => {
  const r = await shared.fx.page.evaluate(() => {
    __resetCase('a b');
    editorView.dispatch({ changes: { from: 3, insert: 'c' }, userEvent: 'input.type' });
    editorView.dispatch({ selection: CM6.EditorSelection.create([CM6.EditorSelection.cursor(1), CM6.EditorSelection.cursor(4)]) });
    insertTextAtEditorCursor('!');
    const heads = editorView.state.selection.ranges.map((r) => r.head);
    return { text: getEditorText(), heads, steps: CM6.undoDepth(editorView.state), focused: editorView.hasFocus };
  });
  assert.deepEqual(r, { text: 'a! bc!', heads: [2, 6], steps: 2, focused: true });
});

test('setEditorReadOnly locks user input and unlocks it again', async () => {
  await shared.fx.page.click('.cm-content');
  await shared.fx.page.evaluate(() => setEditorReadOnly(true));
  await shared.fx.page.keyboard.type('abc');
  const locked = await shared.fx.page.evaluate(() => getEditorText());
  await shared.fx.page.evaluate(() => setEditorReadOnly(false));
  await shared.fx.page.keyboard.type('d');
  assert.deepEqual([locked, await shared.fx.page.evaluate(() => getEditorText())], ['', 'd']);
});
