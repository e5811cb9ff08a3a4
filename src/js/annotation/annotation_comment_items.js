// One entry of the comment panel per speech bubble: its label (the bubble's
// own text, cut short, or its number), the read and action buttons, the text
// it is anchored to and its comment in a folding text area, saved 500 ms
// after the last keystroke. Everything taken from the document (texts,
// comments, ids) is set as text. The panel (annotation_comment_panel.js)
// builds the entries from `AnnotationLayer.getBubbleList()` through
// `AnnotationKit.commentItem` and passes what a click asks of it.

(function () {
'use strict';

const LABEL_MAX = 15;
// Comments typed and not yet saved (their pause still running), by bubble id.
const pendingSaves = new Map();
const PREVIEW_MAX = 40;
const SAVE_DELAY_MS = 500;
const ICON_GROUP = '[data-status-icon="true"]';

const TEXT = {
  jump: 'クリックして移動',
  numbered: '吹き出し ',
  read: ['既読（クリックで未読に戻す）', '⭕', '#888'],
  unread: ['未読（クリックで既読にする）', '🔴', '#e74c3c'],
  done: ['対応済（クリックで未対応に戻す）', '✅', ''],
  pending: ['未対応（クリックで対応済にする）', '⚠️', '#e67e22'],
  show: '▼ コメントを表示',
  add: '▼ コメントを追加',
  close: '▲ コメントを閉じる',
  placeholder: 'コメントを入力...',
};

// The first `max` characters of a text (never half a character pair).
function cut(text, max) {
  const chars = Array.from(text);
  return { text: chars.slice(0, max).join(''), longer: chars.length > max };
}

// The bubble's own words: the texts of its element, or of the group around
// it, outside status icons, joined by single blanks.
function bubbleText(el) {
  if (!el) return '';
  const parent = el.parentElement;
  const holder = parent && parent.localName === 'g' && !parent.matches(ICON_GROUP) ? parent : el;
  const texts = Array.from(holder.querySelectorAll('text')).filter((t) => !t.closest(ICON_GROUP));
  return texts.map((t) => (t.textContent || '').trim()).filter(Boolean).join(' ').replace(/\s+/g, ' ');
}

function labelText(bubble, number) {
  const words = bubbleText(bubble.shapeEl);
  if (!words) return '💬 ' + TEXT.numbered + number;
  const short = cut(words, LABEL_MAX);
  return '💬 ' + short.text + (short.longer ? '...' : '');
}

function previewText(paragraph) {
  const short = cut(paragraph, PREVIEW_MAX);
  return short.text + (short.longer ? '…' : '');
}

function element(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

function statusButton(className, [title, glyph, color], onClick) {
  const btn = element('button', 'btn-status ' + className, glyph);
  btn.type = 'button';
  btn.title = title;
  if (color) btn.style.color = color;
  btn.addEventListener('click', (e) => {
    e.preventDefault();
    e.stopPropagation();
    onClick();
  });
  return btn;
}

// One entry. `on`: { jump(bubble), setRead(id, state), setAction(id, state),
// saveComment(id, text) }, each called with what the click or the typing asks.
function commentItem(bubble, number, on) {
  const item = element('div', 'comment-item');
  item.setAttribute('data-shape-id', bubble.id);

  const header = element('div', 'comment-item-header');
  const label = element('span', 'comment-label', labelText(bubble, number));
  label.title = TEXT.jump;
  label.addEventListener('click', () => on.jump(bubble));
  const buttons = element('div', 'comment-status-btns');
  const read = bubble.readStatus === 'read';
  const done = bubble.actionStatus === 'done';
  buttons.append(
    statusButton('btn-read-status', read ? TEXT.read : TEXT.unread, () => on.setRead(bubble.id, read ? 'unread' : 'read')),
    statusButton('btn-action-status', done ? TEXT.done : TEXT.pending, () => on.setAction(bubble.id, done ? 'pending' : 'done')));
  header.append(label, buttons);
  item.appendChild(header);

  const paragraph = String(bubble.paragraphText || '');
  if (paragraph) item.appendChild(element('div', 'comment-anchor-preview', previewText(paragraph)));

  const comment = String(bubble.comment || '');
  const toggle = element('button', 'comment-toggle-btn', comment ? TEXT.show : TEXT.add);
  toggle.type = 'button';
  const body = element('div', 'comment-body collapsed');
  const area = element('textarea', 'comment-textarea');
  area.placeholder = TEXT.placeholder;
  area.rows = 3;
  area.value = comment;
  body.appendChild(area);

  const open = () => !body.classList.contains('collapsed');
  const caption = () => { toggle.textContent = open() ? TEXT.close : (area.value ? TEXT.show : TEXT.add); };
  toggle.addEventListener('click', (e) => {
    e.preventDefault();
    body.classList.toggle('collapsed');
    caption();
    if (open()) area.focus();
  });

  // The save runs even when the panel was closed or rebuilt meanwhile; a
  // document save or close within the pause takes it in at once (open_edits.js).
  let timer = 0;
  const save = () => {
    clearTimeout(timer);
    timer = 0;
    pendingSaves.delete(bubble.id);
    on.saveComment(bubble.id, area.value);
    caption();
  };
  area.addEventListener('input', () => {
    clearTimeout(timer);
    timer = setTimeout(save, SAVE_DELAY_MS);
    pendingSaves.set(bubble.id, save);
  });

  item.append(toggle, body);
  return item;
}

const hasPendingComments = () => pendingSaves.size > 0;
function savePendingComments() {
  for (const save of [...pendingSaves.values()]) save();
}

Features.extend('AnnotationKit', { commentItem, commentLabelText: labelText, hasPendingComments, savePendingComments });
})();
