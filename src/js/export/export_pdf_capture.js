// The page capture of the PDF export: `Exports.captureContainer(preview,
// width)` makes the one off-screen container the pages are shown in (the
// preview's id and classes, so its block styles apply, at exactly the layout
// width), and `Exports.capturePage(html2canvas, box, width)` draws it on a
// canvas at twice its size. The capture library reads colours only in the
// older notations and draws preformatted text in runs of its own width: in its
// copy of the page every colour the engine gives in a newer one (a colour mix,
// a colour space) is written out as rgba first, and preformatted text is drawn
// character by character.

(function () {
'use strict';

const CAPTURE_SCALE = 2;
const COLOUR_PROPERTIES = ['color', 'background-color', 'background-image', 'border-top-color', 'border-right-color',
  'border-bottom-color', 'border-left-color', 'outline-color', 'text-decoration-color', 'box-shadow', 'text-shadow',
  'fill', 'stroke', '-webkit-text-stroke-color'];
const NEWER_COLOUR = /\b(?:color|oklch|oklab|lab|lch|hwb)\([^()]*\)/;
const NEWER_COLOURS = new RegExp(NEWER_COLOUR.source, 'g');

function captureContainer(preview, widthPx) {
  const box = document.createElement('div');
  box.id = preview.id;
  box.className = String(preview.className || '').split(/\s+/).filter((c) => c && c !== 'preview-scaled').join(' ');
  Object.assign(box.style, { position: 'absolute', top: '-9999px', left: '0', width: widthPx + 'px', background: '#ffffff',
    padding: '0', margin: '0', maxWidth: 'none', minHeight: '0', boxShadow: 'none', transform: 'none' });
  document.body.appendChild(box);
  return box;
}

// A colour as rgba, read back from one painted pixel.
function colourReader() {
  const ctx = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
  const known = new Map();
  return (value) => {
    if (known.has(value)) return known.get(value);
    ctx.clearRect(0, 0, 1, 1);
    ctx.fillStyle = '#000000';
    ctx.fillStyle = value;
    ctx.fillRect(0, 0, 1, 1);
    const [r, g, b, a] = ctx.getImageData(0, 0, 1, 1).data;
    const rgba = `rgba(${r}, ${g}, ${b}, ${Math.round(a / 255 * 1000) / 1000})`;
    known.set(value, rgba);
    return rgba;
  };
}

// Every element of `root` (in the capture's copy of the page) gets its newer
// colour notations written out as inline rgba values.
function plainColours(root) {
  const view = root.ownerDocument.defaultView || window;
  const rgba = colourReader();
  for (const el of [root, ...root.querySelectorAll('*')]) {
    const style = view.getComputedStyle(el);
    for (const name of COLOUR_PROPERTIES) {
      const value = style.getPropertyValue(name);
      if (value && NEWER_COLOUR.test(value)) el.style.setProperty(name, value.replace(NEWER_COLOURS, rgba), 'important');
    }
  }
}

// The capture library draws a run of words with the canvas's own font
// metrics, which in preformatted text drifts from the layout (the spaces
// between highlighted words get lost); with any letter spacing it places
// every character where the layout has it.
function placeEveryCharacter(root) {
  root.querySelectorAll('pre').forEach((pre) => pre.style.setProperty('letter-spacing', '0.01px'));
}

function capturePage(html2canvas, box, widthPx) {
  return html2canvas(box, {
    scale: CAPTURE_SCALE, useCORS: true, backgroundColor: '#ffffff', windowWidth: widthPx, logging: false,
    onclone: (doc, copy) => {
      const root = copy || doc.getElementById(box.id);
      plainColours(root);
      placeEveryCharacter(root);
    },
  });
}

Features.extend('Exports', { captureContainer, capturePage });
})();
