// The items of the play-list toolbar (svg_animation_list_toolbar.js): per
// entry a 28 px box with a thumbnail of the element (a copy without ids, so no
// reference or lookup by id ever reaches it) and its step badge; a click
// selects the element, a drag onto another item moves the entry there, a
// right click opens the item menu with its one entry, "remove". The methods
// are mixed into the toolbar's class and use its list, `_saveToSvg` and
// `removeFromSequence`; the toolbar's texts are here too (`listText`).

(function () {
'use strict';

const ACCENT = '#E65100';
const SVG_NS = 'http://www.w3.org/2000/svg';
const FALLBACK = {
  modeBtnTitle: 'Toggle mode (Auto Sequence / Step)', modeAuto: '▶ Auto', modeStep: '⏭ Step',
  playBtnTitle: 'Start/Stop sequential playback', play: '▶ Play', stop: '⏹ Stop',
  nextBtnTitle: '次のアニメーションを実行 (Spaceキー)', clearBtnTitle: 'Clear all items from list',
  clearConfirm: 'Clear all items from the animation sequence?', empty: '(Right-click shapes to add)',
  removeFromList: 'Remove from List',
  noAnimWarning: 'This shape has no animation set.\nPlease set an animation first before adding.',
};
const listText = (key) => Page.text('svgEditor.animList.' + key, FALLBACK[key]);
const text = listText;

// A small picture of `node`: a copy without ids, animation or transform.
function thumbnail(node) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('width', '22');
  svg.setAttribute('height', '22');
  svg.style.pointerEvents = 'none';
  svg.style.overflow = 'visible';
  let box = null;
  try { box = node.getBBox(); } catch (e) { box = null; }
  if (box && box.width > 0 && box.height > 0) {
    const copy = node.cloneNode(true);
    for (const el of [copy, ...copy.querySelectorAll('[id]')]) el.removeAttribute('id');
    copy.style.animation = 'none';
    copy.style.transform = 'none';
    copy.removeAttribute('data-anim-type');
    svg.setAttribute('viewBox', [box.x - 2, box.y - 2, box.width + 4, box.height + 4].join(' '));
    svg.appendChild(copy);
  } else {
    const square = document.createElementNS(SVG_NS, 'rect');
    const attrs = { x: 2, y: 2, width: 18, height: 18, rx: 3, fill: '#ddd', stroke: '#999', 'stroke-width': 1 };
    for (const [k, v] of Object.entries(attrs)) square.setAttribute(k, String(v));
    svg.appendChild(square);
  }
  return svg;
}

const listItemMethods = {
  renderItems() {
    const list = this.listElement;
    if (!list) return;
    list.replaceChildren();
    if (!this.sequenceList.length) {
      const empty = document.createElement('span');
      empty.className = 'svg-anim-list-empty';
      empty.style.cssText = 'font-size: 11px; color: #888; white-space: nowrap; padding: 0 4px;';
      empty.textContent = text('empty');
      list.appendChild(empty);
      return;
    }
    this.sequenceList.forEach((entry, i) => list.appendChild(this.createItem(entry, i)));
  },

  createItem(entry, index) {
    const item = document.createElement('div');
    item.className = 'svg-anim-list-item';
    item.dataset.seqIndex = String(index);
    item.draggable = true;
    item.style.cssText = 'position: relative; width: 28px; height: 28px; box-sizing: border-box; display: flex;'
      + ' align-items: center; justify-content: center; border: 1px solid #ccc; border-radius: 3px; cursor: grab;'
      + ' background: #fff; flex: none;';
    const tag = String(entry.node.tagName || '').toLowerCase();
    item.title = 'No ' + entry.step + ': ' + tag + (entry.node.id ? ' (' + entry.node.id + ')' : '');
    item.appendChild(thumbnail(entry.node));
    const badge = document.createElement('span');
    badge.className = 'svg-anim-list-badge';
    badge.textContent = String(entry.step);
    badge.style.cssText = 'position: absolute; top: -4px; right: -4px; min-width: 12px; height: 12px; padding: 0 2px;'
      + ' border-radius: 6px; background: ' + ACCENT + '; color: #fff; font-size: 9px; line-height: 12px;'
      + ' text-align: center; pointer-events: none;';
    item.appendChild(badge);

    item.addEventListener('click', (e) => {
      e.stopPropagation();
      if (entry.node.isConnected) Features.call('selectElement', entry.node.instance || SVG(entry.node), false, true);
    });
    item.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      e.stopPropagation();
      this.showItemMenu(index, e.clientX, e.clientY);
    });
    item.addEventListener('dragstart', (e) => {
      e.dataTransfer.setData('text/plain', String(index));
      e.dataTransfer.effectAllowed = 'move';
      item.style.opacity = '0.5';
    });
    item.addEventListener('dragend', () => { item.style.opacity = ''; });
    item.addEventListener('dragover', (e) => {
      e.preventDefault();
      item.style.borderColor = ACCENT;
    });
    item.addEventListener('dragleave', () => { item.style.borderColor = '#ccc'; });
    item.addEventListener('drop', (e) => {
      e.preventDefault();
      e.stopPropagation();
      item.style.borderColor = '#ccc';
      this.moveEntry(parseInt(e.dataTransfer.getData('text/plain'), 10), index);
    });
    return item;
  },

  // Moves entry `from` to position `to` (after the target moving down, before it moving up).
  moveEntry(from, to) {
    if (!Number.isInteger(from) || from === to || from < 0 || from >= this.sequenceList.length) return;
    const [moved] = this.sequenceList.splice(from, 1);
    this.sequenceList.splice(to, 0, moved);
    this.renderItems();
    this._saveToSvg();
  },

  showItemMenu(index, x, y) {
    Features.call('hideSVGContextMenu');
    this.closeItemMenu();
    const menu = document.createElement('div');
    menu.className = 'svg-context-menu';
    // Above the bar it opens on (a hovered bar stands at 10005, a pinned one at 10006).
    menu.style.cssText = 'position: fixed; z-index: 10007; background: #fff; border: 1px solid #ccc; border-radius: 4px;'
      + ' box-shadow: 0 2px 8px rgba(0, 0, 0, 0.2); font-size: 12px; padding: 2px 0;';
    const entry = document.createElement('div');
    entry.className = 'svg-context-menu-item';
    entry.textContent = text('removeFromList');
    entry.style.cssText = 'padding: 4px 12px; cursor: pointer; white-space: nowrap;';
    entry.addEventListener('click', (e) => {
      e.stopPropagation();
      this.closeItemMenu();
      this.removeFromSequence(index);
    });
    menu.appendChild(entry);
    document.body.appendChild(menu);
    if (Features.fn('adjustMenuPosition')) Features.call('adjustMenuPosition', menu, x, y);
    else Object.assign(menu.style, { left: x + 'px', top: y + 'px' });
    const outside = (e) => { if (!menu.contains(e.target)) this.closeItemMenu(); };
    this._menu = { menu, outside, armed: setTimeout(() => document.addEventListener('mousedown', outside, true), 0) };
  },

  closeItemMenu() {
    if (!this._menu) return;
    clearTimeout(this._menu.armed);
    document.removeEventListener('mousedown', this._menu.outside, true);
    this._menu.menu.remove();
    this._menu = null;
  },
};

Features.extend('AnimKit', { listText, listItemMethods, LIST_ACCENT: ACCENT });
})();
