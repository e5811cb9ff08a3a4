// The paint overlay of linked raster images in the preview. After every render
// `attachExternalPaintListeners` binds the reload and edit buttons of the PNG,
// JPEG and WebP images' control bars (linked_images.js puts the addresses on
// them). Edit opens `PaintLibrary` in the page's overlay (`paint-overlay-bg`,
// `paint-overlay-container`) with the image loaded so that its canvas stays
// readable; the colour picker chooses its colours. Saving goes to
// `Render.savePaintedImage` (paint_save.js). Closing lets the editor and the
// picker go (`destroy`), so that no key or pointer handler of theirs outlives
// the overlay.

(function () {
'use strict';

const { reloadImage, savePaintedImage, closePaintConfirmation, paintHostFolder, hostImagePath } = Features.lazy('Render',
  ['reloadImage', 'savePaintedImage', 'closePaintConfirmation', 'paintHostFolder', 'hostImagePath']);

const WIDTH_SHARE = 0.88;
const HEIGHT_SHARE = 0.85;

const toast = (key, fallback, kind) => Features.call('showToast', Page.text(key, fallback), kind);

let session = null;

// ---- opening and closing ---------------------------------------------------

function overlayElements() {
  const bg = document.getElementById('paint-overlay-bg');
  const container = document.getElementById('paint-overlay-container');
  return bg && container ? { bg, container } : null;
}

function showOverlay(bg, container) {
  container.replaceChildren();
  container.style.display = '';
  bg.hidden = false;
  bg.style.display = 'flex';
}

function release(item) {
  if (!item || typeof item.destroy !== 'function') return;
  try {
    item.destroy();
  } catch (err) {
    console.error('[Paint] Closing the editor failed:', err);
  }
}

function closeOverlay() {
  const s = session;
  if (!s) return;
  session = null;
  document.removeEventListener('keydown', s.onKey, true);
  s.bg.removeEventListener('click', s.onBackground);
  closePaintConfirmation(false);
  release(s.paint);
  release(s.picker);
  s.bg.style.display = 'none';
  s.bg.hidden = true;
  s.container.replaceChildren();
}

function failLaunch(s, err) {
  console.error('[Paint] The paint tool could not be opened:', err);
  s.container.style.display = 'none';
  const reason = err && err.message ? ': ' + err.message : '';
  Features.call('showToast', Page.text('error.paintToolLaunchFailed', 'Failed to launch paint tool') + reason, 'error');
}

// ---- the image -------------------------------------------------------------

// The picture for the editor. A local file on the host road is read through
// the bridge, so that the canvas is never tainted by the asset scheme; any
// other address goes to the editor, which loads it untainted or fails with
// its reason.
async function editorSource(data) {
  const host = Page.host();
  const local = data.raw && !/^(data:|blob:)/i.test(data.raw) && !Page.isWebAddress(data.raw);
  if (!host || !local || data.load.startsWith('data:')) return data.load;
  try {
    const path = await hostImagePath(host, data.raw, await paintHostFolder(host));
    if (!path) throw new Error('the document has no folder');
    const type = Features.call('PaintLibrary.imageTypeOf', path) || '';
    return new Blob([await host.fs.readFile(path)], { type });
  } catch (err) {
    throw new Error('the image could not be read (' + Page.errorText(err) + '): ' + data.raw);
  }
}

function buttonData(button) {
  const raw = button.getAttribute('data-target-src') || '';
  const base64 = button.getAttribute('data-base64-src') || '';
  return {
    raw,
    embedded: base64 || (raw.startsWith('data:') ? raw : ''),
    load: button.getAttribute('data-load-src') || base64 || raw,
  };
}

function createPicker(s) {
  const Picker = Features.get('ColorPickerUI');
  if (typeof Picker !== 'function') return null;
  return new Picker({
    color: '#000000', isPopup: true, layout: 'horizontal', appendTo: document.body,
    onChange: (color) => {
      if (!s.paint || !color) return; // a report before the editor exists
      s.paint.setColor(typeof color.toHexString === 'function' ? color.toHexString(true) : String(color));
    },
  });
}

function editorOptions(s) {
  return {
    container: s.container,
    width: Math.round(window.innerWidth * WIDTH_SHARE),
    height: Math.round(window.innerHeight * HEIGHT_SHARE),
    toolbar: true,
    editableShapes: true,
    toolbarItems: { savePng: false, save: false, close: false },
    actionButtons: {
      cancelText: 'キャンセル',
      saveText: '保存',
      onCancel: () => { if (session === s) closeOverlay(); },
      onSave: (edited) => onSave(s, edited),
    },
    onColorPickerRequest: (color, element) => {
      if (!s.picker) return;
      if (color && s.picker.color && typeof s.picker.color.parse === 'function') {
        s.picker.color.parse(color);
        s.picker.updateView();
      }
      s.picker.show(element);
    },
  };
}

function onSave(s, edited) {
  if (session !== s || s.saving) return undefined;
  s.saving = true;
  const close = () => { if (session === s) closeOverlay(); };
  const encode = (name) => s.paint.getImageBlob(name);
  return savePaintedImage({ raw: s.data.raw, embedded: s.data.embedded, edited, encode, close })
    .finally(() => { s.saving = false; });
}

async function openOverlay(button) {
  const data = buttonData(button);
  if (!data.raw) return;
  const els = overlayElements();
  if (!els) { toast('error.paintUiNotFound', 'Paint tool UI not found', 'error'); return; }
  closeOverlay();
  const s = { ...els, data, paint: null, picker: null, saving: false };
  s.onKey = (e) => { if (e.key === 'Escape' && session === s) closeOverlay(); };
  s.onBackground = (e) => { if (e.target === s.bg) closeOverlay(); };
  session = s;
  showOverlay(s.bg, s.container);
  document.addEventListener('keydown', s.onKey, true);
  s.bg.addEventListener('click', s.onBackground);
  const Paint = Features.get('PaintLibrary');
  if (typeof Paint !== 'function') {
    toast('error.paintJsMissing', 'Paint library is not loaded', 'error');
    s.container.style.display = 'none';
    return;
  }
  try {
    s.picker = createPicker(s);
    s.paint = new Paint(editorOptions(s));
    const source = await editorSource(data);
    if (session !== s) return;
    await s.paint.loadImage(source);
  } catch (err) {
    if (session === s) failLaunch(s, err);
  }
}

// ---- the buttons -----------------------------------------------------------

function boundButtons(root, selector) {
  if (!root) return [];
  return Array.from(root.querySelectorAll(selector)).filter((b) => {
    if (b.hasAttribute('data-bound')) return false;
    b.setAttribute('data-bound', 'true');
    b.addEventListener('mousedown', (e) => { e.stopPropagation(); e.preventDefault(); });
    return true;
  });
}

function onReload(e) {
  e.preventDefault();
  e.stopPropagation();
  toast('toast.imageReloaded', 'Reloading image to latest state', 'success');
  reloadImage(e.currentTarget.getAttribute('data-target-src') || '');
}

function onEdit(e) {
  e.preventDefault();
  e.stopPropagation();
  openOverlay(e.currentTarget);
}

// `root`: the preview (when not given), or the blocks placed since its last wiring.
function attachExternalPaintListeners(root = Page.element('preview')) {
  for (const b of boundButtons(root, '.btn-paint-external-reload')) b.addEventListener('click', onReload);
  for (const b of boundButtons(root, '.btn-paint-external-edit')) b.addEventListener('click', onEdit);
}

// The paint editor of the open overlay, or null.
function paintOverlayEditor() {
  return session ? session.paint : null;
}

Features.provide({ attachExternalPaintListeners });
Features.extend('Render', { closePaintOverlay: closeOverlay, paintOverlayEditor });
})();
