// Where a picture painted in the paint overlay goes back to. The overlay hands
// over the button's addresses (`data-target-src`, `data-base64-src`), the
// edited picture as a PNG data address and the paint editor's encoder; this
// file chooses the road: an image embedded in the Markdown as a data address is
// replaced inside the source as one undo step; a file beside the document is
// overwritten after a confirmation that names the whole path (host road: only
// inside the document's folder, through the bridge's file write; browser
// road: through the granted folder handle), encoded in the type of its own
// extension; an image from the web is never saved. Failures end in a message
// and the edited picture as a download.

(function () {
'use strict';

const { reloadImage, isAbsolutePath, fileAddressToPath } = Features.lazy('Render',
  ['reloadImage', 'isAbsolutePath', 'fileAddressToPath']);

const CONFIRM_Z = 200001;
const BASE64_IMAGE = /!\[[^\]]*\]\((data:image\/[a-z+]+;base64,[A-Za-z0-9+/=]+)/g;

const toast = (key, fallback, kind) => Features.call('showToast', Page.text(key, fallback), kind);

function decoded(text) {
  try {
    return decodeURIComponent(text);
  } catch (_) {
    return text;
  }
}

// ---- embedded images -------------------------------------------------------

// The change that puts `edited` in place of the embedded image `source` in
// `text`, or null: the first occurrence of the source itself, else the only
// Base64 image address, else the first whose address holds the first 50
// characters of the source's Base64 part.
function embeddedImageChange(text, source, edited) {
  const at = source ? text.indexOf(source) : -1;
  if (at >= 0) return { from: at, to: at + source.length, insert: edited };
  const found = [];
  for (const m of text.matchAll(BASE64_IMAGE)) {
    const from = m.index + m[0].length - m[1].length;
    found.push({ from, to: from + m[1].length, address: m[1] });
  }
  let hit = found.length === 1 ? found[0] : null;
  if (found.length > 1) {
    const head = (source.split(',')[1] || '').slice(0, 50);
    hit = head ? found.find((f) => f.address.includes(head)) : null;
  }
  return hit ? { from: hit.from, to: hit.to, insert: edited } : null;
}

function saveEmbedded(source, edited) {
  try {
    const text = Features.has('getEditorText') ? Features.call('getEditorText') : AppState.text;
    const change = embeddedImageChange(text, source, edited);
    if (!change) {
      console.warn('[Paint] The embedded image was not found in the Markdown.');
      window.alert(Page.text('alert.imageNotFoundDownload', 'Original image data not found in Markdown. Downloading instead.'));
      download(edited, 'edited-image.png');
      return;
    }
    const result = text.slice(0, change.from) + change.insert + text.slice(change.to);
    const write = Features.fn('Preview.writeSourceChanges');
    if (write) write([change], result);
    else Features.call('setEditorText', result);
    if (AppState.text !== result) AppState.text = result;
    AppState.isModified = true;
    Features.call('render');
    toast('toast.imageSavedToMd', 'Image saved within Markdown', 'success');
  } catch (err) {
    console.error('[Paint] Saving into the Markdown failed:', err);
    window.alert(Page.text('alert.mdSaveFailed', 'Failed to save to Markdown.'));
  }
}

// ---- downloads -----------------------------------------------------------

function dataAddressBlob(address) {
  const comma = address.indexOf(',');
  const type = address.slice(5, comma).split(';')[0] || 'image/png';
  return new Blob([Uint8Array.from(atob(address.slice(comma + 1)), (c) => c.charCodeAt(0))], { type });
}

// The edited PNG offered as a download; a name of another type gets ".png".
function download(edited, name) {
  const png = /\.png$/i.test(name) ? name : name.replace(/(\.[^./\\]*)?$/, '.png');
  Features.call('downloadBlob', dataAddressBlob(edited), png);
}

// ---- the target file -------------------------------------------------------

function slashed(path) {
  return path.replace(/\\/g, '/');
}

function hasParentStep(path) {
  return slashed(path).split('/').includes('..');
}

async function hostFolder(host) {
  if (typeof AppState.fileDirectory === 'string' && AppState.fileDirectory) return AppState.fileDirectory;
  return AppState.fileFullPath ? host.path.dirname(AppState.fileFullPath) : null;
}

// The path a linked image is written to on the host road. Only a file inside
// the document's folder is written: no "..", no absolute path elsewhere.
async function hostTargetPath(host, raw) {
  const folder = await hostFolder(host);
  if (!folder) throw new Error('the document has no folder, so the image is not written');
  const base = slashed(folder).replace(/\/+$/, '');
  const name = slashed(/^file:/i.test(raw) ? fileAddressToPath(raw) : decoded(raw));
  if (hasParentStep(name)) throw new Error('the image lies outside the document\'s folder: ' + name);
  const path = isAbsolutePath(name) ? name : await host.path.join(base, name);
  if (!slashed(path).startsWith(base + '/')) throw new Error('the image lies outside the document\'s folder: ' + name);
  return path;
}

// ---- the confirmation ------------------------------------------------------

let openConfirmation = null;

// Asks before `path` is overwritten; resolves true for OK. Every text is text,
// never markup.
function confirmOverwrite(fileName, path) {
  closeConfirmation(false);
  return new Promise((resolve) => {
    const backdrop = document.createElement('div');
    backdrop.className = 'paint-confirm-backdrop';
    backdrop.style.cssText = `position: fixed; inset: 0; z-index: ${CONFIRM_Z}; background: rgba(0, 0, 0, 0.4);`
      + ' display: flex; align-items: center; justify-content: center;';
    const box = document.createElement('div');
    box.className = 'paint-confirm';
    box.setAttribute('role', 'dialog');
    box.style.cssText = 'background: #fff; color: #222; padding: 20px 24px; border-radius: 8px; max-width: 80vw;'
      + ' box-shadow: 0 8px 24px rgba(0, 0, 0, 0.3); font-size: 14px;';
    const message = document.createElement('p');
    message.className = 'paint-confirm-message';
    message.append('ファイル「' + fileName + '」を上書き保存します。', document.createElement('br'), 'よろしいですか？');
    const where = document.createElement('p');
    where.className = 'paint-confirm-path';
    where.style.cssText = 'font-family: monospace; word-break: break-all; color: #555;';
    where.textContent = path;
    const buttons = document.createElement('div');
    buttons.style.cssText = 'display: flex; gap: 8px; justify-content: flex-end;';
    const cancel = document.createElement('button');
    cancel.type = 'button';
    cancel.className = 'paint-confirm-cancel';
    cancel.textContent = 'キャンセル';
    const ok = document.createElement('button');
    ok.type = 'button';
    ok.className = 'paint-confirm-ok';
    ok.textContent = 'OK（上書き）';
    buttons.append(cancel, ok);
    box.append(message, where, buttons);
    backdrop.appendChild(box);
    const finish = (answer) => {
      if (openConfirmation !== finish) return;
      openConfirmation = null;
      backdrop.remove();
      resolve(answer);
    };
    openConfirmation = finish;
    cancel.addEventListener('click', () => finish(false));
    ok.addEventListener('click', () => finish(true));
    document.body.appendChild(backdrop);
    setTimeout(() => { if (backdrop.isConnected) ok.focus(); }, 10);
  });
}

// Answers an open confirmation (a closing overlay cancels it).
function closeConfirmation(answer = false) {
  if (openConfirmation) openConfirmation(answer);
}

// ---- local files -----------------------------------------------------------

async function overwriteOnHost(host, raw, name, encoded, edited, close) {
  let path;
  try {
    path = await hostTargetPath(host, raw);
  } catch (err) {
    return failed(err, name, edited, close);
  }
  if (!(await confirmOverwrite(name, path))) { close(); return; }
  try {
    const blob = await encoded;
    await host.fs.writeFile(path, new Uint8Array(await blob.arrayBuffer()));
    close();
    toast('toast.localFileOverwritten', 'Local file overwritten', 'success');
    reloadImage(raw);
  } catch (err) {
    failed(err, name, edited, close);
  }
}

async function browserFileHandle(folder, path) {
  try {
    return await Features.call('resolveRelativePath', folder, path);
  } catch (err) {
    console.error('[Paint] The image file was not found in the folder:', err);
    return null;
  }
}

async function overwriteInBrowser(raw, name, encoded, edited, close) {
  const folder = AppState.fileDirectory;
  const path = decoded(raw);
  if (!folder || typeof folder === 'string' || hasParentStep(path) || isAbsolutePath(slashed(path))) {
    close();
    toast('toast.noFileHandleDownload', 'File handle not available. Downloading instead.', 'warning');
    download(edited, name);
    return;
  }
  if (!(await confirmOverwrite(name, (folder.name ? folder.name + '/' : '') + path))) { close(); return; }
  const handle = await browserFileHandle(folder, path);
  if (!handle || typeof handle.createWritable !== 'function') {
    close();
    toast('toast.noFileHandleDownload', 'File handle not available. Downloading instead.', 'warning');
    download(edited, name);
    return;
  }
  try {
    let state = typeof handle.queryPermission === 'function' ? await handle.queryPermission({ mode: 'readwrite' }) : 'granted';
    if (state === 'prompt') state = await handle.requestPermission({ mode: 'readwrite' });
    if (state !== 'granted') throw new Error('書き込み権限が拒否されました');
    await Page.writeThroughHandle(handle, await encoded);
    close();
    toast('toast.fileOverwritten', 'File overwritten', 'success');
    reloadImage(raw);
  } catch (err) {
    failed(err, name, edited, close);
  }
}

function failed(err, name, edited, close) {
  close();
  console.error('[Paint] Overwriting the image failed:', err);
  Features.call('showToast', Page.text('error.saveFailedMsg', 'Save failed: ') + Page.errorText(err), 'error');
  download(edited, name);
}

// Saves the edited picture where the image came from. `encode(name)` gives
// the picture as a Blob in the type of the file name's extension (or fails
// where the engine cannot write that type); it is called at once, before the
// overlay lets the editor go. `close` closes the overlay.
function savePaintedImage({ raw, embedded, edited, encode, close }) {
  if (embedded) {
    close();
    saveEmbedded(embedded, edited);
    return Promise.resolve();
  }
  if (!raw || Page.isWebAddress(raw)) {
    close();
    return Promise.resolve();
  }
  const name = decoded(raw).split(/[/\\]/).pop();
  let encoded;
  try {
    encoded = Promise.resolve(encode(name));
  } catch (err) {
    encoded = Promise.reject(err);
  }
  encoded.catch(() => {}); // reported where it is awaited
  const host = Page.host();
  return host ? overwriteOnHost(host, raw, name, encoded, edited, close) : overwriteInBrowser(raw, name, encoded, edited, close);
}

Features.extend('Render', { savePaintedImage, embeddedImageChange, closePaintConfirmation: closeConfirmation,
  paintHostFolder: hostFolder });
})();
