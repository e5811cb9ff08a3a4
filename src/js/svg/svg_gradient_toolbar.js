// The freeform gradient toolbar of a drawing edit (`createGradientToolbar`,
// class SVGGradientToolbar on the movable toolbar base): it follows the
// selection (a selected gradient group becomes its target, brought to the
// current form), converts the selected shape into a gradient group
// (svg_gradient_group.js) and runs the edit mode, in which the colour strokes
// are added, reshaped, recoloured, thickened and removed (the methods of
// svg_gradient_strokes.js). While the edit mode is on, the rest of the drawing
// is blurred and ignores the pointer through one style rule on a class of the
// drawing's root, which neither the observer nor the write-back sees, so no
// element is marked and leaving restores everything as it was. The drawing
// edit makes the bar (svg_edit_toolbars.js); the selection refresh calls
// `show` and `updateFromSelection`.

(function () {
'use strict';

const { gradientParts, gradientRefusal, buildGradientGroup, migrateStructure, restoreColorsFromMeta,
  gradientStrokeMethods } = SvgKit;
const { shapeOfNode, wrapNode: wrap, elementNode: nodeOf } = SvgEditor;

const DEFAULT_OPTIONS = { id: 'svg-gradient-toolbar', borderColor: '#E74BA8', position: { top: '230px', left: '-37px' } };
const EDIT_CLASS = 'svg-grad-editing';
const RULE_ID = 'svg-grad-edit-rule';
// Direct children of the root that stay sharp and take the pointer.
const KEPT = ['defs', 'style', 'marker', 'symbol', '.svg-grad-control-ui', '.svg-canvas-proxy', '.svg-canvas-border'];

const FALLBACK = {
  toggleTitle: 'グラデーション編集 ON/OFF',
  addColorTitle: 'グラデーションに色（パス）を追加',
  blurLabel: 'ぼかし量:',
  refused: 'グループや画像にはフリーグラデーションを適用できません',
};
const text = (key) => Page.text('svgEditor.gradient.' + key, FALLBACK[key]);
const edit = () => Features.get('currentEditingSVG') || null;
const rootOf = (rec) => (rec && rec.draw ? rec.draw.node : null);
const isGradient = (node) => !!node && node.getAttribute && node.getAttribute(SvgKit.ATTR.hasGradient) === 'true';

function firstSelected(rec) {
  if (!rec || !rec.selectedElements) return null;
  for (const w of rec.selectedElements) {
    const node = nodeOf(w);
    if (node && node.isConnected && !node.classList.contains('svg-canvas-proxy')) return node;
  }
  return null;
}

const keepInBar = (node) => {
  for (const type of ['mousedown', 'pointerdown']) node.addEventListener(type, (e) => e.stopPropagation());
};

// The page's one rule of the edit mode, for the target group `id`.
function setEditRule(id) {
  let style = document.getElementById(RULE_ID);
  if (id === null) { if (style) style.remove(); return; }
  if (!style) {
    style = document.createElement('style');
    style.id = RULE_ID;
    document.head.appendChild(style);
  }
  const not = [...KEPT, '#' + CSS.escape(id)].map((s) => ':not(' + s + ')').join('');
  style.textContent = 'svg.' + EDIT_CLASS + ' > *' + not
    + ' { filter: blur(4px) opacity(0.5) !important; pointer-events: none !important; }';
}

class SVGGradientToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, svgToolbar, options = {}) {
    super(Object.assign({}, DEFAULT_OPTIONS, options, { container }));
    this.svgToolbar = svgToolbar || null;
    this.isEditing = false;
    this.targetGroup = null;
    this.controlUiGroup = null;
    this.polylineHandlers = [];
    this.selectedPathId = null;
    this.activeColorPicker = null;
    this._isConverting = false;
    this.liveSessions();
    this.build();
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-gradient-toolbar');

    const toggle = document.createElement('button');
    toggle.type = 'button';
    toggle.className = 'svg-grad-toggle';
    toggle.title = text('toggleTitle');
    toggle.innerHTML = '<svg width="16" height="16" viewBox="0 0 16 16" fill="none"><circle cx="8" cy="8" r="6.5" '
      + 'stroke="currentColor"/><circle cx="8" cy="8" r="3.5" fill="#E74BA8" fill-opacity="0.6"/></svg>';
    toggle.addEventListener('click', (e) => { e.stopPropagation(); this.toggleEditMode(); });
    this.toggleBtn = toggle;

    const strip = document.createElement('div');
    strip.className = 'svg-grad-indicators';
    Object.assign(strip.style, { display: 'flex', gap: '4px', maxWidth: '150px', overflowX: 'auto', padding: '4px 2px',
      alignItems: 'center' });
    this.indicatorStrip = strip;

    const add = document.createElement('button');
    add.type = 'button';
    add.className = 'svg-grad-add';
    add.textContent = '+';
    add.title = text('addColorTitle');
    add.disabled = true;
    add.addEventListener('click', (e) => {
      e.stopPropagation();
      if (!this.isEditing || !this.svgToolbar) return;
      this.svgToolbar.setTool('gradient_add');
      add.classList.add('active');
    });
    this.addColorBtn = add;

    const slider = document.createElement('input');
    Object.assign(slider, { type: 'range', min: '10', max: '250', step: '1', value: '30', disabled: true });
    slider.className = 'svg-grad-thickness';
    slider.style.width = '80px';
    slider.addEventListener('keydown', (e) => e.stopPropagation());
    this.thicknessSession.bind(slider, () => (this.selectedPathId ? Number(slider.value) : null));
    this.slider = slider;
    const value = document.createElement('span');
    value.className = 'svg-grad-thickness-value';
    value.textContent = '30px';
    this.sliderValue = value;

    for (const n of [toggle, strip, add, slider]) keepInBar(n);
    contentArea.append(toggle, this.separator(), strip, this.separator(), add, this.separator(),
      this.label(text('blurLabel')), slider, value);
    if (this.container) this.container.appendChild(toolbar);
  }

  updateFromSelection() {
    if (this._isConverting) return;
    const node = firstSelected(edit());
    if (node && isGradient(node)) {
      if (this.targetGroup !== node) this.forget();
      this.targetGroup = node;
      this.migrateGradientGroup(node);
      this.syncIndicatorsFromMeta();
      return;
    }
    if (this.isEditing) this.exitEditMode();
    this.forget();
  }

  forget() {
    this.targetGroup = null;
    if (this.selectedPathId !== null) this.clearSelection();
    if (this.indicatorStrip) this.indicatorStrip.replaceChildren();
  }

  // ---- converting ------------------------------------------------------------
  convertToGradientGroup(shape) {
    const node = nodeOf(shape);
    const rec = edit();
    const root = rootOf(rec);
    if (!node || !root) return null;
    if (isGradient(node)) return node;
    const why = gradientRefusal(node);
    if (why) {
      console.warn('[SVGGradientToolbar] A <' + node.tagName + '> cannot hold a freeform gradient.');
      if (why === 'shape') Features.call('showToast', text('refused'), 'warning');
      return null;
    }
    Features.call('deselectAll', true);
    const shapeObj = shapeOfNode(node);
    if (shapeObj) {
      if (typeof shapeObj.clearSelectionUI === 'function') shapeObj.clearSelectionUI();
      if (typeof shapeObj.destroy === 'function') shapeObj.destroy();
    }
    const el = wrap(node);
    if (el && typeof el.off === 'function') el.off();
    const group = buildGradientGroup(node, root);
    Features.call('makeInteractive', wrap(group));
    Features.call('selectElement', wrap(group), false);
    return group;
  }

  migrateGradientGroup(group) {
    const root = rootOf(edit());
    if (!root || !isGradient(group)) return group;
    // A changed form is written back at once, as its own step.
    if (migrateStructure(group, root)) this.commit();
    return group;
  }

  restoreColorsFromMeta(group) {
    restoreColorsFromMeta(group);
  }

  // ---- the edit mode ---------------------------------------------------------
  toggleEditMode() {
    if (this.isEditing) { this.exitEditMode(); return; }
    const rec = edit();
    const node = firstSelected(rec);
    if (!rec || !node) { console.debug('[SVGGradientToolbar] Nothing selected to edit.'); return; }
    this._isConverting = true;
    let group = null;
    const converted = !isGradient(node);
    try {
      group = this.convertToGradientGroup(node);
      if (group) this.migrateGradientGroup(group);
    } finally {
      this._isConverting = false;
    }
    if (!group) return;
    this.targetGroup = group;
    if (converted) this.commit();
    this.enterEditMode(rec, group);
  }

  enterEditMode(rec, group) {
    this.isEditing = true;
    this.toggleBtn.classList.add('active');
    this.addColorBtn.disabled = false;
    setEditRule(group.id);
    rootOf(rec).classList.add(EDIT_CLASS);
    rec._inGradientEditMode = true;
    const shape = shapeOfNode(group);
    if (shape && typeof shape.hideHandles === 'function') shape.hideHandles();
    this.renderControlHandles();
    this.syncIndicatorsFromMeta();
  }

  exitEditMode() {
    const rec = edit();
    const group = this.targetGroup;
    this.isEditing = false;
    this.toggleBtn.classList.remove('active');
    this.addColorBtn.disabled = true;
    this.addColorBtn.classList.remove('active');
    const root = rootOf(rec);
    if (root) root.classList.remove(EDIT_CLASS);
    setEditRule(null);
    if (rec) rec._inGradientEditMode = false;
    this.clearControlHandles();
    const shape = group ? shapeOfNode(group) : null;
    if (shape && typeof shape.showHandles === 'function') shape.showHandles();
    if (this.svgToolbar && this.svgToolbar.currentTool !== 'select') this.svgToolbar.setTool('select');
    if (group && group.isConnected) Features.call('selectElement', wrap(group), false, false, true);
    this.targetGroup = null;
    if (rec) Features.call('syncChanges');
  }

  clearControlHandles() {
    this.thicknessSession.commit();
    this.closePicker();
    this.clearHandlesOnly();
    this.selectedPathId = null;
    this.clearSelection();
  }

  destroy() {
    if (this.isEditing) this.exitEditMode();
    this.colorSession.release();
    this.thicknessSession.release();
    if (this.activeColorPicker) this.activeColorPicker.destroy();
    this.activeColorPicker = null;
    setEditRule(null);
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
  }
}

Object.assign(SVGGradientToolbar.prototype, gradientStrokeMethods);

function createGradientToolbar(container, svgToolbar, options = {}) {
  return new SVGGradientToolbar(container, svgToolbar, options);
}

Features.provide({ createGradientToolbar });
})();
