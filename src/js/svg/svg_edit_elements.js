// The open drawing edit as the selection files read it: whether an edit is
// open (`isSVGEditing`), its record `currentEditingSVG` and the canvas root,
// and an element of the drawing in its three forms: the DOM node, the drawing
// library's wrapper (`window.SVG`) and the shape object remembered on it. The
// shape adoption, the selection and its refresh (svg_shape_adoption.js,
// svg_selection.js, svg_selection_refresh.js) take these from `SvgEditor`.

(function () {
'use strict';

const ANIMATION_WRAPPER = /anim-wrapper-|anim-motion-shift/;

const editRecord = () => window.currentEditingSVG || null;

function wrap(node) {
  const lib = window.SVG;
  return lib && node ? lib(node) : null;
}

function nodeOf(el) {
  if (!el) return null;
  if (el.node) return el.node;
  return el.nodeType === 1 ? el : null;
}

function asWrapper(el) {
  if (!el) return null;
  return el.node ? el : wrap(el);
}

// The shape object remembered for a node, without adopting the node.
function shapeOfNode(node) {
  const inst = node && node.instance;
  return inst && typeof inst.remember === 'function' ? inst.remember('_shapeInstance') || null : null;
}

function tagOf(node) {
  return node && node.localName ? node.localName : '';
}

function classText(node) {
  return (node && node.getAttribute && node.getAttribute('class')) || '';
}

// The canvas root: the edit record's adopted drawing (the container also
// holds toolbars with icons of their own).
function rootNodeOf(edit) {
  return edit && edit.draw ? nodeOf(edit.draw) : null;
}

function warn(tag, err) {
  console.warn('[' + tag + ']', err);
}

function isSVGEditing() {
  return !!window.currentEditingSVG;
}

Features.provide({ isSVGEditing });
Features.extend('SvgEditor', { shapeOfNode, openEditRecord: editRecord, wrapNode: wrap, elementNode: nodeOf,
  elementWrapper: asWrapper, elementTag: tagOf, elementClass: classText, canvasRootOf: rootNodeOf, warnTagged: warn,
  ANIMATION_WRAPPER });
})();
