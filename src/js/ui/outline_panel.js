// The outline panel: the preview's headings as an indented list in
// DOM.outlineContent, rebuilt 100 ms after every render (step render.outline)
// while the panel is open and only when the headings changed (their tag,
// text, id or fold). A click jumps to a heading, the fold toggle folds its
// section, dragging an item moves the section in the source and ArrowLeft /
// ArrowRight change a heading's level (outline_sections.js does the edits).

(function () {
'use strict';

const HEADING_SELECTOR = 'h1, h2, h3, h4, h5, h6';
const DONE_BUTTON_DELAY_MS = 350;
const EDITOR_JUMP_MS = 600;
const UNFOLD_SCROLL_DELAY_MS = 300;
const EDITOR_JUMP_MARGIN = 50;

let lastSignature = null;
let dragManager = null;

const panelElement = () => Page.element('outlinePanel');
const listElement = () => Page.element('outlineContent');
const isPanelVisible = () => { const p = panelElement(); return !!p && p.classList.contains('visible'); };

function previewHeadings() {
  const preview = Page.element('preview');
  return preview ? Array.from(preview.querySelectorAll(HEADING_SELECTOR)) : [];
}

// The heading's text without the glyph of the preview's block drag handle.
function headingText(heading) {
  const copy = heading.cloneNode(true);
  copy.querySelectorAll('.drag-handle').forEach((el) => el.remove());
  return copy.textContent.trim();
}

function signatureOf(headings) {
  return headings.map((h) =>
    `${h.tagName}|${headingText(h)}|${h.id}|${h.classList.contains('collapsed') ? '1' : '0'};`).join('');
}

// Folded headings get their sections hidden again after a render. The
// engine's class lists find the folded headings and the hidden blocks without
// a pass over every heading; without either there is nothing to do.
function applyFoldedSections() {
  const preview = Page.element('preview');
  if (!preview) return;
  const hidden = preview.getElementsByClassName('collapsed-content');
  const folded = Array.from(preview.getElementsByClassName('collapsed')).filter((el) => /^H[1-6]$/.test(el.tagName));
  if (!hidden.length && !folded.length) return;
  Array.from(hidden).forEach((el) => el.classList.remove('collapsed-content'));
  for (const h of folded) Features.call('hideContent', h);
}

function findPreviewHeading(id) {
  return previewHeadings().find((h) => h.id === id) || null;
}

function markOnly(item) {
  const list = listElement();
  if (list) list.querySelectorAll('.outline-item.active').forEach((el) => el.classList.remove('active'));
  item.classList.add('active');
  if (item.scrollIntoView) item.scrollIntoView({ block: 'nearest', behavior: 'smooth' });
}

function jumpInEditor(item, heading) {
  const view = Page.editorView();
  const line = Number(heading.getAttribute('data-line'));
  if (!view || !Number.isInteger(line) || line < 1 || line > view.state.doc.lines) return;
  window.outlineClickScrolling = true;
  window.outlineClickTargetIndex = Number(item.getAttribute('data-heading-index'));
  const cm = window.CM6;
  const pos = view.state.doc.line(line).from;
  view.dispatch({ effects: cm.EditorView.scrollIntoView(pos, { y: 'start', yMargin: EDITOR_JUMP_MARGIN }) });
  setTimeout(() => {
    window.outlineClickScrolling = false;
    window.outlineClickTargetIndex = null;
    markOnly(item);
  }, EDITOR_JUMP_MS);
}

function onItemClick(item) {
  const heading = findPreviewHeading(item.getAttribute('data-heading-id'));
  if (!heading) return;
  if (AppState.viewMode === 'editor-only') { jumpInEditor(item, heading); return; }
  if (heading.classList.contains('collapsed')) {
    Features.call('toggleHeading', heading);
    setTimeout(() => {
      Features.call('scrollToHeading', heading);
      const fresh = listElement() && listElement().querySelector(`[data-heading-id="${CSS.escape(heading.id)}"]`);
      markOnly(fresh || item);
    }, UNFOLD_SCROLL_DELAY_MS);
    return;
  }
  Features.call('scrollToHeading', heading);
  markOnly(item);
}

function onItemKey(e) {
  if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
  e.preventDefault();
  const index = Number(e.currentTarget.getAttribute('data-heading-index'));
  Features.call('changeHeadingLevel', index, e.key === 'ArrowLeft' ? -1 : 1);
}

function makeItem(heading, index, hidden) {
  const level = Number(heading.tagName.charAt(1));
  const text = headingText(heading);
  const item = document.createElement('div');
  item.className = `outline-item level-${level}`;
  item.style.setProperty('--level', String(level));
  if (heading.classList.contains('collapsed')) item.classList.add('folded');
  if (hidden) item.classList.add('hidden');
  item.setAttribute('data-heading-id', heading.id);
  item.setAttribute('data-heading-index', String(index));
  item.setAttribute('data-heading-level', String(level));
  item.tabIndex = 0;
  item.title = text;
  const toggle = document.createElement('span');
  toggle.className = 'fold-toggle';
  const label = document.createElement('span');
  label.className = 'outline-text';
  label.textContent = text;
  item.append(toggle, label);
  toggle.addEventListener('click', (e) => {
    e.stopPropagation();
    const target = findPreviewHeading(heading.id);
    if (target) Features.call('toggleHeading', target);
  });
  item.addEventListener('click', () => onItemClick(item));
  item.addEventListener('keydown', onItemKey);
  return item;
}

function buildItems(headings) {
  const folded = [];
  const items = [];
  headings.forEach((h, i) => {
    const level = Number(h.tagName.charAt(1));
    while (folded.length && folded[folded.length - 1] >= level) folded.pop();
    items.push(makeItem(h, i, folded.length > 0));
    if (h.classList.contains('collapsed')) folded.push(level);
  });
  return items;
}

function attachOutlineDragAndKeyboardEvents() {
  const list = listElement();
  if (dragManager) dragManager.destroy();
  dragManager = null;
  const Manager = Features.get('PointerDragManager');
  if (!list || !Manager) return;
  dragManager = new Manager({
    container: list,
    itemSelector: '.outline-item',
    draggingClass: 'dragging',
    onDrop: (data, target) => {
      const from = Number(data.element.getAttribute('data-heading-index'));
      const to = Number(target.getAttribute('data-heading-index'));
      Features.call('moveHeadingInEditor', from, to);
    },
  });
}

function buildOutline() {
  const list = listElement();
  if (!list) return;
  const headings = previewHeadings();
  const signature = signatureOf(headings);
  if (signature !== lastSignature) {
    lastSignature = signature;
    list.replaceChildren(...buildItems(headings));
    attachOutlineDragAndKeyboardEvents();
  }
  Features.call('updateActiveOutlineItem');
}

function updateOutline() {
  applyFoldedSections();
  if (isPanelVisible()) buildOutline();
}

function toggleOutline() {
  const panel = panelElement();
  if (!panel) return;
  const opening = !panel.classList.contains('visible');
  panel.classList.toggle('visible', opening);
  document.body.classList.toggle('outline-visible', opening);
  if (opening) {
    lastSignature = null;
    buildOutline();
  }
  setTimeout(() => Features.call('updateDoneButtonPosition'), DONE_BUTTON_DELAY_MS);
}

Features.provide({ toggleOutline, updateOutline, buildOutline, attachOutlineDragAndKeyboardEvents });
})();
