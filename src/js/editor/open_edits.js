// The edits open in the preview's editors (a block edited in place, a table
// cell, the inline code editor, the formula field, a diagram's label field, the drawing's canvas text editor, a comment of the annotation panel within its save pause) count as the document's
// work: a save takes them into the source first (`Page.takeOpenEdits`), and
// the close question, the tab guard and the discarding commands count an open
// edit that holds a change as a modification (`Page.hasUnsavedWork`). The
// editors are reached through the feature registry; each is asked only while
// it is open.

(function () {
'use strict';

const ZERO_WIDTH = /[\u200B\u200C\u200D\uFEFF]/g;

function blockEdit() {
  const pie = Features.get('PreviewInlineEdit');
  return pie && pie.isEditing && pie.editTargetElement && pie.editTargetElement.isConnected ? pie : null;
}

// A block edit changed its block when its text no longer converts to what it
// converted to when it opened (an added block: when it holds any text).
function blockEditChanged(pie) {
  const target = pie.editTargetElement;
  const session = Features.call('Preview.editSession');
  if (pie.isDummyBlock || pie.isDummyEmptyLine || !session || typeof session.original !== 'string') {
    return target.textContent.replace(ZERO_WIDTH, '').trim() !== '' || !!target.querySelector('img');
  }
  try {
    return pie.convertHtmlToMarkdown(target.innerHTML) !== session.original;
  } catch (_) {
    return true;
  }
}

// Each open editor: whether it is open, whether it holds a change (an editor
// that cannot tell counts as changed), and how it is taken in.
const EDITORS = [
  {
    open: () => !!blockEdit(),
    changed: () => blockEditChanged(blockEdit()),
    take: () => Features.call('PreviewInlineEdit.saveEditing'),
  },
  {
    open: () => !!Features.call('isTableEditing'),
    changed: () => (Features.fn('Tables.cellEditChanged') ? !!Features.call('Tables.cellEditChanged') : true),
    take: () => Features.call('TableEditor.saveCellEdit'),
  },
  {
    open: () => !!Features.value('InlineCodeEditor.activeEditorView'),
    changed: () => (Features.fn('InlineCodeEditor.hasChanges') ? !!Features.call('InlineCodeEditor.hasChanges') : true),
    take: () => Features.call('InlineCodeEditor.saveAndExit'),
  },
  {
    open: () => !!Features.value('MathInlineEditor.activeMathField'),
    changed: () => (Features.fn('MathInlineEditor.hasChanges') ? !!Features.call('MathInlineEditor.hasChanges') : true),
    take: () => Features.call('MathInlineEditor.saveAndExit'),
  },
  // the drawing's canvas text editor
  {
    open: () => !!Features.value('SvgTextEditor.activeEditor'),
    changed: () => !!Features.call('SvgTextEditor.hasChanges'),
    take: () => Features.call('SvgTextEditor.saveAndClose', true, true),
  },
  // a comment of the annotation panel typed within its save pause
  {
    open: () => !!Features.call('AnnotationKit.hasPendingComments'),
    changed: () => true,
    take: () => Features.call('AnnotationKit.savePendingComments'),
  },
  // the diagram editors' label fields
  ...['DiagramKit.flowLabelField', 'DiagramKit.sequenceLabelField', 'DiagramKit.classLabelField', 'DiagramKit.erLabelField', 'DiagramKit.erEntityForm'].map((name) => ({
    open: () => !!Features.call(name),
    changed: () => Features.call(name).changed(),
    take: () => Features.call(name).take(),
  })),
];

function openEditChanged() {
  return EDITORS.some((e) => {
    try {
      return e.open() && e.changed();
    } catch (_) {
      return true;
    }
  });
}

function hasUnsavedWork() {
  return !!AppState.isModified || openEditChanged();
}

// Writes every open edit into the source (one undo step each, as its own
// commit would) and closes its editor.
async function takeOpenEdits() {
  for (const e of EDITORS) {
    if (!e.open()) continue;
    try {
      await e.take();
    } catch (err) {
      console.error('[File] An open edit could not be taken in:', err);
    }
  }
}

Features.extend('Page', { takeOpenEdits, hasUnsavedWork });
})();
