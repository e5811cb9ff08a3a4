// The geometry of the boolean path operations on the vector library (loaded
// on first use through `Features.library('vectorPaths')`): one workspace on a
// detached canvas that is never drawn, the fold of shapes back to front
// (union, subtract, intersect, exclude), the regions of a divide with the
// input each region comes from, and the clip outline of an image in the
// image's own coordinates. Elements come in as DOM nodes (or their wrappers)
// already in back-to-front order; only path data text comes out, and the
// workspace is empty again after every call.

(function () {
'use strict';

const { Matrix, convertToPathData, matrixToRoot } = SvgKit;
const { elementNode: nodeOf } = SvgEditor;

const SVG_NS = 'http://www.w3.org/2000/svg';
const WORKSPACE = 10000;
const OPS = { union: 'unite', subtract: 'subtract', intersect: 'intersect', exclude: 'exclude' };
const MIN_AREA = 0.0001;
const SOURCE_COVER = 0.95;
const TAG = '[SVGPathOps]';

let scope = null;
let _paperInitialized = false;

// Sets the library up on its detached canvas the first time, later empties
// its project; the library, or null when it is not on the page.
function _initPaper() {
  const lib = window.paper;
  if (!lib || typeof lib.setup !== 'function') return null;
  try {
    if (!_paperInitialized) {
      const canvas = document.createElement('canvas');
      // one pixel per unit whatever the screen; the view never draws
      canvas.setAttribute('hidpi', 'off');
      canvas.width = WORKSPACE;
      canvas.height = WORKSPACE;
      lib.setup(canvas);
      scope = lib;
      _paperInitialized = true;
    } else {
      scope.project.activate();
      scope.project.clear();
    }
    scope.view.autoUpdate = false;
    try { scope.view.viewSize = new scope.Size(WORKSPACE, WORKSPACE); } catch (_) { /* the size stays */ }
    return scope;
  } catch (err) {
    console.error(TAG + ' the path geometry could not be set up:', err);
    return null;
  }
}

function clearProject() {
  try { if (scope && scope.project) scope.project.clear(); } catch (_) { /* nothing left to clear */ }
}

// The drawing root the element belongs to (the open edit's, else its own svg).
function rootOf(node) {
  const rec = window.currentEditingSVG;
  const root = rec && rec.draw ? nodeOf(rec.draw) : null;
  if (root && root.contains(node)) return root;
  let top = node.ownerSVGElement;
  while (top && top.ownerSVGElement) top = top.ownerSVGElement;
  return top;
}

// The element's matrix to the drawing root's user space: its own transform
// and those of its ancestors below the root.
function _getElementToSVGMatrix(el) {
  const node = nodeOf(el);
  return Matrix.fromAny(matrixToRoot(node, rootOf(node)));
}

// The matrix from `node`'s coordinates (its own transform included) into the
// user space of `space` (an element, whose own transform counts as well).
function matrixInto(node, space) {
  const toRoot = matrixToRoot(node, rootOf(node));
  if (!space) return Matrix.fromAny(toRoot);
  const spaceToRoot = matrixToRoot(space, rootOf(space));
  return Matrix.fromAny(spaceToRoot.inverse().multiply(toRoot));
}

function fillRuleOf(node) {
  try { return getComputedStyle(node).fillRule === 'evenodd' ? 'evenodd' : 'nonzero'; } catch (_) { return 'nonzero'; }
}

// One path item of the workspace from path data (null without geometry).
function importData(d, fillRule = 'nonzero') {
  if (!d || !String(d).trim()) return null;
  const path = document.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', d);
  path.setAttribute('fill-rule', fillRule);
  const item = scope.project.importSVG(new XMLSerializer().serializeToString(path));
  return item && typeof item.unite === 'function' ? item : null;
}

// The element's geometry as a workspace item in the user space of `space`.
function importElement(node, space) {
  return importData(convertToPathData(node, matrixInto(node, space)), fillRuleOf(node));
}

const dataOf = (item) => (item && !item.isEmpty() ? String(item.pathData || '').trim() : '');

// Folds the items back to front with the operation; the result item or null.
function fold(items, op) {
  let result = items[0];
  for (let i = 1; i < items.length; i++) {
    const next = result[OPS[op]](items[i]);
    if (!next) return null;
    if (result !== items[0]) result.remove();
    items[i].remove();
    result = next;
  }
  return result;
}

// The parent whose coordinates the results of the inputs are given in.
function targetSpace(nodes) {
  const parent = nodes[0] && nodes[0].parentNode;
  return parent && parent.nodeType === 1 && typeof parent.getAttribute === 'function' ? parent : null;
}

// The inputs as workspace items in `space`, each with its index among the inputs.
function importAll(nodes, space) {
  const out = [];
  nodes.forEach((node, index) => {
    try {
      const item = importElement(node, space);
      if (item) out.push({ item, index });
    } catch (err) {
      console.warn(TAG + ' an input is left out:', err);
    }
  });
  return out;
}

// The operation ("union", "subtract", "intersect" or "exclude") folded over
// the inputs back to front, in the first input's parent's coordinates: path
// data, empty when there is no result.
function _performBoolean(elements, op) {
  const nodes = Array.from(elements || [], nodeOf).filter(Boolean);
  if (nodes.length < 2 || !OPS[op] || !_initPaper()) return '';
  const space = targetSpace(nodes);
  if (!space) return '';
  try {
    const items = importAll(nodes, space).map((e) => e.item);
    if (items.length < 2) return '';
    return dataOf(fold(items, op));
  } catch (err) {
    console.error(TAG + ' ' + op + ' failed:', err);
    return '';
  } finally {
    clearProject();
  }
}

// ---- connected regions ---------------------------------------------------------

// The item with its contours made disjoint and oriented by its fill rule
// (outlines one way, holes the other); the item itself when that fails.
function resolved(item) {
  try {
    const nonZero = item.fillRule !== 'evenodd';
    return item.resolveCrossings().reorient(nonZero, true);
  } catch (_) {
    return item;
  }
}

// The item cut into its connected regions: each outline with the holes that
// lie directly inside it (a ring stays one region). New items, in the order
// of their outlines.
function regionsOf(item) {
  if (!item || item.isEmpty()) return [];
  const whole = resolved(item);
  const contours = (whole.className === 'CompoundPath' ? whole.children.slice() : [whole])
    .filter((c) => !c.isEmpty() && Math.abs(c.area) > 0);
  const size = contours.map((c) => Math.abs(c.area));
  // the contours around each one: its depth, and for a hole its outline
  const around = contours.map((c, i) => {
    const at = c.interiorPoint;
    return contours.map((_, j) => j).filter((j) => j !== i && size[j] > size[i] && contours[j].contains(at));
  });
  const depth = around.map((list) => list.length);
  const owner = around.map((list, i) => {
    if (depth[i] % 2 === 0) return -1;
    const outlines = list.filter((j) => depth[j] === depth[i] - 1);
    return outlines.length ? outlines.reduce((a, b) => (size[b] < size[a] ? b : a)) : -1;
  });
  const regions = [];
  contours.forEach((c, i) => {
    if (owner[i] >= 0) return;
    const parts = [c, ...contours.filter((_, j) => owner[j] === i)].map((p) => p.clone({ insert: false }));
    regions.push(parts.length === 1 ? parts[0] : new scope.CompoundPath({ children: parts, fillRule: 'evenodd', insert: false }));
  });
  return regions;
}

const tryOp = (a, op, b) => { try { return a[op](b); } catch (_) { return null; } };

// The input a region takes its look from: the front-most that covers more
// than 95 % of it, else the one that covers most (the front-most among
// equals), else the back-most.
function sourceOf(region, imported) {
  const area = Math.abs(region.area);
  if (!(area > MIN_AREA)) return 0;
  let best = 0;
  let bestCover = -1;
  for (let k = imported.length - 1; k >= 0; k--) {
    const common = tryOp(region, 'intersect', imported[k].item);
    if (!common || common.isEmpty()) continue;
    const cover = Math.abs(common.area) / area;
    common.remove();
    if (cover > SOURCE_COVER) return imported[k].index;
    if (cover > bestCover) { best = imported[k].index; bestCover = cover; }
  }
  return best;
}

// The pieces of every overlap of the inputs, back to front: [{ d, source }]
// with the index of the input each piece takes its look from. Every piece is
// one connected region with its own holes.
function _performBooleanDivide(elements) {
  const nodes = Array.from(elements || [], nodeOf).filter(Boolean);
  if (nodes.length < 2 || !_initPaper()) return [];
  const space = targetSpace(nodes);
  if (!space) return [];
  try {
    const imported = importAll(nodes, space);
    if (imported.length < 2) return [];
    let regions = regionsOf(imported[0].item);
    try {
      for (let n = 1; n < imported.length; n++) {
        let cutter = imported[n].item.clone({ insert: false });
        const next = [];
        for (let i = 0; i < regions.length; i++) {
          const region = regions[i];
          const outside = cutter ? tryOp(region, 'subtract', cutter) : null;
          const common = cutter ? tryOp(region, 'intersect', cutter) : null;
          if (outside && common) next.push(...regionsOf(outside), ...regionsOf(common));
          else next.push(region.clone({ insert: false }));
          if (!cutter) continue;
          const left = tryOp(cutter, 'subtract', region);
          if (!left || !dataOf(left)) {
            cutter = null;
            next.push(...regions.slice(i + 1));
            break;
          }
          cutter = left;
        }
        if (cutter) next.push(...regionsOf(cutter));
        regions = next;
      }
    } catch (err) {
      console.error(TAG + ' divide stopped early:', err);
    }
    return regions.map((r) => ({ d: dataOf(r), region: r }))
      .filter((r) => r.d)
      .map((r) => ({ d: r.d, source: sourceOf(r.region, imported) }));
  } catch (err) {
    console.error(TAG + ' divide failed:', err);
    return [];
  } finally {
    clearProject();
  }
}

// ---- clips of images -------------------------------------------------------------

// The element's outline in the drawing root's user space, or, given `space`,
// in that element's own user space; empty on any failure.
function _getPathDataInParentSpace(el, space = null) {
  const node = nodeOf(el);
  if (!node || !_initPaper()) return '';
  try {
    return dataOf(importElement(node, space));
  } catch (err) {
    console.warn(TAG + ' no outline:', err);
    return '';
  } finally {
    clearProject();
  }
}

// The clip outline of an image in its own user space (where a clip path with
// user-space units is read): the union of the shapes.
function imageClipData(image, shapes) {
  const img = nodeOf(image);
  const nodes = Array.from(shapes || [], nodeOf).filter(Boolean);
  if (!img || !nodes.length) return '';
  if (nodes.length === 1) return _getPathDataInParentSpace(nodes[0], img);
  if (!_initPaper()) return '';
  try {
    const items = nodes.map((n) => importElement(n, img)).filter(Boolean);
    if (!items.length) return '';
    return dataOf(items.length === 1 ? items[0] : fold(items, 'union'));
  } catch (err) {
    console.error(TAG + ' the clip failed:', err);
    return '';
  } finally {
    clearProject();
  }
}

const lengthOf = (node, name) => {
  const v = parseFloat(node.getAttribute(name));
  return Number.isFinite(v) ? v : 0;
};

// The image's rectangle minus the shapes, in the image's own user space;
// empty on any failure.
function _computeSubtractFromRect(image, shapes) {
  const img = nodeOf(image);
  const nodes = Array.from(shapes || [], nodeOf).filter(Boolean);
  if (!img || !_initPaper()) return '';
  try {
    const x = lengthOf(img, 'x'); const y = lengthOf(img, 'y');
    const w = lengthOf(img, 'width'); const h = lengthOf(img, 'height');
    let result = importData(`M ${x},${y} H ${x + w} V ${y + h} H ${x} Z`);
    for (const node of nodes) {
      const cutter = importElement(node, img);
      if (!cutter) continue;
      const next = result.subtract(cutter);
      if (!next) return '';
      result.remove();
      cutter.remove();
      result = next;
    }
    return dataOf(result);
  } catch (err) {
    console.error(TAG + ' the clip failed:', err);
    return '';
  } finally {
    clearProject();
  }
}

Features.extend('SVGPathOps', {
  _initPaper, _performBoolean, _performBooleanDivide, _getPathDataInParentSpace, _getElementToSVGMatrix,
  _computeSubtractFromRect, _imageClipData: imageClipData,
});
})();
