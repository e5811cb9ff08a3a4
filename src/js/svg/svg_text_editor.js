// The canvas text editor `SvgTextEditor`: an editable plain-text overlay laid
// over a drawing's `text` (same place, font, colour, anchor, rotation and
// writing mode) while the text is hidden. Ctrl+Enter, a press outside, or Tab
// (to the next text of the group) commit; Escape cancels. At most one overlay
// exists. The drawing it works on is the open edit's (`currentEditingSVG`,
// also the annotation overlay's stand-in record); what a commit writes is
// svg_text_editor_commit.js's.

(function () {
'use strict';

const { ATTR, KIND } = SvgKit;

const OPEN_DELAY_MS = 32;
const RETRY_DELAY_MS = 16;
const RETRIES = 5;
const START_GUARD_MS = 200;
const TAB_GUARD_MS = 150;
const TAB_HANDOVER_MS = 150;
const OUTLINE = '1px dashed #4b88e3';

const record = () => Features.get('currentEditingSVG');
const tagOf = (node) => (node && node.tagName ? String(node.tagName).toLowerCase() : '');
const nodeOf = (el) => (el && el.node ? el.node : el);
const positive = (v) => { const n = parseFloat(v); return Number.isFinite(n) && n > 0 ? n : 0; };
const isShapeTextGroup = (node) => tagOf(node) === 'g' && node.getAttribute(ATTR.toolId) === KIND.shapeTextGroup;
const blank = (s) => !String(s).replace(/\u200B/g, '').trim();

// The text a `text` element shows, lines joined by line feeds.
function shownText(node) {
  if (tagOf(node) !== 'text') return '';
  const stored = node.getAttribute(ATTR.originalText);
  if (stored !== null) return stored;
  const onPath = node.querySelector('textPath');
  if (onPath) return onPath.textContent;
  const spans = Array.from(node.children).filter((c) => tagOf(c) === 'tspan');
  const text = spans.length ? spans.map((s) => s.textContent).join('\n') : node.textContent;
  return text.replace(/\u200B/g, '');
}

// The overlay's text as the user sees it, line breaks as line feeds.
function overlayText(div) {
  if (typeof div.innerText === 'string') return div.innerText;
  return div.textContent;
}

// The drawing editor's container the text lies in: the open edit's own,
// else the drawing wrapper around the text (never another drawing's).
function containerOf(node) {
  const rec = record();
  if (rec && rec.container && (!node || rec.container.contains(node))) return rec.container;
  return (node && node.closest && node.closest('.svg-editor-container, .svg-view-wrapper')) || (rec && rec.container) || null;
}

function writingModeStyle(mode) {
  if (mode === 'v-rl') return { writingMode: 'vertical-rl', direction: 'ltr', unicodeBidi: 'normal' };
  if (mode === 'h-rtl') return { writingMode: 'horizontal-tb', direction: 'rtl', unicodeBidi: 'bidi-override' };
  return { writingMode: 'horizontal-tb', direction: 'ltr', unicodeBidi: 'normal' };
}

function makeEditable(div) {
  try { div.contentEditable = 'plaintext-only'; } catch (_) { div.contentEditable = 'true'; }
  if (div.contentEditable !== 'plaintext-only') {
    div.contentEditable = 'true';
    // Without plain-text editing a paste still brings text only.
    div.addEventListener('paste', (e) => {
      e.preventDefault();
      const text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
      document.execCommand('insertText', false, text);
    });
  }
}

// Where the overlay goes and how it is turned, from the text's geometry.
function measure(node, forced) {
  const root = SvgKit.textRootOf(node);
  const rootCTM = root && root.getScreenCTM ? root.getScreenCTM() : null;
  const ownCTM = node.getScreenCTM ? node.getScreenCTM() : null;
  const fontSize = positive(node.getAttribute('font-size')) || positive(getComputedStyle(node).fontSize) || 20;
  const anchor = node.getAttribute('text-anchor') || 'start';
  const baseline = node.getAttribute('dominant-baseline') || '';
  let box;
  try { box = node.getBBox(); } catch (_) { box = { x: 0, y: 0, width: 0, height: 0 }; }
  return { root, rootCTM, ownCTM, fontSize, anchor, baseline, box: { x: box.x, y: box.y, width: box.width, height: box.height }, forced };
}

function screenPlace(node, m) {
  const B = { ...m.box };
  if (m.ownCTM && node.ownerSVGElement) {
    if (!B.width) { B.width = 10; B.x = parseFloat(node.getAttribute('x')) || 0; }
    if (!B.height) { B.height = m.fontSize * 1.2; B.y = (parseFloat(node.getAttribute('y')) || 0) - B.height / 2; }
    if (m.forced && m.rootCTM) return { at: new DOMPoint(m.forced.x, m.forced.y).matrixTransform(m.rootCTM), B };
    const rx = m.anchor === 'middle' ? B.x + B.width / 2 : m.anchor === 'end' ? B.x + B.width : B.x;
    const ry = m.baseline === 'central' || m.baseline === 'middle' ? B.y + B.height / 2 : B.y;
    return { at: new DOMPoint(rx, ry).matrixTransform(m.ownCTM), B };
  }
  if (m.forced && m.rootCTM) return { at: new DOMPoint(m.forced.x, m.forced.y).matrixTransform(m.rootCTM), B };
  const r = node.getBoundingClientRect();
  return { at: { x: r.left, y: r.top }, B: { x: 0, y: 0, width: r.width, height: r.height } };
}

function buildOverlay(node, m, content) {
  const { at, B } = screenPlace(node, m);
  const ctm = m.rootCTM || { a: 1, b: 0, c: 0, d: 1 };
  const sx = Math.hypot(ctm.a, ctm.b);
  const sy = Math.hypot(ctm.c, ctm.d);
  const own = m.ownCTM || ctm;
  const angle = (Math.atan2(own.b, own.a) * 180) / Math.PI;
  const shiftX = m.anchor === 'middle' ? -50 : m.anchor === 'end' ? -100 : 0;
  const shiftY = m.forced || m.baseline === 'central' || m.baseline === 'middle' ? -50 : 0;
  const origin = shiftX === -50 && shiftY === -50 ? 'center center'
    : shiftX === -50 ? 'center 0' : shiftX === -100 ? 'right 0' : '0 0';
  const parts = [];
  if (shiftX || shiftY) parts.push(`translate(${shiftX}%, ${shiftY}%)`);
  if (Math.abs(angle) > 0.1) parts.push(`rotate(${angle}deg)`);
  const group = isShapeTextGroup(node.parentNode) ? node.parentNode : null;
  const div = document.createElement('div');
  div.className = 'svg-inline-editor';
  makeEditable(div);
  div.spellcheck = false;
  div.textContent = content;
  const fontPx = m.fontSize * sy;
  Object.assign(div.style, {
    position: 'fixed', left: at.x + 'px', top: at.y + 'px',
    transform: parts.length ? parts.join(' ') : 'none', transformOrigin: origin,
    width: m.anchor === 'middle' ? 'max-content' : (B.width * sx) + 'px', height: (B.height * sy) + 'px',
    minWidth: '10px', minHeight: fontPx + 'px', fontSize: fontPx + 'px',
    fontFamily: node.getAttribute('font-family') || getComputedStyle(node).fontFamily || 'sans-serif',
    color: node.getAttribute('fill') || '#000000',
    textAlign: m.anchor === 'middle' ? 'center' : m.anchor === 'end' ? 'right' : 'left',
    lineHeight: String(SvgKit.textLineSpacing(node)),
    margin: '0', padding: '0', border: 'none', outline: OUTLINE, background: 'transparent',
    whiteSpace: 'pre', overflow: 'visible', zIndex: '999999',
    ...writingModeStyle((group || node).getAttribute(ATTR.writingMode)),
  });
  return div;
}

function hideText(node) { node.style.visibility = 'hidden'; }
function showText(node) {
  node.style.removeProperty('visibility');
  if (!node.getAttribute('style')) node.removeAttribute('style');
}

function selectAllOf(div) {
  const range = document.createRange();
  range.selectNodeContents(div);
  const sel = window.getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
}

const SvgTextEditor = {
  activeEditor: null,
  targetElement: null,
  lastStartTime: 0,
  isOpening: false,
  _originalText: '',
  _isCommittingClick: false,
  _tabNext: null,

  startEditing(el, forceSvgPt) {
    const now = Date.now();
    if (now - this.lastStartTime < START_GUARD_MS) return;
    if (!nodeOf(el)) return;
    this.lastStartTime = now;
    if (this.activeEditor) this.saveAndClose();
    const wrapper = el.node ? el : window.SVG(el);
    this.targetElement = wrapper;
    this.isOpening = true;
    setTimeout(() => this._open(wrapper, forceSvgPt || null, 0), OPEN_DELAY_MS);
  },

  _open(el, forced, tries) {
    if (this.targetElement !== el) return;
    const node = el.node;
    if (!node.isConnected) { this.isOpening = false; this.targetElement = null; return; }
    const m = measure(node, forced);
    if (!forced && (!m.box.width || !m.box.height || !m.rootCTM) && tries < RETRIES) {
      setTimeout(() => this._open(el, forced, tries + 1), RETRY_DELAY_MS);
      return;
    }
    const content = shownText(node);
    if (Features.call('isSVGEditing')) Features.call('deselectAll');
    const div = buildOverlay(node, m, blank(content) ? '' : content);
    hideText(node);
    document.body.appendChild(div);
    div.focus({ preventScroll: true });
    if (div.textContent) selectAllOf(div);
    this._originalText = blank(content) ? '' : content;
    this.activeEditor = div;
    this._isCommittingClick = false;
    this.isOpening = false;
    this._install(div, node);
    const rec = record();
    if (rec) rec.isInlineEditing = true;
  },

  _install(div, node) {
    this._onKey = (e) => this._key(e);
    this._onPointerDown = (e) => {
      if (!this.activeEditor || this.activeEditor.contains(e.target)) return;
      this._isCommittingClick = true;
      this.saveAndClose();
    };
    this._onMouseDown = (e) => {
      if (!this.activeEditor || this.activeEditor.contains(e.target) || this._isCommittingClick) return;
      this.saveAndClose();
    };
    const container = containerOf(node);
    this._onWheel = (e) => {
      if (container && container.contains(e.target)) { e.preventDefault(); e.stopPropagation(); }
    };
    div.addEventListener('keydown', this._onKey);
    document.addEventListener('pointerdown', this._onPointerDown, true);
    document.addEventListener('mousedown', this._onMouseDown, true);
    document.addEventListener('wheel', this._onWheel, { capture: true, passive: false });
  },

  _uninstall() {
    if (this.activeEditor && this._onKey) this.activeEditor.removeEventListener('keydown', this._onKey);
    document.removeEventListener('pointerdown', this._onPointerDown, true);
    document.removeEventListener('mousedown', this._onMouseDown, true);
    document.removeEventListener('wheel', this._onWheel, { capture: true });
  },

  _key(e) {
    if (e.isComposing || e.keyCode === 229) { e.stopPropagation(); return; }
    if (e.key === 'Escape') {
      e.preventDefault(); e.stopPropagation();
      this.cancelAndClose();
    } else if ((e.key === 'Enter' || e.code === 'Enter' || e.code === 'NumpadEnter') && e.ctrlKey) {
      e.preventDefault(); e.stopPropagation();
      this.saveAndClose();
    } else if (e.key === 'Tab' && !e.ctrlKey && !e.altKey) {
      e.preventDefault(); e.stopPropagation();
      this._tab(e.shiftKey);
    } else {
      e.stopPropagation();
    }
  },

  // Tab and Shift+Tab: the next (previous) text of the group, wrapping round.
  _tab(back) {
    if (Date.now() - this.lastStartTime < TAB_GUARD_MS) return;
    const node = nodeOf(this.targetElement);
    const root = SvgKit.textRootOf(node);
    const parent = node && node.parentNode;
    if (!parent || tagOf(parent) !== 'g' || parent === root) { this.saveAndClose(); return; }
    let searchRoot = parent;
    for (let p = parent; p && p !== root && p.nodeType === 1; p = p.parentNode) {
      if (p.getAttribute(ATTR.toolId) === KIND.group) searchRoot = p;
    }
    const texts = Array.from(searchRoot.querySelectorAll('text'));
    if (texts.length < 2) { this.saveAndClose(); return; }
    const n = texts.length;
    const at = texts.indexOf(node);
    const next = texts[back ? (at - 1 + n) % n : (at + 1) % n];
    this._tabNext = { node: next, id: next.id, root };
    this.saveAndClose(true);
    setTimeout(() => this._openTabNext(), TAB_HANDOVER_MS);
  },

  _openTabNext() {
    const mark = this._tabNext;
    this._tabNext = null;
    if (!mark) return;
    const rec = record();
    const root = (rec && rec.draw && rec.draw.node) || mark.root;
    let found = root && root.contains(mark.node) ? mark.node : null;
    if (!found && root && mark.id) found = Array.from(root.querySelectorAll('text')).find((t) => t.id === mark.id) || null;
    if (found) this.startEditing(window.SVG(found));
  },

  // Commits the typed text; the layout and the write-back follow in the next
  // frame, or at once with `now` (a save takes an open overlay in this way).
  saveAndClose(skipSelect = false, now = false) {
    const div = this.activeEditor;
    const el = this.targetElement;
    if (!div || !el) return;
    const node = el.node;
    const typed = overlayText(div);
    if (blank(typed)) {
      SvgKit.removeEmptyText(node, { skipSelect, strict: true });
      this.cleanup();
      return;
    }
    showText(node);
    const placed = SvgKit.writeTypedText(node, typed);
    this.cleanup();
    const finish = () => {
      if (!node.isConnected) return;
      Features.call('SVGTextAlignmentToolbar.updateTextPosition', window.SVG(placed), true);
      if (!skipSelect) this._select(node);
      Features.call('SvgEditor.queueChange', record(), placed, true);
      Features.call('syncChanges');
      Features.call('AnnotationCommentPanel.refresh');
    };
    if (now) finish(); else requestAnimationFrame(finish);
  },

  // Whether the overlay holds other text than it opened with.
  hasChanges() {
    return !!this.activeEditor && overlayText(this.activeEditor) !== this._originalText;
  },

  cancelAndClose() {
    const div = this.activeEditor;
    const el = this.targetElement;
    if (!div || !el) return;
    const node = el.node;
    if (!this._originalText) {
      SvgKit.removeEmptyText(node, { skipSelect: false, strict: false });
      this.cleanup();
      return;
    }
    showText(node);
    if (Features.call('isSVGEditing')) this._select(node);
    Features.call('AnnotationCommentPanel.refresh');
    this.cleanup();
  },

  _select(node) {
    const target = this._getSelectionTarget(node);
    const el = window.SVG(target);
    const shape = el.remember && el.remember('_shapeInstance');
    if (shape && typeof shape.updateHitArea === 'function') shape.updateHitArea();
    Features.call('selectElement', el, false);
  },

  // What to select after editing `text`: its outermost group, else the shape
  // it labels, else the text.
  _getSelectionTarget(text) {
    const root = SvgKit.textRootOf(text);
    let target = null;
    for (let p = text.parentNode; p && p !== root && p.nodeType === 1; p = p.parentNode) {
      const kind = p.getAttribute(ATTR.toolId);
      if (kind === KIND.group || kind === KIND.shapeTextGroup) target = p;
    }
    if (target) return target;
    const id = text.getAttribute(ATTR.associatedShapeId);
    const shape = id && root ? Array.from(root.querySelectorAll('[id]')).find((n) => n.id === id) : null;
    return shape || text;
  },

  cleanup() {
    this.isOpening = false;
    const node = nodeOf(this.targetElement);
    if (this.activeEditor) {
      this._uninstall();
      this.activeEditor.remove();
      this.activeEditor = null;
      this.targetElement = null;
      const rec = record();
      if (rec) rec.isInlineEditing = false;
    } else {
      this.targetElement = null;
    }
    const container = containerOf(node);
    if (container) {
      if (!container.hasAttribute('tabindex')) container.setAttribute('tabindex', '-1');
      try { container.focus({ preventScroll: true }); } catch (_) { /* not focusable */ }
    }
  },
};

Features.provide({ SvgTextEditor });
})();
