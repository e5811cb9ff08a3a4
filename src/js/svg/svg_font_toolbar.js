// The font toolbar of a drawing edit: family (the built-in families and the
// computer's own fonts where the engine offers them, svg_font_family_list.js),
// size, bold, italic, underline, strike-through, text and background colour
// and letter spacing of the texts of the selection (svg_font_text.js finds
// them and makes the changes; the colours are svg_font_colors.js). Every
// change goes through `SvgKit.liveCommit`: the fields and pickers show each
// value on the canvas at once and write the drawing back once per user
// change, a button press is one write. The drawing
// edit makes the bar through `createFontToolbar` (svg_edit_toolbars.js) and
// the selection refresh shows the first selected text's values on it.

(function () {
'use strict';

const { fontStyles, fontColorMethods, FontFamilyList, liveCommit, localFontsOffered, listLocalFonts,
  listGrantedLocalFonts, newLocalFamilies, setInlineStyle, el } = SvgKit;
const { findFontText, fontTextTargets, currentValue, familyEntryOf, writeFontProperty, refitText, nextToggle,
  nextDecoration, backgroundOf, isShapeTextGroup, SIZED } = fontStyles;
const { queueChange } = Features.lazy('SvgEditor', ['queueChange']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const DEFAULT_OPTIONS = { id: 'svg-font-toolbar', borderColor: '#444444', position: { top: '215px', left: '10px' } };
const MIXED = 'Mixed';
const DEFAULT_SIZE = 20;
// The attributes a field's change writes besides the inline style (put back by Escape).
const FIELD_ATTRIBUTES = ['font-size', 'letter-spacing', 'data-base-font-size'];

// The style buttons: [id, message key, Japanese text, line picture in 24 × 24].
const STYLE_BUTTONS = [
  ['bold', 'bold', '太字', '<path d="M7 4h6a4 4 0 0 1 0 8H7z"/><path d="M7 12h7a4 4 0 0 1 0 8H7z"/>'],
  ['italic', 'italic', '斜体', '<line x1="19" y1="4" x2="10" y2="4"/><line x1="14" y1="20" x2="5" y2="20"/><line x1="15" y1="4" x2="9" y2="20"/>'],
  ['underline', 'underline', '下線', '<path d="M6 3v7a6 6 0 0 0 12 0V3"/><line x1="4" y1="21" x2="20" y2="21"/>'],
  ['strike', 'strike', '打ち消し線', '<path d="M16 5H10a3 3 0 0 0 0 6"/><path d="M14 13a3 3 0 0 1 0 6H7"/><line x1="4" y1="12" x2="20" y2="12"/>'],
];
const TOGGLES = {
  bold: { property: 'font-weight', on: 'bold' },
  italic: { property: 'font-style', on: 'italic' },
  underline: { decoration: 'underline' },
  strike: { decoration: 'line-through' },
};

const text = (key, ja) => Page.text('svgEditor.font.' + key, ja);
const edit = () => window.currentEditingSVG || null;

// A colour text (any CSS form, names too) as upper-case hexadecimal, read
// by the engine; "none" for none and for what is no colour (a paint server).
let probe = null;
const PROBE_MARK = '#010203';
function hexOf(colour) {
  if (!colour || colour === 'none') return 'none';
  if (!probe) probe = document.createElement('canvas').getContext('2d');
  probe.fillStyle = PROBE_MARK;
  probe.fillStyle = colour;
  const read = probe.fillStyle;
  if (read === PROBE_MARK && colour.trim().toLowerCase() !== PROBE_MARK) return 'none';
  return Features.get('ColorKit').createColor(read).toHexString(true);
}

class SVGFontToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, draw, options = {}) {
    super(Object.assign({}, DEFAULT_OPTIONS, options, { container }));
    this.draw = draw || null;
    this.fonts = fontStyles.builtInFamilies();
    this.localFontsLoaded = false;
    this.fillPicker = null;
    this.bgPicker = null;
    this.fields = {};
    this.buttons = {};
    this.triggers = {};
    this.sessions = {};
    this.wrapped = false;
    this.build();
    this.loadGrantedLocalFonts();
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-font-toolbar');
    contentArea.append(this.familyButton(), this.numberField('font-size', { min: '1', title: text('sizeTitle', 'フォントサイズ') }),
      this.separator());
    for (const entry of STYLE_BUTTONS) contentArea.appendChild(this.styleButton(entry));
    contentArea.append(this.separator(), this.colorTrigger('fill'), this.colorTrigger('background'), this.separator());
    const label = document.createElement('span');
    label.className = 'svg-font-spacing-label';
    label.textContent = text('spacing', '間隔');
    contentArea.append(label, this.numberField('letter-spacing', { step: '0.5', title: text('spacingTitle', '文字間隔') }));
    if (this.container) this.container.appendChild(toolbar);
  }

  familyButton() {
    const btn = el('button', 'svg-font-family-button');
    btn.type = 'button';
    btn.title = text('familyTitle', 'フォントファミリー');
    const name = el('span', 'svg-font-family-name', 'Inter');
    const arrow = el('span', '', '▼');
    btn.append(name, arrow);
    this.familyName = name;
    this.familyList = new FontFamilyList(btn, {
      entries: () => this.fonts,
      targets: () => this.targets(),
      loaded: () => this.localFontsLoaded,
      onPick: (entry) => {
        this.familyName.textContent = entry.name;
        this.applyProperty('font-family', entry.value);
      },
      loadLocalFonts: () => listLocalFonts().then((fonts) => this.addLocalFonts(fonts)),
    });
    btn.addEventListener('click', (e) => {
      e.stopPropagation();
      this.familyList.toggle();
    });
    return btn;
  }

  // A number field of `property`: live while typed, written on change, Enter
  // or a pause, put back by Escape.
  numberField(property, { min, step, title }) {
    const input = document.createElement('input');
    input.type = 'number';
    if (min) input.min = min;
    if (step) input.step = step;
    input.title = title;
    input.className = 'svg-font-' + property;
    const session = this.fieldSession(property);
    session.bind(input);
    input.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter') return;
      e.preventDefault();
      session.apply(input.value);
      session.commit();
      input.blur();
    });
    this.fields[property] = input;
    return input;
  }

  fieldSession(property) {
    const session = liveCommit({
      targets: () => this.targets(),
      apply: (value, nodes) => {
        const raw = String(value === null || value === undefined ? '' : value).trim();
        if (raw !== '') nodes.forEach((n) => writeFontProperty(n, property, raw));
      },
      write: (nodes) => this.write(nodes),
      snapshot: (nodes) => nodes.map((n) => FIELD_ATTRIBUTES.map((name) => n.getAttribute(name))),
      restore: (kept, nodes) => nodes.forEach((n, i) => {
        FIELD_ATTRIBUTES.forEach((name, k) => {
          if (kept[i][k] === null) n.removeAttribute(name); else n.setAttribute(name, kept[i][k]);
        });
        refitText(n);
      }),
      restored: () => this.updateFromSelection(),
    });
    this.sessions[property] = session;
    return session;
  }

  styleButton([id, key, ja, picture]) {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.title = text(key, ja);
    btn.dataset.style = id;
    const icon = document.createElementNS(SVG_NS, 'svg');
    for (const [k, v] of Object.entries({ width: 16, height: 16, viewBox: '0 0 24 24', fill: 'none',
      stroke: 'currentColor', 'stroke-width': 2, 'stroke-linecap': 'round', 'stroke-linejoin': 'round' })) icon.setAttribute(k, v);
    icon.innerHTML = picture;
    btn.appendChild(icon);
    btn.addEventListener('click', (e) => {
      e.stopPropagation();
      const toggle = TOGGLES[id];
      if (toggle.decoration) this.toggleDecoration(toggle.decoration);
      else this.toggleStyle(id);
    });
    this.buttons[id] = btn;
    return btn;
  }

  // ---- the selection's texts and the write-back ----

  findTextElement(element) {
    return findFontText(element);
  }

  targets() {
    const record = edit();
    if (!record || !record.selectedElements || !record.selectedElements.size) return [];
    return fontTextTargets(record);
  }

  // One write-back of the changed texts (their groups too), then the values shown.
  write(nodes) {
    const record = edit();
    if (!record) return;
    for (const node of nodes) {
      if (!node.isConnected) continue;
      queueChange(record, node, this.wrapped);
      if (isShapeTextGroup(node.parentElement)) {
        queueChange(record, node.parentElement, this.wrapped);
        for (const child of node.parentElement.children) queueChange(record, child, this.wrapped);
      }
    }
    this.wrapped = false;
    Features.call('syncChanges', false);
    this.updateFromSelection();
  }

  // One change made and written at once (a button, a family, a value given by a caller).
  changeOnce(apply) {
    const session = liveCommit({ targets: () => this.targets(), apply: (_, nodes) => apply(nodes), write: (nodes) => this.write(nodes) });
    session.apply(null);
    session.commit();
  }

  // ---- the operations ----

  applyProperty(property, value) {
    const raw = String(value === null || value === undefined ? '' : value).trim();
    if (raw === '') return;
    if (SIZED.includes(property)) { this.commitProperty(property, raw); return; }
    this.changeOnce((nodes) => nodes.forEach((n) => writeFontProperty(n, property, raw)));
  }

  // Live, without a write-back (a field's value while it is typed).
  previewProperty(property, value) {
    if (SIZED.includes(property)) this.sessions[property].apply(value);
  }

  revertPreviewProperty(property) {
    if (SIZED.includes(property)) this.sessions[property].cancel();
  }

  commitProperty(property, value) {
    if (!SIZED.includes(property)) { this.applyProperty(property, value); return; }
    this.sessions[property].apply(value);
    this.sessions[property].commit();
  }

  toggleStyle(kind) {
    const { property, on } = TOGGLES[kind] || {};
    if (!property) return;
    this.changeOnce((nodes) => {
      const next = nextToggle(currentValue(nodes[0], property), on);
      nodes.forEach((n) => setInlineStyle(n, property, next));
      this.buttons[kind].classList.toggle('active', next === on);
    });
  }

  toggleDecoration(value) {
    const id = value === 'underline' ? 'underline' : 'strike';
    this.changeOnce((nodes) => {
      const next = nextDecoration(currentValue(nodes[0], 'text-decoration'), value);
      nodes.forEach((n) => setInlineStyle(n, 'text-decoration', next));
      this.buttons[id].classList.toggle('active', next.split(' ').includes(value));
    });
  }

  // ---- showing the selection ----

  updateFromSelection() {
    const record = edit();
    const first = record && record.selectedElements ? record.selectedElements.values().next().value : null;
    const node = first ? findFontText(first) : null;
    if (!node || !this.toolbarElement) return;
    const entry = familyEntryOf(this.fonts, currentValue(node, 'font-family'));
    this.familyName.textContent = entry ? entry.name : MIXED;
    const number = (property, fallback) => {
      const n = parseFloat(currentValue(node, property));
      return String(Number.isFinite(n) ? n : fallback);
    };
    this.showField('font-size', number('font-size', DEFAULT_SIZE));
    this.showField('letter-spacing', number('letter-spacing', 0));
    const decoration = currentValue(node, 'text-decoration').split(/\s+/);
    this.buttons.bold.classList.toggle('active', currentValue(node, 'font-weight') === 'bold');
    this.buttons.italic.classList.toggle('active', currentValue(node, 'font-style') === 'italic');
    this.buttons.underline.classList.toggle('active', decoration.includes('underline'));
    this.buttons.strike.classList.toggle('active', decoration.includes('line-through'));
    const fill = hexOf(currentValue(node, 'fill') || '#000000');
    const background = hexOf(backgroundOf(node));
    this.showColor('fill', fill);
    this.showColor('background', background);
    this.showPickerColor('fill', fill);
    this.showPickerColor('background', background);
  }

  // A field being typed in keeps what the user typed.
  showField(property, value) {
    const input = this.fields[property];
    if (input && !(document.activeElement === input && this.sessions[property].active)) input.value = value;
  }

  show() {
    if (this.toolbarElement) this.toolbarElement.style.display = 'flex';
    this.updateFromSelection();
  }

  hide() {}

  // ---- local fonts ----

  // Lists the local fonts at creation when the user has allowed them before; a failure is ignored.
  async loadGrantedLocalFonts() {
    if (!localFontsOffered() || this.localFontsLoaded) return;
    try {
      const fonts = await listGrantedLocalFonts();
      if (fonts && this.toolbarElement) this.addLocalFonts(fonts);
    } catch (_) { /* the list keeps its button */ }
  }

  addLocalFonts(fonts) {
    this.localFontsLoaded = true;
    this.fonts.push(...newLocalFamilies(this.fonts, fonts));
    if (this.familyList && this.familyList.isOpen()) this.familyList.render();
  }

  // A live value still open is left to the edit's own last write.
  destroy() {
    for (const session of Object.values(this.sessions)) session.release();
    if (this.familyList) this.familyList.destroy();
    for (const picker of [this.fillPicker, this.bgPicker]) if (picker) picker.destroy();
    if (this.toolbarElement) this.toolbarElement.remove();
    this.fillPicker = null;
    this.bgPicker = null;
    this.familyList = null;
    this.toolbarElement = null;
    this.contentArea = null;
  }
}

// The colour triggers, pickers and colour changes (svg_font_colors.js).
Object.assign(SVGFontToolbar.prototype, fontColorMethods);

function createFontToolbar(container, draw, options = {}) {
  return new SVGFontToolbar(container, draw, options);
}

Features.provide({ createFontToolbar });
})();
