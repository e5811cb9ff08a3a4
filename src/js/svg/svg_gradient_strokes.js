// The colour strokes of the gradient being edited, as methods that the
// gradient toolbar (svg_gradient_toolbar.js) mixes into its class: the
// on-canvas handles (one vertex handler with its skeleton per meta path, in a
// handle group that is never written back), the indicator squares, the stroke
// selection, recolouring through a pop-up picker, the thickness slider with
// the filter's blur and region, removing a stroke, and the tool
// "gradient_add" of the palette that places a new stroke at a press. Every
// change ends in one write-back (`commit`): a picker or slider change as one
// live session (`SvgKit.liveCommit`), a handle drag at its release.

(function () {
'use strict';

const { gradientParts, addColorStroke, removeColorStroke, fitGradientBlur, gradientColorOf: colorOf,
  gradientThicknessOf: thicknessOf, liveCommit, matrixToRoot } = SvgKit;

const SVG_NS = 'http://www.w3.org/2000/svg';
const HANDLE_CLASS = 'svg-grad-control-handle';
const UI_CLASS = 'svg-grad-control-ui';
const DEFAULT_THICKNESS = 30;
const SELECT_DELAY_MS = 50;

const edit = () => Features.get('currentEditingSVG') || null;
const rootOf = (rec) => (rec && rec.draw ? rec.draw.node : null);

// "M x y L x y ..." points of a path text (M and L only, either case).
function pointsOf(d) {
  const out = [];
  const re = /([MLml])\s*(-?[\d.]+(?:e-?\d+)?)[\s,]+(-?[\d.]+(?:e-?\d+)?)/g;
  let m;
  while ((m = re.exec(String(d || '')))) out.push({ x: parseFloat(m[2]), y: parseFloat(m[3]) });
  return out;
}

const r3 = (n) => Math.round(n * 1000) / 1000 + 0;
const absolutePath = (points) => points.map((p, i) => (i ? 'L ' : 'M ') + r3(p.x) + ' ' + r3(p.y)).join(' ');

const gradientStrokeMethods = {
  // ---- the one write-back ------------------------------------------------
  commit() {
    const rec = edit();
    if (!rec) return;
    Features.call('SvgEditor.queueChange', rec, rootOf(rec), true);
    Features.call('syncChanges', true, null, true);
  },

  parts() {
    return this.targetGroup && this.targetGroup.isConnected ? gradientParts(this.targetGroup) : null;
  },

  indexOfPath(id) {
    const parts = this.parts();
    return parts ? parts.metaPaths.findIndex((p) => p.id === id) : -1;
  },

  // ---- handles ---------------------------------------------------------------
  clearHandlesOnly() {
    for (const h of this.polylineHandlers) { try { h.hide(); } catch (_) { /* already gone */ } }
    this.polylineHandlers = [];
    if (this.controlUiGroup) this.controlUiGroup.remove();
    this.controlUiGroup = null;
  },

  closePicker() {
    if (this.colorSession) this.colorSession.commit();
    if (this.activeColorPicker) this.activeColorPicker.destroy();
    this.activeColorPicker = null;
  },

  // Draws one vertex handler per meta path, keeping the stroke selection.
  renderControlHandles() {
    this.clearHandlesOnly();
    this.closePicker();
    const rec = edit();
    const root = rootOf(rec);
    const parts = this.parts();
    const Handler = Features.get('SvgPolylineHandler');
    if (!root || !parts || !Handler) return;
    const ui = document.createElementNS(SVG_NS, 'g');
    ui.setAttribute('class', UI_CLASS);
    root.appendChild(ui);
    this.controlUiGroup = ui;
    parts.metaPaths.forEach((meta, k) => {
      const id = meta.id;
      const handler = new Handler(rec.container, (isFinal) => this.onStrokeShaped(id, isFinal), {
        customColor: colorOf(meta),
        handleClass: HANDLE_CLASS,
        disableConnectors: true,
        onVertexClick: () => this.selectPath(id),
        enableSkeleton: true,
        isSelected: id === this.selectedPathId,
        onSkeletonDrag: (dx, dy) => this.shiftStroke(id, dx, dy),
        onSkeletonDragEnd: () => this.renderControlHandles(),
      });
      // The handler's own write would go by the meta path alone: the colour
      // stroke and the rest of the group go with it.
      handler.commitChange = () => { this.copyToStroke(id); this.syncIndicatorsFromMeta(); this.commit(); };
      handler.update(ui, meta, null);
      this.polylineHandlers[k] = handler;
    });
  },

  copyToStroke(id) {
    const parts = this.parts();
    const k = this.indexOfPath(id);
    const stroke = parts && k >= 0 ? parts.strokeAt(k) : null;
    if (stroke) stroke.setAttribute('d', parts.metaPaths[k].getAttribute('d') || '');
  },

  // A vertex of meta path `id` moved (each frame) or changed its kind (final).
  onStrokeShaped(id, isFinal) {
    this.copyToStroke(id);
    if (isFinal) { this.syncIndicatorsFromMeta(); this.commit(); }
  },

  // The skeleton of stroke `id` dragged by (dx, dy): every point moves, the
  // path is written in absolute M and L commands.
  shiftStroke(id, dx, dy) {
    const parts = this.parts();
    const k = this.indexOfPath(id);
    if (k < 0) return;
    const meta = parts.metaPaths[k];
    const moved = pointsOf(meta.getAttribute('d')).map((p) => ({ x: p.x + dx, y: p.y + dy }));
    meta.setAttribute('d', absolutePath(moved));
    // The vertex lists of an earlier vertex drag would contradict the new path.
    meta.removeAttribute(SvgKit.ATTR.polyPoints);
    meta.removeAttribute(SvgKit.ATTR.bezPoints);
    this.copyToStroke(id);
  },

  // ---- indicators ----------------------------------------------------------
  syncIndicatorsFromMeta() {
    const strip = this.indicatorStrip;
    if (!strip) return;
    strip.replaceChildren();
    const parts = this.parts();
    if (!parts) return;
    parts.metaPaths.forEach((meta, k) => strip.appendChild(this.indicator(meta, k)));
  },

  indicator(meta, k) {
    const id = meta.id;
    const square = document.createElement('div');
    square.className = 'svg-grad-indicator';
    square.dataset.pathId = id;
    const chosen = id === this.selectedPathId;
    Object.assign(square.style, {
      width: '16px', height: '16px', flex: '0 0 16px', boxSizing: 'border-box', position: 'relative', cursor: 'pointer',
      background: colorOf(meta), border: chosen ? '2px solid #000' : '1px solid #888',
      boxShadow: chosen ? '0 0 4px rgba(0,0,0,0.4)' : 'none', transform: chosen ? 'scale(1.1)' : 'none',
    });
    if (chosen) square.classList.add('selected');
    const badge = document.createElement('span');
    badge.className = 'svg-grad-indicator-remove';
    badge.textContent = '×';
    Object.assign(badge.style, {
      position: 'absolute', top: '-6px', right: '-6px', width: '12px', height: '12px', lineHeight: '12px',
      borderRadius: '50%', background: '#e53935', color: '#fff', fontSize: '10px', textAlign: 'center', display: 'none',
    });
    square.appendChild(badge);
    square.addEventListener('mouseenter', () => { badge.style.display = 'block'; });
    square.addEventListener('mouseleave', () => { badge.style.display = 'none'; });
    for (const type of ['mousedown', 'pointerdown']) square.addEventListener(type, (e) => e.stopPropagation());
    badge.addEventListener('click', (e) => { e.stopPropagation(); this.removePath(this.indexOfPath(id)); });
    square.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      e.stopPropagation();
      this.removePath(this.indexOfPath(id));
    });
    square.addEventListener('click', (e) => {
      e.stopPropagation();
      this.selectPath(id);
      this.openPicker(id);
    });
    return square;
  },

  // ---- the stroke selection ----------------------------------------------------
  selectPath(id) {
    const k = this.indexOfPath(id);
    if (k < 0) { this.clearSelection(); return; }
    const meta = this.parts().metaPaths[k];
    const changed = this.selectedPathId !== id;
    this.selectedPathId = id;
    this.showStrokeColour(colorOf(meta));
    const thickness = Math.round(thicknessOf(meta));
    if (this.slider) {
      this.slider.disabled = false;
      this.slider.value = String(thickness);
    }
    if (this.sliderValue) this.sliderValue.textContent = thickness + 'px';
    this.syncIndicatorsFromMeta();
    if (changed) this.renderControlHandles();
  },

  showStrokeColour(colour) {
    if (this.toolbarElement) this.toolbarElement.style.setProperty('border', '1px solid ' + colour, 'important');
    if (this.toggleBtn) {
      this.toggleBtn.style.background = colour;
      this.toggleBtn.style.color = '#fff';
    }
  },

  clearSelection() {
    const had = this.selectedPathId !== null;
    this.selectedPathId = null;
    if (this.toolbarElement) {
      this.toolbarElement.style.setProperty('border', '1px solid ' + (this.config.borderColor || '#E74BA8'), 'important');
    }
    if (this.toggleBtn) { this.toggleBtn.style.background = ''; this.toggleBtn.style.color = ''; }
    if (this.slider) { this.slider.disabled = true; this.slider.value = String(DEFAULT_THICKNESS); }
    if (this.sliderValue) this.sliderValue.textContent = DEFAULT_THICKNESS + 'px';
    this.syncIndicatorsFromMeta();
    if (had && this.isEditing) this.renderControlHandles();
  },

  // ---- recolouring -------------------------------------------------------------
  openPicker(id) {
    const Picker = Features.get('ColorPickerUI');
    const k = this.indexOfPath(id);
    if (!Picker || k < 0) return;
    this.closePicker();
    const square = this.indicatorStrip && Array.from(this.indicatorStrip.children).find((n) => n.dataset.pathId === id);
    const picker = new Picker({ isPopup: true, layout: 'horizontal', color: colorOf(this.parts().metaPaths[k]),
      skipInitialChange: true, onChange: (c) => this.colorSession.apply({ id, colour: c.toHexString(true) }) });
    this.activeColorPicker = picker;
    if (square) picker.show(square);
  },

  // The colour of stroke `id`, live (one write per picker change, `colorSession`).
  recolor(id, colour) {
    const parts = this.parts();
    const k = this.indexOfPath(id);
    if (k < 0) return;
    const value = String(colour).toUpperCase();
    parts.metaPaths[k].setAttribute('data-color', value);
    const stroke = parts.strokeAt(k);
    if (stroke) stroke.setAttribute('stroke', value);
    const handler = this.polylineHandlers[k];
    if (handler) {
      handler.options.customColor = value;
      if (handler.handleGroup) {
        for (const h of handler.handleGroup.querySelectorAll('circle.polyline-handle, circle.midpoint-handle')) h.setAttribute('fill', value);
      }
    }
    if (id === this.selectedPathId) this.showStrokeColour(value);
    for (const square of this.indicatorStrip ? this.indicatorStrip.children : []) {
      if (square.dataset.pathId === id) square.style.background = value;
    }
  },

  // ---- thickness ---------------------------------------------------------------
  handleThicknessChange(value) {
    const parts = this.parts();
    const k = this.indexOfPath(this.selectedPathId);
    const rec = edit();
    const n = Math.round(Number(value));
    if (k < 0 || !rec || !Number.isFinite(n)) return;
    parts.metaPaths[k].setAttribute('data-thickness', String(n));
    const stroke = parts.strokeAt(k);
    if (stroke) stroke.setAttribute('stroke-width', String(n));
    fitGradientBlur(rootOf(rec), parts, n);
    if (this.sliderValue) this.sliderValue.textContent = n + 'px';
  },

  // The nodes a thickness or colour change touches, for the live session's snapshot.
  strokeState() {
    const parts = this.parts();
    if (!parts) return null;
    const filter = parts.filterGroup ? SvgKit.gradientFilterOf(rootOf(edit()), parts) : null;
    const nodes = [...parts.metaPaths, ...(parts.filterGroup ? Array.from(parts.filterGroup.children) : []),
      filter, filter && filter.querySelector('feGaussianBlur')].filter(Boolean);
    return nodes.map((n) => [n, ['data-color', 'data-thickness', 'stroke', 'stroke-width', 'x', 'y', 'width', 'height',
      'stdDeviation'].map((a) => [a, n.getAttribute(a)])]);
  },

  liveSessions() {
    const restore = (state) => {
      for (const [n, attrs] of state || []) {
        for (const [a, v] of attrs) { if (v === null) n.removeAttribute(a); else n.setAttribute(a, v); }
      }
    };
    const targets = () => (this.parts() ? [this.targetGroup] : []);
    this.colorSession = liveCommit({
      targets, snapshot: () => this.strokeState(), restore,
      apply: ({ id, colour }) => this.recolor(id, colour),
      write: () => this.commit(),
      restored: () => this.syncIndicatorsFromMeta(),
    });
    this.thicknessSession = liveCommit({
      targets, snapshot: () => this.strokeState(), restore,
      apply: (value) => this.handleThicknessChange(value),
      write: () => this.commit(),
      restored: () => { if (this.selectedPathId) this.selectPath(this.selectedPathId); },
    });
  },

  // ---- removing and adding -------------------------------------------------------
  removePath(k) {
    const parts = this.parts();
    if (!parts || !parts.metaPaths[k]) return;
    if (parts.metaPaths[k].id === this.selectedPathId) this.clearSelection();
    removeColorStroke(this.targetGroup, k);
    this.renderControlHandles();
    this.syncIndicatorsFromMeta();
    this.commit();
  },

  // A new stroke at a press at `point` (the drawing root's units).
  placeStroke(point) {
    const group = this.targetGroup;
    const root = rootOf(edit());
    if (!this.isEditing || !group || !root) return null;
    const local = new DOMPoint(point.x, point.y).matrixTransform(matrixToRoot(group, root).inverse());
    const meta = addColorStroke(group, { x: local.x, y: local.y });
    if (!meta) return null;
    this.renderControlHandles();
    this.syncIndicatorsFromMeta();
    const id = meta.id;
    window.setTimeout(() => { if (this.isEditing) this.selectPath(id); }, SELECT_DELAY_MS);
    if (this.svgToolbar) this.svgToolbar.setTool('select');
    if (this.addColorBtn) this.addColorBtn.classList.remove('active');
    this.commit();
    return meta;
  },
};

// The palette's "gradient_add": a press inside the open gradient edit places a stroke.
class GradientTool extends SvgTools.BaseTool {
  mousedown(e, point) {
    const bar = Features.get('gradientToolbar');
    SvgTools.setInProgress(false);
    if (!bar || !bar.isEditing || !bar.targetGroup) return;
    e.preventDefault();
    bar.placeStroke(point);
  }

  getCursor() { return 'copy'; }
}

Features.extend('SvgKit', { gradientStrokeMethods });
Features.extend('SvgTools', { GradientTool });
})();
