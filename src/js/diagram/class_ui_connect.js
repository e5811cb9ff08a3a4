// The class diagram editor's connection handles and the connection drag: four
// triangles around each selected class; a press on one starts a rubber line
// that snaps to the class under the pointer, or to the nearest other class
// within 36 px, and a release on such a class appends one relation line
// (ClassKit, on the block found again then) with the toolbar's relation type.
// One drag runs on the page at a time; the document's listeners exist only
// while it runs.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['classOverlay', 'classSvgEl', 'classDrawingOf', 'classGroups', 'classIdOf',
  'localBox', 'localPoint', 'writeClassEdit']);
const K = Features.lazy('ClassKit', ['connectClasses']);

const S = 10;
const O = 6;
const T = S * 1.6;
const SNAP_PX = 36;
const PURPLE = '#7c3aed';

let drag = null; // the running connection drag

// The four handles of a class whose client rectangle is `rect`.
function drawClassHandles(wrapper, name, rect, onStart) {
  const overlay = D.classOverlay(wrapper);
  const b = D.localBox(wrapper, rect);
  const { cx, cy } = b;
  const handles = [
    ['top', [[cx, b.top - O - T], [cx - S, b.top - O], [cx + S, b.top - O]], [cx, b.top - O - T / 2]],
    ['bottom', [[cx, b.bottom + O + T], [cx - S, b.bottom + O], [cx + S, b.bottom + O]], [cx, b.bottom + O + T / 2]],
    ['left', [[b.left - O - T, cy], [b.left - O, cy - S], [b.left - O, cy + S]], [b.left - O - T / 2, cy]],
    ['right', [[b.right + O + T, cy], [b.right + O, cy - S], [b.right + O, cy + S]], [b.right + O + T / 2, cy]],
  ];
  for (const [dir, points, start] of handles) {
    const handle = D.classSvgEl('polygon', { class: 'mermaid-class-connect-handle', points: points.map((p) => p.join(',')).join(' '),
      fill: PURPLE, opacity: 0.75, 'data-dir': dir, 'data-node-id': name, 'data-start-cx': start[0], 'data-start-cy': start[1] });
    handle.style.pointerEvents = 'all';
    handle.style.cursor = 'crosshair';
    handle.addEventListener('mousedown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      e.stopPropagation();
      startConnection(wrapper, name, { x: start[0], y: start[1] }, onStart);
    });
    overlay.appendChild(handle);
  }
}

// Distance from a client point to a client rectangle (0 inside).
function distance(p, r) {
  const dx = Math.max(r.left - p.x, 0, p.x - r.right);
  const dy = Math.max(r.top - p.y, 0, p.y - r.bottom);
  return Math.hypot(dx, dy);
}

const holds = (r, p) => p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;

// The class the pointer snaps to: the first other class holding it, else the
// nearest other class within the snap distance.
function snapTarget(candidates, source, p) {
  const others = candidates.filter((c) => c.name !== source);
  const inside = others.find((c) => holds(c.rect, p));
  if (inside) return inside;
  let best = null;
  let bestDistance = SNAP_PX;
  for (const c of others) {
    const d = distance(p, c.rect);
    if (d < bestDistance) { best = c; bestDistance = d; }
  }
  return best;
}

function collectClasses(wrapper) {
  return D.classGroups(D.classDrawingOf(wrapper)).map((group) => ({ group, name: D.classIdOf(group), rect: group.getBoundingClientRect() }))
    .filter((c) => c.name && (c.rect.width > 0 || c.rect.height > 0));
}

// hooks.onEnd(wrapper, connected): the editor redraws its marks.
function startConnection(wrapper, source, start, hooks) {
  if (drag) return;
  const line = D.classSvgEl('line', { class: 'mermaid-class-connect-line', x1: start.x, y1: start.y, x2: start.x, y2: start.y,
    stroke: PURPLE, 'stroke-width': 2, 'stroke-dasharray': '6,3', 'marker-end': 'url(#mi-class-arrow)' });
  D.classOverlay(wrapper).appendChild(line);
  const gesture = {
    wrapper, source, line, target: null, candidates: collectClasses(wrapper),
    move(e) {
      e.preventDefault();
      const p = { x: e.clientX, y: e.clientY };
      gesture.target = snapTarget(gesture.candidates, source, p);
      const end = gesture.target
        ? D.localBox(wrapper, gesture.target.rect)
        : (() => { const q = D.localPoint(wrapper, p.x, p.y); return { cx: q.x, cy: q.y }; })();
      line.setAttribute('x2', end.cx);
      line.setAttribute('y2', end.cy);
    },
    up() {
      const target = gesture.target;
      gesture.cancel();
      // (the edit mode may have ended while the button was held)
      const connected = !!target && target.name !== source && wrapper.classList.contains('mermaid-class-edit-mode');
      if (connected) connect(wrapper, source, target.name);
      if (hooks && hooks.onEnd) hooks.onEnd(wrapper, connected);
    },
    cancel() {
      document.removeEventListener('mousemove', gesture.move, true);
      document.removeEventListener('mouseup', gesture.up, true);
      line.remove();
      if (drag === gesture) drag = null;
    },
  };
  drag = gesture;
  document.addEventListener('mousemove', gesture.move, true);
  document.addEventListener('mouseup', gesture.up, true);
}

function connect(wrapper, from, to) {
  const toolbar = Features.get('activeMermaidClassToolbar');
  const type = toolbar && typeof toolbar.getSelectedRelationType === 'function' ? toolbar.getSelectedRelationType() : '-->';
  return D.writeClassEdit(wrapper, (range) => K.connectClasses(range, from, to, type || '-->'));
}

Features.extend('DiagramKit', { drawClassHandles });
})();
