// `AnnotationCommentPanel`: the side panel at the right of the window that
// lists every speech bubble of the annotation layer with its read and action
// states, the text it is anchored to and its comment, and counts the unread
// and pending ones. Opened and closed by `toggle` (the annotation toolbar, the
// outline menu, the floating toolbar's comment button); it takes the place of
// the drawing list: the one closes the other. The list is built from
// `AnnotationLayer.getBubbleList()` on every opening and `refresh`; its
// entries are annotation_comment_items.js. A click on a label scrolls the
// preview pane to the bubble and selects it for a moment.

(function () {
'use strict';

const K = Features.lazy('AnnotationKit', ['commentItem']);

const LAYOUT_DELAY_MS = 350;
const JUMP_MARGIN = 80;
const JUMP_SELECTION_MS = 1500;
const EMPTY_TEXT = '吹き出し注釈がありません';
const WARN = '[AnnotationCommentPanel]';

const el = { panel: null, content: null, unread: null, pending: null };
let looked = false;

function init() {
  looked = true;
  el.panel = document.getElementById('comment-panel');
  el.content = document.getElementById('comment-panel-content');
  el.unread = document.getElementById('comment-unread-count');
  el.pending = document.getElementById('comment-pending-count');
  if (!el.panel || !el.content) {
    console.warn(WARN, 'no #comment-panel or #comment-panel-content: no comment list');
    return;
  }
  initialSummary();
}

// Until the first opening the summary reads from the message tables, with the
// count filled in (from then on the panel keeps it).
function initialSummary() {
  for (const [span, key] of [[el.unread, 'commentPanel.unread'], [el.pending, 'commentPanel.pending']]) {
    if (!span || !span.hasAttribute('data-i18n')) continue;
    span.removeAttribute('data-i18n');
    span.textContent = t(key, { count: 0 });
  }
}

function ready() {
  if (!looked || (el.panel && !el.panel.isConnected)) init();
  return !!(el.panel && el.content);
}

const isOpen = () => ready() && el.panel.classList.contains('visible');

function afterLayout() {
  setTimeout(() => Features.call('updateDoneButtonPosition'), LAYOUT_DELAY_MS);
}

// The drawing list stands on the same side: one of the two at a time.
function closeDrawingList() {
  const list = document.getElementById('svg-list-panel');
  if (!list || !list.classList.contains('visible')) return;
  if (Features.fn('toggleSvgList')) Features.call('toggleSvgList', false);
  list.classList.remove('visible');
  document.body.classList.remove('svg-list-visible');
}

function close() {
  el.panel.classList.remove('visible');
  document.body.classList.remove('comment-panel-visible');
  afterLayout();
}

// ... and the drawing list, opened while this panel is open, closes it.
let listWatch = null;
function watchDrawingList() {
  const list = document.getElementById('svg-list-panel');
  if (listWatch || !list || typeof MutationObserver !== 'function') return;
  listWatch = new MutationObserver(() => {
    if (list.classList.contains('visible') && isOpen()) close();
  });
  listWatch.observe(list, { attributes: true, attributeFilter: ['class'] });
}

function toggle() {
  if (!ready()) return;
  if (el.panel.classList.contains('visible')) {
    close();
    return;
  }
  closeDrawingList();
  watchDrawingList();
  el.panel.classList.add('visible');
  document.body.classList.add('comment-panel-visible');
  refresh();
  afterLayout();
}

function layer() {
  return Features.get('AnnotationLayer') || null;
}

function refresh() {
  const Layer = layer();
  if (!isOpen() || !Layer || !Layer.layer) return;
  const bubbles = Layer.getBubbleList();
  el.content.replaceChildren();
  const unread = bubbles.filter((b) => b.readStatus === 'unread').length;
  const pending = bubbles.filter((b) => b.actionStatus === 'pending').length;
  if (el.unread) el.unread.textContent = '未読 ' + unread + '件';
  if (el.pending) el.pending.textContent = '未対応 ' + pending + '件';
  if (!bubbles.length) {
    const empty = document.createElement('div');
    empty.className = 'comment-empty';
    empty.textContent = EMPTY_TEXT;
    el.content.appendChild(empty);
    return;
  }
  const on = {
    jump: jumpToBubble,
    setRead: (id, value) => { Layer.setReadStatus(id, value); refresh(); },
    setAction: (id, value) => { Layer.setActionStatus(id, value); refresh(); },
    saveComment: (id, text) => {
      const bubble = Layer.getBubbleList().find((b) => b.id === id);
      if (bubble && bubble.comment !== text) Layer.setComment(id, text);
    },
  };
  bubbles.forEach((bubble, i) => el.content.appendChild(K.commentItem(bubble, i + 1, on)));
}

// The layer's own child that holds the bubble: what the selection takes.
function topShape(node, layerEl) {
  let top = node;
  while (top && top.parentElement && top.parentElement !== layerEl) top = top.parentElement;
  return top && top.parentElement === layerEl ? top : node;
}

// Scrolls the preview pane so that the bubble's top stands 80 px below the
// pane's top, and selects it for a moment while annotating.
function jumpToBubble(bubble) {
  const Layer = layer();
  const pane = document.getElementById('preview-pane');
  const node = bubble && bubble.shapeEl;
  if (!node || !node.isConnected || !pane || !Layer || !Layer.layer) return;
  try {
    const top = node.getBoundingClientRect().top;
    const target = Math.max(0, pane.scrollTop + (top - pane.getBoundingClientRect().top) - JUMP_MARGIN);
    pane.scrollTo({ top: target, behavior: 'smooth' });
    const shape = topShape(node, Layer.layer);
    Features.call('selectElement', shape, false);
    setTimeout(() => {
      const edit = Features.get('currentEditingSVG');
      const chosen = edit && edit.selectedElements ? Array.from(edit.selectedElements, (w) => (w && w.node) || w) : [];
      if (chosen.length === 1 && chosen[0] === shape) Features.call('deselectAll');
    }, JUMP_SELECTION_MS);
  } catch (e) {
    console.warn(WARN, 'the jump to the bubble failed:', e && e.message);
  }
}

const AnnotationCommentPanel = { init, toggle, refresh };

Features.provide({ AnnotationCommentPanel });
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', init, { once: true });
else init();
})();
