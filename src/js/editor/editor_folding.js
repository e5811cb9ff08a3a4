// Extra fold rules of the source editor and the automatic folding of long
// Base64 image data. editor_core.js puts createFoldService() first in its
// extension list (so these rules answer before the Markdown and HTML folds)
// and createBase64FoldPlugin() near the end; toggleHeading reaches
// foldEditorAt / unfoldEditorAt through DOM.cmCompartments.fold / unfold.

(function () {
'use strict';

const FRONT_MATTER_MAX_CLOSE_LINE = 50;
const FENCE_MARK = '```';
const BASE64_FOLD_DEBOUNCE_MS = 500;
const BASE64_FOLD_MAX_DOC = 5000000;
const BASE64_FOLD_SCAN_BUDGET_MS = 100;
const BASE64_MIN_PAYLOAD = 100;

const foldingEditorView = Page.editorView;

function frontMatterFold(doc) {
  if (!doc.sliceString(0, 3).startsWith('---')) return null;
  const last = Math.min(FRONT_MATTER_MAX_CLOSE_LINE, doc.lines);
  for (let n = 2; n <= last; n++) {
    const line = doc.line(n);
    if (line.text.startsWith('---') && line.text.trim() === '---') return { from: 3, to: line.to };
  }
  return null;
}

// Walks the lines after `lineNumber` with a depth count; a fence line ends the
// walk without a fold.
function nestedBlockFold(doc, lineNumber, opens, closes) {
  let depth = 1;
  for (let n = lineNumber + 1; n <= doc.lines; n++) {
    const line = doc.line(n);
    const text = line.text.trim();
    if (opens(text)) depth++;
    else if (closes(text)) depth--;
    if (depth === 0) return { from: doc.line(lineNumber).to, to: line.to };
    if (text.startsWith(FENCE_MARK)) return null;
  }
  return null;
}

const isSubgraphOpen = (text) => text.startsWith('subgraph ');
const isSubgraphEnd = (text) => text === 'end';
const isBraceOpen = (text) => text.endsWith('{');
const isBraceClose = (text) => text === '}';

// The fold range this service offers for one 1-based line, or null.
function computeFoldRange(doc, lineNumber) {
  if (lineNumber === 1) {
    const fm = frontMatterFold(doc);
    if (fm) return fm;
  }
  const text = doc.line(lineNumber).text.trim();
  let range = null;
  if (isSubgraphOpen(text)) range = nestedBlockFold(doc, lineNumber, isSubgraphOpen, isSubgraphEnd);
  else if (isBraceOpen(text)) range = nestedBlockFold(doc, lineNumber, isBraceOpen, isBraceClose);
  return range && range.to > range.from ? range : null;
}

function createFoldService() {
  const cm = window.CM6;
  if (!cm || !cm.foldService) return null;
  return cm.foldService.of((state, lineStart) => computeFoldRange(state.doc, state.doc.lineAt(lineStart).number));
}

// Every data:image/...;base64, address with at least 100 payload characters.
function findBase64Ranges(text, budgetMs = BASE64_FOLD_SCAN_BUDGET_MS) {
  const pattern = new RegExp('data:image/[^;\\s]+;base64,[A-Za-z0-9+/=]{' + BASE64_MIN_PAYLOAD + ',}', 'g');
  const started = performance.now();
  const ranges = [];
  let match;
  while ((match = pattern.exec(text)) !== null) {
    ranges.push({ from: match.index, to: match.index + match[0].length });
    if (performance.now() - started > budgetMs) {
      console.warn('[Base64 Fold Plugin] Regex scan timed out, breaking early.');
      break;
    }
  }
  return ranges;
}

function isAlreadyFolded(state, range) {
  const cm = window.CM6;
  let found = false;
  cm.foldedRanges(state).between(range.from, range.to, (from, to) => {
    if (from === range.from && to === range.to) found = true;
  });
  return found;
}

function foldBase64Payloads(view, isLive) {
  const cm = window.CM6;
  const doc = view.state.doc;
  if (doc.length > BASE64_FOLD_MAX_DOC) {
    console.log('[Base64 Fold Plugin] Document too large, skipping fold operation.');
    return;
  }
  const fresh = findBase64Ranges(doc.toString()).filter((r) => !isAlreadyFolded(view.state, r));
  if (fresh.length === 0) return;
  requestAnimationFrame(() => {
    if (!isLive()) return;
    const length = view.state.doc.length;
    const valid = fresh.filter((r) => r.to <= length);
    if (valid.length) view.dispatch({ effects: valid.map((r) => cm.foldEffect.of(r)) });
  });
}

function createBase64FoldPlugin() {
  const cm = window.CM6;
  if (!cm || !cm.StateField || !cm.ViewPlugin || !cm.foldEffect || !cm.foldedRanges) {
    console.warn('CM6 required modules for base64 folding not found. Base64 folding disabled.');
    return null;
  }
  return cm.ViewPlugin.fromClass(class {
    constructor(view) { this.view = view; this.timer = null; this.live = true; this.schedule(); }
    schedule() {
      clearTimeout(this.timer);
      this.timer = setTimeout(() => { if (this.live) foldBase64Payloads(this.view, () => this.live); }, BASE64_FOLD_DEBOUNCE_MS);
    }
    update(update) { if (update.docChanged) this.schedule(); }
    destroy() { this.live = false; clearTimeout(this.timer); }
  });
}

function placeCursor(view, pos, center) {
  const cm = window.CM6;
  const at = Math.max(0, Math.min(pos, view.state.doc.length));
  const spec = { selection: { anchor: at } };
  if (center && cm.EditorView && cm.EditorView.scrollIntoView) spec.effects = cm.EditorView.scrollIntoView(at, { y: 'center' });
  view.dispatch(spec);
}

function foldEditorAt(pos) {
  const view = foldingEditorView();
  const cm = window.CM6;
  if (!view || !cm || !cm.foldCode) return;
  placeCursor(view, pos, true);
  cm.foldCode(view);
}

function unfoldEditorAt(pos) {
  const view = foldingEditorView();
  const cm = window.CM6;
  if (!view || !cm || !cm.unfoldCode) return;
  placeCursor(view, pos, false);
  cm.unfoldCode(view);
}

Features.provide({ createBase64FoldPlugin });
Features.extend('EditorKit', { createFoldService, foldEditorAt, unfoldEditorAt });
})();
