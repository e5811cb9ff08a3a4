// Plain 2D matrices (a, b, c, d, e, f) of drawing elements: a point (x, y)
// maps to (a·x + c·y + e, b·x + d·y + f). Reading an element's own
// transform, products, rotations about a point, boxes through a matrix, and
// the tests the transform bake asks (identity, rotated, not plain geometry).

(function () {
'use strict';

const IDENTITY = Object.freeze({ a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 });

const matrix = (a, b, c, d, e, f) => ({ a, b, c, d, e, f });
const fromAny = (m) => matrix(m.a, m.b, m.c, m.d, m.e, m.f);

// The product m × n (n applied first).
function multiply(m, n) {
  return matrix(
    m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,
    m.a * n.c + m.c * n.d, m.b * n.c + m.d * n.d,
    m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f,
  );
}

const translate = (x, y) => matrix(1, 0, 0, 1, x, y);
const scaleAbout = (sx, sy, cx, cy) => matrix(sx, 0, 0, sy, cx - sx * cx, cy - sy * cy);

function rotateAbout(deg, cx, cy) {
  const r = (deg * Math.PI) / 180;
  const cos = Math.cos(r); const sin = Math.sin(r);
  return multiply(translate(cx, cy), multiply(matrix(cos, sin, -sin, cos, 0, 0), translate(-cx, -cy)));
}

const apply = (m, x, y) => ({ x: m.a * x + m.c * y + m.e, y: m.b * x + m.d * y + m.f });

function transformBox(m, box) {
  const pts = [[box.x, box.y], [box.x + box.width, box.y], [box.x, box.y + box.height], [box.x + box.width, box.y + box.height]]
    .map(([x, y]) => apply(m, x, y));
  const xs = pts.map((p) => p.x); const ys = pts.map((p) => p.y);
  const x = Math.min(...xs); const y = Math.min(...ys);
  return { x, y, width: Math.max(...xs) - x, height: Math.max(...ys) - y };
}

const isIdentity = (m) => m.a === 1 && m.b === 0 && m.c === 0 && m.d === 1 && m.e === 0 && m.f === 0;
const isRotated = (m) => Math.abs(m.b) > 0.01 || Math.abs(m.c) > 0.01;
const isComplex = (m) => Math.abs(m.b) > 0.0001 || Math.abs(m.c) > 0.0001 || m.a < -0.0001 || m.d < -0.0001;
const angleOf = (m) => (Math.atan2(m.b, m.a) * 180) / Math.PI;

// The element's own transform attribute as one matrix (identity without one).
function ownMatrix(node) {
  const list = node && node.transform && node.transform.baseVal;
  const item = list && list.numberOfItems ? list.consolidate() : null;
  return item ? fromAny(item.matrix) : { ...IDENTITY };
}

const matrixText = (m) => `matrix(${[m.a, m.b, m.c, m.d, m.e, m.f].join(',')})`;

Features.extend('SvgKit', {
  Matrix: Object.freeze({
    IDENTITY, matrix, fromAny, multiply, translate, scaleAbout, rotateAbout, apply, transformBox,
    isIdentity, isRotated, isComplex, angleOf, ownMatrix, matrixText,
  }),
});
})();
