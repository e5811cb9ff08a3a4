// The keys and clicks of an open drawing that end it or act on its
// selection: Escape ends the edit, Delete and Backspace delete the selection
// (never the paper's proxy or locked elements), and the one rule of when the
// keyboard belongs to the canvas (`canvasHasKeyboard`), which copy, paste and
// Delete follow. The edit's start installs the two key handlers on the
// document; they read currentEditingSVG when a key arrives.

(function () {
'use strict';

const { domNode } = Features.lazy('SvgEditor', ['domNode']);

const editRecord = () => window.currentEditingSVG || null;

function isTypingTarget(target) {
  if (!target || target.nodeType !== 1) return false;
  return target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.tagName === 'SELECT' ||
    !!target.isContentEditable;
}

// True while the keyboard belongs to the canvas: the focus is on the page
// body, on an element around the drawing (the preview pane), or on a control
// of the drawing editor that is no text field. Typing in the source editor or
// in any field of the page never acts on the canvas.
function canvasHasKeyboard(edit) {
  const active = document.activeElement;
  if (!active || active === document.body || active === document.documentElement) return true;
  if (isTypingTarget(active)) return false;
  const container = edit && edit.container;
  if (container && active.contains && active.contains(container)) return true;
  return !!(active.closest && active.closest('.svg-editor-container, .svg-toolbar, .svg-list-panel')) ||
    !!(container && container.contains(active));
}

function anyDialogOpen() {
  return !!document.querySelector('dialog[open]');
}

function svgEscapeHandler(e) {
  if (e.key !== 'Escape' || !editRecord()) return;
  Features.call('stopSVGEdit');
}

function isDeletable(edit, w) {
  const node = domNode(w);
  return !!node && node !== domNode(edit.canvasProxy) && !node.classList.contains('svg-canvas-proxy') &&
    node.getAttribute('data-locked') !== 'true';
}

function svgDeleteKeyHandler(e) {
  const edit = editRecord();
  if (!edit || (e.key !== 'Delete' && e.key !== 'Backspace')) return;
  const target = e.target;
  if (isTypingTarget(target) || (target && target.closest && target.closest('dialog')) || anyDialogOpen()) return;
  if (!canvasHasKeyboard(edit)) return;
  if (!Array.from(edit.selectedElements || []).some((w) => isDeletable(edit, w))) return;
  e.preventDefault();
  Features.call('deleteSelectedElements');
}

function exitEditOnClickOutside(e) {
  const edit = editRecord();
  const target = e && e.target;
  if (!edit || !target || !target.closest) return;
  if (edit.container && edit.container.contains(target)) return;
  if (target.closest('.svg-toolbar, .svg-editing')) return;
  if (document.querySelector('.svg-property-dialog')) return;
  Features.call('stopSVGEdit');
}

Features.provide({ svgEscapeHandler, svgDeleteKeyHandler, exitEditOnClickOutside });
Features.extend('SvgEditor', { canvasHasKeyboard, isTypingTarget });
})();
