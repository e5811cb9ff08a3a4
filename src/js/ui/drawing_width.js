// Drawings sized to the preview width setting. `normalizeSVGTagForPreviewWidth`
// rewrites the first complete `<svg ...>` tag of one line so that the drawing
// is shown at most the target width wide, keeping its proportions, and gives a
// drawing without a paper record (`data-paper-*`) one from its view box or
// size, completing the attributes it lacks and leaving alone a tag whose
// result would not parse. `updateAllSVGWidthsInEditor` passes every drawing
// block of the source editor's text through it for `previewWidth`, as one
// undoable change; the settings dialog runs it after every save.

(function () {
'use strict';

const DEFAULT_HEIGHT = 600;

function findTag(line) {
  const m = /<svg(?=[\s>/])/.exec(line);
  if (!m) return null;
  const end = line.indexOf('>', m.index);
  return end < 0 ? null : { start: m.index, end: end + 1, text: line.slice(m.index, end + 1) };
}

function attrPattern(name) {
  return new RegExp('(\\s)' + name.replace(/-/g, '\\-') + '\\s*=\\s*("([^"]*)"|\'([^\']*)\'|([^\\s"\'>/]+))');
}

function attrValue(tag, name) {
  const m = attrPattern(name).exec(tag);
  if (!m) return null;
  return m[3] !== undefined ? m[3] : m[4] !== undefined ? m[4] : m[5];
}

const leadingNumber = (value) => (value === null ? NaN : parseFloat(value));

// Sets an attribute's value, or inserts it right after "<svg".
function setAttr(tag, name, value) {
  const pattern = attrPattern(name);
  if (pattern.test(tag)) return tag.replace(pattern, (m, space) => `${space}${name}="${value}"`);
  return '<svg ' + name + '="' + value + '"' + tag.slice(4);
}

// Width first, then height, so that an inserted height ends up before an inserted width.
function setSize(tag, width, height) {
  return setAttr(setAttr(tag, 'width', width), 'height', height);
}

// Completes the paper record: each of its attributes the tag lacks is added at
// the end; one the tag has keeps its value (no attribute is ever written twice).
function addPaperRecord(tag, w, h, x, y) {
  const values = { 'data-paper-width': w, 'data-paper-height': h, 'data-paper-x': x, 'data-paper-y': y,
    'data-paper-zoom': 100, 'data-paper-offx': 0, 'data-paper-offy': 0 };
  const record = Object.entries(values).filter(([name]) => attrValue(tag, name) === null)
    .map(([name, value]) => ` ${name}="${value}"`).join('');
  const close = tag.endsWith('/>') ? tag.length - 2 : tag.length - 1;
  return tag.slice(0, close).replace(/\s+$/, '') + record + tag.slice(close);
}

// True when the tag reads as an XML start tag (each attribute once, quoted).
function parses(tag) {
  const closed = tag.replace(/\s*\/?>$/, '/>');
  const doc = new DOMParser().parseFromString(closed, 'image/svg+xml');
  return !doc.getElementsByTagName('parsererror').length;
}

function fitted(width, height, target) {
  const newWidth = width <= target ? width : target;
  return { width: newWidth, height: Math.round((newWidth * height) / width) };
}

function paperCase(tag, target) {
  const w = leadingNumber(attrValue(tag, 'data-paper-width'));
  const h = leadingNumber(attrValue(tag, 'data-paper-height'));
  if (!w || !h || !Number.isFinite(w) || !Number.isFinite(h)) return null;
  const size = fitted(w, h, target);
  if (leadingNumber(attrValue(tag, 'width')) === size.width) return null;
  return { tag: setSize(tag, size.width, size.height), size };
}

function viewBoxCase(tag, target, box) {
  const parts = box.split(/[\s,]+/).filter(Boolean).map(Number);
  if (parts.length !== 4 || parts.some((n) => !Number.isFinite(n))) return null;
  const [x, y, w, h] = parts;
  if (!(w > 0) || !(h > 0)) return null;
  const size = fitted(w, h, target);
  return { tag: addPaperRecord(setSize(tag, size.width, size.height), w, h, x, y), size };
}

function plainCase(tag, target) {
  const width = leadingNumber(attrValue(tag, 'width'));
  const height = leadingNumber(attrValue(tag, 'height'));
  const w = width > 0 ? width : target;
  const h = height > 0 ? height : DEFAULT_HEIGHT;
  const size = fitted(w, h, target);
  const withBox = '<svg viewBox="0 0 ' + w + ' ' + h + '"' + tag.slice(4);
  return { tag: addPaperRecord(setSize(withBox, size.width, size.height), w, h, 0, 0), size };
}

function normalizeSVGTagForPreviewWidth(line, targetWidth) {
  const text = String(line == null ? '' : line);
  const target = Number(targetWidth);
  const found = findTag(text);
  if (!found || !(target > 0)) return { changed: false, line: text };
  const tag = found.text;
  const hasPaper = attrValue(tag, 'data-paper-width') !== null && attrValue(tag, 'data-paper-height') !== null;
  const box = attrValue(tag, 'viewBox');
  let result;
  if (hasPaper) result = paperCase(tag, target);
  else if (box !== null) result = viewBoxCase(tag, target, box);
  else result = plainCase(tag, target);
  if (!result || !parses(result.tag)) return { changed: false, line: text };
  console.log('[normalizeSVG]', { from: { width: attrValue(tag, 'width'), height: attrValue(tag, 'height') }, to: result.size });
  return { changed: true, line: text.slice(0, found.start) + result.tag + text.slice(found.end) };
}

// ---- the whole document ------------------------------------------------

// The 0-based [first, last] inner line ranges of the drawing blocks, by the
// one rule the renderer numbers drawings with.
function drawingBlockRanges(text) {
  return Features.get('Drawings').drawingBlocks(text).map((b) => [b.open + 1, b.close - 1]);
}

function updateAllSVGWidthsInEditor() {
  const text = Features.call('getEditorText');
  const target = AppState.config && AppState.config.previewWidth;
  if (typeof text !== 'string' || !target) return;
  const lines = text.split('\n');
  let changed = false;
  for (const [first, last] of drawingBlockRanges(text)) {
    for (let i = first; i <= last; i++) {
      if (!lines[i].includes('<svg')) continue;
      const result = normalizeSVGTagForPreviewWidth(lines[i], target);
      if (result.changed) { lines[i] = result.line; changed = true; }
    }
  }
  if (!changed) return;
  const next = lines.join('\n');
  Features.call('setEditorText', next);
  if (!Page.editorView()) AppState.text = next;
  console.log('[Config] All SVG widths updated to:', target);
}

Features.provide({ normalizeSVGTagForPreviewWidth, updateAllSVGWidthsInEditor });
})();
