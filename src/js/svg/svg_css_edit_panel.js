// The CSS class toolbar's edit panel (methods mixed into SVGCSSToolbar,
// svg_css_toolbar.js): a class name, a sample shape or text in a small drawing
// of its own, and Save or Cancel. While the panel edits, the sample is the
// only selected element, so the colour, style, line and font toolbars act on
// it; the record's `_inCSSEditMode` keeps every write-back, source update and
// selection change away, and the drawing is locked (no pointer, half
// opacity). Save turns the sample's look into the class's rule of the
// drawing's class rules (utils/drawing_class_rules.js) and writes the drawing
// back once; Cancel puts the selection back and writes nothing. The canvas
// keys (delete, nudge, clipboard) are held back meanwhile. The sample's
// own rules stand under the sample's drawing, never the page.

(function () {
'use strict';

const { elementNode: nodeOf, wrapNode, isOmittedElement } = Features.lazy('SvgEditor',
  ['elementNode', 'wrapNode', 'isOmittedElement']);
const { inlineStyleValue } = Features.lazy('SvgKit', ['inlineStyleValue']);
const { isClassName, isSafeClassValue, classStyleOf, ensureClassStyle, classRulesText, writeClassRules, rulesOfClass,
  classRuleText, withClassRule } = Features.lazy('Drawings', ['isClassName', 'isSafeClassValue', 'classStyleOf',
  'ensureClassStyle', 'classRulesText', 'writeClassRules', 'rulesOfClass', 'classRuleText', 'withClassRule']);
const { CLASS_PROPERTIES } = Drawings;

const SVG_NS = 'http://www.w3.org/2000/svg';
const SAMPLE_PREFIX = 'preview_';
const NUDGE_DELAY_MS = 50;
const NUDGE_LENGTH_MS = 500;

// The canvas keys that would act on the selection (the sample) or the locked
// drawing: delete, nudge, copy, cut, paste, duplicate, select all, group.
const CANVAS_KEYS = new Set(['Delete', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight']);
const CANVAS_CHORDS = new Set(['c', 'x', 'v', 'd', 'a', 'g']);

const text = (key, fallback) => Page.text(key, fallback);
// The alerts' texts where no message table holds them.
const ALERTS = {
  'alert.enterClassName': 'クラス名を入力してください。',
  'alert.invalidClassName': '無効なクラス名です。\n使用可能: 半角英数字・ハイフン・アンダースコア（先頭は英字）',
  'alert.svgNotLoaded': 'SVGが読み込まれていません。',
  'alert.styleFetchFailed': 'スタイルを取得できませんでした。',
  'alert.unsafeCssValue': 'この図形のスタイル値は CSS に使えない文字を含むため、クラスにできません。',
  'alert.noStyleSet': 'スタイルが設定されていません。',
};
const warn = (key) => window.alert(text(key, ALERTS[key]));

function isTyping(target) {
  const typing = 'input, textarea, select, [contenteditable=""], [contenteditable="true"]';
  return !!(target && target.closest && target.closest(typing));
}

// Keeps the canvas keys away while the panel edits (typing in a field stays).
function guardCanvasKeys(e) {
  if (isTyping(e.target)) return;
  const chord = (e.ctrlKey || e.metaKey) && CANVAS_CHORDS.has(String(e.key).toLowerCase());
  if (CANVAS_KEYS.has(e.key) || chord) e.stopPropagation();
}
const openEdit = () => Features.get('currentEditingSVG') || null;
let panels = 0;

function svgElement(tag, attrs) {
  const el = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
  return el;
}

function row(...children) {
  const div = document.createElement('div');
  div.className = 'svg-css-row';
  div.append(...children);
  return div;
}

function caption(content) {
  const span = document.createElement('span');
  span.textContent = content;
  return span;
}

function choice(name, value, label, checked) {
  const wrap = document.createElement('label');
  const input = document.createElement('input');
  input.type = 'radio';
  input.name = name;
  input.value = value;
  input.checked = checked;
  wrap.append(input, caption(label));
  return { wrap, input };
}

const cssEditPanelMethods = {
  buildEditPanel(bar) {
    panels += 1;
    const panel = document.createElement('div');
    panel.className = 'svg-css-edit-panel';
    panel.style.border = '1px solid ' + (this.config.borderColor || '#E8A000');
    // the canvas keys (Delete, arrows) never see what is typed here
    panel.addEventListener('keydown', (e) => e.stopPropagation());
    panel.addEventListener('mousedown', (e) => e.stopPropagation());

    const name = document.createElement('input');
    name.type = 'text';
    name.className = 'svg-css-name-input';
    name.placeholder = 'my-style';
    const kind = 'svg-css-sample-' + panels;
    const shape = choice(kind, 'shape', text('svgEditor.css.typeShape', '図形'), true);
    const label = choice(kind, 'text', text('svgEditor.css.typeText', 'テキスト'), false);
    for (const c of [shape, label]) c.input.addEventListener('change', () => this.showSample(c.input.value));

    const area = document.createElement('div');
    area.className = 'svg-css-preview';
    const svg = svgElement('svg', { width: '100%', height: '100%' });
    const style = svgElement('style', { type: 'text/css' });
    const rect = svgElement('rect', { x: '10%', y: '20%', width: '80%', height: '60%', fill: '#ddd', stroke: '#666',
      'stroke-width': 1 });
    const sampleText = svgElement('text', { x: '50%', y: '50%', 'font-size': 24, 'font-family': 'Inter',
      'text-anchor': 'middle', 'dominant-baseline': 'middle' });
    sampleText.textContent = 'TEXT';
    sampleText.style.display = 'none';
    svg.append(style, rect, sampleText);
    area.appendChild(svg);

    const cancel = document.createElement('button');
    cancel.type = 'button';
    cancel.className = 'svg-css-cancel-btn';
    cancel.textContent = text('dialog.cancel', 'キャンセル');
    cancel.addEventListener('click', (e) => { e.stopPropagation(); this.closeEditPanel(); });
    const save = document.createElement('button');
    save.type = 'button';
    save.className = 'svg-css-save-class-btn';
    save.textContent = text('settings.save', '保存');
    save.addEventListener('click', (e) => { e.stopPropagation(); this.saveClass(); });
    const buttons = document.createElement('div');
    buttons.className = 'svg-css-buttons';
    buttons.append(cancel, save);

    panel.append(row(caption(text('svgEditor.css.className', 'クラス名:')), name),
      row(caption(text('svgEditor.css.type', '種類:')), shape.wrap, label.wrap), area, buttons);
    bar.appendChild(panel);
    this.editPanel = panel;
    this.nameInput = name;
    this.sample = { kind: 'shape', rect, text: sampleText, style, shapeChoice: shape.input, textChoice: label.input };
    writeClassRules(style, '');
  },

  isPanelOpen() {
    return !!this.editPanel && this.editPanel.classList.contains('is-open');
  },

  shownSample() {
    return this.sample.kind === 'text' ? this.sample.text : this.sample.rect;
  },

  toggleEditPanel() {
    if (this.isPanelOpen()) this.closeEditPanel();
    else this.openEditPanel();
  },

  openEditPanel() {
    const record = openEdit();
    const root = this.rootNode();
    this.editPanel.classList.add('is-open');
    this.toolbarElement.classList.add('is-editing');
    this.clearHighlights();
    if (!record || !root) return;
    if (this._selectedClass) {
      this.nameInput.value = this._selectedClass;
      this.showClassInPanel(this._selectedClass);
    }
    this._origSelection = Array.from(record.selectedElements || []);
    Features.call('deselectAll', true);
    this._isEditing = true;
    record._inCSSEditMode = true;
    document.body.classList.add('svg-css-editing');
    window.addEventListener('keydown', guardCanvasKeys, true);
    this.selectSample();
    Features.call('svgFloatingToolbar.hide');
    this._lockedRoot = root;
    this._rootPointerEvents = root.style.pointerEvents;
    root.style.pointerEvents = 'none';
    root.style.opacity = '0.5';
  },

  // The shown sample becomes the one selected element (the record's own set).
  selectSample() {
    const record = openEdit();
    if (!record || !record.selectedElements) return;
    record.selectedElements.clear();
    record.selectedElements.add(wrapNode(this.shownSample()));
    this.refreshStyleToolbars();
  },

  showSample(kind) {
    this.sample.kind = kind === 'text' ? 'text' : 'shape';
    this.sample.rect.style.display = this.sample.kind === 'shape' ? '' : 'none';
    this.sample.text.style.display = this.sample.kind === 'text' ? '' : 'none';
    if (this._isEditing) this.selectSample();
  },

  // The class's rules on the sample: renamed for the sample and without
  // "!important", so that the sample's own changes show over them.
  showClassInPanel(name) {
    this.nameInput.value = name;
    const { rect, text: label, style } = this.sample;
    const root = this.rootNode();
    if (!isClassName(name)) {
      writeClassRules(style, '');
      return;
    }
    const rules = rulesOfClass(classRulesText(root ? classStyleOf(root) : null), name)
      .map((rule) => rule.replace('.' + name, '.' + SAMPLE_PREFIX + name).replace(/\s*!\s*important/gi, ''));
    writeClassRules(style, rules.join('\n'));
    const shown = this.shownSample();
    for (const p of ['fill', 'stroke', 'stroke-width']) shown.removeAttribute(p);
    for (const p of ['fill', 'stroke', 'stroke-width', 'opacity']) shown.style.removeProperty(p);
    for (const el of [rect, label]) el.setAttribute('class', SAMPLE_PREFIX + name);
  },

  // [property, value] of the sample's look: inline value (as its style text
  // holds it), else attribute, else the computed value; null when a value
  // could leave the rule.
  sampleDeclarations(sample) {
    const computed = getComputedStyle(sample);
    const out = [];
    for (const p of CLASS_PROPERTIES) {
      const own = inlineStyleValue(sample, p) || sample.getAttribute(p);
      const value = String(own || computed.getPropertyValue(p) || '').trim();
      if (!value) continue;
      if (!isSafeClassValue(value)) return null;
      out.push([p, value]);
    }
    return out;
  },

  saveClass() {
    const name = this.nameInput.value.trim();
    if (!name) { warn('alert.enterClassName'); return; }
    if (!isClassName(name)) { warn('alert.invalidClassName'); return; }
    const root = this.rootNode();
    if (!root) { warn('alert.svgNotLoaded'); return; }
    const sample = this.sample && this.shownSample();
    if (!sample) { warn('alert.styleFetchFailed'); return; }
    const declarations = this.sampleDeclarations(sample);
    if (declarations === null) { warn('alert.unsafeCssValue'); return; }
    if (!declarations.length) { warn('alert.noStyleSet'); return; }

    const style = ensureClassStyle(root);
    writeClassRules(style, withClassRule(classRulesText(style), name, classRuleText(name, declarations)));
    nudgeRedraw(root);
    for (const el of root.querySelectorAll('.' + CSS.escape(name))) {
      if (!isOmittedElement(el)) this._clearInlineStyles(el);
    }
    this._selectedClass = name;
    this.refreshClassList();
    this.classSelect.value = name;
    this.closeEditPanel();
    requestAnimationFrame(() => Features.call('syncChanges', false));
  },

  // Closes the panel; an edit in progress gives the selection back, writing nothing.
  closeEditPanel() {
    const record = openEdit();
    if (this._isEditing) {
      this._isEditing = false;
      if (record) {
        record._inCSSEditMode = false;
        if (record.selectedElements) record.selectedElements.clear();
        this.refreshStyleToolbars();
        const back = this._origSelection.filter((w) => { const n = nodeOf(w); return n && n.isConnected; });
        back.forEach((w, i) => Features.call('selectElement', w, i > 0, true));
      }
      this._origSelection = [];
      document.body.classList.remove('svg-css-editing');
      window.removeEventListener('keydown', guardCanvasKeys, true);
    }
    const root = this._lockedRoot;
    if (root) {
      root.style.pointerEvents = this._rootPointerEvents || '';
      root.style.removeProperty('opacity');
      this._lockedRoot = null;
    }
    if (this.editPanel) this.editPanel.classList.remove('is-open');
    if (this.toolbarElement) this.toolbarElement.classList.remove('is-editing');
  },
};

// The engine redraws the drawing with the new rule: its opacity nudged for a moment.
function nudgeRedraw(root) {
  setTimeout(() => {
    const before = root.style.opacity;
    root.style.opacity = '0.99';
    setTimeout(() => { root.style.opacity = before; }, NUDGE_LENGTH_MS);
  }, NUDGE_DELAY_MS);
}

Features.extend('SvgKit', { cssEditPanelMethods });
})();
