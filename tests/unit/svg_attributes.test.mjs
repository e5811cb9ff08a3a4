// The drawing attribute catalogue: which wrapper class each element kind
// gets (the choice order matters: an orthogonal kind wins over the tag, a
// block-arrow kind counts only on a path), block-arrow parameters read with
// the defaults of their kind whatever is wrong with the stored value, and the
// clamps of resizes and parameter markers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const { SvgKit } = loadPageScripts(['js/svg/svg_attributes.js']);

// A stand-in for an element: tag, attributes, classes.
function node(tag, attrs = {}, classes = []) {
  return {
    tagName: tag.toUpperCase(),
    getAttribute: (n) => (n in attrs ? attrs[n] : null),
    classList: { contains: (c) => classes.includes(c) },
  };
}

test('each element is driven by the wrapper class its tag and kind call for', () => {
  const cases = [
    [node('rect', {}, ['svg-canvas-proxy']), 'CanvasShape'],
    [node('path', { 'data-tool-id': 'orthogonal_line' }, ['svg-canvas-proxy']), 'CanvasShape'],
    [node('path', { 'data-tool-id': 'orthogonal_line' }), 'OrthogonalShape'],
    [node('polyline', { 'data-tool-id': 'orthogonal_line' }), 'OrthogonalShape'],
    [node('path', { 'data-tool-id': 'curved_both_arrow' }), 'ArrowShape'],
    [node('path', { 'data-tool-id': 'straight_arrow' }), 'ArrowShape'],
    [node('g', { 'data-tool-id': 'uturn_arrow' }), 'StandardShape'],
    [node('polyline', { 'data-tool-id': 'freehand' }), 'PolylineShape'],
    [node('line'), 'PolylineShape'],
    [node('path', { 'data-tool-id': 'airbrush' }), 'PolylineShape'],
    [node('path', { 'data-tool-id': 'polyline_arrow' }), 'PolylineShape'],
    [node('path'), 'StandardShape'],
    [node('path', { 'data-tool-id': 'bubble' }), 'StandardShape'],
    [node('rect', { 'data-tool-id': 'line' }), 'StandardShape'],
    [node('g', { 'data-tool-id': 'shape-text-group' }), 'StandardShape'],
  ];
  for (const [el, want] of cases) {
    assert.equal(SvgKit.wrapperClassName(el), want, `${el.tagName} ${el.getAttribute('data-tool-id')}`);
  }
});

test('block-arrow parameters fall back to the defaults of their kind', () => {
  const straight = { len: 120, shaftW: 20, headW: 40, headL: 40 };
  const curved = { shaftW: 20, headW: 40, headL: 40, legH: 80, legV: 80, radius: 20 };
  const uturn = { shaftW: 20, headW: 40, headL: 40, legH1: 80, legH2: 80, uWidth: 60, radius: 20 };
  const cases = [
    ['straight_arrow', {}, straight],
    ['straight_both_arrow', { 'data-arrow-len': '', 'data-arrow-shaftW': 'wide' }, straight],
    ['straight_arrow', { 'data-arrow-len': '  ', 'data-arrow-headW': 'NaN', 'data-arrow-headL': 'Infinity' }, straight],
    ['straight_arrow', { 'data-arrow-len': '75.5', 'data-arrow-legH': '3' }, { ...straight, len: 75.5 }],
    ['curved_both_arrow', { 'data-arrow-radius': '0' }, { ...curved, radius: 0 }],
    ['uturn_arrow', { 'data-arrow-uWidth': '12px' }, uturn],
  ];
  for (const [kind, attrs, want] of cases) {
    assert.deepEqual({ ...SvgKit.readArrowParams(node('path', attrs), kind) }, want, `${kind} ${JSON.stringify(attrs)}`);
  }
  assert.equal(SvgKit.readArrowParams(node('path'), 'rect'), null);
});

test('resizes and parameter markers keep block arrows drawable', () => {
  const resize = [
    ['straight_arrow', { len: 5, shaftW: 1, headW: 3, headL: 1 }, { len: 20, shaftW: 4, headW: 8, headL: 1 }],
    ['curved_arrow', { legH: 5, legV: 50, shaftW: 1, headW: 1, radius: 1 }, { legH: 20, legV: 50, shaftW: 1, headW: 1, radius: 1 }],
    ['uturn_both_arrow', { uWidth: 1, legH1: 1, legH2: 30 }, { uWidth: 20, legH1: 20, legH2: 30 }],
  ];
  for (const [kind, params, want] of resize) {
    assert.deepEqual({ ...SvgKit.clampArrowResize(kind, params) }, want, kind);
  }
  const markers = [
    [{ len: 0, shaftW: 30, headW: 20, headL: -4 }, { len: 2, shaftW: 18, headW: 20, headL: 2 }],
    [{ shaftW: 0, headW: 0 }, { shaftW: 2, headW: 4 }],
    [{ shaftW: 10, headW: 40, uWidth: 15 }, { shaftW: 10, headW: 40, uWidth: 22 }],
    [{ shaftW: NaN, headW: 40 }, { shaftW: 2, headW: 40 }],
  ];
  for (const [params, want] of markers) {
    assert.deepEqual({ ...SvgKit.clampArrowMarkers(params) }, want, JSON.stringify(params));
  }
});
