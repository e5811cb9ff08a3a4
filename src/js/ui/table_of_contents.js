// Insert a table of contents and renumber the headings (whole document, or
// below one outline item), each as one editor transaction. Every anchor is
// the id the preview gives that heading: the text is converted with the
// page's own converter into a detached container and its heading ids are
// assigned by the converter's own id run (processHeadings). The text is read
// from and written through the main source editor.

(function () {
'use strict';

const { convertMarkdown, sanitizeMarkup } = Features.lazy('Render', ['convertMarkdown', 'sanitizeMarkup']);
const { scanHeadingLines, renumberDocumentHeadings, renumberHeadingsBelowLine } = Features.lazy('Workspace',
  ['scanHeadingLines', 'renumberDocumentHeadings', 'renumberHeadingsBelowLine']);

const text = (key, fallback, params) => Page.text(key, fallback, params);
const HEADING_SELECTOR = 'h1[data-line], h2[data-line], h3[data-line], h4[data-line], h5[data-line], h6[data-line]';

// What the converter reads of `source`: `anchors`, a Map from 0-based source
// line to the preview's id of the heading there, and `headings`, its headings
// as { line, lineEnd, level } (0-based lines). The last text read is kept.
let lastRead = { source: null, anchors: new Map(), headings: [] };
function convertedHeadings(source) {
  if (lastRead.source === source) return lastRead;
  const anchors = new Map();
  const headings = [];
  const container = sanitizeMarkup(convertMarkdown(source, { documentStart: true }), 'full');
  if (container) {
    Features.call('processHeadings', container);
    container.querySelectorAll(HEADING_SELECTOR).forEach((h) => {
      const line = Number(h.getAttribute('data-line')) - 1;
      if (!Number.isInteger(line) || line < 0) return;
      const end = Number(h.getAttribute('data-line-end')) - 1;
      headings.push({ line, lineEnd: Number.isInteger(end) && end >= line ? end : line, level: Number(h.tagName.charAt(1)) });
      if (h.id && !anchors.has(line)) anchors.set(line, h.id);
    });
  }
  lastRead = { source, anchors, headings };
  return lastRead;
}

const previewAnchors = (source) => convertedHeadings(source).anchors;
const readHeadings = (source) => convertedHeadings(source).headings;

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
  const kept = scanHeadingLines(source, readHeadings(source)).filter((h) => h.level <= level);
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
  const result = renumberDocumentHeadings(editorText(), format || 'dot', previewAnchors, readHeadings);
  if (!result) {
    Features.call('showToast', text('error.noHeadingFound', 'No matching heading found'), 'error');
    return;
  }
  applyLines(result.text, result.lines);
  Features.call('showToast', text('toast.headingNumberingApplied', 'Heading numbers updated'));
}

// The source line (1-based) of an outline item's heading, as the preview
// places it: the heading with the item's id, else the one at its index among
// the preview's headings; null without one.
function itemHeadingLine(item) {
  const preview = Page.element('preview');
  if (!preview) return null;
  const id = item.getAttribute('data-heading-id');
  const all = Array.from(preview.querySelectorAll('h1, h2, h3, h4, h5, h6'));
  let heading = id ? all.find((h) => h.id === id) : null;
  if (!heading) {
    const index = parseInt(item.getAttribute('data-heading-index'), 10);
    heading = Number.isNaN(index) ? null : all[index] || null;
  }
  const line = heading ? Number(heading.getAttribute('data-line')) : NaN;
  return Number.isInteger(line) && line > 0 ? line : null;
}

// `element`: an outline item (or inside one) carrying data-heading-id and data-heading-index.
function renumberHeadingsBelow(format, element) {
  if (!Page.editorView()) return;
  const item = element && element.closest ? element.closest('.outline-item') : null;
  if (!item) return;
  const line = itemHeadingLine(item);
  if (line === null) return;
  const title = item.getAttribute('title') || item.textContent.trim();
  const question = text('confirm.renumberThisHeadingConfirm',
    'Are you sure you want to renumber headings below the heading: {{title}}?', { title });
  if (!confirm(question)) return;
  const result = renumberHeadingsBelowLine(editorText(), line - 1, format || 'dot', previewAnchors, readHeadings);
  if (!result || !result.lines.length) return;
  applyLines(result.text, result.lines);
  Features.call('showToast', text('toast.headingNumberingApplied', 'Heading numbers updated'));
}

Features.provide({ insertTableOfContents, renumberAllHeadings, renumberHeadingsBelow });
Features.extend('Workspace', { tableOfContentsText });
})();
