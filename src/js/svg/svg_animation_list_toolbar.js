// The play-list toolbar of a drawing edit (`createAnimationListToolbar`,
// class `SVGAnimationListToolbar` on the movable toolbar base): a row of
// thumbnails of the listed elements with their step badges, reordered by
// drag and drop, removed by their item menu, cleared by the bin; the mode
// (auto: cumulative delays, step: one entry per key press) and the list are
// stored on the drawing's root (`data-anim-sequence`,
// `data-anim-sequence-mode`), every change as one write-back. The toolbar
// also plays the list in the editor; while it plays, `#preview`, the edit's
// container and the root carry `playing-sequence`, and stopping puts every
// listed wrapper's inline animation back as it was. The drawing edit makes
// one per edit, calls `loadFromSvg`, and the context menu's "add" action
// passes an element to `addToSequence`. The items and their menu are
// svg_animation_list_items.js.

(function () {
'use strict';

const K = AnimKit;
const { listText: text, listItemMethods, LIST_ACCENT: ACCENT } = AnimKit;
const { queueChange } = Features.lazy('SvgEditor', ['queueChange']);
const PLAYING = 'playing-sequence';
const DEFAULTS = { id: 'svg-animation-list-toolbar', borderColor: ACCENT, position: { top: '90px', right: '-36px' },
  isSwapped: true };
const STEP_KEYS = new Set([' ', 'Spacebar', 'ArrowRight']);

const editRecord = () => Features.get('currentEditingSVG');
const editRoot = () => {
  const edit = editRecord();
  return edit && edit.draw ? edit.draw.node : null;
};

class SVGAnimationListToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, options = {}) {
    super(Object.assign({}, DEFAULTS, options, { container }));
    this.sequenceList = [];
    this.isAutoMode = true;
    this.isPlaying = false;
    this.stepIndex = 0;
    this._keyHandler = null;
    this._highlightTimers = [];
    this._stopTimer = null;
    this._restore = null;
    this._menu = null;
    this.createToolbar();
  }

  createToolbar() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-animation-list-toolbar');
    // Presses on the bar are the bar's own, never the canvas's.
    for (const type of ['mousedown', 'pointerdown']) contentArea.addEventListener(type, (e) => e.stopPropagation());
    this.renderContents();
    if (this.container) this.container.appendChild(toolbar);
  }

  button(className, label, title, action) {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.className = className;
    btn.textContent = label;
    btn.title = title;
    btn.addEventListener('click', (e) => { e.stopPropagation(); action(); });
    return btn;
  }

  renderContents() {
    const area = this.contentArea;
    if (!area) return;
    area.replaceChildren();
    this.modeButton = this.button('svg-anim-list-mode-btn', '', text('modeBtnTitle'), () => this.toggleMode());
    this.playButton = this.button('svg-anim-list-play-btn', '', text('playBtnTitle'), () => this.togglePlay());
    this.nextButton = this.button('svg-anim-list-next-btn', '⏭ 次へ', text('nextBtnTitle'), () => this.advance());
    const clear = this.button('svg-anim-list-clear-btn', '🗑', text('clearBtnTitle'), () => this.clearAll());
    const sep = this.separator();
    this.listElement = document.createElement('div');
    this.listElement.className = 'svg-anim-list-items';
    this.listElement.style.cssText = 'display: flex; gap: 2px; align-items: center;';
    area.append(this.modeButton, this.playButton, this.nextButton, clear, sep, this.listElement);
    this.updateButtons();
    this.renderItems();
  }

  updateButtons() {
    if (!this.modeButton) return;
    this.modeButton.textContent = text(this.isAutoMode ? 'modeAuto' : 'modeStep');
    this.playButton.textContent = text(this.isPlaying ? 'stop' : 'play');
    this.playButton.style.background = this.isPlaying ? 'rgba(230, 81, 0, 0.15)' : '';
    this.playButton.style.color = this.isPlaying ? ACCENT : '';
    this.nextButton.style.display = this.isPlaying && !this.isAutoMode ? '' : 'none';
  }

  showToolbar() {
    if (this.toolbarElement) this.toolbarElement.style.display = '';
  }

  // ---- the list ----

  addToSequence(node) {
    if (!node) return;
    const data = K.getAnimationData(node);
    const anims = Object.values(data);
    if (!anims.length) {
      alert(text('noAnimWarning'));
      return;
    }
    if (!node.id || node.id.startsWith('Svgjs')) node.id = 'anim-seq-' + K.randomChars(6);
    const steps = [];
    for (const anim of anims) if (!steps.includes(anim.step)) steps.push(anim.step);
    if (!steps.length) steps.push(1);
    let added = 0;
    for (const step of steps) {
      if (this.sequenceList.some((e) => e.id === node.id && e.step === step)) continue;
      this.sequenceList.push({ id: node.id, node, step });
      added += 1;
    }
    if (!added) {
      console.log('[AnimList] already in the list:', node.id);
      return;
    }
    this.renderItems();
    this._saveToSvg();
    this.showToolbar();
  }

  removeFromSequence(index) {
    if (!Number.isInteger(index) || index < 0 || index >= this.sequenceList.length) return;
    this.sequenceList.splice(index, 1);
    this.renderItems();
    this._saveToSvg();
    this.showToolbar();
  }

  clearAll() {
    if (!this.sequenceList.length) return;
    if (!confirm(text('clearConfirm'))) return;
    this.sequenceList = [];
    this.renderItems();
    this._saveToSvg();
    this.showToolbar();
  }

  toggleMode() {
    this.isAutoMode = !this.isAutoMode;
    this.updateButtons();
    this._saveToSvg();
  }

  _saveToSvg() {
    const root = editRoot();
    if (!root) return;
    // A change of the list ends a play first, so its write stores nothing of the player.
    if (this.isPlaying) this.stopPlay();
    if (this.sequenceList.length) root.setAttribute('data-anim-sequence', K.playListText(this.sequenceList));
    else root.removeAttribute('data-anim-sequence');
    root.setAttribute('data-anim-sequence-mode', this.isAutoMode ? 'auto' : 'step');
    // The observer does not watch these attributes: the write names what changed.
    const touched = new Set([root]);
    K.writeListDelays(root, this.sequenceList, false, touched);
    for (const node of touched) queueChange(editRecord(), node);
    Features.call('syncChanges');
  }

  loadFromSvg() {
    const root = editRoot();
    if (!root) return;
    this.isAutoMode = !K.isStepMode(root);
    let stored = [];
    try {
      stored = K.readPlayList(root);
    } catch (e) {
      console.warn('[AnimList] the stored play list does not parse:', e);
      stored = [];
    }
    const list = [];
    for (const raw of stored) {
      const { id, step } = K.entryOf(raw);
      const node = K.elementById(root, id);
      if (!node || list.some((e) => e.node === node && e.step === step)) continue;
      list.push({ id: String(id), node, step });
    }
    this.sequenceList = list;
    this.renderContents();
    this.showToolbar();
  }

  // ---- play in the editor ----

  togglePlay() {
    if (this.isPlaying) this.stopPlay();
    else this.startPlay();
  }

  playMarks() {
    const edit = editRecord();
    return [document.getElementById('preview'), edit && edit.container, editRoot()].filter(Boolean);
  }

  startPlay() {
    const root = editRoot();
    if (!this.sequenceList.length || !root || this.isPlaying) return;
    this.isPlaying = true;
    this.stepIndex = 0;
    this.updateButtons();
    for (const el of this.playMarks()) el.classList.add(PLAYING);
    this._restore = K.snapshotListAnimations(root, this.sequenceList);
    if (this.isAutoMode) this.playAuto(root);
    else this.playSteps(root);
  }

  playAuto(root) {
    const total = K.writeListDelays(root, this.sequenceList, true);
    this.sequenceList.forEach((entry, i) => {
      if (!K.isInDrawing(entry.node, root)) return;
      const delay = K.entryDelay(entry);
      if (delay > 0) this._highlightTimers.push(setTimeout(() => this.highlight(i), delay * 1000));
      else this.highlight(i);
    });
    if (total > 0) this._stopTimer = setTimeout(() => { if (this.isPlaying) this.stopPlay(); }, total * 1000);
  }

  playSteps(root) {
    K.pauseListEntries(root, this.sequenceList);
    this._keyHandler = (e) => this.onStepKey(e);
    document.addEventListener('keydown', this._keyHandler, true);
    this.startEntry(0);
  }

  onStepKey(e) {
    if (!this.isPlaying || this.isAutoMode || !STEP_KEYS.has(e.key)) return;
    const t = e.target;
    if (t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.isContentEditable)) return;
    const edit = editRecord();
    if (edit && edit.isInlineEditing) return;
    e.preventDefault();
    e.stopPropagation();
    this.advance();
  }

  advance() {
    if (!this.isPlaying || this.isAutoMode) return;
    this.startEntry(this.stepIndex + 1);
  }

  startEntry(index) {
    const root = editRoot();
    for (let i = index; ; i++) {
      this.stepIndex = i;
      if (!root || i >= this.sequenceList.length) {
        this.stopPlay();
        return;
      }
      const entry = this.sequenceList[i];
      if (!K.isInDrawing(entry.node, root)) continue;
      const started = Features.call('SvgAnimationManager.startPlayListEntry', root, { id: entry.node.id, step: entry.step });
      if (!started || !started.length) console.warn('[AnimList] no animation of step ' + entry.step + ' on', entry.id);
      this.clearHighlights();
      this.highlight(i);
      return;
    }
  }

  highlight(index) {
    const item = this.listElement && this.listElement.querySelector('[data-seq-index="' + index + '"]');
    if (!item) return;
    item.style.outline = '2px solid ' + ACCENT;
    item.style.outlineOffset = '1px';
  }

  clearHighlights() {
    if (!this.listElement) return;
    for (const item of this.listElement.querySelectorAll('.svg-anim-list-item')) {
      item.style.outline = '';
      item.style.outlineOffset = '';
    }
  }

  stopPlay() {
    const wasPlaying = this.isPlaying;
    this.isPlaying = false;
    this.stepIndex = 0;
    this.updateButtons();
    if (this._keyHandler) document.removeEventListener('keydown', this._keyHandler, true);
    this._keyHandler = null;
    this.clearHighlights();
    for (const el of this.playMarks()) el.classList.remove(PLAYING);
    this._highlightTimers.forEach(clearTimeout);
    this._highlightTimers = [];
    clearTimeout(this._stopTimer);
    this._stopTimer = null;
    const restore = this._restore;
    this._restore = null;
    if (wasPlaying && restore) restore();
  }

  destroy() {
    if (this.isPlaying) this.stopPlay();
    if (this._keyHandler) document.removeEventListener('keydown', this._keyHandler, true);
    this._keyHandler = null;
    this.closeItemMenu();
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
    this.listElement = null;
  }
}

Object.assign(SVGAnimationListToolbar.prototype, listItemMethods);

function createAnimationListToolbar(container, options = {}) {
  return new SVGAnimationListToolbar(container, options);
}

Features.provide({ createAnimationListToolbar });
})();
