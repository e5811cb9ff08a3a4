// Where the annotation block stands in the document text: the one rule that
// the renderer (what it shows and hands to the annotation layer), the save
// (what it replaces) and the layer's write-back (what it rewrites) share.
// A block is an HTML comment "<!-- ANNOTATION_DATA:" ... "-->" that starts a
// line, is followed by nothing but white space or further such blocks, and
// does not stand inside a fenced code block: the document's own trailer. The
// marker anywhere else (quoted in a code block, inside a line, followed by
// text) belongs to the user's text. Plain text in, plain text out.

(function () {
'use strict';

const BLOCK_OPEN = '<!-- ANNOTATION_DATA:';
const BLOCK_CLOSE = '-->';

// True when `position` lies inside a fenced code block (one left open runs to the end).
function insideFencedCode(text, position) {
  let fence = null; // { char, length } of the open fence
  const lines = text.slice(0, position).split('\n');
  lines.pop(); // the line holding `position` itself is not a fence line
  for (const line of lines) {
    const m = /^ {0,3}(`{3,}|~{3,})(.*)$/.exec(line);
    if (!m) continue;
    const marker = m[1];
    if (!fence) {
      if (marker[0] === '`' && m[2].includes('`')) continue;
      fence = { char: marker[0], length: marker.length };
    } else if (marker[0] === fence.char && marker.length >= fence.length && m[2].trim() === '') {
      fence = null;
    }
  }
  return fence !== null;
}

// The trailing blocks of `text`, in document order: { from, to, data } with
// `from` before the line break that precedes the marker (when there is one)
// and `to` after the closing marker; `data` is the text between the markers.
function trailingAnnotationBlocks(text) {
  const source = String(text ?? '');
  const blocks = [];
  let end = source.length;
  for (;;) {
    const head = source.slice(0, end).trimEnd();
    if (!head.endsWith(BLOCK_CLOSE)) break;
    const start = head.lastIndexOf(BLOCK_OPEN);
    if (start < 0) break;
    if (head.indexOf(BLOCK_CLOSE, start + BLOCK_OPEN.length) !== head.length - BLOCK_CLOSE.length) break;
    if (start > 0 && source[start - 1] !== '\n') break;
    if (insideFencedCode(source, start)) break;
    let from = start;
    if (source[from - 1] === '\n') from -= 1;
    if (source[from - 1] === '\r') from -= 1;
    blocks.unshift({ from, to: head.length, data: head.slice(start + BLOCK_OPEN.length, head.length - BLOCK_CLOSE.length) });
    end = from;
  }
  return blocks;
}

// `text` without its trailing blocks (white space after the last stays).
function stripAnnotationBlocks(text) {
  const source = String(text ?? '');
  const blocks = trailingAnnotationBlocks(source);
  if (!blocks.length) return source;
  return source.slice(0, blocks[0].from) + source.slice(blocks[blocks.length - 1].to);
}

// The block text for a serialised drawing.
function annotationBlockText(drawing) {
  return '\n' + BLOCK_OPEN + drawing + BLOCK_CLOSE;
}

Features.extend('AnnotationKit', { BLOCK_OPEN, BLOCK_CLOSE, trailingAnnotationBlocks, stripAnnotationBlocks, annotationBlockText, insideFencedCode });
})();
