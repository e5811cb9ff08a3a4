// The sequence diagram editor (MermaidSequenceInteraction): `initDiagram`
// makes a rendered sequence diagram editable by pointing. Clicks select
// participants, messages and activation bars (Shift adds and removes) and
// draw dashed boxes around them; the first selected item's source line is
// highlighted. A double click edits a label (sequence_ui_label.js), a right
// click opens the menu (copy, paste, delete), and the page's key handler
// (MermaidBase) calls the container's `_mermaidAPI`. The gestures on the
// lifelines are sequence_lifeline_gestures.js. Every rewrite runs one
// SequenceKit edit on the block found again at that moment
// (`writeSequenceEdit`). Handlers act only while the container carries the
// sequence edit mode class, except the double click that starts it.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['seqBox', 'seqCentre', 'seqRefNode', 'seqParticipants', 'seqMessageHeights',
  'seqOrdinalAt', 'seqNearestWithin', 'seqClassHas', 'seqOwnClassHas', 'dropLifelineCache', 'writeSequenceEdit',
  'sequenceRange', 'showSequenceToast', 'showContextMenu', 'editSequenceLabel', 'bindLifelineGestures',
  'removeSequencePreviews']);
const K = Features.lazy('SequenceKit', ['deleteSelection', 'copySelection', 'pasteSelection', 'arrowTypeAt',
  'sourceLineOf']);
const clipboard = () => Features.value('SequenceKit.sequenceClipboard');

const MODE = 'mermaid-sequence-edit-mode';
const SVG_NS = 'http://www.w3.org/2000/svg';
const HITBOX_DELAY_MS = 150;

const state = { selections: [] };

const tagOf = (el) => String((el && el.tagName) || '').toLowerCase();
const inMode = (container) => !!container && container.classList.contains(MODE);
const drawingOf = (container) => container && container.querySelector('svg:not(.mermaid-overlay-svg)');
const containerOf = (svg) => svg && (svg.closest('.mermaid-diagram-wrapper') || svg.closest('.code-block-wrapper'));
const textOf = (el) => ((el && el.textContent) || '').trim();
const pad = (b, p) => [b.x - p, b.y - p, b.width + 2 * p, b.height + 2 * p];

// ---- classification ----

const isHitbox = (el) => D.seqOwnClassHas(el, 'seq-msg-hitbox');
const isParticipantPart = (el) => D.seqClassHas(el, 'actor', 'participant');
const isMessagePart = (el) => D.seqClassHas(el, 'message');
const isActivationPart = (el) => D.seqClassHas(el, 'activation');
const isStrokePart = (el) => (tagOf(el) === 'path' || tagOf(el) === 'line') && !D.seqOwnClassHas(el, 'actor-line');
const isText = (el) => tagOf(el) === 'text' || tagOf(el) === 'tspan';

// 'message' | 'participant' | 'activation' | 'background' | 'other' | null
function classify(el, svg, how) {
  if (!el) return 'other';
  if (el === svg) return 'background';
  if (how === 'contextmenu') {
    if (isParticipantPart(el)) return 'participant';
    if (isActivationPart(el)) return 'activation';
    if (isHitbox(el) || isMessagePart(el) || isStrokePart(el)) return 'message';
    return isText(el) ? 'participant' : 'other';
  }
  if (isHitbox(el)) return 'message';
  if (isParticipantPart(el)) return 'participant';
  if (isMessagePart(el)) return 'message';
  if (isActivationPart(el)) return how === 'dblclick' ? null : 'activation';
  if (isStrokePart(el)) return 'message';
  if (isText(el)) return how === 'dblclick' && isActivationPart(el) ? null : 'participant';
  return 'other';
}

function clickedLabel(el) {
  if (isText(el)) return textOf(el);
  if (tagOf(el) === 'rect' && el.parentElement) return textOf(el.parentElement.querySelector('text'));
  return '';
}

// ---- selecting ----

// The non-empty text whose reference node's centre is nearest to `at` along
// `axis`, strictly within `limit`; `filter` narrows the texts.
function nearestText(svg, at, axis, limit, filter = () => true, useRef = true) {
  const texts = Array.from(svg.querySelectorAll('text')).filter((t) => textOf(t) && filter(t));
  const i = D.seqNearestWithin(texts, at, (t) => D.seqCentre(svg, useRef ? D.seqRefNode(t) : t)[axis], limit);
  return i < 0 ? null : texts[i];
}

