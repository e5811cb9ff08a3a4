// The ER diagram editor's connect handles and the connect drag: four
// triangles around each selected entity; a press on one starts a rubber line
// that snaps to the entity under the pointer, or to the nearest other entity
// whose box is closer than 36 px, and a release on such an entity appends one
// relation line (ErKit, on the block found again then) with the ER toolbar's
// cardinalities and line type. One drag runs on the page at a time; the
// document's listeners exist only while it runs.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['erOverlay', 'erSvgEl', 'erDrawingOf', 'entityNodes', 'erEntityNameOf',
  'entityBoxOf', 'localBox', 'localPoint', 'writeErEdit']);
const K = Features.lazy('ErKit', ['connectEntities']);

const S = 10;
const O = 6;
const T = S * 1.6;
const SNAP_PX = 36;
const PURPLE = '#7c3aed';

let drag = null; // the running connect drag

// The four handles of an entity whose client box is `rect`; hooks.onEnd
// (wrapper, connected) runs when a drag from one of them ends.
function drawErHandles(wrapper, name, rect, hooks) {
  const overlay = D.erOverlay(wrapper);
  const b = D.localBox(wrapper, rect);
  const { cx, cy } = b;
  const handles = [
    ['top', [[cx, b.top - O - T], [cx - S, b.top - O], [cx + S, b.top - O]], [cx, b.top - O - T / 2]],
    ['bottom', [[cx, b.bottom + O + T], [cx - S, b.bottom + O], [cx + S, b.bottom + O]], [cx, b.bottom + O + T / 2]],
    ['left', [[b.left - O - T, cy], [b.left - O, cy - S], [b.left - O, cy + S]], [b.left - O - T / 2, cy]],
    ['right', [[b.right + O + T, cy], [b.right + O, cy - S], [b.right + O, cy + S]], [b.right + O + T / 2, cy]],
  ];
  for (const [dir, points, start] of handles) {
    const handle = D.erSvgEl('polygon', { class: 'mermaid-er-connect-handle', points: points.map((p) => p.join(',')).join(' '),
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

// Distance from a client point to a client box (0 inside).
function distance(p, r) {
  const dx = Math.max(r.left - p.x, 0, p.x - r.right);
  const dy = Math.max(r.top - p.y, 0, p.y - r.bottom);
  return Math.hypot(dx, dy);
}

const holds = (r, p) => p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;

// The entity the pointer snaps to: the first other entity holding it, else
// the nearest other entity closer than the snap distance (the first on a tie).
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

function collectEntities(wrapper) {
  return D.entityNodes(D.erDrawingOf(wrapper)).map((node) => ({ node, name: D.erEntityNameOf(node), rect: D.entityBoxOf(node) }))
    .filter((c) => c.name && c.rect.width > 0 && c.rect.height > 0);
}

function startConnection(wrapper, source, start, hooks) {
  if (drag) return;
  const line = D.erSvgEl('line', { class: 'mermaid-er-connect-line', x1: start.x, y1: start.y, x2: start.x, y2: start.y,
    stroke: PURPLE, 'stroke-width': 2, 'stroke-dasharray': '6,3', 'marker-end': 'url(#mi-er-arrow)' });
  D.erOverlay(wrapper).appendChild(line);
  const gesture = {
    wrapper, source, line, target: null, candidates: collectEntities(wrapper),
    move(e) {
      e.preventDefault();
      const p = { x: e.clientX, y: e.clientY };
      gesture.target = snapTarget(gesture.candidates, source, p);
      const end = gesture.target ? D.localBox(wrapper, gesture.target.rect)
        : (() => { const q = D.localPoint(wrapper, p.x, p.y); return { cx: q.x, cy: q.y }; })();
      line.setAttribute('x2', end.cx);
      line.setAttribute('y2', end.cy);
    },
    up() {
      const target = gesture.target;
      gesture.cancel();
      const connected = !!target && target.name !== source;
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

// The relation the toolbar holds for the next connection; a select left
// without a choice gives the default mark of its side.
function toolbarRelation() {
  const bar = Features.get('activeMermaidErToolbar');
  if (!bar || typeof bar.getLineType !== 'function') return null;
  const fallback = Features.value('ErKit.DEFAULT_RELATION') || { leftMulti: '||', lineType: '--', rightMulti: 'o{' };
  return { leftMulti: bar.getLeftMultiplicity() || fallback.leftMulti, lineType: bar.getLineType() || fallback.lineType,
    rightMulti: bar.getRightMultiplicity() || fallback.rightMulti };
}

function connect(wrapper, from, to) {
  const state = toolbarRelation();
  return D.writeErEdit(wrapper, (range) => K.connectEntities(range, from, to, state));
}

function cancelErConnection() {
  if (drag) drag.cancel();
}

Features.extend('DiagramKit', { drawErHandles, cancelErConnection, erConnectionRunning: () => !!drag });
})();
