// `wrapShape`: the wrapper a drawing element calls for (the choice of the
// attribute catalogue's `wrapperClassName`), made but not yet initialised;
// the caller runs `init` next.

(function () {
'use strict';

const CLASSES = {
  SvgShape: () => Features.get('SvgShape'),
  CanvasShape: () => Features.get('CanvasShape'),
  OrthogonalShape: () => Features.get('OrthogonalShape'),
  ArrowShape: () => SvgKit.ArrowShape,
  PolylineShape: () => Features.get('PolylineShape'),
  StandardShape: () => Features.get('StandardShape'),
};

function wrapShape(el) {
  const Shape = CLASSES[SvgKit.wrapperClassName(el.node)]();
  return new Shape(el);
}

Features.provide({ wrapShape });
})();
