// The fast attribute path of the write-back: for a few changed elements (by
// id, `__root__` for the root) the drawing's block is parsed from the current
// source, the live attributes of exactly those elements are copied onto the
// parsed ones (editor-only ones left out, numbers as the text holds them), and
// the block is written out again through the same serialiser as the full write
// and merged into the stored text (svg_block_merge.js), so lines of unrelated
// elements come back byte for byte. Gives "done" (true)
// or "not done" (false: the full write runs): an element missing on either
// side, a tag that changed, a block that does not parse.

(function () {
'use strict';

const { rememberBlockImages, imageBackup, isDroppedAttribute, cleanClass, keptBlock, textId, textName } =
  Features.lazy('SvgEditor', ['rememberBlockImages', 'imageBackup', 'isDroppedAttribute', 'cleanClass', 'keptBlock',
    'textId', 'textName']);
const { ROOT_ID, XLINK_NS } = SvgEditor;
const getSvgBlockInfo = (...args) => Features.call('getSvgBlockInfo', ...args);
const serializeLiveSvgNode = (...args) => Features.call('serializeLiveSvgNode', ...args);
const formatSVGCode = (...args) => Features.call('formatSVGCode', ...args);

const KEPT_ON_PARSED = (name) => name === 'xmlns' || name.startsWith('data-paper');
const WHOLE_VALUE = new Set(['x', 'y', 'width', 'height', 'cx', 'cy', 'r', 'rx', 'ry', 'x1', 'y1', 'x2', 'y2']);
const NUMBER_LISTS = new Set(['d', 'points', 'data-poly-points', 'viewbox']);
const DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;
const NUMBER = /[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/g;
const SVG_NS = 'http://www.w3.org/2000/svg';

const round3 = (n) => { const r = Math.round(n * 1000) / 1000; return String(Object.is(r, -0) ? 0 : r); };

// The value the fast path writes: only geometry numbers are rounded.
function fastValue(name, value) {
  const key = name.toLowerCase();
  if (WHOLE_VALUE.has(key)) return DECIMAL.test(value) ? round3(parseFloat(value)) : value;
  if (NUMBER_LISTS.has(key) && value.includes('.')) return value.replace(NUMBER, (m) => round3(parseFloat(m)));
  return value;
}

function findById(root, id) {
  if (root.getAttribute('id') === id) return root;
  return Array.from(root.getElementsByTagName('*')).find((el) => el.getAttribute('id') === id) || null;
}

function pairFor(liveRoot, parsedRoot, id) {
  if (id === ROOT_ID) return [liveRoot, parsedRoot];
  const live = findById(liveRoot, id);
  const parsed = findById(parsedRoot, textId(id));
  return [live, parsed];
}

function setIfDifferent(el, name, value) {
  if (el.getAttribute(name) === value) return false;
  el.setAttribute(name, value);
  return true;
}

// Copies the live element's attributes onto the parsed one; true when any changed.
function copyAttributes(live, parsed, isRoot) {
  const tag = live.localName.toLowerCase();
  let changed = false;
  for (const a of Array.from(parsed.attributes)) {
    if (!live.hasAttribute(a.name) && !KEPT_ON_PARSED(a.name)) {
      parsed.removeAttribute(a.name);
      changed = true;
    }
  }
  for (const a of Array.from(live.attributes)) {
    if (isDroppedAttribute(a.name, tag, isRoot) || (!isRoot && a.name === 'data-internal')) continue;
    if (a.name.startsWith('xmlns')) continue;
    if (a.name === 'class') {
      const cls = cleanClass(a.value);
      if (cls === null) { if (parsed.hasAttribute('class')) { parsed.removeAttribute('class'); changed = true; } continue; }
      changed = setIfDifferent(parsed, 'class', cls) || changed;
      continue;
    }
    const value = fastValue(a.name, textName(a.name, a.value));
    if (a.name === 'xlink:href' || (a.namespaceURI && a.namespaceURI.endsWith('xlink'))) {
      if (parsed.getAttributeNS(a.namespaceURI, a.localName) !== value) {
        parsed.setAttributeNS(a.namespaceURI, a.name, value);
        changed = true;
      }
      continue;
    }
    changed = setIfDifferent(parsed, a.name, value) || changed;
  }
  return changed;
}

// The root's view and paper record; its width and height by the one rule of
// every write (the paper at the preview width), never the size the preview
// showed it at.
function setRootView(edit, parsedRoot) {
  const paper = Features.call('SvgEditor.paperRootOptions', edit, null);
  for (const name of ['width', 'height']) if (paper && paper[name] !== undefined) setIfDifferent(parsedRoot, name, String(paper[name]));
  setIfDifferent(parsedRoot, 'data-paper-zoom', String(edit.zoom || 100));
  setIfDifferent(parsedRoot, 'data-paper-offx', String(edit.offX || 0));
  setIfDifferent(parsedRoot, 'data-paper-offy', String(edit.offY || 0));
  if (Number.isFinite(edit.baseWidth)) setIfDifferent(parsedRoot, 'data-paper-width', String(Math.round(edit.baseWidth)));
  if (Number.isFinite(edit.baseHeight)) setIfDifferent(parsedRoot, 'data-paper-height', String(Math.round(edit.baseHeight)));
}

function restoreImages(edit, parsedRoot, liveRoot) {
  let changed = false;
  for (const img of Array.from(parsedRoot.getElementsByTagName('image'))) {
    const id = img.getAttribute('id');
    const sync = img.getAttribute('data-sync-id');
    const liveImg = Array.from(liveRoot.querySelectorAll('image')).find((el) =>
      (id && el.getAttribute('id') === id) || (sync && el.getAttribute('data-sync-id') === sync));
    const address = imageBackup(edit.svgIndex, id) || imageBackup(edit.svgIndex, sync)
      || img.getAttribute('data-original-href-backup') || (liveImg && liveImg.getAttribute('data-original-href-backup'));
    const href = img.getAttribute('xlink:href') || img.getAttributeNS(XLINK_NS, 'href');
    const own = img.getAttribute('href');
    if (address && (href === null || href === '' || href === 'null') && !own) {
      img.setAttributeNS(XLINK_NS, 'xlink:href', address);
      changed = true;
    }
  }
  return changed;
}

// A stored root may leave out the SVG namespace, which the preview supplies.
function withNamespace(body) {
  const root = /<svg\b[^>]*>/i.exec(body);
  return root && !/\sxmlns\s*=/.test(root[0]) ? body.replace(/<svg\b/i, '<svg xmlns="' + SVG_NS + '"') : body;
}

// The written block for `ids`, or null when the path cannot take the change
// (missing element, changed tag, block that does not parse); `false` when
// nothing changed.
function fastBlock(edit, ids, text) {
  const info = getSvgBlockInfo(text, edit.svgIndex);
  if (!info) return null;
  rememberBlockImages(edit.svgIndex, info.content, false);
  const doc = new DOMParser().parseFromString(withNamespace(info.body), 'image/svg+xml');
  if (doc.getElementsByTagName('parsererror').length) return null;
  const parsedRoot = doc.documentElement;
  const liveRoot = edit.draw.node;
  if (!parsedRoot || parsedRoot.namespaceURI !== SVG_NS || parsedRoot.localName !== 'svg') return null;
  let changed = false;
  for (const id of ids) {
    const [live, parsed] = pairFor(liveRoot, parsedRoot, id);
    if (!live || !parsed || live.localName.toLowerCase() !== parsed.localName.toLowerCase()) {
      console.log('[applyPartialSvgSync] Element not found in editor or live DOM for ID: ' + id, 'Fallbacking to full sync.');
      return null;
    }
    changed = copyAttributes(live, parsed, id === ROOT_ID) || changed;
    if (id === ROOT_ID) { setRootView(edit, parsed); changed = true; }
  }
  changed = restoreImages(edit, parsedRoot, liveRoot) || changed;
  if (!changed) return false;
  // Every write gives the root its paper record and size, as the full write does.
  setRootView(edit, parsedRoot);
  const body = formatSVGCode(serializeLiveSvgNode(parsedRoot, true, null, edit.svgIndex));
  return { info, text: keptBlock(text, info, body, edit.svgIndex) };
}

Features.extend('SvgEditor', { fastBlock });
})();
