// Marks drawn over the source text without changing it: search matches, the
// source of the drawing element under the pointer or selected on the canvas,
// and whole-line selections the diagram editors use to point at a line.
// editor_core.js installs createEditorHighlightFields() in its extension list
// and publishes setEditorSearchHighlights and applySVGSourceHighlights on
// DOM.cmCompartments.

(function () {
'use strict';

const SVG_HIGHLIGHT_MAX_BODY = 200000;
const SVG_CLOSE_TAG_MAX_STEPS = 10000;
const LINE_HIGHLIGHT_LOCK_MS = 200;
const SVG_NS = 'http://www.w3.org/2000/svg';

let searchHighlightEffect = null;
let svgSourceHighlightEffect = null;
let searchHighlightField = null;
let svgSourceHighlightField = null;

const highlightsEditorView = Page.editorView;

function defineDecorationField(cm, effect) {
  return cm.StateField.define({
    create: () => cm.Decoration.none,
    update(deco, tr) {
      let next = deco.map(tr.changes);
      for (const e of tr.effects) if (e.is(effect)) next = e.value;
      return next;
    },
    provide: (field) => cm.EditorView.decorations.from(field),
  });
}

// The search-match and drawing-source decoration fields, created once.
function ensureHighlightFields() {
  const cm = window.CM6;
  if (!cm || !cm.StateField || !cm.StateEffect || !cm.Decoration || !cm.EditorView) return false;
  if (!searchHighlightField) {
    searchHighlightEffect = cm.StateEffect.define();
    svgSourceHighlightEffect = cm.StateEffect.define();
    searchHighlightField = defineDecorationField(cm, searchHighlightEffect);
    svgSourceHighlightField = defineDecorationField(cm, svgSourceHighlightEffect);
  }
  return true;
}

function createEditorHighlightFields() {
  return ensureHighlightFields() ? [searchHighlightField, svgSourceHighlightField] : [];
}

function buildMarkSet(marks) {
  const cm = window.CM6;
  const ranges = marks.filter((m) => m.to > m.from)
    .map((m) => cm.Decoration.mark({ class: m.cls }).range(m.from, m.to));
  return cm.Decoration.set(ranges, true);
}

function hasHighlightFields(view) {
  return !!(view && searchHighlightField && view.state.field(searchHighlightField, false) !== undefined);
}

function setEditorSearchHighlights(matches, currentIndex) {
  const view = highlightsEditorView();
  if (!hasHighlightFields(view)) return;
  const doc = view.state.doc;
  const marks = (matches || []).map((m, i) => {
    const lineNo = Math.min(Math.max(1, m.line + 1), doc.lines);
    const from = Math.min(doc.line(lineNo).from + m.column, doc.length);
    const cls = i === currentIndex ? 'cm-search-match cm-search-match-selected' : 'cm-search-match';
    return { from, to: Math.min(from + m.length, doc.length), cls };
  });
  view.dispatch({ effects: searchHighlightEffect.of(buildMarkSet(marks)) });
}

function highlightEditorMatches(matches, currentIndex) {
  if (!highlightsEditorView()) return;
  setEditorSearchHighlights(matches || [], currentIndex);
}

function scrollToMatch(lineIndex, columnIndex) {
  const view = highlightsEditorView();
  const cm = window.CM6;
  if (!view || !cm) return;
  const doc = view.state.doc;
  const lineNo = Math.min(Math.max(1, lineIndex + 1), doc.lines);
  const pos = Math.min(doc.line(lineNo).from + Math.max(0, columnIndex || 0), doc.length);
  view.dispatch({ selection: { anchor: pos }, effects: cm.EditorView.scrollIntoView(pos, { y: 'center' }) });
}

// ---- drawing source marks ----

function findSvgBlockBody(doc, svgIndex) {
  let ordinal = -1;
  for (let n = 1; n <= doc.lines; n++) {
    if (doc.line(n).text.trim() !== '```svg') continue;
    ordinal++;
    if (ordinal !== svgIndex) continue;
    for (let c = n + 1; c <= doc.lines; c++) {
      if (doc.line(c).text.trim() !== '```') continue;
      if (c === n + 1) return null;
      return { from: doc.line(n + 1).from, to: Math.min(doc.line(c - 1).to, doc.length) };
    }
    return null;
  }
  return null;
}

const escapeRegExp = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

function findIdOccurrence(body, id, index) {
  const pattern = new RegExp('\\sid\\s*=\\s*(["\'])' + escapeRegExp(id) + '\\1', 'g');
  let match;
  let n = 0;
  while ((match = pattern.exec(body)) !== null) {
    if (n === index) return match;
    n++;
  }
  return null;
}

function parseSvgBody(body) {
  try {
    const xml = new DOMParser().parseFromString(`<svg xmlns="${SVG_NS}">${body}</svg>`, 'image/svg+xml');
    return xml.getElementsByTagName('parsererror').length ? null : xml;
  } catch (_) {
    return null;
  }
}

// End offset (exclusive) of the element whose opening tag ends at openEnd.
function findClosingTagEnd(body, tagName, openEnd) {
  const blanked = body.replace(/<!--[\s\S]*?-->/g, (c) => ' '.repeat(c.length));
  const name = escapeRegExp(tagName);
  const tagPattern = new RegExp(`<(/?)${name}(?=[\\s/>])[^>]*>`, 'g');
  tagPattern.lastIndex = openEnd;
  let depth = 1;
  for (let step = 0; step < SVG_CLOSE_TAG_MAX_STEPS; step++) {
    const m = tagPattern.exec(blanked);
    if (!m) return -1;
    if (m[1] === '/') depth--;
    else if (!m[0].endsWith('/>')) depth++;
    if (depth === 0) return m.index + m[0].length;
  }
  return -1;
}

function svgElementRange(body, record, parsed) {
  const occurrence = findIdOccurrence(body, String(record.id), record.index || 0);
  if (!occurrence) return null;
  const tagStart = body.lastIndexOf('<', occurrence.index);
  const closeIdx = body.indexOf('>', occurrence.index + occurrence[0].length);
  if (tagStart < 0 || closeIdx < 0) return null;
  const tagEnd = closeIdx + 1;
  const nameMatch = /^<([A-Za-z0-9:-]+)/.exec(body.slice(tagStart, tagEnd));
  const openTag = { from: tagStart, to: tagEnd };
  if (body.slice(tagStart, tagEnd).endsWith('/>') || !nameMatch) return openTag;
  const doc = parsed();
  if (!doc) return openTag;
  const hasId = Array.from(doc.getElementsByTagName('*')).some((el) => el.getAttribute('id') === String(record.id));
  if (!hasId) return openTag;
  const end = findClosingTagEnd(body, nameMatch[1], tagEnd);
  return end > 0 ? { from: tagStart, to: end } : openTag;
}

function replaceSvgSourceMarks(view, marks) {
  marks.sort((a, b) => a.from - b.from);
  view.dispatch({ effects: svgSourceHighlightEffect.of(buildMarkSet(marks)) });
}

function applySVGSourceHighlights(highlights) {
  const view = highlightsEditorView();
  if (!hasHighlightFields(view)) return;
  const editing = Features.get('currentEditingSVG');
  if (!editing || editing.svgIndex === undefined || editing.svgIndex === null) { replaceSvgSourceMarks(view, []); return; }
  const doc = view.state.doc;
  const block = findSvgBlockBody(doc, editing.svgIndex);
  if (!block) return;
  const body = doc.sliceString(block.from, block.to);
  if (body.length > SVG_HIGHLIGHT_MAX_BODY) {
    replaceSvgSourceMarks(view, []);
    console.log('[SVG Highlight] Block too large (' + body.length + ' chars). Skipping highlights.');
    return;
  }
  let parsedDoc;
  const parsed = () => (parsedDoc === undefined ? (parsedDoc = parseSvgBody(body)) : parsedDoc);
  const marks = [];
  for (const record of highlights || []) {
    if (!record || record.id === undefined || record.id === null || record.id === '') continue;
    const range = svgElementRange(body, record, parsed);
    if (!range) continue;
    const cls = record.type === 'hover' ? 'cm-svg-source-highlight-hover' : 'cm-svg-source-highlight-select';
    marks.push({ from: block.from + range.from, to: block.from + range.to, cls });
  }
  replaceSvgSourceMarks(view, marks);
}

function setSVGSourceHighlights(highlights) {
  const comps = DOM.cmCompartments;
  if (comps && typeof comps.setSVGSourceHighlights === 'function') comps.setSVGSourceHighlights(highlights);
}

// ---- whole-line selections for the diagram editors ----

function selectEditorLines(startLineIndex, endLineIndex) {
  const view = highlightsEditorView();
  const cm = window.CM6;
  if (!view || !cm) return;
  const doc = view.state.doc;
  const clampLine = (i) => Math.min(Math.max(1, (Number(i) || 0) + 1), doc.lines);
  const first = doc.line(clampLine(startLineIndex));
  const last = doc.line(Math.max(first.number, clampLine(endLineIndex)));
  window.isScrolling = true;
  clearTimeout(window.editorScrollTimer);
  view.dispatch({
    selection: { anchor: first.from, head: last.to },
    effects: cm.EditorView.scrollIntoView(first.from, { y: 'center' }),
  });
  window.editorScrollTimer = setTimeout(() => { window.isScrolling = false; }, LINE_HIGHLIGHT_LOCK_MS);
}

function highlightEditorLine(lineIndex) { selectEditorLines(lineIndex, lineIndex); }
function highlightEditorLineRange(startLineIndex, endLineIndex) {
  selectEditorLines(startLineIndex, endLineIndex);
}

Features.provide({ highlightEditorMatches, scrollToMatch, setSVGSourceHighlights, highlightEditorLine, highlightEditorLineRange });
Features.extend('EditorKit', { createEditorHighlightFields, setEditorSearchHighlights, applySVGSourceHighlights,
  svgSourceHighlightField: () => svgSourceHighlightField });
})();
