// The transform toolbar of a drawing edit: number fields for the position
// (X, Y), size (W, H) and angle (A) of the selection. A field's change gives
// (field id, number) to the edit's `onValueChange` (the selection's transform
// handling, svg_transform_values.js, which applies and writes back once);
// the selection shows its values through `updateValues`, an empty value
// meaning that the selected elements differ ("mixed").

(function () {
'use strict';

const DEFAULT_OPTIONS = { id: 'svg-transform-toolbar', borderColor: '#444444', position: { top: '10px', left: '10px' } };
const MIXED = 'mixed';

// [label, field id], null for a separator.
const FIELDS = [['X:', 'x'], ['Y:', 'y'], null, ['W:', 'w'], ['H:', 'h'], null, ['A:', 'angle'], null];

class SVGTransformToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, options = {}) {
    const config = Object.assign({}, DEFAULT_OPTIONS, options, { container });
    super(config);
    this.onValueChange = typeof options.onValueChange === 'function' ? options.onValueChange : null;
    this.inputs = {};
    this.build();
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-transform-toolbar');
    for (const entry of FIELDS) {
      if (!entry) {
        contentArea.appendChild(this.separator());
        continue;
      }
      const [caption, id] = entry;
      const label = document.createElement('span');
      label.className = 'svg-toolbar-label';
      label.textContent = caption;
      const input = document.createElement('input');
      input.type = 'number';
      input.dataset.field = id;
      Object.assign(input.style, { width: '45px', textAlign: 'right' });
      input.addEventListener('change', () => {
        const value = parseFloat(input.value);
        if (Number.isFinite(value) && this.onValueChange) this.onValueChange(id, value);
      });
      // Typing in a field leaves the editor's shortcuts alone.
      for (const type of ['keydown', 'keyup', 'keypress']) input.addEventListener(type, (e) => e.stopPropagation());
      this.inputs[id] = input;
      contentArea.append(label, input);
    }
    if (this.container) this.container.appendChild(toolbar);
  }

  updateValues(values = {}) {
    for (const [id, value] of Object.entries(values)) {
      const input = this.inputs[id];
      if (!input) continue;
      const n = Number(value);
      // A field that shows its value already is left alone (a drag updates the bar at every move).
      const show = (text, placeholder) => {
        if (input.placeholder !== placeholder) input.placeholder = placeholder;
        if (input.value !== text) input.value = text;
      };
      if (value === '' || value === null || value === undefined || !Number.isFinite(n)) {
        show('', MIXED);
        continue;
      }
      show(String(id === 'angle' ? Math.round(n) : Math.round(n * 10) / 10), '');
    }
  }

  destroy() {
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
    this.inputs = {};
  }
}

function createTransformToolbar(container, options = {}) {
  return new SVGTransformToolbar(container, options);
}

Features.provide({ createTransformToolbar });
})();
