// SVGUtils text layout for labels and the canvas text editor: a text wrapped
// character by character into a box (the last line cut with "..." when it
// does not fit), and the same with the font shrunk step by step until the
// text fits (annotation shapes). Widths come from a 2D context of an
// off-screen canvas; the wrapping itself is pure and takes the measure.
// `writeLineSpans` puts laid-out lines into a `text` as absolute spans, set
// as text (never as markup).

(function () {
'use strict';

const ELLIPSIS = '...';

// The CSS font text of the measure: size in px, the family in quotes, then
// sans-serif ("inherit" measures as sans-serif).
function fontText(fontSize, fontFamily) {
  const family = String(fontFamily || 'sans-serif').replace(/["']/g, '').trim();
  const named = !family || family === 'inherit' ? 'sans-serif' : family;
  return `${fontSize}px "${named}", sans-serif`;
}

function canvasMeasure(fontSize, fontFamily) {
  let ctx = null;
  try { ctx = document.createElement('canvas').getContext('2d'); } catch (_) { ctx = null; }
  if (!ctx) return (s) => s.length * fontSize * 0.6;
  ctx.font = fontText(fontSize, fontFamily);
  return (s) => ctx.measureText(s).width;
}

function usableBox(maxWidth, maxHeight, padYShare) {
  const padX = Math.max(1, maxWidth * 0.05);
  const padY = Math.max(1, maxHeight * padYShare);
  return { width: Math.max(1, maxWidth - 2 * padX), height: Math.max(1, maxHeight - 2 * padY) };
}

// Lines of a text filled by characters into `width` (no word breaking; a
// character wider than the box stands alone on its line).
function fillLines(text, width, measure) {
  const lines = [];
  for (const para of String(text).split(/\r?\n/)) {
    if (para === '') { lines.push(''); continue; }
    let line = '';
    for (const ch of Array.from(para)) {
      if (line === '' || measure(line + ch) <= width) line += ch;
      else { lines.push(line); line = ch; }
    }
    lines.push(line);
  }
  return lines;
}

// Keeps `allowed` lines; a cut list ends with its last line shortened until
// it and "..." fit the width.
function truncateLines(lines, allowed, width, measure) {
  if (lines.length <= allowed) return lines;
  const kept = lines.slice(0, allowed);
  let last = Array.from(kept[allowed - 1]);
  while (last.length && measure(last.join('') + ELLIPSIS) > width) last.pop();
  kept[allowed - 1] = last.join('') + ELLIPSIS;
  return kept;
}

const allowedLines = (height, fontSize, lineSpacing) => Math.max(1, Math.floor(height / (fontSize * lineSpacing)));

function layoutTruncated(text, maxWidth, maxHeight, font = {}, lineSpacing = 1.2, measureFor = canvasMeasure) {
  if (text === null || text === undefined || text === '') return [''];
  const size = font.fontSize || 20;
  const box = usableBox(maxWidth, maxHeight, 0.05);
  const measure = measureFor(size, font.fontFamily || 'sans-serif');
  const lines = fillLines(text, box.width, measure);
  return truncateLines(lines, allowedLines(box.height, size, lineSpacing), box.width, measure);
}

function layoutFitted(text, maxWidth, maxHeight, font = {}, lineSpacing = 1.2, minFontSize = 8, measureFor = canvasMeasure) {
  const start = font.fontSize || 20;
  if (text === null || text === undefined || text === '') return { lines: [''], fontSize: start };
  const box = usableBox(maxWidth, maxHeight, 0.1);
  const family = font.fontFamily || 'sans-serif';
  // A start size already under the minimum is tried once as it is.
  let size = start; let lines = null; let measure = null;
  for (let s = start; s >= Math.min(minFontSize, start); s--) {
    size = s;
    measure = measureFor(s, family);
    lines = fillLines(text, box.width, measure);
    if (lines.length * s * lineSpacing <= box.height) break;
    if (s <= minFontSize) break;
  }
  return { lines: truncateLines(lines, allowedLines(box.height, size, lineSpacing), box.width, measure), fontSize: size };
}

function wrapAndTruncateText(text, maxWidth, maxHeight, font, lineSpacing = 1.2) {
  return layoutTruncated(text, maxWidth, maxHeight, font, lineSpacing);
}

function wrapAndFitText(text, maxWidth, maxHeight, font, lineSpacing = 1.2, minFontSize = 8) {
  return layoutFitted(text, maxWidth, maxHeight, font, lineSpacing, minFontSize);
}

const SVG_NS = 'http://www.w3.org/2000/svg';
const ZERO_WIDTH_SPACE = '\u200B';

// Replaces the children of `text` by one `tspan` per line, each at x and at
// y0 + i × lineHeight (no `dy`); an empty line holds a zero-width space so
// that it keeps its height. Options: anchor, baseline, passive (the spans
// let the pointer through, as a label's do).
function writeLineSpans(text, lines, { x, y0, lineHeight, anchor, baseline, passive = false }) {
  const spans = lines.map((line, i) => {
    const span = document.createElementNS(SVG_NS, 'tspan');
    span.setAttribute('x', String(x));
    span.setAttribute('y', String(Math.round((y0 + i * lineHeight) * 1000) / 1000));
    if (anchor) span.setAttribute('text-anchor', anchor);
    if (baseline) span.setAttribute('dominant-baseline', baseline);
    if (passive) span.setAttribute('pointer-events', 'none');
    span.textContent = line === '' ? ZERO_WIDTH_SPACE : line;
    return span;
  });
  text.replaceChildren(...spans);
  return spans;
}

Features.extend('SVGUtils', { wrapAndTruncateText, wrapAndFitText });
Features.extend('SvgKit', { fontText, layoutTruncated, layoutFitted, writeLineSpans, ZERO_WIDTH_SPACE });
})();
