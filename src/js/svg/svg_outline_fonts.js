// The font files behind the outline conversion: a text's families (then a
// fixed list of fallback families) looked up among the computer's fonts
// (`window._localFontDataMap`, filled through SvgKit.fillLocalFontMap), in
// the text's own face (bold, italic) where the computer has it, else a font
// file the user picks in a file dialog. Fonts are read by the font library
// (loaded on first use); a font collection gives its first font. A font whose
// glyphs miss more than 30 % of the text's characters is passed over. Parsed
// fonts stay cached per family and face for the life of the page; nothing is
// remembered for a family that found none, so it is asked for again.

(function () {
'use strict';

const FALLBACK_FAMILIES = ['biz udgothic', 'biz udmincho', 'meiryo', 'yu gothic', 'hiragino sans',
  'hiragino kaku gothic pron', 'ms pgothic', 'segoe ui', 'arial unicode ms', 'arial'];
const SAMPLE_LENGTH = 100;
const MISSING_LIMIT = 0.3;
const FOCUS_GRACE_MS = 1000;
const FONT_FILE_TYPES = '.ttf, .otf, .ttc';

// The style keys tried for a face, before the family's own key.
const FACE_STYLES = {
  regular: ['regular', 'normal', 'book', 'roman'],
  bold: ['bold'],
  italic: ['italic', 'oblique'],
  'bold italic': ['bold italic', 'bold oblique', 'bolditalic', 'boldoblique'],
};

const cachedFonts = new Map();

const unquote = (s) => String(s || '').replace(/["']/g, '').trim();

// ---- plain rules (no page) -------------------------------------------------

// The face of a computed weight and style: "regular", "bold", "italic" or "bold italic".
function faceOf(weight, style) {
  const w = String(weight || '').trim().toLowerCase();
  const bold = w === 'bold' || w === 'bolder' || (Number(w) >= 600);
  const italic = /italic|oblique/i.test(String(style || ''));
  return bold && italic ? 'bold italic' : bold ? 'bold' : italic ? 'italic' : 'regular';
}

// Map keys to try, in order: each family of the text (then each fallback) in
// the face's own styles, then under its plain key.
function fontKeys(familyText, face = 'regular') {
  const families = String(familyText || '').split(',').map((f) => unquote(f).toLowerCase()).filter(Boolean);
  const keys = [];
  for (const family of [...families, ...FALLBACK_FAMILIES]) {
    for (const style of FACE_STYLES[face] || FACE_STYLES.regular) keys.push(family + '-' + style);
    keys.push(family);
  }
  return keys.filter((k, i) => keys.indexOf(k) === i);
}

const IGNORED = (code) => code < 32 || code === 0x200b || /\s/.test(String.fromCodePoint(code));

// True when the font draws enough of the sample: of the counted characters
// among its first 100 code units, at most 30 % may lack a glyph.
function glyphTestPasses(font, sample) {
  const text = String(sample || '').slice(0, SAMPLE_LENGTH);
  let counted = 0;
  let missing = 0;
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (IGNORED(code)) continue;
    counted += 1;
    try {
      const glyph = font.charToGlyph(ch);
      if (!glyph || !glyph.index) missing += 1;
    } catch (_) {
      missing += 1;
    }
  }
  return counted === 0 || missing / counted <= MISSING_LIMIT;
}

const isCollection = (bytes) => bytes.length >= 12 && String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]) === 'ttcf';

// The first font of a font collection as a font file of its own: its table
// directory and tables copied, each table at a new offset (4-byte aligned).
function firstFontOfCollection(buffer) {
  const src = new Uint8Array(buffer);
  const view = new DataView(src.buffer, src.byteOffset, src.byteLength);
  const at = view.getUint32(12);
  const count = view.getUint16(at + 4);
  const tables = [];
  for (let i = 0; i < count; i++) {
    const rec = at + 12 + 16 * i;
    tables.push({ rec, offset: view.getUint32(rec + 8), length: view.getUint32(rec + 12) });
  }
  const padded = (n) => Math.ceil(n / 4) * 4;
  const size = 12 + 16 * count + tables.reduce((sum, t) => sum + padded(t.length), 0);
  const out = new Uint8Array(size);
  const outView = new DataView(out.buffer);
  out.set(src.subarray(at, at + 12), 0);
  let next = 12 + 16 * count;
  tables.forEach((t, i) => {
    const rec = 12 + 16 * i;
    out.set(src.subarray(t.rec, t.rec + 8), rec);
    outView.setUint32(rec + 8, next);
    outView.setUint32(rec + 12, t.length);
    out.set(src.subarray(t.offset, t.offset + t.length), next);
    next += padded(t.length);
  });
  return out.buffer;
}

// A parsed font of a font file's bytes (a collection's first font).
async function parseFontBytes(buffer) {
  const opentype = await Features.library('opentype');
  const bytes = new Uint8Array(buffer);
  return opentype.parse(isCollection(bytes) ? firstFontOfCollection(buffer) : bytes.buffer.slice(bytes.byteOffset,
    bytes.byteOffset + bytes.byteLength));
}

// ---- the computer's fonts ----------------------------------------------------

async function localFontMap() {
  if (window._localFontDataMap instanceof Map) return window._localFontDataMap;
  if (!Features.call('SvgKit.localFontsOffered')) return null;
  try {
    await Features.call('SvgKit.listLocalFonts');
  } catch (e) {
    console.error('[convertToOutline] the computer\'s fonts could not be listed:', e);
    return null;
  }
  return window._localFontDataMap instanceof Map ? window._localFontDataMap : null;
}

// A font of the computer for the family text (in the face) that draws the sample, or null.
async function loadFromLocalFontAPI(familyText, sample, face = 'regular') {
  const map = await localFontMap();
  if (!map) return null;
  const tried = new Set();
  for (const key of fontKeys(familyText, face)) {
    const record = map.get(key);
    if (!record || tried.has(record)) continue;
    tried.add(record);
    let font = null;
    try {
      font = await parseFontBytes(await (await record.blob()).arrayBuffer());
    } catch (e) {
      console.warn('[convertToOutline] font passed over, it cannot be read:', key, e);
      continue;
    }
    if (glyphTestPasses(font, sample)) return font;
    console.warn('[convertToOutline] font passed over, it lacks the text\'s glyphs:', key);
  }
  console.warn('[convertToOutline] no font of the computer for:', familyText);
  return null;
}

// ---- a font file the user picks ----------------------------------------------

const alertText = (key, fallback, name, message) => Page.text(key, fallback)
  .split('${file.name}').join(name).split('${pe.message}').join(message || '');

// Resolves with the parsed font of the file the user picks, or null (nothing
// picked, the dialog cancelled, or a file that cannot be read).
function promptForFontFile(familyText) {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = FONT_FILE_TYPES;
    input.style.display = 'none';
    input.setAttribute('aria-label', String(familyText || ''));
    let settled = false;
    const finish = (font) => {
      if (settled) return;
      settled = true;
      window.removeEventListener('focus', onFocus);
      input.remove();
      resolve(font || null);
    };
    function onFocus() {
      setTimeout(() => { if (!input.files || !input.files.length) finish(null); }, FOCUS_GRACE_MS);
    }
    input.addEventListener('cancel', () => finish(null));
    input.addEventListener('change', async () => {
      const file = input.files && input.files[0];
      if (!file) { finish(null); return; }
      input.remove();
      let bytes;
      try {
        bytes = await file.arrayBuffer();
      } catch (_) {
        alert(alertText('alert.fileReadFailedExt', 'Failed to read file: ${file.name}', file.name));
        finish(null);
        return;
      }
      try {
        finish(await parseFontBytes(bytes));
      } catch (pe) {
        const message = pe && pe.message;
        if (message) alert(alertText('alert.fontParseFailed', 'Failed to parse font: ${file.name}\\n${pe.message}', file.name, message));
        finish(null);
      }
    });
    document.body.appendChild(input);
    window.addEventListener('focus', onFocus);
    try {
      if (typeof input.showPicker === 'function') input.showPicker();
      else input.click();
    } catch (e) {
      console.warn('[convertToOutline] the font file dialog could not be opened:', e);
      finish(null);
    }
  });
}

// The font for a text: cached, else the computer's, else one the user picks.
async function outlineFontFor(familyText, sample, face = 'regular') {
  const key = familyText + '\u0000' + face;
  if (cachedFonts.has(key)) return cachedFonts.get(key);
  const font = await loadFromLocalFontAPI(familyText, sample, face) || await promptForFontFile(familyText);
  if (font) cachedFonts.set(key, font);
  return font;
}

Features.extend('SvgKit', { glyphTestPasses, firstFontOfCollection, outlineFontKeys: fontKeys, outlineFaceOf: faceOf,
  outlineFontFor });
Features.extend('SVGPathOps', { _loadFromLocalFontAPI: loadFromLocalFontAPI, _promptForFontFile: promptForFontFile,
  _cachedFonts: cachedFonts });
})();