function participantItem(svg, label, clicked) {
  const ref = tagOf(clicked) === 'text' || tagOf(clicked) === 'rect' ? D.seqRefNode(clicked) : clicked;
  const cx = D.seqCentre(svg, ref).x;
  let text = String(label || '').trim();
  if (!text) text = textOf(nearestText(svg, cx, 'x', 50));
  const list = D.seqParticipants(svg);
  const index = list.findIndex((p) => Math.abs(p.cx - cx) < 20);
  const at = index >= 0 ? list[index].cx : cx;
  let box = null;
  for (const el of svg.querySelectorAll('rect, text, path, g, use, circle')) {
    if (!(isParticipantPart(el) || String(el.id || '').includes('actor'))) continue;
    if (tagOf(el) === 'path' && D.seqClassHas(el, 'actor-line', 'message')) continue;
    if (Math.abs(D.seqCentre(svg, D.seqRefNode(el)).x - at) >= 50) continue;
    const b = D.seqBox(svg, el);
    if (!(b.width > 0 && b.height > 0)) continue;
    box = box ? union(box, b) : b;
  }
  if (!box) {
    const own = D.seqBox(svg, ref);
    box = own.width > 0 && own.height > 0 ? own : { x: at - 30, y: own.y, width: 60, height: 100 };
  }
  return { type: 'actor', text, index, drawParams: [...pad(box, 10), 'actor'] };
}

function union(a, b) {
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, width: Math.max(a.x + a.width, b.x + b.width) - x, height: Math.max(a.y + a.height, b.y + b.height) - y };
}

function activationItem(svg, target) {
  let bar = target;
  for (let el = target; el && el !== svg; el = el.parentElement) {
    if (D.seqOwnClassHas(el, 'activation')) { bar = el; break; }
  }
  const c = D.seqCentre(svg, bar);
  const list = D.seqParticipants(svg);
  const actorIndex = D.seqNearestWithin(list, c.x, (p) => p.cx, 30);
  const bars = Array.from(svg.querySelectorAll('rect')).filter((r) => isActivationPart(r))
    .map((r) => D.seqCentre(svg, r)).filter((p) => Math.abs(p.x - c.x) < 30).sort((a, b) => a.y - b.y);
  const index = bars.findIndex((p) => Math.abs(p.y - c.y) < 10);
  return { type: 'activation', text: actorIndex >= 0 ? list[actorIndex].text : '', actorIndex, index,
    drawParams: pad(D.seqBox(svg, bar), 4) };
}

// The message element a target stands for, and its ordinal.
function messageElementOf(svg, target) {
  const start = tagOf(target) === 'tspan' && target.parentElement ? target.parentElement : target;
  for (let el = start; el && el !== svg; el = el.parentElement) {
    if (D.seqOwnClassHas(el, 'messageline', 'messagetext', 'message-line', 'message-text')) return el;
  }
  return start;
}

function messageItem(svg, target, clickedText) {
  const el = messageElementOf(svg, target);
  const c = D.seqCentre(svg, el);
  const index = D.seqOrdinalAt(D.seqMessageHeights(svg), c.y);
  let text = String(clickedText || '').trim();
  if (!text) text = textOf(nearestText(svg, c.y, 'y', 30, (t) => isMessagePart(t)));
  return { type: 'message', text, index, drawParams: pad(D.seqBox(svg, el), 8) };
}

function arrowOf(container, index) {
  const range = index >= 0 ? D.sequenceRange(container) : null;
  return range ? K.arrowTypeAt(range, index) : null;
}

function tellToolbar(container, item) {
  const toolbar = Features.get('activeMermaidSequenceToolbar');
  if (toolbar && typeof toolbar.setSelectedMessage === 'function') {
    toolbar.setSelectedMessage(item.text, arrowOf(container, item.index), item.index);
  }
}

function handleSelection(svg, item, e) {
  const list = state.selections;
  if (e && e.shiftKey) {
    const at = list.findIndex((s) => s.type === item.type && s.index === item.index);
    if (at >= 0) list.splice(at, 1);
    else list.push(item);
  } else {
    state.selections = [item];
  }
  _redrawSelections(svg);
}

function selectTarget(container, svg, kind, el, label, e) {
  if (kind === 'participant') handleSelection(svg, participantItem(svg, label, el), e);
  else if (kind === 'activation') handleSelection(svg, activationItem(svg, el), e);
  else if (kind === 'message') {
    const item = messageItem(svg, el, label);
    handleSelection(svg, item, e);
    tellToolbar(container, item);
  }
}

