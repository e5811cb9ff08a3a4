// The style animation toolbar of a drawing edit
// (`createAnimationStyleToolbar`): rows of fade-in, fade-out, slide-in,
// slide-out, flash, color-fill, color-line and dash-draw. The rows are
// `AnimKit.AnimationRowToolbar`; this file gives its kind and the amount
// controls: a colour swatch with its pop-up picker (`ColorPickerUI`; a colour
// dragged over the picker shows live and is written back once, through
// `SvgKit.liveCommit`) and a direction button with its 3 × 3 pop-up.

(function () {
'use strict';

const { AnimationRowToolbar, isNumberText, SLIDE_DIRECTIONS, isColour } = AnimKit;
const text = (key, fallback) => Page.text(key, fallback);

const TYPES = ['fade-in', 'fade-out', 'slide-in', 'slide-out', 'flash', 'color-fill', 'color-line', 'dash-draw'];
const LABEL_KEYS = { 'fade-in': 'fadeIn', 'fade-out': 'fadeOut', 'slide-in': 'slideIn', 'slide-out': 'slideOut',
  flash: 'flash', 'color-fill': 'colorFill', 'color-line': 'colorLine', 'dash-draw': 'dashDraw' };
const COLOUR_TYPES = new Set(['color-fill', 'color-line']);
const SLIDE_TYPES = new Set(['slide-in', 'slide-out']);
// The direction pop-up, row by row.
const ARROWS = [['top-left', '↖'], ['top', '↑'], ['top-right', '↗'], ['left', '←'], ['center', '・'], ['right', '→'],
  ['bottom-left', '↙'], ['bottom', '↓'], ['bottom-right', '↘']];
const ARROW_OF = Object.fromEntries(ARROWS);
const DEFAULT_COLOUR = '#ff0000';

const colourOf = (amount) => (isColour(amount) ? String(amount) : DEFAULT_COLOUR);
const directionOf = (amount) => (Object.prototype.hasOwnProperty.call(SLIDE_DIRECTIONS, amount) ? amount : 'left');

function paintSwatch(swatch, type, colour) {
  if (type === 'color-fill') {
    swatch.style.background = colour;
    swatch.style.border = '1px solid #999';
  } else {
    swatch.style.background = 'transparent';
    swatch.style.border = '2px solid ' + colour;
  }
}

function colourSwatch(toolbar, row, inputs) {
  const swatch = document.createElement('div');
  swatch.className = 'svg-anim-swatch';
  swatch.setAttribute('role', 'button');
  Object.assign(swatch.style, { width: '20px', height: '20px', boxSizing: 'border-box', cursor: 'pointer', flex: '0 0 auto' });
  inputs.colour = colourOf(row.amount);
  paintSwatch(swatch, row.type, inputs.colour);
  const session = Features.call('SvgKit.liveCommit', {
    targets: () => Array.from((Features.get('currentEditingSVG') || {}).selectedElements || []),
    apply: () => toolbar.handleUIChange({ live: true }),
    write: () => Features.call('syncChanges'),
  });
  const Picker = Features.get('ColorPickerUI');
  let constructing = true;
  const picker = Picker ? new Picker({
    color: inputs.colour,
    isPopup: true,
    layout: 'horizontal',
    onChange: (color) => {
      inputs.colour = color.toHexString(true);
      paintSwatch(swatch, row.type, inputs.colour);
      if (constructing) return;
      if (session && session.begin()) session.apply(inputs.colour);
      else toolbar.handleUIChange();
    },
  }) : null;
  constructing = false;
  if (picker) toolbar.colorPickers.push({ picker, session });
  swatch.addEventListener('click', (e) => {
    e.stopPropagation();
    if (picker) picker.show(swatch);
  });
  return swatch;
}

function closeDirectionPopup(toolbar) {
  if (toolbar.directionPopup) toolbar.directionPopup.remove();
  toolbar.directionPopup = null;
  if (toolbar.popupOutside) document.removeEventListener('mousedown', toolbar.popupOutside, true);
  toolbar.popupOutside = null;
  clearTimeout(toolbar.popupTimer);
}

function openDirectionPopup(toolbar, button, inputs) {
  closeDirectionPopup(toolbar);
  const popup = document.createElement('div');
  popup.className = 'svg-anim-direction-popup';
  const box = button.getBoundingClientRect();
  Object.assign(popup.style, {
    position: 'fixed', left: box.left + 'px', top: (box.bottom + 2) + 'px', zIndex: '10000', display: 'grid',
    gridTemplateColumns: 'repeat(3, 24px)', gap: '2px', padding: '4px', background: '#fff', border: '1px solid #FF5722',
    borderRadius: '4px', boxShadow: '0 2px 6px rgba(0,0,0,0.2)',
  });
  for (const [direction, arrow] of ARROWS) {
    const cell = document.createElement('button');
    cell.type = 'button';
    cell.className = 'svg-anim-direction';
    cell.dataset.direction = direction;
    cell.textContent = arrow;
    Object.assign(cell.style, { width: '24px', height: '24px', padding: '0' });
    if (direction === inputs.direction) {
      cell.classList.add('active');
      cell.style.background = '#FFE0D6';
    }
    cell.addEventListener('mousedown', (e) => e.stopPropagation());
    cell.addEventListener('click', (e) => {
      e.stopPropagation();
      inputs.direction = direction;
      button.textContent = arrow;
      closeDirectionPopup(toolbar);
      toolbar.handleUIChange();
    });
    popup.appendChild(cell);
  }
  document.body.appendChild(popup);
  toolbar.directionPopup = popup;
  toolbar.popupTimer = setTimeout(() => {
    toolbar.popupOutside = (e) => { if (!popup.contains(e.target)) closeDirectionPopup(toolbar); };
    document.addEventListener('mousedown', toolbar.popupOutside, true);
  }, 10);
}

function directionButton(toolbar, row, inputs) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'svg-anim-direction-btn';
  inputs.direction = directionOf(row.amount);
  button.textContent = ARROW_OF[inputs.direction];
  Object.assign(button.style, { width: '20px', minWidth: '20px', padding: '0' });
  button.addEventListener('click', (e) => {
    e.stopPropagation();
    openDirectionPopup(toolbar, button, inputs);
  });
  return button;
}

const KIND = {
  id: 'svg-animation-style-toolbar',
  barClass: 'svg-animation-style-toolbar',
  position: { top: '50px', right: '-36px' },
  types: TYPES,
  repeats: ['1', '2', '3', 'infinite'],
  defaultRepeat: '1',
  maxRows: 6,
  labelled: false,
  keepsOrigin: false,
  reportsRows: true,
  guardsPointer: true,
  label: () => text('svgEditor.animStyle.label', 'Style Anim:'),
  typeLabel: (type) => text('svgEditor.animStyle.' + LABEL_KEYS[type], type),
  initialRow: (added) => ({ type: 'none', amount: '', dur: added ? '1.0' : '', easing: 'ease-in-out', repeat: '1',
    trigger: 'auto', step: 1 }),
  shownDur: (dur) => (String(dur === undefined || dur === null ? '' : dur).trim() === '' ? '1.0' : dur),
  counts: (row) => isNumberText(row.dur) && Number(row.dur) > 0,
  typeChosen() {},
  amountControl(toolbar, row, index, inputs) {
    if (COLOUR_TYPES.has(row.type)) return [colourSwatch(toolbar, row, inputs)];
    if (SLIDE_TYPES.has(row.type)) return [directionButton(toolbar, row, inputs)];
    return [];
  },
  readAmount(inputs) {
    const type = inputs.type.value;
    if (COLOUR_TYPES.has(type)) return inputs.colour || DEFAULT_COLOUR;
    if (SLIDE_TYPES.has(type)) return inputs.direction || 'left';
    return '';
  },
  amountToApply: (row) => row.amount,
};

class SVGAnimationStyleToolbar extends AnimationRowToolbar {
  constructor(container, options = {}) {
    super(container, options, KIND);
  }

  get colorPickers() {
    if (!this._pickers) this._pickers = [];
    return this._pickers;
  }

  // The old rows' pickers (and an open direction pop-up) go before a rebuild;
  // a colour still being chosen is written back first.
  beforeRender() {
    for (const { picker, session } of this.colorPickers.splice(0)) {
      if (session) session.commit();
      if (picker && typeof picker.destroy === 'function') picker.destroy();
    }
    closeDirectionPopup(this);
  }

  busy() {
    return this.colorPickers.some(({ session }) => session && session.active);
  }

  destroy() {
    for (const { session } of this.colorPickers) if (session) session.release();
    super.destroy();
  }
}

function createAnimationStyleToolbar(container, options = {}) {
  return new SVGAnimationStyleToolbar(container, options);
}

Features.provide({ createAnimationStyleToolbar });
})();
