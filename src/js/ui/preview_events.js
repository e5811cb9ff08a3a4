// `attachPreviewEvents`: the handlers the freshly rendered preview needs,
// set again after every render (by element property or on new elements, so
// that wiring twice adds nothing): heading folds by the marker left of a
// heading, a double click that opens a drawing for editing, the link rules,
// the task boxes, the fold markers of code, drawing and diagram blocks, and
// the blocks' drag handles with the preview drag manager.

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

function wireHeadings(preview) {
  preview.querySelectorAll(HEADINGS).forEach((heading) => {
    heading.onclick = onHeadingClick;
    if (heading.classList.contains('collapsed')) Features.call('hideContent', heading);
  });
}

function onDrawingDoubleClick(event) {
  const container = event.currentTarget;
  if (window._svgEditorStarting) return;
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

function attachPreviewEvents() {
  const preview = Page.element('preview');
  if (!preview) return;
  wireHeadings(preview);
  preview.querySelectorAll('.svg-view-wrapper').forEach((el) => { el.ondblclick = onDrawingDoubleClick; });
  preview.querySelectorAll('a').forEach((a) => { a.onclick = handlePreviewLinkClick; });
  preview.querySelectorAll('input[type="checkbox"].task-list-item-checkbox').forEach((box) => {
    box.onclick = handleTaskBoxClick;
  });
  preview.querySelectorAll('.foldable-element-container').forEach((el) => { el.onclick = onFoldableClick; });
  setupPreviewDrag(preview);
}

Features.provide({ attachPreviewEvents });
})();
