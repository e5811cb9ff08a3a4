// The font toolbar's family list: a pop-up list in the page body (outside
// the bar, so that the bar's clipping does not cut it), opened under the
// family button. Each entry shows its family in its own font; the pointer
// over an entry previews the family on the selection's texts (the former
// family kept in `data-orig-font` and put back when the pointer leaves), a
// click picks it. Where the engine offers local fonts and they are not
// listed yet, the list ends with the "✨" button that lists them. The
// toolbar (svg_font_toolbar.js) gives the entries, the targets and what a
// pick and the local-font button do. Published as `SvgKit.FontFamilyList`.

(function () {
'use strict';

const { fontStyles, localFontsOffered, setInlineStyle } = SvgKit;
const { ORIG_FONT, currentValue } = fontStyles;

const LIST_CLASS = 'svg-font-custom-list';
const FAILURE_SHOWN_MS = 3000;

const text = (key, ja) => Page.text('svgEditor.font.' + key, ja);

class FontFamilyList {
  // options: entries() → [{ name, value }], targets() → texts, loaded() → whether local fonts are listed,
  // onPick(entry), loadLocalFonts() → promise
  constructor(button, options) {
    this.button = button;
    this.options = options;
    this.former = new Map();
    this.retryTimer = null;
    const list = document.createElement('div');
    list.className = LIST_CLASS;
    list.style.display = 'none';
    list.addEventListener('wheel', (e) => e.stopPropagation(), { passive: true });
    document.body.appendChild(list);
    this.element = list;
    this.onOutsideClick = (e) => {
      if (!this.isOpen() || list.contains(e.target) || button.contains(e.target)) return;
      this.close();
    };
    document.addEventListener('click', this.onOutsideClick, true);
  }

  isOpen() {
    return !!this.element && this.element.style.display !== 'none';
  }

  toggle() {
    if (this.isOpen()) this.close();
    else this.open();
  }

  open() {
    if (!this.element) return;
    document.querySelectorAll('.' + LIST_CLASS).forEach((other) => { if (other !== this.element) other.style.display = 'none'; });
    this.render();
    const r = this.button.getBoundingClientRect();
    this.element.style.left = r.left + 'px';
    this.element.style.top = (r.bottom + 1) + 'px';
    this.element.style.display = 'block';
  }

  close() {
    this.endPreview();
    if (this.element) this.element.style.display = 'none';
  }

  // Draws the entries (and the local-font button while it is wanted).
  render() {
    const list = this.element;
    if (!list) return;
    clearTimeout(this.retryTimer);
    list.replaceChildren();
    for (const entry of this.options.entries()) {
      const item = document.createElement('div');
      item.className = 'svg-font-entry';
      item.textContent = entry.name;
      item.title = entry.name;
      item.style.fontFamily = entry.value;
      item.addEventListener('mouseenter', () => this.preview(entry.value));
      item.addEventListener('mouseleave', () => this.endPreview());
      item.addEventListener('click', (e) => {
        e.stopPropagation();
        this.close();
        this.options.onPick(entry);
      });
      list.appendChild(item);
    }
    if (localFontsOffered() && !this.options.loaded()) list.appendChild(this.localFontsButton());
  }

  localFontsButton() {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.className = 'svg-font-local-button';
    btn.textContent = text('addLocalFonts', '✨ PCの全フォントを追加');
    btn.addEventListener('click', async (e) => {
      e.stopPropagation();
      btn.disabled = true;
      btn.textContent = text('loading', '読み込み中...');
      try {
        await this.options.loadLocalFonts();
        this.render();
      } catch (err) {
        console.warn('[SVGFontToolbar] Local fonts could not be listed:', err);
        btn.textContent = text('permissionDenied', '取得失敗（権限が必要です）');
        btn.style.color = 'red';
        this.retryTimer = setTimeout(() => this.render(), FAILURE_SHOWN_MS);
      }
    });
    return btn;
  }

  // Shows `family` on every target, keeping each one's former family.
  preview(family) {
    for (const node of this.options.targets()) {
      if (!node.hasAttribute(ORIG_FONT)) {
        this.former.set(node, node.getAttribute('style'));
        node.setAttribute(ORIG_FONT, currentValue(node, 'font-family'));
      }
      setInlineStyle(node, 'font-family', family);
    }
  }

  // Puts every previewed text's former family back: its inline style as it was.
  endPreview() {
    for (const [node, style] of this.former) {
      if (!node.hasAttribute(ORIG_FONT)) continue;
      if (style === null) node.removeAttribute('style');
      else node.setAttribute('style', style);
      node.removeAttribute(ORIG_FONT);
    }
    this.former.clear();
  }

  destroy() {
    this.endPreview();
    clearTimeout(this.retryTimer);
    document.removeEventListener('click', this.onOutsideClick, true);
    if (this.element) this.element.remove();
    this.element = null;
  }
}

Features.extend('SvgKit', { FontFamilyList });
})();
