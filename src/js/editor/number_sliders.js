// Number sliders of the source editor: inside drawing blocks (the one rule of
// utils/drawing_fences.js) a small round handle follows the numbers of
// geometric attributes, the numbers of list-valued attributes and numbers that
// stand in runs; dragging it left or right changes the number in the source,
// one unit a pixel (a tenth with Shift), as ordinary editor transactions, so
// the preview or the open drawing follows through the change listener. The
// handles are decorations of one state field (`createNumberSliderField`, in the
// editor's extension list); typing outside drawing blocks only maps them. The
// digits of hexadecimal colours never get a handle.

(function () {
'use strict';

const MAX_BLOCK = 100000;
const MAX_LIST_VALUE = 500;
const MAX_RUN_LINE = 300;
const RUN_GAP = 10;
const RUN_LABEL = '数値';
const NUMBER = /-?\d+(?:\.\d+)?|-?\.\d+/g;
const SINGLE_VALUE = /(stroke-width|font-size|height|width|cx|cy|rx|ry|x|y|r)\s*=\s*(["'])(-?\d+(?:\.\d+)?|-?\.\d+)\2/g;
const LIST_VALUE = /(viewBox|transform|stop-color|fill|stroke|color)\s*=\s*(["'])([^"']*)\2/g;
const HEX_COLOUR = /#[0-9a-fA-F]{3,8}(?![0-9a-zA-Z])/g;
const NO_RUNS = ['<path', '<polyline', '<polygon', 'points='];
const RUN_NEIGHBOURS = new Set([',', '(', ')', '（', '）', '年', '月', '日', '時', '分', '秒', ':', '/', '・', '-', '〜', '~']);

// [from, to) spans of hexadecimal colours in `text`.
function hexSpans(text) {
  return Array.from(text.matchAll(HEX_COLOUR), (m) => [m.index, m.index + m[0].length]);
}

const insideAny = (spans, at, end) => spans.some(([a, b]) => at < b && end > a);

function isRunNeighbour(ch) {
  return ch === undefined || /\s/.test(ch) || RUN_NEIGHBOURS.has(ch);
}

function runHandles(line, lineAt, add) {
  if (line.length > MAX_RUN_LINE || NO_RUNS.some((s) => line.includes(s))) return;
  const found = [];
  for (const m of line.matchAll(NUMBER)) {
    const end = m.index + m[0].length;
    if (isRunNeighbour(line[m.index - 1]) || isRunNeighbour(line[end])) found.push({ at: m.index, end, text: m[0] });
  }
  if (found.length < 2) return;
  found.forEach((n, i) => {
    const next = found[i + 1];
    const prev = found[i - 1];
    const close = next ? next.at - n.end <= RUN_GAP : !!prev && n.at - prev.end <= RUN_GAP;
    if (close) add(lineAt + n.end, n.text, RUN_LABEL, lineAt + n.at);
  });
}

// The handles of one drawing block's text that starts at document offset
// `offset`: { pos, value, label } in position order.
function numberSliderHandles(text, offset = 0) {
  const handles = new Map();
  const hex = hexSpans(text);
  const add = (pos, numberText, label, at) => {
    if (handles.has(pos) || insideAny(hex, at - offset, pos - offset)) return;
    handles.set(pos, { pos, value: parseFloat(numberText), label });
  };
  for (const m of text.matchAll(SINGLE_VALUE)) {
    const numberEnd = m.index + m[0].length - 1;
    add(offset + numberEnd, m[3], m[1], offset + numberEnd - m[3].length);
  }
  for (const m of text.matchAll(LIST_VALUE)) {
    if (m[3].length > MAX_LIST_VALUE) continue;
    const valueAt = m.index + m[0].length - 1 - m[3].length;
    for (const n of m[3].matchAll(NUMBER)) {
      const at = valueAt + n.index;
      add(offset + at + n[0].length, n[0], m[1], offset + at);
    }
  }
  let lineAt = 0;
  for (const line of text.split('\n')) {
    runHandles(line, offset + lineAt, add);
    lineAt += line.length + 1;
  }
  return Array.from(handles.values()).sort((a, b) => a.pos - b.pos);
}

// The number text for `value` in place of `old`: the shortest decimal form,
// with the leading zeros of a whole number kept ("05" becomes "06").
function numberText(old, value) {
  const text = String(Math.round(value * 10) / 10);
  if (old.length > 1 && old[0] === '0' && !old.includes('.') && Number.isInteger(value) && value >= 0) {
    return text.padStart(old.length, '0');
  }
  return text;
}

// The number a handle at `pos` (an offset inside `line`) stands for: the
// attribute `label` holding one number whose span (name to one past the
// number) contains `pos`, else the first number ending within one character
// of `pos`; never a digit of a hexadecimal colour. { from, to, text } or null.
function numberAtHandle(line, pos, label) {
  const hex = hexSpans(line);
  if (label !== RUN_LABEL) {
    const escaped = label.replace(/[.*+?^${}()|[\]\\-]/g, '\\$&');
    const attr = new RegExp(escaped + '\\s*=\\s*(["\'])(-?\\d+(?:\\.\\d+)?|-?\\.\\d+)\\1', 'g');
    for (const m of line.matchAll(attr)) {
      const to = m.index + m[0].length - 1;
      if (m.index <= pos && pos <= to + 1) return { from: to - m[2].length, to, text: m[2] };
    }
  }
  for (const m of line.matchAll(NUMBER)) {
    const to = m.index + m[0].length;
    if (Math.abs(to - pos) <= 1 && !insideAny(hex, m.index, to)) return { from: m.index, to, text: m[0] };
  }
  return null;
}

// ---- the editor field ----

function blockRanges(doc) {
  const blocks = Drawings.drawingBlocks(doc.toString());
  return blocks.map((b) => {
    const open = doc.line(b.open + 1);
    const close = doc.line(b.close + 1);
    return { start: open.from + Math.max(0, open.text.indexOf('```')), end: close.from + close.text.indexOf('```') + 3 };
  });
}

function handlesOf(doc, ranges) {
  const list = [];
  for (const r of ranges) {
    if (r.end - r.start > MAX_BLOCK) {
      console.warn('[Number Slider] SVG block too large (' + (r.end - r.start) + ' chars). Skipping slider decorations to prevent UI freeze.');
      continue;
    }
    list.push(...numberSliderHandles(doc.sliceString(r.start, r.end), r.start));
  }
  return list;
}

function touchesFence(tr) {
  let touched = false;
  tr.changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
    if (tr.startState.doc.sliceString(fromA, toA).includes('```') || inserted.toString().includes('```')) touched = true;
  });
  return touched;
}

// A changed line of the new text holds a fence: a drawing block may have begun there.
function touchesFenceLine(tr) {
  let touched = false;
  const doc = tr.state.doc;
  tr.changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    if (!touched) touched = doc.sliceString(doc.lineAt(fromB).from, doc.lineAt(toB).to).includes('```');
  });
  return touched;
}

function touchesBlock(tr, ranges) {
  let touched = false;
  tr.changes.iterChangedRanges((fromA, toA) => {
    if (ranges.some((r) => fromA <= r.end && toA >= r.start)) touched = true;
  });
  return touched;
}

function startDrag(view, handle, dom, startEvent) {
  startEvent.preventDefault();
  const startX = startEvent.clientX;
  let pos = handle.pos;
  dom.style.opacity = '1';
  const move = (e) => {
    const step = e.shiftKey ? 0.1 : 1;
    const value = Math.round((handle.value + Math.round(e.clientX - startX) * step) * 10) / 10; // whole pixels
    const doc = view.state.doc;
    if (pos > doc.length) return;
    const line = doc.lineAt(pos);
    const hit = numberAtHandle(line.text, pos - line.from, handle.label);
    if (!hit) return;
    const insert = numberText(hit.text, value);
    if (insert === hit.text) return;
    view.dispatch({ changes: { from: line.from + hit.from, to: line.from + hit.to, insert } });
    pos += insert.length - hit.text.length;
  };
  const up = () => {
    dom.style.opacity = '0.7';
    window.removeEventListener('pointermove', move);
    window.removeEventListener('pointerup', up);
  };
  window.addEventListener('pointermove', move);
  window.addEventListener('pointerup', up);
}

function createNumberSliderField() {
  const cm = window.CM6;
  if (!cm || !cm.StateField || !cm.WidgetType || !cm.Decoration) return [];

  class NumberSliderWidget extends cm.WidgetType {
    constructor(handle) {
      super();
      this.value = handle.value;
      this.pos = handle.pos;
      this.attrName = handle.label;
    }
    eq(other) { return other.value === this.value && other.pos === this.pos; }
    toDOM(view) {
      const dom = document.createElement('span');
      dom.className = 'cm-number-slider-widget';
      dom.style.cssText = 'display:inline-block;width:12px;height:12px;border-radius:50%;vertical-align:middle;'
        + 'background:var(--primary, #0366d6);cursor:ew-resize;margin:0 2px;opacity:0.7;';
      dom.title = this.attrName + ': ' + this.value + ' (ドラッグで調整)';
      // pointer events throughout, so the start and the moves share one coordinate kind
      dom.addEventListener('pointerdown', (e) => startDrag(view, { value: this.value, pos: this.pos, label: this.attrName }, dom, e));
      dom.addEventListener('mousedown', (e) => e.preventDefault());
      return dom;
    }
    ignoreEvent() { return true; }
  }

  const decorate = (handles) => cm.Decoration.set(handles.map((h) =>
    cm.Decoration.widget({ widget: new NumberSliderWidget(h), side: 1 }).range(h.pos)), true);

  const build = (state) => {
    const ranges = blockRanges(state.doc);
    window._cachedSvgBlockRanges = ranges;
    return { ranges, decorations: decorate(handlesOf(state.doc, ranges)) };
  };

  const sliderField = cm.StateField.define({
    create: build,
    update(value, tr) {
      if (!tr.docChanged) return { ranges: value.ranges, decorations: value.decorations.map(tr.changes) };
      if (touchesFence(tr) || (!value.ranges.length && touchesFenceLine(tr))) return build(tr.state);
      if (!value.ranges.length) return value;
      const touched = touchesBlock(tr, value.ranges);
      const ranges = value.ranges.map((r) => ({ start: tr.changes.mapPos(r.start, 1), end: tr.changes.mapPos(r.end, -1) }));
      window._cachedSvgBlockRanges = ranges;
      if (!touched) return { ranges, decorations: value.decorations.map(tr.changes) };
      return { ranges, decorations: decorate(handlesOf(tr.state.doc, ranges)) };
    },
    provide: (field) => cm.EditorView.decorations.from(field, (value) => value.decorations),
  });
  return sliderField;
}

Features.provide({ createNumberSliderField });
Features.extend('EditorKit', { numberSliderHandles, numberSliderValueText: numberText, numberAtHandle });
})();
