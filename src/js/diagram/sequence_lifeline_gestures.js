// The gestures on a sequence diagram's lifelines, in edit mode: near a
// lifeline one icon shows, a horizontal double arrow in the nearest gap
// between messages or a vertical one on the nearest message. Dragging the
// first to another lifeline adds a message in that gap (dragging it down
// instead adds a message to the same participant); dragging the second along
// the lifeline adds an activation span; dragging a selected participant's
// handle moves it in the order. Each gesture is a small state object (press,
// move, release, cancel) whose document listeners live only while it runs;
// its one write goes through `writeSequenceEdit` on the block found again.
// Positions come from the diagram's own lifeline cache (sequence_ui_geometry.js).

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['seqPoint', 'seqParticipants', 'seqLifelineCache', 'dropLifelineCache',
  'seqNearestWithin', 'writeSequenceEdit', 'sequenceRange']);
const K = Features.lazy('SequenceKit', ['messagesOf', 'addMessage', 'addActivation', 'reorderParticipants']);

const MODE = 'mermaid-sequence-edit-mode';
const SVG_NS = 'http://www.w3.org/2000/svg';
const HOVER_REACH = 15;
const SNAP_REACH = 40;
const ACTIVATE_SNAP = 20;
const UTURN_MIN = 10;

const inMode = (c) => !!c && c.classList.contains(MODE);

function svgEl(tag, attrs) {
  const el = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
  el.style.pointerEvents = 'none';
  return el;
}

function cacheOf(container, svg) {
  return D.seqLifelineCache(svg, container, () => {
    const range = D.sequenceRange(container);
    return range ? K.messagesOf(range).map((m) => m.index) : [];
  });
}

// ---- hover icons ----

function hideIcons(svg) {
  svg.querySelectorAll('.mermaid-seq-hover-icon').forEach((el) => el.remove());
}

function createHoverIcon(cx, cy, type, gapIdx, insertBeforeIdx) {
  const colour = type === 'arrow' ? '#3b82f6' : '#8b5cf6';
  const g = document.createElementNS(SVG_NS, 'g');
  g.setAttribute('class', 'mermaid-seq-hover-icon mermaid-sequence-selection-rect');
  g.dataset.iconType = type;
  g.dataset.gapIdx = String(gapIdx);
  g.dataset.insertBeforeIdx = String(insertBeforeIdx == null ? -1 : insertBeforeIdx);
  g.style.pointerEvents = 'all';
  g.style.cursor = type === 'arrow' ? 'crosshair' : 'ns-resize';
  const circle = svgEl('circle', { cx, cy, r: 8, fill: 'rgba(255,255,255,0.92)', stroke: colour, 'stroke-width': '1.5' });
  circle.style.pointerEvents = '';
  g.appendChild(circle);
  const tri = (pts) => g.appendChild(svgEl('polygon', { points: pts.map((p) => p.join(',')).join(' '), fill: colour }));
  if (type === 'arrow') {
    tri([[cx - 6, cy], [cx - 2, cy - 3], [cx - 2, cy + 3]]);
    tri([[cx + 6, cy], [cx + 2, cy - 3], [cx + 2, cy + 3]]);
  } else {
    tri([[cx, cy - 5], [cx - 3, cy - 1], [cx + 3, cy - 1]]);
    tri([[cx, cy + 5], [cx - 3, cy + 1], [cx + 3, cy + 1]]);
  }
  return g;
}

function gapsOf(actor, messages) {
  if (!messages.length) return [{ midY: (actor.topBoxBottomY + actor.botBoxTopY) / 2, insertBeforeIdx: -1, gapIdx: 0 }];
  const gaps = [{ midY: (actor.topBoxBottomY + messages[0].y) / 2, insertBeforeIdx: messages[0].srcLineIdx, gapIdx: 0 }];
  for (let i = 1; i < messages.length; i++) {
    gaps.push({ midY: (messages[i - 1].y + messages[i].y) / 2, insertBeforeIdx: messages[i].srcLineIdx, gapIdx: i });
  }
  gaps.push({ midY: (messages[messages.length - 1].y + actor.botBoxTopY) / 2, insertBeforeIdx: -1, gapIdx: messages.length });
  return gaps;
}

