// The guard on a sanitised document's ids and names: an id (and the name of
// embed, form, img and object elements) that could shadow a page global or
// take an id the page itself uses is renamed with the "user-content-" prefix,
// and the references to a renamed id (in-document links, drawing references,
// id-list attributes) follow it. Called by the sanitiser (sanitizer.js) on
// every container it hands out; `isDocumentIdAllowed` also serves the heading
// ids and the drawing serialiser.

(function () {
'use strict';

// ---- ids and names from the document ----
//
// An element id (and the name of embed, form, img and object elements) becomes a
// named property of the window. A document could so make `typeof SomeFeature`
// or `window.someFlag` find one of its own elements while that feature is absent,
// or take an id the page's own layout relies on. Such values are renamed with the
// "user-content-" prefix; harmless ids (not identifier-like, not in use) stay.

const USER_CONTENT_PREFIX = 'user-content-';
const NAMED_ELEMENTS = new Set(['EMBED', 'FORM', 'IMG', 'OBJECT']);
const IDENTIFIER_LIKE = /^[A-Za-z_$][\w$]*$/;

// Ids the page gives to elements it creates only at times (printing) or reads
// from a page it was saved into; a document must not hold them even while the
// page does not.
const PAGE_LATER_IDS = new Set(['print-container', 'print-landscape-override', 'embedded-markdown', 'locale-data', 'bundled-themes']);

function isPageOwnId(id) {
  if (PAGE_LATER_IDS.has(id)) return true;
  const el = document.getElementById(id);
  const preview = document.getElementById('preview');
  return !!el && !(preview && el !== preview && preview.contains(el));
}

// True when `id` may be given to an element of the document.
function isDocumentIdAllowed(id) {
  if (!id) return false;
  if (isPageOwnId(id)) return false;
  if (!IDENTIFIER_LIKE.test(id)) return true;
  return !isProbedGlobalName(id);
}

function guardValue(value) {
  if (!value || value.startsWith(USER_CONTENT_PREFIX)) return value;
  return isDocumentIdAllowed(value) ? value : USER_CONTENT_PREFIX + value;
}

function guardDocumentNames(root) {
  root.querySelectorAll('[id]').forEach((el) => { el.id = guardValue(el.id); });
  root.querySelectorAll('[name]').forEach((el) => {
    if (NAMED_ELEMENTS.has(el.tagName)) el.setAttribute('name', guardValue(el.getAttribute('name')));
  });
  guardIdReferences(root);
}

// ---- references to renamed ids ----
//
// A renamed id takes the references to it along: in-document links and
// drawing references ("#id" addresses, "url(#id)" paints, markers, clips and
// filters) point to the new name, wherever the element stands. The raw
// addresses kept for editing (data-original-href) stay as the source has them.

const URL_REFERENCE_ATTRS = ['fill', 'stroke', 'filter', 'clip-path', 'mask', 'marker-start', 'marker-mid', 'marker-end', 'style'];
const ID_REFERENCES = ['[*|href^="#"]'].concat(URL_REFERENCE_ATTRS.map((a) => '[' + a + '*="url("]')).join(', ');
const URL_REFERENCE = /url\(\s*(['"]?)#([^'")\s]+)\1\s*\)/g;

// The fragment `ref` (as written, maybe percent-encoded) pointing to the renamed id, or null.
function guardedReference(ref) {
  let name = ref;
  try { name = decodeURIComponent(ref); } catch (e) { /* kept as written */ }
  return guardValue(name) === name ? null : USER_CONTENT_PREFIX + ref;
}

// Attributes that name other elements by id (a label's control, a control's
// form or list, the element a button opens or commands, accessible names and
// relations): a reference to a renamed id follows it, so a document's element
// never points at one of the page's own.
const ID_REFERENCE_ATTRS = ['for', 'form', 'list', 'popovertarget', 'commandfor', 'interestfor', 'anchor', 'headers', 'itemref',
  'aria-activedescendant', 'aria-controls', 'aria-describedby', 'aria-details', 'aria-errormessage', 'aria-flowto',
  'aria-labelledby', 'aria-owns'];
const ID_LIST_REFERENCES = ID_REFERENCE_ATTRS.map((a) => '[' + a + ']').join(', ');

function guardIdListReferences(root) {
  root.querySelectorAll(ID_LIST_REFERENCES).forEach((el) => {
    for (const name of ID_REFERENCE_ATTRS) {
      const value = el.getAttribute(name);
      if (value === null) continue;
      const guarded = value.split(/(\s+)/).map((part) => (!part || /^\s+$/.test(part) ? part : guardValue(part))).join('');
      if (guarded !== value) el.setAttribute(name, guarded);
    }
  });
}

function guardIdReferences(root) {
  guardIdListReferences(root);
  root.querySelectorAll(ID_REFERENCES).forEach((el) => {
    for (const attr of Array.from(el.attributes)) {
      if (attr.localName === 'href') {
        const ref = attr.value.startsWith('#') ? guardedReference(attr.value.slice(1)) : null;
        if (ref) el.setAttributeNS(attr.namespaceURI, attr.name, '#' + ref);
      } else if (URL_REFERENCE_ATTRS.includes(attr.name) && attr.value.includes('url(')) {
        const value = attr.value.replace(URL_REFERENCE, (m, quote, ref) => {
          const guarded = guardedReference(ref);
          return guarded ? 'url(' + quote + '#' + guarded + quote + ')' : m;
        });
        if (value !== attr.value) el.setAttribute(attr.name, value);
      }
    }
  });
}

// Identifier-like ids are the dangerous ones; an id that names nothing on the
// window today may still be probed by a feature that is not loaded. Heading ids
// are lower case, so only lower-case probe names reach them (the libraries' own
// globals); every other identifier-like id with a capital letter is treated as
// a probe. A library's name is avoided whether or not the library is on the
// page: an element could take the name before a library that loads later, or
// on a page (an export) that lacks it, and a document keeps the same ids on
// every page ("name in window" is also true for a name an element holds).
const LOWER_CASE_PAGE_GLOBALS = new Set(['t', 'md', 'mermaid', 'katex', 'jsyaml', 'markdownit', 'texmath',
  'html2canvas', 'jspdf', 'docx', 'paper', 'opentype', 'canvg', 'mathlive']);

// The names by which scripts loaded later find a module system; a document
// element under one of them would make a library take the wrong road.
const MODULE_SYSTEM_NAMES = new Set(['exports', 'module', 'define', 'require']);

function isProbedGlobalName(id) {
  if (id !== id.toLowerCase()) return true;
  if (MODULE_SYSTEM_NAMES.has(id)) return true;
  return LOWER_CASE_PAGE_GLOBALS.has(id);
}

Features.extend('Render', { guardDocumentNames, isDocumentIdAllowed });
})();
