// Which fenced blocks of a document are drawings: a fence whose opening line,
// trimmed, is exactly three backticks and "svg", closed by a line that is
// exactly three backticks, as the Markdown converter reads the text (so a line
// inside an indented code block, another fence or a block quote opens none).
// The renderer's drawing wrappers (`data-svg-index`), the drawing editor's block
// lookup (`svgIndex`) and the source editor's drawing features all ask here, so
// the two numberings cannot disagree. The converter marks each drawing fence's
// code element with `Drawings.FENCE_MARK`, an attribute whose name is drawn at
// random per page, so a document's own markup cannot pass for a drawing block.

(function () {
'use strict';

const OPEN_LINE = '```svg';
const CLOSE_LINE = '```';

function randomSuffix() {
  let s = '';
  while (s.length < 10) s += Math.random().toString(36).slice(2).replace(/[^a-z]/g, '');
  return s.slice(0, 10);
}

const FENCE_MARK = 'data-drawing-' + randomSuffix();

// True when the converter's `token` (with the text's `lines`) is a drawing fence.
function isDrawingFence(token, lines) {
  if (!token || token.type !== 'fence' || !token.map) return false;
  const [open, end] = token.map;
  if (end - open < 2 || end > lines.length) return false;
  return lines[open].trim() === OPEN_LINE && lines[end - 1].trim() === CLOSE_LINE;
}

// The converter the preview uses, else a plain one of the same library.
let _plainParser = null;
function parser() {
  const md = Features.get('md');
  if (md && typeof md.parse === 'function') return md;
  if (!_plainParser && typeof markdownit === 'function') _plainParser = markdownit({ html: true });
  return _plainParser;
}

let _last = { text: null, blocks: null };

// The drawing blocks of `text`, in document order: { open, close }, the 0-based
// lines of the opening and the closing fence. The last answer is kept.
function drawingBlocks(text) {
  const source = String(text || '').replace(/\r\n?/g, '\n');
  if (_last.text === source) return _last.blocks;
  const blocks = [];
  const mdi = parser();
  if (mdi && source.includes(OPEN_LINE)) {
    const lines = source.split('\n');
    for (const token of mdi.parse(source, {})) {
      if (isDrawingFence(token, lines)) blocks.push({ open: token.map[0], close: token.map[1] - 1 });
    }
  }
  _last = { text: source, blocks };
  return blocks;
}

Features.extend('Drawings', { FENCE_MARK, isDrawingFence, drawingBlocks });
})();
