// The small format toolbar over a text selection: bold, italic, strike-through
// and inline code. The edited table cell shows it on a mouse or key release
// (handleSelection); in-place block editing shows and hides it over its own
// selections. A button wraps the selection's plain text in its element: the
// element is built with the text as its text, so markup in the selection
// stays text. In a cell the edit is then saved; a block edit writes its block
// when it ends. Members of the Tables namespace; TableEditor publishes them.

(function () {
'use strict';

const SELECTION_DELAY_MS = 10;
const DEFAULT_WIDTH_PX = 120;
const ABOVE_PX = 30;
const BUTTONS = [
  ['b', 'B', '太字'],
  ['i', 'I', '斜体'],
  ['s', 'S', '取り消し線'],
  ['code', 'C', 'インラインコード'],
];

let toolbar = null;

function buildToolbar() {
  const bar = document.createElement('div');
  bar.className = 'mini-format-toolbar';
  bar.style.display = 'none';
  for (const [tag, letter, title] of BUTTONS) {
    const button = document.createElement('button');
    button.type = 'button';
    button.title = title;
    button.appendChild(document.createElement(tag)).textContent = letter;
    button.addEventListener('mousedown', (e) => {
      e.preventDefault();
      e.stopPropagation();
      applyFormat(tag);
    });
    bar.appendChild(button);
  }
  document.body.appendChild(bar);
  return bar;
}

function showMiniToolbar(rect) {
  if (!rect) return;
  if (!toolbar || !toolbar.isConnected) toolbar = buildToolbar();
  toolbar.style.display = 'flex';
  const width = toolbar.offsetWidth || DEFAULT_WIDTH_PX;
  toolbar.style.top = (rect.top + window.scrollY - ABOVE_PX) + 'px';
  toolbar.style.left = (rect.left + rect.width / 2 + window.scrollX - width / 2) + 'px';
}

function hideMiniToolbar() {
  if (toolbar) toolbar.style.display = 'none';
}

const elementOf = (node) => (node && node.nodeType === 1 ? node : node ? node.parentElement : null);

function handleSelection() {
  setTimeout(() => {
    const editing = Features.value('TableEditor.editingCellElement');
    const selection = window.getSelection();
    const text = selection && selection.rangeCount && !selection.isCollapsed ? selection.toString() : '';
    const anchor = elementOf(selection && selection.anchorNode);
    const cell = anchor ? anchor.closest('td, th') : null;
    if (!editing || !text.trim() || !cell || cell.closest('table') !== editing.closest('table')) {
      hideMiniToolbar();
      return;
    }
    showMiniToolbar(selection.getRangeAt(0).getBoundingClientRect());
  }, SELECTION_DELAY_MS);
}

// The selection's text as the element `tag`, always as text, never as markup.
function formatted(tag, text) {
  const element = document.createElement(tag);
  element.textContent = text;
  return element.outerHTML;
}

function applyFormat(tag) {
  if (!BUTTONS.some(([name]) => name === tag)) return;
  const selection = window.getSelection();
  const text = selection && selection.rangeCount ? selection.toString() : '';
  if (text) document.execCommand('insertHTML', false, formatted(tag, text));
  hideMiniToolbar();
  if (Features.value('TableEditor.editingCellElement')) Features.call('Tables.saveCellEdit');
}

Features.extend('Tables', { showMiniToolbar, hideMiniToolbar, handleSelection, applyFormat });
})();