function firstNearest(list, y, key) {
  let best = -1;
  let dist = Infinity;
  list.forEach((item, i) => { const d = Math.abs(key(item) - y); if (d < dist) { best = i; dist = d; } });
  return { index: best, dist };
}

function showIcons(svg, actorIndex, y, cache) {
  hideIcons(svg);
  const actor = cache.actors[actorIndex];
  if (!actor) return;
  const gaps = gapsOf(actor, cache.messages);
  const gap = firstNearest(gaps, y, (g) => g.midY);
  const msg = firstNearest(cache.messages, y, (m) => m.y);
  const icon = msg.index < 0 || gap.dist <= msg.dist
    ? createHoverIcon(actor.cx, gaps[gap.index].midY, 'arrow', gaps[gap.index].gapIdx, gaps[gap.index].insertBeforeIdx)
    : createHoverIcon(actor.cx, cache.messages[msg.index].y, 'activate', msg.index, cache.messages[msg.index].srcLineIdx);
  svg.appendChild(icon);
}

// ---- previews ----

function removeArrowPreview(svg) {
  svg.querySelectorAll('.mermaid-seq-arrow-preview, .mermaid-seq-arrow-preview-head, .mermaid-seq-uturn-preview').forEach((el) => el.remove());
}
function removeActivatePreview(svg) {
  svg.querySelectorAll('.mermaid-seq-activate-preview').forEach((el) => el.remove());
}
function removeSequencePreviews(svg) {
  removeArrowPreview(svg);
  removeActivatePreview(svg);
}

function updateArrowPreview(svg, x1, y1, x2, y2, snapping) {
  svg.querySelectorAll('.mermaid-seq-uturn-preview').forEach((el) => el.remove());
  let line = svg.querySelector('.mermaid-seq-arrow-preview');
  if (!line) {
    line = svgEl('line', { class: 'mermaid-seq-arrow-preview mermaid-sequence-selection-line', 'stroke-dasharray': '6,4', 'stroke-linecap': 'round' });
    svg.appendChild(line);
  }
  Object.entries({ x1, y1, x2, y2, stroke: snapping ? '#22c55e' : '#3b82f6', 'stroke-width': snapping ? '2.5' : '2' })
    .forEach(([k, v]) => line.setAttribute(k, String(v)));
  svg.querySelectorAll('.mermaid-seq-arrow-preview-head').forEach((el) => el.remove());
  if (!snapping) return;
  const dir = x2 >= x1 ? 1 : -1;
  svg.appendChild(svgEl('path', { class: 'mermaid-seq-arrow-preview-head mermaid-sequence-selection-line', fill: '#22c55e',
    d: `M${x2},${y2} L${x2 - 10 * dir},${y2 - 5} L${x2 - 10 * dir},${y2 + 5} Z` }));
}

function drawUTurnPreview(svg, x, y) {
  svg.querySelectorAll('.mermaid-seq-arrow-preview, .mermaid-seq-arrow-preview-head, .mermaid-seq-uturn-preview').forEach((el) => el.remove());
  svg.appendChild(svgEl('path', { class: 'mermaid-seq-uturn-preview mermaid-sequence-selection-line', fill: 'none', stroke: '#f59e0b',
    'stroke-width': '2', 'stroke-dasharray': '6,4', d: `M${x},${y} L${x + 40},${y} L${x + 40},${y + 60} L${x},${y + 60}` }));
  svg.appendChild(svgEl('path', { class: 'mermaid-seq-uturn-preview mermaid-sequence-selection-line', fill: '#f59e0b',
    d: `M${x},${y + 60} L${x + 10},${y + 55} L${x + 10},${y + 65} Z` }));
}

