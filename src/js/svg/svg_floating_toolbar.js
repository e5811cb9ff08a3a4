// The floating toolbar: a small bar of quick actions over the drawing's
// selection (duplicate, delete, stacking or the two arrow toggles of an open
// line, "more" opening the context menu under it; the annotation panel for the
// annotation layer's shapes) with a round handle beside it that rotates the
// selection. One instance for the page, `window.svgFloatingToolbar`; the
// drawing editor shows it for every selection change with the open edit
// record, its selection and the actions record, and hides it when the
// selection empties or the edit ends. It follows the drawing's zoom and pan.

(function () {
'use strict';

const GAP = 16;
const MARGIN = 10;
const FADE_MS = 150;
const OPEN_LINE_TOOLS = new Set(['line', 'arrow', 'polyline', 'freehand', 'airbrush', 'orthogonal', 'orthogonal_line', 'curve']);
const HOVER_BG = 'rgba(0,0,0,0.05)';

const ICON = {
  duplicate: '<rect x="8" y="8" width="12" height="12" rx="2"/><path d="M16 8V5a1 1 0 0 0-1-1H5a1 1 0 0 0-1 1v10a1 1 0 0 0 1 1h3"/>',
  delete: '<path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6"/>',
  forward: '<rect x="4" y="4" width="11" height="11" rx="1" stroke-dasharray="2 2"/><rect x="9" y="9" width="11" height="11" rx="1" fill="currentColor" fill-opacity="0.25"/>',
  backward: '<rect x="9" y="9" width="11" height="11" rx="1" stroke-dasharray="2 2"/><rect x="4" y="4" width="11" height="11" rx="1" fill="currentColor" fill-opacity="0.25"/>',
  startArrow: '<path d="M4 12h16M9 7l-5 5 5 5"/>',
  endArrow: '<path d="M4 12h16M15 7l5 5-5 5"/>',
  more: '<circle cx="5" cy="12" r="1.5"/><circle cx="12" cy="12" r="1.5"/><circle cx="19" cy="12" r="1.5"/>',
  comment: '<path d="M4 5h16v11H9l-5 4z"/>',
  rotate: '<path d="M20 12a8 8 0 1 1-2.3-5.7M20 4v4h-4"/>',
};

const icon = (name) => '<svg width="20" height="20" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8"'
  + ' stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">' + ICON[name] + '</svg>';

const SEP = null;
const PANELS = {
  shape: [['duplicate', '複製'], ['delete', '削除'], SEP, ['forward', '一つ前へ'], ['backward', '一つ後ろへ'], SEP, ['more', '詳細メニュー']],
  line: [['duplicate', '複製'], ['delete', '削除'], SEP, ['startArrow', '始点矢印'], ['endArrow', '終点矢印'], SEP, ['more', '詳細メニュー']],
};
const annotationPanel = (bubble) => [...(bubble ? [['comment', 'コメントを編集'], SEP] : []),
  ['duplicate', '複製'], ['delete', '削除', '#e74c3c']];

const nodeOf = (el) => (el && el.node ? el.node : el);

class SVGFloatingToolbar {
  constructor() {
    this.el = null;
    this.main = null;
    this.activeEditor = null;
    this.selectedElements = null;
    this.actions = null;
    this.container = null;
    this.svgIndex = 0;
    this.isVisible = false;
    this._viewRoot = null;
    this._onView = () => this.updatePosition();
    this._hideTimer = null;
  }

  _build() {
    const el = document.createElement('div');
    el.className = 'svg-floating-toolbar';
    el.style.display = 'none';
    el.style.opacity = '0';
    const handle = document.createElement('div');
    handle.className = 'svg-float-rotate-handle';
    handle.title = 'ドラッグして回転';
    handle.innerHTML = icon('rotate');
    handle.addEventListener('pointerenter', () => { handle.style.background = HOVER_BG; });
    handle.addEventListener('pointerleave', () => { handle.style.background = ''; });
    handle.addEventListener('pointerdown', (e) => this._rotate(e));
    const main = document.createElement('div');
    main.className = 'svg-floating-toolbar-main';
    el.append(handle, main);
    for (const type of ['pointerdown', 'mousedown']) el.addEventListener(type, (e) => e.stopPropagation());
    document.body.appendChild(el);
    this.el = el;
    this.main = main;
    this.handle = handle;
  }

  // What the selection is: { annotation, openLine, toolId }.
  _kind(record, nodes) {
    const first = nodes[0];
    const annotation = !!(record && record._isAnnotationLayerMock) || !!(first && first.getAttribute('data-annotation') === 'true');
    let openLine = false;
    let toolId = null;
    if (nodes.length === 1) {
      toolId = first.getAttribute('data-tool-id');
      openLine = OPEN_LINE_TOOLS.has(toolId) || first.localName === 'line' || first.localName === 'polyline';
      if (toolId !== 'bubble' && first.querySelector && first.querySelector('[data-tool-id="bubble"]')) toolId = 'bubble';
    }
    return { annotation, openLine, toolId };
  }

  _fillPanel(buttons) {
    this.main.textContent = '';
    for (const spec of buttons) {
      if (!spec) {
        const sep = document.createElement('div');
        sep.className = 'svg-float-sep';
        this.main.appendChild(sep);
        continue;
      }
      const [action, title, colour] = spec;
      const btn = document.createElement('button');
      btn.type = 'button';
      btn.className = 'svg-float-btn';
      btn.dataset.action = action;
      btn.title = title;
      btn.innerHTML = icon(action);
      if (colour) btn.style.color = colour;
      btn.addEventListener('click', (e) => { e.stopPropagation(); this._run(action, e); });
      this.main.appendChild(btn);
    }
  }

  show(record, selectedElements, actions, container, svgIndex) {
    if (!this.el) this._build();
    const nodes = Array.from(selectedElements || [], nodeOf).filter(Boolean);
    if (!nodes.length) { this.hide(); return; }
    Object.assign(this, { activeEditor: record, selectedElements, actions, container, svgIndex });
    const kind = this._kind(record, nodes);
    // The buttons stay while the panel they make stays the same (a drag shows the bar at every frame).
    const panel = kind.annotation ? (kind.toolId === 'bubble' ? 'bubble' : 'annotation') : kind.openLine ? 'line' : 'shape';
    if (panel !== this._panel || !this.main.firstChild) {
      this._fillPanel(kind.annotation ? annotationPanel(kind.toolId === 'bubble') : PANELS[panel]);
      this._panel = panel;
    }
    clearTimeout(this._hideTimer);
    this.main.style.visibility = '';
    this.isVisible = true;
    this.el.style.display = 'flex';
    requestAnimationFrame(() => {
      if (!this.isVisible) return;
      this.updatePosition();
      if (this.isVisible) this.el.style.opacity = '1';
    });
    this._listen(record && record.draw ? record.draw.node : null);
  }

  // The drawing's zoom and pan events, one listener pair at a time.
  _listen(root) {
    this._unlisten();
    if (!root) return;
    root.addEventListener('zoomchange', this._onView);
    root.addEventListener('panchange', this._onView);
    this._viewRoot = root;
  }

  _unlisten() {
    if (!this._viewRoot) return;
    this._viewRoot.removeEventListener('zoomchange', this._onView);
    this._viewRoot.removeEventListener('panchange', this._onView);
    this._viewRoot = null;
  }

  hide() {
    if (!this.isVisible) return;
    this.isVisible = false;
    if (this.el) this.el.style.opacity = '0';
    this._unlisten();
    clearTimeout(this._hideTimer);
    this._hideTimer = setTimeout(() => { if (!this.isVisible && this.el) this.el.style.display = 'none'; }, FADE_MS);
  }

  // Invisible at once while a shape is resized; the next show brings it back.
  temporarilyHide() {
    if (this.el) this.el.style.opacity = '0';
  }

  updatePosition() {
    if (!this.isVisible || !this.el || !this.activeEditor || !this.selectedElements) return;
    let box = null;
    for (const el of this.selectedElements) {
      const node = nodeOf(el);
      if (!node || !node.isConnected || (node.classList && node.classList.contains(Features.value('SvgKit.CLASS').canvasProxy))) continue;
      const r = node.getBoundingClientRect();
      box = box ? { left: Math.min(box.left, r.left), top: Math.min(box.top, r.top), right: Math.max(box.right, r.right),
        bottom: Math.max(box.bottom, r.bottom) } : { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    }
    if (!box) { this.hide(); return; }
    const w = this.el.offsetWidth; const h = this.el.offsetHeight;
    let top = box.top - h - GAP;
    if (top < MARGIN) top = box.bottom + GAP;
    const left = Math.max(MARGIN, Math.min((box.left + box.right) / 2 - w / 2, window.innerWidth - w - MARGIN));
    this.el.style.transform = `translate(${left}px, ${top}px)`;
  }

  _run(action, e) {
    const a = this.actions;
    if (!a) return;
    const fn = (name, ...args) => (typeof a[name] === 'function' ? a[name](...args) : undefined);
    switch (action) {
      case 'duplicate': fn('copy'); fn('paste', this.container); break;
      case 'delete': fn('delete'); break;
      case 'forward': fn('bringForward'); break;
      case 'backward': fn('sendBackward'); break;
      case 'startArrow': case 'endArrow': this._toggleArrow(action === 'startArrow' ? 'arrowStart' : 'arrowEnd'); break;
      case 'more': Features.call('showSVGContextMenu', e, this.container, this.svgIndex, this.activeEditor, a, true); break;
      case 'comment': Features.call('AnnotationCommentPanel.toggle'); break;
      default: break;
    }
  }

  // The arrow of one open line switched, its unused markers removed, one write-back.
  _toggleArrow(end) {
    const nodes = Array.from(this.selectedElements || [], nodeOf);
    if (nodes.length !== 1) return;
    const node = nodes[0];
    const name = Features.value('SvgKit.ATTR')[end];
    const record = this.activeEditor;
    if (record) record._isOperationInProgress = true;
    try {
      node.setAttribute(name, node.getAttribute(name) === 'true' ? 'false' : 'true');
      Features.call('SVGToolbar.updateArrowMarkers', node);
      Features.call('cleanUpUnusedMarkers', record && record.draw ? record.draw.node : node.ownerSVGElement);
    } finally {
      if (record) record._isOperationInProgress = false;
    }
    Features.call('syncChanges');
  }

  // A press on the handle starts a turn of the first selected element by its
  // rotation handle object; the panel hides until the pointer is released.
  _rotate(e) {
    e.stopPropagation();
    const first = nodeOf(Array.from(this.selectedElements || [])[0]);
    const shape = first ? Features.call('SvgEditor.shapeOfNode', first) : null;
    const handler = shape && shape._rotationHandler;
    if (!handler || typeof handler.handleRotationStart !== 'function') return;
    if (!handler.activeElement) handler.activeElement = first;
    this.main.style.visibility = 'hidden';
    const back = () => {
      this.main.style.visibility = '';
      document.removeEventListener('pointerup', back, true);
      document.removeEventListener('pointercancel', back, true);
    };
    document.addEventListener('pointerup', back, true);
    document.addEventListener('pointercancel', back, true);
    handler.handleRotationStart(e);
  }
}

Features.provide({ svgFloatingToolbar: new SVGFloatingToolbar() });
})();
