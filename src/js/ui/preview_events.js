// `attachPreviewEvents`: the handlers the freshly rendered preview needs,
// set again after every render (by element property or on new elements, so
// that wiring twice adds nothing) on the whole preview or on the blocks a fast
// path placed: heading folds by the marker left of a heading (a block placed
// into a folded section is hidden with it), a double click that opens a
// drawing for editing, the link rules, the task boxes, the fold markers of
// code, drawing and diagram blocks, and the blocks' drag handles with the
// preview drag manager.

(function () {
'use strict';

const { handlePreviewLinkClick, handleTaskBoxClick, setupPreviewDrag } =
  Features.lazy('Workspace', ['handlePreviewLinkClick', 'handleTaskBoxClick', 'setupPreviewDrag']);

const HEADINGS = 'h1, h2, h3, h4, h5, h6';

// The fold marker is drawn left of the heading's box: a click there lands on
// the heading itself (a click on a child, or one without a pointer position
// such as a key's, is no marker click).
function onHeadingClick(event) {
  const heading = event.currentTarget;
  if (event.target !== heading || event.clientX >= heading.getBoundingClientRect().left) return;
  event.stopPropagation();
  event.preventDefault();
  Features.call('toggleHeading', heading);
}

const isHeading = (el) => /^H[1-6]$/.test(el.tagName);
const headingLevel = (el) => Number(el.tagName.charAt(1));

function wireHeadings(root) {
  root.querySelectorAll(HEADINGS).forEach((heading) => {
    heading.onclick = onHeadingClick;
    if (heading.classList.contains('collapsed')) Features.call('hideContent', heading);
  });
}

function anyFoldedHeading() {
  return Object.values(AppState.foldState || {}).includes(false);
}

// Whether a folded heading above the top-level `block` hides it: the block
// before tells for any block but a heading, which ends the sections of its
// level and below.
function foldedAbove(block) {
  const before = block.previousElementSibling;
  if (!isHeading(block)) {
    return !!before && (before.classList.contains('collapsed-content')
      || (isHeading(before) && before.classList.contains('collapsed')));
  }
  let level = headingLevel(block);
  for (let el = before; el && level > 1; el = el.previousElementSibling) {
    if (!isHeading(el) || headingLevel(el) >= level) continue;
    if (el.classList.contains('collapsed')) return true;
    level = headingLevel(el);
  }
  return false;
}

// Blocks placed into a folded section are hidden with it, in document order
// (each may decide by the one before it; blocks of several passes come in the
// order they were placed).
function hideInFoldedSections(blocks) {
  if (!anyFoldedHeading()) return;
  const ordered = blocks.slice().sort((a, b) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
  for (const block of ordered) if (foldedAbove(block)) block.classList.add('collapsed-content');
}

function onDrawingDoubleClick(event) {
  const container = event.currentTarget;
  if (window._svgEditorStarting || container.hasAttribute('data-svg-unparsed')) return;
  const edit = Features.get('currentEditingSVG');
  if (edit && edit.container === container) return;
  Features.call('startSVGEdit', container, parseInt(container.getAttribute('data-svg-index'), 10));
}

function drawingInside(details) {
  const edit = Features.get('currentEditingSVG');
  return !!(edit && edit.container && !edit._isAnnotationLayerMock && details.contains(edit.container));
}

// The fold marker sits left of the block's box.
function onFoldableClick(event) {
  const details = event.currentTarget;
  const onMarker = event.target === details || (event.target.parentElement === details && event.target.tagName === 'SUMMARY');
  if (!onMarker || event.clientX >= details.getBoundingClientRect().left) return;
  event.preventDefault();
  event.stopPropagation();
  if (drawingInside(details)) return;
  details.open = !details.open;
}

// `root`: the preview, or the blocks placed since its last wiring (renderer.js).
function attachPreviewEvents(root) {
  const preview = Page.element('preview');
  if (!preview) return;
  const scope = root || preview;
  wireHeadings(scope);
  if (scope.blocks) hideInFoldedSections(scope.blocks);
  scope.querySelectorAll('.svg-view-wrapper').forEach((el) => { el.ondblclick = onDrawingDoubleClick; });
  scope.querySelectorAll('a').forEach((a) => { a.onclick = handlePreviewLinkClick; });
  scope.querySelectorAll('input[type="checkbox"].task-list-item-checkbox').forEach((box) => {
    box.onclick = handleTaskBoxClick;
  });
  scope.querySelectorAll('.foldable-element-container').forEach((el) => { el.onclick = onFoldableClick; });
  setupPreviewDrag(preview, scope);
  Features.call('Workspace.syncFoldsAfterRender');
}

Features.provide({ attachPreviewEvents });
})();
