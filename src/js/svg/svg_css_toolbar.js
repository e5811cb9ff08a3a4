// The CSS class toolbar of a drawing edit (`createCSSToolbar`, kept by the
// edit as `window.cssToolbar`): the class list of the drawing's class rules
// (utils/drawing_class_rules.js, read and written there only), applying a
// class to the selected elements or removing it, outlining the elements of a
// class while nothing is selected, and the style text exported as
// "style.css" or imported from a file (overwriting or appending; an imported
// sheet keeps only its class rules). The edit panel on a sample shape is
// svg_css_edit_panel.js, mixed into the class. The selection refresh calls
// `updateFromSelection`; the context menu's class dialog `_clearInlineStyles`
// and `refreshClassList`.

(function () {
'use strict';

const { elementNode: nodeOf, cleanClass, isOmittedElement } = Features.lazy('SvgEditor',
  ['elementNode', 'cleanClass', 'isOmittedElement']);
const { classStyleOf, ensureClassStyle, classRulesText, writeClassRules, classNames } = Features.lazy('Drawings',
  ['classStyleOf', 'ensureClassStyle', 'classRulesText', 'writeClassRules', 'classNames']);
const { CLASS_PROPERTIES } = Drawings;

const BORDER = '#E8A000';
const DEFAULT_OPTIONS = { id: 'svg-css-toolbar', borderColor: BORDER, position: { top: '350px', left: '20px' } };
const HIGHLIGHT_ATTR = 'data-css-highlight-orig';
const STYLE_FILE = 'style.css';
const REFRESHED_TOOLBARS = ['styleToolbar', 'SVGFontToolbar', 'SVGLineToolbar', 'SVGTextAlignmentToolbar'];

const text = (key, fallback) => Page.text(key, fallback);
// Texts where no message table holds them.
const FALLBACK = {
  'alert.svgNotLoaded': 'SVGが読み込まれていません。',
  'alert.noStyleToSave': '保存するスタイルがありません。',
  'confirm.overwriteStyle': '<style>タグが既に存在します。上書きしますか？\n「キャンセル」を選ぶと追記します。',
  'svgEditor.css.saveFailed': 'CSSファイルを保存できませんでした。',
  'svgEditor.css.readFailed': 'CSSファイルを読み込めませんでした。',
  'svgEditor.css.rulesDropped': 'クラスのルール以外（@ルール、url()、他のセレクターやプロパティ）は読み込みませんでした。',
};
const message = (key) => text(key, FALLBACK[key]);
const openEdit = () => Features.get('currentEditingSVG') || null;

function button(glyph, className, title) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'svg-css-btn ' + className;
  b.textContent = glyph;
  b.title = title;
  return b;
}

// The class tokens of `node` that are editor marks (selection, hover), kept
// when the class attribute is set to one class.
function editorMarks(node) {
  const tokens = String(node.getAttribute('class') || '').split(/\s+/).filter(Boolean);
  return tokens.filter((token) => cleanClass(token) === null);
}

// The selected nodes of the open edit that are drawing elements.
function selectedNodes(record) {
  if (!record || !record.selectedElements) return [];
  return Array.from(record.selectedElements, nodeOf).filter((n) => n && n.nodeType === 1
    && !n.classList.contains('svg-canvas-proxy'));
}

class SVGCSSToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, options = {}) {
    super(Object.assign({}, DEFAULT_OPTIONS, options, { container }));
    this._selectedClass = '';
    this._highlightedEls = [];
    this._isEditing = false;
    this._origSelection = [];
    this.build();
  }

  get draw() {
    const record = openEdit();
    return record ? record.draw : null;
  }

  rootNode() {
    const draw = this.draw;
    return draw ? nodeOf(draw) : null;
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-css-toolbar');
    const list = document.createElement('select');
    list.className = 'svg-css-class-select';
    list.title = text('svgEditor.css.classListTitle', 'CSSクラス一覧');
    list.addEventListener('change', () => this.chooseClass(list.value));
    list.addEventListener('keydown', (e) => e.stopPropagation());
    this.classSelect = list;
    const edit = button('✎', 'svg-css-edit-btn', text('svgEditor.css.editStyle', 'スタイルを編集'));
    edit.addEventListener('click', (e) => { e.stopPropagation(); this.toggleEditPanel(); });
    const save = button('💾', 'svg-css-export-btn', text('svgEditor.css.saveToFile', 'CSSをファイルに保存'));
    save.addEventListener('click', (e) => { e.stopPropagation(); this.exportStyles(); });
    const open = button('📂', 'svg-css-import-btn', text('svgEditor.css.openFile', 'CSSファイルを開く'));
    open.addEventListener('click', (e) => { e.stopPropagation(); this.openStyleFile(); });
    contentArea.append(this.label(text('svgEditor.css.label', 'CSS:')), list, edit, this.separator(), save, open);
    this.buildEditPanel(toolbar);

    const input = document.createElement('input');
    input.type = 'file';
    input.accept = '.css,text/css';
    input.style.display = 'none';
    input.addEventListener('change', () => this.readChosenFile());
    document.body.appendChild(input);
    this._cssFileInput = input;

    this.refreshClassList();
    if (this.container) this.container.appendChild(toolbar);
  }

  // ---- the class list ----

  getStyleClasses(root) {
    return classNames(classRulesText(root ? classStyleOf(root) : null));
  }

  refreshClassList() {
    const list = this.classSelect;
    if (!list) return;
    const names = this.getStyleClasses(this.rootNode());
    const shown = names.includes(list.value) ? list.value : '';
    list.replaceChildren();
    const none = document.createElement('option');
    none.value = '';
    none.textContent = text('svgEditor.css.none', '（なし）');
    list.appendChild(none);
    for (const name of names) {
      const option = document.createElement('option');
      option.value = name;
      option.textContent = name;
      list.appendChild(option);
    }
    list.value = shown;
  }

  updateFromSelection() {
    this.refreshClassList();
    if (!this.classSelect || this._isEditing) return;
    const first = selectedNodes(openEdit())[0];
    const own = first ? cleanClass(first.getAttribute('class')) : null;
    const listed = own !== null && this.getStyleClasses(this.rootNode()).includes(own);
    this.classSelect.value = listed ? own : '';
  }

  chooseClass(name) {
    this._selectedClass = name;
    this.clearHighlights();
    if (this._isEditing) {
      if (name) this.showClassInPanel(name);
      return;
    }
    if (selectedNodes(openEdit()).length) this.applyClassToSelection(name);
    else this.highlightByClass(name);
    if (this.isPanelOpen() && name) this.showClassInPanel(name);
  }

  // ---- applying a class ----

  // The element's own look goes so that the class shows: the ten properties
  // as attributes and inline declarations of the element itself. Its other
  // inline declarations and its descendants (a group's children, a label's
  // text, a gradient group's strokes) keep theirs.
  _clearInlineStyles(node) {
    const el = nodeOf(node);
    if (!el || el.nodeType !== 1) return;
    for (const name of CLASS_PROPERTIES) {
      el.removeAttribute(name);
      if (el.style) el.style.removeProperty(name);
    }
    if (el.hasAttribute('style') && !String(el.getAttribute('style')).trim()) el.removeAttribute('style');
    Features.call('SVGToolbar.updateArrowMarkers', el);
  }

  // Gives each selected element exactly class `name` ("" removes its class),
  // in one write-back.
  applyClassToSelection(name) {
    const record = openEdit();
    const nodes = selectedNodes(record);
    if (!nodes.length) return;
    for (const node of nodes) {
      const marks = editorMarks(node);
      if (name) {
        this._clearInlineStyles(node);
        node.setAttribute('class', [name, ...marks].join(' '));
      } else if (marks.length) {
        node.setAttribute('class', marks.join(' '));
      } else {
        node.removeAttribute('class');
      }
    }
    // syncChanges serves the annotation overlay's record through its pushUndoState
    Features.call('syncChanges', true);
    this.refreshStyleToolbars();
  }

  refreshStyleToolbars() {
    for (const name of REFRESHED_TOOLBARS) Features.call(name + '.updateFromSelection');
  }

  // ---- the outline of a class ----

  highlightByClass(name) {
    this.clearHighlights();
    const root = this.rootNode();
    if (!name || !root) return;
    for (const el of root.querySelectorAll('.' + CSS.escape(name))) {
      if (isOmittedElement(el)) continue; // a hit area copies its shape's class
      el.setAttribute(HIGHLIGHT_ATTR, el.getAttribute('opacity') || '1');
      this._highlightedEls.push(el);
    }
  }

  clearHighlights() {
    for (const el of this._highlightedEls) el.removeAttribute(HIGHLIGHT_ATTR);
    this._highlightedEls = [];
  }

  // ---- export and import ----

  exportStyles() {
    const root = this.rootNode();
    if (!root) { window.alert(message('alert.svgNotLoaded')); return Promise.resolve(false); }
    const style = classStyleOf(root);
    const css = classRulesText(style);
    if (!style || !css.trim()) { window.alert(message('alert.noStyleToSave')); return Promise.resolve(false); }
    return this.saveStyleText(css).catch((err) => {
      console.error('[SVGCSSToolbar] export failed:', err);
      Features.call('showToast', message('svgEditor.css.saveFailed'), 'error');
      return false;
    });
  }

  // The host's save dialog and file write; in the browser a download.
  async saveStyleText(css) {
    if (Page.host()) return Page.saveExport({ name: STYLE_FILE, mime: 'text/css', data: css });
    Features.call('downloadBlob', new Blob([css], { type: 'text/css' }), STYLE_FILE);
    return true;
  }

  openStyleFile() {
    if (!this._cssFileInput) return;
    this._cssFileInput.value = '';
    this._cssFileInput.click();
  }

  async readChosenFile() {
    const file = this._cssFileInput && this._cssFileInput.files && this._cssFileInput.files[0];
    if (!file) return;
    let css;
    try {
      css = await file.text();
    } catch (err) {
      console.error('[SVGCSSToolbar] the file could not be read:', err);
      Features.call('showToast', message('svgEditor.css.readFailed'), 'error');
      return;
    }
    this.importStyleText(css);
  }

  // Puts a style sheet's text into the drawing's class rules: over the
  // existing rules or after them, as the user answers. Only its class rules
  // are kept; a sheet that had more is reported.
  importStyleText(css) {
    const root = this.rootNode();
    if (!root) { window.alert(message('alert.svgNotLoaded')); return; }
    let style = classStyleOf(root);
    const existing = classRulesText(style);
    let next = css;
    if (style && existing.trim()) {
      if (!window.confirm(message('confirm.overwriteStyle'))) next = existing.replace(/\s+$/, '') + '\n' + css;
    } else {
      style = ensureClassStyle(root);
    }
    const dropped = writeClassRules(style, next);
    this.refreshClassList();
    Features.call('syncChanges', true);
    if (dropped) {
      Features.call('showToast', message('svgEditor.css.rulesDropped'), 'warning');
    }
  }

  // ---- the bar ----

  show() {
    if (this.toolbarElement) this.toolbarElement.style.display = 'flex';
  }

  hide() {}

  resetPosition() {
    this.closeEditPanel();
    super.resetPosition();
  }

  destroy() {
    this.clearHighlights();
    if (this._isEditing) this.closeEditPanel();
    if (this._cssFileInput) this._cssFileInput.remove();
    this._cssFileInput = null;
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
  }
}

Object.assign(SVGCSSToolbar.prototype, SvgKit.cssEditPanelMethods);

function createCSSToolbar(container, options = {}) {
  return new SVGCSSToolbar(container, options);
}

Features.provide({ SVGCSSToolbar, createCSSToolbar });
})();
