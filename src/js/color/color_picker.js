// ColorPickerUI: the page's one colour chooser, placed inline into a container
// or shown as a popup beside the element that opened it. Holds the current
// colour (a ColorKit.Color), the original colour, the mode of the component
// rows, the ring order of the wheel and the shared palette; wires every
// control and reports each change to the caller's onChange with a copy of the
// colour. Callers: new ColorPickerUI({ color, isPopup, layout, appendTo,
// onChange, skipInitialChange, showBorder, scale }) or
// new ColorPickerUI(container, options) for an inline picker.

(function () {
'use strict';

const Kit = Features.get('ColorKit');
const DEFAULT_COLOR = '#3B82F6';
// While typing, the hexadecimal field applies only a complete six- or
// eight-digit text; a shorter form ("#e6f0" on the way to "#e6f0c8") waits
// for Enter or for the field to be left, so that no passing alpha sticks.
const COMPLETE_HEX = /^\s*#?([0-9a-f]{6}|[0-9a-f]{8})\s*$/i;

const wheelStep = (e) => (e.deltaY < 0 ? 1 : -1);
const numberOr = (text, fallback) => {
  const n = text === '' || text === null ? NaN : Number(text);
  return Number.isNaN(n) ? fallback : n;
};

class ColorPickerUI {
  constructor(first, second) {
    const isElement = typeof Element !== 'undefined' && first instanceof Element;
    const options = (isElement ? second : first) || {};
    this.options = options;
    this.container = isElement ? first : (options.container || null);
    this.color = Kit.createColor(typeof options.color === 'string' ? options.color : DEFAULT_COLOR);
    this.originalColor = this.color.clone();
    this.onChange = typeof options.onChange === 'function' ? options.onChange : () => {};
    this.isPopup = !!options.isPopup;
    this.layout = options.layout === 'horizontal' ? 'horizontal' : 'vertical';
    this.showBorder = !!options.showBorder;
    this.mode = 'RGB';
    this.ringOrder = [0, 1, 2];
    this.palette = Kit.readPalette();
    this.scale = Number(options.scale) > 0 ? Number(options.scale) : 1;
    this._trigger = null;
    this._returnFocus = null;
    this._gesture = null;
    this._wheelPicks = null;
    this._focusTimer = null;

    const { wrapper, dom } = Kit.buildStructure({ isPopup: this.isPopup, layout: this.layout });
    this.wrapper = wrapper;
    this.dom = dom;
    if (this.isPopup) (options.appendTo || document.body).appendChild(wrapper);
    else if (this.container) this.container.replaceChildren(wrapper);
    if (this.scale !== 1) this._applyScale(this.scale);
    Kit.drawWheel(dom.wheel, this.ringOrder);
    Kit.buildModeRows(dom, this.mode);
    this._wire();
    if (this.isPopup) {
      this._onOutsidePress = (e) => this._outsidePress(e);
      document.addEventListener('pointerdown', this._onOutsidePress, true);
    }
    this.updateView();
    Kit.paintPalette(dom, this.palette);
    if (!options.skipInitialChange) this._report();
  }

  // ---- public operations ---------------------------------------------------

  show(trigger) {
    if (!this.isPopup || !this.wrapper) return;
    this.palette = Kit.readPalette();
    Kit.paintPalette(this.dom, this.palette);
    const visible = this.wrapper.classList.contains('cp-visible');
    if (visible && trigger && trigger === this._trigger) { this.hide(); return; }
    if (!visible) this._returnFocus = document.activeElement;
    this.wrapper.classList.add('cp-visible');
    this._trigger = trigger || this._trigger;
    this.originalColor = this.color.clone();
    this.updateView();
    clearTimeout(this._focusTimer);
    // Without scrolling: the popup is placed already, and a scrolled holder would move it.
    this._focusTimer = setTimeout(() => this.dom?.hexInput.focus({ preventScroll: true }), 10);
    if (trigger) Kit.placePopup(this.wrapper, trigger, this.options.appendTo || null);
  }

  hide() {
    if (!this.isPopup || !this.wrapper) return;
    clearTimeout(this._focusTimer);
    this.wrapper.classList.remove('cp-visible');
    this._trigger = null;
    const back = this._returnFocus;
    this._returnFocus = null;
    if (back && back.isConnected && typeof back.focus === 'function') back.focus();
  }

  updateView(rewriteFields = true) {
    if (!this.dom) return;
    Kit.paintView(this, rewriteFields);
  }

  destroy() {
    if (!this.wrapper) return;
    clearTimeout(this._focusTimer);
    if (this._onOutsidePress) document.removeEventListener('pointerdown', this._onOutsidePress, true);
    document.removeEventListener('pointerup', this._endWheelPicks);
    this._gesture?.cancel();
    this.wrapper.remove();
    this.wrapper = null;
    this.dom = null;
    this._trigger = null;
  }

  // ---- changes and notifications ---------------------------------------------

  _report() {
    try {
      this.onChange(this.color.clone());
    } catch (err) {
      console.error('[ColorPickerUI] onChange failed:', err);
    }
  }

  _notify(rewriteFields) {
    this.updateView(rewriteFields);
    this._report();
  }

  _applyScale(scale) {
    this.scale = scale;
    this.wrapper.style.transformOrigin = 'top left';
    this.wrapper.style.transform = `scale(${scale})`;
  }

  // Reads the three fields (or sliders) of the mode; a missing value is 0.
  _readComponents(part) {
    const v = Object.fromEntries(Object.entries(this.dom.fields).map(([id, f]) => [id, numberOr(f[part].value, 0)]));
    if (this.mode === 'RGB') this.color.setRgba(v.r, v.g, v.b, this.color.a);
    else if (this.mode === 'HSV') this.color.setHsva(v.h, v.s, v.v, this.color.a);
    else {
      const s = v.s / 100;
      const l = v.l / 100;
      const value = l + s * Math.min(l, 1 - l);
      const sat = value === 0 ? 0 : 2 * (1 - l / value);
      this.color.setHsva(v.h, 100 * sat, 100 * value, this.color.a);
    }
    this._notify(true);
  }

  _setMode(mode) {
    if (!Kit.MODES[mode] || !this.dom) return;
    this.mode = mode;
    Kit.buildModeRows(this.dom, mode);
    this._wireModeRows();
    this.updateView();
  }

  _pickSegment(segment) {
    const d = segment.dataset;
    this.color.setHsva(Number(d.h), Number(d.s), Number(d.v), this.color.a);
    this._notify(true);
  }

  _addToPalette() {
    this.palette = Kit.paletteWith(Kit.readPalette(), this.color.toHexString(true));
    Kit.writePalette(this.palette);
    Kit.paintPalette(this.dom, this.palette);
  }

  _removeFromPalette(index) {
    this.palette = Kit.paletteWithout(this.palette, index);
    Kit.writePalette(this.palette);
    Kit.paintPalette(this.dom, this.palette);
  }

  _outsidePress(e) {
    if (!this.wrapper || !this.wrapper.classList.contains('cp-visible')) return;
    if (this.wrapper.contains(e.target)) return;
    if (this._trigger && this._trigger.contains(e.target)) return;
    this.hide();
  }

  // ---- wiring ------------------------------------------------------------------

  // Mouse-wheel turns over the picker's controls never scroll the page.
  _onWheel(node, handler) {
    node.addEventListener('wheel', (e) => { e.preventDefault(); handler(e); }, { passive: false });
  }

  _wire() {
    const { dom, wrapper } = this;
    const restore = () => { this.color = this.originalColor.clone(); this._notify(true); };
    dom.previewOriginal.addEventListener('click', restore);
    dom.previewOriginal.addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); restore(); } });
    this._wireWheel();
    dom.alphaSlider.addEventListener('input', () => { this.color.setAlpha(Number(dom.alphaSlider.value)); this._notify(false); });
    this._onWheel(dom.alphaSlider, (e) => {
      this.color.setAlpha(Kit.roundHalfUp((this.color.a + 0.01 * wheelStep(e)) * 100) / 100);
      this._notify(false);
    });
    dom.alphaInput.addEventListener('input', () => {
      const n = numberOr(dom.alphaInput.value, NaN);
      if (Number.isNaN(n)) return;
      this.color.setAlpha(Math.min(100, Math.max(0, n)) / 100);
      this._notify(false);
    });
    dom.alphaInput.addEventListener('change', () => this._notify(true));
    this._onWheel(dom.alphaInput, (e) => {
      const percent = Math.min(100, Math.max(0, Math.round(this.color.a * 100) + wheelStep(e)));
      this.color.setAlpha(percent / 100);
      dom.alphaInput.value = String(percent);
      this._notify(false);
    });
    dom.hexInput.addEventListener('input', () => {
      if (!COMPLETE_HEX.test(dom.hexInput.value)) return;
      this.color.parse(dom.hexInput.value);
      this._notify(false);
    });
    dom.hexInput.addEventListener('change', () => { this.color.parse(dom.hexInput.value); this._notify(true); });
    dom.eyeDropper.addEventListener('click', () => this._eyeDropper());
    for (const b of dom.modeButtons) b.addEventListener('click', () => this._setMode(b.dataset.mode));
    this._wireModeRows();
    dom.paletteAdd.addEventListener('click', () => this._addToPalette());
    dom.paletteList.addEventListener('click', (e) => {
      const swatch = e.target.closest('.cp-palette-swatch');
      if (!swatch) return;
      this.color.parse(swatch.title);
      this._notify(true);
    });
    dom.paletteList.addEventListener('contextmenu', (e) => {
      const swatch = e.target.closest('.cp-palette-swatch');
      if (!swatch) return;
      e.preventDefault();
      this._removeFromPalette(Number(swatch.dataset.index));
    });
    wrapper.addEventListener('keydown', (e) => this._keydown(e));
    if (this.isPopup) this._wirePopupGestures();
  }

  // A click on a segment picks it; a press dragged across the wheel picks
  // each segment it passes (the click that ends it is not counted again).
  _wireWheel() {
    const { wheel } = this.dom;
    const segmentAt = (e) => {
      const hit = document.elementFromPoint(e.clientX, e.clientY);
      return hit && hit.classList && hit.classList.contains('cp-wheel-segment') && wheel.contains(hit) ? hit : null;
    };
    wheel.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      const segment = segmentAt(e);
      if (!segment) return;
      e.preventDefault();
      this._wheelPicks = { last: segment, picked: true };
      this._pickSegment(segment);
    });
    wheel.addEventListener('pointermove', (e) => {
      if (!this._wheelPicks || !(e.buttons & 1)) return;
      const segment = segmentAt(e);
      if (segment && segment !== this._wheelPicks.last) { this._wheelPicks.last = segment; this._pickSegment(segment); }
    });
    document.addEventListener('pointerup', this._endWheelPicks = () => {
      if (this._wheelPicks) setTimeout(() => { this._wheelPicks = null; }, 0);
    });
    wheel.addEventListener('click', (e) => {
      if (this._wheelPicks) { this._wheelPicks = null; return; }
      const segment = e.target.closest && e.target.closest('.cp-wheel-segment');
      if (segment) this._pickSegment(segment);
    });
    this._onWheel(wheel, (e) => {
      this.ringOrder = Kit.rotateRings(this.ringOrder, e.deltaY);
      Kit.drawWheel(wheel, this.ringOrder);
    });
  }

  _wireModeRows() {
    for (const field of Object.values(this.dom.fields)) {
      field.input.addEventListener('input', () => this._readComponents('input'));
      field.input.addEventListener('keydown', (e) => { if (e.key === 'Enter') this._readComponents('input'); });
      field.slider.addEventListener('input', () => this._readComponents('slider'));
      for (const part of ['input', 'slider']) {
        this._onWheel(field[part], (e) => {
          const now = numberOr(field[part].value, 0);
          field[part].value = String(Math.min(field.max, Math.max(0, now + wheelStep(e))));
          this._readComponents(part);
        });
      }
    }
  }

  async _eyeDropper() {
    if (typeof window.EyeDropper !== 'function') return;
    try {
      const result = await new window.EyeDropper().open();
      if (!this.dom || !result || typeof result.sRGBHex !== 'string') return;
      this.color.parse(result.sRGBHex);
      this._notify(true);
    } catch (e) { /* cancelled */ }
  }

  _keydown(e) {
    if (!this.isPopup || !this.wrapper.classList.contains('cp-visible')) return;
    if (e.key === 'Escape') {
      // The picker closes, not the dialog it was opened from.
      e.preventDefault();
      e.stopPropagation();
      this.hide();
    } else if (e.key === 'Tab') {
      Kit.trapTab(this.wrapper, e);
    }
  }

  _wirePopupGestures() {
    const { wrapper, dom } = this;
    wrapper.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || this._gesture) return;
      const onGrip = e.target === dom.grip;
      if (!onGrip && e.target.closest(Kit.INTERACTIVE)) return;
      e.preventDefault();
      const done = () => { this._gesture = null; };
      this._gesture = onGrip
        ? Kit.startScale(wrapper, e, this.scale, (scale) => this._applyScale(scale), done)
        : Kit.startMove(wrapper, e, done);
    });
  }
}

Features.provide({ ColorPickerUI });
})();