function drawActivatePreview(svg, st) {
  removeActivatePreview(svg);
  const yOf = (i) => (st.messages[i] ? st.messages[i].y : st.fromY);
  const a = yOf(st.fromMsgIdx);
  const b = yOf(st.snapMsgIdx);
  svg.appendChild(svgEl('rect', { class: 'mermaid-seq-activate-preview mermaid-sequence-selection-rect', x: st.actorCenterX - 5,
    y: Math.min(a, b), width: 10, height: Math.abs(a - b), fill: 'rgba(139,92,246,0.25)', stroke: '#8b5cf6', 'stroke-width': '1.5' }));
}

// ---- gestures ----

// Runs one gesture: `move(point)` and `release()` while it lasts; the
// document listeners are removed when it ends or is cancelled.
function runGesture(container, svg, gesture) {
  const onMove = (e) => {
    if (!inMode(container)) return;
    e.preventDefault();
    gesture.move(D.seqPoint(svg, e.clientX, e.clientY));
  };
  const end = (commit) => {
    document.removeEventListener('mousemove', onMove);
    document.removeEventListener('mouseup', onUp);
    document.removeEventListener('keydown', onKey, true);
    container._seqGesture = null;
    gesture.finish(commit && inMode(container));
  };
  const onUp = () => end(true);
  const onKey = (e) => { if (e.key === 'Escape') end(false); };
  document.addEventListener('mousemove', onMove);
  document.addEventListener('mouseup', onUp);
  document.addEventListener('keydown', onKey, true);
  container._seqGesture = { cancel: () => end(false) };
}

function messageDrag(container, svg, cache, from, gapIdx, insertBeforeIdx) {
  const st = { fromActorIndex: from.index, fromCenterX: from.x, fromY: from.y, snapTargetIndex: -1, insertBeforeIdx, gapIdx, uturnMode: false };
  return {
    move(p) {
      const others = cache.actors.filter((a) => a.index !== st.fromActorIndex);
      const i = D.seqNearestWithin(others, p.x, (a) => a.cx, SNAP_REACH);
      st.snapTargetIndex = i < 0 ? -1 : others[i].index;
      const dx = p.x - st.fromCenterX;
      const dy = p.y - st.fromY;
      st.uturnMode = dy > Math.abs(dx) && dy > UTURN_MIN;
      if (st.uturnMode) drawUTurnPreview(svg, st.fromCenterX, st.fromY);
      else updateArrowPreview(svg, st.fromCenterX, st.fromY, i < 0 ? p.x : others[i].cx, st.fromY, i >= 0);
    },
    finish(commit) {
      removeArrowPreview(svg);
      if (!commit || st.fromActorIndex < 0) return;
      const to = st.uturnMode ? st.fromActorIndex : st.snapTargetIndex;
      if (to < 0) return;
      // The gap is named by the ordinal of the message below it, read again
      // from the text at the write; the last gap has none.
      const before = st.gapIdx < cache.messages.length ? st.gapIdx : -1;
      D.writeSequenceEdit(container, (range) => K.addMessage(range, st.fromActorIndex, to, cache.actors, before),
        { beforeWrite: () => D.dropLifelineCache(container) });
    },
  };
}

function activationDrag(container, svg, cache, actor, fromMsgIdx, fromY) {
  const st = { actorIndex: actor ? actor.index : -1, fromMsgIdx, fromY, actorCenterX: actor ? actor.cx : 0, snapMsgIdx: fromMsgIdx, messages: cache.messages };
  return {
    move(p) {
      const i = D.seqNearestWithin(st.messages, p.y, (m) => m.y, ACTIVATE_SNAP);
      st.snapMsgIdx = i < 0 ? st.fromMsgIdx : i;
      drawActivatePreview(svg, st);
    },
    finish(commit) {
      removeActivatePreview(svg);
      const start = Math.min(st.fromMsgIdx, st.snapMsgIdx);
      const end = Math.max(st.fromMsgIdx, st.snapMsgIdx);
      if (!commit || start === end || st.actorIndex < 0) return;
      D.writeSequenceEdit(container, (range) => K.addActivation(range, st.actorIndex, start, end, cache.actors),
        { beforeWrite: () => D.dropLifelineCache(container) });
    },
  };
}

