// In-place label editing of a flowchart: a double click on a node, a group, a
// link label or a link opens a text field over it holding the current label
// (an empty one for a link without a label). Enter or leaving the field
// commits once, Escape closes it unchanged; the commit renames, removes or
// adds the label through the flowchart edits and `writeFlowEdit`. The field
// listens on itself only.

(function () {
'use strict';

const { findInteractiveNodeEl, getMermaidNodeId, linkPathOf, edgeLabelEnds, classEnds, parseMermaidEdgeId,
  flowDrawingOf, localBox, localPoint, writeFlowEdit, flowNodeLabelText } = Features.lazy('DiagramKit',
  ['findInteractiveNodeEl', 'getMermaidNodeId', 'linkPathOf', 'edgeLabelEnds', 'classEnds', 'parseMermaidEdgeId',
    'flowDrawingOf', 'localBox', 'localPoint', 'writeFlowEdit', 'flowNodeLabelText']);
const { renameNodeLabel, renameEdgeLabel, addEdgeLabel, edgeLabelText } = Features.lazy('FlowchartKit',
  ['renameNodeLabel', 'renameEdgeLabel', 'addEdgeLabel', 'edgeLabelText']);

const INPUT_CLASS = 'mermaid-node-label-input';
const NEW_LABEL_BOX = { width: 120, height: 28 };
const MIN_BOX = { width: 100, height: 28 };

let open = null; // { input, wrapper, close(commit) }

function labelElementText(el) {
  if (el.tagName.toLowerCase() === 'span') return (el.textContent || '').trim();
  const inner = el.querySelector('span, .edgeLabel');
  return ((inner || el).textContent || '').trim();
}

// The label drawn for a link path: the label carrying both of its end classes.
function drawnLabelOf(path, svg) {
  const ends = classEnds(path.getAttribute('class'));
  if (!ends) return null;
  return Array.from(svg.querySelectorAll('.edgeLabel')).find((l) => {
    const e = classEnds(l.getAttribute('class'));
    return e && e.from === ends.from && e.to === ends.to;
  }) || null;
}

// What the double click points at: { kind: 'node' | 'label' | 'link' | 'newLink', ... } or null.
function pointedAt(e, wrapper) {
  const svg = flowDrawingOf(wrapper);
  if (!svg) return null;
  const nodeEl = findInteractiveNodeEl(e.target, wrapper);
  const id = nodeEl && getMermaidNodeId(nodeEl);
  if (id) return { kind: 'node', id, el: nodeEl, current: flowNodeLabelText(nodeEl, id) };
  const start = e.target && e.target.nodeType === 1 ? e.target : e.target && e.target.parentElement;
  let label = start && start.closest('.edgeLabel');
  const path = label ? null : linkPathOf(e.target, svg);
  if (!label && path) label = drawnLabelOf(path, svg);
  if (label && svg.contains(label)) {
    const ends = edgeLabelEnds(label, svg) || {};
    return { kind: 'label', el: label, current: labelElementText(label), from: ends.from || null, to: ends.to || null };
  }
  if (!path) return null;
  const ends = parseMermaidEdgeId(path.id, svg) || (path.parentElement && parseMermaidEdgeId(path.parentElement.id, svg));
  if (!ends) return { kind: 'none' };
  const range = Features.call('MermaidBase.getMermaidBlockRange', wrapper);
  const existing = range ? edgeLabelText(range, ends.from, ends.to) : null;
  if (existing !== null) return { kind: 'label', el: path, current: existing, from: ends.from, to: ends.to };
  return { kind: 'newLink', el: path, current: '', from: ends.from, to: ends.to };
}

function place(input, wrapper, target, e) {
  if (target.kind === 'newLink') {
    const p = localPoint(wrapper, e.clientX, e.clientY);
    return { left: p.x - NEW_LABEL_BOX.width / 2, top: p.y - NEW_LABEL_BOX.height / 2, ...NEW_LABEL_BOX };
  }
  const b = localBox(wrapper, target.el.getBoundingClientRect());
  const width = Math.max(MIN_BOX.width, b.width);
  const height = Math.max(MIN_BOX.height, b.height);
  return { left: b.cx - width / 2, top: b.cy - height / 2, width, height };
}

// The edit the committed text asks for, or null.
function editFor(target, text) {
  if (target.kind === 'label') {
    if (text === target.current) return null;
    return (range) => renameEdgeLabel(range, target.current, text, target.from, target.to);
  }
  if (!text) return null;
  if (target.kind === 'newLink') return (range) => addEdgeLabel(range, target.from, target.to, text);
  if (text === target.current) return null;
  return (range) => renameNodeLabel(range, target.id, text);
}

// The open label field as the document's open edits see it, or null.
function flowLabelField() {
  const record = open;
  return record ? { changed: () => record.changed(), take: () => record.close(true) } : null;
}

function closeFlowLabelInput(wrapper) {
  if (open && (!wrapper || open.wrapper === wrapper)) open.close(false);
}

// Handles the double click; true when it pointed at something (the event is
// then consumed).
function editFlowLabel(e, wrapper) {
  const target = pointedAt(e, wrapper);
  if (!target) return false;
  e.preventDefault();
  e.stopPropagation();
  if (target.kind === 'none') return true;
  closeFlowLabelInput();
  const input = document.createElement('input');
  input.type = 'text';
  input.className = INPUT_CLASS;
  input.value = target.current;
  const box = place(input, wrapper, target, e);
  input.style.cssText = `position:absolute;left:${box.left}px;top:${box.top}px;width:${box.width}px;height:${box.height}px;`
    + 'font-size:14px;text-align:center;border:2px solid var(--primary, #4A90E2);border-radius:4px;background:#fff;'
    + 'z-index:9999;box-sizing:border-box;padding:0 4px';
  if (getComputedStyle(wrapper).position === 'static') wrapper.style.position = 'relative';
  let done = false;
  const record = {
    input,
    wrapper,
    close(commit) {
      if (done) return;
      done = true;
      if (open === record) open = null;
      input.remove();
      const edit = commit ? editFor(target, input.value.trim()) : null;
      return edit ? writeFlowEdit(wrapper, edit) : null;
    },
    changed: () => !!editFor(target, input.value.trim()),
  };
  input.addEventListener('keydown', (ev) => {
    ev.stopPropagation();
    if (ev.key === 'Enter' && !ev.isComposing) { ev.preventDefault(); record.close(true); }
    else if (ev.key === 'Escape') { ev.preventDefault(); record.close(false); }
  });
  input.addEventListener('blur', () => record.close(true));
  for (const type of ['click', 'dblclick', 'pointerdown', 'contextmenu']) input.addEventListener(type, (ev) => ev.stopPropagation());
  open = record;
  wrapper.appendChild(input);
  input.focus();
  input.select();
  return true;
}

Features.extend('DiagramKit', { editFlowLabel, closeFlowLabelInput, flowLabelField });
})();
