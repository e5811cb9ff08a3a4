// The formula editor's overlay: a header with the virtual-keyboard switch and
// the math field's own menu, the MathLive math field holding the formula's
// LaTeX, and a panel of buttons that insert common constructs at the field's
// selection. Built by the formula editor (math_inline_editor.js) for the
// clicked formula and placed over it inside its block; buttons keep the
// field's focus. Published as Formulas.buildMathOverlay.

(function () {
'use strict';

// [label, LaTeX inserted (MathLive placeholders), title]
const TOOLBAR = [
  ['⅟', '\\frac{#0}{#1}', '分数'],
  ['√', '\\sqrt{#0}', '平方根'],
  ['∫', '\\int_{#0}^{#1}', '積分'],
  ['Σ', '\\sum_{#0}^{#1}', '総和'],
  ['x²', '^{#0}', '上付き'],
  ['x₂', '_{#0}', '下付き'],
  ['∞', '\\infty', '無限大'],
  ['±', '\\pm', 'プラスマイナス'],
  ['≠', '\\neq', '等しくない'],
  ['≤', '\\leq', '以下'],
  ['≥', '\\geq', '以上'],
  ['α', '\\alpha', 'アルファ'],
  ['β', '\\beta', 'ベータ'],
  ['π', '\\pi', 'パイ'],
  ['θ', '\\theta', 'シータ'],
  ['()', '\\left(#0\\right)', '括弧'],
  ['[ ]', '\\begin{bmatrix} #0 \\end{bmatrix}', '行列'],
];

function button(className, label, title, onPress) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = className;
  b.textContent = label;
  b.title = title;
  b.tabIndex = -1;
  b.addEventListener('mousedown', (e) => { e.preventDefault(); e.stopPropagation(); });
  b.addEventListener('click', (e) => {
    e.preventDefault();
    e.stopPropagation();
    onPress(b);
  });
  return b;
}

function virtualKeyboard() {
  return window.mathVirtualKeyboard || null;
}

function toggleKeyboard(field, b) {
  const keyboard = virtualKeyboard();
  if (!keyboard) return;
  if (keyboard.visible) {
    keyboard.hide();
    b.classList.remove('active');
  } else {
    field.mathVirtualKeyboardPolicy = 'manual';
    keyboard.show();
    b.classList.add('active');
  }
  field.focus();
}

// The math field's own menu opens on a context-menu event at its content's centre.
function openFieldMenu(field) {
  const content = (field.shadowRoot && field.shadowRoot.querySelector('[part="content"]')) || field;
  const r = content.getBoundingClientRect();
  content.dispatchEvent(new MouseEvent('contextmenu', {
    bubbles: true, cancelable: true, composed: true,
    clientX: r.left + r.width / 2, clientY: r.top + r.height / 2,
  }));
}

function insertInto(field, latex) {
  try {
    field.executeCommand(['insert', latex]);
  } catch (e) {
    console.warn('[MathInlineEditor] insert failed:', e && e.message);
  }
  field.focus();
}

function createField(latex) {
  const field = document.createElement('math-field');
  field.className = 'math-editor-field';
  field.mathVirtualKeyboardPolicy = 'manual';
  field.smartFence = true;
  field.smartSuperscript = true;
  field.setAttribute('math-virtual-keyboard-policy', 'manual');
  field.value = latex;
  return field;
}

// The overlay for `latex`, placed over `formulaEl` inside `blockEl` (not yet in
// the page): { overlay, field }.
function buildMathOverlay(latex, formulaEl, blockEl) {
  const overlay = document.createElement('div');
  overlay.className = 'math-inline-editor-overlay math-editor-mathlive';
  const field = createField(latex);

  const header = document.createElement('div');
  header.className = 'math-editor-header';
  header.append(
    button('math-header-btn', '⌨', 'キーボード表示/非表示', (b) => toggleKeyboard(field, b)),
    button('math-header-btn', '\u2630', 'メニュー', () => openFieldMenu(field)));

  const toolbar = document.createElement('div');
  toolbar.className = 'math-editor-toolbar';
  for (const [label, insert, title] of TOOLBAR) {
    toolbar.appendChild(button('math-toolbar-btn', label, title, () => insertInto(field, insert)));
  }

  const row = document.createElement('div');
  row.className = 'math-editor-row';
  row.append(field, toolbar);
  overlay.append(header, row);

  const f = formulaEl.getBoundingClientRect();
  const b = blockEl.getBoundingClientRect();
  // placed inside the block, in the preview's own pixels (it may be shown scaled)
  const scale = Page.previewScale();
  overlay.style.position = 'absolute';
  overlay.style.top = (f.top - b.top) / scale + 'px';
  overlay.style.left = Math.max(0, (f.left - b.left) / scale - 10) + 'px';
  overlay.style.zIndex = '1000';
  return { overlay, field };
}

Features.extend('Formulas', { buildMathOverlay });
})();