// ---- marks ----

function svgEl(tag, attrs) {
  const el = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
  return el;
}

function drawSelectionBox(svg, x, y, width, height, type) {
  svg.appendChild(svgEl('rect', { class: 'mermaid-sequence-selection-rect', x, y, width, height, fill: 'none',
    stroke: '#3b82f6', 'stroke-width': 2, 'stroke-dasharray': '5,5', rx: 4, ry: 4, 'pointer-events': 'none' }));
  if (type !== 'actor') return;
  const g = svgEl('g', { class: 'mermaid-sequence-drag-handle mermaid-sequence-selection-rect' });
  g.style.cursor = 'grab';
  const hx = x + width / 2 - 6;
  const hy = y + height - 22;
  g.appendChild(svgEl('rect', { x: hx, y: hy, width: 12, height: 20, fill: '#ffffff', stroke: '#0d6efd', 'stroke-width': 1, rx: 3 }));
  for (let col = 0; col < 2; col++) {
    for (let row = 0; row < 3; row++) g.appendChild(svgEl('circle', { cx: hx + 4 + 4 * col, cy: hy + 5 + 5 * row, r: 1, fill: '#0d6efd' }));
  }
  svg.appendChild(g);
}

function _redrawSelections(svg) {
  document.querySelectorAll('.mermaid-sequence-selection-rect, .mermaid-sequence-drag-handle').forEach((el) => el.remove());
  if (!svg) return;
  svg.querySelectorAll('.mermaid-sequence-selection-line, .mermaid-seq-hover-icon').forEach((el) => el.remove());
  for (const item of state.selections) {
    if (item.drawParams) drawSelectionBox(svg, ...item.drawParams);
  }
  const container = containerOf(svg);
  if (!state.selections.length || !Features.fn('highlightEditorLine') || !container) return;
  const range = D.sequenceRange(container);
  const line = range ? K.sourceLineOf(range, state.selections[0]) : -1;
  if (line >= 0) Features.call('highlightEditorLine', line);
}

function _clearSelection(container) {
  if (container && container._seqGesture) container._seqGesture.cancel();
  state.selections = [];
  document.querySelectorAll('.mermaid-sequence-selection-rect, .mermaid-sequence-drag-handle').forEach((el) => el.remove());
  if (container) {
    container.querySelectorAll('.mermaid-sequence-selection-line').forEach((el) => el.remove());
    const svg = drawingOf(container);
    if (svg) D.removeSequencePreviews(svg);
  }
  const toolbar = Features.get('activeMermaidSequenceToolbar');
  if (toolbar && typeof toolbar.setSelectedMessage === 'function') toolbar.setSelectedMessage(null, null);
}

// ---- handlers ----

function onClick(container, svg, e) {
  if (!inMode(container)) return;
  const el = e.target;
  const kind = classify(el, svg, 'click');
  if (kind === 'background') { _clearSelection(container); return; }
  if (kind === 'other') { if (!e.shiftKey) _clearSelection(container); return; }
  selectTarget(container, svg, kind, el, clickedLabel(el), e);
}

function onDoubleClick(container, svg, e) {
  const code = container.closest('.code-block-wrapper');
  if (!code) return;
  if (!inMode(container)) { Features.call('InlineCodeEditor.startMermaidEdit', code); return; }
  e.preventDefault();
  e.stopPropagation();
  const kind = classify(e.target, svg, 'dblclick');
  if (kind === 'participant' || kind === 'message') {
    D.editSequenceLabel(container, svg, e.target, kind === 'participant' ? 'actor' : 'message');
  }
}

function menuEntries(container) {
  const entries = [];
  if (state.selections.some((s) => s.type === 'actor')) entries.push({ label: 'コピー', shortcut: 'Ctrl+C', action: 'copySelection' });
  const clip = clipboard().read();
  if (clip.length && clip[0].type === 'actor') entries.push({ label: '貼り付け', shortcut: 'Ctrl+V', action: 'pasteSelection' });
  if (entries.length) entries.push({ separator: true });
  if (state.selections.length) entries.push({ label: '削除', shortcut: 'Delete', action: 'deleteSelection' });
  return entries;
}