function reorderDrag(container, svg, fromIndex, handle) {
  const centres = D.seqParticipants(svg);
  const indicator = svgEl('line', { class: 'mermaid-sequence-selection-line', stroke: '#0d6efd', 'stroke-width': '4',
    'stroke-dasharray': '5,5', y1: 0, y2: svg.getBoundingClientRect().height });
  indicator.style.display = 'none';
  svg.appendChild(indicator);
  handle.style.cursor = 'grabbing';
  let target = -1;
  return {
    move(p) {
      target = 0;
      while (target < centres.length && centres[target].cx < p.x) target++;
      const x = target === 0 ? centres[0].cx - 50 : target >= centres.length ? centres[centres.length - 1].cx + 50
        : (centres[target - 1].cx + centres[target].cx) / 2;
      indicator.setAttribute('x1', String(x));
      indicator.setAttribute('x2', String(x));
      indicator.style.display = '';
    },
    finish(commit) {
      indicator.remove();
      if (!commit || target < 0) return;
      const to = target > fromIndex ? target - 1 : target;
      if (to === fromIndex) return;
      D.writeSequenceEdit(container, (range) => K.reorderParticipants(range, fromIndex, to, centres));
    },
  };
}

function bindLifelineGestures(container, svg, host) {
  let hoverIndex = -1;
  svg.addEventListener('mousemove', (e) => {
    if (!inMode(container) || container._seqGesture) return;
    const p = D.seqPoint(svg, e.clientX, e.clientY);
    if (e.target && e.target.closest && e.target.closest('.mermaid-seq-hover-icon')) return;
    const cache = cacheOf(container, svg);
    const i = D.seqNearestWithin(cache.actors, p.x, (a) => a.cx, HOVER_REACH);
    hoverIndex = i < 0 ? -1 : cache.actors[i].index;
    if (i < 0) hideIcons(svg);
    else showIcons(svg, i, p.y, cache);
  });
  svg.addEventListener('mouseleave', () => { if (!container._seqGesture) { hideIcons(svg); hoverIndex = -1; } });
  svg.addEventListener('mousedown', (e) => {
    if (!inMode(container) || container._seqGesture || e.button !== 0) return;
    const icon = e.target.closest && e.target.closest('.mermaid-seq-hover-icon');
    const handle = e.target.closest && e.target.closest('.mermaid-sequence-drag-handle');
    const p = D.seqPoint(svg, e.clientX, e.clientY);
    let gesture = null;
    if (icon) {
      const cache = cacheOf(container, svg);
      const actor = cache.actors[hoverIndex];
      if (icon.dataset.iconType === 'arrow') {
        gesture = messageDrag(container, svg, cache, { index: actor ? actor.index : -1, x: actor ? actor.cx : p.x, y: p.y },
          Number(icon.dataset.gapIdx), Number(icon.dataset.insertBeforeIdx));
      } else {
        const msgIdx = Number(icon.dataset.gapIdx);
        const msg = cache.messages[msgIdx];
        gesture = activationDrag(container, svg, cache, actor, msgIdx, msg ? msg.y : p.y);
      }
      hideIcons(svg);
    } else if (handle) {
      const first = host.selection()[0];
      if (first && first.type === 'actor' && first.index >= 0) gesture = reorderDrag(container, svg, first.index, handle);
    }
    if (!gesture) return;
    e.preventDefault();
    e.stopPropagation();
    runGesture(container, svg, gesture);
  });
}

Features.extend('DiagramKit', { bindLifelineGestures, removeSequencePreviews });
})();
