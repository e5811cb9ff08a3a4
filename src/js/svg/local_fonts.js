// The computer's own fonts, through the web engine's local-font interface
// (`queryLocalFonts`, permission "local-fonts"), and the page-wide map of
// local font records `window._localFontDataMap`, which the outline
// conversion reads by lower-case family name. Every writer fills the map with
// `fillLocalFontMap(fonts)`: "family-style" (lower case) for each face, and
// "family" for the family's regular (or normal) face, else its first face.
// `listLocalFonts()` asks the engine (it may ask the user), and
// `listGrantedLocalFonts()` only when the permission is granted already;
// both fill the map. `newLocalFamilies(entries, fonts)` gives the families a
// font list does not hold yet. Nothing here touches a drawing.

(function () {
'use strict';

const REGULAR_STYLES = ['regular', 'normal'];

const localFontsOffered = () => typeof window.queryLocalFonts === 'function';

function fillLocalFontMap(fonts) {
  if (!(window._localFontDataMap instanceof Map)) window._localFontDataMap = new Map();
  const map = window._localFontDataMap;
  for (const font of fonts || []) {
    if (!font || typeof font.family !== 'string') continue;
    const family = font.family.toLowerCase();
    const style = String(font.style || '').toLowerCase();
    map.set(family + '-' + style, font);
    if (!map.has(family) || REGULAR_STYLES.includes(style)) map.set(family, font);
  }
  return map;
}

async function listLocalFonts() {
  const fonts = Array.from(await window.queryLocalFonts());
  fillLocalFontMap(fonts);
  return fonts;
}

// The fonts when the user has allowed them before (no prompt), else null.
async function listGrantedLocalFonts() {
  if (!localFontsOffered() || !navigator.permissions || typeof navigator.permissions.query !== 'function') return null;
  const status = await navigator.permissions.query({ name: 'local-fonts' });
  if (!status || status.state !== 'granted') return null;
  return listLocalFonts();
}

// Entries { name, value } for the families of `fonts` that no entry of
// `entries` holds (by its shown name, ignoring case, or inside its value),
// each once, in the engine's locale order of names.
function newLocalFamilies(entries, fonts) {
  const seen = new Set();
  const found = [];
  for (const font of fonts || []) {
    const family = font && typeof font.family === 'string' ? font.family.trim() : '';
    const key = family.toLowerCase();
    if (!family || seen.has(key)) continue;
    seen.add(key);
    if (entries.some((e) => e.name.toLowerCase() === key || e.value.includes(family))) continue;
    found.push(family);
  }
  found.sort((a, b) => a.localeCompare(b));
  return found.map((family) => ({ name: family, value: `"${family}", sans-serif`, local: true }));
}

Features.extend('SvgKit', { localFontsOffered, fillLocalFontMap, listLocalFonts, listGrantedLocalFonts, newLocalFamilies });
})();
