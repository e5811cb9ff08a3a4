// Images of a collaboration session kept on save: a received image lives in
// the page under a local object address ("blob:"), a sent one under its
// "file-blob://" placeholder until a peer's address replaces it, and then
// under that address, which only the peer can resolve. When the
// document is saved, each such image whose bytes this page holds is written
// into the document's image folder like a dropped image and every reference
// to it is rewritten to that file, in one editor change. The save command
// (document_save.js) calls CollabManager.keepSessionImages; the manager
// remembers the files through CollabKit.rememberSessionFile and reports the
// peers' replacements through CollabKit.notePeerReplacement.

(function () {
'use strict';

const TAG = '[CollabManager]';
const REFERENCE = /\]\(((?:blob:|file-blob:\/\/)[^)\s]+)\)/g;
const files = new Map();

// `address` is "file-blob://" + id or a page-local object address.
function rememberSessionFile(address, file) { files.set(address, file); }

// A peer's change of the shared text (its event): a receiver puts its object
// address in place of an image's placeholder as one change, so when the text
// a peer inserted is an object address and the text it deleted the
// placeholder of a file this page sent, that address, which does not resolve
// here, stands for this page's file from now on. Other changes are passed by
// at a glance.
function notePeerReplacement(event) {
  const inserted = event.delta.filter((d) => typeof d.insert === 'string').map((d) => d.insert).join('');
  if (!/^blob:[^)\s]+$/.test(inserted)) return;
  // The deleted text, from the text's own items this change deleted (still whole while observers run).
  let removed = '';
  for (let item = event.target._start; item; item = item.right) {
    if (item.deleted && event.deletes(item) && item.content && typeof item.content.str === 'string') removed += item.content.str;
  }
  if (files.has(removed)) files.set(inserted, files.get(removed));
}

async function bytesOf(address) {
  if (files.has(address)) return files.get(address);
  if (!address.startsWith('blob:')) return null;
  try {
    const response = await fetch(address);
    return response.ok ? await response.blob() : null;
  } catch (e) {
    return null;
  }
}

// The file's own name, else the image's alternative text (with an extension
// from its type when it has none).
function nameFor(blob, alt) {
  if (blob && typeof blob.name === 'string' && blob.name) return blob.name;
  const base = alt && alt.trim() ? alt.trim() : 'image';
  if (/\.[A-Za-z0-9]{1,5}$/.test(base)) return base;
  const type = /^image\/([a-z0-9]+)/i.exec((blob && blob.type) || '');
  return base + '.' + (type ? type[1].toLowerCase() : 'png');
}

// True when a reference was rewritten (the document then needs saving again).
async function keepSessionImages() {
  const view = Page.editorView();
  if (!view) return false;
  const text = view.state.doc.toString();
  const found = new Map();
  for (const m of text.matchAll(REFERENCE)) {
    if (found.has(m[1])) continue;
    const altStart = text.lastIndexOf('![', m.index);
    found.set(m[1], altStart >= 0 ? text.slice(altStart + 2, m.index) : '');
  }
  const written = new Map();
  for (const [address, alt] of found) {
    const blob = await bytesOf(address);
    if (!blob) continue;
    const file = blob instanceof File ? blob : new File([blob], nameFor(blob, alt), { type: blob.type });
    const saved = await Page.saveImageInFolder(file);
    if (!saved || !saved.name) { console.warn(TAG, 'a session image could not be written:', address); continue; }
    written.set(address, Page.imageFolderAddress(saved.name));
  }
  if (written.size === 0) return false;
  const now = view.state.doc.toString();
  const changes = [];
  for (const m of now.matchAll(REFERENCE)) {
    const to = written.get(m[1]);
    if (to) changes.push({ from: m.index + 2, to: m.index + 2 + m[1].length, insert: to });
  }
  if (changes.length) view.dispatch({ changes, userEvent: 'input.images' });
  return changes.length > 0;
}

Features.extend('CollabKit', { rememberSessionFile, notePeerReplacement, keepSessionImages });
})();
