// The transform animation toolbar of a drawing edit
// (`createAnimationTransformToolbar`): rows of spin, swing, bounce, pulse,
// shake, float, flip and jelly, each with a number amount. The rows
// themselves are `AnimKit.AnimationRowToolbar`; this file gives its kind:
// types, defaults, the amount field and when a row counts. A changed row
// keeps the delay and the origin of the animation it changes.

(function () {
'use strict';

const { AnimationRowToolbar, isNumberText } = AnimKit;
const text = (key, fallback) => Page.text(key, fallback);

const DEFAULT_AMOUNTS = { spin: 360, swing: 30, bounce: 8, pulse: 1.2, shake: 10, float: 15, flip: 180, jelly: 1.2 };
const LABEL_KEYS = { spin: 'spin', swing: 'swing', bounce: 'bounce', pulse: 'pulse' };
const FIXED_LABELS = { shake: 'シェイク(左右揺れ)', float: 'フロート(ふわふわ)', flip: 'フリップ(裏返し)', jelly: 'ゼリー' };

const getDefaultAmountForType = (type) => DEFAULT_AMOUNTS[type] || 0;

const KIND = {
  id: 'svg-animation-transform-toolbar',
  barClass: 'svg-animation-transform-toolbar',
  position: { top: '20px', right: '-36px' },
  types: Object.keys(DEFAULT_AMOUNTS),
  repeats: ['infinite', '1', '2', '3'],
  defaultRepeat: 'infinite',
  maxRows: 4,
  labelled: true,
  keepsOrigin: true,
  reportsRows: false,
  guardsPointer: false,
  label: () => text('svgEditor.animTransform.label', 'Transform Anim:'),
  typeLabel: (type) => (LABEL_KEYS[type] ? text('svgEditor.animTransform.' + LABEL_KEYS[type], type) : FIXED_LABELS[type]),
  initialRow: () => ({ type: 'none', amount: '', dur: '', easing: 'ease-in-out', repeat: 'infinite', trigger: 'auto', step: 1 }),
  shownDur: (dur) => dur,
  counts: (row) => isNumberText(row.amount) && isNumberText(row.dur) && Number(row.dur) > 0,
  typeChosen(row) {
    if (String(row.amount).trim() === '') row.amount = String(getDefaultAmountForType(row.type));
    if (String(row.dur).trim() === '') row.dur = '1.2';
  },
  amountControl(toolbar, row, index, inputs) {
    const label = document.createElement('span');
    label.className = 'svg-toolbar-label';
    label.textContent = text('svgEditor.animTransform.amount', 'Amt:');
    label.title = text('svgEditor.animTransform.amountTitle', 'Amount (angle, height, scale)');
    const field = document.createElement('input');
    field.type = 'number';
    field.className = 'svg-anim-amount';
    field.style.width = '48px';
    field.value = row.amount === undefined || row.amount === null ? '' : String(row.amount);
    field.addEventListener('change', () => toolbar.handleUIChange());
    field.addEventListener('keydown', (e) => e.stopPropagation());
    inputs.amount = field;
    return [label, field];
  },
  readAmount: (inputs) => inputs.amount.value,
  amountToApply: (row) => Number(row.amount),
};

class SVGAnimationTransformToolbar extends AnimationRowToolbar {
  constructor(container, options = {}) {
    super(container, options, KIND);
  }

  getDefaultAmountForType(type) {
    return getDefaultAmountForType(type);
  }
}

function createAnimationTransformToolbar(container, options = {}) {
  return new SVGAnimationTransformToolbar(container, options);
}

Features.provide({ createAnimationTransformToolbar });
})();
