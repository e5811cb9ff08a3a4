// Copying, cutting, pasting and deleting the preview's selected blocks as
// Markdown source lines. The targets are the selected blocks, else the block
// given (deletion only), else the focused block; their lines come from the
// rendered blocks' data-line and data-line-end. Pastes and deletions run on the
// preview's task chain and write through the source editor as one transaction
// (Preview.writeSourceChanges): one undo step, positions in the text before the
// change. The keys are bound by preview_focus_keys.js; the engine's paste event
// is caught here (bound once by PreviewInlineEdit.init).

(function () {
'use strict';

const { writeSourceChanges, applySourceChanges, linesNeedGap } = Features.lazy('Preview',
  ['writeSourceChanges', 'applySourceChanges', 'linesNeedGap']);
const { writeClipboard, readClipboard } = Features.lazy('Workspace', ['writeClipboard', 'readClipboard']);

const NO_LINE_TAGS = new Set(['UL', 'OL', 'BODY', 'HTML']);

let deleting = false;

const edit = () => Features.get('PreviewInlineEdit');
const toast = (key, fallback, kind) => Features.call('showToast', Page.text(key, fallback), kind);
const sourceText = () => String(AppState.text == null ? '' : AppState.text).replace(/\r\n?/g, '\n');

// ---- targets and their lines ----

function targets(element) {
  const pie = edit();
  if (pie.selectedElements && pie.selectedElements.size) return Array.from(pie.selectedElements);
  if (element) return [element];
  return pie.focusedElement ? [pie.focusedElement] : [];
}

function lineContainer(el) {
  return el && el.closest ? el.closest('[data-line]') : null;
}

// { start, end } lines of a target, or null (no container, no line, a line below 1).
function blockLines(el, forDeletion) {
  const holder = lineContainer(el);
  if (!holder || (forDeletion && NO_LINE_TAGS.has(holder.tagName))) return null;
  const raw = holder.getAttribute('data-line');
  if (raw === null || raw === '') return null;
  const start = parseInt(raw, 10);
  if (!(start >= 1)) return null;
  const end = parseInt(holder.getAttribute('data-line-end'), 10);
  return { start, end: end >= start ? end : start };
}

function lineStarts(text) {
  const starts = [0];
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
  return starts;
}

// From the start of line `start` to just past the line break of line `end`.
function charRange(text, starts, lines) {
  const from = lines.start - 1 < starts.length ? starts[lines.start - 1] : text.length;
  const to = lines.end < starts.length ? starts[lines.end] : text.length;
  return { from, to };
}

function mergeRanges(ranges) {
  const sorted = [...ranges].sort((a, b) => a.from - b.from);
  const merged = [];
  for (const r of sorted) {
    const last = merged[merged.length - 1];
    if (last && r.from <= last.to) last.to = Math.max(last.to, r.to);
    else merged.push({ ...r });
  }
  return merged;
}

function targetRanges(list, text, forDeletion) {
  const starts = lineStarts(text);
  const ranges = [];
  let firstLine = null;
  for (const el of list) {
    const lines = blockLines(el, forDeletion);
    if (!lines) continue;
    ranges.push(charRange(text, starts, lines));
    if (firstLine === null || lines.start < firstLine) firstLine = lines.start;
  }
  return { ranges: mergeRanges(ranges), firstLine };
}

// ---- copy and cut ----

async function copySelectedBlocks() {
  const pie = edit();
  if (!pie.focusedElement && !(pie.selectedElements && pie.selectedElements.size)) return false;
  const text = sourceText();
  const { ranges } = targetRanges(targets(null), text, false);
  if (!ranges.length) return false;
  const copied = ranges.map((r) => text.slice(r.from, r.to)).join('');
  if (!copied) return false;
  try {
    await writeClipboard(copied);
  } catch (e) {
    console.error('[PreviewInlineEdit] Copy failed:', e);
    toast('toast.copyFailed', 'Copy failed', 'error');
    return false;
  }
  toast('toast.copied', 'Copied');
  return true;
}

async function cutSelectedBlocks() {
  if (!(await copySelectedBlocks())) return false;
  deleteBlock();
  return true;
}

// ---- paste ----

function pastePositionSetting() {
  return AppState.config && AppState.config.previewPastePosition === 'before' ? 'before' : 'after';
}

function getPastePosition() {
  const list = targets(null);
  if (!list.length) return null;
  const pastePos = pastePositionSetting();
  const text = sourceText();
  const lineCount = text.split('\n').length;
  let chosen = null;
  for (const el of list) {
    const tail = !lineContainer(el) && el.classList && el.classList.contains('dummy-tail-block');
    const lines = tail ? { start: lineCount + 1, end: lineCount + 1, tail } : blockLines(el, false);
    if (!lines) continue;
    const better = pastePos === 'before' ? lines.start < chosen?.start : lines.start > chosen?.start;
    if (!chosen || better) chosen = lines;
  }
  if (!chosen) return null;
  if (chosen.tail) return { position: text.length, line: lineCount, pastePos };
  const starts = lineStarts(text);
  if (pastePos === 'before') return { position: charRange(text, starts, chosen).from, line: chosen.start, pastePos };
  return { position: charRange(text, starts, chosen).to, line: chosen.end, pastePos };
}

async function clipboardText() {
  try {
    return { text: await readClipboard() };
  } catch (e) {
    console.error('[PreviewInlineEdit] Reading the clipboard failed:', e);
    toast('toast.clipboardReadError', 'Failed to read clipboard. Please check permissions.', 'error');
    return null;
  }
}

async function runPaste(pastedText) {
  const read = pastedText === null || pastedText === undefined ? await clipboardText() : { text: pastedText };
  if (!read || !read.text) return false;
  const where = getPastePosition();
  if (!where) return false;
  const text = sourceText();
  const pasted = String(read.text).replace(/\r\n?/g, '\n').replace(/\n+$/, '');
  if (!pasted.trim()) return false;
  const { insert, linesBefore } = pasteText(text, where.position, pasted);
  const changes = [{ from: where.position, to: where.position, insert }];
  writeSourceChanges(changes, applySourceChanges(text, changes));
  await afterWrite((where.pastePos === 'after' ? where.line + 1 : where.line) + linesBefore);
  toast('toast.pasted', 'Pasted');
  return true;
}

// The pasted lines as inserted at `position` (a line's start, or the end of
// a text without a final line break): a blank line keeps them apart from the
// block above and the block below, as moves do (two paragraphs must not
// become one; two list lines stay together). linesBefore: the lines put
// before the pasted text.
function pasteText(text, position, pasted) {
  const open = position > 0 && text[position - 1] !== '\n';
  const above = text.slice(0, open ? position : Math.max(0, position - 1)).split('\n').pop();
  const below = text.slice(position).split('\n')[0];
  const lines = pasted.split('\n');
  const gapAbove = position > 0 && linesNeedGap(above, lines[0]);
  const gapBelow = position < text.length && linesNeedGap(lines[lines.length - 1], below);
  const lead = (open ? '\n' : '') + (gapAbove ? '\n' : '');
  return { insert: lead + pasted + '\n' + (gapBelow ? '\n' : ''), linesBefore: gapAbove ? 1 : 0 };
}

function pasteBlocks(pastedText = null) {
  return edit().enqueueTask(() => runPaste(pastedText));
}

// ---- deletion ----

function otherEditorOpen() {
  if (Features.value('currentEditingSVG')) return true;
  if (Features.value('InlineCodeEditor.activeMermaidWrapper')) return true;
  if (Features.value('InlineCodeEditor.activeEditorView')) return true;
  if (Features.call('isTableEditing')) return true;
  return !!Features.value('MathInlineEditor.activeEditorView');
}

async function runDelete(element) {
  if (deleting) {
    console.warn('[PreviewInlineEdit] A deletion is already running; this one is skipped.');
    return;
  }
  deleting = true;
  try {
    if (otherEditorOpen()) return;
    const list = targets(element);
    if (!list.length) return;
    const text = sourceText();
    const { ranges, firstLine } = targetRanges(list, text, true);
    if (!ranges.length) {
      toast('error.deleteTargetNotFound', 'Failed to identify deletion location', 'error');
      return;
    }
    const changes = ranges.map((r) => ({ from: r.from, to: r.to, insert: '' }));
    writeSourceChanges(changes, applySourceChanges(text, changes));
    clearTimeout(debounceTimer); // the deletion renders itself
    await afterWrite(firstLine);
    toast('toast.deleted', 'Deleted');
  } finally {
    deleting = false;
  }
}

function deleteBlock(element) {
  return edit().enqueueTask(() => runDelete(element));
}

async function afterWrite(focusLine) {
  const pie = edit();
  pie.restoreFocusLine = focusLine;
  pie.clearSelection();
  AppState.isModified = true;
  try {
    await Features.call('render');
  } catch (e) {
    console.error('[PreviewInlineEdit] render failed:', e);
  }
}

// ---- the engine's paste event ----

function takesText(el) {
  if (!el || !el.tagName) return false;
  return el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.isContentEditable;
}

function textSelected() {
  const selection = window.getSelection();
  return !!selection && !selection.isCollapsed && selection.toString() !== '';
}

function pastedImage(data) {
  for (const item of Array.from((data && data.items) || [])) {
    if (!String(item.type).includes('image/')) continue;
    const file = item.getAsFile();
    if (file) return file;
  }
  return null;
}

function onPaste(e) {
  const pie = edit();
  const target = e.target && e.target.nodeType === 1 ? e.target : e.target && e.target.parentElement;
  if (pie._logicalFocus !== 'preview' || !pie.isFocused || pie.isEditing) return;
  if (takesText(target) || textSelected()) return;
  e.preventDefault();
  const image = pastedImage(e.clipboardData);
  if (image && Features.has('insertImageAsBase64')) {
    const where = getPastePosition();
    if (where && DOM.editor) DOM.editor.setSelectionRange(where.position, where.position);
    Features.call('insertImageAsBase64', image);
    return;
  }
  const text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
  pasteBlocks(text || null);
}

function bindClipboardHandlers() {
  document.addEventListener('paste', onPaste);
}

Features.extend('PreviewInlineEdit', { copySelectedBlocks, cutSelectedBlocks, pasteBlocks, getPastePosition,
  deleteBlock, bindClipboardHandlers });
})();
