// The text tool: a click places a one-space `text` whose top lies at the
// click (the baseline 0.88 font sizes below it, as the canvas text editor's
// top-aligned box has it), selects it, writes the drawing back and opens the
// canvas text editor on it. Without that editor on the page it places nothing.

(function () {
'use strict';

const { BaseTool, round3, adopt, commit, setInProgress, shiftHeld } = Features.get('SvgTools');

const BASELINE = 0.88;

class TextTool extends BaseTool {
  getCursor() { return 'text'; }
  // Only a release that ends a press on the canvas places a text (not one on
  // a toolbar button while the tool is current).
  mousedown(e, point) { this.startPoint = point; }
  mousemove() {}

  mouseup(e, point) {
    if (!this.draw || !point || !this.startPoint) return;
    this.startPoint = null;
    // Without the canvas text editor there is nothing to type the text with:
    // the click places nothing and says so.
    if (!Features.has('SvgTextEditor')) {
      setInProgress(false);
      Features.call('showToast', Page.text('svgEditor.textTool.noEditor', 'Typing text on the canvas is not available yet'), 'warning');
      if (!shiftHeld()) this.toolbar.setTool('select');
      return;
    }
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
