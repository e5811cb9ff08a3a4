// Insert a table of contents and renumber the headings (whole document, or
// below one outline item), each as one editor transaction. Every anchor is
// the id the preview gives that heading: the text is converted with the
// page's own converter into a detached container and its heading ids are
// assigned by the converter's own id run (processHeadings). The text is read
// from and written through the main source editor.

(function () {
'use strict';

const { convertMarkdown, sanitizeMarkup } = Features.lazy('Render', ['convertMarkdown', 'sanitizeMarkup']);
const { scanHeadingLines, renumberDocumentHeadings, renumberHeadingsBelowIndex } = Features.lazy('Workspace',
  ['scanHeadingLines', 'renumberDocumentHeadings', 'renumberHeadingsBelowIndex']);

const text = (key, fallback, params) => Page.text(key, fallback, params);
const HEADING_SELECTOR = 'h1[data-line], h2[data-line], h3[data-line], h4[data-line], h5[data-line], h6[data-line]';

// Map from 0-based source line to the preview's id of the heading there.
function previewAnchors(source) {
  const anchors = new Map();
  const container = sanitizeMarkup(convertMarkdown(source, { documentStart: true }), 'full');
  if (!container) return anchors;
  Features.call('processHeadings', container);
  container.querySelectorAll(HEADING_SELECTOR).forEach((h) => {
    const line = Number(h.getAttribute('data-line')) - 1;
    if (Number.isInteger(line) && h.id && !anchors.has(line)) anchors.set(line, h.id);
  });
  return anchors;
}

const editorText = () => Features.call('getEditorText') || '';

// One transaction that replaces the given 0-based lines by those of `next`; no scrolling.
function applyLines(next, lines) {
  const view = Page.editorView();
  const doc = view.state.doc;
  const after = next.split('\n');
  const changes = lines.map((line) => {
    const row = doc.line(line + 1);
    return { from: row.from, to: row.to, insert: after[line].replace(/\r$/, '') };
  });
  DOM.editor.dispatch({ changes, userEvent: 'input.app' });
}

// ---- table of contents ----

function tocText(source, level) {
  const anchors = previewAnchors(source);
  const kept = scanHeadingLines(source).filter((h) => h.level <= level);
  return kept.map((h) => {
    const title = h.content.trim();
    const anchor = anchors.get(h.line) || Features.call('generateHeadingId', title);
    return '  '.repeat(h.level - 1) + '- [' + title + '](#' + anchor + ')';
  });
}

// The table of contents text of `source` up to `level`: one line per heading,
// ending with a line break; the empty text when there is no such heading.
function tableOfContentsText(source, level) {
  const lines = tocText(String(source == null ? '' : source), level);
  return lines.length ? lines.join('\n') + '\n' : '';
}

function previewBlockEnd(target) {
  const preview = Page.element('preview');
  if (!target || !preview || !preview.contains(target)) return null;
  let block = target.closest('[data-line-end]');
  while (block && block.parentElement && block.parentElement !== preview && block.parentElement.closest('[data-line-end]')) {
    block = block.parentElement.closest('[data-line-end]');
  }
  const end = block ? Number(block.getAttribute('data-line-end')) : NaN;
  return Number.isInteger(end) && end > 0 ? end : null;
}

function insertToc(toc, target) {
  const end = previewBlockEnd(target);
  const view = Page.editorView();
  if (end === null) {
    Features.call('insertTextAtEditorCursor', toc);
    return;
  }
  const row = view.state.doc.line(Math.min(end, view.state.doc.lines));
  DOM.editor.dispatch({ changes: { from: row.to, to: row.to, insert: '\n\n' + toc }, userEvent: 'input.app' });
}

function insertTableOfContents(level, target) {
  if (!Page.editorView()) return;
  const depth = Number.isInteger(Number(level)) && level >= 1 && level <= 6 ? Number(level) : 6;
  const lines = tocText(editorText(), depth);
  if (!lines.length) {
    Features.call('showToast', text('error.noHeadingsForToc', 'No headings found to create TOC'), 'error');
    return;
  }
  insertToc(lines.join('\n') + '\n', target);
  Features.call('showToast', text('toast.tocInserted', 'Table of contents inserted'));
}

// ---- renumbering ----

function renumberAllHeadings(format) {
  if (!Page.editorView()) return;
  const result = renumberDocumentHeadings(editorText(), format || 'dot', previewAnchors);
  if (!result) {
    Features.call('showToast', text('error.noHeadingFound', 'No matching heading found'), 'error');
    return;
  }
  applyLines(result.text, result.lines);
  Features.call('showToast', text('toast.headingNumberingApplied', 'Heading numbers updated'));
}

// `element`: an outline item (or inside one) carrying data-heading-index.
function renumberHeadingsBelow(format, element) {
  if (!Page.editorView()) return;
  const item = element && element.closest ? element.closest('.outline-item') : null;
  if (!item) return;
  const index = parseInt(item.getAttribute('data-heading-index'), 10);
  if (Number.isNaN(index)) return;
  const title = item.getAttribute('title') || item.textContent.trim();
  const question = text('confirm.renumberThisHeadingConfirm',
    'Are you sure you want to renumber headings below the heading: {{title}}?', { title });
  if (!confirm(question)) return;
  const result = renumberHeadingsBelowIndex(editorText(), index, format || 'dot', previewAnchors);
  if (!result || !result.lines.length) return;
  applyLines(result.text, result.lines);
  Features.call('showToast', text('toast.headingNumberingApplied', 'Heading numbers updated'));
}

Features.provide({ insertTableOfContents, renumberAllHeadings, renumberHeadingsBelow });
Features.extend('Workspace', { tableOfContentsText });
})();
