// `render(force)`: the one way to bring `#preview` up to date with the source
// text. One render loop runs at a time; it starts 20 ms after the call, and a
// request that arrives while it runs makes it run one more pass. Each pass takes
// the editor text (or `AppState.text` without an editor), hands the annotation
// block to the annotation layer, and renders the changed stretch alone (fast
// path) or the whole document (full render); then the other features' preview
// handlers are attached again and the delayed follow-ups are scheduled.

let _renderPromise = null;
let _renderPending = false;
let _renderPendingForce = false;
let _lastRenderedText = null;
window._svgRenderCache = window._svgRenderCache || new Map();

const ANNOTATION_BLOCK = /\n?<!-- ANNOTATION_DATA:([\s\S]*?)-->/g;
const RENDER_START_DELAY = 20;

function editorSourceText() {
  if (typeof getEditorText === 'function') {
    try {
      const text = getEditorText();
      if (typeof text === 'string') return text;
    } catch (e) {
      console.error('getEditorText failed:', e);
    }
  }
  return (typeof AppState !== 'undefined' && AppState && typeof AppState.text === 'string') ? AppState.text : '';
}

// { rawText, text, cut, payload }: the text with CR LF as LF, and without the annotation block.
function renderSourceText() {
  const rawText = editorSourceText().replace(/\r\n/g, '\n');
  let cut = false;
  let payload = '';
  const text = rawText.replace(ANNOTATION_BLOCK, (match, data) => { cut = true; payload = data.trim(); return ''; });
  return { rawText, text, cut, payload };
}

function annotationLayer() {
  return typeof AnnotationLayer !== 'undefined' && AnnotationLayer && !(AnnotationLayer instanceof Element) ? AnnotationLayer : null;
}

function callAnnotation(method, ...args) {
  const layer = annotationLayer();
  if (layer && typeof layer[method] === 'function') callFeature(layer[method].bind(layer), 'AnnotationLayer.' + method, ...args);
}

function handAnnotationBlock(src) {
  if (src.cut && src.payload) callAnnotation('loadSVGData', src.payload);
  else if (!src.cut) callAnnotation('clearSilent');
}

function isDrawingEditOpen() {
  if (typeof isSVGEditing !== 'function') return false;
  let open = false;
  try { open = !!isSVGEditing(); } catch (e) { return false; }
  const edit = window.currentEditingSVG;
  return open && !(edit && edit._isAnnotationLayerMock);
}

function showEmptyPreview() {
  const preview = previewElement();
  if (preview) preview.replaceChildren(createTailBlock());
  callFeature(typeof updateOutline === 'function' ? updateOutline : null, 'updateOutline');
  restorePreviewFocus();
}

function restorePreviewFocus() {
  if (typeof PreviewInlineEdit !== 'undefined' && PreviewInlineEdit && typeof PreviewInlineEdit.restoreFocusIfNeeded === 'function') {
    callFeature(PreviewInlineEdit.restoreFocusIfNeeded.bind(PreviewInlineEdit), 'PreviewInlineEdit.restoreFocusIfNeeded');
  }
}

// ---- follow-up steps ----

const _followUpTimers = {};

function later(name, ms, fn) {
  clearTimeout(_followUpTimers[name]);
  _followUpTimers[name] = setTimeout(fn, ms);
}

function feature(fn) {
  return typeof fn === 'function' ? fn : null;
}

function searchHasMatches() {
  const s = typeof AppState !== 'undefined' && AppState && AppState.searchState;
  return !!(s && Array.isArray(s.matches) && s.matches.length);
}

function attachPreviewHandlers() {
  const preview = previewElement();
  if (preview) {
    renumberCodeIndices(preview);
    renumberSvgIndices(preview);
    callFeature(feature(typeof fixAllInlineSvgCamelCase !== 'undefined' && fixAllInlineSvgCamelCase), 'fixAllInlineSvgCamelCase', preview);
  }
  attachRenderedBlockHandlers();
  restorePreviewFocus();
  if (searchHasMatches()) callFeature(feature(typeof highlightPreviewMatches !== 'undefined' && highlightPreviewMatches), 'highlightPreviewMatches');
  callAnnotation('updateAnchors');
}

