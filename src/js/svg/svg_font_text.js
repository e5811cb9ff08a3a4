// The text side of the font toolbar (svg_font_toolbar.js): the built-in
// font families, which text of a selected drawing element its typography
// goes to, a text's current value of a property (its inline style, else its
// attribute; both read and written as the style text holds them), and the changes themselves — a font property with its
// attribute, the label wrap and the layout, the next bold, italic and
// decoration values, the text and background colours and the wrap of a free
// text into a background group. Only canvas changes: the toolbar writes the
// drawing back. Published as `SvgKit.fontStyles`.

(function () {
'use strict';

const { ATTR, KIND, CLASS, LABEL, TRUE, isHitArea, backgroundBoxOf, inlineStyleValue, setInlineStyle } = SvgKit;
const { shapeOfNode } = Features.lazy('SvgEditor', ['shapeOfNode']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const HIGHLIGHT = 'data-text-highlight';
const ORIG_FONT = 'data-orig-font';
const DEFAULT_FAMILY = 'Inter, system-ui, sans-serif';

// The built-in families in list order: [shown name or message key, value].
const FONT_FAMILIES = Object.freeze([
  ['Inter', DEFAULT_FAMILY],
  ['Roboto', 'Roboto, sans-serif'],
  ['Montserrat', 'Montserrat, sans-serif'],
  ['Arial', 'Arial, sans-serif'],
  ['Georgia', 'Georgia, serif'],
  ['Times', 'Times New Roman, serif'],
  ['Courier', 'Courier New, monospace'],
  [{ key: 'gothic', ja: 'ゴシック (標準)' }, '"Helvetica Neue", Arial, "Hiragino Kaku Gothic ProN", "Hiragino Sans", Meiryo, sans-serif'],
  [{ key: 'yuGothic', ja: '游ゴシック' }, '"Yu Gothic", YuGothic, sans-serif'],
  [{ key: 'mincho', ja: '明朝体' }, '"Hiragino Mincho ProN", "Yu Mincho", YuMincho, "MS PMincho", serif'],
  ['Noto Sans JP', '"Noto Sans JP", sans-serif'],
]);

// The family entries { name, value } with the names of the current language.
function builtInFamilies() {
  return FONT_FAMILIES.map(([name, value]) => ({
    name: typeof name === 'string' ? name : Page.text('svgEditor.font.' + name.key, name.ja),
    value,
  }));
}

const tagOf = (node) => (node && node.localName) || '';
const isShapeTextGroup = (node) => !!node && tagOf(node) === 'g' && node.getAttribute(ATTR.toolId) === KIND.shapeTextGroup;
const nodeOf = (el) => (el && el.node ? el.node : (el && el.nodeType === 1 ? el : null));

function firstText(group) {
  const plain = (n) => tagOf(n) === 'text' && !isHitArea(n);
  return Array.from(group.children).find(plain) || Array.from(group.querySelectorAll('text')).find(plain) || null;
}

// The text a selected element's typography goes to, or null.
function findFontText(element) {
  const node = nodeOf(element);
  if (!node) return null;
  const parent = node.parentElement;
  if (tagOf(node) === 'text' && isHitArea(node)) return isShapeTextGroup(parent) ? firstText(parent) : null;
  if (tagOf(node) === 'text') return node;
  if (isShapeTextGroup(node)) return firstText(node);
  if (isShapeTextGroup(parent)) return firstText(parent);
  return null;
}

// The distinct texts of a record's selection, in selection order.
function fontTextTargets(record) {
  const out = [];
  for (const el of (record && record.selectedElements) || []) {
    const text = findFontText(el);
    if (text && text.isConnected && !out.includes(text)) out.push(text);
  }
  return out;
}

const currentValue = (text, property) => inlineStyleValue(text, property) || text.getAttribute(property) || '';

// A shape-text group's background shape: its first child that is no text,
// hit area or selection handle.
function backgroundShapeOf(group) {
  return Array.from(group.children).find((c) => tagOf(c) !== 'text' && !isHitArea(c)
    && !c.classList.contains(CLASS.selectHandle)) || null;
}

const SIZED = ['font-size', 'letter-spacing'];
const WITH_ATTRIBUTE = [...SIZED, 'font-family'];
const PLAIN_NUMBER = /^-?[\d.]+$/;

// A label's shape wraps its text again after a font change.
function rewrapLabel(group) {
  const owner = [group, ...Array.from(group.children)].map(shapeOfNode)
    .find((shape) => shape && typeof shape.applyTextWrap === 'function');
  if (owner) owner.applyTextWrap();
}

// Writes one font property onto a text: inline style (a plain number of a
// size or spacing in px), the attribute of a size, spacing or family, and for
// sizes and spacings the label's wrap and the layout of the text's target.
function writeFontProperty(text, property, value) {
  const raw = String(value);
  setInlineStyle(text, property, SIZED.includes(property) && PLAIN_NUMBER.test(raw) ? raw + 'px' : raw);
  if (WITH_ATTRIBUTE.includes(property)) text.setAttribute(property, raw);
  if (property === 'font-size') text.removeAttribute(ATTR.baseFontSize);
  refitText(text, SIZED.includes(property));
}

// A label's wrap and (`layout`) the text's layout after a change of its font.
// A free text is laid out only by its own alignment, never by its parent's children.
function refitText(text, layout = true) {
  if (isShapeTextGroup(text.parentElement)) rewrapLabel(text.parentElement);
  if (layout) Features.call('SVGTextAlignmentToolbar.updateTextPosition', SvgKit.textTarget(text));
}

// The next bold or italic value after `current`.
const nextToggle = (current, on) => (current === on ? 'normal' : on);

// The decoration after switching `value` (underline, line-through) on `current`.
function nextDecoration(current, value) {
  const words = String(current || '').split(/\s+/).filter(Boolean);
  if (words.includes(value)) {
    const rest = words.filter((w) => w !== value && w !== 'none');
    return rest.length ? rest.join(' ') : 'none';
  }
  return [...words.filter((w) => w !== 'none'), value].join(' ');
}

// The background colour of a text: its highlight mark, else its group's shape's fill, else "none".
function backgroundOf(text) {
  const own = text.getAttribute(HIGHLIGHT);
  if (own) return own;
  const shape = isShapeTextGroup(text.parentElement) ? backgroundShapeOf(text.parentElement) : null;
  return (shape && currentValue(shape, 'fill')) || 'none';
}

// Paints a text's background: its group's shape, when it is in one (true),
// else nothing yet (false: the text wants a background group).
function paintBackground(text, colour) {
  text.setAttribute(HIGHLIGHT, colour);
  if (!isShapeTextGroup(text.parentElement)) return false;
  const shape = backgroundShapeOf(text.parentElement);
  if (shape) setInlineStyle(shape, 'fill', colour);
  return true;
}

// Puts a free text into a new background group in its place: a rectangle of
// the colour around it, then the text. Gives the group.
function wrapWithBackground(text, colour) {
  const group = document.createElementNS(SVG_NS, 'g');
  group.setAttribute(ATTR.toolId, KIND.shapeTextGroup);
  group.setAttribute(ATTR.label, LABEL.textWithBackground);
  if (text.getAttribute(ATTR.annotation) === TRUE) group.setAttribute(ATTR.annotation, TRUE);
  const box = backgroundBoxOf(text);
  const rect = document.createElementNS(SVG_NS, 'rect');
  for (const name of ['x', 'y', 'width', 'height']) rect.setAttribute(name, String(box[name]));
  rect.setAttribute('fill', colour);
  rect.setAttribute(ATTR.isBackground, TRUE);
  text.parentNode.insertBefore(group, text);
  group.append(rect, text);
  return group;
}

// The entry a family shows as: the first whose name occurs in it, whose value
// is it, or whose value holds its first name; null when none does.
function familyEntryOf(entries, family) {
  const value = family || DEFAULT_FAMILY;
  const clean = value.split(',')[0].replace(/["'\s]/g, '');
  return entries.find((e) => value.includes(e.name) || e.value === value || (clean && e.value.includes(clean))) || null;
}

Features.extend('SvgKit', {
  fontStyles: Object.freeze({
    ORIG_FONT, DEFAULT_FAMILY, builtInFamilies, isShapeTextGroup, findFontText, fontTextTargets, currentValue, backgroundShapeOf,
    SIZED, writeFontProperty, refitText, nextToggle, nextDecoration, backgroundOf, paintBackground, wrapWithBackground, familyEntryOf,
  }),
});
})();
