// The facade DOM.editor over the source editor's view (editor_core.js
// publishes it when the view is made): the text, focus, selection and scroll
// position, the line and range changes replaceLines/replaceRange (with their
// history annotations; a drawing's write-back isolates its history and is
// marked by _isDispatchingSvgSync for the change listener), the state and
// dispatch. Every change goes through the view's transactions.

(function () {
'use strict';

window._isDispatchingSvgSync = false;

function historyAnnotations(addToHistory, isolate) {
  const cm = window.CM6 || {};
  const list = [];
  if (cm.addToHistory) list.push(cm.addToHistory.of(addToHistory !== false));
  if (isolate && cm.isolateHistory) list.push(cm.isolateHistory.of('before'));
  return list;
}

// An offset into a text of `length` characters: whole, within 0..length.
function clampOffset(pos, length) {
  const n = Math.trunc(Number(pos));
  if (Number.isNaN(n)) return 0;
  return Math.min(Math.max(n, 0), length);
}

function clampLine(line, lines) {
  const n = Math.trunc(Number(line));
  if (Number.isNaN(n)) return 1;
  return Math.min(Math.max(n, 1), lines);
}

function replaceLines(view, fromLine, toLine, text, addToHistory = true, isolateHistory = false) {
  const doc = view.state.doc;
  const a = clampLine(fromLine, doc.lines);
  const b = clampLine(toLine, doc.lines);
  const from = doc.line(Math.min(a, b)).from;
  const to = doc.line(Math.max(a, b)).to;
  const insert = text == null ? '' : String(text);
  if (doc.sliceString(from, to) === insert) return;
  const spec = { changes: { from, to, insert }, annotations: historyAnnotations(addToHistory, isolateHistory) };
  if (isolateHistory) spec.userEvent = 'svg-edit';
  window._isDispatchingSvgSync = true;
  try {
    view.dispatch(spec);
  } finally {
    window._isDispatchingSvgSync = false;
  }
}

function replaceRange(view, from, to, text, addToHistory = true, isolateHistory = false) {
  const spec = { changes: { from, to, insert: text == null ? '' : String(text) },
    annotations: historyAnnotations(addToHistory, isolateHistory) };
  if (isolateHistory) spec.userEvent = 'svg-edit';
  view.dispatch(spec);
}

function createEditorFacade(view) {
  return {
    get value() { return view.state.doc.toString(); },
    set value(text) { view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text == null ? '' : String(text) } }); },
    focus() { view.focus(); },
    setSelectionRange(start, end) {
      const length = view.state.doc.length;
      view.dispatch({ selection: { anchor: clampOffset(start, length), head: clampOffset(end, length) }, scrollIntoView: true });
    },
    get selectionStart() { return view.state.selection.main.head; },
    get scrollTop() { return view.scrollDOM.scrollTop; },
    set scrollTop(px) { view.scrollDOM.scrollTop = px; },
    replaceLines(fromLine, toLine, text, addToHistory, isolate) { replaceLines(view, fromLine, toLine, text, addToHistory, isolate); },
    replaceRange(from, to, text, addToHistory, isolate) { replaceRange(view, from, to, text, addToHistory, isolate); },
    get state() { return view.state; },
    dispatch(spec) { view.dispatch(spec); },
    addEventListener() {},
    dispatchEvent() {},
  };
}

Features.extend('EditorKit', { createEditorFacade, clampOffset });
})();
