// The source editor's update listener and triggers: the modified flag, the
// 120 ms render debounce and the immediate render after undo, drawing
// write-backs dropping a pending render, resetEditor, the application key
// table ahead of the component's keys, and the slash trigger.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useSharedEditor } from './editor_fixture.mjs';
import { resetEditorCase } from './editor_doubles.mjs';
import { onPausedClock as onClock } from './harness.mjs';

const shared = useSharedEditor();

// The render debounce is timed on the page's fake clock (see onPausedClock).
const onPausedClock = (steps) => onClock(shared.fx.page, steps);

test('typing marks the document modified and renders once, 120 ms after the last change', async () => {
  const r = await onPausedClock(async (page) => {
    const atOnce = await page.evaluate(() => {
      const v = editorView;
      for (const ch of 'abc') v.dispatch({ changes: { from: v.state.doc.length, insert: ch }, userEvent: 'input.type' });
      window.__lastChange = performance.now();
      return { modified: AppState.isModified, text: AppState.text, renders: __calls.renders.length };
    });
    await page.clock.runFor(60);
    const at60 = await page.evaluate(() => __calls.renders.length);
    await page.clock.runFor(300);
    return { atOnce, at60, ...await page.evaluate(() => ({ renders: __calls.renders.length, delay: __calls.renders[0] - window.__lastChange, saves: __calls.saves.length })) };
  });
  assert.deepEqual(r.atOnce, { modified: true, text: 'abc', renders: 0 });
  assert.equal(r.at60, 0);
  assert.equal(r.renders, 1);
  assert.ok(r.delay >= 119, `render ran ${r.delay} ms after the last change`);
  assert.equal(r.saves, 3);
});

test('Ctrl+Z within the debounce renders at once and drops the pending render', async () => {
  const r = await onPausedClock(async (page) => {
    const first = await page.evaluate(() => {
      const v = editorView;
      for (const ch of 'abc') v.dispatch({ changes: { from: v.state.doc.length, insert: ch }, userEvent: 'input.type' });
      v.contentDOM.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', code: 'KeyZ', ctrlKey: true, bubbles: true, cancelable: true }));
      window.__undoneAt = performance.now();
      return { text: v.state.doc.toString() };
    });
    await page.clock.runFor(30);
    const soon = await page.evaluate(() => __calls.renders.length);
    await page.clock.runFor(300);
    return { ...first, soon, ...await page.evaluate(() => ({ total: __calls.renders.length, stamp: window._lastUndoRequestTime >= window.__undoneAt - 50 })) };
  });
  assert.deepEqual(r, { text: '', soon: 1, total: 1, stamp: true });
});

test('a drawing write-back drops the render a keystroke scheduled; the next change renders both', async () => {
  const r = await onPausedClock(async (page) => {
    await page.evaluate(() => setEditorText('```svg\n<svg></svg>\n```'));
    await page.clock.runFor(200);
    await page.evaluate(() => {
      __resetCalls();
      editorView.dispatch({ changes: { from: 0, insert: 'x' }, userEvent: 'input.type' });
      DOM.editor.replaceLines(2, 2, '<svg><rect/></svg>', true, true);
    });
    await page.clock.runFor(250);
    const afterWriteBack = await page.evaluate(() => __calls.renders.length);
    await page.evaluate(() => editorView.dispatch({ changes: { from: 0, insert: 'y' }, userEvent: 'input.type' }));
    await page.clock.runFor(250);
    return { afterWriteBack, ...await page.evaluate(() => ({ afterNext: __calls.renders.length, text: editorView.state.doc.toString(), flag: window._isDispatchingSvgSync })) };
  });
  assert.deepEqual(r, { afterWriteBack: 0, afterNext: 1, text: 'yx```svg\n<svg><rect/></svg>\n```', flag: false });
});

test('resetEditor clears the history and disables both undo buttons', async () => {
  await shared.fx.page.click('.cm-content');
  await shared.fx.page.keyboard.type('abc');
  const before = await shared.fx.page.evaluate(() => [CM6.undoDepth(editorView.state), document.getElementById('btn-undo').disabled]);
  assert.deepEqual(before, [1, false]);
  const r = await shared.fx.page.evaluate(() => {
    resetEditor('fresh');
    const buttons = ['btn-undo', 'btn-redo'].map((id) => document.getElementById(id).disabled);
    const depth = [CM6.undoDepth(editorView.state), CM6.redoDepth(editorView.state)];
    CM6.undo(editorView);
    // The new state reaches no change listener; the text mirror follows all the same.
    return { buttons, depth, text: getEditorText(), mirror: AppState.text };
  });
  assert.deepEqual(r, { buttons: [true, true], depth: [0, 0], text: 'fresh', mirror: 'fresh' });
});

// [key pressed in the editor, command it runs (before the component's own binding)]
const APP_KEYS = [
  ['Control+n', 'newFile'], ['Control+s', 'saveFile'], ['Control+Shift+s', 'saveFileAs'],
  ['Control+Shift+n', 'newWindow'], ['Control+p', 'openPrintDialog'], ['Control+f', 'openSearchDialog'],
  ['Control+b', 'execBold'], ['Control+i', 'execItalic'],
];

test('the application key table runs before the component\'s bindings', async () => {
  await shared.fx.page.evaluate(resetEditorCase, '# Title\n\nsome *text* here');
  await shared.fx.page.click('.cm-content');
  const selection = await shared.fx.page.evaluate(() => { editorView.dispatch({ selection: { anchor: 15 } }); return editorView.state.selection.main.from; });
  for (const [key, command] of APP_KEYS) {
    await shared.fx.page.keyboard.press(key);
    const last = await shared.fx.page.evaluate(() => __calls.commands.at(-1));
    assert.deepEqual(last, [command, command === 'execBold' || command === 'execItalic'], key);
  }
  // Ctrl+F opened no search panel of the component; Ctrl+I selected no syntax node.
  const r = await shared.fx.page.evaluate(() => ({ panel: !!document.querySelector('.cm-search'), from: editorView.state.selection.main.from }));
  assert.deepEqual(r, { panel: false, from: selection });
});

// [text typed at the end of the document, position the slash menu opens at or null]
const SLASH = [
  ['/', 0],
  ['a/', null],
  ['a /', 2],
  ['a\n/', 2],
  ['x；', null],
  [' ；', 1],
];

test('the slash menu opens for "/" or "；" after white space only', async () => {
  await shared.fx.page.click('.cm-content');
  for (const [typed, pos] of SLASH) {
    await shared.fx.page.evaluate(resetEditorCase, '');
    await shared.fx.page.keyboard.type(typed);
    // A page timer started after the text arrived fires after the menu's 10 ms timer.
    await shared.fx.page.waitForFunction((t) => getEditorText() === t, typed);
    const r = await shared.fx.page.evaluate(() => new Promise((ok) => setTimeout(() => ok({ shown: __calls.slash.slice(), text: getEditorText() }), 30)));
    assert.deepEqual(r, { shown: pos === null ? [] : [pos], text: typed }, JSON.stringify(typed));
  }
});
