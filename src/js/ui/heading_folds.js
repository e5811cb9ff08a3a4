// Folding of heading sections in the preview. A folded heading carries
// `collapsed` and every following sibling up to the next heading of the same
// or a higher level carries `collapsed-content` (hidden by the sheet). The
// fold per heading id lives in AppState.foldState and, for reloads of the same
// window, in session storage; a fold made here is mirrored into the source
// editor through DOM.cmCompartments, guarded by the echo lock foldSyncLock.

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
  } catch (err) {
    console.warn('[Fold] editor fold failed:', err);
  } finally {
    setTimeout(() => { foldSyncLock.ui = false; }, UI_LOCK_MS);
  }
}

function toggleHeading(element, fromSync = false) {
  const heading = element && element.closest ? element.closest(HEADING_SELECTOR) : null;
  if (!heading) return;
  if (!fromSync) {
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

function scrollToHeading(element) {
  const pane = Page.element('previewPane');
  if (!pane || !element) return;
  const top = element.getBoundingClientRect().top - pane.getBoundingClientRect().top + pane.scrollTop;
  pane.scrollTo({ top, left: pane.scrollLeft, behavior: 'smooth' });
}

Features.provide({ toggleHeading, hideContent, showContent, saveFoldState, loadFoldState, scrollToHeading });
})();
