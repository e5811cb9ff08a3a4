// The layout of a serialised drawing in its block: `formatSVGCode` puts every
// tag on a line of its own, indented two spaces per level, and repairs the
// letter case of SVG names that a lower-casing step may have lost (clipPath,
// linearGradient, radialGradient, preserveAspectRatio, viewBox) and the
// numbered namespace prefixes an XML serialiser invents for XLink.
// `breakTags` is the layout of a drawing too large for that: a line break
// between adjacent tags only. Pure text functions, used by the write-back.

(function () {
'use strict';

const LONG_LINE = 1000;

const CASE_REPAIRS = [
  [/<(\/?)clippath\b/gi, '<$1clipPath'],
  [/<(\/?)lineargradient\b/gi, '<$1linearGradient'],
  [/<(\/?)radialgradient\b/gi, '<$1radialGradient'],
  [/preserveaspectratio/gi, 'preserveAspectRatio'],
  [/viewbox/gi, 'viewBox'],
  [/xmlns:ns\d+(\s*=\s*["']http:\/\/www\.w3\.org\/1999\/xlink["'])/g, 'xmlns:xlink$1'],
  [/\bns\d+:href=/g, 'xlink:href='],
];

const breakTags = (text) => String(text).replace(/></g, '>\n<');

function indentLines(text) {
  let level = 0;
  const out = [];
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    if (!line) continue;
    if (line.length > LONG_LINE) { out.push(line); continue; }
    if (line.startsWith('</')) {
      level = Math.max(0, level - 1);
      out.push('  '.repeat(level) + line);
    } else if ((line.includes('</') && line.endsWith('>')) || line.endsWith('/>')) {
      out.push('  '.repeat(level) + line);
    } else if (line.startsWith('<')) {
      out.push('  '.repeat(level) + line);
      level++;
    } else {
      out.push('  '.repeat(level) + line);
    }
  }
  return out.join('\n');
}

// The laid-out body of a serialised drawing.
function formatSVGCode(text) {
  let out = String(text || '').replace(/>\s+</g, '><').trim();
  for (const [pattern, replacement] of CASE_REPAIRS) out = out.replace(pattern, replacement);
  return indentLines(breakTags(out));
}

Features.provide({ formatSVGCode });
Features.extend('SvgEditor', { breakTags });
})();