function onContextMenu(container, svg, e) {
  if (!inMode(container)) return;
  e.preventDefault();
  e.stopPropagation();
  if (!container.closest('.code-block-wrapper')) return;
  const el = e.target;
  const kind = classify(el, svg, 'contextmenu');
  if (kind === 'background' || kind === 'other') _clearSelection(container);
  else selectTarget(container, svg, kind, el, textOf(el), e);
  const entries = menuEntries(container);
  if (entries.length) D.showContextMenu(e.clientX, e.clientY, entries, container);
}

// ---- operations ----

const snapshot = () => state.selections.map((s) => ({ ...s }));

function operations(container) {
  return {
    deleteSelection() {
      if (!state.selections.length) return null;
      const items = snapshot();
      return D.writeSequenceEdit(container, (range) => K.deleteSelection(range, items),
        { beforeWrite: () => _clearSelection(container) });
    },
    copySelection() {
      const range = D.sequenceRange(container);
      if (!range) return;
      const result = K.copySelection(range, snapshot());
      if (result && result.entries) clipboard().write(result.entries);
      D.showSequenceToast(result);
    },
    pasteSelection: () => D.writeSequenceEdit(container, (range) => K.pasteSelection(range, clipboard().read())),
  };
}

// ---- set-up ----

function setPointerCursors(svg) {
  for (const el of svg.querySelectorAll('rect, text, path, line')) {
    if (D.seqClassHas(el, 'actor', 'participant', 'message', 'activation')) el.classList.add('seq-clickable');
  }
}

function ensureStyle() {
  if (document.getElementById('mermaid-sequence-styles')) return;
  const style = document.createElement('style');
  style.id = 'mermaid-sequence-styles';
  style.textContent = '.mermaid-sequence-edit-mode .seq-clickable { cursor: pointer !important; }';
  document.head.appendChild(style);
}

const invisible = (el) => el.getAttribute('stroke') === 'transparent' || el.style.stroke === 'transparent'
  || el.getAttribute('opacity') === '0' || el.style.opacity === '0';

function enhanceMessageHitboxes(container) {
  const svg = drawingOf(container);
  if (!svg) return;
  for (const el of svg.querySelectorAll('path, line')) {
    if (!D.seqClassHas(el, 'message') || D.seqClassHas(el, 'actor') || D.seqClassHas(el, 'seq-msg-hitbox') || invisible(el)) continue;
    if (el.dataset.hasSeqHitbox) continue;
    el.dataset.hasSeqHitbox = 'true';
    const copy = el.cloneNode(false);
    copy.classList.add('seq-msg-hitbox');
    copy.removeAttribute('id');
    delete copy.dataset.hasSeqHitbox;
    ['marker-end', 'marker-start', 'stroke-dasharray'].forEach((a) => copy.removeAttribute(a));
    const set = (k, v) => copy.style.setProperty(k, v, 'important');
    set('stroke', 'transparent'); set('stroke-width', '24px'); set('fill', 'none');
    set('pointer-events', 'stroke'); set('cursor', 'pointer'); set('stroke-dasharray', 'none');
    el.parentElement.appendChild(copy);
  }
}

function watchHitboxes(container) {
  const later = () => setTimeout(() => { if (inMode(container)) enhanceMessageHitboxes(container); }, HITBOX_DELAY_MS);
  if (!container._seqHitboxObserver && typeof MutationObserver === 'function') {
    container._seqHitboxObserver = new MutationObserver(() => { if (inMode(container)) later(); });
    container._seqHitboxObserver.observe(container, { attributes: true, attributeFilter: ['class'] });
  }
  if (inMode(container)) later();
}

function initDiagram(container) {
  const svg = drawingOf(container);
  if (!container || !svg || svg._seqInteraction) return;
  svg._seqInteraction = true;
  D.dropLifelineCache(container);
  ensureStyle();
  setPointerCursors(svg);
  watchHitboxes(container);
  svg.addEventListener('dblclick', (e) => onDoubleClick(container, svg, e));
  svg.addEventListener('click', (e) => onClick(container, svg, e));
  svg.addEventListener('contextmenu', (e) => onContextMenu(container, svg, e));
  D.bindLifelineGestures(container, svg, {
    selection: () => state.selections,
  });
  if (!container._mermaidAPI) Features.call('MermaidBase.setMermaidAPI', container, operations(container));
}

const MermaidSequenceInteraction = {
  initDiagram, _redrawSelections, _clearSelection, _enhanceMessageHitboxes: enhanceMessageHitboxes,
  get _currentSelections() { return state.selections; },
};

Features.provide({ MermaidSequenceInteraction });
})();
