// What a rendered sequence diagram shows, read from its drawing in the
// drawing's own units: element boxes and centres, the class tests, the
// participants in left-to-right order, the message marks in top-to-bottom
// order with their ordinals, and the lifeline cache the gestures measure
// against. The sequence editor and its lifeline gestures read the drawing
// only through these, so a click and a gesture always agree on which message
// a height means: both use the one merged mark list below.

(function () {
'use strict';

const PARTICIPANT_MERGE = 20;
const MESSAGE_MERGE = 15; // mark heights closer than this are one message
const MESSAGE_REACH = 30;

const classOf = (el) => String((el && el.getAttribute && el.getAttribute('class')) || '').toLowerCase();
const parentClass = (el) => classOf(el && el.parentElement);
const hasWord = (el, ...words) => words.some((w) => classOf(el).includes(w));
const selfOrParentHas = (el, ...words) => hasWord(el, ...words) || words.some((w) => parentClass(el).includes(w));
const tagOf = (el) => String((el && el.tagName) || '').toLowerCase();

// The element's box in drawing units: its screen rectangle mapped through
// the inverse of the drawing's screen transformation.
function seqBox(svg, node) {
  const zero = { x: 0, y: 0, width: 0, height: 0 };
  if (!svg || !node) return zero;
  const ctm = svg.getScreenCTM && svg.getScreenCTM();
  if (!ctm) {
    try { const b = node.getBBox(); return { x: b.x, y: b.y, width: b.width, height: b.height }; } catch (e) { return zero; }
  }
  const r = node.getBoundingClientRect();
  const inv = ctm.inverse();
  const pts = [[r.left, r.top], [r.right, r.top], [r.left, r.bottom], [r.right, r.bottom]].map(([x, y]) => {
    const p = svg.createSVGPoint();
    p.x = x; p.y = y;
    return p.matrixTransform(inv);
  });
  const xs = pts.map((p) => p.x);
  const ys = pts.map((p) => p.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, width: Math.max(...xs) - x, height: Math.max(...ys) - y };
}

const centreOf = (b) => ({ x: b.x + b.width / 2, y: b.y + b.height / 2 });
const seqCentre = (svg, node) => centreOf(seqBox(svg, node));
const refNode = (el) => (el && el.parentElement && tagOf(el.parentElement) === 'g' ? el.parentElement : el);

// A point of the page (client coordinates) in drawing units.
function seqPoint(svg, clientX, clientY) {
  const ctm = svg.getScreenCTM && svg.getScreenCTM();
  if (!ctm) return { x: clientX, y: clientY };
  const p = svg.createSVGPoint();
  p.x = clientX; p.y = clientY;
  const q = p.matrixTransform(ctm.inverse());
  return { x: q.x, y: q.y };
}

// The rendered participants: [{ cx, text }] in ascending cx.
function seqParticipants(svg) {
  const taken = [];
  for (const t of svg.querySelectorAll('text')) {
    if (!selfOrParentHas(t, 'actor', 'participant')) continue;
    const cx = seqCentre(svg, refNode(t)).x;
    if (taken.some((p) => Math.abs(p.cx - cx) < PARTICIPANT_MERGE)) continue;
    taken.push({ cx, text: (t.textContent || '').trim() });
  }
  return taken.sort((a, b) => a.cx - b.cx);
}

const isMessageMark = (el) => {
  const idHas = String(el.id || '').toLowerCase().includes('message');
  return (selfOrParentHas(el, 'message') || idHas) && !selfOrParentHas(el, 'actor', 'participant')
    && !hasWord(el, 'seq-msg-hitbox');
};

// The heights of the rendered messages, one per message, top to bottom: mark
// centres sorted, a height counting only when it lies more than the merge
// distance below the last one counted.
function seqMessageHeights(svg) {
  const ys = Array.from(svg.querySelectorAll('path, line')).filter(isMessageMark)
    .map((el) => seqCentre(svg, el).y).sort((a, b) => a - b);
  const counted = [];
  for (const y of ys) if (!counted.length || y - counted[counted.length - 1] > MESSAGE_MERGE) counted.push(y);
  return counted;
}

// The ordinal of the message at height y: the nearest counted height within
// reach, -1 when none.
function seqOrdinalAt(heights, y) {
  let best = -1;
  let bestDist = MESSAGE_REACH;
  heights.forEach((h, i) => {
    const d = Math.abs(h - y);
    if (d < bestDist) { best = i; bestDist = d; }
  });
  return best;
}

// The nearest entry to `value` among `list` by `key`, strictly within `limit`.
function nearestWithin(list, value, key, limit) {
  let best = -1;
  let bestDist = limit;
  list.forEach((item, i) => {
    const d = Math.abs(key(item) - value);
    if (d < bestDist) { best = i; bestDist = d; }
  });
  return best;
}

// The lifeline cache of one diagram, kept on its container: participants
// with their head and foot box edges, messages with their source lines.
// `sourceLines()` gives the document line index of each message line.
function seqLifelineCache(svg, container, sourceLines) {
  if (container._seqLifelineCache && container._seqLifelineCache.svg === svg) return container._seqLifelineCache;
  const rects = Array.from(svg.querySelectorAll('rect')).filter((r) => selfOrParentHas(r, 'actor', 'participant'))
    .map((r) => seqBox(svg, r));
  const actors = seqParticipants(svg).map((p, index) => {
    const own = rects.filter((b) => Math.abs(centreOf(b).x - p.cx) < 30).sort((a, b) => a.y - b.y);
    return {
      cx: p.cx, index, text: p.text,
      topBoxBottomY: own.length ? own[0].y + own[0].height : 0,
      botBoxTopY: own.length ? own[own.length - 1].y : 999,
    };
  });
  const lines = sourceLines() || [];
  const messages = seqMessageHeights(svg).map((y, i) => ({ y, srcLineIdx: i < lines.length ? lines[i] : -1 }));
  container._seqLifelineCache = { svg, actors, messages };
  return container._seqLifelineCache;
}

function dropLifelineCache(container) {
  if (container) container._seqLifelineCache = null;
}

Features.extend('DiagramKit', {
  seqBox, seqCentre, seqPoint, seqRefNode: refNode, seqParticipants, seqMessageHeights, seqOrdinalAt, seqNearestWithin: nearestWithin,
  seqLifelineCache, dropLifelineCache, seqClassHas: selfOrParentHas, seqOwnClassHas: hasWord,
});
})();
