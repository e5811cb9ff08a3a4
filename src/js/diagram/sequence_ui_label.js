// The sequence editor's label field: a double click on a participant or a
// message opens a text input over its label; Enter or leaving the field
// renames it (SequenceKit, on the block found again at that moment), Escape
// closes it unchanged. The position or ordinal comes from the drawing
// (sequence_ui_geometry.js), the write from `writeSequenceEdit`.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['seqCentre', 'seqRefNode', 'seqParticipants', 'seqMessageHeights', 'seqOrdinalAt',
  'seqNearestWithin', 'seqClassHas', 'seqOwnClassHas', 'writeSequenceEdit']);
const K = Features.lazy('SequenceKit', ['renameParticipant', 'renameMessage']);

const tagOf = (el) => String((el && el.tagName) || '').toLowerCase();
const textOf = (el) => ((el && el.textContent) || '').trim();

function messageElementOf(svg, target) {
  for (let el = target; el && el !== svg; el = el.parentElement) {
    if (D.seqOwnClassHas(el, 'messageline', 'messagetext', 'message-line', 'message-text')) return el;
  }
  return target;
}

function nearest(svg, at, axis, limit, filter, useRef) {
  const texts = Array.from(svg.querySelectorAll('text')).filter((t) => textOf(t) && filter(t));
  const i = D.seqNearestWithin(texts, at, (t) => D.seqCentre(svg, useRef ? D.seqRefNode(t) : t)[axis], limit);
  return i < 0 ? null : texts[i];
}

function editSequenceLabel(container, svg, target, type) {
  if (!Features.fn('getEditorText') || !Features.fn('setEditorText')) return;
  const el = tagOf(target) === 'tspan' && target.parentElement ? target.parentElement : target;
  let covered = null;
  if (tagOf(el) === 'text') covered = el;
  else if (tagOf(el) === 'g') covered = el.querySelector('text');
  else if (['rect', 'polygon', 'circle'].includes(tagOf(el)) && el.parentElement) covered = el.parentElement.querySelector('text');
  let old = textOf(covered);
  let index;
  if (type === 'actor') {
    if (!old) {
      covered = nearest(svg, D.seqCentre(svg, el).x, 'x', 50, () => true, true);
      old = textOf(covered);
    }
    if (!old) return;
    const cx = D.seqCentre(svg, D.seqRefNode(covered)).x;
    index = D.seqParticipants(svg).findIndex((p) => Math.abs(p.cx - cx) < 20);
  } else {
    const msg = messageElementOf(svg, el);
    const cy = D.seqCentre(svg, msg).y;
    index = D.seqOrdinalAt(D.seqMessageHeights(svg), cy);
    if (!old) {
      const found = nearest(svg, cy, 'y', 30, (t) => D.seqClassHas(t, 'message'), false);
      if (found) { covered = found; old = textOf(found); }
    }
    if (!covered) covered = msg;
  }
  open(container, covered, old, (value) => {
    return D.writeSequenceEdit(container, (range) => (type === 'actor'
      ? K.renameParticipant(range, index, old, value)
      : K.renameMessage(range, index, value)), {
      beforeWrite: () => Features.call('MermaidSequenceInteraction._clearSelection', container),
    });
  });
}

let field = null; // the open label field: { input, changed(), take() }

// The open label field as the document's open edits see it, or null.
function sequenceLabelField() {
  return field && field.input.isConnected ? field : null;
}

function open(container, covered, old, commit) {
  container.querySelectorAll('.mermaid-node-label-input').forEach((el) => el.remove());
  const input = document.createElement('input');
  input.type = 'text';
  input.className = 'mermaid-node-label-input';
  input.value = old;
  if (getComputedStyle(container).position === 'static') container.style.position = 'relative';
  const r = covered.getBoundingClientRect();
  const c = container.getBoundingClientRect();
  Object.assign(input.style, {
    position: 'absolute', left: (r.left - c.left - 4) + 'px', top: (r.top - c.top - 4) + 'px',
    width: (Math.max(r.width, 80) + 8) + 'px', height: (Math.max(r.height, 28) + 8) + 'px', fontSize: '14px',
    textAlign: 'center', border: '2px solid #3b82f6', borderRadius: '4px', background: '#fff', zIndex: '9999',
    boxSizing: 'border-box', padding: '0 4px', boxShadow: '0 2px 5px rgba(0,0,0,0.2)',
  });
  let done = false;
  const finish = (keep) => {
    if (done) return null;
    done = true;
    if (field && field.input === input) field = null;
    const value = input.value.trim();
    input.remove();
    return keep && value && value !== old ? commit(value) : null;
  };
  field = { input, changed: () => { const v = input.value.trim(); return !!v && v !== old; }, take: () => finish(true) };
  input.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter') { e.preventDefault(); finish(true); }
    else if (e.key === 'Escape') { e.preventDefault(); finish(false); }
  });
  input.addEventListener('blur', () => finish(true));
  ['mousedown', 'click', 'dblclick'].forEach((t) => input.addEventListener(t, (e) => e.stopPropagation()));
  container.appendChild(input);
  input.focus();
  input.select();
}

Features.extend('DiagramKit', { editSequenceLabel, sequenceLabelField });
})();
