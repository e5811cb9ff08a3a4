// The path-operation toolbar of a drawing edit (`createPathOpToolbar`, class
// `SVGPathOpToolbar` on the movable toolbar base): its buttons run an
// operation of `SVGPathOps` on the selection (in selection order, without the
// paper's proxy) and then write the drawing back once, so every press is one
// undo step. The drawing edit makes one per edit in its slot and destroys it
// at the end.

(function () {
'use strict';

const DEFAULT_OPTIONS = { id: 'svg-pathop-toolbar', borderColor: '#444444', position: { top: '320px', left: '-37px' } };
const PROXY_CLASS = 'svg-canvas-proxy';

const FALLBACK = { flipHorizontal: '左右反転', flipVertical: '上下反転' };
const text = (key) => Page.text('svgEditor.pathOps.' + key, FALLBACK[key]);

// [label, title key, action]
const BUTTONS = [
  ['↔️', 'flipHorizontal', (els) => Features.call('SVGPathOps.flip', els, 'x')],
  ['↕️', 'flipVertical', (els) => Features.call('SVGPathOps.flip', els, 'y')],
];

class SVGPathOpToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, options = {}) {
    const config = Object.assign({}, DEFAULT_OPTIONS, options, { container });
    super(config);
    this.createToolbar();
  }

  createToolbar() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-pathop-toolbar');
    this.renderContents();
    if (this.container) this.container.appendChild(toolbar);
  }

  renderContents() {
    for (const [label, key, action] of BUTTONS) {
      this.contentArea.appendChild(this.createPathOpButton(label, text(key), () => {
        action(this.getSelected());
        Features.call('syncChanges');
      }));
    }
  }

  createPathOpButton(label, title, action) {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.textContent = label;
    btn.title = title;
    btn.addEventListener('click', (e) => { e.stopPropagation(); action(); });
    return btn;
  }

  getSelected() {
    const edit = Features.get('currentEditingSVG');
    if (!edit || !edit.selectedElements) return [];
    return Array.from(edit.selectedElements).filter((el) => {
      const node = el && (el.node || el);
      return node && !(node.classList && node.classList.contains(PROXY_CLASS));
    });
  }

  destroy() {
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
  }
}

function createPathOpToolbar(container, options = {}) {
  return new SVGPathOpToolbar(container, options);
}

Features.provide({ createPathOpToolbar });
})();
