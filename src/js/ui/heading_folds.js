// Folding of heading sections in the preview. A folded heading carries
// `collapsed` and every following sibling up to the next heading of the same
// or a higher level carries `collapsed-content` (hidden by the sheet). The
// fold per heading id lives in AppState.foldState and, for reloads of the same
// window, in session storage; a fold made here is mirrored into the source
// editor through DOM.cmCompartments, guarded by the echo lock foldSyncLock.
// After every render (attachPreviewEvents) the two sides are made to agree:
// the editor's folds travel with their text through every edit while heading
// ids shift (equal headings are numbered, a renamed heading gets a new id), so
// they decide which headings are folded. Only the texts the window starts
// with (its first render, and texts that come in whole before the user edits
// or folds anything: a reload's document) take their folds from the stored
// ids, and the editor is folded to match; a document opened later opens
// unfolded.

(function () {
'use strict';

const STORAGE_KEY = 'markdown_fold_state';
const REPEAT_GUARD_MS = 150;
const UI_LOCK_MS = 300;
const HEADING_SELECTOR = 'h1, h2, h3, h4, h5, h6';

const lastToggle = new WeakMap();

const headingLevel = (el) => Number(el.tagName.charAt(1));
const isHeading = (el) => /^H[1-6]$/.test(el.tagName);

// The siblings of a heading's section, in order.
function sectionSiblings(heading) {
  const level = headingLevel(heading);
  const list = [];
  for (let el = heading.nextElementSibling; el; el = el.nextElementSibling) {
    if (isHeading(el) && headingLevel(el) <= level) break;
    list.push(el);
  }
  return list;
}

function hideContent(heading) {
  for (const el of sectionSiblings(heading)) el.classList.add('collapsed-content');
}

// Opening a section keeps the sections of its folded sub-headings hidden.
function showContent(heading) {
  const siblings = sectionSiblings(heading);
  for (const el of siblings) el.classList.remove('collapsed-content');
  for (const el of siblings) if (isHeading(el) && el.classList.contains('collapsed')) hideContent(el);
}

function saveFoldState() {
  try {
    sessionStorage.setItem(STORAGE_KEY, JSON.stringify(AppState.foldState || {}));
  } catch (err) {
    console.warn('Failed to save fold state:', err);
  }
}

function loadFoldState() {
  try {
    const raw = sessionStorage.getItem(STORAGE_KEY);
    if (!raw) return;
    const record = JSON.parse(raw);
    if (record && typeof record === 'object' && !Array.isArray(record)) AppState.foldState = record;
  } catch (err) {
    console.warn('Failed to load fold state:', err);
  }
}

function mirrorIntoEditor(heading, folding) {
  const comps = DOM.cmCompartments;
  const view = Page.editorView();
  const line = Number(heading.getAttribute('data-line'));
  if (!comps || !view || !Number.isInteger(line) || line < 1 || line > view.state.doc.lines) return;
  const op = folding ? comps.fold : comps.unfold;
  if (typeof op !== 'function') return;
  foldSyncLock.ui = true;
  try {
    op(view.state.doc.line(line).from);
    if (folding) foldWhereMissing(view, heading, line);
  } catch (err) {
    console.warn('[Fold] editor fold failed:', err);
  } finally {
    setTimeout(() => { foldSyncLock.ui = false; }, UI_LOCK_MS);
  }
}

// The component folds only what its syntax tree has reached: a heading far
// down a long document that it could not fold yet gets the section's range.
function foldWhereMissing(view, heading, line) {
  const cm = window.CM6;
  const preview = Page.element('preview');
  if (!cm || !cm.foldEffect || !cm.foldedRanges || !preview) return;
  const headings = Array.from(preview.querySelectorAll(HEADING_SELECTOR)).filter((h) => Number.isInteger(headingLine(h)));
  const index = headings.indexOf(heading);
  if (index < 0 || editorFoldedLines(view, new Map([[line, heading]])).has(line)) return;
  const range = headingFoldRange(view.state, headings, index);
  if (range) view.dispatch({ effects: cm.foldEffect.of(range) });
}

function toggleHeading(element, fromSync = false) {
  const heading = element && element.closest ? element.closest(HEADING_SELECTOR) : null;
  if (!heading) return;
  if (!fromSync) {
    restoring = false;
    const now = Date.now();
    const last = lastToggle.get(heading);
    if (last !== undefined && now - last < REPEAT_GUARD_MS) return;
    if (foldSyncLock.editor) return;
    lastToggle.set(heading, now);
  }
  const folding = !heading.classList.contains('collapsed');
  heading.classList.toggle('collapsed', folding);
  heading.setAttribute('aria-expanded', folding ? 'false' : 'true');
  if (folding) hideContent(heading); else showContent(heading);
  if (heading.id) {
    if (!AppState.foldState) AppState.foldState = {};
    AppState.foldState[heading.id] = !folding;
  }
  saveFoldState();
  const panel = Page.element('outlinePanel');
  if (panel && panel.classList.contains('visible')) Features.call('buildOutline');
  if (!fromSync) mirrorIntoEditor(heading, folding);
}

// ---- agreement after a render -----------------------------------------------

let seeded = false;
let textReplaced = false;
let restoring = true;
let syncedDoc = null; // the editor's document at the last agreement

// Told by the editor's update listener: a transaction replaced the whole text,
// so the editor's folds are gone and the stored ids speak for the new text.
function noteEditorUpdate(update) {
  if (!update.docChanged || textReplaced) return;
  for (const tr of update.transactions) {
    if (!tr.docChanged) continue;
    const before = tr.startState.doc.length;
    let whole = false;
    tr.changes.iterChanges((fromA, toA) => { if (fromA === 0 && toA === before) whole = true; });
    if (whole) { textReplaced = true; return; }
  }
}

const headingLine = (h) => Number(h.getAttribute('data-line'));

// The heading lines (1-based) the editor holds folded: folds that begin at the
// end of a heading's first line, where a heading's fold begins.
function editorFoldedLines(view, byLine) {
  const lines = new Set();
  const doc = view.state.doc;
  window.CM6.foldedRanges(view.state).between(0, doc.length, (from) => {
    const line = doc.lineAt(from);
    if (line.to === from && byLine.has(line.number)) lines.add(line.number);
  });
  return lines;
}

// The editor's fold range for the heading of `index` in `headings`: the
// component's own where it has one, else up to the line before the next
// heading of the same or a higher level.
function headingFoldRange(state, headings, index) {
  const doc = state.doc;
  const n = headingLine(headings[index]);
  if (!(n >= 1 && n <= doc.lines)) return null;
  const line = doc.line(n);
  const own = window.CM6.foldable ? window.CM6.foldable(state, line.from, line.to) : null;
  if (own && own.from === line.to) return own;
  const level = headingLevel(headings[index]);
  let end = doc.lines;
  for (let i = index + 1; i < headings.length; i++) {
    if (headingLevel(headings[i]) <= level && headingLine(headings[i]) > n) { end = headingLine(headings[i]) - 1; break; }
  }
  while (end > n && doc.line(end).text.trim() === '') end--;
  const to = doc.line(Math.min(end, doc.lines)).to;
  return to > line.to ? { from: line.to, to } : null;
}

// Folds the editor at the folded headings it does not hold folded yet, without
// the fold mirror answering back.
function foldEditorLike(view, headings, folded) {
  const cm = window.CM6;
  const effects = [];
  headings.forEach((h, i) => {
    if (!h.classList.contains('collapsed') || folded.has(headingLine(h))) return;
    const range = headingFoldRange(view.state, headings, i);
    if (range) effects.push(cm.foldEffect.of(range));
  });
  if (!effects.length) return;
  const held = foldSyncLock.ui;
  foldSyncLock.ui = true;
  try { view.dispatch({ effects }); } finally { foldSyncLock.ui = held; }
}

function setCollapsed(h, collapsed) {
  if (h.classList.contains('collapsed') === collapsed) return;
  h.classList.toggle('collapsed', collapsed);
  h.setAttribute('aria-expanded', collapsed ? 'false' : 'true');
}

// Hides exactly the sections of the folded headings, and nothing else.
function hideFoldedSections(preview, headings) {
  const hidden = new Set();
  for (const h of headings) if (h.classList.contains('collapsed')) for (const el of sectionSiblings(h)) hidden.add(el);
  preview.querySelectorAll('.collapsed-content').forEach((el) => { if (!hidden.has(el)) el.classList.remove('collapsed-content'); });
  for (const el of hidden) el.classList.add('collapsed-content');
}

// The stored state names the folded headings of the preview by their ids now.
// After an edit (`dropAbsent`), folds of ids no heading carries any longer are
// dropped, so that a heading that takes such an id later does not come up
// folded; a text that came in whole keeps the others' ids for their texts.
function recordFolds(headings, dropAbsent) {
  const state = AppState.foldState || (AppState.foldState = {});
  const present = new Set();
  let changed = false;
  for (const h of headings) {
    if (!h.id) continue;
    const open = !h.classList.contains('collapsed');
    if (present.has(h.id)) continue;
    present.add(h.id);
    if (open ? state[h.id] === false : state[h.id] !== false) { state[h.id] = open; changed = true; }
  }
  if (dropAbsent) {
    for (const id of Object.keys(state)) if (state[id] === false && !present.has(id)) { delete state[id]; changed = true; }
  }
  if (changed) saveFoldState();
}

// Makes the preview's folds and the editor's folds name the same headings.
// Skipped while the preview shows another text than the editor's (a render
// for the newer text follows).
function syncFoldsAfterRender() {
  const preview = Page.element('preview');
  const view = Page.editorView();
  const cm = window.CM6;
  if (!preview || !view || !cm || !cm.foldedRanges || !cm.foldEffect) return;
  if (!Features.call('Render.sourceStillShows', Features.get('_lastRenderedText'))) return;
  // a render of the text already agreed on (the first screen's diagrams drawn) is no edit
  const sameText = view.state.doc === syncedDoc;
  syncedDoc = view.state.doc;
  const seeding = !seeded || (textReplaced && restoring);
  if (!seeding) {
    if (!textReplaced && !sameText) restoring = false;
    textReplaced = false;
  }
  if (!seeding && cm.foldedRanges(view.state).size === 0 && !preview.querySelector('.collapsed, .collapsed-content')) return;
  const headings = Array.from(preview.querySelectorAll(HEADING_SELECTOR)).filter((h) => Number.isInteger(headingLine(h)));
  const byLine = new Map();
  for (const h of headings) if (!byLine.has(headingLine(h))) byLine.set(headingLine(h), h);
  const folded = editorFoldedLines(view, byLine);
  if (seeding) {
    seeded = true;
    textReplaced = false;
    foldEditorLike(view, headings, folded);
  } else {
    for (const h of headings) setCollapsed(h, folded.has(headingLine(h)) && byLine.get(headingLine(h)) === h);
  }
  hideFoldedSections(preview, headings);
  recordFolds(headings, !seeding);
}

// Smooth for a jump the reader watches; `{ instant: true }` for a page that
// opens at a section, where a render or a scroll sync arriving during a
// smooth scroll would stop it half-way.
function scrollToHeading(element, { instant = false } = {}) {
  const pane = Page.element('previewPane');
  if (!pane || !element) return;
  const top = element.getBoundingClientRect().top - pane.getBoundingClientRect().top + pane.scrollTop;
  pane.scrollTo({ top, left: pane.scrollLeft, behavior: instant ? 'auto' : 'smooth' });
}

Features.provide({ toggleHeading, hideContent, showContent, saveFoldState, loadFoldState, scrollToHeading });
Features.extend('Workspace', { syncFoldsAfterRender, noteEditorUpdate });
})();
