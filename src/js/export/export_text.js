// The plain-text export: `getPreviewText` walks the rendered preview (never the
// Markdown source) into text with list marks, indentation and tables drawn in
// box-drawing characters (`formatTable`); `exportTextToFile` saves it through
// the shared export save, `exportTextToClipboard` puts it on the page's
// clipboard (with the text-area copy as the fallback).

(function () {
'use strict';

const { removedSelector } = Features.lazy('Exports', ['removedSelector']);
const { writeClipboard, copyThroughTextArea } = Features.lazy('Workspace', ['writeClipboard', 'copyThroughTextArea']);

const SKIPPED_EXTRA = '.katex-html, .foldable-summary, script, style';
const BLOCKS = new Set(['h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'p', 'div', 'blockquote', 'pre']);

const message = (key, fallback) => Page.text(key, fallback);
const toast = (key, fallback, kind) => Features.call('showToast', message(key, fallback), kind);

// Display width: narrow for ASCII, U+F8F0 and the half-width katakana.
function textWidth(text) {
  let width = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    width += (c < 0x81 || c === 0xF8F0 || (c >= 0xFF61 && c <= 0xFF9F)) ? 1 : 2;
  }
  return width;
}

function formatTable(tableEl) {
  const rows = Array.from(tableEl.querySelectorAll('tr'))
    .map((tr) => Array.from(tr.children).filter((c) => /^(th|td)$/i.test(c.tagName)).map((c) => c.textContent.trim()));
  if (!rows.length) return '';
  const widths = [];
  for (const row of rows) row.forEach((cell, i) => { widths[i] = Math.max(widths[i] || 0, textWidth(cell)); });
  const rule = (left, join, right) => left + widths.map((w) => '─'.repeat(w + 2)).join(join) + right;
  const line = (row) => '│ ' + row.map((cell, i) => cell + ' '.repeat(widths[i] - textWidth(cell))).join(' │ ') + ' │';
  const out = [rule('┌', '┬', '┐')];
  rows.forEach((row, i) => {
    out.push(line(row));
    if (i < rows.length - 1) out.push(rule('├', '┼', '┤'));
  });
  out.push(rule('└', '┴', '┘'));
  return out.join('\n');
}

function listLevel(li) {
  let level = 0;
  for (let el = li.parentElement; el; el = el.parentElement) {
    if (el.tagName === 'UL' || el.tagName === 'OL') level++;
  }
  return level;
}

function itemMark(li) {
  const list = li.parentElement;
  if (!list || list.tagName !== 'OL') return '・ ';
  return (Array.prototype.indexOf.call(list.children, li) + 1) + '. ';
}

function childrenText(el, skip) {
  let text = '';
  for (const child of el.childNodes) {
    // A nested list always starts on a line of its own.
    if (child.nodeType === 1 && (child.tagName === 'UL' || child.tagName === 'OL') && text && !text.endsWith('\n')) text += '\n';
    text += nodeText(child, skip);
  }
  return text;
}

function nodeText(node, skip) {
  if (node.nodeType === 3) return node.nodeValue;
  if (node.nodeType !== 1) return '';
  const el = node;
  const tag = el.tagName.toLowerCase();
  if (tag === 'svg' || el instanceof SVGElement) return '';
  if (el.matches(skip)) return '';
  if (tag === 'table') return formatTable(el) + '\n\n';
  if (tag === 'li') {
    const level = listLevel(el);
    const inner = childrenText(el, skip).replace(/^\n+|\n+$/g, '');
    return '  '.repeat(Math.max(0, level - 1)) + itemMark(el) + inner + '\n';
  }
  if (tag === 'ul' || tag === 'ol') {
    let text = '';
    for (const child of el.childNodes) {
      if (child.nodeType === 3 && !child.nodeValue.trim()) continue;
      text += nodeText(child, skip);
    }
    return text + '\n';
  }
  if (tag === 'h2') return '\n' + childrenText(el, skip).trim() + '\n\n';
  if (BLOCKS.has(tag)) return childrenText(el, skip).trim() + '\n\n';
  return childrenText(el, skip);
}

function getPreviewText() {
  const preview = Page.element('preview');
  if (!preview) return '';
  const skip = removedSelector() + ', ' + SKIPPED_EXTRA;
  return childrenText(preview, skip).trim().replace(/\n{3,}/g, '\n\n');
}

async function exportTextToFile() {
  const text = getPreviewText();
  if (!text) {
    toast('toast.noContent', 'No content available', 'error');
    return;
  }
  try {
    const saved = await Page.saveExport({ name: 'export.txt', mime: 'text/plain', data: text });
    if (saved) toast('toast.textSaved', 'Text saved', 'success');
  } catch (err) {
    console.error('[Export] The text could not be saved:', err);
    toast('toast.exportError', 'Export failed', 'error');
  }
}

async function exportTextToClipboard() {
  const text = getPreviewText();
  if (!text) {
    toast('toast.noContent', 'No content available', 'error');
    return;
  }
  try {
    await writeClipboard(text);
    toast('toast.textCopied', 'Copied to clipboard', 'success');
    return;
  } catch (err) {
    console.warn('[Export] The clipboard refused the text, trying the copy command:', err);
  }
  if (copyThroughTextArea(text)) toast('toast.textCopied', 'Copied to clipboard', 'success');
  else toast('toast.textCopyFailed', 'Copy failed', 'error');
}

Features.provide({ getPreviewText, formatTable, exportTextToFile, exportTextToClipboard });
})();
