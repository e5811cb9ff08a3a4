// The movable toolbars of a drawing edit, in their fixed order and slots:
// `createEditToolbars(record, 'before' | 'after')` makes the toolbars that come
// before the paper frame (palette, custom, arrow, colour, style, shadow) or
// after it, each only when its factory is on the page, so later parts fill in
// their slot by publishing the factory; `destroyEditToolbars(record)` takes
// them all down again. A toolbar lives in its record field and/or its page
// global (TOOLBARS below). Positions are relative to the edited container.

(function () {
'use strict';

const LEFT = 'left';
const RIGHT = 'right';

function position(side, slot) {
  const top = (20 + 30 * slot) + 'px';
  return side === LEFT ? { top, left: '-37px' } : { top, right: '-36px' };
}

const selectTool = (tool) => Features.call('SVGToolbar.setTool', tool);
const transformChange = (...args) => Features.call('handleTransformChange', ...args);
const redrawGrid = (record) => () => Features.call('updateGrid', record.draw);

// [factory, extra argument ('palette' | 'draw' | null), side, slot, border,
//  record field, page globals, extra options (record => {}), after creation]
const TOOLBARS = [
  ['createCustomToolbar', null, LEFT, 3, '#0D31BB', null, ['customToolbar'],
    () => ({ id: 'svg-custom-toolbar', onToolChange: selectTool })],
  ['createArrowToolbar', 'palette', LEFT, 2, '#0D31BB', null, ['arrowToolbar'], null, null, { needsPalette: true }],
  ['createColorToolbar', 'palette', LEFT, 4, '#A8E74B', null, ['colorToolbar']],
  ['createStyleToolbar', 'palette', LEFT, 5, '#A8E74B', null, ['styleToolbar']],
  ['createShadowToolbar', 'palette', LEFT, 15, '#9C27B0', null, ['shadowToolbar']],
  ['createGridToolbar', null, LEFT, 0, '#444444', 'gridToolbar', [], (record) => ({ onConfigChange: redrawGrid(record) })],
  ['createTransformToolbar', null, LEFT, 9, '#59B5A8', 'transformToolbar', [], () => ({ onValueChange: transformChange }),
    () => Features.call('updateTransformToolbarValues')],
  ['createPathOpToolbar', null, LEFT, 11, '#59B5A8', 'pathOpToolbar', []],
  ['createAlignToolbar', 'draw', LEFT, 10, '#59B5A8', 'alignToolbar', []],
  // The text layout stays reachable after the edit (the annotation layer lays out through it).
  ['createTextAlignToolbar', 'draw', LEFT, 8, '#f71702', 'textAlignToolbar', ['SVGTextAlignmentToolbar'], null, null,
    { keepsGlobal: true }],
  ['createFontToolbar', 'draw', LEFT, 7, '#f71702', 'fontToolbar', ['SVGFontToolbar']],
  ['createLineToolbar', 'draw', LEFT, 6, '#A8E74B', 'lineToolbar', ['SVGLineToolbar']],
  ['createCSSToolbar', null, LEFT, 12, '#E8A000', null, ['cssToolbar']],
  ['createGradientToolbar', 'palette', LEFT, 13, '#E74BA8', 'gradientToolbar', ['gradientToolbar']],
  ['createAirbrushToolbar', 'palette', LEFT, 14, '#7B68EE', 'airbrushToolbar', ['airbrushToolbar']],
  ['createAnimationTransformToolbar', null, RIGHT, 0, '#FF5722', null, ['animationTransformToolbar'],
    () => ({ onValueChange: transformChange })],
  ['createAnimationStyleToolbar', null, RIGHT, 1, '#FF5722', null, ['animationStyleToolbar'],
    () => ({ onValueChange: transformChange })],
  ['createAnimationTimingToolbar', null, RIGHT, 2, '#FF5722', null, ['animationTimingToolbar']],
  ['createAnimationPathToolbar', null, RIGHT, 3, '#FF5722', null, ['animationPathToolbar']],
  ['createAnimationListToolbar', null, RIGHT, 4, '#E65100', null, ['animationListToolbar'], null,
    (toolbar) => { if (toolbar && typeof toolbar.loadFromSvg === 'function') toolbar.loadFromSvg(); }],
].map(([factory, extra, side, slot, borderColor, field, globals, options, after, flags]) =>
  ({ factory, extra, side, slot, borderColor, field, globals, options, after, flags: flags || {} }));

// The toolbars made before the paper frame: the palette and the first five rows.
const BEFORE_PAPER = new Set(TOOLBARS.slice(0, 5).map((row) => row.factory));

function makeToolbar(record, row) {
  const factory = Features.fn(row.factory);
  if (!factory) return;
  const palette = Features.get('SVGToolbar');
  if (row.flags.needsPalette && !palette) return;
  const args = [record.container];
  if (row.extra === 'palette') args.push(palette);
  if (row.extra === 'draw') args.push(record.draw);
  const extra = row.options ? row.options(record) : {};
  args.push(Object.assign({ position: position(row.side, row.slot), borderColor: row.borderColor }, extra));
  let toolbar = null;
  try {
    toolbar = factory(...args);
  } catch (e) {
    console.error('[startSVGEdit] ' + row.factory + ' failed:', e);
    return;
  }
  if (row.field) record[row.field] = toolbar;
  for (const name of row.globals) window[name] = toolbar;
  if (row.after) row.after(toolbar);
}

// Makes the toolbars of one phase of the start ('before' or 'after' the paper).
function createEditToolbars(record, phase) {
  if (phase === 'before') Features.call('SVGToolbar.init', record.container, record.draw);
  for (const row of TOOLBARS) {
    if (BEFORE_PAPER.has(row.factory) === (phase === 'before')) makeToolbar(record, row);
  }
}

function destroyOne(toolbar) {
  if (toolbar && typeof toolbar.destroy === 'function') toolbar.destroy();
}

// Takes down every toolbar of the edit (the palette and the custom toolbar are
// removed with the page's leftover bars, `removeToolbarElements`).
function destroyEditToolbars(record) {
  // A scissors mode still on ends with its toolbar.
  Features.call('SVGPathOps.stopPathCutMode');
  for (const row of TOOLBARS) {
    if (row.factory === 'createCustomToolbar') continue;
    const toolbar = (row.field && record[row.field]) || (row.globals.length ? window[row.globals[0]] : null);
    try { destroyOne(toolbar); } catch (e) { console.error('[stopSVGEdit] ' + row.factory + ' destroy failed:', e); }
    if (row.field) record[row.field] = null;
    if (!row.flags.keepsGlobal) for (const name of row.globals) window[name] = null;
  }
  Features.call('svgFloatingToolbar.hide');
}

// Every toolbar the edit made that is still there: the palette first, then the
// rows of the table (the colour toolbar included).
function editToolbars(record) {
  const out = [Features.get('SVGToolbar')];
  for (const row of TOOLBARS) out.push((row.field && record[row.field]) || (row.globals.length ? window[row.globals[0]] : null));
  return out.filter((toolbar, i) => toolbar && out.indexOf(toolbar) === i);
}

// The palette, the custom toolbar and every leftover bar of the page.
function removeToolbarElements(record) {
  try {
    Features.call('SVGToolbar.destroy');
    document.querySelectorAll('.svg-toolbar:not(.annotation-toolbar)').forEach((el) => el.remove());
    if (record.container) record.container.querySelectorAll('.svg-toolbar').forEach((el) => el.remove());
  } catch (e) {
    console.error('[stopSVGEdit] palette clean-up failed:', e);
  }
  try {
    destroyOne(window.customToolbar);
    window.customToolbar = null;
    document.querySelectorAll('.svg-custom-toolbar').forEach((el) => el.remove());
  } catch (e) {
    console.error('[stopSVGEdit] custom toolbar clean-up failed:', e);
  }
}

Features.extend('SvgEditor', { createEditToolbars, destroyEditToolbars, removeToolbarElements, editToolbars, TOOLBARS });
})();
