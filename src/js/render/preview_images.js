// Local images and link titles of the preview. A Markdown image beside the
// document keeps its written address in `data-original-src` (the converter set
// it aside, so nothing was requested). Host road: the address becomes a path
// (relative ones joined onto the document's folder, `file:` addresses turned
// into their paths, absolute paths as they are) and then the host's asset
// address, at most five images at a time, with the image's refresh stamp from
// `window.assetCacheBusters`; an image whose load fails gets the failure
// marker. Browser road: the file is read through the granted folder handle
// into a data address; without a folder the images stay hidden under one
// banner that asks for the folder. Relative links get their
// resolved path as tooltip on the host road. The render's block steps call
// `processImages` and `processLinks` on freshly converted blocks.

(function () {
'use strict';

const HOST_BATCH = 5;
const BANNER_CLASS = 'image-access-warning-container';
const GRANT_BUTTON_ID = 'grant-folder-access-btn-unique';

window.assetCacheBusters = window.assetCacheBusters || {};

const isWebAddress = (address) => Page.isWebAddress(address);

function decoded(text) {
  try {
    return decodeURIComponent(text);
  } catch (_) {
    return text;
  }
}

function rawAddress(img) {
  return img.getAttribute('data-original-src') || img.getAttribute('src') || '';
}

function markFailed(img, raw) {
  img.alt = '[読み込み失敗: ' + raw + ']';
}

// ---- host road ---------------------------------------------------------

const DRIVE_PATH = /^[a-z]:[\\/]/i;

function isAbsolutePath(path) {
  return path.startsWith('/') || path.startsWith('\\\\') || DRIVE_PATH.test(path);
}

// "file:///home/a.png" -> "/home/a.png"; "file:///C:/a.png" -> "C:/a.png".
function fileAddressToPath(address) {
  let rest = address.replace(/^file:\/\/(localhost(?=\/))?/i, '');
  if (/^\/[a-z]:[\\/]/i.test(rest)) rest = rest.slice(1);
  return decoded(rest);
}

function withStamp(url, raw) {
  const stamp = window.assetCacheBusters[raw];
  if (!stamp) return url;
  return url + (url.includes('?') ? '&' : '?') + 't=' + stamp;
}

async function hostBaseFolder(host, store) {
  if (typeof AppState.fileDirectory === 'string' && AppState.fileDirectory) return AppState.fileDirectory;
  if (!AppState.fileFullPath) return null;
  const folder = await host.path.dirname(AppState.fileFullPath);
  if (store) AppState.fileDirectory = folder;
  return folder;
}

// The path an image address stands for on this road, or null when it needs a
// folder that the document does not have. Only a relative address is joined.
async function hostImagePath(host, raw, folder) {
  if (/^file:/i.test(raw)) return fileAddressToPath(raw);
  const path = decoded(raw);
  if (isAbsolutePath(path)) return path;
  if (!folder) return null;
  return host.path.join(folder, path.replace(/\\/g, '/'));
}

function skipsResolving(raw) {
  return !raw || /^(data:|blob:)/i.test(raw) || isWebAddress(raw);
}

async function resolveOnHost(host, img, folder) {
  const raw = rawAddress(img);
  if (skipsResolving(raw)) return;
  try {
    const path = await hostImagePath(host, raw, folder);
    if (path === null) return; // a relative image of a document without folder stays without source
    // A file the host cannot serve (missing, refused, no image) fails the load: mark it.
    img.addEventListener('error', () => markFailed(img, raw), { once: true });
    img.setAttribute('src', withStamp(host.core.toAssetUrl(path), raw));
  } catch (err) {
    console.error('[Images] Could not resolve', raw, err);
    markFailed(img, raw);
  }
}

async function processImagesOnHost(host, images) {
  if (!host.core || typeof host.core.toAssetUrl !== 'function') {
    console.error('[Images] The host bridge offers no asset addresses (core.toAssetUrl).');
    window.alert('The host cannot show local images: its asset-address function (core.toAssetUrl) is missing.');
    return;
  }
  let folder = null;
  try {
    folder = await hostBaseFolder(host, true);
  } catch (err) {
    console.error('[Images] The document folder is unknown:', err);
  }
  if (!folder) console.warn('Cannot resolve relative paths without baseDir');
  for (let i = 0; i < images.length; i += HOST_BATCH) {
    await Promise.all(images.slice(i, i + HOST_BATCH).map((img) => resolveOnHost(host, img, folder)));
  }
}

// ---- browser road ------------------------------------------------------

function collectLocalImages(images) {
  const collected = [];
  for (const img of images) {
    const raw = rawAddress(img);
    if (skipsResolving(raw) || /^file:/i.test(raw)) continue;
    if (!img.hasAttribute('data-original-src')) img.setAttribute('data-original-src', raw);
    img.removeAttribute('src');
    collected.push(img);
  }
  return collected;
}

// The kept folder handle becomes the document's folder when it may already be
// read (and holds the document, when the document came from a file handle).
async function adoptSavedFolder() {
  try {
    const saved = await Page.getSavedDirectoryHandle();
    if (!saved) return;
    if (AppState.fileHandle && !(await Page.verifyHandleRelationship(saved, AppState.fileHandle))) {
      console.log('[Images] The kept folder does not hold the document; it is not used.');
      return;
    }
    const state = typeof saved.queryPermission === 'function' ? await saved.queryPermission({ mode: 'read' }) : 'granted';
    if (state === 'granted') AppState.fileDirectory = saved;
  } catch (err) {
    console.error('[Images] The kept folder could not be used:', err);
  }
}

async function loadFromFolder(folder, img) {
  const raw = rawAddress(img);
  let path = raw;
  try {
    path = decodeURIComponent(raw);
  } catch (err) {
    console.error('[Images] The address does not decode:', raw, err);
  }
  try {
    const handle = await Features.call('resolveRelativePath', folder, path);
    if (!handle) {
      img.alt = '[画像が見つかりません: ' + path + ']';
      return;
    }
    img.setAttribute('src', await Features.call('fileToDataUrl', await handle.getFile()));
  } catch (err) {
    console.error('[Images] Could not load', raw, err);
    markFailed(img, raw);
  }
}

async function processImagesInBrowser(images) {
  const collected = collectLocalImages(images);
  if (!collected.length) return;
  if (!AppState.fileDirectory) await adoptSavedFolder();
  if (!AppState.fileDirectory) {
    showImageAccessWarning(collected);
    return;
  }
  const folder = AppState.fileDirectory;
  await Promise.all(collected.map((img) => loadFromFolder(folder, img)));
}

function processImages(root) {
  if (!root) return Promise.resolve();
  const images = Array.from(root.querySelectorAll('img'));
  if (!images.length) return Promise.resolve();
  const host = Page.host();
  return host ? processImagesOnHost(host, images) : processImagesInBrowser(images);
}

// ---- the folder banner -------------------------------------------------

function buildBanner(count) {
  const container = document.createElement('div');
  container.className = BANNER_CLASS;
  container.style.cssText = 'position: sticky; top: 0; z-index: 100; background: white; padding: 16px; margin-bottom: 16px;';
  const box = document.createElement('div');
  box.style.cssText = 'border: 2px dashed #ff9800; background: #fff3e0; color: #e65100; padding: 12px 16px; border-radius: 6px;';
  const title = document.createElement('strong');
  title.textContent = '📁 画像フォルダへのアクセスが必要です (' + count + '個の画像)';
  const text = document.createElement('p');
  text.textContent = '相対パス画像を表示するには、フォルダへのアクセス許可が必要です。';
  const button = document.createElement('button');
  button.id = GRANT_BUTTON_ID;
  button.className = 'grant-folder-access-btn';
  button.type = 'button';
  button.textContent = '📂 フォルダを選択して画像を表示';
  box.append(title, text, button);
  container.appendChild(box);
  return { container, button };
}

async function grantFromBanner(event, container) {
  event.preventDefault();
  event.stopImmediatePropagation();
  try {
    if (!(await Features.call('requestDirectoryAccess'))) return;
    container.remove();
    await refreshImages();
  } catch (err) {
    window.alert(Page.text('error.occurred', 'An error occurred: ') + Page.errorText(err));
  }
}

function showImageAccessWarning(images) {
  const pane = Page.element('previewPane') || document.getElementById('preview-pane');
  if (!pane || pane.querySelector(':scope > .' + BANNER_CLASS)) return;
  const { container, button } = buildBanner(images.length);
  pane.insertBefore(container, pane.firstChild);
  for (const img of images) img.style.display = 'none';
  button.addEventListener('click', (event) => grantFromBanner(event, container));
}

// ---- refresh -----------------------------------------------------------

// Renders again with force. The render's context holds the image stamps and
// the document folder, so a new stamp or a newly granted folder makes every
// block be processed anew and replaced, and each image loads again.
function refreshImages() {
  return Features.call('render', true);
}

// Sets the refresh stamp of a raw address to now and loads its images anew.
function reloadImage(raw) {
  window.assetCacheBusters[raw] = Date.now();
  return refreshImages();
}

// ---- link titles (host road) -------------------------------------------

async function titleLink(host, link, folder) {
  const href = link.getAttribute('data-original-href');
  if (!href || isWebAddress(href) || href.startsWith('#') || href.startsWith('mailto:')) return;
  try {
    link.title = await host.path.join(folder, decoded(href));
  } catch (err) {
    console.error('[Links] Could not resolve', href, err);
  }
}

async function processLinks(root) {
  const host = Page.host();
  if (!host || !root) return;
  let folder = null;
  try {
    folder = await hostBaseFolder(host, false);
  } catch (err) {
    console.error('[Links] The document folder is unknown:', err);
  }
  if (!folder) return;
  await Promise.all(Array.from(root.querySelectorAll('a[data-original-href]')).map((a) => titleLink(host, a, folder)));
}

Features.provide({ processImages, showImageAccessWarning, processLinks });
Features.extend('Render', { refreshImages, reloadImage, fileAddressToPath, isAbsolutePath, hostImagePath });
})();
