// The paint tool's status bar: the canvas size fields with Apply, and at the
// right end the host's action buttons (cancel, and save, which bakes the
// shapes and commits what floats before handing over the image).
// `buildStatusBar(tool, actions)` returns the controller the tool calls.

(function () {
'use strict';

const Kit = Features.get('PaintKit');
const { element, say } = Features.lazy('PaintKit', ['element', 'say']);

function sizeField(parent, value, titleKey) {
  const input = element('input', 'paint-status-input', parent);
  Object.assign(input, { type: 'number', min: String(Kit.MIN_SIDE), max: String(Kit.MAX_SIDE), value: String(value) });
  input.title = say(titleKey);
  return input;
}

function actionButton(parent, className, text, onClick) {
  const b = element('button', 'paint-tb-btn ' + className, parent);
  b.type = 'button';
  b.textContent = text;
  b.addEventListener('click', onClick);
  return b;
}

function buildStatusBar(tool, actions) {
  const bar = element('div', 'paint-statusbar');
  element('span', 'paint-status-label', bar).textContent = say('paint.status.canvasSize');
  const width = sizeField(bar, tool.width, 'paint.status.widthTitle');
  element('span', 'paint-status-sep', bar).textContent = '×';
  const height = sizeField(bar, tool.height, 'paint.status.heightTitle');
  element('span', 'paint-status-unit', bar).textContent = 'px';
  const apply = actionButton(bar, 'paint-status-apply', say('paint.status.apply'), () => tool._applySizeFields(width.value, height.value));
  apply.title = say('paint.status.applyTitle');
  element('span', 'paint-status-spacer', bar);
  if (actions) {
    if (actions.cancelText !== false) {
      actionButton(bar, 'paint-status-cancel', actions.cancelText || 'キャンセル', () => {
        if (typeof actions.onCancel === 'function') actions.onCancel();
      });
    }
    if (actions.saveText !== false) {
      actionButton(bar, 'paint-status-save', actions.saveText || '保存', () => tool._saveAction(actions));
    }
  }
  return {
    element: bar,
    showSize(w, h) { width.value = String(w); height.value = String(h); },
  };
}

Features.extend('PaintKit', { buildStatusBar });
})();
