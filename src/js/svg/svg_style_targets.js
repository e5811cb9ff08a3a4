// Which elements a style toolbar changes and reads. `styleTargets(record)`:
// for each selected element of the open edit, a text is skipped, a group is
// not changed itself but its direct children are (all but texts, hit areas
// and selection handles), any other element is its own target.
// `readingTarget(record)`: the element whose style the toolbars show (the
// first selected element, for a group its first child that is neither a text
// nor a hit area). `isOpenPath(node)`: whether a preset paints it with no
// fill. `inlineStyleValue(node, name)` reads and `setInlineStyle(node, name,
// value)` writes one inline property as the style text holds it.

(function () {
'use strict';

const { ATTR, CLASS, TRUE } = SvgKit;

const nodeOf = (el) => (el && el.node && el.node.nodeType === 1 ? el.node : (el && el.nodeType === 1 ? el : null));
const tagOf = (node) => String((node && node.localName) || '').toLowerCase();
const has = (node, cls) => !!(node.classList && node.classList.contains(cls));

function selectedNodes(record) {
  const rec = record || window.currentEditingSVG;
  if (!rec || !rec.selectedElements) return [];
  // The canvas proxy (the paper selected) is the editor's own: never styled.
  return Array.from(rec.selectedElements, nodeOf).filter((n) => n && !has(n, CLASS.canvasProxy));
}

function styleTargets(record) {
  const out = [];
  const add = (n) => { if (!out.includes(n)) out.push(n); };
  for (const node of selectedNodes(record)) {
    const tag = tagOf(node);
    if (tag === 'text') continue;
    if (tag !== 'g') { add(node); continue; }
    for (const child of node.children) {
      if (tagOf(child) === 'text' || has(child, CLASS.hitArea) || has(child, CLASS.selectHandle)) continue;
      add(child);
    }
  }
  return out;
}

// The arrow markers follow every changed line: a group's children but texts
// and hit areas, or the element itself.
function markerTargets(record) {
  const out = [];
  for (const node of selectedNodes(record)) {
    if (tagOf(node) !== 'g') { out.push(node); continue; }
    for (const child of node.children) {
      if (tagOf(child) !== 'text' && !has(child, CLASS.hitArea)) out.push(child);
    }
  }
  return out;
}

function readingTarget(record) {
  const first = selectedNodes(record)[0];
  if (!first) return null;
  if (tagOf(first) !== 'g') return first;
  const child = Array.from(first.children).find((c) => tagOf(c) !== 'text' && !has(c, CLASS.hitArea));
  return child || first;
}

function isOpenPath(node) {
  if (node.getAttribute(ATTR.polyClosed) === TRUE) return false;
  const tag = tagOf(node);
  if (tag === 'line' || tag === 'polyline') return true;
  if (tag !== 'path') return false;
  const d = node.getAttribute('d') || '';
  return !/[Zz]$/.test(d);
}

// The declarations of the style text, split at the semicolons that stand
// outside brackets and quotes (a data URL keeps its own).
function declarations(node) {
  const text = String(node.getAttribute('style') || '');
  const parts = [];
  let depth = 0;
  let quote = '';
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quote) { if (c === quote) quote = ''; } else if (c === '"' || c === "'") quote = c;
    else if (c === '(') depth++;
    else if (c === ')') depth = Math.max(0, depth - 1);
    else if (c === ';' && depth === 0) { parts.push(text.slice(start, i)); start = i + 1; }
  }
  parts.push(text.slice(start));
  return parts.map((d) => d.trim()).filter((d) => d.includes(':'))
    .map((d) => [d.slice(0, d.indexOf(':')).trim().toLowerCase(), d.slice(d.indexOf(':') + 1).trim()]);
}

// The inline value of a property as its style text holds it ('' when none).
function inlineStyleValue(node, name) {
  const found = declarations(node).filter(([k]) => k === name).pop();
  return found ? found[1].replace(/\s*!important$/i, '') : '';
}

// The property is written into the style text as given (a colour keeps its
// "#RRGGBBAA" form; the engine's style object would rewrite it as rgba()).
function setInlineStyle(node, name, value) {
  const rest = declarations(node).filter(([k]) => k !== name).map(([k, v]) => k + ': ' + v);
  if (value !== null && value !== undefined && String(value).trim() !== '') rest.push(name + ': ' + String(value).trim());
  if (rest.length) node.setAttribute('style', rest.join('; ') + ';');
  else node.removeAttribute('style');
}

function refreshMarkers(nodes) {
  for (const node of nodes) Features.call('SVGToolbar.updateArrowMarkers', node);
}

Features.extend('SvgKit', { styleTargets, markerTargets, readingTarget, isOpenPath, inlineStyleValue, setInlineStyle,
  refreshMarkers });
})();
