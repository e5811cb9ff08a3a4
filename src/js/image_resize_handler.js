// ImageResizeHandler: one selected image of the preview at a time, framed by
// a wrapper with four corner handles. A handle resizes it (at least 50 px, at
// most the preview's width), a sideways drag shifts it (its left margin), and
// both are written into the Markdown source as an <img> tag with the new width
// and margin (image_tag_text.js), one undo step, after which the image is
// selected again. A vertical drag moves or merges the image's block
// (image_drop_target.js). attachImageResizeListeners binds the preview's
// images after every render (the renderer's handler step). Of several images
// with one address the one selected is written: its place is its block's
// source lines and its rank among the images of that address in the block.

(function () {
'use strict';

const { findImageSource, imageTagChanges, writeSourceChanges, applySourceChanges, recordedAddress,
  findImageDropTarget, showImageDropIndicator, removeImageDropIndicator, carryOutImageDrop } = Features.lazy('Preview',
  ['findImageSource', 'imageTagChanges', 'writeSourceChanges', 'applySourceChanges', 'recordedAddress',
    'findImageDropTarget', 'showImageDropIndicator', 'removeImageDropIndicator', 'carryOutImageDrop']);
const { imageHolder } = Features.lazy('Render', ['imageHolder']);

const HANDLES = ['nw', 'ne', 'sw', 'se'];
const MOVE_THRESHOLD = 3;
const VERTICAL_THRESHOLD = 30;
const RESELECT_DELAY_MS = 80;
const DEFAULT_WIDTH = 820;

const previewElement = () => Page.element('preview');
const sourceText = () => String(AppState.text == null ? '' : AppState.text).replace(/\r\n?/g, '\n');
// A linked image stands in its cell through the wrapper of its control bar.
const inCell = (img) => { const cell = imageHolder(img).parentElement; return !!cell && /^(TD|TH)$/.test(cell.tagName); };
const inlineMargin = (el) => parseFloat(el.style.marginLeft) || 0;

// The widest an image may be: the preview width setting, else the preview's inner width.
function maxWidth() {
  const configured = AppState.config && Number(AppState.config.previewWidth);
  if (configured > 0) return configured;
  const preview = previewElement();
  if (preview && preview.clientWidth) {
    const style = getComputedStyle(preview);
    return preview.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
  }
  return DEFAULT_WIDTH;
}

// The selected image's place: its block's first and last source line and its
// rank among the block's images of the same address.
// A block of raw HTML carries no lines: then the image's rank among all the
// preview's images of that address stands for its rank in the whole text.
function imagePlace(img, address) {
  const rank = (root) => Math.max(0, Array.from(root.querySelectorAll('img')).filter((el) => recordedAddress(el) === address).indexOf(img));
  const block = img.parentElement && img.parentElement.closest('[data-line]');
  const first = block ? Number(block.getAttribute('data-line')) : NaN;
  const preview = previewElement();
  if (!Number.isInteger(first) || first < 1) return preview ? { first: 1, last: Infinity, nth: rank(preview) } : null;
  const end = Number(block.getAttribute('data-line-end'));
  const last = Number.isInteger(end) && end >= first ? end : first;
  return { first, last, nth: rank(block), overall: preview ? rank(preview) : 0 };
}

// The place as offsets of `text`: from the start of the first line to the end of the last.
function placeOffsets(text, place) {
  if (!place) return null;
  let from = 0;
  for (let line = 1; line < place.first; line++) {
    const next = text.indexOf('\n', from);
    if (next < 0) return null;
    from = next + 1;
  }
  let to = from;
  if (place.last === Infinity) return { from, to: text.length, nth: place.nth };
  for (let line = place.first; line <= place.last; line++) {
    const next = text.indexOf('\n', to);
    if (next < 0) { to = text.length; break; }
    to = line === place.last ? next : next + 1;
  }
  return { from, to, nth: place.nth };
}

function startWidth(img) {
  const attr = parseInt(img.getAttribute('width'), 10);
  return Number.isFinite(attr) && attr > 0 ? attr : shownWidth(img);
}

// A width on screen in the preview's own pixels (the preview may be shown scaled).
function shownWidth(el) {
  return el.getBoundingClientRect().width / Page.previewScale();
}

const ImageResizeHandler = {
  _wrapper: null,
  _img: null,
  _imgStyle: null,
  _origSrc: null,
  _origAlt: '',
  _place: null,
  _inCell: false,
  _dragMode: null,
  _startX: 0,
  _startY: 0,
  _startW: 0,
  _startML: 0,
  _scale: 1,
  _moved: false,
  _vertical: false,
  _drop: null,
  _listeners: null,
  MIN_WIDTH: 50,

  // ---- selection ----

  select(img) {
    this.deselect();
    this._origSrc = recordedAddress(img);
    this._origAlt = img.getAttribute('alt') || '';
    this._place = imagePlace(img, this._origSrc);
    if (Features.value('PreviewInlineEdit.isEditing')) Features.call('PreviewInlineEdit.cancelEditing');
    const width = startWidth(img);
    const cell = inCell(img);
    this._inCell = cell;
    const margin = cell ? 0 : inlineMargin(img);
    const wrapper = document.createElement('div');
    wrapper.className = 'img-resize-wrapper';
    wrapper.style.width = width + 'px';
    if (cell) Object.assign(wrapper.style, { display: 'block', marginLeft: 'auto', marginRight: 'auto' });
    else wrapper.style.marginLeft = margin + 'px';
    this._imgStyle = img.getAttribute('style');
    img.parentNode.insertBefore(wrapper, img);
    wrapper.appendChild(img);
    img.style.width = '100%';
    img.style.margin = '0';
    for (const pos of HANDLES) {
      const handle = document.createElement('div');
      handle.className = 'img-resize-handle ' + pos;
      handle.dataset.pos = pos;
      wrapper.appendChild(handle);
    }
    wrapper.addEventListener('mousedown', (e) => this._onWrapperPress(e));
    this._wrapper = wrapper;
    this._img = img;
  },

  deselect() {
    this._endDrag();
    const { _wrapper: wrapper, _img: img } = this;
    if (wrapper && img) {
      if (wrapper.parentNode) wrapper.parentNode.replaceChild(img, wrapper);
      if (this._imgStyle === null) img.removeAttribute('style');
      else img.setAttribute('style', this._imgStyle);
    }
    this._wrapper = null;
    this._img = null;
    this._imgStyle = null;
    this._origSrc = null;
    this._origAlt = '';
    this._place = null;
    this._inCell = false;
  },

  // ---- presses ----

  onImagePress(e, img) {
    if (e.button !== 0) return;
    if (this._img === img) return; // the wrapper has it: a move
    e.preventDefault();
    e.stopPropagation();
    this.select(img);
    this._startMove(e);
  },

  _onWrapperPress(e) {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    const handle = e.target.closest && e.target.closest('.img-resize-handle');
    if (handle) this._startResize(e, handle.dataset.pos);
    else this._startMove(e);
  },

  _listen(move, up) {
    this._endDrag();
    const onMove = (e) => move.call(this, e);
    const onUp = (e) => { this._endDrag(); up.call(this, e); };
    document.addEventListener('mousemove', onMove);
    document.addEventListener('mouseup', onUp);
    this._listeners = { onMove, onUp };
  },

  _endDrag() {
    if (!this._listeners) return;
    document.removeEventListener('mousemove', this._listeners.onMove);
    document.removeEventListener('mouseup', this._listeners.onUp);
    this._listeners = null;
    this._dragMode = null;
  },

  // ---- resizing ----

  _startResize(e, pos) {
    this._dragMode = 'resize';
    this._startX = e.clientX;
    this._scale = Page.previewScale();
    this._startW = shownWidth(this._wrapper);
    this._startML = inlineMargin(this._wrapper);
    this._resizeLeft = pos === 'nw' || pos === 'sw';
    this._listen(this._onResizeMove, this._onResizeUp);
    this._dragMode = 'resize';
  },

  _onResizeMove(e) {
    const dx = (e.clientX - this._startX) / this._scale;
    const limit = maxWidth();
    let width = Math.max(this.MIN_WIDTH, this._resizeLeft ? this._startW - dx : this._startW + dx);
    let margin = this._resizeLeft ? Math.max(0, this._startML + dx) : this._startML;
    width = Math.min(width, limit);
    margin = Math.max(0, Math.min(margin, limit - width));
    const wrapper = this._wrapper;
    wrapper.style.width = width + 'px';
    if (margin > 0 || !this._inCell) wrapper.style.marginLeft = margin + 'px';
    wrapper.setAttribute('data-size', Math.round(width) + ' × auto');
    wrapper.classList.add('resizing');
  },

  _onResizeUp() {
    const wrapper = this._wrapper;
    if (!wrapper) return;
    wrapper.classList.remove('resizing');
    this.writeToSource(shownWidth(wrapper), inlineMargin(wrapper));
  },

  // ---- moving ----

  _startMove(e) {
    this._startX = e.clientX;
    this._startY = e.clientY;
    this._scale = Page.previewScale();
    this._startML = inlineMargin(this._wrapper);
    this._moved = false;
    this._vertical = false;
    this._drop = null;
    this._listen(this._onMoveMove, this._onMoveUp);
    this._dragMode = 'move';
  },

  _onMoveMove(e) {
    const dx = e.clientX - this._startX;
    const dy = e.clientY - this._startY;
    if (!this._moved && (Math.abs(dx) >= MOVE_THRESHOLD || Math.abs(dy) >= MOVE_THRESHOLD)) this._moved = true;
    if (!this._moved) return;
    if (!this._vertical && Math.abs(dy) >= VERTICAL_THRESHOLD && Math.abs(dy) > Math.abs(dx)) {
      this._vertical = true;
      this._wrapper.style.opacity = '0.5';
    }
    if (this._vertical) {
      this._drop = findImageDropTarget(this._img, this._wrapper, e.clientY);
      showImageDropIndicator(this._drop);
      return;
    }
    const width = shownWidth(this._wrapper);
    this._wrapper.style.marginLeft = Math.max(0, Math.min(this._startML + dx / this._scale, maxWidth() - width)) + 'px';
  },

  _onMoveUp() {
    removeImageDropIndicator();
    const wrapper = this._wrapper;
    if (!wrapper) return;
    wrapper.style.opacity = '';
    if (!this._moved) return; // a click only selects
    if (this._vertical) {
      const { _img: img, _origSrc: address, _drop: drop } = this;
      this.deselect();
      carryOutImageDrop(img, address, drop);
      return;
    }
    this.writeToSource(shownWidth(wrapper), inlineMargin(wrapper));
  },

  // ---- the write ----

  async writeToSource(width, margin) {
    const address = this._origSrc;
    if (!address) return false;
    const text = sourceText();
    const place = this._place;
    const found = place ? findImageSource(text, address, placeOffsets(text, place)) : findImageSource(text, address);
    if (!found) {
      console.warn('[ImageResize] The image was not found in the source:', address.slice(0, 80));
      Features.call('showToast', Page.text('image.toast.sourceLineNotFound', 'Could not find the source line'), 'warning');
      return false;
    }
    const changes = imageTagChanges(found, width, margin, this._origAlt);
    writeSourceChanges(changes, applySourceChanges(text, changes));
    AppState.isModified = true;
    try {
      await Features.call('render');
    } catch (e) {
      console.error('[ImageResize] render failed:', e);
    }
    setTimeout(() => this.reselect(address, place), RESELECT_DELAY_MS);
    return true;
  },

  // The written image selected again: the one at the same place, else the first of its address.
  reselect(address, place) {
    const preview = previewElement();
    if (!preview) return;
    const all = Array.from(preview.querySelectorAll('img')).filter((el) => recordedAddress(el) === address);
    const img = (place && all[place.overall === undefined ? place.nth : place.overall]) || all[0];
    if (img && !img.closest('.svg-view-wrapper')) this.select(img);
  },

  // ---- binding ----

  _bound: new WeakSet(),
  _documentBound: false,

  // `root`: the preview (when not given), or the blocks placed since its last wiring.
  attachImageResizeListeners(root = previewElement()) {
    if (!root) return;
    this.deselect();
    for (const img of root.querySelectorAll('img')) {
      if (img.closest('.svg-view-wrapper, .img-resize-wrapper') || this._bound.has(img)) continue;
      // Bound once per element; the mark stays off the element, which is document content.
      this._bound.add(img);
      img.addEventListener('dragstart', (e) => e.preventDefault());
      img.addEventListener('mousedown', (e) => this.onImagePress(e, img));
    }
    if (!this._documentBound) {
      this._documentBound = true;
      document.addEventListener('mousedown', (e) => {
        if (this._wrapper && !this._wrapper.contains(e.target)) this.deselect();
      }, true);
    }
  },
};

function attachImageResizeListeners(root) {
  ImageResizeHandler.attachImageResizeListeners(root);
}

Features.provide({ ImageResizeHandler, attachImageResizeListeners });
})();
