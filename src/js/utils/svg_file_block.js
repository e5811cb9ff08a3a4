// Turns the text of an SVG file into a drawing block (a fenced "svg" code block).
// Called when an SVG file is opened as the document or inserted into one. The
// drawing gets a definite logical size, is scaled down to the preview's paper
// when it is larger, and carries the paper record the drawing editor reads the
// first time it opens the drawing. The paper width is the `previewWidth` setting.

(function () {
'use strict';

const SVG_PAPER_HEIGHT = 600;
const SVG_DEFAULT_PAPER_WIDTH = 820;

function _svgPaperWidth() {
  const config = AppState.config;
  return (config && Number(config.previewWidth)) || SVG_DEFAULT_PAPER_WIDTH;
}

// The leading number of an attribute text, or null when it has none.
function _svgLeadingNumber(text) {
  const n = parseFloat(text);
  return Number.isFinite(n) ? n : null;
}

function _svgViewBoxSize(viewBox) {
  if (viewBox === null) return null;
  const parts = viewBox.trim().split(/[\s,]+/).filter((p) => p !== '');
  if (parts.length !== 4) return null;
  return { width: _svgLeadingNumber(parts[2]), height: _svgLeadingNumber(parts[3]) };
}

function _svgSetIfAbsent(el, name, value) {
  if (!el.hasAttribute(name)) el.setAttribute(name, String(value));
}

// Sizes `svg` in place; returns false when its logical size cannot be known.
function _svgFitToPaper(svg) {
  const widthText = svg.getAttribute('width') || '';
  const heightText = svg.getAttribute('height') || '';
  const widthRelative = /%|auto|vw/.test(widthText);
  const heightRelative = /%|auto|vh/.test(heightText);
  let w = widthRelative ? null : _svgLeadingNumber(widthText);
  let h = heightRelative ? null : _svgLeadingNumber(heightText);
  const box = _svgViewBoxSize(svg.getAttribute('viewBox'));

  if (box) {
    if (w === null) w = box.width;
    if (h === null) h = box.height;
  } else if (widthRelative || heightRelative) {
    return false;
  }

  const paperWidth = _svgPaperWidth();
  if (w === null && h === null && !box) {
    w = paperWidth;
    h = SVG_PAPER_HEIGHT;
    svg.setAttribute('width', String(w));
    svg.setAttribute('height', String(h));
    svg.setAttribute('viewBox', `0 0 ${w} ${h}`);
  } else {
    if (w === null) w = h;
    if (h === null) h = w;
  }
  if (w === null || h === null) return false;

  if (w > paperWidth || h > SVG_PAPER_HEIGHT) {
    const ratio = Math.min(paperWidth / w, SVG_PAPER_HEIGHT / h);
    svg.setAttribute('width', String(Math.round(w * ratio)));
    svg.setAttribute('height', String(Math.round(h * ratio)));
    _svgSetIfAbsent(svg, 'viewBox', `0 0 ${w} ${h}`);
  }

  _svgSetIfAbsent(svg, 'data-paper-width', w);
  _svgSetIfAbsent(svg, 'data-paper-height', h);
  _svgSetIfAbsent(svg, 'data-paper-zoom', '100');
  _svgSetIfAbsent(svg, 'data-paper-x', '0');
  _svgSetIfAbsent(svg, 'data-paper-y', '0');
  return true;
}

function _svgNormalise(svgText) {
  const doc = new DOMParser().parseFromString(svgText, 'image/svg+xml');
  // A parse error puts an error element into the document; serialising that
  // would write the error into the drawing, so such a file stays as it was.
  if (doc.getElementsByTagName('parsererror').length > 0) {
    console.warn('[SVG] The file is not well-formed XML; it is kept unchanged.');
    return svgText;
  }
  const svg = doc.getElementsByTagName('svg')[0];
  if (!svg) return svgText;
  _svgFitToPaper(svg);
  return new XMLSerializer().serializeToString(doc);
}

async function formatSVGAsCodeBlock(svgText, wrap = true) {
  let text = String(svgText ?? '');
  try {
    text = _svgNormalise(text);
  } catch (err) {
    console.warn('[SVG] Could not size the drawing:', err);
  }
  return wrap ? '```svg\n' + text + '\n```' : text;
}

Features.provide({ formatSVGAsCodeBlock });
})();
