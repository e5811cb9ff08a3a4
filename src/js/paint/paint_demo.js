// Wiring of the demonstration page paint.html (not loaded by the application
// page): a tool with its built-in toolbar and the colour picker, a tool
// driven by the page's own controls through the public operations, and a
// tool opened in a popup whose save shows the image and whose close ends it.

(function () {
'use strict';

const Paint = Features.get('PaintLibrary');
const Picker = Features.get('ColorPickerUI');
const byId = (id) => document.getElementById(id);

function builtIn() {
  let tool = null;
  const picker = new Picker({ color: '#000000', isPopup: true, layout: 'horizontal', skipInitialChange: true,
    onChange: (c) => { if (tool) tool.setColor(c.toHexString(true)); } });
  tool = new Paint({ container: byId('demo-builtin'), width: 640, height: 360, toolbar: true, editableShapes: true,
    onColorPickerRequest: (color, button) => { picker.color.parse(color); picker.updateView(); picker.show(button); } });
}

function ownControls() {
  const tool = new Paint({ container: byId('demo-custom'), width: 640, height: 300, statusBar: false });
  const bar = byId('demo-controls');
  const ops = { undo: () => tool.undo(), redo: () => tool.redo(), download: () => tool.downloadImage('drawing.png') };
  bar.addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (!b) return;
    if (b.dataset.tool) tool.setTool(b.dataset.tool);
    else if (ops[b.dataset.op]) ops[b.dataset.op]();
  });
  byId('demo-color').addEventListener('input', (e) => tool.setColor(e.target.value.toUpperCase()));
  byId('demo-width').addEventListener('input', (e) => tool.setLineWidth(parseInt(e.target.value, 10)));
}

function popup() {
  const holder = byId('demo-popup');
  let tool = null;
  const close = () => {
    if (tool) tool.destroy();
    tool = null;
    holder.hidden = true;
  };
  byId('demo-open').addEventListener('click', () => {
    holder.hidden = false;
    tool = new Paint({ container: byId('demo-popup-body'), width: 560, height: 360, toolbar: true, editableShapes: true,
      toolbarItems: { savePng: false, save: false },
      actionButtons: { cancelText: 'キャンセル', saveText: '保存', onCancel: close,
        onSave: (url) => { byId('demo-result').src = url; close(); } } });
  });
}

builtIn();
ownControls();
popup();
})();
