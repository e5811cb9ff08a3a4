// What a click on a link of the preview does, decided by the first rule that
// applies: an in-document anchor scrolls the preview; on the host road a web
// address opens in the system browser; a relative Markdown link opens that
// file in a window of its own; a local file opens with the system's default
// application on the host road (the host refuses programs) or through the
// granted folder on the browser road (shown as plain text, never as a page of
// this origin). A Markdown link to a section (`other.md#setup`) opens that
// file. Only web addresses, `mailto:` and local paths are followed: any other
// scheme (`javascript:`, `data:`, `vbscript:` ...) is refused with a toast, as
// is a link whose address the sanitiser removed. `attachPreviewEvents` sets
// `handlePreviewLinkClick` on every link after each render.

(function () {
'use strict';

const WEB = 'http';
const INVISIBLE_LEAD = /^[\s\u200B-\u200D\uFEFF]+/;
const URL_NOISE = /[\u0000-\u0020\u007F-\u009F\u200B-\u200D\uFEFF]/g;
const DRIVE = /^[a-z]:[\\/]/;
const SCHEME = /^([a-z][a-z0-9+.-]*):/;
const FOLLOWED_SCHEMES = ['http', 'https', 'mailto', 'file'];
const BLOB_LIFETIME_MS = 10000;

const toast = (message, kind) => Features.call('showToast', message, kind);

function decoded(text) {
  try {
    return decodeURIComponent(text);
  } catch (_) {
    return text;
  }
}

const XLINK = 'http://www.w3.org/1999/xlink';

function linkAddress(link) {
  return link.getAttribute('href') || link.getAttributeNS(XLINK, 'href') || link.getAttribute('data-original-href') || '';
}

// "other.md#setup" -> "other.md".
const withoutSection = (address) => address.replace(/#.*$/s, '');

function refuse(scheme) {
  const text = Page.text('toast.linkRefused', 'This link cannot be opened: ');
  // A link without address (the sanitiser took it away) names no scheme.
  toast(scheme ? text + scheme + ':' : text.replace(/[\s:：]+$/, ''), 'error');
}

function isWebLink(address) {
  return address.startsWith(WEB + '://') || address.startsWith(WEB + 's://');
}

// The address as the later rules test it: decoded, without leading blanks and
// invisible characters, trimmed, with a lower-case copy.
function cleanAddress(address) {
  const text = decoded(address).replace(INVISIBLE_LEAD, '').trim();
  const lower = text.toLowerCase();
  return { text, lower, localAbsolute: lower.startsWith('file://') || DRIVE.test(lower) };
}

// A scheme this preview never follows, as the engine would read it (blanks
// and control characters inside the scheme name do not hide it).
function refusedScheme(lower) {
  const compact = lower.replace(URL_NOISE, '');
  if (DRIVE.test(compact)) return null;
  const m = SCHEME.exec(compact);
  return m && !FOLLOWED_SCHEMES.includes(m[1]) ? m[1] : null;
}

function isOtherTarget(lower) {
  return !lower.startsWith(WEB) && !lower.startsWith('//') && !lower.startsWith('#') && !lower.startsWith('mailto:');
}

function scrollToAnchor(address) {
  const id = decoded(address.slice(1));
  const target = id ? document.getElementById(id) : null;
  const preview = Page.element('preview');
  if (target && (!preview || preview.contains(target))) Features.call('scrollToHeading', target);
}

// ---- host road -----------------------------------------------------------

function hostPathOf(address, localAbsolute) {
  let path = decoded(address);
  if (!localAbsolute) return path;
  path = path.replace(/^file:\/\/(localhost(?=\/))?/i, '');
  if (/^\/[a-z]:[\\/]/i.test(path)) path = path.slice(1);
  return decoded(path);
}

function openFailed(err) {
  toast('ファイルを開けませんでした: ' + Page.errorText(err), 'error');
}

async function shellOpen(host, path) {
  if (!host.shell || typeof host.shell.open !== 'function') throw new Error('shell open is not available');
  await host.shell.open(path);
}

async function openLocalOnHost(host, address, localAbsolute) {
  try {
    let path = hostPathOf(address, localAbsolute);
    const folder = AppState.fileDirectory;
    if (!localAbsolute && typeof folder === 'string' && folder) path = await host.path.resolve(folder, path);
    if (!host.core || typeof host.core.invoke !== 'function') {
      await shellOpen(host, path);
      return;
    }
    try {
      await host.core.invoke('open_local_file', { path });
    } catch (err) {
      console.warn('[Links] open_local_file failed, trying the shell:', err);
      await shellOpen(host, path);
    }
  } catch (err) {
    openFailed(err);
  }
}

// ---- browser road --------------------------------------------------------

async function browserFolder() {
  if (AppState.fileDirectory && typeof AppState.fileDirectory === 'object') return AppState.fileDirectory;
  if (typeof window.showDirectoryPicker !== 'function') {
    toast('お使いのブラウザはフォルダアクセスに対応していません。', 'warning');
    return null;
  }
  if (await Features.call('requestDirectoryAccess') && AppState.fileDirectory) return AppState.fileDirectory;
  toast('相対パスファイルを開くには、フォルダへのアクセス許可が必要です。', 'warning');
  return null;
}

async function openLocalInBrowser(address) {
  const path = decoded(address);
  try {
    const folder = await browserFolder();
    if (!folder) return;
    const handle = await Features.call('resolveRelativePath', folder, path);
    if (!handle) {
      toast('ファイルが見つかりません: ' + path, 'error');
      return;
    }
    // As plain text in a new tab: an HTML or SVG file never runs as a page of this origin.
    await Page.showLinkedFileAsText(await handle.getFile(), BLOB_LIFETIME_MS);
  } catch (err) {
    console.error('[Links] Opening the linked file failed:', err);
    toast('ファイルを開けませんでした。', 'error');
  }
}

// ---- the rules -------------------------------------------------------------

function handlePreviewLinkClick(event) {
  const link = event.currentTarget;
  const address = linkAddress(link);
  const host = Page.host();
  if (address.startsWith('#')) {
    event.preventDefault();
    scrollToAnchor(address);
    return;
  }
  if (host && isWebLink(address)) {
    event.preventDefault();
    shellOpen(host, address).catch(openFailed);
    return;
  }
  if (!address.trim()) {
    event.preventDefault();
    refuse(null);
    return;
  }
  const file = withoutSection(address);
  if (/\.(md|markdown)$/i.test(file) && !address.startsWith(WEB) && !address.startsWith('//')
      && Features.call('isRelativeMdLink', file)) {
    event.preventDefault();
    Features.call('openLinkedMarkdownFile', address);
    return;
  }
  const clean = cleanAddress(address);
  const scheme = refusedScheme(clean.lower);
  if (scheme) {
    event.preventDefault();
    refuse(scheme);
    return;
  }
  if (!host && clean.localAbsolute) {
    event.preventDefault();
    toast('【制限】ブラウザ版では絶対パス(file://)を開けません。相対パスに変更するかアプリ版をご利用ください。', 'error');
    return;
  }
  if (!isOtherTarget(clean.lower)) return; // web addresses and mailto: go their own way
  event.preventDefault();
  if (host) openLocalOnHost(host, address, clean.localAbsolute);
  else openLocalInBrowser(address);
}

Features.extend('Workspace', { handlePreviewLinkClick });
})();
