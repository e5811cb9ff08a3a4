// The container tool: a dashed preview box follows the drag; on release the
// container manager makes the container (at least 80 × 60, a click gives
// 200 × 150 centred on the press), which is then selected and written back.

(function () {
'use strict';

const { BaseTool, snapPoint, spanBox, round3, wrap, adopt, commit, setInProgress, shiftHeld } = Features.get('SvgTools');

const MIN_W = 80;
const MIN_H = 60;

class ContainerTool extends BaseTool {
  mousedown(e, point) {
    const p = snapPoint(point, e);
    this.beginPress(p);
    this.preview = this.draw.rect(0, 0).move(p.x, p.y).attr({
      fill: 'rgba(230,243,255,0.3)', stroke: '#0078d4', 'stroke-width': 1.5, 'stroke-dasharray': '6,3', rx: 8, ry: 8,
      'data-internal': 'true',
    });
  }

  mousemove(e, point) {
    if (!this.preview || !this.trackDrag(point)) return;
    const box = spanBox(this.startPoint, point);
    this.preview.attr({ x: round3(box.x), y: round3(box.y), width: round3(box.w), height: round3(box.h) });
  }

  mouseup(e, point) {
    if (!this.preview) return;
    this.preview.remove();
    this.preview = null;
    const s = this.startPoint;
    let box;
    if (this.isDragging) {
      box = spanBox(s, point);
      box.w = Math.max(MIN_W, box.w);
      box.h = Math.max(MIN_H, box.h);
    } else {
      const { w, h } = this.defaultSize();
      box = { x: s.x - w / 2, y: s.y - h / 2, w, h };
    }
    const made = wrap(Features.call('SVGContainerManager.createContainer', this.draw,
      round3(box.x), round3(box.y), round3(box.w), round3(box.h)));
    if (made) {
      adopt(made);
      setInProgress(false);
      commit();
    }
    setInProgress(false);
    this.startPoint = null;
    if (!shiftHeld()) this.toolbar.setTool('select');
  }

  cancel() {
    if (this.preview) this.preview.remove();
    this.preview = null;
    setInProgress(false);
  }
}

Features.extend('SvgTools', { ContainerTool });
})();
