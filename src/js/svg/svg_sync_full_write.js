// The full write of the write-back: the live drawing, with its text layout
// baked in, serialised whole (svg_serialize.js) with the paper record the view
// computes, laid out one tag per line unless it holds more than 500 elements,
// and wrapped into the block's lines. Also the fold signatures of the block's
// folded lines, so that folds inside the block come back after the write
// (each line is recognised by its first id, else its text).

(function () {
'use strict';

const { rememberBlockImages, writtenBlock, breakTags, mergedBlockBody } = Features.lazy('SvgEditor',
  ['rememberBlockImages', 'writtenBlock', 'breakTags', 'mergedBlockBody']);

const LARGE_DRAWING = 500;
const FOLD_RESTORE_DELAY_MS = 100;

const hook = (name, ...args) => {
  const fn = window.SvgEditor && window.SvgEditor[name];
  return typeof fn === 'function' ? fn(...args) : undefined;
};

const ALIGNMENT_ATTRIBUTES = ['data-align-h', 'data-align-v', 'data-writing-mode'];

// A text whose lines the alignment layout places: a group's label, or a text
// with alignment of its own.
function isLaidOut(text) {
  const target = Features.call('SvgKit.textTarget', text);
  return (!!target && target !== text) || ALIGNMENT_ATTRIBUTES.some((name) => text.hasAttribute(name));
}

// Text positions as the alignment rules place them, and line spacing as tspan
// offsets for the other texts.
function bakeTextLayout(root) {
  const align = Features.value('SVGTextAlignmentToolbar');
  root.querySelectorAll('g[data-tool-id="shape-text-group"]').forEach((g) => {
    try {
      if (!Features.call('SvgKit.layoutOwns', g)) return;
      if (align && typeof align.updateTextPosition === 'function') align.updateTextPosition(window.SVG(g), true);
    } catch (e) { /* layout errors do not stop the write */ }
  });
  root.querySelectorAll('text[data-line-spacing]').forEach((text) => {
    // Texts the alignment layout places hold absolute lines already.
    if (isLaidOut(text)) return;
    try {
      const x = text.getAttribute('x') || '0';
      const size = parseFloat(text.getAttribute('font-size')) || 20;
      const spacing = parseFloat(text.getAttribute('data-line-spacing')) || 1.2;
      Array.from(text.children).filter((c) => c.localName === 'tspan').forEach((span, i) => {
        span.setAttribute('x', x);
        span.setAttribute('dy', i === 0 ? '0' : String(size * spacing));
      });
    } catch (e) { /* as above */ }
  });
}

function rootOptions(edit, overrideDims) {
  const options = hook('paperRootOptions', edit, overrideDims) || null;
  if (overrideDims) {
    edit.baseWidth = overrideDims.w;
    edit.baseHeight = overrideDims.h;
    edit.baseX = overrideDims.x;
    edit.baseY = overrideDims.y;
  }
  return options;
}

// The written block of the whole live drawing, or null without a block.
function fullBlock(edit, text, overrideDims) {
  const root = (edit.draw && edit.draw.node) || (edit.container && edit.container.querySelector(':scope > svg'));
  if (!root) return null;
  const info = Features.call('getSvgBlockInfo', text, edit.svgIndex);
  if (!info) return null;
  rememberBlockImages(edit.svgIndex, info.content, true);
  return { info, root, build: () => {
    bakeTextLayout(root);
    const options = rootOptions(edit, overrideDims);
    const large = root.getElementsByTagName('*').length > LARGE_DRAWING;
    const serialised = Features.call('serializeLiveSvgNode', root, large, options, edit.svgIndex);
    const body = large ? breakTags(serialised) : Features.call('formatSVGCode', serialised);
    return keptBlock(text, info, body, edit.svgIndex, true);
  } };
}

// The block's lines with the body merged into the stored one (svg_block_merge.js):
// the stored lines themselves when the canvas changed nothing. `fromCanvas`:
// the body is the live canvas serialised.
function keptBlock(text, info, body, svgIndex, fromCanvas = false) {
  const lines = text.replace(/\r\n?/g, '\n').split('\n');
  const indent = info.indentation;
  const stored = lines.slice(info.startLine + 1, info.endLine)
    .map((line) => (indent && line.trim() && line.startsWith(indent) ? line.slice(indent.length) : line)).join('\n');
  const previewWidth = Number(AppState.config && AppState.config.previewWidth) || 820;
  let merged = null;
  try {
    merged = mergedBlockBody(stored, body, { svgIndex, previewWidth, fromCanvas });
  } catch (e) {
    console.error('[syncChanges] the stored block could not be merged; written whole:', e);
  }
  if (merged === stored) return lines.slice(info.startLine, info.endLine + 1).join('\n');
  return writtenBlock(merged === null ? body : merged, indent);
}

// ---- folds ----

function firstId(line) {
  const m = line.match(/\sid\s*=\s*(["'])([^"']*)\1/);
  return m ? m[2] : null;
}

function signature(line) {
  const id = firstId(line);
  return id !== null ? 'id:' + id : line.trim();
}

// The signatures of the folded lines of the block (0-based fence lines).
function foldSignatures(info) {
  const view = Features.get('editorInstance');
  const cm = window.CM6 || {};
  const out = new Set();
  if (!view || typeof cm.foldedRanges !== 'function') return out;
  try {
    const doc = view.state.doc;
    const from = doc.line(info.startLine + 1).from;
    const to = doc.line(Math.min(info.endLine + 1, doc.lines)).to;
    cm.foldedRanges(view.state).between(from, to, (a) => {
      const line = doc.lineAt(a);
      if (line.number - 1 >= info.startLine && line.number - 1 <= info.endLine) out.add(signature(line.text));
    });
  } catch (e) { /* no folds to keep */ }
  return out;
}

// Folds again, once, the lines of the block at `startLine` whose signature is kept.
function restoreFolds(startLine, signatures) {
  if (!signatures.size) return;
  setTimeout(() => {
    try {
      const view = Features.get('editorInstance');
      const cm = window.CM6 || {};
      if (!view || typeof cm.foldable !== 'function' || !cm.foldEffect) return;
      const doc = view.state.doc;
      const left = new Set(signatures);
      const effects = [];
      for (let n = startLine + 2; n <= doc.lines; n++) {
        const line = doc.line(n);
        if (line.text.trim() === '```') break;
        const sig = signature(line.text);
        if (!left.has(sig)) continue;
        const range = cm.foldable(view.state, line.from, line.to);
        if (!range) continue;
        left.delete(sig);
        effects.push(cm.foldEffect.of(range));
      }
      if (effects.length) view.dispatch({ effects });
    } catch (e) { /* folds are a convenience */ }
  }, FOLD_RESTORE_DELAY_MS);
}

Features.extend('SvgEditor', { fullBlock, keptBlock, foldSignatures, restoreFolds, bakeTextLayout });
})();
