// The collaboration size limit of the source editor: while a collaboration
// session is active, a user's change (typing, deleting, undo, redo) that
// inserts more than COLLAB_INSERT_LIMIT characters is refused with a toast.
// editor_core.js puts createCollabSizeFilter into the view's extensions; the
// key table (editor_keys.js) runs the undo and redo keys through
// runCheckedHistoryKey. The session state comes from CollabManager.isActive.

(function () {
'use strict';

const COLLAB_INSERT_LIMIT = 50000;
const COLLAB_LIMIT_MESSAGE = '共同通信の安全限界を超える大量のデータ（50KB超）が追加されたため、操作をブロックして通信を保護しました。';
const USER_EVENT_TAGS = ['input', 'delete', 'undo', 'redo'];

function collaborationActive() {
  try {
    return Features.call('CollabManager.isActive') === true;
  } catch (e) {
    return false;
  }
}

function isUserAction(tr) {
  return USER_EVENT_TAGS.some((tag) => tr.isUserEvent(tag));
}

function insertedLength(changes) {
  let count = 0;
  changes.iterChanges((fromA, toA, fromB, toB, inserted) => { count += inserted.length; });
  return count;
}

function refuseLargeChange() {
  Features.call('showToast', COLLAB_LIMIT_MESSAGE, 'error');
}

function createCollabSizeFilter(cm) {
  return cm.EditorState.transactionFilter.of((tr) => {
    if (!tr.docChanged || !collaborationActive() || !isUserAction(tr)) return tr;
    if (insertedLength(tr.changes) <= COLLAB_INSERT_LIMIT) return tr;
    refuseLargeChange();
    return [];
  });
}

// The component's history commands dispatch with filters switched off, so
// during collaboration the editor's undo and redo keys build the change
// first and apply it only when it stays within the limit.
const HISTORY_KEYS = { 'Mod-z': 'undo', 'Mod-y': 'redo', 'Mod-Shift-z': 'redo' };

function runCheckedHistoryKey(keyName, view) {
  const cm = window.CM6;
  const command = HISTORY_KEYS[keyName] && cm && cm[HISTORY_KEYS[keyName]];
  if (typeof command !== 'function' || !collaborationActive()) return false;
  let pending = null;
  command({ state: view.state, dispatch: (tr) => { pending = tr; } });
  if (pending && insertedLength(pending.changes) > COLLAB_INSERT_LIMIT) refuseLargeChange();
  else if (pending) view.dispatch(pending);
  return true;
}

Features.extend('EditorKit', { createCollabSizeFilter, runCheckedHistoryKey });
})();
