// The HTML image tag the preview writes for a resized or shifted image, the
// search for an image's text in the Markdown source (an <img> tag first, then
// Markdown image syntax), and Markdown images turned into tags (for merging
// images into an HTML table, where Markdown is not read). Pure text
// functions. Addresses can be data addresses of megabytes: the source is
// searched with plain string search and one general tag pattern, never with a
// pattern built from the address, and the address text is never rewritten.

(function () {
'use strict';

const IMG_SRC = /<img\b[^>]*?\ssrc\s*=\s*(["'])/gi;
const ENTITY = /^&(?:#\d{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});/;
const MARKDOWN_IMAGE = /!\[((?:\\[\s\S]|[^\\\]\n])*)\]\(\s*(<[^<>\n]*>|[^\s()<>]+)(?:\s+("(?:\\[\s\S]|[^"\\])*"|'(?:\\[\s\S]|[^'\\])*'))?\s*\)/g;

// A decoded text (an element's alt) as an attribute value.
function escapeAttribute(text) {
  return String(text == null ? '' : text).replace(/&/g, '&amp;').replace(/"/g, '&quot;')
    .replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// A text of the Markdown source (an image's alt or title) as an attribute
// value: backslash escapes resolved, character references kept as written,
// every other "&", the quote and the angle brackets escaped.
function markdownTextAttribute(text) {
  const raw = String(text == null ? '' : text).replace(/\\([!-/:-@[-`{-~])/g, '$1');
  let out = '';
  for (let i = 0; i < raw.length; i++) {
    const ch = raw[i];
    if (ch === '&') out += ENTITY.test(raw.slice(i, i + 40)) ? '&' : '&amp;';
    else if (ch === '"') out += '&quot;';
    else if (ch === '<') out += '&lt;';
    else if (ch === '>') out += '&gt;';
    else out += ch;
  }
  return out;
}

// The tag's text around its address: before = `<img src="`, after = the width,
// the left margin (only when above 0) and the alternative text (attribute-ready).
function imageTagAround(width, margin, altAttribute) {
  let after = '" width="' + Math.round(width) + '"';
  if (margin > 0) after += ' style="margin-left:' + Math.round(margin) + 'px"';
  after += ' alt="' + altAttribute + '">';
  return { before: '<img src="', after };
}

function imageTag(address, width, margin, altAttribute) {
  const around = imageTagAround(width, margin, altAttribute);
  return around.before + address + around.after;
}

function decodeAddress(address) {
  try {
    return decodeURIComponent(address);
  } catch (e) {
    return address;
  }
}

function matchesAt(text, at, end, candidates) {
  return candidates.some((c) => c.length === end - at && text.startsWith(c, at));
}

// Every <img> tag of `text` whose address is one of `candidates`, in order.
function findHtmlImages(text, candidates) {
  const found = [];
  IMG_SRC.lastIndex = 0;
  for (let m = IMG_SRC.exec(text); m; m = IMG_SRC.exec(text)) {
    const addrStart = IMG_SRC.lastIndex;
    const close = text.indexOf(m[1], addrStart);
    if (close < 0) break;
    const tagEnd = text.indexOf('>', close);
    if (tagEnd < 0) break;
    if (matchesAt(text, addrStart, close, candidates)) {
      found.push({ form: 'html', start: m.index, end: tagEnd + 1, addrStart, addrEnd: close, alt: null });
    }
    IMG_SRC.lastIndex = close + 1;
  }
  return found;
}

// Every Markdown image of `text` with `address` (as written or decoded, bare
// or in angle brackets), in order.
function findMarkdownImages(text, address, decoded) {
  const forms = [[address, ''], [decoded, ''], [address, '<'], [decoded, '<']];
  const found = new Map();
  for (const [addr, bracket] of forms) {
    const needle = '](' + bracket + addr + (bracket ? '>)' : ')');
    for (let at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
      const bang = text.lastIndexOf('![', at);
      if (bang < 0 || text.slice(bang, at).includes('\n') || found.has(bang)) continue;
      const addrStart = at + 2 + bracket.length;
      found.set(bang, { form: 'markdown', start: bang, end: at + needle.length, addrStart, addrEnd: addrStart + addr.length,
        alt: text.slice(bang + 2, at) });
    }
  }
  return [...found.values()].sort((a, b) => a.start - b.start);
}

// Where the image with `address` is written in `text` (line breaks already
// "\n"): { form, start, end, addrStart, addrEnd, alt } or null. `alt` is the
// Markdown's alternative text (null for a tag, whose alt the element gives).
// `place` ({ from, to, nth }, optional): the `nth` (0-based) of the images with
// that address written between the offsets `from` and `to` (the element's
// block), so that of several images with one address the one shown is found.
function findImageSource(text, address, place) {
  if (!address) return null;
  const decoded = decodeAddress(address);
  const candidates = decoded === address ? [address] : [address, decoded];
  if (!place) {
    const html = findHtmlImages(text, candidates);
    return html[0] || findMarkdownImages(text, address, decoded)[0] || null;
  }
  const inside = (f) => f.start >= place.from && f.end <= place.to;
  const all = [...findHtmlImages(text, candidates), ...findMarkdownImages(text, address, decoded)]
    .filter(inside).sort((a, b) => a.start - b.start);
  return all[place.nth || 0] || null;
}

// The two changes that turn the found image into a tag of `width` and
// `margin`, leaving its address untouched. `ownAlt`: the element's alt,
// used for a tag and for a Markdown image with an empty alternative text.
function imageTagChanges(found, width, margin, ownAlt) {
  const alt = found.alt ? markdownTextAttribute(found.alt) : escapeAttribute(ownAlt);
  const around = imageTagAround(width, margin, alt);
  return [
    { from: found.start, to: found.addrStart, insert: around.before },
    { from: found.addrEnd, to: found.end, insert: around.after },
  ];
}

function markdownDestination(dest) {
  const bare = dest.startsWith('<') ? dest.slice(1, -1) : dest.replace(/\\([!-/:-@[-`{-~])/g, '$1');
  return bare.replace(/"/g, '&quot;');
}

// Every Markdown image of `text` as an <img> tag with its address, alt and title.
function markdownImagesToTags(text) {
  return String(text).replace(MARKDOWN_IMAGE, (whole, alt, dest, title) => {
    let tag = '<img src="' + markdownDestination(dest) + '" alt="' + markdownTextAttribute(alt) + '"';
    if (title) tag += ' title="' + markdownTextAttribute(title.slice(1, -1)) + '"';
    return tag + '>';
  });
}

Features.extend('Preview', { imageTag, findImageSource, imageTagChanges, markdownImagesToTags });
})();
