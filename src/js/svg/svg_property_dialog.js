// The property dialog of the open drawing (`showPropertyEditor(element)`,
// opened by the action `showProperties` of the context menu and the floating
// bar): fill and line colour through the page's colour picker, line width, and
// the text, font size, corner radius, spikes or sides the element has; for the
// paper (the root passed for the selected canvas proxy) the background. Save
// writes only the fields the user changed, as inline style where the toolbars
// write style, onto every selected element, in one write-back; the dialog
// closes when the edit ends, and a Save after that writes nothing. Values are
// set as control values, never as markup.

(function () {
'use strict';

const STYLE_ID = 'svg-property-dialog-style';
const P = 'svgEditor.properties.';
const STYLE_TEXT = `
.svg-property-dialog { position: fixed; left: 50%; top: 50%; transform: translate(-50%, -50%); width: 400px;
  max-height: 90vh; display: flex; flex-direction: column; background: #fff; color: #333; padding: 25px;
  border-radius: 12px; z-index: 10000; box-shadow: 0 8px 30px rgba(0,0,0,0.25); box-sizing: border-box; }
.svg-property-dialog .svg-prop-body { overflow-y: auto; }
.svg-property-dialog .svg-prop-row { display: flex; align-items: center; justify-content: space-between; gap: 10px; margin-bottom: 20px; }
.svg-property-dialog .svg-prop-row label { font-size: 13px; }
.svg-property-dialog .svg-prop-trigger { width: 24px; height: 24px; border: 1px solid #999; border-radius: 4px; cursor: pointer; padding: 0; }
.svg-property-dialog .svg-prop-buttons { display: flex; justify-content: flex-end; gap: 8px; }
.cp-wrapper.svg-prop-picker { z-index: 15000 !important; }
`;

let open = null;

const text = (key, english) => Page.text(P + key, english);
const isPaper = (node) => node && node.localName === 'svg';
const tagOf = (node) => String((node && node.localName) || '').toLowerCase();

function el(tag, props) {
  const node = document.createElement(tag);
  Object.assign(node, props || {});
  return node;
}

function row(label, control) {
  const r = el('div', { className: 'svg-prop-row' });
  r.append(el('label', { textContent: label }), control);
  return r;
}

function initialValues(node) {
  const attr = (name, fallback) => node.getAttribute(name) || fallback;
  const v = {
    fill: isPaper(node) ? (node.style.backgroundColor || 'transparent') : attr('fill', '#000000'),
    stroke: attr('stroke', '#000000'), strokeWidth: attr('stroke-width', '1'), toolId: node.getAttribute('data-tool-id') || '',
    radius: node.getAttribute('rx') || attr('data-radius', '10'), spikes: attr('data-spikes', '5'), sides: attr('data-sides', '6'),
  };
  if (!isPaper(node)) {
    // The toolbars write style inline, where it wins over the attributes.
    v.fill = SvgKit.inlineStyleValue(node, 'fill') || v.fill;
    v.stroke = SvgKit.inlineStyleValue(node, 'stroke') || v.stroke;
    v.strokeWidth = parseFloat(SvgKit.inlineStyleValue(node, 'stroke-width')) || v.strokeWidth;
  }
  if (tagOf(node) === 'text') {
    v.text = node.textContent;
    v.fontSize = parseFloat(SvgKit.inlineStyleValue(node, 'font-size')) || attr('font-size', '20');
  }
  return v;
}

function swatch(trigger, value) {
  trigger.style.background = value === 'none' ? 'transparent' : value;
}

function colourRow(state, prop, id, label) {
  const trigger = el('button', { type: 'button', id, className: 'svg-prop-trigger' });
  swatch(trigger, state.values[prop]);
  const Picker = Features.get('ColorPickerUI');
  if (Picker) {
    trigger.addEventListener('click', () => {
      let picker = state.pickers.get(prop);
      if (!picker) {
        const start = state.values[prop];
        picker = new Picker({ isPopup: true, skipInitialChange: true,
          color: start === 'none' || start === 'transparent' ? 'rgba(0,0,0,0)' : String(start),
          onChange: (c) => {
            state.values[prop] = c.a === 0 ? 'none' : c.toHexString(true);
            state.changed.add(prop);
            swatch(trigger, state.values[prop]);
          } });
        if (picker.wrapper) picker.wrapper.classList.add('svg-prop-picker');
        state.pickers.set(prop, picker);
      }
      picker.show(trigger);
    });
  }
  return row(label, trigger);
}

function fieldRow(state, prop, id, label, type, min, step) {
  const input = el('input', { type, id });
  if (min !== undefined) input.min = String(min);
  if (step !== undefined) input.step = String(step);
  input.value = String(state.values[prop]);
  input.addEventListener('input', () => {
    state.values[prop] = input.value;
    state.changed.add(prop);
  });
  return row(label, input);
}

function closeDialog() {
  const state = open;
  open = null;
  if (!state) return;
  for (const picker of state.pickers.values()) {
    try { picker.destroy(); } catch (err) { if (picker.wrapper) picker.wrapper.remove(); }
  }
  state.dialog.remove();
  const style = document.getElementById(STYLE_ID);
  if (style) style.remove();
}

const numberOf = (value) => {
  const n = parseFloat(value);
  return Number.isFinite(n) ? n : null;
};

function setPoints(node, calc, attr, count) {
  const n = Math.round(numberOf(count));
  if (!(n >= 3)) return;
  const r = numberOf(node.getAttribute('data-radius')) || 50;
  const box = node.getBBox();
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  const points = Features.call('SVGUtils.' + calc, r, n);
  if (!Array.isArray(points)) return;
  node.setAttribute(attr, String(n));
  node.setAttribute('points', points.map(([x, y]) => `${Math.round((x + cx - r) * 1000) / 1000},${Math.round((y + cy - r) * 1000) / 1000}`).join(' '));
}

function applyText(node, value) {
  const tspan = node.querySelector('tspan');
  const onPath = node.querySelector('textPath');
  (tspan || onPath || node).textContent = value;
}

function applyTo(state, rec, node) {
  const { values, changed } = state;
  if (node.classList && node.classList.contains(SvgKit.CLASS.canvasProxy)) {
    if (!changed.has('fill')) return;
    // The quick write leaves the root's style alone: the background goes by the full one.
    if (rec.syncQueue) rec.syncQueue.requiresFullSync = true;
    if (values.fill === 'none') rec.draw.node.style.removeProperty('background-color');
    else rec.draw.node.style.backgroundColor = values.fill;
    return;
  }
  const targets = tagOf(node) === 'g' ? SvgKit.styleTargets({ selectedElements: [node] }) : [node];
  for (const t of targets) {
    if (changed.has('fill')) SvgKit.setInlineStyle(t, 'fill', values.fill);
    if (changed.has('stroke')) SvgKit.setInlineStyle(t, 'stroke', values.stroke);
    if (changed.has('strokeWidth') && numberOf(values.strokeWidth) !== null) SvgKit.setInlineStyle(t, 'stroke-width', String(Math.max(0, numberOf(values.strokeWidth))));
    if (changed.has('stroke')) Features.call('SVGToolbar.updateArrowMarkers', t);
  }
  const toolId = node.getAttribute('data-tool-id');
  if (toolId === state.values.toolId) {
    if (toolId === 'rounded' && changed.has('radius') && numberOf(values.radius) !== null) {
      const r = String(Math.max(0, numberOf(values.radius)));
      node.setAttribute('rx', r);
      node.setAttribute('ry', r);
    }
    if (toolId === 'star' && changed.has('spikes')) setPoints(node, 'calculateStarPoints', 'data-spikes', values.spikes);
    if (toolId === 'polygon' && changed.has('sides')) setPoints(node, 'calculatePolygonPoints', 'data-sides', values.sides);
  }
  if (tagOf(node) === 'text' && state.hasText) {
    if (changed.has('fontSize') && numberOf(values.fontSize) >= 1) SvgKit.setInlineStyle(node, 'font-size', numberOf(values.fontSize) + 'px');
    if (changed.has('text')) applyText(node, values.text);
  }
}

function save() {
  const state = open;
  if (!state) return;
  const rec = window.currentEditingSVG;
  if (!rec || rec !== state.record || !rec.draw) {
    closeDialog();
    Features.call('showToast', text('editEnded', 'The drawing is no longer being edited; nothing was saved'), 'error');
    return;
  }
  try {
    const nodes = Array.from(rec.selectedElements || [], (e) => (e && e.node) || e).filter((n) => n && n.isConnected);
    if (!nodes.length && state.element.isConnected) nodes.push(isPaper(state.element) && rec.canvasProxy ? (rec.canvasProxy.node || rec.canvasProxy) : state.element);
    for (const node of nodes) applyTo(state, rec, node);
    if (state.changed.size) Features.call('syncChanges');
    closeDialog();
  } catch (err) {
    console.error('Error applying SVG properties:', err);
  }
}

function showPropertyEditor(element, svgIndex, container) {
  void svgIndex; void container;
  const node = (element && element.node) || element;
  if (!node || node.nodeType !== 1) return;
  closeDialog();
  const style = el('style', { id: STYLE_ID, textContent: STYLE_TEXT });
  document.head.appendChild(style);
  const values = initialValues(node);
  const dialog = el('div', { className: 'svg-property-dialog' });
  const state = { dialog, element: node, record: window.currentEditingSVG || null, values, changed: new Set(),
    pickers: new Map(), hasText: tagOf(node) === 'text' };
  const body = el('div', { className: 'svg-prop-body' });
  body.append(
    colourRow(state, 'fill', 'fill-picker-trigger', isPaper(node) ? text('bgColor', 'Background Color') : text('fillColor', 'Fill Color')),
    colourRow(state, 'stroke', 'stroke-picker-trigger', text('borderColor', 'Border Color')),
    fieldRow(state, 'strokeWidth', 'svg-stroke-width', text('borderWidth', 'Border Width'), 'number', 0, 0.5));
  if (state.hasText) {
    body.append(fieldRow(state, 'text', 'svg-text', text('text', 'Text'), 'text'),
      fieldRow(state, 'fontSize', 'svg-font-size', text('fontSize', 'Font Size'), 'number', 8));
  }
  if (values.toolId === 'rounded') body.append(fieldRow(state, 'radius', 'svg-radius', text('cornerRadius', 'Corner Radius'), 'number', 0));
  if (values.toolId === 'star') body.append(fieldRow(state, 'spikes', 'svg-spikes', text('starSpikes', 'Star Spikes'), 'number', 3));
  if (values.toolId === 'polygon') body.append(fieldRow(state, 'sides', 'svg-sides', text('polygonSides', 'Polygon Sides'), 'number', 3));
  const buttons = el('div', { className: 'svg-prop-buttons' });
  const cancel = el('button', { type: 'button', id: 'svg-prop-cancel', textContent: text('cancel', 'Cancel') });
  const ok = el('button', { type: 'button', id: 'svg-prop-ok', textContent: text('save', 'Save') });
  cancel.addEventListener('click', closeDialog);
  ok.addEventListener('click', save);
  buttons.append(cancel, ok);
  dialog.append(body, buttons);
  for (const type of ['pointerdown', 'mousedown', 'click', 'keydown']) dialog.addEventListener(type, (e) => e.stopPropagation());
  document.body.appendChild(dialog);
  open = state;
}

Features.provide({ showPropertyEditor });
Features.extend('SvgEditor', { closePropertyDialog: closeDialog });
})();
