// Opens a Markdown file that the document links to by a relative path, in a
// window of its own. Host road: a new host window whose page starts on the
// file (page parameter `filepath`); the host checks the file first, and a
// refusal (missing, not UTF-8, not agreed to) is one toast in this window.
// Browser road: the file is read through the granted folder handle and handed
// to a new tab in session storage (`orvane_linkedFile`), which that tab takes
// on start (`fromLink=true`). A linked file that is no Markdown is shown as
// plain text, never as a page. A link to a section (`other.md#setup`) opens
// the file with the section as the new page's fragment, and that page goes
// to the heading once it has started (start-up step `Page.goToLinkedSection`).

(function () {
'use strict';

const { readFileAsText } = Page;
const resolveRelativePath = (folder, path) => Features.call('resolveRelativePath', folder, path);

const LINKED_FILE_KEY = 'orvane_linkedFile';
const README_LINKS = ['./README.md', 'README.md'];

function _lfToast(message, kind) {
  Features.call('showToast', message, kind);
}

const _lfHost = Page.host;

const _lfReason = Page.errorText;

function _lfDecode(link) {
  try {
    return decodeURIComponent(link);
  } catch (err) {
    console.error('[Link] The link does not decode:', link, err);
    return link;
  }
}

// "other.md#setup" -> { file: "other.md", section: "#setup" } (the section encoded for an address).
function _lfSplitSection(link) {
  const cut = link.indexOf('#');
  if (cut < 0) return { file: link, section: '' };
  const name = _lfDecode(link.slice(cut + 1));
  return { file: link.slice(0, cut), section: name ? '#' + encodeURIComponent(name) : '' };
}

// ---- host road -------------------------------------------------------------

async function _lfHostBaseFolder(host) {
  if (typeof AppState.fileDirectory === 'string' && AppState.fileDirectory) return AppState.fileDirectory;
  if (!AppState.fileFullPath) return null;
  const folder = await host.path.dirname(AppState.fileFullPath);
  AppState.fileDirectory = folder;
  return folder;
}

function _lfOpenFailed(err) {
  console.error('[Link] Opening the linked file failed:', err);
  _lfToast(Page.text('error.fileOpenFailedMsg', 'Could not open file: ') + _lfReason(err), 'error');
}

async function _lfOpenOnHost(host, relativePath) {
  const HostWindow = host.webviewWindow && host.webviewWindow.HostWindow;
  if (typeof HostWindow !== 'function') {
    console.error('[Link] The bridge offers no window class.');
    window.alert(Page.text('alert.noNewWindowFeature', 'Opening a new window is not available in this environment.'));
    return;
  }
  try {
    const folder = await _lfHostBaseFolder(host);
    if (!folder) {
      window.alert(Page.text('alert.sampleLinkWarning', 'Links from the sample page only work after opening a real file.'));
      return;
    }
    const { file, section } = _lfSplitSection(relativePath);
    const path = await host.path.join(folder, _lfDecode(file).replace(/\\/g, '/'));
    const win = new HostWindow('editor-' + Date.now(), {
      url: 'index.html?filepath=' + encodeURIComponent(path) + section, title: 'Orvane', width: 1200, height: 800,
    });
    if (win && typeof win.once === 'function') win.once('host://error', (event) => _lfOpenFailed(event && event.payload));
  } catch (err) {
    _lfOpenFailed(err);
  }
}

// ---- browser road ----------------------------------------------------------

function _lfHandOff(fileName, content, section = '') {
  sessionStorage.setItem(LINKED_FILE_KEY, JSON.stringify({ fileName, content, timestamp: Date.now() }));
  window.open('index.html?fromLink=true' + section, '_blank');
}

// A file that is no Markdown: its bytes as plain text in a new tab, so that
// an HTML or SVG file can never run as a page of this origin.
// `lifetimeMs`: how long the temporary address stays valid.
async function showLinkedFileAsText(file, lifetimeMs = 60000) {
  const blob = new Blob([await file.arrayBuffer()], { type: 'text/plain;charset=utf-8' });
  const address = URL.createObjectURL(blob);
  window.open(address, '_blank', 'noopener');
  setTimeout(() => URL.revokeObjectURL(address), lifetimeMs);
}

async function _lfFolder(deniedKey, deniedText, askKey, askText) {
  if (AppState.fileDirectory && typeof AppState.fileDirectory === 'object') return AppState.fileDirectory;
  if (askKey) _lfToast(Page.text(askKey, askText), 'info');
  if (await Features.call('requestDirectoryAccess') && AppState.fileDirectory) return AppState.fileDirectory;
  _lfToast(Page.text(deniedKey, deniedText), deniedKey.startsWith('error.') ? 'error' : 'warning');
  return null;
}

async function _lfOpenReadme() {
  const folder = await _lfFolder('error.dirAccessDenied', 'Directory access denied');
  if (!folder) return;
  const handle = await resolveRelativePath(folder, 'README.md');
  if (!handle) {
    _lfToast(Page.text('error.readmeNotFoundInFolder', 'README.md not found in the selected folder'), 'error');
    return;
  }
  try {
    _lfToast(Page.text('toast.readingReadme', 'Reading README.md...'), 'info');
    _lfHandOff('README.md', await readFileAsText(await handle.getFile()));
    _lfToast(Page.text('toast.readmeOpenedNewWin', 'Opened README.md in a new window'), 'success');
  } catch (err) {
    console.error('[Link] Reading README.md failed:', err);
    _lfToast(Page.text('error.readmeReadFailed', 'Failed to read README.md'), 'error');
  }
}

async function _lfOpenInBrowser(relativePath) {
  const { file: linked, section } = _lfSplitSection(relativePath);
  const link = _lfDecode(linked);
  if (README_LINKS.includes(link)) {
    await _lfOpenReadme();
    return;
  }
  const folder = await _lfFolder('toast.linkOpenFailedNoFolder', 'Could not open link because no folder was selected',
    'toast.reqBaseFolderForLink', 'Please select a base folder to open the link');
  if (!folder) return;
  try {
    _lfToast(Page.text('toast.readingFileWait', 'Reading file: ') + link, 'info');
    const handle = await resolveRelativePath(folder, link);
    if (!handle) {
      _lfToast(Page.text('error.fileNotFoundSys', 'File not found: ') + link, 'error');
      return;
    }
    const file = await handle.getFile();
    if (!Features.call('isRelativeMdLink', file.name)) {
      await showLinkedFileAsText(file);
      return;
    }
    let text;
    try {
      text = Page.decodeUtf8Text(new Uint8Array(await file.arrayBuffer()), file.name);
    } catch (err) {
      if (!Page.isNotUtf8TextError(err)) throw err;
      _lfToast(Page.notUtf8TextMessage(file.name), 'error');
      return;
    }
    _lfHandOff(file.name, text, section);
    _lfToast(Page.text('toast.fileOpenedNewWin', 'Opened ${file.name} in a new window').replace('${file.name}', () => file.name), 'success');
  } catch (err) {
    console.error('[Link] Opening the linked file failed:', err);
    _lfToast(Page.text('error.fileOpenFailedMsg', 'Could not open file: ') + _lfReason(err), 'error');
  }
}

async function openLinkedMarkdownFile(relativePath) {
  const host = _lfHost();
  if (host) return _lfOpenOnHost(host, relativePath);
  return _lfOpenInBrowser(relativePath);
}

// ---- the opened page -------------------------------------------------------

// After start-up: the section the opening link named (the page's fragment), when
// the document has a heading of that id. The first render may still be on its
// way when start-up ends, so the heading is looked up once it has finished.
async function goToLinkedSection() {
  const id = _lfDecode(location.hash.slice(1));
  if (!id) return;
  await Features.call('render');
  const target = document.getElementById(id);
  const preview = Page.element('preview');
  if (target && preview && preview.contains(target)) Features.call('scrollToHeading', target, { instant: true });
}

Features.provide({ openLinkedMarkdownFile });
Features.extend('Page', { showLinkedFileAsText, goToLinkedSection });
})();
