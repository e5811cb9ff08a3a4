// The slash menu while a preview block is edited: checkSlashCommand (run on
// key release in the edited block) shows, filters or hides the preview's menu
// from the text before the caret, and applySlashCommandAction writes a chosen
// item into the source: a line format (heading, list, paragraph) replaces the
// block's mark, an independent block (code, rule, table, contents, template)
// splits the block at the caret, an inline text goes in at the caret. The
// write is one editor change; the render that follows opens the new block
// (pendingActionType, preview_block_insert.js).

(function () {
'use strict';

const ZERO_WIDTH = /[\u200B\u200C\u200D\uFEFF]/g;
const ZWSP = '\u200B';
const TRIGGER = /(^|[\s\u200B])([/；])(\S*)$/;
const TRAILING_TRIGGER = /[/；]\S*$/;
const LINE_MARK_VALUE = /^(?:#{1,6}|[-*+](?:[ \t]+\[[ xX]\])?|\d+[.)])[ \t]+$/;
const LEADING_MARK = /^(?:#{1,6}[ \t]+|[-*+][ \t]+(?:\[[ xX]\](?:[ \t]+|$))?|\d+[.)][ \t]+)/;
const HEADING_PREFIX = /^[ \t]*#{1,6}(?:[ \t]+|$)/;
const LIST_PREFIX = /^([ \t]*)([-*+]|\d+[.)])([ \t]*(?:\[[ xX]\](?=[ \t]|$)[ \t]*)?)/;
const QUOTE_RUN = /^(?:[ \t]*>[ \t]?)+/;
const INDEPENDENT_TYPES = new Set(['block', 'table', 'toc', 'template']);
const SCROLL_RELEASE_MS = 100;
const IGNORED_KEYS = /^(ArrowUp|ArrowDown|Enter|Escape|F2)$/;

const { editSession, markedMarkdown, resolvedTexts, typedText, keepSourceForms } = Features.lazy('Preview',
  ['editSession', 'markedMarkdown', 'resolvedTexts', 'typedText', 'keepSourceForms']);

const pie = () => Features.get('PreviewInlineEdit');
const menu = () => Features.get('SlashCommandPreview');
const isTextWrapper = (el) => !!el && !!el.classList
  && (el.classList.contains('li-text-wrapper') || el.classList.contains('task-list-item-text-wrapper'));

// ---- the trigger ----

function lastTextNode(start, stop) {
  for (let n = start; n && n !== stop; n = n.previousSibling) {
    let deep = n;
    while (deep.nodeType === 1 && deep.lastChild) deep = deep.lastChild;
    if (deep.nodeType === 3) return deep;
  }
  return null;
}

// The caret's text node and offset, or null.
function caretText(selection) {
  const node = selection.focusNode;
  if (!node) return null;
  if (node.nodeType === 3) return { node, offset: selection.focusOffset };
  let child = selection.focusOffset > 0 ? node.childNodes[selection.focusOffset - 1] : node.firstChild;
  while (child && child.nodeType === 1 && child.lastChild) child = child.lastChild;
  if (!child) return null;
  const text = child.nodeType === 3 ? child
    : lastTextNode(child.previousSibling, null) || (child.parentNode && lastTextNode(child.parentNode.previousSibling, null));
  return text ? { node: text, offset: text.data.length } : null;
}

function caretRect(selection, range) {
  const rect = selection.getRangeAt(0).getBoundingClientRect();
  return rect && (rect.left || rect.bottom) ? rect : range.getBoundingClientRect();
}

function checkSlashCommand() {
  const slash = menu();
  if (!slash) return;
  const selection = window.getSelection();
  if (!selection || !selection.rangeCount) { slash.hide(); return; }
  const caret = caretText(selection);
  if (!caret) { if (slash.isActive) slash.hide(); return; }
  const m = TRIGGER.exec(caret.node.data.slice(0, caret.offset));
  if (!m) { if (slash.isActive) slash.hide(); return; }
  const range = document.createRange();
  range.setStart(caret.node, caret.offset - m[2].length - m[3].length);
  range.setEnd(caret.node, caret.offset);
  const rect = caretRect(selection, range);
  const state = pie();
  state._focusModeInsertSource = null;
  state._slashEditContext = { block: state.selectedElement, target: state.editTargetElement,
    location: state.currentSourceInfo, isTail: !!state.isDummyBlock };
  slash.show(rect.left + window.scrollX, rect.bottom + window.scrollY, range);
  slash.filter(m[3]);
}

function onEditedKeyUp(e) {
  if (!IGNORED_KEYS.test(e.key)) checkSlashCommand();
}

// ---- item kinds ----

function itemKind(action, item) {
  if (item.type === 'heading' || item.type === 'list' || action === 'insert-text-block') return 'line';
  if (action === 'insert' && LINE_MARK_VALUE.test(String(item.value == null ? '' : item.value))) return 'line';
  if (INDEPENDENT_TYPES.has(item.type) || action === 'insert-template' || action === 'insert-toc') return 'block';
  return 'inline';
}

function lineFormatted(text, content, action) {
  const body = text.replace(/^\s+/, '').replace(LEADING_MARK, '').replace(/^\s+/, '');
  return action === 'insert-text-block' ? body : content + body;
}

function listPrefixOf(sourceText) {
  const m = sourceText.replace(ZERO_WIDTH, '').match(LIST_PREFIX);
  if (!m) return '';
  return m[1] + m[2] + (/^[ \t]/.test(m[3]) ? m[3] : ' ' + m[3]);
}

// ---- the new block text ----

// A task item edited through its text wrapper.
function wrapperText(ctx, content, action, kind) {
  const current = ctx.target.textContent.replace(ZERO_WIDTH, '').replace(TRAILING_TRIGGER, '');
  const prefix = ctx.isTail || !ctx.location ? '' : listPrefixOf(ctx.location.sourceText);
  if (kind === 'line') return lineFormatted(current, content, action);
  if (kind === 'block') return prefix + current.replace(/\s+$/, '') + '\n\n' + content + '\n\n';
  return prefix + current + content;
}

function placeMarker(ctx, marker) {
  const node = document.createTextNode(marker);
  const selection = window.getSelection();
  const range = selection && selection.rangeCount ? selection.getRangeAt(0) : null;
  if (range && (ctx.target.contains(range.startContainer) || ctx.isTail)) {
    range.collapse(true);
    range.insertNode(node);
  } else {
    ctx.target.appendChild(node);
  }
}

function removeMarkerNodes(marker) {
  const preview = Page.element('preview');
  if (!preview) return;
  const walker = document.createTreeWalker(preview, NodeFilter.SHOW_TEXT);
  const hits = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) if (n.data.includes(marker)) hits.push(n);
  for (const n of hits) {
    n.data = n.data.split(marker).join('');
    if (!n.data) n.remove();
  }
}

function blockKindOf(block) {
  if (isTextWrapper(block) || (block.parentElement && block.parentElement.closest('li'))) return 'LI';
  if (block.parentElement && block.parentElement.closest('blockquote')) return 'BLOCKQUOTE';
  return block.tagName;
}

function markerText(ctx, content, action, kind) {
  const marker = '\uE000SLASH' + Date.now() + '\uE001';
  placeMarker(ctx, marker);
  const html = ctx.block.innerHTML;
  removeMarkerNodes(marker);
  // Typed text as it stands; the escapes of what was there stay.
  const marked = markedMarkdown(html).replace(ZERO_WIDTH, '');
  const session = editSession();
  let text = session && typeof session.original === 'string' ? resolvedTexts(session.original, marked).typed : typedText(marked);
  const tag = blockKindOf(ctx.block);
  const source = ctx.isTail || !ctx.location ? '' : ctx.location.sourceText.replace(ZERO_WIDTH, '');
  const quote = tag === 'BLOCKQUOTE' ? (source.match(QUOTE_RUN) || [''])[0] : '';
  const rest = source.slice(quote.length);
  let prefix = '';
  if (/^H[1-6]$/.test(ctx.block.tagName)) prefix = (rest.match(HEADING_PREFIX) || [''])[0];
  else if (tag === 'LI') prefix = listPrefixOf(rest);
  if (kind !== 'line' && prefix && !text.startsWith(prefix.trim())) text = prefix + text;
  if (kind === 'line') text = lineFormatted(text.split(marker).join('').replace(TRAILING_TRIGGER, ''), content, action);
  else if (kind === 'block') text = text.split(marker).join('\n\n' + content + '\n\n');
  else text = text.split(marker).join(content);
  if (quote) {
    const run = quote;
    text = text.split('\n').map((line) => (line === '' ? run.trim() : run + line)).join('\n');
  }
  if (!ctx.isTail) {
    const trailing = (source.match(/\s*$/) || [''])[0].replace(/[^\n]/g, '');
    text = text.replace(/\s+$/, '') + trailing;
  }
  return text;
}

// Lets an empty heading or item render, and be found again after the render.
function zeroWidthCompleted(text, kind) {
  if (kind === 'line') return text.replace(/([ \t])(\n?)$/, '$1' + ZWSP + '$2');
  return /^[ \t]*[-*+][ \t]+\[[ xX]\][ \t]*\n$/.test(text) ? text.replace(/\n$/, ZWSP + '\n') : text;
}

// ---- applying ----

// The block's new text with the source's own forms for all it did not change
// (reference links, shortcodes, entities, escapes).
function inSourceForms(ctx, text) {
  const session = editSession();
  if (ctx.isTail || !ctx.location || ctx.target !== ctx.block || !session || typeof session.original !== 'string') return text;
  return keepSourceForms(session.kind, ctx.location, session.original, text, session.references);
}

function editContext(state) {
  if (state.selectedElement && state.editTargetElement && state.selectedElement.isConnected) {
    return { block: state.selectedElement, target: state.editTargetElement, location: state.currentSourceInfo,
      isTail: !!state.isDummyBlock };
  }
  const kept = state._slashEditContext;
  return kept && kept.block && kept.block.isConnected ? kept : null;
}

function writeRange(from, to, text) {
  if (Features.has('updateEditorRange')) Features.call('updateEditorRange', from, to, text);
  else Features.call('setEditorText', AppState.text.slice(0, from) + text + AppState.text.slice(to));
}

async function applyToEditedBlock(state, ctx, content, action, item) {
  const kind = itemKind(action, item);
  let text = ctx.target !== ctx.block ? wrapperText(ctx, content, action, kind) : markerText(ctx, content, action, kind);
  text = zeroWidthCompleted(inSourceForms(ctx, text), kind);
  const source = String(AppState.text || '').replace(/\r\n?/g, '\n');
  let from;
  let to;
  if (ctx.isTail) {
    from = to = source.length;
    text = '\n\n' + text;
  } else if (ctx.location && source.slice(ctx.location.start, ctx.location.end) === ctx.location.sourceText) {
    ({ start: from, end: to } = ctx.location);
  } else {
    state.cleanup();
    return;
  }
  const scrolling = window.isScrolling;
  window.isScrolling = true;
  if (ctx.isTail) ctx.block.textContent = ZWSP;
  writeRange(from, to, text);
  AppState.isModified = true;
  state.isEditing = false;
  state.cleanup();
  state._slashEditContext = null;
  const startLineIndex = source.slice(0, from).split('\n').length - 1;
  if (action) {
    state.pendingActionType = { type: action, isBlockLevel: kind === 'block', startLineIndex, newBlockText: text };
  } else {
    state.restoreFocusLine = startLineIndex + 1;
  }
  clearTimeout(debounceTimer);
  try {
    await Features.call('render');
  } finally {
    setTimeout(() => { window.isScrolling = scrolling; }, SCROLL_RELEASE_MS);
  }
}

async function applySlashCommandAction(contentToInsert, actionType, item) {
  const state = pie();
  const entry = item || {};
  const content = String(contentToInsert == null ? '' : contentToInsert);
  if (state._focusModeInsertSource && !state.isEditing) {
    await state._handleFocusModeInsert(content, actionType, entry);
    return;
  }
  const ctx = editContext(state);
  if (!ctx) {
    console.warn('[PreviewInlineEdit] slash command without a block being edited');
    return;
  }
  if (!state.isEditing) state.isEditing = true;
  state.isSlashCommandExecuting = true;
  try {
    await applyToEditedBlock(state, ctx, content, actionType, entry);
  } finally {
    state.isSlashCommandExecuting = false;
  }
}

Features.extend('PreviewInlineEdit', { applySlashCommandAction, checkSlashCommand });
Features.extend('Preview', { onEditedKeyUp });
})();
