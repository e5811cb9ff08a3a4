// The wrapper of block arrows (paths of the six block-arrow kinds, drawn in a
// local frame placed by a transform that is never baked): the select box
// with resize handles and the yellow parameter markers (`SvgControlMarker`,
// one per parameter of the kind, kept in `_controlMarkers` and moved along
// with every move, resize and turn). A box resize becomes parameter changes
// (js/svg/arrow_paths.js `resizeArrow`): head and shaft keep their
// proportions, the tail stays where the resize put it, mirroring stays in the
// matrix. Reads its parameters through the attribute catalogue, so a missing
// or unreadable value draws with the kind's default.
// Not published on window; reached as SvgKit.ArrowShape.

(function () {
'use strict';

const StandardShape = Features.get('StandardShape');
const { ATTR, CLASS, KIND } = SvgKit;

const record = () => Features.get('currentEditingSVG');
const num = (v) => String(Math.round(v * 1e6) / 1e6);
const matrixText = (m) => 'matrix(' + [m.a, m.b, m.c, m.d, m.e, m.f].map(num).join(',') + ')';

// Parameter markers by kind: param, local drag axis, direction, scale,
// cursor and the marker's local place for parameters p (sw2 = shaftW / 2).
const marker = (param, axis, dir, scale, cursor, labelFn) => ({ param, axis, dir, scale, cursor, labelFn });

const STRAIGHT_MARKERS = [
  marker('len', 'x', 1, 1, 'ew-resize', (p) => ({ x: p.len, y: 0 })),
  marker('shaftW', 'y', 1, 2, 'ns-resize', (p) => ({ x: p.len * 0.3, y: p.shaftW / 2 })),
  marker('headW', 'y', 1, 2, 'ns-resize', (p) => ({ x: p.len - p.headL / 2, y: p.headW / 2 })),
  marker('headL', 'x', -1, 1, 'ew-resize', (p) => ({ x: p.len - p.headL, y: p.headW / 2 + 8 })),
];

function curvedRadiusPlace(p) {
  const sw2 = p.shaftW / 2;
  const neckV = Math.max(sw2 + 1, p.legV - p.headL);
  const r = Math.max(0, Math.min(p.radius, p.legH - 2 * sw2, neckV - sw2));
  return { x: sw2 + r, y: -sw2 };
}

const CURVED_MARKERS = [
  marker('legH', 'x', 1, 1, 'ew-resize', (p) => ({ x: p.legH, y: 0 })),
  marker('legV', 'y', -1, 1, 'ns-resize', (p) => ({ x: 0, y: -p.legV })),
  marker('shaftW', 'y', 1, 2, 'ns-resize', (p) => ({ x: p.legH / 2, y: p.shaftW / 2 })),
  marker('headW', 'x', 1, 2, 'ew-resize', (p) => ({ x: p.headW / 2, y: -p.legV + p.headL / 2 })),
  marker('headL', 'y', 1, 1, 'ns-resize', (p) => ({ x: p.headW / 2 + 8, y: -p.legV + p.headL })),
  marker('radius', 'x', 1, 1, 'ew-resize', curvedRadiusPlace),
];

function uturnRadiusPlace(p) {
  const maxR = Math.max(0, p.uWidth / 2 - p.shaftW / 2);
  return { x: p.uWidth / 2, y: Math.min(Math.max(0, p.radius), maxR) };
}

const UTURN_MARKERS = [
  marker('legH1', 'y', -1, 1, 'ns-resize', (p) => ({ x: -p.shaftW / 2, y: -p.legH1 })),
  marker('legH2', 'y', -1, 1, 'ns-resize', (p) => ({ x: p.uWidth + p.shaftW / 2, y: -p.legH2 })),
  marker('uWidth', 'x', 1, 2, 'ew-resize', (p) => ({ x: p.uWidth / 2, y: p.shaftW + 5 })),
  marker('shaftW', 'x', -1, 2, 'ew-resize', (p) => ({ x: -p.shaftW / 2, y: -p.legH1 / 2 })),
  marker('headW', 'x', 1, 2, 'ew-resize', (p) => ({ x: p.uWidth + p.headW / 2, y: -p.legH2 + p.headL / 2 })),
  marker('headL', 'y', 1, 1, 'ns-resize', (p) => ({ x: p.uWidth + p.headW / 2 + 8, y: -p.legH2 + p.headL })),
  marker('radius', 'y', 1, 1, 'ns-resize', uturnRadiusPlace),
];

const MARKERS_BY_KIND = {
  [KIND.straightArrow]: STRAIGHT_MARKERS, [KIND.straightBothArrow]: STRAIGHT_MARKERS,
  [KIND.curvedArrow]: CURVED_MARKERS, [KIND.curvedBothArrow]: CURVED_MARKERS,
  [KIND.uturnArrow]: UTURN_MARKERS, [KIND.uturnBothArrow]: UTURN_MARKERS,
};

class ArrowShape extends StandardShape {
  init() {
    super.init();
    const refresh = () => this.updateMarkers();
    this.el.off('.arrowmarkers');
    this.el.on('dragmove.arrowmarkers', refresh);
    this.el.on('resize.arrowmarkers', refresh);
    if (this._rotateMoveHandler) this.node.removeEventListener('rotatemove', this._rotateMoveHandler);
    this._rotateMoveHandler = refresh;
    this.node.addEventListener('rotatemove', refresh);
  }

  applySelectionUI(options = {}) {
    this._applySelectAndResize({ rotationPoint: false, deepSelect: false, classRect: CLASS.selectBoundingRect, ...options });
    this.syncSelectionHandlers(null, true);
    this._createMarkers();
  }

  // The block arrow's parameters, each with its kind's default.
  _readParams(toolId = this.node.getAttribute(ATTR.toolId)) {
    return SvgKit.readArrowParams(this.node, toolId);
  }

  // The marker definitions of a kind (copies), null for other kinds.
  _getMarkerDefs(toolId = this.node.getAttribute(ATTR.toolId)) {
    const defs = MARKERS_BY_KIND[toolId];
    return defs ? defs.map((d) => ({ ...d })) : null;
  }

  // One marker per parameter of the kind; none without the outline
  // generators, without the marker class, or on a locked arrow.
  _createMarkers() {
    this._removeMarkers();
    if (this.node.getAttribute(ATTR.locked) === SvgKit.TRUE) return;
    const Marker = Features.get('SvgControlMarker');
    const defs = this._getMarkerDefs();
    if (!Features.get('ArrowPaths') || typeof Marker !== 'function' || !defs) return;
    for (const def of defs) {
      try {
        this._controlMarkers.push(new Marker(this.el, def));
      } catch (err) {
        console.warn('[ArrowShape] marker failed:', err);
      }
    }
    this.updateMarkers();
  }

  _removeMarkers() {
    this.clearControlMarkers();
  }

  updateMarkers() {
    if (!this._controlMarkers.length) return;
    const params = this._readParams();
    for (const m of this._controlMarkers) {
      if (m && typeof m.update === 'function') m.update(params);
    }
  }

  // The outline drawn anew from the current parameters (changes only the canvas).
  _regeneratePath() {
    if (!Features.get('ArrowPaths')) return;
    const d = SvgKit.arrowOutline(this.node.getAttribute(ATTR.toolId), this._readParams());
    if (d) this.node.setAttribute('d', d);
  }

  handleResizeStart(e) {
    super.handleResizeStart(e);
    if (this._resizeState) this._resizeState.initialArrowParams = this._readParams();
  }

  // The end of a box resize: parameters in place of a bake, one write-back.
  handleResizeDone() {
    const wasResizing = this._isResizing;
    const st = this._resizeState;
    this._resizeState = null;
    this._isResizing = false;
    const rec = record();
    try {
      if (!st || !st.mStart) {
        if (wasResizing) Features.call('syncChanges');
        return;
      }
      // A press and release without a frame changed nothing and writes nothing.
      if (!st.frameCounter) return;
      const kind = this.node.getAttribute(ATTR.toolId);
      const mNow = SvgKit.ownMatrix(this.node);
      const result = SvgKit.resizeArrow(kind, st.initialArrowParams || this._readParams(), st.mStart, mNow);
      if (!result) {
        if (st.transform === null) this.node.removeAttribute('transform');
        else this.node.setAttribute('transform', st.transform);
        this._regeneratePath();
        Features.call('syncChanges');
        return;
      }
      this.node.setAttribute('transform', matrixText(result.matrix));
      SvgKit.writeArrowParams(this.node, result.params);
      this._regeneratePath();
      this.updateMarkers();
      this.updateHitArea();
      this.syncSelectionHandlers(null, true);
      Features.call('SVGConnectorManager.updateConnectionsFromElement', this.el);
      if (rec) rec._isOperationInProgress = false;
      Features.call('syncChanges');
      Features.call('updateTransformToolbarValues');
    } catch (err) {
      console.error('[ArrowShape] resize end failed:', err);
    } finally {
      if (rec) rec._isOperationInProgress = false;
      SvgKit.recordCall(rec, 'resumeObserver');
    }
  }

  clearSelectionUI() {
    this._removeMarkers();
    super.clearSelectionUI();
  }

  destroy() {
    if (this._rotateMoveHandler) this.node.removeEventListener('rotatemove', this._rotateMoveHandler);
    this._rotateMoveHandler = null;
    this.el.off('.arrowmarkers');
    super.destroy();
  }
}

Features.extend('SvgKit', { ArrowShape });
})();
