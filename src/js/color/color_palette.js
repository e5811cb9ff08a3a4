// The saved colours every colour picker shares: a JSON list of colour texts
// (upper-case hexadecimal, six or eight digits), newest first, at most 20,
// none twice, kept in local storage under "cp-palette". Pickers read it when
// built and each time a popup opens, and write the whole list after a change.
// Storage that is missing, unreadable or refuses a write gives an empty list
// or keeps the list in memory only.

(function () {
'use strict';

const PALETTE_KEY = 'cp-palette';
const PALETTE_MAX = 20;

const storage = () => {
  try { return window.localStorage || null; } catch (e) { return null; }
};

function readPalette() {
  try {
    const list = JSON.parse(storage()?.getItem(PALETTE_KEY) ?? '[]');
    if (!Array.isArray(list)) return [];
    return list.filter((entry) => typeof entry === 'string').slice(0, PALETTE_MAX);
  } catch (e) {
    return [];
  }
}

function writePalette(list) {
  try { storage()?.setItem(PALETTE_KEY, JSON.stringify(list)); } catch (e) { /* kept for this page only */ }
}

// The list with `text` at the front, taken out of where it was, cut to 20.
function paletteWith(list, text) {
  return [text, ...list.filter((entry) => entry !== text)].slice(0, PALETTE_MAX);
}

const paletteWithout = (list, index) => list.filter((_, i) => i !== index);

Features.extend('ColorKit', { PALETTE_KEY, PALETTE_MAX, readPalette, writePalette, paletteWith, paletteWithout });
})();
