// The "Add CSS" dialog of the drawing's context menu: turns the look of one
// selected element into a class rule of the drawing's class rules
// (utils/drawing_class_rules.js: its first `style` that is not the animation
// model's, made in its `defs` when missing), clears the element's own look
// and gives it that class alone, in one write-back. A value that could end the
// rule or reach outside it ({, }, ;, <, >, @, url(, a backslash or a comment)
// is refused, and the rules stand under the drawing's own root, so a
// drawing's text never restyles the application.

(function () {
'use strict';

const { el } = SvgKit;
const { CLASS_PROPERTIES: PROPERTIES } = Drawings;
const { isClassName, isSafeClassValue, ensureClassStyle, classRulesText, writeClassRules } = Features.lazy('Drawings',
  ['isClassName', 'isSafeClassValue', 'ensureClassStyle', 'classRulesText', 'writeClassRules']);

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

// The dialog's own layout of the rule for `name` and the element's look, or
// null when a value is refused. The drawing's class rules hold it as plain
// ".name" text; on the page it stands under the drawing's own root.
function ruleFor(name, look) {
  if (!look.every(([, value]) => isSafeClassValue(value))) return null;
  return '.' + name + ' {\n' + look.map(([p, v]) => '  ' + p + ': ' + v + ' !important;').join('\n') + '\n}';
}

function addClass(node, root, name) {
  const rule = ruleFor(name, lookOf(node));
  if (rule === null) {
    window.alert(text('alert.unsafeCssValue', 'この図形のスタイル値は CSS に使えない文字を含むため、クラスにできません。'));
    return false;
  }
  const record = window.currentEditingSVG;
  if (record) record._isOperationInProgress = true;
  try {
    const style = ensureClassStyle(root);
    const before = classRulesText(style).replace(/\s+$/, '');
    writeClassRules(style, (before ? before + '\n' : '') + rule + '\n');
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
    if (!isClassName(name)) { window.alert(text('alert.invalidClassName', '無効なクラス名です。')); return; }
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
