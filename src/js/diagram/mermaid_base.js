// The edit contract between a rendered Mermaid diagram, its fenced block in
// the source and the renderer, shared by every diagram editor (MermaidBase):
// which block a diagram stands for, the Done button, the rewrite of the
// document as one undo step followed by the render and the search for the
// re-rendered diagram, and the restore of the edit mode onto it. Also the
// record of editing operations each editor hangs on its diagram wrapper
// (`_mermaidAPI`) and the page's one key handler that serves the diagram in
// edit mode. The diagram editors call these; the renderer calls the Done
// button; the source comes from the editor's access functions.

(function () {
'use strict';

const { findMermaidBlock, blockSource, mermaidKind, showContextMenu, closeContextMenu, ownsContextMenu } = Features.lazy(
  'DiagramKit', ['findMermaidBlock', 'blockSource', 'mermaidKind', 'showContextMenu', 'closeContextMenu', 'ownsContextMenu']);

const MODE_CLASSES = ['mermaid-edit-mode', 'mermaid-sequence-edit-mode', 'mermaid-class-edit-mode', 'mermaid-er-edit-mode'];
const EDIT_BUTTON = '.code-edit-btn:not(.btn-expand-mermaid)';
const FIND_TRIES = 10;
const FIND_GAP_MS = 20;
// The members a diagram editor may put into its `_mermaidAPI` record.
const API_MEMBERS = ['deleteSelection', 'copySelection', 'pasteSelection', 'updateSelectionUI', 'toggleDirection',
  'restoreSelection', 'hasNodeSelection', 'transformSelection', 'getInsertTargetIndex'];

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function codeWrapperOf(el) {
  if (!el || el.nodeType !== 1) return null;
  return el.classList.contains('code-block-wrapper') ? el : el.closest('.code-block-wrapper');
}

function diagramOf(el) {
  if (!el || el.nodeType !== 1) return null;
  const own = el.closest('.mermaid-diagram-wrapper');
  if (own) return own;
  const code = codeWrapperOf(el);
  return code ? code.querySelector('.mermaid-diagram-wrapper') : null;
}

// The source the diagram was drawn from (the copy button keeps it).
function drawnSource(el) {
  const code = codeWrapperOf(el);
  const copy = code && code.querySelector('.copy-btn[data-code-text]');
  return copy ? copy.getAttribute('data-code-text') : null;
}

function attributeOf(diagram, code, name) {
  const holder = [diagram, code].find((el) => el && el.hasAttribute(name));
  return holder ? parseInt(holder.getAttribute(name), 10) : NaN;
}

// What a diagram recorded of its block: its lines and source. While the
// document is still the text of a rewrite not drawn yet, the diagram carries
// what that rewrite wrote instead.
function recordedBlock(wrapper) {
  const diagram = diagramOf(wrapper);
  const code = codeWrapperOf(wrapper);
  const written = diagram && diagram._mermaidWritten;
  if (written && written.text === documentText()) return written;
  return { line: attributeOf(diagram, code, 'data-line'), lineEnd: attributeOf(diagram, code, 'data-line-end'),
    source: drawnSource(wrapper) };
}

const documentText = () => (Features.fn('getEditorText') ? String(Features.call('getEditorText') ?? '') : '');

// The fenced block of a rendered diagram: { startIdx, endIdx (0-based fence
// lines), lines (the whole document), kind (the block's diagram kind) } or null.
function getMermaidBlockRange(wrapper) {
  if (!wrapper) return null;
  const lines = documentText().split('\n');
  const range = findMermaidBlock(lines, recordedBlock(wrapper));
  if (!range) return null;
  return { startIdx: range.startIdx, endIdx: range.endIdx, lines, kind: mermaidKind(blockSource(lines, range)) };
}

// ---- the Done button ----

function leaveEdit() {
  Features.call('InlineCodeEditor.exitMermaidEdit');
}

function updateEditButtonToDoneMode(wrapper) {
  const code = codeWrapperOf(wrapper);
  if (!code) return;
  const button = code.querySelector(EDIT_BUTTON);
  if (button && !button.classList.contains('mermaid-done-mode')) {
    button.textContent = Page.text('editor.done', '完了') || '完了';
    button.classList.add('mermaid-done-mode');
    button._originalOnclick = button.onclick;
    button.onclick = (e) => {
      e.stopPropagation();
      leaveEdit();
    };
  }
  const expand = code.querySelector('.btn-expand-mermaid');
  if (expand) expand.classList.add('mermaid-expand-active');
}

// ---- rewrite, render, find again ----

// One change from the common start and end of the two texts.
function changeBetween(before, after) {
  let from = 0;
  const shorter = Math.min(before.length, after.length);
  while (from < shorter && before.charCodeAt(from) === after.charCodeAt(from)) from++;
  let tail = 0;
  while (tail < shorter - from && before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)) tail++;
  return { from, to: before.length - tail, insert: after.slice(from, after.length - tail) };
}

// Writes the whole new text as one transaction and one undo step of its own.
function writeDocument(before, after) {
  if (before === after) return;
  if (Features.fn('Preview.writeSourceChanges')) Features.call('Preview.writeSourceChanges', [changeBetween(before, after)], after);
  else Features.call('setEditorText', after);
}

// What the rewrite leaves of the diagram's block, recorded on the diagram so
// that an edit made before the render finds the block by what was written.
function noteWritten(diagram, before, after) {
  if (!diagram) return;
  const old = findMermaidBlock(before.split('\n'), recordedBlock(diagram));
  const lines = after.split('\n');
  const range = old && findMermaidBlock(lines, { line: old.startIdx + 1 });
  diagram._mermaidWritten = range && range.startIdx === old.startIdx
    ? { text: after, line: range.startIdx + 1, lineEnd: range.endIdx + 1, source: blockSource(lines, range) }
    : { text: after, line: NaN, lineEnd: NaN, source: null }; // the block is gone: no later edit finds it
}

const sameSource = (a, b) => typeof a === 'string' && typeof b === 'string'
  && a.split('\n').map((l) => l.trim()).join('\n').trim() === b.split('\n').map((l) => l.trim()).join('\n').trim();

// The diagram of the block after the render: by code index, then by line. A
// diagram drawn from another source than the one written is not it; when the
// rewrite removed the block (written: null) no diagram is.
function findAgain(index, line, old, written) {
  if (written === null) return null;
  const accept = (diagram) => diagram && (diagram === old || written === undefined || sameSource(drawnSource(diagram), written));
  let code = index != null ? document.querySelector(`.code-block-wrapper[data-code-index="${CSS.escape(index)}"]`) : null;
  let diagram = code ? code.querySelector('.mermaid-diagram-wrapper') : null;
  if (!accept(diagram) && line != null) {
    diagram = document.querySelector(`.mermaid-diagram-wrapper[data-line="${CSS.escape(line)}"]`);
    if (accept(diagram)) code = codeWrapperOf(diagram);
  }
  return accept(diagram) ? { newDiagramWrapper: diagram, newCodeBlockWrapper: code || codeWrapperOf(diagram) } : null;
}

// newText: the whole new document. Resolves with { newDiagramWrapper,
// newCodeBlockWrapper }, null where not found.
async function updateTextAndRender(wrapper, newText) {
  const oldCode = codeWrapperOf(wrapper);
  const oldDiagram = diagramOf(wrapper);
  const index = oldCode && oldCode.hasAttribute('data-code-index') ? oldCode.getAttribute('data-code-index') : null;
  const lineHolder = [oldDiagram, oldCode].find((el) => el && el.hasAttribute('data-line'));
  const line = lineHolder ? lineHolder.getAttribute('data-line') : null;
  const before = documentText();
  const after = String(newText == null ? '' : newText);
  noteWritten(oldDiagram, before, after);
  const written = oldDiagram && oldDiagram._mermaidWritten ? oldDiagram._mermaidWritten.source : undefined;
  writeDocument(before, after);
  if (Features.fn('render')) {
    try {
      await Features.call('render');
    } catch (e) {
      console.error('[MermaidBase] render failed:', e);
    }
  }
  for (let i = 0; i < FIND_TRIES; i++) {
    if (i) await wait(FIND_GAP_MS);
    const found = findAgain(index, line, oldDiagram, written);
    if (found) return found;
  }
  return { newDiagramWrapper: null, newCodeBlockWrapper: null };
}

// Whether the edit mode still belongs to this block (Done not pressed, no
// other diagram taken into edit mode meanwhile).
function stillEditing(oldCode, newCode) {
  const inline = Features.get('InlineCodeEditor');
  if (!inline) return true;
  const active = inline.activeMermaidWrapper;
  return !!active && (active === oldCode || active === newCode);
}

// newTextLines: the whole document as lines. Resolves once the mode is back.
async function applyEditorTextAndRestore(wrapper, newTextLines, modeClass = 'mermaid-edit-mode', toolbar = null, options = {}) {
  const oldCode = codeWrapperOf(wrapper);
  const { newDiagramWrapper, newCodeBlockWrapper } = await updateTextAndRender(wrapper, (newTextLines || []).join('\n'));
  if (newDiagramWrapper && stillEditing(oldCode, newCodeBlockWrapper)) {
    newDiagramWrapper.classList.add(modeClass || 'mermaid-edit-mode');
    const inline = Features.get('InlineCodeEditor');
    if (inline) {
      inline._activeMermaidDiagram = newDiagramWrapper;
      if (newCodeBlockWrapper) inline.activeMermaidWrapper = newCodeBlockWrapper;
    }
    if (newCodeBlockWrapper) updateEditButtonToDoneMode(newCodeBlockWrapper);
    if (toolbar && typeof toolbar.show === 'function') toolbar.show(newDiagramWrapper);
  }
  if (options && typeof options.onAfterRestore === 'function') options.onAfterRestore(newDiagramWrapper || null);
}

// ---- the editors' operations ----

// Hangs an editor's operations on its diagram wrapper; a member outside the
// contract is a programming error.
function setMermaidAPI(wrapper, api) {
  for (const [name, fn] of Object.entries(api || {})) {
    if (!API_MEMBERS.includes(name)) throw new Error('Unknown diagram operation: ' + name);
    if (typeof fn !== 'function') throw new Error('Diagram operation is no function: ' + name);
  }
  wrapper._mermaidAPI = Object.freeze({ ...api });
  return wrapper._mermaidAPI;
}

const inEditMode = (diagram) => !!diagram && MODE_CLASSES.some((c) => diagram.classList.contains(c));

// The one diagram in edit mode: the one the edit mode records.
function editedDiagram() {
  const inline = Features.get('InlineCodeEditor');
  if (!inline) return document.querySelector(MODE_CLASSES.map((c) => '.mermaid-diagram-wrapper.' + c).join(', '));
  const diagram = inline.activeMermaidWrapper ? inline._activeMermaidDiagram : null;
  return diagram && diagram.isConnected && inEditMode(diagram) ? diagram : null;
}

function typingTarget(target) {
  const el = target && target.nodeType === 1 ? target : target && target.parentElement;
  if (!el) return false;
  return el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.isContentEditable || !!el.closest('dialog');
}

// Delete, Backspace, Ctrl/Cmd+C and Ctrl/Cmd+V outside text fields act on the
// diagram in edit mode; other listeners still get the key.
function onKeyDown(e) {
  if (typingTarget(e.target)) return;
  const diagram = editedDiagram();
  const api = diagram && diagram._mermaidAPI;
  if (!api) return;
  const key = String(e.key || '').toLowerCase();
  const member = (e.key === 'Delete' || e.key === 'Backspace') ? 'deleteSelection'
    : (e.ctrlKey || e.metaKey) && key === 'c' ? 'copySelection'
      : (e.ctrlKey || e.metaKey) && key === 'v' ? 'pasteSelection' : null;
  if (!member) return;
  e.preventDefault();
  if (typeof api[member] === 'function') api[member]();
}

document.addEventListener('keydown', onKeyDown);

const MermaidBase = {
  getMermaidBlockRange, updateEditButtonToDoneMode, updateTextAndRender, applyEditorTextAndRestore,
  setMermaidAPI, editedDiagram, API_MEMBERS, MODE_CLASSES, showContextMenu, closeContextMenu, ownsContextMenu,
};

Features.provide({ MermaidBase });
Features.extend('DiagramKit', { codeWrapperOf, diagramOf, inEditMode });
})();
