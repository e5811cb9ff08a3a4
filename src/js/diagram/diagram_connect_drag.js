// The connection handles and the connection drag shared by the class and ER
// diagram editors: `connectionDrag(kit)` gives `drawHandles(wrapper, name,
// rect, hooks)`, four triangles around a selected node whose client box is
// `rect`; a press on one starts a rubber line that snaps to the node under the
// pointer, or to the nearest other node whose box is closer than 36 px, and a
// release on such a node hands both names to the editor's `connect`. One drag
// of an editor runs at a time (`cancel`, `running`); the document's listeners
// exist only while it runs. The editor hands in its overlay, its element
// maker, its class prefix and arrow marker, its nodes and its write.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['localBox', 'localPoint']);

const S = 10;
const O = 6;
const T = S * 1.6;
const SNAP_PX = 36;
const PURPLE = '#7c3aed';

// Distance from a client point to a client box (0 inside).
function distance(p, r) {
  const dx = Math.max(r.left - p.x, 0, p.x - r.right);
  const dy = Math.max(r.top - p.y, 0, p.y - r.bottom);
  return Math.hypot(dx, dy);
}

const holds = (r, p) => p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;

// The node the pointer snaps to: the first other node holding it, else the
// nearest other node closer than the snap distance (the first on a tie).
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

// kit: { overlay(wrapper), svgEl(tag, attrs), prefix (e.g. 'mermaid-class'), marker (the line's marker-end),
// candidates(wrapper) ([{ name, rect }] of the drawing's nodes), canConnect(wrapper) (checked at the release),
// connect(wrapper, from, to) }
function connectionDrag(kit) {
  let drag = null; // the running drag

  // hooks.onEnd(wrapper, connected): the editor redraws its marks.
  function drawHandles(wrapper, name, rect, hooks) {
    const overlay = kit.overlay(wrapper);
    const b = D.localBox(wrapper, rect);
    const { cx, cy } = b;
    const handles = [
      ['top', [[cx, b.top - O - T], [cx - S, b.top - O], [cx + S, b.top - O]], [cx, b.top - O - T / 2]],
      ['bottom', [[cx, b.bottom + O + T], [cx - S, b.bottom + O], [cx + S, b.bottom + O]], [cx, b.bottom + O + T / 2]],
      ['left', [[b.left - O - T, cy], [b.left - O, cy - S], [b.left - O, cy + S]], [b.left - O - T / 2, cy]],
      ['right', [[b.right + O + T, cy], [b.right + O, cy - S], [b.right + O, cy + S]], [b.right + O + T / 2, cy]],
    ];
    for (const [dir, points, start] of handles) {
      const handle = kit.svgEl('polygon', { class: kit.prefix + '-connect-handle', points: points.map((p) => p.join(',')).join(' '),
        fill: PURPLE, opacity: 0.75, 'data-dir': dir, 'data-node-id': name, 'data-start-cx': start[0], 'data-start-cy': start[1] });
      handle.style.pointerEvents = 'all';
      handle.style.cursor = 'crosshair';
      handle.addEventListener('mousedown', (e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        e.stopPropagation();
        startConnection(wrapper, name, { x: start[0], y: start[1] }, hooks);
      });
      overlay.appendChild(handle);
    }
  }

  function startConnection(wrapper, source, start, hooks) {
    if (drag) return;
    const line = kit.svgEl('line', { class: kit.prefix + '-connect-line', x1: start.x, y1: start.y, x2: start.x, y2: start.y,
      stroke: PURPLE, 'stroke-width': 2, 'stroke-dasharray': '6,3', 'marker-end': kit.marker });
    kit.overlay(wrapper).appendChild(line);
    const gesture = {
      wrapper, source, line, target: null, candidates: kit.candidates(wrapper),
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
        const connected = !!target && target.name !== source && kit.canConnect(wrapper);
        if (connected) kit.connect(wrapper, source, target.name);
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

  return {
    drawHandles,
    cancel() { if (drag) drag.cancel(); },
    running: () => !!drag,
  };
}

Features.extend('DiagramKit', { connectionDrag });
})();
