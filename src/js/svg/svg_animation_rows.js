// The rows of the transform and style animation toolbars: one row per CSS
// animation of the selection (type, amount, duration, easing, repeat, trigger
// and step), built on the toolbar base. A toolbar describes itself by a
// `kind` record (its types, defaults, amount control and when a row counts);
// this file builds and reads the rows, reloads them from the first selected
// element and applies them to every selected element through
// `SvgAnimationManager`, inside one batch: the removals and applications of
// one user change are one write-back and one undo step. Types that the rows
// did not show are left as each element has them. Published as
// `AnimKit.AnimationRowToolbar` for the two toolbars' files.

(function () {
'use strict';

const EASINGS = [['linear', 'linear'], ['ease', 'ease'], ['ease-in', 'easeIn'], ['ease-out', 'easeOut'],
  ['ease-in-out', 'easeInOut']];
const REPEAT_KEYS = { infinite: 'repeatInfinite', 1: 'repeat1', 2: 'repeat2', 3: 'repeat3' };

const text = (key, fallback) => Page.text(key, fallback);
const openEdit = () => Features.get('currentEditingSVG') || null;
const isNumberText = (v) => String(v === undefined || v === null ? '' : v).trim() !== '' && Number.isFinite(Number(v));

function selectedElements() {
  const edit = openEdit();
  return edit && edit.selectedElements ? Array.from(edit.selectedElements) : [];
}

const make = SvgKit.el;

function choice(className, options, value) {
  const select = make('select', className);
  for (const [v, label] of options) {
    const option = make('option', '', label);
    option.value = v;
    select.appendChild(option);
  }
  select.value = value;
  return select;
}

function numberField(className, value, { step, min }) {
  const input = make('input', className);
  input.type = 'number';
  if (step !== undefined) input.step = String(step);
  if (min !== undefined) input.min = String(min);
  input.value = value === undefined || value === null ? '' : String(value);
  input.style.width = '44px';
  return input;
}

// The rows a change applies: those that count, the first of each type.
function countedRows(rows, counts) {
  const seen = new Set();
  return rows.filter((row) => {
    if (!counts(row) || seen.has(row.type)) return false;
    seen.add(row.type);
    return true;
  });
}

class AnimationRowToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, options, kind) {
    const config = {
      id: options.id || kind.id,
      borderColor: options.borderColor || '#FF5722',
      position: options.position || kind.position,
      container,
      isSwapped: true,
    };
    super(config);
    this.kind = kind;
    this.onValueChange = typeof options.onValueChange === 'function' ? options.onValueChange : null;
    this.animations = [kind.initialRow(false)];
    this.rowInputs = [];
    // The types the rows show for the selection (what a change may remove).
    this.shownTypes = new Set();
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add(kind.barClass);
    this.rowsArea = make('div', 'svg-anim-rows');
    Object.assign(this.rowsArea.style, { display: 'flex', flexDirection: 'column', gap: '2px' });
    contentArea.appendChild(this.rowsArea);
    this.renderContents();
    if (container) container.appendChild(toolbar);
  }

  typeOptions() {
    return [['none', text('svgEditor.animTransform.none', 'None')], ...this.kind.types.map((t) => [t, this.kind.typeLabel(t)])];
  }

  repeatOptions() {
    return this.kind.repeats.map((r) => [r, text('svgEditor.animTransform.' + REPEAT_KEYS[r], r)]);
  }

  // Hooks of the style toolbar: the old rows' pickers go before a rebuild, and
  // no reload runs while a colour is being chosen.
  beforeRender() {}

  busy() { return false; }

  renderContents() {
    this.beforeRender();
    this.rowsArea.textContent = '';
    this.rowInputs = this.animations.map((row, index) => this.buildRow(row, index));
  }

  buildRow(row, index) {
    const kind = this.kind;
    const line = make('div', 'svg-anim-row');
    Object.assign(line.style, { display: 'flex', alignItems: 'center', gap: '2px' });
    const inputs = { row };
    line.appendChild(make('span', 'svg-toolbar-label svg-anim-label', index === 0 ? kind.label() : ''));
    inputs.type = choice('svg-anim-type', this.typeOptions(), row.type);
    inputs.type.addEventListener('change', () => this.chooseType(index));
    line.appendChild(inputs.type);
    for (const el of kind.amountControl(this, row, index, inputs)) line.appendChild(el);
    line.appendChild(make('span', 'svg-toolbar-label', text('svgEditor.animTransform.seconds', 'sec:')));
    inputs.dur = numberField('svg-anim-dur', kind.shownDur(row.dur), { step: 0.1, min: 0.1 });
    line.appendChild(inputs.dur);
    inputs.easing = choice('svg-anim-easing', EASINGS.map(([v, key]) =>
      [v, text('svgEditor.animTransform.ease.' + key, v)]), row.easing || 'ease-in-out');
    line.appendChild(inputs.easing);
    if (kind.labelled) line.appendChild(make('span', 'svg-toolbar-label', text('svgEditor.animTransform.repeatLabel', 'Repeat:')));
    inputs.repeat = choice('svg-anim-repeat', this.repeatOptions(), String(row.repeat || kind.repeats[0]));
    line.appendChild(inputs.repeat);
    if (kind.labelled) line.appendChild(make('span', 'svg-toolbar-label', text('svgEditor.animTransform.triggerLabel', 'Trigger:')));
    inputs.trigger = choice('svg-anim-trigger', [['auto', text('svgEditor.animTransform.triggerAuto', 'Auto Start')],
      ['click', text('svgEditor.animTransform.triggerClick', 'On Click')]], row.trigger === 'click' ? 'click' : 'auto');
    line.appendChild(inputs.trigger);
    const stepLabel = make('span', 'svg-toolbar-label', 'No:');
    stepLabel.title = text('svgEditor.animTransform.stepTitle', '同じNoのアニメーションは同時に再生されます');
    line.appendChild(stepLabel);
    inputs.step = numberField('svg-anim-step', row.step || 1, { step: 1, min: 1 });
    inputs.step.style.width = '36px';
    line.appendChild(inputs.step);
    for (const field of [inputs.dur, inputs.easing, inputs.repeat, inputs.trigger, inputs.step]) {
      field.addEventListener('change', () => this.handleUIChange());
    }
    for (const field of [inputs.dur, inputs.step]) field.addEventListener('keydown', (e) => e.stopPropagation());
    if (this.animations.length > 1) {
      const remove = make('button', 'svg-anim-remove', '×');
      remove.type = 'button';
      remove.title = text('svgEditor.animTransform.removeTitle', 'このアニメーションを削除');
      // The rebuild takes the button out of the page: the click goes no further.
      remove.addEventListener('click', (e) => { e.stopPropagation(); this.removeRow(index); });
      line.appendChild(remove);
    }
    if (index === this.animations.length - 1 && this.animations.length < kind.maxRows) {
      const add = make('button', 'svg-anim-add', '＋');
      add.type = 'button';
      add.title = text('svgEditor.animTransform.addTitle', 'アニメーションを追加');
      add.addEventListener('click', (e) => { e.stopPropagation(); this.addRow(); });
      line.appendChild(add);
    }
    if (kind.guardsPointer) line.addEventListener('mousedown', (e) => e.stopPropagation());
    this.rowsArea.appendChild(line);
    return inputs;
  }

  // Every row as displayed, the step as an integer (1 when not a number).
  readRows() {
    this.animations = this.rowInputs.map((inputs) => {
      const step = parseInt(inputs.step.value, 10);
      return {
        type: inputs.type.value,
        amount: this.kind.readAmount(inputs),
        dur: inputs.dur.value,
        easing: inputs.easing.value,
        repeat: inputs.repeat.value,
        trigger: inputs.trigger.value,
        step: Number.isFinite(step) && step >= 1 ? step : 1,
      };
    });
    return this.animations;
  }

  chooseType(index) {
    this.readRows();
    const row = this.animations[index];
    if (row.type !== 'none') this.kind.typeChosen(row);
    this.renderContents();
    this.handleUIChange();
  }

  addRow() {
    this.readRows();
    if (this.animations.length >= this.kind.maxRows) return;
    this.animations.push(this.kind.initialRow(true));
    this.renderContents();
  }

  removeRow(index) {
    this.readRows();
    if (this.animations.length <= 1) return;
    this.animations.splice(index, 1);
    this.renderContents();
    this.handleUIChange();
  }

  // Applies the rows to every selected element as one write-back; with
  // `live` the write is left to the caller (a picker's session commits it).
  handleUIChange({ live = false } = {}) {
    const kind = this.kind;
    const rows = this.readRows();
    const counted = countedRows(rows, (row) => row.type !== 'none' && kind.counts(row));
    const named = new Set(counted.map((row) => row.type));
    const selected = selectedElements();
    const Manager = Features.get('SvgAnimationManager');
    if (!selected.length || !Manager) {
      this.shownTypes = named;
      return;
    }
    const dropped = [...this.shownTypes].filter((type) => !named.has(type));
    Manager.batch(() => {
      for (const el of selected) {
        const data = Manager.getAnimationData(el);
        for (const type of dropped) if (data[type]) Manager.removeAnimation(el, type);
        for (const row of counted) {
          const had = data[row.type];
          const params = {
            type: row.type, amount: kind.amountToApply(row), dur: Number(row.dur), easing: row.easing,
            repeat: row.repeat, trigger: row.trigger, step: row.step, delay: had ? had.delay : 0,
          };
          if (kind.keepsOrigin && had) Object.assign(params, { originX: had.originX, originY: had.originY });
          Manager.applyCssAnimation(el, params);
        }
        Features.call('selectElement', el, true);
      }
    }, { write: !live });
    this.shownTypes = named;
    Features.call('animationTimingToolbar.updateValuesFromSelected');
    if (kind.reportsRows && this.onValueChange) this.onValueChange(this.id, this.animations);
  }

  // The rows of the first selected element's animations of this toolbar's types.
  updateValuesFromSelected() {
    const first = selectedElements()[0];
    const Manager = Features.get('SvgAnimationManager');
    if (!openEdit() || !first || !Manager || this.busy()) return;
    const data = Manager.getAnimationData(first);
    const kind = this.kind;
    const rows = kind.types.filter((type) => data[type]).map((type) => {
      const d = data[type];
      return {
        type,
        amount: Number.isNaN(d.amount) ? '' : d.amount,
        dur: Number.isFinite(d.dur) ? String(d.dur) : '',
        easing: d.easing || 'ease-in-out',
        repeat: String(d.repeat || kind.defaultRepeat),
        trigger: d.trigger || 'auto',
        step: d.step || 1,
      };
    });
    this.shownTypes = new Set(rows.map((row) => row.type));
    this.animations = rows.length ? rows : [kind.initialRow(false)];
    this.renderContents();
  }

  destroy() {
    this.beforeRender();
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
    this.rowInputs = [];
  }
}

Features.extend('AnimKit', { AnimationRowToolbar, isNumberText });
})();
