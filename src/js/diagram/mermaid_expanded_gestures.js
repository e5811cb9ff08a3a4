// The parts of the expanded diagram view that keep no state of their own:
// the diagram's SVG among the editors' overlays, the view box with its
// margin, the diagram's preview-scoped style rules moved onto the lifted
// block, and the view's gestures (wheel zoom about the pointer, the pan drag
// that leaves presses on the diagram's parts to its editor, the context menu,
// reset), methods that MermaidExpandedManager (mermaid_expanded_view.js) takes
// in and runs with its own state.

(function () {
'use strict';

const { inEditMode } = DiagramKit;

const OVERLAYS = '.mermaid-overlay-svg, .mermaid-class-overlay-svg, .mermaid-er-overlay-svg';
const MIN_WIDTH = 10;
const MAX_WIDTH = 100000;
const MARGIN = 0.05;
const ZOOM_RATE = 0.0015;
const INTERACTIVE = [
  'g.node', 'g.classGroup', '[id^="entity-"]', '.mermaid-connect-handle', '.mermaid-class-connect-handle',
  '.mermaid-er-connect-handle', '.mermaid-seq-hover-icon', '.mermaid-sequence-drag-handle',
  'rect', 'circle', 'polygon', 'path:not(.edge-hitbox)', 'text', 'button', 'select', 'input', 'textarea',
].join(', ');

function diagramSvg(wrapper) {
  if (!wrapper) return null;
  return Array.from(wrapper.querySelectorAll('svg')).find((svg) => !svg.matches(OVERLAYS)) || null;
}

function clearOverlayBoxes(wrapper) {
  wrapper.querySelectorAll(OVERLAYS).forEach((o) => o.removeAttribute('viewBox'));
}

// The diagram's own style rules are scoped to the preview; while its block
// hangs in the body they are scoped to the lifted block (`scopeClass`)
// instead. Only the style sheets change: the rules' text stays, and a style
// element put back into the preview is read from it again.
function rescope(rules, scopeClass) {
  for (const rule of Array.from(rules || [])) {
    if (rule.selectorText) {
      const parts = rule.selectorText.split(',');
      const moved = parts.map((part) => part.replace(/^(\s*)#preview(?![\w-])/, '$1.' + scopeClass));
      if (moved.some((part, i) => part !== parts[i])) rule.selectorText = moved.join(',');
    }
    if (rule.cssRules) rescope(rule.cssRules, scopeClass);
  }
}

function withMargin(box) {
  const n = String(box || '').trim().split(/[\s,]+/).map(Number);
  if (n.length !== 4 || n.some((v) => !Number.isFinite(v))) return null;
  const m = Math.max(n[2], n[3]) * MARGIN;
  return [n[0] - m, n[1] - m, n[2] + 2 * m, n[3] + 2 * m];
}

const viewGestures = {
  writeViewBox(wrapper, svg) {
    svg.setAttribute('viewBox', this.currentViewBox.join(' '));
    clearOverlayBoxes(wrapper);
  },
  // The point of the event in the SVG's user units, or null.
  userPoint(svg, e) {
    const m = svg.getScreenCTM();
    if (!m) return null;
    const p = new DOMPoint(e.clientX, e.clientY).matrixTransform(m.inverse());
    return { x: p.x, y: p.y };
  },
  onWheel(e) {
    if (!this.isOpen()) return;
    const wrapper = this.getActiveWrapper();
    if (!wrapper || !wrapper.contains(e.target)) return;
    e.preventDefault();
    const svg = diagramSvg(wrapper);
    if (!svg || !this.currentViewBox) return;
    const p = this.userPoint(svg, e);
    if (!p) return;
    const [x, y, w, h] = this.currentViewBox;
    const factor = Math.exp(e.deltaY * ZOOM_RATE);
    const nw = w * factor;
    const nh = h * factor;
    if (nw > MAX_WIDTH || nw < MIN_WIDTH) return;
    const rx = (p.x - x) / w;
    const ry = (p.y - y) / h;
    this.currentViewBox = [p.x - nw * rx, p.y - nh * ry, nw, nh];
    this.writeViewBox(wrapper, svg);
    this.triggerUpdateUI(wrapper);
  },
  onControl: (target) => !!(target && target.closest && target.closest('.mermaid-expanded-btn')),
  onMouseDown(e) {
    if (!this.isOpen() || e.button === 2) return;
    const wrapper = this.getActiveWrapper();
    if (!wrapper || !wrapper.contains(e.target) || this.onControl(e.target)) return;
    // The diagram's own toolbars keep their presses.
    if (e.target.closest('.svg-toolbar')) return;
    const onItem = e.target.closest(INTERACTIVE);
    const onSvg = e.target.tagName && e.target.tagName.toLowerCase() === 'svg';
    if (onItem && !onSvg && e.button !== 1 && !e.shiftKey) return;
    e.preventDefault();
    this.isPanning = true;
    this.lastMouseX = e.clientX;
    this.lastMouseY = e.clientY;
  },
  onMouseMove(e) {
    if (!this.isPanning || !this.isOpen()) return;
    const wrapper = this.getActiveWrapper();
    const svg = diagramSvg(wrapper);
    if (!svg || !this.currentViewBox) return;
    const dx = e.clientX - this.lastMouseX;
    const dy = e.clientY - this.lastMouseY;
    this.lastMouseX = e.clientX;
    this.lastMouseY = e.clientY;
    const m = svg.getScreenCTM();
    let sx;
    let sy;
    if (m && m.a && m.d) { sx = 1 / m.a; sy = 1 / m.d; } else {
      const r = svg.getBoundingClientRect();
      sx = this.currentViewBox[2] / (r.width || window.innerWidth);
      sy = this.currentViewBox[3] / (r.height || window.innerHeight);
    }
    this.currentViewBox = [this.currentViewBox[0] - dx * sx, this.currentViewBox[1] - dy * sy,
      this.currentViewBox[2], this.currentViewBox[3]];
    this.writeViewBox(wrapper, svg);
    this.triggerUpdateUI(wrapper);
  },
  // While the diagram is edited, only the browser's menu gives way: the
  // diagram editor's own menu opens above the view.
  onContextMenu(e) {
    if (!this.isOpen()) return;
    const wrapper = this.getActiveWrapper();
    if (!wrapper || !wrapper.contains(e.target) || this.onControl(e.target)) return;
    if (inEditMode(wrapper)) e.preventDefault();
  },
  resetView() {
    const wrapper = this.getActiveWrapper();
    const svg = diagramSvg(wrapper);
    const fitted = withMargin(this.defaultViewBox);
    if (!svg || !fitted) return;
    this.currentViewBox = fitted;
    this.writeViewBox(wrapper, svg);
    this.triggerUpdateUI(wrapper);
  },
};

Features.extend('DiagramKit', { diagramSvgOf: diagramSvg, clearOverlayBoxes, withMargin, rescopeStyles: rescope, viewGestures });
})();
