// Editing commands that act on the source editor from outside its own keys:
// undo and redo (toolbar, page-wide shortcuts, context menu), the emphasis
// toggles behind Ctrl+B / Ctrl+I, and printing the preview or the slides.
// The editor view comes from editor_core.js (window.editorInstance); the
// component's commands come from the window.CM6 bundle.

(function () {
'use strict';

const commandsEditorView = Page.editorView;

function findKeyBinding(bindings, keys) {
  if (!Array.isArray(bindings)) return null;
  const hit = bindings.find((b) => b && keys.includes(b.key) && typeof b.run === 'function');
  return hit ? hit.run : null;
}

function collabIsActive() {
  return !!AppState.collab && !!AppState.collab.isActive;
}

// The history command for one direction: the shared-editing undo manager
// while collaborating, else the component's own history.
function resolveHistoryCommand(direction) {
  const keys = direction === 'undo' ? ['Mod-z'] : ['Mod-y', 'Mod-Shift-z'];
  const cm = window.CM6 || {};
  let command = null;
  if (collabIsActive() && window.YjsBundle && window.YjsBundle.yUndoManagerKeymap) {
    command = findKeyBinding(window.YjsBundle.yUndoManagerKeymap, keys);
  }
  if (!command && typeof cm[direction] === 'function') command = cm[direction];
  if (!command) command = findKeyBinding(cm.historyKeymap, keys);
  return command;
}

function runHistoryCommand(direction) {
  const view = commandsEditorView();
  if (!view) return;
  const focused = document.activeElement;
  const previewHadFocus = !!(focused && focused.closest && focused.closest('#preview-pane'));
  if (!previewHadFocus) view.focus();
  const command = resolveHistoryCommand(direction);
  if (!command) {
    const name = direction === 'undo' ? 'Undo' : 'Redo';
    console.warn(name + ' function not found in window.CM6 or historyKeymap');
    return;
  }
  command(view);
  updateUndoRedoButtons();
  if (previewHadFocus) {
    setTimeout(() => {
      if (focused && focused.isConnected) focused.focus();
      else { const pane = Page.element('previewPane'); if (pane) pane.focus(); }
    }, 10);
  }
}

function execUndo() { runHistoryCommand('undo'); }
function execRedo() { runHistoryCommand('redo'); }

function updateUndoRedoButtons() {
  if (typeof UndoRedoManager.updateButtons === 'function') UndoRedoManager.updateButtons();
}

function selectionRangeClass(state) {
  if (window.CM6 && window.CM6.EditorSelection) return window.CM6.EditorSelection;
  return state.selection.constructor;
}

// Asterisk runs: a run of one or three stands for italics, of two or three
// for bold, so each mark is read from the whole run around (or inside) the
// text: Ctrl+I on bold text adds italics instead of taking one asterisk away.
const MAX_RUN = 3;
const isAsteriskMark = (mark) => mark === '*' || mark === '**';
const runHolds = (mark, run) => (mark === '*' ? run === 1 || run === 3 : run >= 2);

function runBefore(doc, pos) {
  let n = 0;
  while (n < MAX_RUN && pos - n > 0 && doc.sliceString(pos - n - 1, pos - n) === '*') n++;
  return n;
}

function runAfter(doc, pos) {
  let n = 0;
  while (n < MAX_RUN && pos + n < doc.length && doc.sliceString(pos + n, pos + n + 1) === '*') n++;
  return n;
}

function asteriskToggle(doc, from, to, mark, make) {
  const len = mark.length;
  const outside = Math.min(runBefore(doc, from), runAfter(doc, to));
  if (outside > 0 && runHolds(mark, outside)) {
    return { changes: [{ from: from - len, to: from }, { from: to, to: to + len }], range: make(from - len, to - len) };
  }
  const text = doc.sliceString(from, to);
  if (outside === 0) {
    const lead = (text.match(/^\*{1,3}/) || [''])[0].length;
    const tail = (text.match(/\*{1,3}$/) || [''])[0].length;
    const inside = Math.min(lead, tail);
    if (inside > 0 && text.length > 2 * inside && runHolds(mark, inside)) {
      return { changes: [{ from, to: from + len }, { from: to - len, to }], range: make(from, to - 2 * len) };
    }
  }
  return { changes: [{ from, insert: mark }, { from: to, insert: mark }], range: make(from + len, to + len) };
}

// One range of toggleMark: the changes and the new range, positions after
// this range's own changes.
function markToggleForRange(doc, range, mark, Selection) {
  const len = mark.length;
  const { from, to } = range;
  const reversed = range.anchor > range.head;
  const make = (a, b) => (reversed ? Selection.range(b, a) : Selection.range(a, b));
  if (isAsteriskMark(mark)) return asteriskToggle(doc, from, to, mark, make);
  const before = doc.sliceString(Math.max(0, from - len), from);
  const after = doc.sliceString(to, Math.min(doc.length, to + len));
  if (before === mark && after === mark) {
    return { changes: [{ from: from - len, to: from }, { from: to, to: to + len }], range: make(from - len, to - len) };
  }
  const text = doc.sliceString(from, to);
  if (text.length >= 2 * len && text.startsWith(mark) && text.endsWith(mark)) {
    return { changes: [{ from, to: from + len }, { from: to - len, to }], range: make(from, to - 2 * len) };
  }
  return { changes: [{ from, insert: mark }, { from: to, insert: mark }], range: make(from + len, to + len) };
}

function toggleMark(view, mark) {
  if (!view || !mark) return true;
  const state = view.state;
  const Selection = selectionRangeClass(state);
  view.dispatch(state.changeByRange((range) => markToggleForRange(state.doc, range, mark, Selection)));
  return true;
}

function execBold(view) { return toggleMark(view || commandsEditorView(), '**'); }
function execItalic(view) { return toggleMark(view || commandsEditorView(), '*'); }

const printDelay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const commandText = (key, fallback) => Page.text(key, fallback);

function slideShowIsActive() {
  return !!Features.value('SlideManager.isActive');
}

function printSlidePage(slide) {
  const wrapper = document.createElement('div');
  Object.assign(wrapper.style, {
    display: 'flex', alignItems: 'center', justifyContent: 'center', width: '100%', height: '100vh',
    breakAfter: 'page', pageBreakAfter: 'always', boxSizing: 'border-box', overflow: 'hidden',
  });
  const copy = slide.cloneNode(true);
  copy.classList.add('slide-page');
  Object.assign(copy.style, {
    position: 'relative', top: 'auto', left: 'auto', transform: 'none', width: '100%', height: 'auto',
    aspectRatio: '16 / 9', maxWidth: '100%', maxHeight: '100vh', margin: '0', boxShadow: 'none', overflow: 'hidden',
  });
  wrapper.appendChild(copy);
  return wrapper;
}

function fillPrintContainer(container, slideMode) {
  if (slideMode) {
    Array.from(Features.value('SlideManager.slides') || []).forEach((slide) => container.appendChild(printSlidePage(slide)));
    return;
  }
  const preview = Page.element('preview');
  if (!preview) return;
  const copy = preview.cloneNode(true);
  copy.querySelectorAll('.preview-page-break-line').forEach((marker) => marker.remove()); // screen aids, not content
  copy.style.removeProperty('padding');
  copy.style.margin = '0';
  copy.style.maxWidth = 'none';
  container.appendChild(copy);
}

function cleanUpPrint() {
  const landscape = document.getElementById('print-landscape-override');
  if (landscape) landscape.remove();
  document.body.classList.remove('is-printing', 'is-printing-slide');
  const container = document.getElementById('print-container');
  if (container) container.remove();
}

async function openPrintDialog() {
  const slideMode = slideShowIsActive();
  try {
    const container = document.createElement('div');
    container.id = 'print-container';
    container.className = 'md-preview';
    document.body.appendChild(container);
    if (!slideMode) {
      Features.call('showToast', commandText('toast.preparingPrint', 'Preparing page for printing...'), 'info');
      await printDelay(50);
    }
    await Page.afterFormulasTypeset(() => fillPrintContainer(container, slideMode)); // the copy shows every formula typeset
    document.body.classList.add('is-printing');
    if (slideMode) document.body.classList.add('is-printing-slide');
    const config = AppState.config || {};
    if (config.pageBreakOnHr) container.querySelectorAll('hr').forEach((hr) => hr.classList.add('page-break-before'));
    await printDelay(300);
    if (slideMode) {
      const style = document.createElement('style');
      style.id = 'print-landscape-override';
      style.textContent = '@page { size: A4 landscape; margin: 0; }';
      document.head.appendChild(style);
    }
    await window.print();
  } catch (err) {
    console.error('[Print]', err);
    Features.call('showToast', commandText('error.printPrepHalfFailed', 'Failed to prepare print dialog'), 'error');
  } finally {
    cleanUpPrint();
  }
}

Features.provide({ execUndo, execRedo, updateUndoRedoButtons, execBold, execItalic, openPrintDialog });
Features.extend('EditorKit', { toggleMark });
})();
