// Copying from the preview: the code blocks' copy buttons (wired after every
// render by `attachCopyButtonListeners`; each carries its code in the data
// value `codeText`) and the one copy button that follows the pointer into the
// table cell under it (installed once when the page loads). Success shows
// "Copied!" for 2000 ms; where the clipboard interface is missing or refuses,
// the text goes through a temporary text area and the engine's copy command.

(function () {
'use strict';

const FEEDBACK_MS = 2000;
const CELL_SELECTOR = 'td, th';

const copiedText = () => Page.text('code.copiedButton', 'Copied!');
const copyText = () => Page.text('code.copyButton', 'Copy');

async function clipboardWrite(text) {
  if (!navigator.clipboard || typeof navigator.clipboard.writeText !== 'function') return false;
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch (_) {
    return false;
  }
}

// Copies through a text area placed off screen; true when the engine copied.
function copyThroughTextArea(text) {
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.cssText = 'position: fixed; left: -9999px; top: 0; opacity: 0;';
  document.body.appendChild(area);
  try {
    area.select();
    return document.execCommand('copy');
  } catch (_) {
    return false;
  } finally {
    area.remove();
  }
}

function showCopied(button) {
  button.textContent = copiedText();
  button.classList.add('copied');
  clearTimeout(button._copyRevertTimer);
  button._copyRevertTimer = setTimeout(() => {
    button.textContent = copyText();
    button.classList.remove('copied');
  }, FEEDBACK_MS);
}

function fallbackCopy(text, button) {
  if (copyThroughTextArea(String(text == null ? '' : text))) {
    if (button) showCopied(button);
  } else {
    console.error('[Copy] The text could not be copied.');
  }
}

async function onCodeCopy(event) {
  event.preventDefault();
  event.stopPropagation();
  const button = event.currentTarget;
  const text = button.dataset.codeText || '';
  if (await clipboardWrite(text)) showCopied(button);
  else fallbackCopy(text, button);
}

// A press on a copy button stays with the button (no drag or edit of its block).
function keepPress(event) {
  event.stopPropagation();
}

// `root`: the preview (when not given), or the blocks placed since its last
// wiring. Every button shares the same two handlers.
function attachCopyButtonListeners(root = Page.element('preview')) {
  if (!root) return;
  root.querySelectorAll('.copy-btn').forEach((button) => {
    button.onclick = onCodeCopy;
    button.onmousedown = keepPress;
  });
}

// ---- the table cell's copy button -------------------------------------

let _cellButton = null;

function visibleCellText(cell) {
  const button = _cellButton && cell.contains(_cellButton) ? _cellButton : null;
  if (!button) return (cell.innerText || cell.textContent || '').trim();
  button.remove();
  try {
    return (cell.innerText || cell.textContent || '').trim();
  } finally {
    cell.appendChild(button);
  }
}

async function onCellCopy(event) {
  event.preventDefault();
  event.stopPropagation();
  const button = event.currentTarget;
  const cell = button.closest(CELL_SELECTOR);
  if (!cell) return;
  const text = visibleCellText(cell);
  const ok = (await clipboardWrite(text)) || copyThroughTextArea(text);
  if (!ok) {
    Features.call('showToast', Page.text('toast.copyFailed', 'Copy failed'), 'error');
    return;
  }
  button.textContent = copiedText();
  clearTimeout(button._copyRevertTimer);
  button._copyRevertTimer = setTimeout(() => { button.textContent = copyText(); }, FEEDBACK_MS);
}

function cellButton() {
  if (_cellButton) return _cellButton;
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'table-cell-copy-btn';
  button.setAttribute('data-i18n', 'code.copyButton');
  button.textContent = copyText();
  button.addEventListener('click', onCellCopy);
  button.addEventListener('mousedown', keepPress);
  _cellButton = button;
  return button;
}

function isEditedCell(cell) {
  return cell.classList.contains('table-cell-editing') || cell.isContentEditable;
}

function onPointerOver(event) {
  const target = event.target && event.target.nodeType === 1 ? event.target : null;
  if (!target) return;
  if (_cellButton && target === _cellButton) return;
  const cell = target.closest(CELL_SELECTOR);
  const preview = Page.element('preview');
  if (!cell || !preview || !preview.contains(cell)) {
    if (_cellButton) _cellButton.remove();
    return;
  }
  if (isEditedCell(cell)) {
    if (_cellButton) _cellButton.remove();
    return;
  }
  const button = cellButton();
  if (button.parentNode !== cell) cell.appendChild(button);
}

let _cellCopyInstalled = false;

function initTableCellCopy() {
  if (_cellCopyInstalled) return;
  _cellCopyInstalled = true;
  document.addEventListener('mouseover', onPointerOver);
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', initTableCellCopy);
else initTableCellCopy();

Features.provide({ attachCopyButtonListeners, fallbackCopy, initTableCellCopy });
Features.extend('Workspace', { copyThroughTextArea });
})();
