// The text tool: a click places a one-space `text` whose top lies at the
// click (the baseline 0.88 font sizes below it, as the canvas text editor's
// top-aligned box has it), selects it, writes the drawing back and opens the
// canvas text editor on it when that editor is on the page.

(function () {
'use strict';

const { BaseTool, round3, adopt, commit, setInProgress, shiftHeld } = Features.get('SvgTools');

const BASELINE = 0.88;

class TextTool extends BaseTool {
  getCursor() { return 'text'; }
  mousedown() {}
  mousemove() {}

  mouseup(e, point) {
    if (!this.draw || !point) return;
    const size = this.getNumberProp('fontSize', 20);
    const el = this.draw.plain(' ');
    el.attr({
      x: round3(point.x), y: round3(point.y + BASELINE * size),
      'font-size': size, fill: this.getProp('fill', '#000000'), 'data-tool-id': 'text',
    });
    adopt(el);
    setInProgress(false);
    commit();
    if (!shiftHeld()) this.toolbar.setTool('select');
    Features.call('SvgTextEditor.startEditing', el, { x: point.x, y: point.y });
  }
}

Features.extend('SvgTools', { TextTool });
})();
