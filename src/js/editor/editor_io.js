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

const { stripAnnotationBlocks, annotationBlockText } = Features.lazy('AnnotationKit', ['stripAnnotationBlocks', 'annotationBlockText']);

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

function _ioAnnotationDrawing() {
  if (!Features.fn('AnnotationLayer.getSVGData')) return '';
  const data = Features.call('AnnotationLayer.getSVGData');
  return typeof data === 'string' ? data : '';
}

// The text a Markdown save writes: the editor text with the annotation block
// at its end replaced by the layer's current drawing (or removed without one).
function _attachAnnotationData(text) {
  let body = stripAnnotationBlocks(String(text ?? ''));
  const drawing = _ioAnnotationDrawing();
  if (drawing) body = body.trimEnd() + annotationBlockText(drawing);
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
