// The motion-path toolbar of a drawing edit (`createAnimationPathToolbar`):
// the link button starts picking mode, in which the next press or click on
// the canvas picks the rail, a `path` of the drawing (given an id
// "track-path-…" when it has none), and the first selected element travels
// along it (`SvgAnimationManager.applyMotionPathAnimation`); the rail's id,
// the rotation, the duration and the step are shown and changed here, and
// the unlink button removes the motion. Each change is one write-back.

(function () {
'use strict';

const text = (key, fallback) => Page.text('svgEditor.animPath.' + key, fallback);
const openEdit = () => Features.get('currentEditingSVG') || null;
const nodeOf = (el) => (el && el.node && el.node.nodeType === 1 ? el.node : el);
const rootOf = (edit) => (edit && edit.draw ? edit.draw.node : null);
const PICK_CLASS = 'selecting-motion-path';
const HIT_AREA_CLASS = 'svg-interaction-hitarea';
const END_PICK_MS = 10;
const PICK_EVENTS = ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click'];

function selectedNodes() {
  const edit = openEdit();
  return edit && edit.selectedElements ? Array.from(edit.selectedElements, nodeOf).filter(Boolean) : [];
}

function randomId() {
  const bytes = crypto.getRandomValues(new Uint8Array(6));
  return 'track-path-' + Array.from(bytes, (b) => (b % 36).toString(36)).join('');
}

class SVGAnimationPathToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, options = {}) {
    super({
      id: options.id || 'svg-animation-path-toolbar',
      borderColor: options.borderColor || '#FF5722',
      position: options.position || { top: '100px', right: '-36px' },
      container,
      isSwapped: true,
    });
    this.inputs = {};
    this.isSelectingPath = false;
    this.activeElement = null;
    this.canvasListener = (e) => this.handleCanvasClick(e);
    this.pickRoot = null;
    this.picked = null;
    this.endTimer = null;
    this.build();
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-animation-path-toolbar');
    const label = (content, title) => this.label(content, title);
    const field = (className, value, step, min) => {
      const input = this.numberInput(className, { value, step, min, width: '44px' });
      input.addEventListener('change', () => this.handleParamsChange());
      return input;
    };
    const link = document.createElement('button');
    link.type = 'button';
    link.className = 'svg-anim-path-link';
    link.textContent = text('linkBtn', '🔗 Link Path');
    link.title = text('linkBtnTitle', 'Click this button, then click a path element on the canvas to link it as a motion path');
    link.addEventListener('click', () => this.togglePathSelectionMode());
    const rail = label(text('notSet', '(Not Set)'));
    rail.classList.add('svg-anim-path-rail');
    Object.assign(rail.style, { maxWidth: '60px', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' });
    const rotateLabel = document.createElement('label');
    rotateLabel.className = 'svg-toolbar-label';
    const rotate = document.createElement('input');
    rotate.type = 'checkbox';
    rotate.className = 'svg-anim-path-rotate';
    rotate.checked = true;
    rotate.addEventListener('change', () => this.handleParamsChange());
    rotateLabel.append(rotate, document.createTextNode(text('rotate', 'Rotate')));
    const dur = field('svg-anim-path-dur', '4.0', '0.5', '0.5');
    const step = field('svg-anim-path-step', '1', '1', '1');
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'svg-anim-path-remove';
    remove.textContent = text('removeBtn', '❌ Unlink');
    remove.style.color = '#f44336';
    remove.addEventListener('click', () => this.handleRemovePath());
    contentArea.append(label(text('label', 'Path Motion:')), link, rail, rotateLabel, label(text('seconds', 'sec:')), dur,
      label('No:', text('stepTitle', '同じNoのアニメーションは同時に再生されます')), step, remove);
    this.inputs = { link, rail, rotate, dur, step, remove };
    if (this.container) this.container.appendChild(toolbar);
  }

  showRail(pathId) {
    const id = pathId ? String(pathId).replace(/^#/, '') : '';
    this.inputs.rail.textContent = id ? '#' + id : text('notSet', '(Not Set)');
    if (id) this.inputs.rail.title = '#' + id; else this.inputs.rail.removeAttribute('title');
  }

  params() {
    const dur = parseFloat(this.inputs.dur.value);
    const step = parseInt(this.inputs.step.value, 10);
    return {
      dur: Number.isFinite(dur) && dur !== 0 ? dur : 4.0,
      autoRotate: this.inputs.rotate.checked,
      step: Number.isFinite(step) ? step : 1,
    };
  }

  endPicking() {
    const root = this.pickRoot || rootOf(openEdit());
    this.isSelectingPath = false;
    this.inputs.link.classList.remove('active');
    if (root) {
      for (const type of PICK_EVENTS) root.removeEventListener(type, this.canvasListener, true);
      root.classList.remove(PICK_CLASS);
      root.style.cursor = '';
    }
    const edit = openEdit();
    if (edit && edit.container) edit.container.style.cursor = '';
    this.pickRoot = null;
    this.activeElement = null;
  }

  togglePathSelectionMode(forceState) {
    const edit = openEdit();
    if (!edit) return;
    if (forceState === false && !this.isSelectingPath) return;
    const first = selectedNodes()[0];
    if (!first) {
      if (forceState !== false) alert(text('selectElementAlert', 'Please select an element to animate first.'));
      this.endPicking();
      return;
    }
    const next = typeof forceState === 'boolean' ? forceState : !this.isSelectingPath;
    if (next === this.isSelectingPath) return;
    if (!next) { this.endPicking(); return; }
    const root = rootOf(edit);
    if (!root) return;
    this.isSelectingPath = true;
    this.inputs.link.classList.add('active');
    this.activeElement = first;
    this.pickRoot = root;
    for (const type of PICK_EVENTS) root.addEventListener(type, this.canvasListener, true);
    root.classList.add(PICK_CLASS);
    root.style.cursor = 'cell';
    if (edit.container) edit.container.style.cursor = 'cell';
  }

  // The press picks; every event of that press and click is swallowed, and
  // the mode ends 10 ms after its release or click, so none of it reaches the
  // editor while the mode is still on.
  handleCanvasClick(e) {
    e.stopPropagation();
    e.preventDefault();
    if (!this.picked) this.picked = this.pickRail(e);
    if (!['pointerup', 'mouseup', 'click'].includes(e.type)) return;
    clearTimeout(this.endTimer);
    this.endTimer = setTimeout(() => {
      const { element, path } = this.picked || {};
      this.picked = null;
      this.togglePathSelectionMode(false);
      if (path && element) Features.call('selectElement', element, true);
    }, END_PICK_MS);
  }

  pickRail(e) {
    const root = this.pickRoot;
    const element = this.activeElement;
    let path = null;
    for (let n = e.target; n && n !== root && n.nodeType === 1; n = n.parentElement) {
      // A shape's hit area stands right before the shape and takes its presses.
      const candidate = n.classList.contains(HIT_AREA_CLASS) ? n.nextElementSibling : n;
      if (candidate && candidate.localName === 'path' && candidate !== element
        && !Features.call('isSVGInternalElement', candidate)) { path = candidate; break; }
    }
    if (path && element) {
      if (!path.id) path.id = randomId();
      this.showRail(path.id);
      this.applyPathAnimation(path.id);
    }
    return { element, path };
  }

  applyPathAnimation(pathId) {
    const Manager = Features.get('SvgAnimationManager');
    if (!Manager || !this.activeElement) return;
    Manager.applyMotionPathAnimation(this.activeElement, { pathId: '#' + String(pathId).replace(/^#/, ''), ...this.params() });
  }

  handleParamsChange() {
    const Manager = Features.get('SvgAnimationManager');
    if (!Manager) return;
    const params = this.params();
    Manager.batch(() => {
      for (const node of selectedNodes()) {
        const motion = Manager.getAnimationData(node).motion;
        if (motion && motion.pathId) Manager.applyMotionPathAnimation(node, { pathId: motion.pathId, ...params });
      }
    });
  }

  handleRemovePath() {
    const Manager = Features.get('SvgAnimationManager');
    if (!Manager) return;
    Manager.batch(() => {
      for (const node of selectedNodes()) {
        Manager.removeAnimation(node, 'motion');
        Features.call('selectElement', node, true);
      }
    });
    this.showRail(null);
  }

  updateValuesFromSelected() {
    if (!openEdit()) return;
    this.showRail(null);
    this.inputs.dur.value = '4.0';
    this.inputs.rotate.checked = true;
    const first = selectedNodes()[0];
    const Manager = Features.get('SvgAnimationManager');
    if (first) {
      if (!this.isSelectingPath) this.activeElement = first;
      const motion = Manager ? Manager.getAnimationData(first).motion : null;
      if (motion) {
        this.showRail(motion.pathId);
        if (Number.isFinite(motion.dur)) this.inputs.dur.value = String(motion.dur);
        this.inputs.rotate.checked = motion.autoRotate;
        this.inputs.step.value = String(motion.step);
      }
    } else {
      this.activeElement = null;
      this.togglePathSelectionMode(false);
    }
  }

  destroy() {
    clearTimeout(this.endTimer);
    if (this.isSelectingPath) this.endPicking();
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
  }
}

function createAnimationPathToolbar(container, options = {}) {
  return new SVGAnimationPathToolbar(container, options);
}

Features.provide({ createAnimationPathToolbar });
})();
