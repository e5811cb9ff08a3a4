// The "Add CSS" dialog of the drawing's context menu: turns the look of one
// selected element into a class rule of the drawing's first `style` (made in
// its `defs` when missing), clears the element's own look and gives it that
// class alone, in one write-back. A value that could end the rule or reach
// outside it ({, }, ;, <, >, @, url(, a backslash or a comment) is refused, so
// a drawing's text never restyles the application.

(function () {
'use strict';

const { el } = SvgKit;
const SVG_NS = 'http://www.w3.org/2000/svg';
const PROPERTIES = ['fill', 'stroke', 'stroke-width', 'stroke-dasharray', 'opacity', 'font-size', 'font-family',
  'font-weight', 'font-style', 'text-anchor'];
const NAME = /^[a-zA-Z][a-zA-Z0-9_-]*$/;
const UNSAFE_VALUE = /[{};<>@\\]|url\s*\(|\/\*|\*\//i;

function text(key, ja) {
  const s = t(key);
  return s && s !== key ? s : ja;
}

// [property, value] of each property the element has: inline style first.
function lookOf(node) {
  const out = [];
  for (const name of PROPERTIES) {
    const value = (node.style && node.style.getPropertyValue(name)) || node.getAttribute(name);
    if (value !== null && value !== '') out.push([name, String(value).trim()]);
  }
  return out;
}

const isSafeValue = (value) => !UNSAFE_VALUE.test(value) && !/[\r\n]/.test(value);

function targetStyle(root) {
  let style = root.querySelector('style');
  if (style) return style;
  let defs = root.querySelector('defs');
  if (!defs) {
    defs = document.createElementNS(SVG_NS, 'defs');
    root.insertBefore(defs, root.firstChild);
  }
  style = document.createElementNS(SVG_NS, 'style');
  style.setAttribute('type', 'text/css');
  defs.appendChild(style);
  return style;
}

// The rule for `name` and the element's look, or null when a value is refused.
// In the preview the selector stands under the preview's scope, as the
// renderer puts a drawing's rules (the written text drops the scope again).
function ruleFor(name, look, scope) {
  if (!look.every(([, value]) => isSafeValue(value))) return null;
  return scope + '.' + name + ' {\n' + look.map(([p, v]) => '  ' + p + ': ' + v + ' !important;').join('\n') + '\n}';
}

function addClass(node, root, name) {
  const rule = ruleFor(name, lookOf(node), root.closest && root.closest('#preview') ? '#preview ' : '');
  if (rule === null) {
    window.alert(text('alert.unsafeCssValue', 'この図形のスタイル値は CSS に使えない文字を含むため、クラスにできません。'));
    return false;
  }
  const record = window.currentEditingSVG;
  if (record) record._isOperationInProgress = true;
  try {
    const style = targetStyle(root);
    const before = (style.textContent || '').replace(/\s+$/, '');
    style.textContent = (before ? before + '\n' : '') + rule + '\n';
    const css = Features.get('cssToolbar');
    if (css && typeof css._clearInlineStyles === 'function') css._clearInlineStyles(node);
    else {
      for (const p of PROPERTIES) node.removeAttribute(p);
      node.removeAttribute('style');
    }
    node.setAttribute('class', name);
    if (css && typeof css.refreshClassList === 'function') css.refreshClassList();
  } finally {
    if (record) record._isOperationInProgress = false;
  }
  Features.call('syncChanges');
  return true;
}

function openCssClassDialog(node, root) {
  if (!node || !root) return;
  const overlay = el('div', 'svg-css-dialog-overlay');
  const dialog = el('div', 'svg-css-dialog');
  const title = el('div', 'svg-css-dialog-title', text('svgContextMenu.cssClassPrompt', 'CSSに追加するクラス名を入力してください'));
  const field = el('input');
  field.type = 'text';
  field.placeholder = 'my-style';
  const note = el('div', 'svg-css-dialog-note',
    text('svgContextMenu.cssClassPatternDesc', '使用可能: 英数字、ハイフン、アンダースコア（先頭は英字）'));
  const buttons = el('div', 'svg-css-dialog-buttons');
  const cancel = el('button', '', text('dialog.cancel', 'キャンセル'));
  cancel.type = 'button';
  const save = el('button', 'svg-css-dialog-save', text('settings.save', '保存'));
  save.type = 'button';
  buttons.append(cancel, save);
  dialog.append(title, field, note, buttons);
  overlay.appendChild(dialog);
  document.body.appendChild(overlay);

  const close = () => overlay.remove();
  const submit = () => {
    const name = field.value.trim();
    if (!name) { window.alert(text('alert.enterClassName', 'クラス名を入力してください。')); return; }
    if (!NAME.test(name)) { window.alert(text('alert.invalidClassName', '無効なクラス名です。')); return; }
    if (addClass(node, root, name)) close();
  };
  cancel.addEventListener('click', close);
  save.addEventListener('click', submit);
  field.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') { e.preventDefault(); submit(); }
    else if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); close(); }
  });
  setTimeout(() => field.focus(), 50);
}

Features.extend('SvgKit', { openCssClassDialog });
})();
