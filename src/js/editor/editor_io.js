// The document's text where it crosses the file boundary: a read accepts only
// UTF-8 text (a strict decode and the refusal it gives, the same on the host
// road and in the browser), a Markdown save writes the editor text with the
// document's own annotation trailer replaced by the annotation layer's current
// drawing, and a bare-SVG save takes one drawing block out of the document.
// Plain text in, plain text out: the file commands (document_load.js,
// document_save.js), the file drop and the start roads pass their texts and
// bytes here; the annotation drawing comes from `AnnotationLayer` when present.

(function () {
'use strict';

const IO_ANNOTATION_OPEN = '<!-- ANNOTATION_DATA:';
const IO_ANNOTATION_CLOSE = '-->';

// A file that is not UTF-8 text is refused rather than opened with U+FFFD in
// place of its bytes (a save would then write those over the original). The
// host's text read fails with a message holding NOT_UTF8_HOST_MARK; in the
// browser the bytes are decoded strictly. A UTF-8 byte-order mark is dropped.
const IO_NOT_UTF8_HOST_MARK = 'is not UTF-8 text';

class NotUtf8TextError extends Error {
  constructor(name) {
    super(`${name} ${IO_NOT_UTF8_HOST_MARK}`);
    this.name = 'NotUtf8TextError';
  }
}

// The text of UTF-8 bytes (an ArrayBuffer or a typed array); throws a
// NotUtf8TextError naming `name` when they are not valid UTF-8.
function decodeUtf8Text(bytes, name) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch (_) {
    throw new NotUtf8TextError(name);
  }
}

// True for the refusal of a file that is not UTF-8 text, from either road.
function isNotUtf8TextError(err) {
  if (!err) return false;
  if (err.name === 'NotUtf8TextError') return true;
  return String(typeof err === 'string' ? err : err.message || err).includes(IO_NOT_UTF8_HOST_MARK);
}

function notUtf8TextMessage(name) {
  return Page.text('toast.fileNotUtf8Text', `${name} is not UTF-8 text and cannot be opened`, { name });
}

function _ioInsideFencedCode(text, position) {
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

// Removes the document's own annotation block(s) at its end: a comment from
// the marker to the first "-->" that starts a line, is followed by nothing but
// white space and does not stand inside a fenced code block. Comments with
// the marker anywhere else belong to the user's text and stay.
function _stripTrailingAnnotationBlocks(text) {
  for (;;) {
    const head = text.trimEnd();
    const bodyEnd = head.length;
    if (!head.endsWith(IO_ANNOTATION_CLOSE)) return text;
    const start = head.lastIndexOf(IO_ANNOTATION_OPEN);
    if (start < 0) return text;
    if (head.indexOf(IO_ANNOTATION_CLOSE, start + IO_ANNOTATION_OPEN.length) !== head.length - IO_ANNOTATION_CLOSE.length) return text;
    if (start > 0 && text[start - 1] !== '\n') return text;
    if (_ioInsideFencedCode(text, start)) return text;
    let cut = start;
    if (text[cut - 1] === '\n') cut -= 1;
    if (text[cut - 1] === '\r') cut -= 1;
    text = text.slice(0, cut) + text.slice(bodyEnd);
  }
}

function _ioAnnotationDrawing() {
  if (!Features.fn('AnnotationLayer.getSVGData')) return '';
  const data = Features.call('AnnotationLayer.getSVGData');
  return typeof data === 'string' ? data : '';
}

// The text a Markdown save writes: the editor text with the annotation block
// at its end replaced by the layer's current drawing (or removed without one).
function _attachAnnotationData(text) {
  let body = _stripTrailingAnnotationBlocks(String(text ?? ''));
  const drawing = _ioAnnotationDrawing();
  if (drawing) body = body.trimEnd() + '\n' + IO_ANNOTATION_OPEN + drawing + IO_ANNOTATION_CLOSE;
  return body;
}

// The drawing block at `targetIndex` (the first when out of range), or null.
function extractSvgContent(text, targetIndex = 0) {
  const source = String(text ?? '');
  const pattern = /(?:```|~~~)svg\s*\n([\s\S]*?)\n(?:```|~~~)/g;
  const blocks = [...source.matchAll(pattern)];
  if (blocks.length === 0) return null;
  const block = blocks[targetIndex] || blocks[0];
  const at = source.indexOf(block[0]);
  const rest = source.slice(0, at) + source.slice(at + block[0].length);
  return { svgText: block[1], hasExtraContent: rest.trim() !== '', totalBlocks: blocks.length };
}

Features.provide({ _attachAnnotationData, extractSvgContent });
Features.extend('Page', { decodeUtf8Text, isNotUtf8TextError, notUtf8TextMessage });
})();
