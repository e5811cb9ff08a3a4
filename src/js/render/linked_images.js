// The control bar of linked SVG and raster images in the preview (reload,
// edit, save). `processExternalImages` wraps each such image of freshly
// converted blocks in a `code-block-wrapper` span with its bar; after every
// render `attachExternalSVGListeners` binds the SVG images' reload and edit
// buttons and `attachImageExportListeners` every save button. The raster
// images' reload and edit buttons belong to the paint overlay
// (`attachExternalPaintListeners`), which reloads through `Render.reloadImage`.
// The bar is page furniture, never document text: `Render.textWithoutImageBars`
// reads a block's text without it, `Render.unwrapLinkedImages` gives a block
// about to be edited its bare images back, and `Render.imageHolder` is the
// element that stands in the image's place in its block.

(function () {
'use strict';

const { reloadImage, isAbsolutePath, makeButton } = Features.lazy('Render', ['reloadImage', 'isAbsolutePath', 'makeButton']);

const WRAPPER_CLASSES = ['svg-external-container', 'raster-external-container'];
const SVG_EDITOR_MIN_WIDTH = 820;

const isWebAddress = (address) => Page.isWebAddress(address);
const toast = (key, fallback, kind) => Features.call('showToast', Page.text(key, fallback), kind);

function rawAddress(img) {
  return img.getAttribute('data-original-src') || img.getAttribute('src') || '';
}

// "svg", "raster" or null, from the raw address (else the current source).
function imageKind(img) {
  const raw = (rawAddress(img)).toLowerCase();
  const src = (img.getAttribute('src') || '').toLowerCase();
  const address = raw || src;
  if (address.endsWith('.svg') || address.startsWith('data:image/svg+xml') || src.startsWith('data:image/svg+xml')) return 'svg';
  if (/\.(png|jpe?g|webp)$/.test(address) || /^data:image\/(png|jpeg|webp)/.test(address)) return 'raster';
  return null;
}

function sourceData(img) {
  const raw = rawAddress(img);
  const src = img.getAttribute('src') || '';
  const data = { 'data-target-src': raw, 'data-load-src': src || raw };
  if (src.startsWith('data:image/') && !img.hasAttribute('data-original-src')) data['data-base64-src'] = src;
  return data;
}

function barButton(doc, cls, text, title, data) {
  const button = makeButton(doc, 'code-edit-btn ' + cls, text, title);
  for (const [name, value] of Object.entries(data)) button.setAttribute(name, value);
  return button;
}

function buildBar(doc, img, kind) {
  const svg = kind === 'svg';
  const data = sourceData(img);
  const bar = doc.createElement('span');
  bar.className = 'code-controls';
  bar.style.display = 'inline-flex';
  const label = doc.createElement('span');
  label.className = 'language-label';
  label.textContent = svg ? 'SVG' : Page.text('image.label', '画像');
  bar.append(label,
    barButton(doc, svg ? 'btn-svg-external-reload' : 'btn-paint-external-reload', Page.text('editor.reload', 'Reload'),
      Page.text('fileMenu.reloadFile', 'Reload'), { 'data-target-src': data['data-target-src'] }),
    barButton(doc, svg ? 'btn-svg-external-edit' : 'btn-paint-external-edit', Page.text('editor.edit', 'Edit'),
      Page.text('image.editTitle', '画像エディタで編集'), data),
    barButton(doc, 'btn-image-export-save', Page.text('image.save', '保存'), Page.text('image.saveTitle', '画像をファイルとして保存'), data));
  return bar;
}

function wrapImage(img, kind) {
  const doc = img.ownerDocument;
  const wrapper = doc.createElement('span');
  wrapper.className = (kind === 'svg' ? WRAPPER_CLASSES[0] : WRAPPER_CLASSES[1]) + ' code-block-wrapper';
  wrapper.style.cssText = 'position: relative; display: inline-block; vertical-align: top;';
  if (kind === 'svg') {
    if (!img.style.maxWidth) img.style.maxWidth = '100%';
    if (!img.style.minHeight) img.style.minHeight = '75px';
  }
  img.parentNode.insertBefore(wrapper, img);
  wrapper.append(img, buildBar(doc, img, kind));
}

function processExternalImages(root) {
  if (!root) return;
  root.querySelectorAll('img').forEach((img) => {
    const parent = img.parentElement;
    if (!parent || WRAPPER_CLASSES.some((c) => parent.classList.contains(c))) return;
    const kind = imageKind(img);
    if (kind) wrapImage(img, kind);
  });
}

const WRAPPER_SELECTOR = WRAPPER_CLASSES.map((c) => '.' + c).join(', ');
const BAR_SELECTOR = WRAPPER_CLASSES.map((c) => '.' + c + ' > .code-controls').join(', ');

// The wrapper around a linked image, else the image itself.
function imageHolder(img) {
  const parent = img.parentElement;
  return parent && WRAPPER_CLASSES.some((c) => parent.classList.contains(c)) ? parent : img;
}

// The text of an element as the document holds it: the bars' labels left out.
function textWithoutImageBars(el) {
  if (!el.querySelector(BAR_SELECTOR)) return el.textContent;
  const copy = el.cloneNode(true);
  copy.querySelectorAll(BAR_SELECTOR).forEach((bar) => bar.remove());
  return copy.textContent;
}

// Each wrapper under root replaced by what it holds, the bar dropped.
function unwrapLinkedImages(root) {
  root.querySelectorAll(WRAPPER_SELECTOR).forEach((wrapper) => {
    wrapper.querySelectorAll(':scope > .code-controls').forEach((bar) => bar.remove());
    wrapper.replaceWith(...wrapper.childNodes);
  });
}

// ---- buttons -------------------------------------------------------------

// The buttons in `root` not bound yet, each marked by `mark` and kept from starting a block press.
function previewButtons(root, selector, mark) {
  if (!root) return [];
  return Array.from(root.querySelectorAll(selector)).filter((b) => {
    if (b.hasAttribute(mark)) return false;
    b.setAttribute(mark, 'true');
    b.addEventListener('mousedown', (e) => { e.stopPropagation(); e.preventDefault(); });
    return true;
  });
}

function decoded(text) {
  try {
    return decodeURIComponent(text);
  } catch (_) {
    return text;
  }
}

function editorWidth() {
  const width = Number(AppState.config && AppState.config.previewWidth) || SVG_EDITOR_MIN_WIDTH;
  return Math.max(SVG_EDITOR_MIN_WIDTH, width + 100);
}

async function editSvgOnHost(host, raw) {
  if (raw.startsWith('data:')) { toast('toast.base64ExtEditError', 'Base64 images cannot be opened in external editor', 'warning'); return; }
  if (isWebAddress(raw)) { toast('toast.webImgExtEditError', 'Web images cannot be opened in external editor', 'warning'); return; }
  const folder = AppState.fileDirectory;
  if (!folder || typeof folder !== 'string') { toast('error.baseDirUnknown', 'Cannot open because base directory is unknown', 'error'); return; }
  try {
    const name = decoded(raw);
    const path = isAbsolutePath(name) ? name : await host.path.join(folder, name.replace(/\\/g, '/'));
    const HostWindow = host.webviewWindow && host.webviewWindow.HostWindow;
    if (typeof HostWindow !== 'function') throw new Error('the host offers no windows');
    const win = new HostWindow('svg-editor-' + Date.now(), {
      url: 'index.html?mode=svg&filepath=' + encodeURIComponent(path),
      title: 'SVG Editor - ' + name, width: editorWidth(), height: 800,
    });
    if (win && typeof win.once === 'function') win.once('host://error', (event) => launchFailed(event && event.payload));
  } catch (err) {
    launchFailed(err);
  }
}

function launchFailed(err) {
  console.error('[Images] The drawing editor could not be opened:', err);
  window.alert(Page.text('error.editorLaunchFailed', 'Failed to launch editor: ') + Page.errorText(err));
}

function editSvgInBrowser(button, raw) {
  let address = 'index.html?mode=svg&filepath=' + encodeURIComponent(raw);
  const source = button.getAttribute('data-base64-src') || button.getAttribute('data-load-src') || '';
  if (/^(data:|blob:)/.test(source)) {
    const key = 'svg_transfer_' + Date.now();
    try {
      sessionStorage.setItem(key, source);
      address += '&transfer=' + key;
    } catch (err) {
      console.error('[Images] The drawing could not be handed over:', err);
    }
  }
  window.open(address, '_blank');
}

function onSvgReload(e) {
  e.preventDefault();
  e.stopPropagation();
  toast('toast.imageReloaded', 'Reloading image to latest state', 'success');
  reloadImage(e.currentTarget.getAttribute('data-target-src') || '');
}

function onSvgEdit(e) {
  e.preventDefault();
  e.stopPropagation();
  const button = e.currentTarget;
  const raw = button.getAttribute('data-target-src') || '';
  const host = Page.host();
  if (host) editSvgOnHost(host, raw);
  else editSvgInBrowser(button, raw);
}

// `root`: the preview (when not given), or the blocks placed since its last wiring.
function attachExternalSVGListeners(root = Page.element('preview')) {
  for (const b of previewButtons(root, '.btn-svg-external-reload', 'data-bound')) b.addEventListener('click', onSvgReload);
  for (const b of previewButtons(root, '.btn-svg-external-edit', 'data-bound')) b.addEventListener('click', onSvgEdit);
}

// ---- saving ----------------------------------------------------------------

const SAVE_TYPES = [
  { ext: ['.svg'], mime: 'image/svg+xml' },
  { ext: ['.jpg', '.jpeg'], mime: 'image/jpeg' },
  { ext: ['.webp'], mime: 'image/webp' },
  { ext: ['.png'], mime: 'image/png' },
];

function defaultImageName(raw) {
  if (raw && !raw.startsWith('data:')) {
    const last = raw.split('/').pop().split('?')[0];
    if (last) return last;
  }
  if (raw.startsWith('data:image/svg')) return 'image.svg';
  if (raw.startsWith('data:image/jpeg')) return 'image.jpg';
  return 'image.png';
}

function saveTypeOf(name) {
  const lower = name.toLowerCase();
  return SAVE_TYPES.find((t) => t.ext.some((x) => lower.endsWith(x))) || SAVE_TYPES[3];
}

function dataAddressToBlob(address) {
  const comma = address.indexOf(',');
  const header = address.slice(5, comma);
  const type = header.split(';')[0];
  const body = address.slice(comma + 1);
  const bytes = header.includes(';base64') ? Uint8Array.from(atob(body), (c) => c.charCodeAt(0))
    : new TextEncoder().encode(decodeURIComponent(body));
  return new Blob([bytes], { type });
}

async function imageBytes(button) {
  const source = button.getAttribute('data-base64-src') || button.getAttribute('data-load-src') || button.getAttribute('data-target-src') || '';
  if (source.startsWith('data:')) return dataAddressToBlob(source);
  const reply = await fetch(source);
  if (!reply.ok) throw new Error('HTTP ' + reply.status);
  return reply.blob();
}

async function saveWithPicker(blob, name) {
  const type = saveTypeOf(name);
  try {
    const handle = await window.showSaveFilePicker({
      suggestedName: name, types: [{ description: 'Image File', accept: { [type.mime]: type.ext } }],
    });
    const writable = await handle.createWritable();
    await writable.write(blob);
    await writable.close();
    toast('toast.imageSaved', 'Image saved', 'success');
  } catch (err) {
    if (err && err.name === 'AbortError') return;
    console.error('[Images] Saving the image failed:', err);
    toast('error.imageSaveFailed', 'Failed to save image', 'error');
  }
}

// The host's save dialog; the dialog itself asks before a file is replaced.
async function saveOnHost(host, blob, name) {
  try {
    const ext = saveTypeOf(name).ext.map((x) => x.slice(1));
    const target = await host.dialog.save({ defaultPath: name, filters: [{ name: 'Image File', extensions: ext }] });
    if (!target) return;
    await host.fs.writeFile(target, new Uint8Array(await blob.arrayBuffer()));
    toast('toast.imageSaved', 'Image saved', 'success');
  } catch (err) {
    console.error('[Images] Saving the image failed:', err);
    toast('error.imageSaveFailed', 'Failed to save image', 'error');
  }
}

async function onImageSave(e) {
  e.preventDefault();
  e.stopPropagation();
  const button = e.currentTarget;
  const name = defaultImageName(button.getAttribute('data-target-src') || '');
  let blob;
  try {
    blob = await imageBytes(button);
  } catch (err) {
    console.error('[Images] The image could not be read:', err);
    toast('error.imageFetchFailed', 'Failed to fetch image', 'error');
    return;
  }
  const host = Page.host();
  if (host && host.dialog && typeof host.dialog.save === 'function') return saveOnHost(host, blob, name);
  if (typeof window.showSaveFilePicker === 'function') return saveWithPicker(blob, name);
  Features.call('downloadBlob', blob, name);
  toast('toast.imageSaved', 'Image saved', 'success');
}

function attachImageExportListeners(root = Page.element('preview')) {
  for (const b of previewButtons(root, '.btn-image-export-save', 'data-bound-save')) b.addEventListener('click', onImageSave);
}

Features.provide({ processExternalImages, attachExternalSVGListeners, attachImageExportListeners });
Features.extend('Render', { imageKind, defaultImageName, imageHolder, textWithoutImageBars, unwrapLinkedImages });
})();
