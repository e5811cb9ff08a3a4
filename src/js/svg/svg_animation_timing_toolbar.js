// The timing toolbar of a drawing edit (`createAnimationTimingToolbar`): the
// transform origin of the selected elements' animations, typed as X and Y or
// set by dragging a cross-hair marker on the canvas, and their delay. It
// writes the origin and delay attributes of the animation format directly
// (the element's own mark and its `anim-wrapper-` groups); each typed change
// is one write-back, and a drag of the marker is one, at its release. The
// drag is a gesture object (`OriginDrag`); the marker is an editor-only group
// of the drawing's root (`data-internal`), never written back.

(function () {
'use strict';

const SVG_NS = 'http://www.w3.org/2000/svg';
const MARK = '#FF5722';
const HALF_LINE = 15;
const text = (key, fallback) => Page.text('svgEditor.animTiming.' + key, fallback);
const openEdit = () => Features.get('currentEditingSVG') || null;
const round1 = (n) => Math.round(n * 10) / 10;
const nodeOf = (el) => (el && el.node && el.node.nodeType === 1 ? el.node : el);
const rootOf = (edit) => (edit && edit.draw ? edit.draw.node : null);
const isAnimWrapper = (n) => String(n.getAttribute && n.getAttribute('class') || '').includes('anim-wrapper-');
const numberOr = (value, fallback) => {
  const n = parseFloat(value);
  return Number.isFinite(n) ? n : fallback;
};

function selectedNodes() {
  const edit = openEdit();
  return edit && edit.selectedElements ? Array.from(edit.selectedElements, nodeOf).filter(Boolean) : [];
}

// The nodes from `node` up to the drawing root, the root left out.
function upToRoot(node) {
  const root = node && node.ownerSVGElement ? rootOf(openEdit()) || node.ownerSVGElement : null;
  const out = [];
  for (let n = node; n && n !== root && n.nodeType === 1 && n.localName !== 'svg'; n = n.parentElement) out.push(n);
  return out;
}

const hasOrigin = (n) => n.hasAttribute('data-origin-x') && n.hasAttribute('data-origin-y');
const originOfNode = (n) => ({ x: numberOr(n.getAttribute('data-origin-x'), 0), y: numberOr(n.getAttribute('data-origin-y'), 0) });

function boxCentre(node) {
  try {
    const b = node.getBBox();
    return { x: round1(b.x + b.width / 2), y: round1(b.y + b.height / 2) };
  } catch (e) {
    return { x: 0, y: 0 };
  }
}

// The origin the marker shows: the nearest wrapper's, else the element's own, else its box centre.
function markerOrigin(node) {
  const wrapper = upToRoot(node).slice(1).find((n) => isAnimWrapper(n) && n.hasAttribute('data-origin-x'));
  if (wrapper) return originOfNode(wrapper);
  return hasOrigin(node) ? originOfNode(node) : boxCentre(node);
}

// The origin the fields show: the first one from the element upwards, else its box centre.
function shownOrigin(node) {
  const found = upToRoot(node).find(hasOrigin);
  return found ? originOfNode(found) : boxCentre(node);
}

// The attributes an origin change touches, to put back at a cancelled drag.
function originSnapshot(nodes) {
  const list = [];
  for (const node of nodes) {
    for (const n of upToRoot(node)) {
      if (n !== node && !isAnimWrapper(n)) continue;
      list.push([n, n.getAttribute('data-origin-x'), n.getAttribute('data-origin-y'), n.style.transformOrigin]);
    }
  }
  return () => list.forEach(([n, x, y, inline]) => {
    if (x === null) n.removeAttribute('data-origin-x'); else n.setAttribute('data-origin-x', x);
    if (y === null) n.removeAttribute('data-origin-y'); else n.setAttribute('data-origin-y', y);
    n.style.transformOrigin = inline;
  });
}

function svgEl(tag, attrs) {
  const el = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
  return el;
}

// A drag of the marker's grip: the pointer mapped into the element's
// coordinates by the mappings taken at the press, the origin applied on
// every move, one write-back at the release; a cancel puts the origins back.
class OriginDrag {
  constructor(toolbar, e) {
    this.toolbar = toolbar;
    this.node = toolbar.activeElement;
    this.grip = toolbar.markerParts.grip;
    this.pointerId = e.pointerId;
    const root = this.node.ownerSVGElement;
    this.toRoot = Features.call('SvgKit.matrixToRoot', this.node, root) || new DOMMatrix();
    this.fromScreen = this.toRoot.inverse().multiply(DOMMatrix.fromMatrix(root.getScreenCTM()).inverse());
    this.restore = originSnapshot(selectedNodes());
    this.onMove = (ev) => this.move(ev);
    this.onUp = (ev) => this.up(ev);
    this.onCancel = () => this.cancel();
    this.onKey = (ev) => { if (ev.key === 'Escape') { ev.stopPropagation(); this.cancel(); } };
    this.enter(e);
  }

  enter(e) {
    e.stopPropagation();
    e.preventDefault();
    try { this.grip.setPointerCapture(e.pointerId); } catch (_) { /* not capturable */ }
    this.grip.addEventListener('pointermove', this.onMove);
    this.grip.addEventListener('pointerup', this.onUp);
    this.grip.addEventListener('pointercancel', this.onCancel);
    document.addEventListener('keydown', this.onKey, true);
  }

  move(e) {
    const p = new DOMPoint(e.clientX, e.clientY).matrixTransform(this.fromScreen);
    const x = round1(p.x);
    const y = round1(p.y);
    this.toolbar.showOriginFields(x, y);
    this.toolbar.applyOriginChange(x, y);
    this.toolbar.placeMarker(new DOMPoint(x, y).matrixTransform(this.toRoot));
  }

  finish() {
    try { this.grip.releasePointerCapture(this.pointerId); } catch (_) { /* released */ }
    this.grip.removeEventListener('pointermove', this.onMove);
    this.grip.removeEventListener('pointerup', this.onUp);
    this.grip.removeEventListener('pointercancel', this.onCancel);
    document.removeEventListener('keydown', this.onKey, true);
    if (this.toolbar.drag === this) this.toolbar.drag = null;
  }

  up(e) {
    e.stopPropagation();
    this.finish();
    Features.call('syncChanges');
  }

  cancel() {
    this.finish();
    this.restore();
    if (this.toolbar.isSettingOrigin) this.toolbar.showOriginMarker();
    this.toolbar.updateValuesFromSelected();
  }
}

class SVGAnimationTimingToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, options = {}) {
    super({
      id: options.id || 'svg-animation-timing-toolbar',
      borderColor: options.borderColor || MARK,
      position: options.position || { top: '60px', right: '-36px' },
      container,
      isSwapped: true,
    });
    this.inputs = {};
    this.isSettingOrigin = false;
    this.activeElement = null;
    this.markerGroup = null;
    this.markerParts = null;
    this.drag = null;
    this.build();
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-animation-timing-toolbar');
    const label = (content, title) => this.label(content, title);
    const field = (className, value, step) => this.numberInput(className, { value, step, width: '52px' });
    const origin = document.createElement('button');
    origin.type = 'button';
    origin.className = 'svg-anim-origin-btn';
    origin.textContent = text('originBtn', '🎯 Set Origin');
    origin.title = text('originBtnTitle', 'Show origin marker on canvas and drag to set position');
    origin.addEventListener('click', () => this.toggleOriginSettingMode());
    const x = field('svg-anim-origin-x', '');
    const y = field('svg-anim-origin-y', '');
    const delay = field('svg-anim-delay', '0', '0.1');
    x.addEventListener('change', () => this.handleOriginCoordsChange());
    y.addEventListener('change', () => this.handleOriginCoordsChange());
    delay.addEventListener('change', () => this.handleDelayChange());
    const separator = this.separator();
    contentArea.append(label(text('label', 'Timing/Origin:')), origin, label('X:'), x, label('Y:'), y, separator,
      label(text('delay', 'Delay:'), text('delayTitle', 'Delay before animation starts (negative values offset phase)')), delay);
    this.inputs = { origin, x, y, delay };
    if (this.container) this.container.appendChild(toolbar);
  }

  setOriginMode(on) {
    this.isSettingOrigin = on;
    this.inputs.origin.classList.toggle('active', on);
    if (on) {
      this.activeElement = selectedNodes()[0] || null;
      this.showOriginMarker();
    } else {
      this.hideOriginMarker();
      this.activeElement = null;
    }
  }

  toggleOriginSettingMode() {
    if (!openEdit()) return;
    if (!selectedNodes().length) {
      alert(text('selectElementAlert', 'Please select an element to set origin first.'));
      return;
    }
    this.setOriginMode(!this.isSettingOrigin);
  }

  showOriginFields(x, y) {
    this.inputs.x.value = String(x);
    this.inputs.y.value = String(y);
  }

  showOriginMarker() {
    this.hideOriginMarker();
    const node = this.activeElement;
    const root = rootOf(openEdit());
    if (!node || !root || !root.contains(node)) return;
    const origin = markerOrigin(node);
    this.showOriginFields(origin.x, origin.y);
    const mapped = Features.call('SVGUtils.mapLocalToOverlay', origin, node, root)
      || new DOMPoint(origin.x, origin.y).matrixTransform(Features.call('SvgKit.matrixToRoot', node, root) || new DOMMatrix());
    const group = svgEl('g', { class: 'svg-origin-marker-group', 'data-internal': 'true', 'pointer-events': 'none' });
    const line = () => svgEl('line', { stroke: MARK, 'stroke-width': 2 });
    const parts = {
      h: line(),
      v: line(),
      dot: svgEl('circle', { r: 5, fill: MARK, stroke: '#ffffff', 'stroke-width': 1.5, 'pointer-events': 'none' }),
      grip: svgEl('circle', { r: 12, fill: 'transparent', class: 'svg-origin-marker-handle', 'pointer-events': 'all' }),
    };
    parts.grip.style.cursor = 'move';
    group.append(parts.h, parts.v, parts.dot, parts.grip);
    root.appendChild(group);
    this.markerGroup = group;
    this.markerParts = parts;
    this.placeMarker(mapped);
    parts.grip.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || this.drag) return;
      this.drag = new OriginDrag(this, e);
    });
    parts.grip.addEventListener('mousedown', (e) => e.stopPropagation());
  }

  // Puts the cross-hair at root point `p` and keeps its size on screen.
  placeMarker(p) {
    const parts = this.markerParts;
    if (!parts) return;
    const set = (el, attrs) => Object.entries(attrs).forEach(([k, v]) => el.setAttribute(k, String(v)));
    set(parts.h, { x1: p.x - HALF_LINE, y1: p.y, x2: p.x + HALF_LINE, y2: p.y });
    set(parts.v, { x1: p.x, y1: p.y - HALF_LINE, x2: p.x, y2: p.y + HALF_LINE });
    set(parts.dot, { cx: p.x, cy: p.y });
    set(parts.grip, { cx: p.x, cy: p.y });
    const zoom = (openEdit() || {}).zoom;
    for (const el of [parts.h, parts.v, parts.dot, parts.grip]) Features.call('SVGUtils.updateHandleScaling', el, zoom);
  }

  hideOriginMarker() {
    if (this.drag) this.drag.finish();
    if (this.markerGroup) this.markerGroup.remove();
    this.markerGroup = null;
    this.markerParts = null;
  }

  handleOriginCoordsChange() {
    const x = numberOr(this.inputs.x.value, 0);
    const y = numberOr(this.inputs.y.value, 0);
    this.applyOriginChange(x, y);
    Features.call('syncChanges');
    if (this.isSettingOrigin) this.showOriginMarker();
  }

  // The origin of every selected element: its own mark and every wrapper above it.
  applyOriginChange(ox, oy) {
    const x = String(ox);
    const y = String(oy);
    for (const node of selectedNodes()) {
      for (const n of upToRoot(node)) {
        const wrapper = n !== node && isAnimWrapper(n);
        if (n !== node && !wrapper) continue;
        n.setAttribute('data-origin-x', x);
        n.setAttribute('data-origin-y', y);
        if (wrapper) n.style.transformOrigin = x + 'px ' + y + 'px';
      }
    }
  }

  handleDelayChange() {
    if (!openEdit()) return;
    const delay = numberOr(this.inputs.delay.value, 0);
    const Manager = Features.get('SvgAnimationManager');
    for (const node of selectedNodes()) {
      for (const n of upToRoot(node)) {
        const cls = String(n.getAttribute('class') || '');
        if (!cls.includes('anim-wrapper-') || cls.includes('anim-wrapper-motion')) continue;
        n.setAttribute('data-anim-delay', String(delay));
        const target = Manager ? Manager.getAnimTarget(n) : n;
        if (target) target.style.animationDelay = delay + 's';
      }
    }
    Features.call('syncChanges');
  }

  updateValuesFromSelected() {
    if (!openEdit()) return;
    if (this.drag) return;
    const first = selectedNodes()[0];
    if (first) {
      this.activeElement = first;
      const origin = shownOrigin(first);
      this.showOriginFields(origin.x, origin.y);
      const withDelay = upToRoot(first).find((n) => n.hasAttribute('data-anim-delay'));
      this.inputs.delay.value = withDelay ? String(numberOr(withDelay.getAttribute('data-anim-delay'), 0)) : '0';
    } else {
      this.setOriginMode(false);
      this.inputs.x.value = '';
      this.inputs.y.value = '';
      this.inputs.delay.value = '0';
    }
    if (this.isSettingOrigin && this.activeElement) this.showOriginMarker();
  }

  destroy() {
    this.hideOriginMarker();
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
  }
}

function createAnimationTimingToolbar(container, options = {}) {
  return new SVGAnimationTimingToolbar(container, options);
}

Features.provide({ createAnimationTimingToolbar });
})();