function attachRenderedBlockHandlers() {
  const steps = [
    ['attachPreviewEvents', typeof attachPreviewEvents !== 'undefined' && attachPreviewEvents],
    ['attachCopyButtonListeners', typeof attachCopyButtonListeners !== 'undefined' && attachCopyButtonListeners],
    ['attachSVGSaveListeners', typeof attachSVGSaveListeners !== 'undefined' && attachSVGSaveListeners],
    ['attachSVGToggleListeners', typeof attachSVGToggleListeners !== 'undefined' && attachSVGToggleListeners],
    ['attachExternalSVGListeners', typeof attachExternalSVGListeners !== 'undefined' && attachExternalSVGListeners],
    ['attachImageExportListeners', typeof attachImageExportListeners !== 'undefined' && attachImageExportListeners],
    ['attachExternalPaintListeners', typeof attachExternalPaintListeners !== 'undefined' && attachExternalPaintListeners],
    ['attachImageResizeListeners', typeof attachImageResizeListeners !== 'undefined' && attachImageResizeListeners],
    ['attachTableEvents', attachTableEvents],
  ];
  for (const [name, fn] of steps) callFeature(feature(fn), name);
}

function startPreviewAnimations() {
  const preview = previewElement();
  const start = typeof startAllSvgAnimations !== 'undefined' ? startAllSvgAnimations : window.startAllSvgAnimations;
  if (preview) callFeature(feature(start), 'startAllSvgAnimations', preview);
}

function scheduleTimedFollowUps() {
  later('outline', 100, () => callFeature(feature(typeof updateOutline !== 'undefined' && updateOutline), 'updateOutline'));
  later('svgList', 150, () => callFeature(feature(typeof buildSvgList !== 'undefined' && buildSvgList), 'buildSvgList'));
  callFeature(feature(typeof schedulePageBreakDisplay !== 'undefined' && schedulePageBreakDisplay), 'schedulePageBreakDisplay');
}

function fastPathFollowUps() {
  const preview = previewElement();
  if (preview) watchPendingHighlights(preview);
  requestAnimationFrame(() => {
    attachPreviewHandlers();
    later('animations', 100, startPreviewAnimations);
  });
  scheduleTimedFollowUps();
}

function fullRenderFollowUps() {
  const preview = previewElement();
  if (preview) watchPendingHighlights(preview);
  attachPreviewHandlers();
  later('animations', 100, startPreviewAnimations);
  scheduleTimedFollowUps();
  callFeature(feature(window.restoreMermaidExpandedView), 'restoreMermaidExpandedView');
}

// ---- the pass loop ----

async function renderPass(force) {
  const drawingEditOpen = isDrawingEditOpen();
  if (!md) setupMarkdownIt();
  if (!md || typeof DOMPurify === 'undefined') return false;
  const src = renderSourceText();
  handAnnotationBlock(src);
  if (!force && _lastRenderedText !== null && _lastRenderedText === src.text) return false;
  const previous = _lastRenderedText;
  _lastRenderedText = src.text;
  if (typeof AppState !== 'undefined' && AppState) AppState.text = src.rawText;
  resetPrismObserver();
  callAnnotation('trackContentChange', src.rawText);
  if (!src.text.trim()) { showEmptyPreview(); return false; }
  if (!force && previous !== null && await fastPathOrFalse(previous, src.text, drawingEditOpen)) {
    fastPathFollowUps();
    return true;
  }
  if (!await fullRender(src.text, force, drawingEditOpen)) { _lastRenderedText = null; return false; }
  fullRenderFollowUps();
  return true;
}

async function fastPathOrFalse(previous, text, drawingEditOpen) {
  try {
    return await tryFastPath(previous, text, drawingEditOpen);
  } catch (e) {
    console.error('Fast Path Partial Render failed, falling back to full render:', e);
    return false;
  }
}

async function runRenderLoop(force) {
  try {
    await new Promise((resolve) => setTimeout(resolve, RENDER_START_DELAY));
    let passForce = force;
    for (;;) {
      passForce = passForce || _renderPendingForce; // also a forced request made during the start delay
      _renderPending = false;
      _renderPendingForce = false;
      try {
        await renderPass(passForce);
      } catch (e) {
        console.error('Render Critical Error:', e);
        _lastRenderedText = null; // the preview may not show the text: render it again next time
      }
      if (!_renderPending) break;
      passForce = false;
    }
  } finally {
    _renderPromise = null; // cleared in the same task as the last check of `_renderPending`
  }
}

function render(force = false) {
  if (_renderPromise) {
    _renderPending = true;
    if (force) _renderPendingForce = true;
    return _renderPromise;
  }
  _renderPromise = runRenderLoop(!!force);
  return _renderPromise;
}
