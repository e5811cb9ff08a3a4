// Reordering by pointer events: PointerDragManager recognises a drag once the
// pointer has moved more than 3 px from the press, shows a translucent copy of
// the item under the pointer, marks the item under the pointer and draws an
// insertion line before or after it. It knows nothing of what it moves; the
// callbacks given to the constructor change the document. Users: the outline,
// the preview's block moving, the drawing list and the table editor.

(function () {
'use strict';

const START_DISTANCE = 3;
const LAYER = '100000';
const INDICATOR_COLOR = '#2196F3';

function isHorizontalItem(el) {
  return el.tagName === 'TH' || el.tagName === 'TD' || el.classList.contains('drag-handle-col');
}

function closestIn(el, selector) {
  return el && el.nodeType === 1 ? el.closest(selector) : null;
}

function rowGhost(row) {
  const table = row.closest('table');
  const ghost = document.createElement('table');
  if (table) {
    ghost.className = table.className;
    ghost.setAttribute('style', table.getAttribute('style') || '');
  }
  ghost.style.borderCollapse = 'collapse';
  const body = document.createElement('tbody');
  const copy = row.cloneNode(true);
  Array.from(row.cells).forEach((cell, i) => {
    const c = copy.cells[i];
    if (!c) return;
    c.style.width = cell.getBoundingClientRect().width + 'px';
    c.style.boxSizing = 'border-box';
  });
  body.appendChild(copy);
  ghost.appendChild(body);
  return ghost;
}

class PointerDragManager {
  constructor(options = {}) {
    this.options = options;
    this.container = options.container || document.body;
    this.itemSelector = options.itemSelector;
    this.handleSelector = options.handleSelector || options.itemSelector;
    this.draggingClass = options.draggingClass || 'dragging';
    this.dropTargetClass = options.dropTargetClass || 'drop-target';
    this.isDragging = false;
    this.dragElement = null;
    this.ghostElement = null;
    this.currentDropTarget = null;
    this.startX = 0;
    this.startY = 0;
    this.dragData = null;
    this.pointerId = null;
    this.dropBefore = false;
    this.dropIndicator = null;
    this._onDown = (e) => this._press(e);
    this._onMove = (e) => this._move(e);
    this._onUp = (e) => this._release(e);
    this.container.addEventListener('pointerdown', this._onDown);
  }

  destroy() {
    this.container.removeEventListener('pointerdown', this._onDown);
    this._cleanup();
  }

  _press(e) {
    if (e.button !== 0 || e.isPrimary === false || this.dragElement) return;
    const handle = closestIn(e.target, this.handleSelector);
    if (!handle) return;
    const item = this.options.getDragItem ? this.options.getDragItem(handle, e) : handle.closest(this.itemSelector);
    if (!item || !this.container.contains(item)) return;
    this.dragElement = item;
    this.startX = e.clientX;
    this.startY = e.clientY;
    this.pointerId = e.pointerId;
    this.dragData = this.options.onDragStart ? this.options.onDragStart(item, e) : { element: item };
    document.addEventListener('pointermove', this._onMove);
    document.addEventListener('pointerup', this._onUp);
    document.addEventListener('pointercancel', this._onUp);
  }

  _move(e) {
    if (e.pointerId !== this.pointerId || !this.dragElement) return;
    const dx = e.clientX - this.startX;
    const dy = e.clientY - this.startY;
    if (!this.isDragging) {
      if (Math.abs(dx) <= START_DISTANCE && Math.abs(dy) <= START_DISTANCE) return;
      this._begin();
    }
    e.preventDefault();
    this.ghostElement.style.transform = `translate(${dx}px, ${dy}px)`;
    const target = this._targetAt(e.clientX, e.clientY);
    this._markTarget(target, e.clientX, e.clientY);
    if (this.options.onDragMove) {
      this.options.onDragMove(this.dragData, e, { dx, dy, target, dropBefore: this.dropBefore });
    }
  }

  _release(e) {
    if (e.pointerId !== this.pointerId) return;
    try {
      if (this.isDragging) {
        const target = this._targetAt(e.clientX, e.clientY);
        if (target && target !== this.dragElement && this.options.onDrop) {
          this.options.onDrop(this.dragData, target, e, this.dropBefore);
        }
        if (this.options.onDragEnd) this.options.onDragEnd(this.dragData, e);
      }
    } finally {
      this._cleanup();
    }
  }

  _begin() {
    this.isDragging = true;
    this.dragElement.classList.add(this.draggingClass);
    document.body.style.userSelect = 'none';
    this.ghostElement = this._makeGhost(this.dragElement);
    document.body.appendChild(this.ghostElement);
  }

  _makeGhost(item) {
    const ghost = item.tagName === 'TR' ? rowGhost(item) : item.cloneNode(true);
    const rect = item.getBoundingClientRect();
    Object.assign(ghost.style, {
      position: 'fixed', left: rect.left + 'px', top: rect.top + 'px', width: rect.width + 'px',
      height: rect.height + 'px', margin: '0', opacity: '0.7', pointerEvents: 'none', zIndex: LAYER,
      boxShadow: '0 4px 12px rgba(0,0,0,0.15)',
    });
    ghost.classList.add('pointer-drag-ghost');
    ghost.removeAttribute('id');
    return ghost;
  }

  // Rows move along their table and columns along the header row, whatever
  // the pointer's other coordinate.
  _targetAt(x, y) {
    const item = this.dragElement;
    const table = item.closest('table');
    if (table && item.tagName === 'TR') {
      const r = table.getBoundingClientRect();
      x = r.left + r.width / 2;
    } else if (table && (item.tagName === 'TH' || item.tagName === 'TD')) {
      const headRow = (table.tHead && table.tHead.rows[0]) || table.rows[0];
      if (headRow) {
        const r = headRow.getBoundingClientRect();
        y = r.top + r.height / 2;
      }
    }
    const hit = document.elementFromPoint(x, y);
    const target = closestIn(hit, this.itemSelector);
    if (!target || target === item || !this.container.contains(target)) return null;
    return target;
  }

  _markTarget(target, x, y) {
    if (target !== this.currentDropTarget) {
      if (this.currentDropTarget) this.currentDropTarget.classList.remove(this.dropTargetClass);
      if (target) target.classList.add(this.dropTargetClass);
      this.currentDropTarget = target;
    }
    const line = this._indicator();
    if (!target) {
      line.style.display = 'none';
      this.dropBefore = false;
      return;
    }
    const r = target.getBoundingClientRect();
    line.style.display = 'block';
    if (isHorizontalItem(this.dragElement)) {
      this.dropBefore = x < r.left + r.width / 2;
      Object.assign(line.style, { width: '4px', height: r.height + 'px', top: r.top + 'px',
        left: ((this.dropBefore ? r.left : r.right) - 2) + 'px' });
    } else {
      this.dropBefore = y < r.top + r.height / 2;
      Object.assign(line.style, { width: r.width + 'px', height: '4px', left: r.left + 'px',
        top: ((this.dropBefore ? r.top : r.bottom) - 2) + 'px' });
    }
  }

  _indicator() {
    if (!this.dropIndicator) {
      const line = document.createElement('div');
      line.className = 'pointer-drag-indicator';
      Object.assign(line.style, { position: 'fixed', background: INDICATOR_COLOR, zIndex: LAYER,
        pointerEvents: 'none', display: 'none' });
      document.body.appendChild(line);
      this.dropIndicator = line;
    }
    return this.dropIndicator;
  }

  _cleanup() {
    document.removeEventListener('pointermove', this._onMove);
    document.removeEventListener('pointerup', this._onUp);
    document.removeEventListener('pointercancel', this._onUp);
    if (this.isDragging) document.body.style.userSelect = '';
    if (this.dragElement) this.dragElement.classList.remove(this.draggingClass);
    if (this.ghostElement) this.ghostElement.remove();
    if (this.currentDropTarget) this.currentDropTarget.classList.remove(this.dropTargetClass);
    if (this.dropIndicator) this.dropIndicator.style.display = 'none';
    this.isDragging = false;
    this.dragElement = null;
    this.ghostElement = null;
    this.currentDropTarget = null;
    this.dragData = null;
    this.pointerId = null;
    this.dropBefore = false;
  }
}

Features.provide({ PointerDragManager });
})();
