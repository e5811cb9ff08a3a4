// The document's local images turned into data addresses for an export that
// must carry them (`Exports.embedLocalImages(text)`). Only an image inside the
// document's folder is ever read: a relative path that stays inside the
// folder, of an image type by its name and by its bytes, within the size cap.
// An absolute path or one that climbs out of the folder is never read and
// comes back in `outside`, for the export to report; web and data addresses
// are left alone. Host road: the folder is a path read through the bridge;
// browser road: the granted folder handle, when there is one.

(function () {
'use strict';

const IMAGE_SIZE_CAP = 10 * 1024 * 1024;
const MIME_BY_EXTENSION = {
  png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp', svg: 'image/svg+xml',
};

const MARKDOWN_IMAGE = /!\[[^\]]*\]\(([^)]*)\)/g;
const IMG_TAG_SRC = /<img\b[^>]*?\bsrc="([^"]*)"/gi;

function decoded(text) {
  try {
    return decodeURIComponent(text);
  } catch (_) {
    return text;
  }
}

// Every distinct image path of the text, in order of first appearance,
// without web and data addresses.
function imagePaths(text) {
  const found = [];
  for (const re of [MARKDOWN_IMAGE, IMG_TAG_SRC]) {
    for (const m of text.matchAll(re)) found.push({ at: m.index, path: m[1] });
  }
  found.sort((a, b) => a.at - b.at);
  const seen = new Set();
  const out = [];
  for (const { path } of found) {
    if (!path || path.startsWith('http') || path.startsWith('data:') || seen.has(path)) continue;
    seen.add(path);
    out.push(path);
  }
  return out;
}

// The path's parts below the folder, or null for an absolute path, an
// address with a scheme or a path that climbs out of the folder.
function insideParts(path) {
  if (/^[A-Za-z]:/.test(path) || /^[\\/]/.test(path) || /^[A-Za-z][A-Za-z0-9+.-]*:/.test(path)) return null;
  const parts = [];
  for (const part of path.split(/[\\/]+/)) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (!parts.length) return null;
      parts.pop();
    } else {
      parts.push(part);
    }
  }
  return parts.length ? parts : null;
}

function mimeOf(name) {
  const m = /\.([A-Za-z0-9]+)$/.exec(name);
  return m ? MIME_BY_EXTENSION[m[1].toLowerCase()] || null : null;
}

// The bytes hold an image of the type its name gives.
function bytesMatch(bytes, mime) {
  const at = (i, ...values) => values.every((v, j) => bytes[i + j] === v);
  const ascii = (i, text) => at(i, ...Array.from(text, (c) => c.charCodeAt(0)));
  switch (mime) {
    case 'image/png': return at(0, 0x89, 0x50, 0x4E, 0x47);
    case 'image/jpeg': return at(0, 0xFF, 0xD8, 0xFF);
    case 'image/gif': return ascii(0, 'GIF8');
    case 'image/webp': return ascii(0, 'RIFF') && ascii(8, 'WEBP');
    case 'image/svg+xml': return /<svg[\s>]/i.test(new TextDecoder().decode(bytes.subarray(0, 4096)));
    default: return false;
  }
}

function base64Of(bytes) {
  let binary = '';
  const CHUNK = 0x8000;
  for (let i = 0; i < bytes.length; i += CHUNK) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + CHUNK));
  return btoa(binary);
}

async function readOnHost(host, folder, parts) {
  return host.fs.readFile(await host.path.join(folder, ...parts));
}

async function readInBrowser(folder, parts) {
  const handle = await Features.call('resolveRelativePath', folder, parts.join('/'));
  if (!handle) throw new Error('not found');
  const file = await handle.getFile();
  if (file.size > IMAGE_SIZE_CAP) throw new Error('larger than ' + IMAGE_SIZE_CAP + ' bytes');
  return new Uint8Array(await file.arrayBuffer());
}

// The data address of one image inside the folder, or null (logged).
async function imageAddress(path, parts, folder) {
  const mime = mimeOf(parts[parts.length - 1]);
  if (!mime) {
    console.warn('[Export] Not an image type, left as written:', path);
    return null;
  }
  try {
    const host = Page.host();
    const bytes = host ? await readOnHost(host, folder, parts) : await readInBrowser(folder, parts);
    if (bytes.length > IMAGE_SIZE_CAP) throw new Error('larger than ' + IMAGE_SIZE_CAP + ' bytes');
    if (!bytesMatch(bytes, mime)) throw new Error('its bytes are no ' + mime);
    return 'data:' + mime + ';base64,' + base64Of(bytes);
  } catch (err) {
    console.warn('[Export] The image could not be embedded, left as written:', path, Page.errorText(err));
    return null;
  }
}

// { text, outside }: the text with the images inside the folder embedded,
// and the paths left as links because they lie outside it.
async function embedLocalImages(text) {
  const source = String(text || '');
  const outside = [];
  const folder = AppState.fileDirectory || null;
  const replacements = [];
  for (const path of imagePaths(source)) {
    const parts = insideParts(decoded(path));
    if (!parts) {
      outside.push(path);
      continue;
    }
    if (!folder) {
      console.warn('[Export] The document has no folder; the image stays as written:', path);
      continue;
    }
    const address = await imageAddress(path, parts, folder);
    if (address) replacements.push([path, address]);
  }
  // Only the image references themselves change, never other text.
  const addresses = new Map(replacements);
  const out = source.replace(MARKDOWN_IMAGE, (whole, path) => {
    if (!addresses.has(path)) return whole;
    const at = whole.lastIndexOf('(' + path + ')');
    return whole.slice(0, at + 1) + addresses.get(path) + whole.slice(at + 1 + path.length);
    }).replace(IMG_TAG_SRC, (whole, path) => (addresses.has(path)
    ? whole.slice(0, whole.length - path.length - 1) + addresses.get(path) + '"' : whole));
  return { text: out, outside };
}

function reportOutside(outside) {
  if (!outside.length) return;
  const paths = outside.join(', ');
  console.warn('[Export] Images outside the document folder were not embedded:', paths);
  Features.call('showToast', Page.text('toast.exportImagesNotEmbedded',
    "Images outside the document's folder were not embedded and stay as links: {{paths}}", { paths }), 'warning');
}

Features.extend('Exports', { embedLocalImages, reportOutsideImages: reportOutside });
})();
