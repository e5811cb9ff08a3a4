// `render(force)`: the one way to bring `#preview` up to date with the source
// text. One render loop runs at a time; it starts 20 ms after the call, and a
// request that arrives while it runs makes it run one more pass. Each pass takes
// the editor text (or `AppState.text` without an editor), hands the annotation
// block to the annotation layer, and renders the changed stretch alone (fast
// path) or the whole document (full render); then the other features' preview
// handlers are attached again and the delayed follow-ups are scheduled.
// Render work gives way to input: `Render.yieldToInput()` (awaited between the
// steps of a pass and of its follow-ups, and open to the full render between
// its blocks) lets waiting events run once the current slice has taken half a
// frame, and while keys arrive it holds render work back until the keys'
// frames are shown and the typing pauses. The pause waited for grows with what
// the preview's last update cost the engine to lay out and paint (measured on
// the frame after a fast path), so that a key never waits behind that frame.

(function () {
'use strict';

const { previewElement, createTailBlock, renumberCodeIndices, renumberSvgIndices, renumberStaleOrdinals, callFeature, watchPendingHighlights, tryFastPath, fullRender } = Features.lazy('Render', ['previewElement', 'createTailBlock', 'renumberCodeIndices', 'renumberSvgIndices', 'renumberStaleOrdinals', 'callFeature', 'watchPendingHighlights', 'tryFastPath', 'fullRender']);

let _renderPromise = null;
let _renderPending = false;
let _renderPendingForce = false;
let _lastRenderedText = null;
window._svgRenderCache = window._svgRenderCache || new Map();

const { BLOCK_OPEN: ANNOTATION_MARK, trailingAnnotationBlocks } = AnnotationKit;
const { mergeDrawings } = Features.lazy('AnnotationKit', ['mergeDrawings']);
const RENDER_START_DELAY = 20;
const SLICE_MS = 8;

// With an editor, its text through the mirror (editor_text_mirror.js), which
// applies the changes since the last read instead of joining every line.
function editorSourceText() {
  if (Page.editorView()) {
    const text = AppState.text;
    if (typeof text === 'string') return text;
  }
  if (Features.has('getEditorText')) {
    try {
      const text = Features.call('getEditorText');
      if (typeof text === 'string') return text;
    } catch (e) {
      console.error('getEditorText failed:', e);
    }
  }
  return typeof AppState.text === 'string' ? AppState.text : '';
}

// The editor's document as last read (its state's text is a new object after
// every change), and the text read from it.
let _readDoc = null;
let _readText = null;

// The drawing the document's trailing annotation blocks hold: one block's
// text, several blocks' shapes merged into one drawing.
function annotationPayload(blocks) {
  const drawings = blocks.map((b) => b.data.trim()).filter(Boolean);
  if (drawings.length < 2) return drawings[0] || '';
  return mergeDrawings(drawings);
}

// { rawText, text, cut, payload }: the text with CR LF as LF, and without the
// annotation blocks at its end (the marker elsewhere is the user's text).
function renderSourceText() {
  const view = Page.editorView();
  const doc = view ? view.state.doc : null;
  let rawText = editorSourceText();
  if (rawText.includes('\r')) rawText = rawText.replace(/\r\n/g, '\n');
  const blocks = rawText.includes(ANNOTATION_MARK) ? trailingAnnotationBlocks(rawText) : [];
  const cut = blocks.length > 0;
  const payload = cut ? annotationPayload(blocks) : '';
  const text = cut ? rawText.slice(0, blocks[0].from) + rawText.slice(blocks[blocks.length - 1].to) : rawText;
  _readDoc = doc;
  _readText = text;
  return { rawText, text, cut, payload };
}

// True when the source still reads as `text`: with an editor, when its
// document is the one last read for that text (no text is joined for it).
function sourceStillShows(text) {
  const view = Page.editorView();
  if (view && _readDoc) return view.state.doc === _readDoc && _readText === text;
  return renderSourceText().text === text;
}

// ---- giving way to input ----

// Render work waits while input events come closer together than this, and
// while keys come closer together than UPDATE_COST_FACTOR times the last
// measured update frame (at most MAX_QUIET_MS).
const INPUT_QUIET_MS = 100;
const UPDATE_COST_FACTOR = 3;
const MAX_QUIET_MS = 1500;
const INPUT_EVENTS = ['keydown', 'beforeinput', 'compositionupdate', 'pointerdown', 'wheel'];
const KEY_EVENTS = new Set(['keydown', 'beforeinput', 'compositionupdate']);

let _sliceStart = 0;
let _lastInputAt = -Infinity;
let _lastKeyAt = -Infinity;
let _updateFrameMs = 0;
let _yieldChannel = null;
const _yieldWaiters = [];

function noteInput(event) {
  _lastInputAt = performance.now();
  if (KEY_EVENTS.has(event.type)) _lastKeyAt = _lastInputAt;
}
INPUT_EVENTS.forEach((type) => window.addEventListener(type, noteInput, { capture: true, passive: true }));

function startSlice() {
  _sliceStart = performance.now();
}

// A new task, after the events that arrived meanwhile have run.
function nextTask() {
  if (!_yieldChannel) {
    _yieldChannel = new MessageChannel();
    _yieldChannel.port1.onmessage = () => _yieldWaiters.splice(0).forEach((ok) => ok());
  }
  return new Promise((ok) => {
    _yieldWaiters.push(ok);
    if (_yieldWaiters.length === 1) _yieldChannel.port2.postMessage(0);
  });
}

// How much longer render work waits for the input to pause (0: not at all).
function quietRemaining() {
  const now = performance.now();
  const keyQuiet = Math.min(MAX_QUIET_MS, Math.max(INPUT_QUIET_MS, UPDATE_COST_FACTOR * _updateFrameMs));
  return Math.max(0, INPUT_QUIET_MS - (now - _lastInputAt), keyQuiet - (now - _lastKeyAt));
}

// Resolves once the input paused (the frames of the keys typed meanwhile are
// shown by then), and starts a new slice.
async function untilInputQuiet() {
  for (let left = quietRemaining(); left > 0; left = quietRemaining()) {
    await new Promise((ok) => setTimeout(ok, left));
  }
  startSlice();
}

// Times the next frame from its animation callbacks to the first task after
// it: style, layout and paint of what the preview just received (and whatever
// else that frame drew), added to `workMs` (the pass's own work). The engine's
// work cannot be sliced, so the render waits for a pause long enough that the
// next key rarely falls into it.
function measureUpdateFrame(workMs) {
  requestAnimationFrame(() => {
    const start = performance.now();
    nextTask().then(() => { _updateFrameMs = workMs + performance.now() - start; });
  });
}

function inputSinceSliceStart() {
  return _lastInputAt >= _sliceStart;
}

// Resolves at once (null) while the current slice is short and no input came
// during it; otherwise in a new task, after the waiting events, once the
// typing paused.
function yieldToInput() {
  if (performance.now() - _sliceStart < SLICE_MS && !inputSinceSliceStart()) return null;
  return nextTask().then(untilInputQuiet);
}

function callAnnotation(method, ...args) {
  const fn = Features.fn('AnnotationLayer.' + method);
  if (fn) callFeature(fn, 'AnnotationLayer.' + method, ...args);
}

function handAnnotationBlock(src) {
  if (src.cut && src.payload) callAnnotation('loadSVGData', src.payload);
  else if (!src.cut) callAnnotation('clearSilent');
}

function isDrawingEditOpen() {
  const isSVGEditing = Features.fn('isSVGEditing');
  if (!isSVGEditing) return false;
  let open = false;
  try { open = !!isSVGEditing(); } catch (e) { return false; }
  const edit = window.currentEditingSVG;
  return open && !(edit && edit._isAnnotationLayerMock);
}

function showEmptyPreview() {
  const preview = previewElement();
  if (preview) preview.replaceChildren(createTailBlock());
  runSteps('render.outline');
  restorePreviewFocus();
}

function restorePreviewFocus() {
  runSteps('render.focus');
}

// ---- follow-up steps ----

// What runs after the preview is in place, in this order; each feature fills
// its entry. The renderer owns the timing (at once, on the next animation
// frame, or after a delay), see fastPathFollowUps and fullRenderFollowUps.
// The fix-ups, the handler steps and the animations are given a root to work
// in: `#preview` after a full render, and after fast paths the blocks they
// placed (`placedRoot`), so that their cost follows the change. Each must be
// idempotent: a block may be given to it again.
Steps.declare('render.fixups', ['fixAllInlineSvgCamelCase']); // with the root
Steps.declare('render.handlers', [ // with the root
  'attachPreviewEvents', 'attachCopyButtonListeners', 'attachSVGSaveListeners',
  'attachSVGToggleListeners', 'attachExternalSVGListeners', 'attachImageExportListeners',
  'attachExternalPaintListeners', 'attachImageResizeListeners', 'attachTableEvents']);
Steps.declare('render.focus', ['PreviewInlineEdit.restoreFocusIfNeeded']);
Steps.declare('render.searchMatches', ['highlightPreviewMatches']); // while the search has matches
Steps.declare('render.anchors', ['AnnotationLayer.updateAnchors']);
Steps.declare('render.animations', ['startAllSvgAnimations']); // with the root, 100 ms later
Steps.declare('render.outline', ['updateOutline']); // 100 ms later
Steps.declare('render.drawingList', ['buildSvgList']); // 150 ms later
Steps.declare('render.pageBreaks', ['schedulePageBreakDisplay']);
Steps.declare('render.fullRenderEnd', ['restoreMermaidExpandedView']); // after a full render, last

// Runs a slot's present steps in order; a failing step is logged, the others go on.
function runSteps(slot, ...args) {
  for (const step of Steps.list(slot)) callFeature(step.fn, step.name, ...args);
}

const _followUpTimers = {};

// Runs `fn` after `ms`, and, while keys arrive, once they pause.
function later(name, ms, fn) {
  clearTimeout(_followUpTimers[name]);
  _followUpTimers[name] = setTimeout(function run() {
    const left = quietRemaining();
    if (left > 0) { _followUpTimers[name] = setTimeout(run, left); return; }
    fn();
  }, ms);
}

function searchHasMatches() {
  const s = AppState.searchState;
  return !!(s && Array.isArray(s.matches) && s.matches.length);
}

// The numbering and tag-name fixes of the preview in place, in `root`
// (the preview itself when not given).
function fixUpPreview(root) {
  const preview = previewElement();
  if (!preview) return;
  renumberStaleOrdinals(preview);
  if (!root || root === preview) {
    renumberCodeIndices(preview);
    renumberSvgIndices(preview);
  }
  runSteps('render.fixups', root || preview);
}

// The handler steps after the fixes, in their order: [step, given the root].
function handlerSteps() {
  return Steps.list('render.handlers').map((step) => [step, true]).concat(
    Steps.list('render.focus').map((step) => [step, false]),
    (searchHasMatches() ? Steps.list('render.searchMatches') : []).map((step) => [step, false]),
    Steps.list('render.anchors').map((step) => [step, false]));
}

function runHandlerStep([step, givenRoot], root) {
  if (givenRoot) callFeature(step.fn, step.name, root);
  else callFeature(step.fn, step.name);
}

function attachPreviewHandlers() {
  const preview = previewElement();
  fixUpPreview(preview);
  for (const entry of handlerSteps()) runHandlerStep(entry, preview);
}

// Top-level nodes placed by fast paths whose handlers have not been run on
// them yet; those whose animations have not been started (all of the preview's
// after a full render); those fast paths took out whose code blocks are still
// watched.
let _unwired = [];
let _removed = [];
let _unanimated = [];
let _animateAll = false;

// 100 ms later: the animations in the placed `nodes`, or in the whole preview.
function startAnimationsLater(nodes) {
  if (nodes) _unanimated.push(...nodes);
  else _animateAll = true;
  later('animations', 100, () => {
    const preview = previewElement();
    const root = _animateAll ? preview : placedRoot(_unanimated);
    _animateAll = false;
    _unanimated = [];
    if (preview) runSteps('render.animations', root);
  });
}

// A fast path places no drawings and takes none away (it leaves them to the
// full render): the drawing list stays as it is.
function scheduleTimedFollowUps(drawingsMayChange) {
  later('outline', 100, () => runSteps('render.outline'));
  if (drawingsMayChange) later('svgList', 150, () => runSteps('render.drawingList'));
  runSteps('render.pageBreaks');
}

// The placed nodes still in the preview as one root: `querySelectorAll` and
// `querySelector` search them (themselves included), `blocks` lists them.
function placedRoot(nodes) {
  const preview = previewElement();
  const blocks = nodes.filter((n) => n.nodeType === 1 && n.parentNode === preview);
  const all = (selector) => blocks.flatMap((el) => (el.matches(selector) ? [el] : []).concat(Array.from(el.querySelectorAll(selector))));
  return {
    blocks,
    querySelectorAll: all,
    querySelector: (selector) => all(selector)[0] || null,
  };
}

// Follow-ups of a later pass take over those of an earlier one that have not
// run yet (the placed nodes wait for them).
let _followUpRound = 0;

// Only the placed nodes can hold new code blocks to watch, and only the nodes
// taken out watched code blocks to let go. On the next frame (or, while keys
// arrive, once they pause) the placed nodes get their fixes; the handlers
// follow one step at a time, each after giving way to input.
function fastPathFollowUps(inserted, removed) {
  if (previewElement()) watchPendingHighlights(placedRoot(inserted));
  _unwired.push(...inserted);
  _removed.push(...removed);
  const round = ++_followUpRound;
  requestAnimationFrame(() => { runFastPathFollowUps(round); });
  scheduleTimedFollowUps(false);
}

async function runFastPathFollowUps(round) {
  startSlice();
  if (inputSinceSliceStart() || quietRemaining() > 0) await untilInputQuiet();
  if (round !== _followUpRound) return;
  resetPrismObserver(_removed); // the code blocks the fast paths took out are let go here, after the frame
  _removed = [];
  const root = placedRoot(_unwired);
  fixUpPreview(root);
  for (const entry of handlerSteps()) {
    await yieldToInput(); // not through the namespace: a benchmark of passes leaves these waits alone
    if (round !== _followUpRound) return;
    runHandlerStep(entry, root);
  }
  startAnimationsLater(_unwired);
  _unwired = [];
}

function fullRenderFollowUps() {
  _followUpRound++;
  _unwired = [];
  _removed = [];
  resetPrismObserver(); // all code blocks no longer shown, also those the full render took out
  const preview = previewElement();
  if (preview) watchPendingHighlights(preview);
  attachPreviewHandlers();
  startAnimationsLater(null);
  scheduleTimedFollowUps(true);
  runSteps('render.fullRenderEnd');
}

// ---- the pass loop ----

async function renderPass(force) {
  startSlice();
  if (quietRemaining() > 0) await untilInputQuiet();
  const passStart = performance.now();
  const drawingEditOpen = isDrawingEditOpen();
  if (!md) setupMarkdownIt();
  if (!md || typeof DOMPurify === 'undefined') return false;
  const src = renderSourceText();
  handAnnotationBlock(src);
  if (!force && _lastRenderedText !== null && _lastRenderedText === src.text) return false;
  const previous = _lastRenderedText;
  _lastRenderedText = src.text;
  // With an editor, AppState.text mirrors it already: a write would only join and compare the text again.
  if (!Page.editorView()) AppState.text = src.rawText;
  callAnnotation('trackContentChange', src.rawText);
  if (!/\S/.test(src.text)) { resetPrismObserver(); showEmptyPreview(); return false; }
  await Render.yieldToInput(); // through the namespace, so a benchmark can tell waiting from work
  const placed = !force && previous !== null ? await fastPathOrFalse(previous, src.text, drawingEditOpen) : false;
  if (placed) {
    // The pass's time counts as work only when no input waited on it meanwhile.
    measureUpdateFrame(_lastInputAt < passStart ? performance.now() - passStart : 0);
    fastPathFollowUps(placed.inserted, placed.removed);
    return true;
  }
  resetPrismObserver();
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
        await Render.renderPass(passForce); // through the namespace, so a benchmark can time each pass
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

Features.provideLive('_renderPromise', () => _renderPromise);
Features.provideLive('_renderPending', () => _renderPending);
Features.provideLive('_lastRenderedText', () => _lastRenderedText, (value) => { _lastRenderedText = value; });
Features.provide({ render });
Features.extend('Render', { renderSourceText, sourceStillShows, renderPass, yieldToInput });
})();
