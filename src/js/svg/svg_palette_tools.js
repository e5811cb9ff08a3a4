// What the drawing palette offers: its buttons in order (id, fixed label,
// icon markup for a 24 × 24 view box), the built-in tool defaults that stored
// ones are merged over, and the sizes a tool places on a click without drag.
// Read by js/svg/svg_toolbar.js.

(function () {
'use strict';

const PALETTE_TOOLS = [
  { id: 'select', label: '選択', icon: '<path d="M5 3l14 9-6.5 1.2L9.5 20z"/>' },
  { id: 'lasso', label: '範囲選択', icon: '<rect x="3" y="3" width="14" height="12" stroke-dasharray="3,2"/><path d="M15 17l3 3 3-3"/>' },
  { id: 'rect', label: '矩形', icon: '<rect x="4" y="4" width="16" height="16"/>' },
  { id: 'circle', label: '真円', icon: '<circle cx="12" cy="12" r="8"/>' },
  { id: 'rounded', label: '角丸矩形', icon: '<rect x="4" y="4" width="16" height="16" rx="5"/>' },
  { id: 'capsule', label: '開始・終了（角丸）', icon: '<rect x="2" y="7" width="20" height="10" rx="5"/>' },
  { id: 'triangle', label: '三角形', icon: '<path d="M12 4l9 16H3z"/>' },
  { id: 'star', label: '星型', icon: '<path d="M12 3l2.6 5.8 6.4.6-4.8 4.3 1.4 6.3L12 16.8 6.4 20l1.4-6.3L3 9.4l6.4-.6z"/>' },
  { id: 'polygon', label: '多角形', icon: '<path d="M12 3l7.8 4.5v9L12 21l-7.8-4.5v-9z"/>' },
  { id: 'line', label: '直線', icon: '<path d="M4 20L20 4"/>' },
  { id: 'arrow', label: '矢印', icon: '<path d="M4 20L20 4M12 4h8v8"/>' },
  { id: 'polyline_arrow', label: '折れ線矢印', icon: '<path d="M3 18l5-8 5 6 7-10M15 6h5v5"/>' },
  { id: 'orthogonal_line', label: '直角折れ線', icon: '<path d="M5 19V8h14"/><circle cx="5" cy="19" r="1.5"/><circle cx="19" cy="8" r="1.5"/>' },
  { id: 'freehand', label: '自由描画', icon: '<path d="M3 15c3-6 5-6 7 0s4 6 7 0 3-4 4-4"/>' },
  { id: 'bubble', label: '吹出し', icon: '<path d="M5 4h14a2 2 0 012 2v8a2 2 0 01-2 2h-9l-4 4v-4H5a2 2 0 01-2-2V6a2 2 0 012-2z"/>' },
  { id: 'text', label: 'テキスト', icon: '<path d="M5 5h14M12 5v14M9 19h6"/>' },
  { id: 'container', label: 'コンテナ', icon: '<rect x="2" y="3" width="20" height="18" rx="3" stroke-dasharray="3,2"/><rect x="6" y="9" width="5" height="5"/><rect x="13" y="9" width="5" height="5"/>' },
];

const shape = () => ({ fill: 'none', stroke: '#000000', 'stroke-width': 1 });
const line = () => ({ stroke: '#000000', 'stroke-width': 1 });

function builtInToolDefaults() {
  return {
    rect: shape(), circle: shape(), capsule: shape(), triangle: shape(), bubble: shape(),
    rounded: { ...shape(), radius: 10 },
    star: { ...shape(), spikes: 5 },
    polygon: { ...shape(), sides: 6 },
    line: line(), arrow: line(), polyline_arrow: line(), freehand: line(),
    text: { fill: '#000000', fontSize: 20 },
    container: { fill: 'rgba(230,243,255,0.3)', stroke: '#0078d4', 'stroke-width': 1.5 },
  };
}

const DEFAULT_SIZES = {
  rect: { w: 100, h: 100 }, circle: { w: 100, h: 100 }, rounded: { w: 100, h: 100 },
  triangle: { w: 100, h: 100 }, star: { w: 100, h: 100 }, polygon: { w: 100, h: 100 },
  capsule: { w: 120, h: 40 },
  line: { w: 100, h: 0 }, arrow: { w: 100, h: 0 }, polyline_arrow: { w: 100, h: 0 },
  bubble: { w: 120, h: 80 }, container: { w: 200, h: 150 },
};

Features.extend('SvgTools', { PALETTE_TOOLS, builtInToolDefaults, DEFAULT_SIZES });
})();
