// The expanded diagram view (MermaidExpandedManager): a rendered Mermaid
// diagram lifted into a frame of 90 % of the window over a dark backdrop, with
// wheel zoom about the pointer and drag panning, which change only the view
// box of the diagram's own SVG. The diagram's code block itself is lifted out
// of the preview into the body while the view is open, and a placeholder
// keeps its place there, so the diagram editors and their toolbars go on
// working inside the view. The placeholder carries the block's line and index
// attributes: the renderer keeps them current (it counts the placeholder in
// the block's place), and the view copies them onto the lifted block, so that
// every edit made in the view finds its own block. When a render puts a new
// rendition of the block into the preview, the view takes it over with the
// same zoom and pan, and the edit mode with it. The expand buttons of the
// diagrams and the flowchart toolbar call `showMermaidExpandedView`; the
// renderer calls `restoreMermaidExpandedView` after every full render. The
// zoom and pan gestures are mermaid_expanded_gestures.js's.

(function () {
'use strict';

const STYLE_ID = 'mermaid-expanded-styles';
const BACKDROP_ID = 'mermaid-expanded-backdrop';
const EXPANDED = 'mermaid-fixed-expanded';
const PLACEHOLDER = 'mermaid-expanded-placeholder';
const LIFTED = 'mermaid-expanded-lifted';
const LINE_ATTRS = ['data-line', 'data-line-end', 'data-code-index', 'data-block-hash'];
const LATER_MS = 50;
const STYLES = `
#${BACKDROP_ID} { position: fixed; top: 0; left: 0; width: 100vw; height: 100vh; background: rgba(0,0,0,0.6); z-index: 99999; display: none; }
.${EXPANDED} { position: fixed !important; top: 5vh !important; left: 5vw !important; width: 90vw !important; height: 90vh !important;
  background: #ffffff !important; z-index: 100000 !important; box-shadow: 0 10px 40px rgba(0,0,0,0.5) !important;
  border-radius: 8px !important; margin: 0 !important; padding: 0 !important; display: flex !important;
  align-items: center !important; justify-content: center !important; }
.${EXPANDED} > svg:not(.mermaid-overlay-svg):not(.mermaid-class-overlay-svg):not(.mermaid-er-overlay-svg) {
  max-width: none !important; max-height: none !important; width: 100% !important; height: 100% !important; cursor: grab; }
.${EXPANDED} > svg:active { cursor: grabbing; }
.${EXPANDED} svg * { cursor: inherit; }
.mermaid-expanded-controls { position: absolute; top: 16px; right: 16px; display: flex; gap: 8px; z-index: 100001; }
.mermaid-expanded-btn { padding: 8px 16px; font-size: 13px; font-weight: bold; color: #fff; border: none; border-radius: 4px;
  box-shadow: 0 2px 5px rgba(0,0,0,0.2); cursor: pointer; transition: background 0.2s; display: flex; align-items: center; justify-content: center; }
.mermaid-expanded-close-btn { background: #ef4444; } .mermaid-expanded-close-btn:hover { background: #dc2626; }
.mermaid-expanded-reset-btn { background: #3b82f6; } .mermaid-expanded-reset-btn:hover { background: #2563eb; }
.mermaid-expanded-edit-btn { background: #10b981; } .mermaid-expanded-edit-btn:hover { background: #059669; }
.mermaid-expanded-edit-btn.is-editing { background: var(--success, #28a745); } .mermaid-expanded-edit-btn.is-editing:hover { background: #218838; }
.${LIFTED} > .code-controls { display: none !important; }
.${PLACEHOLDER} { width: 100%; min-height: 200px; background: #f8f9fa; border: 1px dashed #ccc; color: #888; font-size: 14px;
  display: flex; align-items: center; justify-content: center; margin: 16px 0; }
`;

const TOOLBARS = ['activeMermaidSequenceToolbar', 'activeMermaidClassToolbar', 'activeMermaidErToolbar'];
const KIND_TOOLBARS = {
  'mermaid-sequence-edit-mode': 'activeMermaidSequenceToolbar',
  'mermaid-class-edit-mode': 'activeMermaidClassToolbar',
  'mermaid-er-edit-mode': 'activeMermaidErToolbar',
};

const { diagramSvgOf: diagramSvg, clearOverlayBoxes, withMargin, rescopeStyles, viewGestures, inEditMode } = DiagramKit;

const text = (key, fallback) => Page.text('mermaidEditor.' + key, fallback);
const codeWrapperOf = (el) => (el ? el.closest('.code-block-wrapper') : null);
const isEditing = (wrapper) => inEditMode(wrapper);
const swallow = (e) => { e.preventDefault(); e.stopPropagation(); };

function lineOf(wrapper) {
  const code = codeWrapperOf(wrapper);
  if (wrapper.hasAttribute('data-line')) return wrapper.getAttribute('data-line');
  return code && code.hasAttribute('data-line') ? code.getAttribute('data-line') : null;
}

// What holds the lifted block's lines in the preview: the placeholder, or
// the folding container it stands in, which took the block's line attributes.
function linesHolder(ph) {
  if (ph.hasAttribute('data-line')) return ph;
  const parent = ph.parentElement;
  return parent && parent.matches('details.foldable-element-container') && parent.hasAttribute('data-line') ? parent : ph;
}

const placeholderId = (index, line) => (index != null ? 'mermaid-expanded-placeholder-idx-' + index : 'mermaid-expanded-placeholder-' + line);

const MermaidExpandedManager = {
  activeCodeIndex: null,
  activeWrapperLine: null,
  currentViewBox: null,
  defaultViewBox: null,
  origStyle: null,
  origSvgStyle: null,
  isPanning: false,
  lastMouseX: 0,
  lastMouseY: 0,
  _observer: null,
  _watching: false,
  _onWheel: null,
  ...viewGestures,

  isOpen() {
    return this.activeCodeIndex !== null || this.activeWrapperLine !== null;
  },

  init() {
    if (document.getElementById(STYLE_ID)) return;
    const style = document.createElement('style');
    style.id = STYLE_ID;
    style.textContent = STYLES;
    document.head.appendChild(style);
    const backdrop = document.createElement('div');
    backdrop.id = BACKDROP_ID;
    backdrop.addEventListener('mousedown', swallow);
    backdrop.addEventListener('click', (e) => { swallow(e); this.close(); });
    document.body.appendChild(backdrop);
    this._onWheel = (e) => this.onWheel(e);
    document.addEventListener('mousedown', (e) => this.onMouseDown(e), true);
    document.addEventListener('mousemove', (e) => this.onMouseMove(e), true);
    document.addEventListener('mouseup', () => { this.isPanning = false; }, true);
    document.addEventListener('contextmenu', (e) => this.onContextMenu(e), true);
    document.addEventListener('keydown', (e) => {
      if (e.key !== 'Escape' || !this.isOpen()) return;
      const t = e.target;
      if (t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || (t.closest && t.closest('dialog')))) return;
      this.close();
    });
    this._observer = new MutationObserver((records) => this.onMutations(records));
  },

  // The page's wheel and the changes of the page are watched only while the
  // view is open: a wheel listener that may cancel holds every scroll of the
  // page back until it has run.
  watch(on) {
    if (!this._observer || on === this._watching) return;
    this._watching = on;
    if (on) {
      document.addEventListener('wheel', this._onWheel, { capture: true, passive: false });
      this._observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: LINE_ATTRS });
    } else {
      document.removeEventListener('wheel', this._onWheel, { capture: true });
      this._observer.disconnect();
    }
  },

  onMutations(records) {
    if (!this.isOpen()) return;
    if (records.some((r) => r.type === 'childList' && r.addedNodes.length)) this.restoreIfNeeded();
    this.syncLiftedLines();
  },

  backdrop() {
    return document.getElementById(BACKDROP_ID);
  },

  placeholder() {
    const byId = (this.activeCodeIndex !== null && document.getElementById(placeholderId(this.activeCodeIndex)))
      || (this.activeWrapperLine !== null && document.getElementById(placeholderId(null, this.activeWrapperLine)));
    // A render that kept the placeholder in the block's place may have taken its id.
    return byId || document.querySelector('#preview .' + PLACEHOLDER) || document.querySelector('.' + PLACEHOLDER);
  },

  // The lifted block takes the lines and index the renderer gave its
  // placeholder, and the keys follow them.
  syncLiftedLines() {
    const wrapper = document.querySelector('.mermaid-diagram-wrapper.' + EXPANDED);
    const code = codeWrapperOf(wrapper);
    const ph = wrapper && this.placeholder();
    if (!code || !ph || code.parentNode !== document.body) return;
    const lines = linesHolder(ph);
    for (const name of ['data-line', 'data-line-end', 'data-code-index']) {
      const from = name === 'data-code-index' ? ph : lines;
      if (!from.hasAttribute(name)) continue;
      const value = from.getAttribute(name);
      if (code.hasAttribute(name) && code.getAttribute(name) !== value) code.setAttribute(name, value);
      if (name === 'data-code-index' && !code.hasAttribute(name)) code.setAttribute(name, value);
      if (name !== 'data-code-index' && wrapper.hasAttribute(name) && wrapper.getAttribute(name) !== value) wrapper.setAttribute(name, value);
    }
    if (ph.hasAttribute('data-code-index')) this.activeCodeIndex = ph.getAttribute('data-code-index');
    const line = lineOf(wrapper);
    if (line !== null) this.activeWrapperLine = line;
    const id = placeholderId(this.activeCodeIndex, this.activeWrapperLine);
    if (ph.id !== id) ph.id = id;
  },

  toggle(wrapper) {
    if (this.isOpen()) { this.close(); return; }
    if (!wrapper) return;
    const code = codeWrapperOf(wrapper);
    const index = code && code.hasAttribute('data-code-index') ? code.getAttribute('data-code-index') : null;
    const line = lineOf(wrapper);
    if (index === null && line === null) return;
    this.activeCodeIndex = index;
    this.activeWrapperLine = line;
    this.applyExpandedState(wrapper, true);
    this.watch(true);
  },

  getActiveWrapper() {
    const expanded = document.querySelector('.mermaid-diagram-wrapper.' + EXPANDED);
    if (expanded || !this.isOpen()) return expanded;
    const lifted = Array.from(document.body.children).filter((el) => el.classList.contains('code-block-wrapper'));
    const code = lifted.find((c) => this.activeCodeIndex !== null && c.getAttribute('data-code-index') === this.activeCodeIndex)
      || lifted.find((c) => this.activeWrapperLine !== null && c.getAttribute('data-line') === this.activeWrapperLine);
    return code ? code.querySelector('.mermaid-diagram-wrapper') : null;
  },

  lift(code) {
    const index = this.activeCodeIndex !== null ? this.activeCodeIndex : code.getAttribute('data-code-index');
    const line = this.activeWrapperLine !== null ? this.activeWrapperLine : code.getAttribute('data-line');
    let ph = document.getElementById(placeholderId(index, line)) || document.getElementById(placeholderId(null, line));
    if (!ph || !ph.isConnected) {
      ph = document.createElement('div');
      ph.id = placeholderId(index, line);
      ph.className = PLACEHOLDER;
      ph.textContent = text('zoomTitle', '拡大表示中...');
    }
    for (const name of LINE_ATTRS) if (code.hasAttribute(name)) ph.setAttribute(name, code.getAttribute(name));
    code.replaceWith(ph);
    document.body.appendChild(code);
    code.classList.add(LIFTED);
    code.querySelectorAll('style').forEach((style) => { if (style.sheet) rescopeStyles(style.sheet.cssRules, LIFTED); });
  },

  applyExpandedState(wrapper, isInitial) {
    const backdrop = this.backdrop();
    if (backdrop) backdrop.style.display = 'block';
    if (isInitial) this.origStyle = wrapper.getAttribute('style');
    wrapper.classList.add(EXPANDED);
    const code = codeWrapperOf(wrapper);
    if (code && code.parentNode !== document.body) this.lift(code);
    const svg = diagramSvg(wrapper);
    if (svg) {
      if (isInitial) this.origSvgStyle = svg.getAttribute('style');
      let box = svg.getAttribute('viewBox');
      if (!box) {
        try { const b = svg.getBBox(); box = [b.x, b.y, b.width, b.height].join(' '); } catch (_) { box = null; }
      }
      this.defaultViewBox = box;
      const fitted = withMargin(box);
      if (fitted && (isInitial || !this.currentViewBox)) this.currentViewBox = fitted;
      if (this.currentViewBox) this.writeViewBox(wrapper, svg);
    }
    this.addControls(wrapper);
    setTimeout(() => {
      this.updateToolbars();
      this.triggerUpdateUI(wrapper);
    }, LATER_MS);
  },


  addControls(wrapper) {
    let row = wrapper.querySelector(':scope > .mermaid-expanded-controls');
    if (row) { this.markEditButton(wrapper); return; }
    row = document.createElement('div');
    row.className = 'mermaid-expanded-controls';
    const button = (kind, label, onClick) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.tabIndex = -1;
      b.className = 'mermaid-expanded-btn mermaid-expanded-' + kind + '-btn';
      b.textContent = label;
      b.addEventListener('mousedown', swallow);
      b.addEventListener('click', (e) => { swallow(e); onClick(); });
      row.appendChild(b);
      return b;
    };
    button('edit', '', () => this.toggleEdit(wrapper));
    button('reset', text('reset', '↻ リセット'), () => this.resetView());
    button('close', text('close', '閉じる'), () => this.close()).title = text('closeTooltip', '閉じる (Esc)');
    wrapper.appendChild(row);
    this.markEditButton(wrapper);
  },

  markEditButton(wrapper) {
    const b = wrapper.querySelector('.mermaid-expanded-edit-btn');
    if (!b) return;
    const editing = isEditing(wrapper);
    b.classList.toggle('is-editing', editing);
    b.textContent = editing ? text('done', '✔️ 完了') : text('edit', '✏️ 編集');
  },

  toggleEdit(wrapper) {
    const inline = Features.get('InlineCodeEditor');
    const code = codeWrapperOf(wrapper);
    if (!inline || !code) return;
    if (isEditing(wrapper)) inline.exitMermaidEdit();
    else inline.startMermaidEdit(code);
    setTimeout(() => this.markEditButton(this.getActiveWrapper() || wrapper), 100);
  },







  close() {
    const wrapper = document.querySelector('.mermaid-diagram-wrapper.' + EXPANDED);
    const backdrop = this.backdrop();
    this.watch(false);
    if (!wrapper) {
      this.activeCodeIndex = null;
      this.activeWrapperLine = null;
      this.currentViewBox = null;
      if (backdrop) backdrop.style.display = 'none';
      return;
    }
    this.syncLiftedLines();
    const code = codeWrapperOf(wrapper);
    const ph = this.placeholder();
    const index = this.activeCodeIndex;
    const line = this.activeWrapperLine;
    this.activeCodeIndex = null;
    this.activeWrapperLine = null;
    this.currentViewBox = null;
    this.isPanning = false;
    if (backdrop) backdrop.style.display = 'none';
    wrapper.classList.remove(EXPANDED);
    if (this.origStyle === null) wrapper.removeAttribute('style'); else wrapper.setAttribute('style', this.origStyle);
    if (code && code.parentNode === document.body) this.putBack(code, wrapper, ph, index, line);
    const svg = diagramSvg(wrapper);
    if (svg) {
      if (this.defaultViewBox) svg.setAttribute('viewBox', this.defaultViewBox);
      clearOverlayBoxes(wrapper);
      if (this.origSvgStyle === null) svg.removeAttribute('style'); else svg.setAttribute('style', this.origSvgStyle);
    }
    const row = wrapper.querySelector(':scope > .mermaid-expanded-controls');
    if (row) row.remove();
    this.triggerUpdateUI(wrapper);
    this.updateToolbars();
  },

  putBack(code, wrapper, ph, index, line) {
    code.classList.remove(LIFTED);
    if (ph && ph.isConnected) {
      for (const name of LINE_ATTRS) {
        if (!ph.hasAttribute(name)) continue;
        code.setAttribute(name, ph.getAttribute(name));
        if (wrapper.hasAttribute(name)) wrapper.setAttribute(name, ph.getAttribute(name));
      }
      ph.replaceWith(code);
      return;
    }
    const preview = document.getElementById('preview');
    if (!preview) { code.remove(); return; }
    const same = (index !== null && preview.querySelector(`.code-block-wrapper[data-code-index="${CSS.escape(index)}"]`))
      || (line !== null && preview.querySelector(`.code-block-wrapper[data-line="${CSS.escape(line)}"]`));
    if (same) same.replaceWith(code); else preview.appendChild(code);
  },

  // Takes over the block's new rendition after a render.
  restoreIfNeeded(newWrapper) {
    if (!this.isOpen()) return;
    const preview = document.getElementById('preview');
    const find = (attr, value) => {
      if (!preview || value === null) return null;
      const code = preview.querySelector(`.code-block-wrapper[${attr}="${CSS.escape(value)}"]`);
      return code ? code.querySelector('.mermaid-diagram-wrapper') : null;
    };
    const latest = newWrapper || find('data-code-index', this.activeCodeIndex) || find('data-line', this.activeWrapperLine);
    if (!latest || latest.classList.contains(EXPANDED)) return;
    const old = document.querySelector('.mermaid-diagram-wrapper.' + EXPANDED);
    let wasEditing = false;
    if (old && old !== latest) {
      wasEditing = isEditing(old);
      const oldCode = codeWrapperOf(old);
      if (oldCode && oldCode.parentNode === document.body) oldCode.remove();
      else old.classList.remove(EXPANDED);
    }
    const code = codeWrapperOf(latest);
    const line = lineOf(latest);
    if (line !== null) this.activeWrapperLine = line;
    if (code && code.hasAttribute('data-code-index')) this.activeCodeIndex = code.getAttribute('data-code-index');
    this.applyExpandedState(latest, false);
    const inline = Features.get('InlineCodeEditor');
    if (wasEditing && inline && code && inline.activeMermaidWrapper !== code) inline.startMermaidEdit(code);
    this.markEditButton(latest);
  },

  updateToolbars() {
    const wrapper = this.getActiveWrapper();
    for (const name of TOOLBARS) {
      const bar = Features.get(name);
      if (bar && bar.toolbarElement) Features.call(name + '.updatePosition');
    }
    Features.call('activeMermaidToolbar.updatePosition');
    if (!wrapper) return;
    const mode = Object.keys(KIND_TOOLBARS).find((c) => wrapper.classList.contains(c));
    const bar = mode && Features.get(KIND_TOOLBARS[mode]);
    if (bar && !bar._diagramWrapper && typeof bar.show === 'function') bar.show(wrapper);
  },


  triggerUpdateUI(wrapper) {
    if (!wrapper || !wrapper.querySelector('svg')) return;
    const api = wrapper._mermaidAPI;
    if (api && typeof api.updateSelectionUI === 'function') { api.updateSelectionUI(); return; }
    if (wrapper.classList.contains('mermaid-sequence-edit-mode')) {
      Features.call('MermaidSequenceInteraction._redrawSelections', diagramSvg(wrapper));
    } else if (wrapper.classList.contains('mermaid-class-edit-mode')) {
      Features.call('MermaidClassInteraction._updateSelectionUI', wrapper);
    } else if (wrapper.classList.contains('mermaid-er-edit-mode')) {
      Features.call('MermaidErInteraction._updateSelectionUI', wrapper);
    } else {
      wrapper.querySelectorAll('.mermaid-overlay-svg > :not(defs)').forEach((el) => el.remove());
      wrapper.querySelectorAll('.mermaid-hover-rect').forEach((el) => el.remove());
    }
  },
};

const showMermaidExpandedView = (wrapper) => MermaidExpandedManager.toggle(wrapper);
const restoreMermaidExpandedView = (wrapper) => MermaidExpandedManager.restoreIfNeeded(wrapper);

Features.provide({ MermaidExpandedManager, showMermaidExpandedView, restoreMermaidExpandedView });
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', () => MermaidExpandedManager.init(), { once: true });
else MermaidExpandedManager.init();
})();
