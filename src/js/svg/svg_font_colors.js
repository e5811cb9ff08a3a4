// The font toolbar's colours (svg_font_toolbar.js mixes these methods into
// its class): the text colour and background colour triggers with their
// pop-up pickers (`ColorPickerUI`, built without a first report so that
// building the bar changes nothing), each picker's live change through
// `SvgKit.liveCommit` (one write-back on the release or after a pause), the
// triggers' faces, and the canvas side of a colour: the texts' fill, or
// their background, a free text being wrapped into a new background group
// that is then selected. Published as `SvgKit.fontColorMethods`.

(function () {
'use strict';

const { liveCommit, fontStyles, setInlineStyle } = SvgKit;
const { paintBackground, wrapWithBackground } = fontStyles;
const { releaseShape, wrapNode } = Features.lazy('SvgEditor', ['releaseShape', 'wrapNode']);

const text = (key, ja) => Page.text('svgEditor.font.' + key, ja);

const fontColorMethods = {
  colorTrigger(kind) {
    const fill = kind === 'fill';
    const trigger = document.createElement('div');
    trigger.setAttribute('role', 'button');
    trigger.tabIndex = 0;
    trigger.className = fill ? 'font-color-trigger-fill' : 'font-color-trigger-background';
    trigger.title = fill ? text('textColor', '文字色') : text('bgColor', '背景色');
    trigger.textContent = fill ? 'A' : 'ab';
    const session = liveCommit({
      targets: () => this.targets(),
      apply: (colour, nodes) => this.paint(kind, colour, nodes),
      write: (nodes) => this.write(nodes),
    });
    this.sessions[kind] = session;
    const Picker = Features.get('ColorPickerUI');
    const picker = Picker ? new Picker({
      color: fill ? '#000000' : '#00000000',
      isPopup: true,
      skipInitialChange: true,
      onChange: (color) => {
        if (!fill) this.opaqueFromNone(picker, color);
        const hex = color.toHexString(true);
        this.showColor(kind, hex);
        session.apply(hex);
      },
    }) : null;
    if (fill) this.fillPicker = picker; else this.bgPicker = picker;
    trigger.addEventListener('click', (e) => {
      e.stopPropagation();
      if (picker) picker.show(trigger);
    });
    this.triggers[kind] = trigger;
    this.showColor(kind, fill ? '#000000' : 'none');
    return trigger;
  },

  // The background picker starts transparent (no background): a colour
  // chosen from there keeps the picker's alpha 0 and would stay invisible, so
  // it becomes opaque; an alpha the user sets afterwards is kept.
  opaqueFromNone(picker, color) {
    const was = this.triggers.background.dataset.currentColor;
    const before = Features.get('ColorKit').createColor(was === 'none' ? '#00000000' : was);
    if (color.a !== 0 || before.a !== 0 || color.toHexString(false) === before.toHexString(false)) return;
    color.setAlpha(1);
    picker.color.setAlpha(1);
    picker.updateView();
  },

  // The trigger's face for `colour`: the text colour's "A" on white, the
  // background colour as the face under a white "ab".
  showColor(kind, colour) {
    const trigger = this.triggers[kind];
    if (!trigger) return;
    trigger.dataset.currentColor = colour;
    if (kind === 'fill') trigger.style.color = colour === 'none' ? '#000000' : colour;
    else trigger.style.backgroundColor = colour === 'none' ? 'transparent' : colour;
  },

  // The picker shows `colour` unless the user is choosing with it.
  showPickerColor(kind, colour) {
    const picker = kind === 'fill' ? this.fillPicker : this.bgPicker;
    if (!picker || !picker.color || this.sessions[kind].active) return;
    picker.color.parse(colour === 'none' ? '#00000000' : colour);
    picker.updateView();
  },

  applyColor(kind, colour) {
    this.showColor(kind, colour);
    this.showPickerColor(kind, colour);
    this.changeOnce((nodes) => this.paint(kind, colour, nodes));
  },

  // The canvas side of a colour: the texts' fill, or their background (a
  // free text is wrapped into a new background group, which is then selected).
  paint(kind, colour, nodes) {
    if (kind === 'fill') {
      nodes.forEach((n) => setInlineStyle(n, 'fill', colour));
      return;
    }
    const free = nodes.filter((n) => !paintBackground(n, colour));
    if (free.length) this.wrapTexts(free, colour);
  },

  wrapTexts(texts, colour) {
    this.wrapped = true;
    const interactive = Features.has('makeInteractive');
    if (interactive) Features.call('deselectAll', true);
    const groups = texts.map((t) => {
      if (interactive) releaseShape(t);
      return wrapWithBackground(t, colour);
    });
    if (!interactive) return;
    groups.forEach((g, i) => {
      const el = wrapNode(g);
      Features.call('makeInteractive', el);
      Features.call('selectElement', el, i > 0);
    });
  },
};

Features.extend('SvgKit', { fontColorMethods });
})();
