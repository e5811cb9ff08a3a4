// The formula fonts, asked for as soon as the page has started. Left to the
// engine, a face is fetched when the first formula using it is laid out; one
// that arrives after a large preview has been laid out makes the engine
// restyle and lay out all of it again, and what that leaves behind stays until
// the engine's next full collection, which an idle page does not get to
// (hundreds of MB with a 1 MiB document). Loaded up front, the faces are in
// place before a document is rendered. A face that fails to load is left as
// the engine would leave it.

(function () {
'use strict';

const FORMULA_FAMILY = /^["']?KaTeX_/;

function loadFormulaFonts() {
  const fonts = document.fonts;
  if (!fonts || typeof fonts.forEach !== 'function') return;
  fonts.forEach((face) => {
    if (FORMULA_FAMILY.test(face.family) && face.status === 'unloaded') face.load().catch(() => {});
  });
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', loadFormulaFonts, { once: true });
else loadFormulaFonts();
})();
