// The full render: converts the whole text, processes only the top-level blocks
// the block cache lacks, and swaps the result into `#preview` with the keyed
// diff. An open drawing edit, an open diagram edit, the table being worked on
// and the scroll position are carried across the swap; a busy table or in-place
// editor holds the swap back. Opening a large document, the blocks of its first
// screen are converted, processed and shown first, and the page gets a frame to
// show them, before the whole text is rendered (the keyed diff then keeps
// them). In a large document the formulas that are new are left for later
// (typeset near the screen, lazy_formulas.js), those of the first screen are
// typeset at once. Called by the render pass loop (renderer.js).

(function () {
'use strict';

const { renderConfig, renderMessage, convertMarkdown, convertMarkdownBlocks, beginFormulaRound, endFormulaRound, setAsideLocalImages, fillSvgSizes, buildCachedResult, previewElement, findTailBlock, createTailBlock, applyKeyedDiff, renumberCodeIndices, renumberHeadingIds, watchPendingFormulas, deferCodeControls, ensureAllCodeControls, ensureCodeControlsNearView, callFeature } = Features.lazy('Render', ['renderConfig', 'renderMessage', 'convertMarkdown', 'convertMarkdownBlocks', 'beginFormulaRound', 'endFormulaRound', 'setAsideLocalImages', 'fillSvgSizes', 'buildCachedResult', 'previewElement', 'findTailBlock', 'createTailBlock', 'applyKeyedDiff', 'renumberCodeIndices', 'renumberHeadingIds', 'watchPendingFormulas', 'deferCodeControls', 'ensureAllCodeControls', 'ensureCodeControlsNearView', 'callFeature']);

let _renderContext = null;

const previewPaneElement = () => Page.element('previewPane');

function offsetInPane(el, pane) {
  if (!el || !pane) return 0;
  return el.getBoundingClientRect().top - pane.getBoundingClientRect().top;
}

// Texts that processing writes into blocks (button texts and titles of the
// code controls, the tail block's placeholder): a language change changes them.
const BLOCK_MESSAGE_KEYS = ['languageSelect.change', 'editor.edit', 'editor.editCode', 'code.copyButton', 'editor.placeholder'];

// What the processing of blocks depends on besides their source: the settings
// that shape processed blocks, the texts of the current language, the image
// stamps, and the document and folder images resolve against.
function currentRenderContext() {
  const config = renderConfig() || {};
  const settings = {};
  for (const key of Object.keys(config).sort()) {
    if (/lineNumbers|theme|width|mermaid|svg|image|math/i.test(key)) settings[key] = config[key];
  }
  settings.messages = BLOCK_MESSAGE_KEYS.map((key) => renderMessage(key, ''));
  const state = AppState;
  // A refreshed image stamp must reach blocks whose key did not change.
  const stamps = window.assetCacheBusters ? JSON.stringify(window.assetCacheBusters) : '';
  return { settings: JSON.stringify(settings) + stamps, documentId: state.documentId, folder: state.fileDirectory };
}

// True when cached and shown blocks were made for another context (and are dropped).
function renderContextChanged() {
  const next = currentRenderContext();
  const prev = _renderContext;
  _renderContext = next;
  if (!prev) return false;
  const changed = prev.settings !== next.settings || prev.documentId !== next.documentId || prev.folder !== next.folder;
  if (changed) window._blockCache.clear();
  return changed;
}

// Texts from this length on leave their new formulas, and the control bars of
// their new code blocks, for later.
const DEFER_FORMULAS_MIN_TEXT = 64 * 1024;

// The converted document: the markup of each top-level block (parsed by the
// block cache as far as it misses), or, with `whole` or where the blocks cannot
// be parsed apart, the parsed document.
function convertDocument(text, whole) {
  AppState.frontMatter = {};
  beginFormulaRound();
  const env = { documentStart: true };
  const defer = text.length >= DEFER_FORMULAS_MIN_TEXT;
  const parts = whole ? null : convertMarkdownBlocks(text, env, defer);
  const html = parts ? null : convertMarkdown(text, env, defer);
  callFeature(Features.fn('applyFrontMatterOverrides'), 'applyFrontMatterOverrides');
  if (parts) return parts;
  const template = document.createElement('template');
  template.innerHTML = html;
  setAsideLocalImages(template.content);
  fillSvgSizes(template.content, false);
  return template.content;
}

// What the preview should hold for `text`, converted as `converted` (block_cache.js).
async function buildConverted(text, converted, force) {
  const result = await buildCachedResult(converted, force);
  return result || buildCachedResult(convertDocument(text, true), force);
}

// A busy table cell or in-place editor holds the swap back.
function editorsBusy() {
  return Page.previewOwned(['isTableEditing', 'isInlineEditing']);
}

// ---- carry-over records ----

function setAsideDrawingEdit(preview, pane, record) {
  const edit = Features.get('currentEditingSVG');
  const container = edit && edit.container;
  if (!container) return;
  const expandedParent = container.parentElement && container.parentElement.closest('.svg-expanded-content');
  const expanded = !!expandedParent && container.parentElement === expandedParent;
  const placeholder = document.createElement('div');
  placeholder.className = 'svg-editor-placeholder';
  const index = container.getAttribute('data-svg-index');
  if (index !== null) placeholder.setAttribute('data-svg-index', index);
  record.drawing = { edit, container, index, expanded, offset: expandedParent ? null : offsetInPane(container, pane) };
  if (expanded) {
    const data = edit.expandedViewData || {};
    if (data.originalParent) data.originalParent.insertBefore(placeholder, data.originalNextSibling || null);
  } else if (preview.contains(container)) {
    container.replaceWith(placeholder);
  }
}

function noteMermaidEdit(pane, record) {
  const wrapper = Features.value('InlineCodeEditor.activeMermaidWrapper') || null;
  if (!wrapper) return;
  const diagram = wrapper.querySelector('.mermaid-diagram-wrapper');
  const modes = ['mermaid-sequence-edit-mode', 'mermaid-class-edit-mode', 'mermaid-er-edit-mode'];
  const mode = (diagram && modes.find((m) => diagram.classList.contains(m))) || 'mermaid-edit-mode';
  record.mermaid = { index: wrapper.getAttribute('data-code-index'), mode, offset: offsetInPane(wrapper, pane) };
}

function noteActiveTable(preview, pane, record) {
  const lastLine = Features.value('TableEditor.lastActiveTableLine');
  if (lastLine == null) return;
  const line = String(lastLine);
  const table = Array.from(preview.querySelectorAll('table')).find((t) => t.getAttribute('data-line') === line);
  if (table) record.table = { line, offset: offsetInPane(table, pane) };
}

function takeCarryOvers(preview, pane, drawingEditOpen) {
  const record = { scrollTop: pane ? pane.scrollTop : 0 };
  if (drawingEditOpen) setAsideDrawingEdit(preview, pane, record);
  else noteMermaidEdit(pane, record);
  noteActiveTable(preview, pane, record);
  return record;
}

function codeWrapperByIndex(preview, index) {
  return preview.querySelector(`.code-block-wrapper[data-code-index="${CSS.escape(String(index))}"]`);
}

// The block in edit mode is lifted out of the preview into the expanded view
// and the render kept its placeholder: its edit goes on where it is.
function liftedAndKept(preview, index) {
  const active = Features.value('InlineCodeEditor.activeMermaidWrapper');
  return !!active && active.isConnected && !preview.contains(active)
    && !!preview.querySelector(`.mermaid-expanded-placeholder[data-code-index="${CSS.escape(String(index))}"]`);
}

function restoreMermaidEdit(preview, record) {
  if (!record.mermaid) return;
  const wrapper = codeWrapperByIndex(preview, record.mermaid.index);
  const diagram = wrapper && wrapper.querySelector('.mermaid-diagram-wrapper');
  if (!diagram && liftedAndKept(preview, record.mermaid.index)) return;
  if (!diagram) {
    Features.call('InlineCodeEditor.exitMermaidEdit');
    return;
  }
  const InlineCodeEditor = Features.get('InlineCodeEditor');
  diagram.classList.add(record.mermaid.mode);
  InlineCodeEditor.activeMermaidWrapper = wrapper;
  InlineCodeEditor._activeMermaidDiagram = diagram;
  InlineCodeEditor.codeIndex = Number(record.mermaid.index);
  const doneMode = Features.fn('MermaidBase.updateEditButtonToDoneMode');
  if (doneMode) callFeature(doneMode, 'updateEditButtonToDoneMode', wrapper);
  const toolbars = {
    'mermaid-sequence-edit-mode': window.activeMermaidSequenceToolbar,
    'mermaid-class-edit-mode': window.activeMermaidClassToolbar,
    'mermaid-er-edit-mode': window.activeMermaidErToolbar,
  };
  const toolbar = toolbars[record.mermaid.mode] || window.activeMermaidToolbar;
  if (toolbar && typeof toolbar.show === 'function') callFeature(toolbar.show.bind(toolbar), 'toolbar.show', diagram);
}

function restoreDrawingEdit(preview, record) {
  const d = record.drawing;
  if (!d) return;
  // The wrapper of the edited block by its place among the drawing blocks (an
  // unparsable block has an empty one): the edit record follows its block.
  const placeholder = preview.querySelector('.svg-editor-placeholder');
  const index = Number.isInteger(d.edit.svgIndex) ? d.edit.svgIndex : Number(d.index);
  const target = placeholder || Array.from(preview.querySelectorAll('.svg-view-wrapper'))[index];
  if (!target) {
    d.edit._blockGone = true;
    callFeature(Features.fn('stopSVGEdit'), 'stopSVGEdit', true);
    return;
  }
  if (d.expanded) {
    const data = d.edit.expandedViewData || (d.edit.expandedViewData = {});
    data.originalParent = target.parentNode;
    data.originalNextSibling = target.nextSibling;
    target.remove();
  } else {
    target.replaceWith(d.container);
    Features.call('SvgEditor.markButtons', d.edit);
  }
}

// Drawing wrappers numbered in preview order, the one being edited in the expanded
// view counted where it will return.
function renumberSvgWithExpanded(preview, record) {
  const d = record.drawing;
  const wrappers = Array.from(preview.querySelectorAll('.svg-view-wrapper'));
  if (d && d.expanded && d.edit.expandedViewData && d.edit.expandedViewData.originalParent) {
    const data = d.edit.expandedViewData;
    const mark = document.createElement('span');
    mark.className = 'svg-index-mark';
    data.originalParent.insertBefore(mark, data.originalNextSibling || null);
    const all = Array.from(preview.querySelectorAll('.svg-view-wrapper, .svg-index-mark'));
    let i = 0;
    for (const el of all) {
      if (el === mark) d.container.setAttribute('data-svg-index', String(i++));
      else if (el.classList.contains('svg-view-wrapper')) el.setAttribute('data-svg-index', String(i++));
    }
    mark.remove();
    return;
  }
  wrappers.forEach((el, i) => el.setAttribute('data-svg-index', String(i)));
}

// ---- scroll ----

function scrollTarget(preview, record) {
  if (record.drawing && !record.drawing.expanded) return { el: () => record.drawing.container, offset: record.drawing.offset };
  if (record.mermaid) return { el: () => codeWrapperByIndex(preview, record.mermaid.index), offset: record.mermaid.offset, retry: true };
  if (record.table) {
    return { el: () => preview.querySelector(`table[data-line="${CSS.escape(record.table.line)}"]`), offset: record.table.offset };
  }
  return null;
}

const RESTORE_TRIES = 15;

function mermaidNotReady(el, pane) {
  return !el || !el.querySelector('.mermaid-diagram-wrapper svg') || el.getBoundingClientRect().height < 50;
}

// Puts the pane back where it was before the swap, a frame later. A pane that
// something else moved meanwhile (a restored position after a reload, the
// user) is left where it was put.
function restoreScroll(preview, pane, record) {
  if (!pane) return;
  const target = scrollTarget(preview, record);
  const left = pane.scrollTop;
  const apply = (triesLeft) => {
    if (triesLeft === RESTORE_TRIES && pane.scrollTop !== left) return;
    pane.scrollTop = record.scrollTop;
    if (!target) return;
    const el = target.el();
    if (target.retry && triesLeft > 0 && mermaidNotReady(el, pane)) { setTimeout(() => apply(triesLeft - 1), 20); return; }
    if (!el || !el.isConnected) return;
    const diff = offsetInPane(el, pane) - target.offset;
    if (Math.abs(diff) > 1) pane.scrollTop += diff;
  };
  requestAnimationFrame(() => setTimeout(() => apply(RESTORE_TRIES), 50));
}

// ---- the first screen of a large document ----

const FIRST_SCREEN_MIN_TEXT = 64 * 1024;
// Where the pane's size is unknown (hidden), and the bounds of the estimate.
const FIRST_SCREEN_CHARS = 6000;
const FIRST_SCREEN_MIN_CHARS = 1500;
const FIRST_SCREEN_MAX_CHARS = 24000;
const FENCE_LINE = /^ {0,3}(`{3,}|~{3,})(.*)$/;

// How many characters of text fill the preview pane at most: as many as dense
// prose would, a character per 0.45 font sizes in width, a line per 1.4 font
// sizes in height. Headings, lists, tables and code take more
// room per character, so the estimate errs on the full side.
function firstScreenChars(preview) {
  const pane = previewPaneElement();
  // a preview scaled to fit shows more of its own pixels than the pane has
  const scale = Page.previewScale(preview);
  const width = pane ? pane.clientWidth / scale : 0;
  const height = pane ? pane.clientHeight / scale : 0;
  if (!width || !height) return FIRST_SCREEN_CHARS;
  const fontSize = parseFloat(getComputedStyle(preview).fontSize) || 16;
  const chars = (width / (fontSize * 0.45)) * (height / (fontSize * 1.4));
  return Math.round(Math.min(FIRST_SCREEN_MAX_CHARS, Math.max(FIRST_SCREEN_MIN_CHARS, chars)));
}

// The text up to the first blank line outside fenced code once it would fill
// the pane; null for a shorter text or none found.
function firstScreenText(text, preview) {
  if (text.length < FIRST_SCREEN_MIN_TEXT) return null;
  const chars = firstScreenChars(preview);
  let fence = null;
  for (let at = 0; at < text.length;) {
    const nl = text.indexOf('\n', at);
    const end = nl < 0 ? text.length : nl;
    const line = text.slice(at, end);
    const m = FENCE_LINE.exec(line);
    if (m && !fence) fence = m[1];
    else if (m && m[1][0] === fence[0] && m[1].length >= fence.length && !m[2].trim()) fence = null;
    // (a first screen of most of the text, a long first block, saves nothing)
    else if (!fence && at >= chars && !line.trim()) return at <= text.length / 2 ? text.slice(0, at) : null;
    if (nl < 0) break;
    at = nl + 1;
  }
  return null;
}

// True when the preview shows no block of the current document.
function showsOtherDocument(preview) {
  const prev = _renderContext;
  if (!prev || prev.documentId !== AppState.documentId || prev.folder !== AppState.fileDirectory) return true;
  for (const child of preview.children) if (!child.matches('.dummy-tail-block, .preview-page-break-line')) return false;
  return true;
}

// Resolves once the page has had a frame to show the preview (or after 100 ms
// where no frame comes, as in a hidden page).
function nextFrame() {
  return new Promise((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, 100);
  });
}

// Shows the first screen of `text` when a large document replaces what the
// preview shows; the full render follows and keeps these blocks.
async function showFirstScreen(text, force, drawingEditOpen) {
  const preview = previewElement();
  if (drawingEditOpen || !preview || !showsOtherDocument(preview)) return;
  const head = firstScreenText(text, preview);
  if (head === null) return;
  const converted = convertDocument(head, false);
  const redrawAll = renderContextChanged();
  const result = await buildConverted(head, converted, force || redrawAll);
  if (editorsBusy()) return;
  swapPreview(preview, result, true);
  renumberHeadingIds(preview);
  renumberCodeIndices(preview);
  await nextFrame();
}

// ---- the swap ----

function swapPreview(preview, result, redrawAll) {
  const tail = findTailBlock(preview);
  if (tail) tail.remove();
  // The page-break markers go with the old layout; the display scheduled after the render draws them again.
  Array.from(preview.children).filter((c) => c.classList.contains('preview-page-break-line')).forEach((m) => m.remove());
  if (redrawAll) preview.replaceChildren();
  applyKeyedDiff(preview, Array.from(preview.childNodes), result);
  const freshTail = createTailBlock(); // with the placeholder of the current language
  const placeholder = freshTail.getAttribute('data-placeholder');
  if (tail && tail.getAttribute('data-placeholder') !== placeholder) tail.setAttribute('data-placeholder', placeholder);
  preview.appendChild(tail || freshTail);
}

// Returns false when the swap was held back (the caller forgets the rendered text).
async function fullRender(text, force, drawingEditOpen) {
  // the first screen's blocks are those of the large document too
  const large = text.length >= DEFER_FORMULAS_MIN_TEXT;
  deferCodeControls(large);
  await showFirstScreen(text, force, drawingEditOpen);
  const converted = convertDocument(text, false);
  // a large text's conversion and its build are tasks of their own, so that
  // the window answers in between
  if (large) await Render.yieldToInput();
  const redrawAll = renderContextChanged();
  const result = await buildConverted(text, converted, force || redrawAll);
  if (large) await Render.yieldToInput();
  endFormulaRound();
  const preview = previewElement();
  if (!preview) return true;
  if (editorsBusy()) return false;
  const pane = previewPaneElement();
  window.isScrolling = true;
  const record = takeCarryOvers(preview, pane, drawingEditOpen);
  swapPreview(preview, result, redrawAll);
  if (large) ensureCodeControlsNearView(preview);
  else ensureAllCodeControls(preview); // blocks kept or cached from a large text
  renumberHeadingIds(preview); // cached and kept blocks hold the ids of earlier runs
  renumberCodeIndices(preview);
  watchPendingFormulas(preview);
  callFeature(Features.fn('fixAllInlineSvgCamelCase'), 'fixAllInlineSvgCamelCase', preview);
  restoreMermaidEdit(preview, record);
  restoreDrawingEdit(preview, record);
  renumberSvgWithExpanded(preview, record);
  Page.fitPreview(); // the scroll extent of a scaled preview, before the scroll is put back
  restoreScroll(preview, pane, record);
  setTimeout(() => { if (window.isScrolling) window.isScrolling = false; }, 100);
  return true;
}

Features.extend('Render', { editorsBusy, fullRender, nextFrame });
})();
