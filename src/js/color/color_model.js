// The colour value of the colour picker: one colour held as hue, saturation,
// value (HSV) and alpha, read from the colour texts users type and callers
// pass (hexadecimal with 3, 4, 6 or 8 digits, rgb()/rgba() and hsl()/hsla()
// in their comma and blank forms), and written out as upper-case hexadecimal
// (alpha digits only when translucent) or as CSS rgb()/rgba() text.
// Components keep their fractions; rounding (half up) happens only on output.
// Pure: no page state, so Node tests load it as it is. Published as
// ColorKit.Color (and ColorKit.createColor) for the picker's other files.

(function () {
'use strict';

const clamp = (x, lo, hi) => Math.min(hi, Math.max(lo, x));

// Half up, after dropping the float noise of the conversions (127.49999999999999 is 127.5).
const roundHalfUp = (x) => Math.floor(Number(x.toPrecision(12)) + 0.5);
const round2 = (x) => roundHalfUp(x * 100) / 100;

const RGB_FORM = /rgba?\(\s*([\d.%]+)[\s,]+([\d.%]+)[\s,]+([\d.%]+)(?:[\s,/]+([\d.%]+))?\s*\)/;
const HSL_FORM = /hsla?\(\s*([\d.]+)(deg|grad|rad|turn)?[\s,]+([\d.]+)%[\s,]+([\d.]+)%(?:[\s,/]+([\d.]+%?))?\s*\)/;
const HUE_UNITS = { deg: 1, grad: 0.9, rad: 180 / Math.PI, turn: 360 };

// A value of the rgb() and hsl() forms: a number, or a percentage of `whole`.
// Anything else (".", "1.2.3", "5%%") is not a number: NaN.
function formValue(text, whole) {
  const percent = text.endsWith('%');
  const body = percent ? text.slice(0, -1) : text;
  if (!/^(\d+\.?\d*|\.\d+)$/.test(body)) return NaN;
  return percent ? (Number(body) / 100) * whole : Number(body);
}

// HSL (fractions) to HSV (fractions): the value and the HSV saturation.
function hslToHsv(s, l) {
  const v = l + s * Math.min(l, 1 - l);
  return { s: v === 0 ? 0 : 2 * (1 - l / v), v };
}

// Channels 0-255 to hue (degrees), saturation and value (0-100).
function rgbToHsv(r, g, b) {
  const [rf, gf, bf] = [r / 255, g / 255, b / 255];
  const max = Math.max(rf, gf, bf);
  const d = max - Math.min(rf, gf, bf);
  let h = 0;
  if (d !== 0) {
    if (max === rf) h = (gf - bf) / d + (gf < bf ? 6 : 0);
    else if (max === gf) h = (bf - rf) / d + 2;
    else h = (rf - gf) / d + 4;
  }
  return { h: h * 60, s: max === 0 ? 0 : (d / max) * 100, v: max * 100 };
}

// Hue (degrees), saturation and value (0-100) to rounded channels 0-255.
function hsvToRgb(hue, sat, val) {
  const h = hue / 360;
  const s = sat / 100;
  const v = val / 100;
  const i = Math.floor(6 * h);
  const f = 6 * h - i;
  const p = v * (1 - s);
  const q = v * (1 - f * s);
  const t = v * (1 - (1 - f) * s);
  const sectors = [[v, t, p], [q, v, p], [p, v, t], [p, q, v], [t, p, v], [v, p, q]];
  const triple = sectors[((i % 6) + 6) % 6] || [NaN, NaN, NaN];
  return triple.map((c) => roundHalfUp(c * 255));
}

const hexPair = (n) => (Number.isFinite(n) ? n : 0).toString(16).padStart(2, '0');

class Color {
  constructor(text = '#000000FF') {
    this.h = 0;
    this.s = 0;
    this.v = 0;
    this.a = 1;
    this.parse(text);
  }

  // Reads a colour text; a text of no known form leaves the colour as it was.
  parse(text) {
    if (typeof text !== 'string') return;
    const t = text.trim().toLowerCase();
    if (t.startsWith('rgb')) this._parseRgb(t);
    else if (t.startsWith('hsl')) this._parseHsl(t);
    else this._parseHex(t);
  }

  _parseRgb(t) {
    const m = t.match(RGB_FORM);
    if (!m) return;
    const [r, g, b] = [m[1], m[2], m[3]].map((x) => formValue(x, 255));
    const a = m[4] === undefined ? this.a : formValue(m[4], 1);
    // A value that is no number ("rgb(., ., .)") makes the text unreadable.
    if ([r, g, b, a].some(Number.isNaN)) return;
    this.setRgba(r, g, b, a);
  }

  _parseHsl(t) {
    const m = t.match(HSL_FORM);
    if (!m) return;
    const hue = formValue(m[1], 0) * HUE_UNITS[m[2] || 'deg'];
    const sat = formValue(m[3], 0) / 100;
    const light = formValue(m[4], 0) / 100;
    let a = this.a;
    if (m[5] !== undefined) a = m[5].endsWith('%') ? formValue(m[5], 1) : formValue(m[5], 0);
    if ([hue, sat, light, a].some(Number.isNaN)) return;
    const hsv = hslToHsv(sat, light);
    this.setHsva(hue, hsv.s * 100, hsv.v * 100, a);
  }

  _parseHex(t) {
    const digits = (t.startsWith('#') ? t : '#' + t).slice(1);
    if (!/^[0-9a-f]+$/.test(digits) || ![3, 4, 6, 8].includes(digits.length)) return;
    const full = digits.length <= 4 ? [...digits].map((d) => d + d).join('') : digits;
    const [r, g, b, a] = [0, 2, 4, 6].map((i) => parseInt(full.slice(i, i + 2), 16));
    this.setRgba(r, g, b, Number.isNaN(a) ? this.a : a / 255);
  }

  // Each argument clamped into its range; one that is not a number keeps that component.
  setHsva(h, s, v, a = this.a) {
    this.h = Number.isNaN(Number(h)) ? this.h : clamp(Number(h), 0, 360);
    this.s = Number.isNaN(Number(s)) ? this.s : clamp(Number(s), 0, 100);
    this.v = Number.isNaN(Number(v)) ? this.v : clamp(Number(v), 0, 100);
    this.setAlpha(a);
  }

  // A grey (saturation 0) keeps the hue it had.
  setRgba(r, g, b, a = this.a) {
    const ch = [r, g, b].map((c) => clamp(Number(c), 0, 255));
    if (ch.some(Number.isNaN)) return;
    const hsv = rgbToHsv(ch[0], ch[1], ch[2]);
    this.s = hsv.s;
    this.v = hsv.v;
    if (hsv.s !== 0) this.h = hsv.h;
    this.setAlpha(a);
  }

  setAlpha(a) {
    if (!Number.isNaN(Number(a))) this.a = clamp(Number(a), 0, 1);
  }

  getHsva() { return { h: this.h, s: this.s, v: this.v, a: this.a }; }

  getRgba() {
    const [r, g, b] = hsvToRgb(this.h, this.s, this.v);
    return { r, g, b, a: this.a };
  }

  getHsla() {
    const s = this.s / 100;
    const v = this.v / 100;
    const l = ((2 - s) * v) / 2;
    const divisor = l <= 0.5 ? 2 * l : 2 - 2 * l;
    return { h: this.h, s: divisor === 0 ? 0 : ((s * v) / divisor) * 100, l: l * 100, a: this.a };
  }

  toHexString(includeAlpha = true) {
    const { r, g, b } = this.getRgba();
    let text = '#' + [r, g, b].map(hexPair).join('');
    if (includeAlpha && this.a < 1) text += hexPair(roundHalfUp(this.a * 255));
    return text.toUpperCase();
  }

  toRgbaString() {
    const [r, g, b] = Object.values(this.getRgba()).slice(0, 3).map((c) => (Number.isFinite(c) ? c : 0));
    if (this.a === 1) return `rgb(${r}, ${g}, ${b})`;
    return `rgba(${r}, ${g}, ${b}, ${round2(this.a)})`;
  }

  clone() {
    const copy = new Color();
    copy.setHsva(this.h, this.s, this.v, this.a);
    return copy;
  }

  // Without gamma correction, on the rounded channels; in ten-thousandths so
  // that a grey's luminance is exactly its channel.
  getLuminance() {
    const { r, g, b } = this.getRgba();
    return (2126 * r + 7152 * g + 722 * b) / 10000;
  }

  getContrastColor() {
    return this.getLuminance() > 128 ? '#000000' : '#FFFFFF';
  }
}

const createColor = (text) => new Color(text);

Features.extend('ColorKit', { Color, createColor, roundHalfUp });
})();
