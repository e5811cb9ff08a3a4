// The completion list of LaTeX constructs that a backslash opens in the formula
// editor's math field: 38 entries filtered by the letters typed after the
// backslash, placed below the field (or above it where the window has no room),
// applied into the field through its insert command. The formula editor
// (math_inline_editor.js) owns the keys and calls showForMathLive, updateKeyword,
// moveSelection, applySelection and hide. Published as MathSlashCommand; its
// element is built on first use and reused.

(function () {
'use strict';

const EMPTY_TEXT = 'No matching symbols';
const GAP = 4;

function environment(name, rows) {
  return ['\\begin{' + name + '}', ...rows, '\\end{' + name + '}'].join('\n');
}

const MATRIX_ROWS = [' a & b \\\\', ' c & d '];

function greek(name, letter, kana) {
  return { label: '\\' + name, value: '\\' + name, type: 'symbol', keywords: [name, letter, kana] };
}

const ITEMS = [
  greek('alpha', 'a', 'アルファ'), greek('beta', 'b', 'ベータ'), greek('gamma', 'g', 'ガンマ'),
  greek('delta', 'd', 'デルタ'), greek('epsilon', 'e', 'イプシロン'), greek('zeta', 'z', 'ゼータ'),
  greek('eta', 'e', 'イータ'), greek('theta', 't', 'シータ'), greek('iota', 'i', 'イオタ'),
  greek('kappa', 'k', 'カッパ'), greek('lambda', 'l', 'ラムダ'), greek('mu', 'm', 'ミュー'),
  greek('nu', 'n', 'ニュー'), greek('xi', 'x', 'グサイ'), greek('pi', 'p', 'パイ'),
  greek('rho', 'r', 'ロー'), greek('sigma', 's', 'シグマ'), greek('tau', 't', 'タウ'),
  greek('upsilon', 'u', 'ウプシロン'), greek('phi', 'f', 'ファイ'), greek('chi', 'c', 'カイ'),
  greek('psi', 'p', 'プサイ'), greek('omega', 'o', 'オメガ'),
  { label: '\\frac{x}{y}', value: '\\frac{x}{y}', type: 'layout', keywords: ['frac', 'fraction', '分数'] },
  { label: '\\sqrt{x}', value: '\\sqrt{x}', type: 'layout', keywords: ['sqrt', 'square root', 'ルート', '平方根'] },
  { label: '\\int', value: '\\int_{a}^{b}', type: 'operator', keywords: ['int', 'integral', '積分'] },
  { label: '\\sum', value: '\\sum_{i=0}^{n}', type: 'operator', keywords: ['sum', 'summation', 'シグマ', '和'] },
  { label: '\\prod', value: '\\prod', type: 'operator', keywords: ['prod', 'product', '積'] },
  { label: '\\lim', value: '\\lim_{x \\to \\infty}', type: 'operator', keywords: ['lim', 'limit', '極限'] },
  { label: '\\matrix', value: environment('matrix', MATRIX_ROWS), type: 'layout', keywords: ['matrix', '行列'] },
  { label: '\\pmatrix', value: environment('pmatrix', MATRIX_ROWS), type: 'layout', keywords: ['pmatrix', '行列'] },
  { label: '\\bmatrix', value: environment('bmatrix', MATRIX_ROWS), type: 'layout', keywords: ['bmatrix', '行列'] },
  { label: '\\cases', value: environment('cases', [' a & \\text{if } x = 0 \\\\', ' b & \\text{if } x > 0 ']),
    type: 'layout', keywords: ['cases', '条件'] },
  { label: '\\aligned', value: environment('aligned', [' a &= b + c \\\\', ' &= d + e ']),
    type: 'layout', keywords: ['aligned', 'align'] },
  { label: '\\mathbb', value: '\\mathbb{R}', type: 'font', keywords: ['bb', 'mathbb', 'blackboard'] },
  { label: '\\mathcal', value: '\\mathcal{A}', type: 'font', keywords: ['cal', 'mathcal', 'calligraphy'] },
  { label: '\\mathbf', value: '\\mathbf{A}', type: 'font', keywords: ['bf', 'mathbf', 'bold'] },
  { label: '\\text', value: '\\text{plain text}', type: 'font', keywords: ['text', 'テキスト'] },
];

function matches(item, keyword) {
  if (!keyword) return true;
  return item.label.toLowerCase().includes(keyword) || item.keywords.some((k) => k.includes(keyword));
}

const MathSlashCommand = {
  element: null,
  listElement: null,
  items: ITEMS,
  filteredItems: [],
  selectedIndex: 0,
  isActive: false,
  currentKeyword: '',
  mathField: null,
  anchor: { left: 0, bottom: 0, top: 0 },

  ensureElement() {
    if (this.element) return;
    const el = document.createElement('div');
    el.className = 'cm-tooltip cm-tooltip-autocomplete slash-command-preview math-slash-command';
    el.style.position = 'absolute';
    el.style.zIndex = '10001';
    el.style.display = 'none';
    const list = document.createElement('ul');
    list.className = 'cm-tooltip-autocomplete-list';
    el.appendChild(list);
    document.body.appendChild(el);
    this.element = el;
    this.listElement = list;
    // A scroll anywhere in the page leaves the list behind its field: close it
    // (the list's own scrolling to its selected entry aside).
    window.addEventListener('scroll', (e) => { if (this.isActive && e.target !== el) this.hide(); }, true);
  },

  showForMathLive(mathField, coords) {
    this.ensureElement();
    this.mathField = mathField;
    const c = coords || {};
    this.anchor = { left: Number(c.left) || 0, bottom: Number(c.bottom) || 0, top: Number(c.top) || 0 };
    this.isActive = true;
    this.currentKeyword = '';
    this.element.style.display = 'block';
    this.filter();
  },

  hide() {
    this.isActive = false;
    if (this.element) this.element.style.display = 'none';
    this.mathField = null;
  },

  updateKeyword(keyword) {
    this.currentKeyword = String(keyword || '').toLowerCase();
    this.filter();
  },

  filter() {
    this.filteredItems = this.items.filter((item) => matches(item, this.currentKeyword));
    this.selectedIndex = 0;
    this.draw();
    this.place();
  },

  draw() {
    const list = this.listElement;
    if (!list) return;
    list.textContent = '';
    if (!this.filteredItems.length) {
      const empty = document.createElement('li');
      empty.className = 'math-slash-command-item';
      empty.textContent = EMPTY_TEXT;
      empty.style.color = 'var(--fg)';
      empty.style.opacity = '0.5';
      list.appendChild(empty);
      return;
    }
    this.filteredItems.forEach((item, index) => list.appendChild(this.entry(item, index)));
  },

  entry(item, index) {
    const li = document.createElement('li');
    li.className = 'math-slash-command-item' + (index === this.selectedIndex ? ' selected' : '');
    const label = document.createElement('span');
    label.className = 'math-slash-command-item-label';
    label.textContent = item.label;
    const desc = document.createElement('span');
    desc.className = 'math-slash-command-item-desc';
    desc.textContent = item.type;
    li.append(label, desc);
    li.addEventListener('mouseenter', () => {
      if (this.selectedIndex === index) return;
      this.selectedIndex = index;
      this.draw();
    });
    li.addEventListener('mousedown', (e) => {
      e.preventDefault(); // the math field keeps the focus
      e.stopPropagation();
      this.selectedIndex = index;
      this.applySelection();
    });
    return li;
  },

  place() {
    const el = this.element;
    const { left, bottom, top } = this.anchor;
    el.style.maxHeight = '';
    el.style.left = left + window.scrollX + 'px';
    el.style.top = bottom + GAP + window.scrollY + 'px';
    const height = el.offsetHeight;
    if (bottom + GAP + height <= window.innerHeight) return;
    if (top - height - GAP >= 0) {
      el.style.top = top - height - GAP + window.scrollY + 'px';
    } else {
      el.style.top = GAP + window.scrollY + 'px';
      el.style.maxHeight = Math.max(0, top - 2 * GAP) + 'px';
    }
  },

  moveSelection(delta) {
    const n = this.filteredItems.length;
    if (!n) return;
    this.selectedIndex = ((this.selectedIndex + Math.sign(delta)) % n + n) % n;
    this.draw();
    this.scrollSelectedIntoView();
  },

  scrollSelectedIntoView() {
    const el = this.element;
    const item = this.listElement && this.listElement.children[this.selectedIndex];
    if (!el || !item) return;
    const box = el.getBoundingClientRect();
    const r = item.getBoundingClientRect();
    if (r.bottom > box.bottom) el.scrollTop += r.bottom - box.bottom;
    else if (r.top < box.top) el.scrollTop -= box.top - r.top;
  },

  applySelection() {
    const field = this.mathField;
    const item = this.filteredItems[this.selectedIndex];
    if (!field || !item) return;
    try {
      field.executeCommand(['insert', item.value]);
    } catch (e) {
      console.warn('[MathSlashCommand] insert failed:', e && e.message);
    }
    field.focus();
    this.hide();
  },
};

Features.provide({ MathSlashCommand });
})();
