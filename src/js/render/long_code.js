// Long code blocks (a dropped data file, a log): a code block of more than
// `LONG_CODE_LINES` lines or `LONG_CODE_CHARS` characters is shown in chunks
// of `CHUNK_LINES` lines (`pre.long-code`, each chunk a `span.code-chunk`
// holding its lines as text), which the engine lays out only while they are
// near the view (content-visibility, with the chunk's height estimated from
// its line count), so one block of any length costs the layout of what is
// shown. Chunks of a language Prism knows are highlighted one by one as they
// come within `REACH_PANES` pane heights of the view, a few milliseconds a
// frame; a chunk's line numbers are drawn from its own `data-numbers` by the
// style sheet and never enter the code's text. The block's text is the chunks'
// text: copying, searching and the source lookups read it as before.
// code_blocks.js chunks a long block when it builds it; the highlighting of
// the preview (code_highlighting.js) hands over every render and asks for all
// chunks where the whole preview is read.

(function () {
'use strict';

const { previewElement, codeLanguage } = Features.lazy('Render', ['previewElement', 'codeLanguage']);

const LONG_CODE_LINES = 1500;
const LONG_CODE_CHARS = 150000;
const CHUNK_LINES = 200;
const CHUNK_PENDING = 'data-chunk-pending';
const REACH_PANES = 1;
const SLICE_MS = 8;

// True for a code text long enough to be shown in chunks.
function isLongCode(text) {
  if (text.length > LONG_CODE_CHARS) return true;
  let lines = 1;
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) {
    if (++lines > LONG_CODE_LINES) return true;
  }
  return false;
}

function numbersText(first, count) {
  const numbers = new Array(count);
  for (let i = 0; i < count; i++) numbers[i] = first + i;
  return numbers.join('\n');
}

// Puts `text` into `code` (of `pre`, a detached block) as chunks of lines;
// `highlight`: the chunks wait to be highlighted; `numbered`: they carry their numbers.
function chunkLongCode(pre, code, text, highlight, numbered) {
  const doc = code.ownerDocument;
  const chunks = doc.createDocumentFragment();
  let start = 0;
  let line = 1;
  do {
    let end = start;
    let count = 0;
    while (count < CHUNK_LINES && end < text.length) {
      const feed = text.indexOf('\n', end);
      end = feed < 0 ? text.length : feed + 1;
      count++;
    }
    if (!count) count = 1; // an empty block is one empty line
    const chunk = doc.createElement('span');
    chunk.className = 'code-chunk';
    chunk.style.setProperty('--chunk-lines', String(count));
    if (numbered) chunk.setAttribute('data-numbers', numbersText(line, count));
    if (highlight) chunk.setAttribute(CHUNK_PENDING, '');
    chunk.textContent = text.slice(start, end);
    chunks.appendChild(chunk);
    line += count;
    start = end;
  } while (start < text.length);
  code.replaceChildren(chunks);
  pre.classList.add('long-code');
}

function highlightChunk(chunk, lang) {
  chunk.removeAttribute(CHUNK_PENDING);
  const grammar = typeof Prism !== 'undefined' && Prism.languages ? Prism.languages[lang] : null;
  if (!grammar) return;
  try {
    // Prism's output: the chunk's own text, escaped, in token spans
    chunk.innerHTML = Prism.highlight(chunk.textContent, grammar, lang);
  } catch (e) {
    console.error('Prism highlighting error for language', lang, e && e.message);
  }
}

// The chunks of `pre` (its code's children, in order).
const chunksOf = (pre) => {
  const code = pre.querySelector(':scope > code');
  return code ? code.children : [];
};

// Index of the first chunk ending below `y` (client coordinates).
function firstChunkBelow(chunks, y) {
  let lo = 0;
  let hi = chunks.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (chunks[mid].getBoundingClientRect().bottom < y) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// ---- highlighting near the view ----

let _queued = false;
let _listening = false;

function queueCheck() {
  if (_queued) return;
  _queued = true;
  requestAnimationFrame(checkNearView);
}

function listen(pane) {
  if (_listening) return;
  _listening = true;
  pane.addEventListener('scroll', queueCheck, { passive: true });
  if (typeof ResizeObserver === 'function') new ResizeObserver(queueCheck).observe(pane);
}

// Highlights the waiting chunks within reach of the view, for one slice; the
// rest waits for the next frame.
function checkNearView() {
  _queued = false;
  const preview = previewElement();
  const pane = Page.element('previewPane');
  if (!preview || !pane) return;
  const longs = preview.getElementsByClassName('long-code');
  if (!longs.length) return;
  const view = pane.getBoundingClientRect();
  if (!view.height) return;
  const reach = view.height * REACH_PANES;
  const deadline = performance.now() + SLICE_MS;
  for (const pre of Array.from(longs)) {
    const box = pre.getBoundingClientRect();
    if (!box.height || box.bottom < view.top - reach || box.top > view.bottom + reach) continue;
    const chunks = chunksOf(pre);
    const lang = codeLanguage(pre.querySelector(':scope > code'));
    for (let i = firstChunkBelow(chunks, view.top - reach); i < chunks.length; i++) {
      const chunk = chunks[i];
      if (!chunk.hasAttribute(CHUNK_PENDING)) continue;
      if (chunk.getBoundingClientRect().top > view.bottom + reach) break;
      if (performance.now() > deadline) { queueCheck(); return; }
      highlightChunk(chunk, lang);
    }
  }
}

// After a render: long blocks in the preview get their chunks near the view highlighted.
function watchLongCode() {
  const preview = previewElement();
  const pane = Page.element('previewPane');
  if (!preview || !pane || !preview.getElementsByClassName('long-code').length) return;
  listen(pane);
  queueCheck();
}

// Highlights every waiting chunk under `root` (readers of the whole preview).
function highlightAllChunks(root) {
  for (const pre of root.querySelectorAll('pre.long-code')) {
    const lang = codeLanguage(pre.querySelector(':scope > code'));
    for (const chunk of Array.from(chunksOf(pre))) if (chunk.hasAttribute(CHUNK_PENDING)) highlightChunk(chunk, lang);
  }
}

Features.extend('Render', { isLongCode, chunkLongCode, watchLongCode, highlightAllChunks });
})();
