// Page start-up, the last script of the page. Its content-loaded handler
// `init` sets up every module in a fixed order (a module that is not on the
// page is skipped) and then opens the first document through exactly one start
// road: the document embedded in a self-contained page, else the host roads
// (`initHost`, bridge window.__HOST__ present), else the browser roads
// (`initBrowser`). Page parameters come from the address; the host roads also
// read the launch path and the reload key `lastOpenedFilePath`.

(function () {
'use strict';

  const MAX_DOCUMENT_BYTES = 10 * 1024 * 1024;
  const NEW_DRAWING_NAME = 'new_diagram.svg';
  const REMOTE_FALLBACK_NAME = 'remote_file.md';
  const LINKED_FILE_KEY = 'orvane_linkedFile';
  const LINKED_FILE_MAX_AGE_MS = 10000;

  // ---- small helpers -------------------------------------------------------

  const hasFn = Features.has;

  // Calls a page feature when it is on the page; absent means "skip".
  const callIfPresent = Features.call;

  function toast(message, kind) {
    Features.call('showToast', message, kind);
  }

  const errorText = Page.errorText;

  function pageParams() {
    return new URLSearchParams(window.location.search);
  }

  // The first non-empty parameter of the given names. URLSearchParams has
  // already decoded the value once; it is used as it is, never decoded again
  // (a file literally named "a%20b.md" must stay that name).
  function firstParam(params, names) {
    for (const name of names) {
      const value = params.get(name);
      if (value) return value;
    }
    return '';
  }

  const isWebAddress = (text) => Page.isWebAddress(text, { scheme: true });

  function upgradeToSecure(address) {
    if (window.location.protocol === 'https:' && /^http:\/\//i.test(address)) return 'https://' + address.slice(7);
    return address;
  }

  // The file name of an address: the text after its last "/", a query
  // included ("a.md?raw=1" stays that name), percent-escapes of the address
  // itself decoded once; the fallback name when that text is empty.
  function fileNameFromAddress(address) {
    const segment = address.slice(address.lastIndexOf('/') + 1);
    if (!segment) return REMOTE_FALLBACK_NAME;
    try { return decodeURIComponent(segment); } catch (e) { return segment; }
  }

  function isSvgName(name) {
    return /\.svg$/i.test(name || '');
  }

  async function toDrawingBlock(svgText) {
    if (hasFn('formatSVGAsCodeBlock')) return Features.call('formatSVGAsCodeBlock', svgText);
    return '```svg\n' + String(svgText).replace(/\r?\n$/, '') + '\n```';
  }

  function emptyDrawingText() {
    const w = (AppState.config && AppState.config.previewWidth) || 820;
    return '```svg\n<svg width="' + w + '" height="600" viewBox="0 0 ' + w + ' 600" xmlns="http://www.w3.org/2000/svg"></svg>\n```';
  }

  // A fetched document is decoded strictly: bytes that are not UTF-8 refuse
  // it (decodeUtf8Text of the document commands), so no U+FFFD stands in.
  async function fetchText(address) {
    const response = await fetch(address);
    if (!response.ok) throw new Error('HTTP ' + response.status + (response.statusText ? ' ' + response.statusText : ''));
    // A page without the document commands reads it as the engine decodes it.
    if (!Page.decodeUtf8Text) return response.text();
    return Page.decodeUtf8Text(await response.arrayBuffer(), fileNameFromAddress(address));
  }

  // The message of a failed read: a file that is not UTF-8 text gets the
  // refusal of the document commands, naming the file.
  function readFailureText(err, name) {
    if (Page.isNotUtf8TextError && Page.isNotUtf8TextError(err)) return Page.notUtf8TextMessage(name);
    return t('toast.fileReadError') + ': ' + errorText(err);
  }

  async function renderNow() {
    if (hasFn('render')) await Features.call('render');
  }

  function applyPreviewOnly(store) {
    AppState.viewMode = 'preview-only';
    callIfPresent('applyViewMode');
    if (store) callIfPresent('saveSettings');
  }

  function enterSvgMode() {
    AppState.isSvgMode = true;
    callIfPresent('updateTitle');
    callIfPresent('applyUIModeRestrictions');
  }

  // Puts a text into the editor as one undoable edit (the document counts as
  // modified), or into the state alone while no source editor is on the page.
  function putEditorText(text) {
    if (hasFn('setEditorText')) Features.call('setEditorText', text);
    else AppState.text = text;
  }

  // ---- loading a document --------------------------------------------------

  const DOCUMENT_FIELDS = ['text', 'filePath', 'fileFullPath', 'fileDirectory', 'fileHandle', 'isModified', 'documentId', 'isSvgMode'];

  function snapshotDocument() {
    const snap = {};
    for (const f of DOCUMENT_FIELDS) snap[f] = { present: Object.prototype.hasOwnProperty.call(AppState, f), value: AppState[f] };
    return snap;
  }

  function restoreDocument(snap) {
    for (const f of DOCUMENT_FIELDS) {
      if (snap[f].present) AppState[f] = snap[f].value;
      else delete AppState[f];
    }
  }

  // Without the document module: the least of a load (fresh editor state, new
  // document id, reload key) so that the start roads work at every stage.
  async function loadTextDocument(name, text) {
    if (new TextEncoder().encode(text).length > MAX_DOCUMENT_BYTES) {
      toast(t('toast.fileTooLarge'), 'error');
      return false;
    }
    if (hasFn('resetEditor')) Features.call('resetEditor', text);
    AppState.text = text;
    AppState.filePath = name;
    AppState.fileHandle = null;
    AppState.isModified = false;
    AppState.documentId = Page.newDocumentId();
    if (AppState.fileFullPath) {
      try { sessionStorage.setItem('lastOpenedFilePath', AppState.fileFullPath); } catch (e) { /* storage off */ }
    }
    await renderNow();
    return true;
  }

  // A file the host would not read as text: loadFile gets it as a file whose
  // reading fails with the host's reason, and refuses it there.
  function unreadableFile(name, reason) {
    return { name, size: 0, text: () => Promise.reject(reason) };
  }

  // Sets the path fields (and SVG mode for a drawing), then loads. A load that
  // is refused (too large, not UTF-8, unreadable) draws no new document id;
  // the fields then go back to what they were, SVG mode included, so nothing
  // stays bound to the refused file.
  async function openDocument({ name, text, directory, fullPath, svg, unreadable }) {
    const before = snapshotDocument();
    AppState.fileDirectory = directory;
    AppState.filePath = name;
    if (fullPath !== undefined) AppState.fileFullPath = fullPath;
    if (svg) AppState.isSvgMode = true;
    let result;
    if (unreadable !== undefined) {
      result = hasFn('loadFile') ? await Features.call('loadFile', unreadableFile(name, unreadable), null) : false;
      if (!hasFn('loadFile')) toast(readFailureText(unreadable, name), 'error');
    } else if (hasFn('loadFile')) {
      result = await Features.call('loadFile', new File([text], name, { type: isSvgName(name) ? 'image/svg+xml' : 'text/markdown' }), null);
    } else {
      result = await loadTextDocument(name, text);
    }
    const loaded = result !== false && AppState.documentId !== before.documentId.value;
    if (!loaded) {
      restoreDocument(before);
      callIfPresent('updateTitle');
    }
    return loaded;
  }

  // Reads a host file as text. A file the host refuses as not UTF-8 text comes
  // back as `unreadable` (the reason), for loadFile to refuse with its message.
  async function readHostFile(host, path) {
    let text;
    let unreadable;
    try {
      text = await host.fs.readTextFile(path);
    } catch (e) {
      if (!(Page.isNotUtf8TextError && Page.isNotUtf8TextError(e))) throw e;
      unreadable = e;
    }
    const name = await host.path.basename(path);
    const directory = await host.path.dirname(path);
    return { name, text, directory, fullPath: path, unreadable };
  }

  // ---- the sample document -------------------------------------------------

  async function loadSampleContent() {
    const sample = Features.get('DEFAULT_CONTENT');
    const text = typeof sample === 'string' ? sample : t('app.welcomeText');
    if (hasFn('resetEditor')) Features.call('resetEditor', text);
    AppState.text = text;
    await renderNow();
  }

  // ---- diagram error boxes -------------------------------------------------

  function isMermaidErrorCandidate(el) {
    const id = el.id || '';
    const text = el.textContent || '';
    return id.startsWith('dmermaid-') ||
      el.classList.contains('error-icon') ||
      el.classList.contains('mermaid-error-display') ||
      text.includes('Syntax error in text');
  }

  function isMermaidErrorBox(el) {
    if ((el.textContent || '').includes('Syntax error')) return true;
    return !!el.querySelector('svg[aria-roledescription="error"]');
  }

  function hideAndRemove(el) {
    el.style.display = 'none';
    el.style.position = 'absolute';
    el.style.width = '0';
    el.style.height = '0';
    if (el.parentNode) el.parentNode.removeChild(el);
  }

  function setupMermaidErrorSuppression() {
    if (!document.body || typeof MutationObserver === 'undefined') return;
    const observer = new MutationObserver((mutations) => {
      for (const m of mutations) {
        for (const node of m.addedNodes) {
          if (node.nodeType === 1 && isMermaidErrorCandidate(node) && isMermaidErrorBox(node)) hideAndRemove(node);
        }
      }
    });
    observer.observe(document.body, { childList: true, subtree: true });
  }

  // ---- self-contained page -------------------------------------------------

  // The export stores the Base64 of the percent-encoded document. Any decoding
  // failure leaves the page to the normal start roads.
  function decodeEmbedded(encoded) {
    const binary = atob(encoded.replace(/\s+/g, ''));
    return decodeURIComponent(binary);
  }

  async function checkEmbeddedMarkdown() {
    const el = document.getElementById('embedded-markdown');
    const encoded = el ? el.textContent.trim() : '';
    if (!encoded) return false;
    let text;
    try {
      text = decodeEmbedded(encoded);
    } catch (e) {
      console.warn('[Init] embedded document could not be decoded, starting normally:', errorText(e));
      return false;
    }
    putEditorText(text);
    AppState.viewMode = 'preview-only';
    callIfPresent('applyViewMode');
    callIfPresent('updateTitle');
    await renderNow();
    UndoRedoManager.updateButtons();
    return true;
  }

  // ---- host roads ----------------------------------------------------------

  async function readHostDocument(host, value) {
    if (isWebAddress(value)) {
      toast(t('app.loadingRemoteFile'), 'info');
      const text = await fetchText(upgradeToSecure(value));
      return { name: fileNameFromAddress(value), text, directory: '' };
    }
    return readHostFile(host, value);
  }

  async function hostParameterRoad(host, value) {
    try {
      const doc = await readHostDocument(host, value);
      const read = doc.text;
      const svg = isSvgName(doc.name) && doc.unreadable === undefined;
      if (svg) doc.text = await toDrawingBlock(doc.text);
      // A refused file (reported by the load) changes no stored setting.
      if (!(await openDocument({ ...doc, svg }))) return;
      if (doc.fullPath) await Features.call('Page.noteHostFileRead', host, doc.fullPath, read);
      applyPreviewOnly(true);
      if (svg) enterSvgMode();
    } catch (e) {
      console.error('[Init] could not open the page parameter file:', e);
      toast(readFailureText(e, fileNameFromAddress(value)), 'error');
    }
  }

  // Which launch file could not be opened and why (the host's reason without
  // its own "cannot read <path>: " lead, the path being named already).
  function launchFailureText(path, err) {
    const lead = `cannot read ${path}: `;
    let reason = errorText(err);
    if (reason.startsWith(lead)) reason = reason.slice(lead.length);
    return Page.text('toast.launchFileUnreadable', 'Could not open {{path}}: {{reason}}', { path, reason });
  }

  async function launchPath(host) {
    try {
      return await host.core.invoke('get_launch_path', {});
    } catch (e) {
      console.warn('[Init] get_launch_path failed:', errorText(e));
      return null;
    }
  }

  // SVG mode is on while the drawing loads; the title and the interface
  // follow it once the load is taken (a refused load turns it off again).
  async function hostPathRoad(host, path, { svgAware }) {
    const doc = await readHostFile(host, path);
    const read = doc.text;
    const svg = svgAware && isSvgName(doc.name) && doc.unreadable === undefined;
    if (svg) doc.text = await toDrawingBlock(doc.text);
    const loaded = await openDocument({ ...doc, svg });
    if (loaded) await Features.call('Page.noteHostFileRead', host, path, read);
    if (loaded && svg) enterSvgMode();
    return loaded;
  }

  async function newDrawingRoad() {
    AppState.viewMode = 'preview-only';
    await openDocument({ name: NEW_DRAWING_NAME, text: emptyDrawingText(), directory: AppState.fileDirectory, svg: true });
    callIfPresent('applyViewMode');
    callIfPresent('updateTitle');
    callIfPresent('applyUIModeRestrictions');
  }

  async function reloadRestoreRoad(host) {
    let path = null;
    try { path = sessionStorage.getItem('lastOpenedFilePath'); } catch (e) { path = null; }
    if (!path) return false;
    try {
      if (!(await host.fs.exists(path))) return false;
      return await hostPathRoad(host, path, { svgAware: false });
    } catch (e) {
      console.warn('[Init] reload restore failed:', errorText(e));
      return false;
    }
  }

  async function subscribeDrops(host) {
    const listen = host.event.listen;
    const onDrop = (event) => { Features.call('handleDrop', event); };
    await listen('host://file-drop', onDrop);
    await listen('host://drag-drop', onDrop);
  }

  async function ensureDocumentFolder(host) {
    if (AppState.fileDirectory) return;
    try {
      AppState.fileDirectory = await host.path.documentDir();
    } catch (e) {
      console.warn('[Init] documents folder unavailable:', errorText(e));
    }
  }

  async function hostStartRoads(host, params) {
    const fileParam = firstParam(params, ['filepath', 'file', 'url']);
    if (fileParam) return hostParameterRoad(host, fileParam);

    const launch = await launchPath(host);
    if (launch) {
      try {
        if (await hostPathRoad(host, launch, { svgAware: true })) return;
      } catch (e) {
        console.warn('[Init] launch path could not be opened:', errorText(e));
        await loadSampleContent();
        toast(launchFailureText(launch, e), 'error');
        return;
      }
      return loadSampleContent();
    }

    if (params.get('mode') === 'svg') {
      try {
        return await newDrawingRoad();
      } catch (e) {
        console.warn('[Init] new drawing failed:', errorText(e));
        return loadSampleContent();
      }
    }

    if (await reloadRestoreRoad(host)) return;
    return loadSampleContent();
  }

  async function initHost() {
    const host = window.__HOST__;
    AppState.host = host;
    try {
      if (!host.core || typeof host.core.invoke !== 'function') throw new Error('bridge without core.invoke');
      await subscribeDrops(host);
      await hostStartRoads(host, pageParams());
    } catch (e) {
      console.error('[Init] host start-up failed:', e);
      alert(t('app.hostInitError') + ':\n' + errorText(e));
      await loadSampleContent();
    }
    await ensureDocumentFolder(host);
  }

  // ---- browser roads -------------------------------------------------------

  async function transferredDrawing(params) {
    const key = params.get('transfer');
    if (!key) return null;
    let value = null;
    try { value = sessionStorage.getItem(key); } catch (e) { value = null; }
    if (!value || !value.startsWith('data:image/')) {
      console.warn('[Init] transfer item missing or not an image:', key);
      return null;
    }
    sessionStorage.removeItem(key);
    return fetchText(value);
  }

  function folderOfAddress(address) {
    const cut = Math.max(address.lastIndexOf('/'), address.lastIndexOf('\\'));
    return cut >= 0 ? address.slice(0, cut) : '';
  }

  async function browserParameterRoad(params, value) {
    toast(t('app.loadingFile'), 'info');
    try {
      const address = upgradeToSecure(value);
      const transferred = await transferredDrawing(params);
      const name = fileNameFromAddress(address);
      let text = transferred !== null ? transferred : await fetchText(address);
      const svg = isSvgName(name) || params.get('mode') === 'svg';
      if (isSvgName(name)) text = await toDrawingBlock(text);
      putEditorText(text);
      AppState.filePath = name;
      if (!isWebAddress(address) && !/^data:/i.test(address)) {
        AppState.fileFullPath = address;
        AppState.fileDirectory = folderOfAddress(address);
      }
      applyPreviewOnly(true);
      if (svg) enterSvgMode();
      await renderNow();
    } catch (e) {
      console.error('[Init] could not open the page parameter file:', e);
      toast(readFailureText(e, fileNameFromAddress(upgradeToSecure(value))), 'error');
    }
  }

  async function browserNewDrawingRoad() {
    try {
      putEditorText(emptyDrawingText());
      AppState.filePath = NEW_DRAWING_NAME;
      applyPreviewOnly(false);
      enterSvgMode();
      await renderNow();
    } catch (e) {
      console.warn('[Init] new drawing failed:', errorText(e));
    }
  }

  async function checkLinkedFile() {
    if (pageParams().get('fromLink') !== 'true') return false;
    let raw = null;
    try { raw = sessionStorage.getItem(LINKED_FILE_KEY); } catch (e) { raw = null; }
    if (!raw) return false;
    let record;
    try {
      record = JSON.parse(raw);
    } catch (e) {
      console.warn('[Init] linked-file record does not parse:', errorText(e));
      return false;
    }
    if (!record || !(Date.now() - Number(record.timestamp) < LINKED_FILE_MAX_AGE_MS)) return false;
    putEditorText(String(record.content || ''));
    AppState.filePath = record.fileName || null;
    sessionStorage.removeItem(LINKED_FILE_KEY);
    await renderNow();
    return true;
  }

  // Closing the tab (or reloading it) with unsaved changes asks first; the
  // host asks through its own window close instead.
  let tabCloseGuarded = false;
  function guardTabClose() {
    if (tabCloseGuarded) return;
    tabCloseGuarded = true;
    window.addEventListener('beforeunload', (event) => {
      if (!(Page.hasUnsavedWork ? Page.hasUnsavedWork() : AppState.isModified)) return;
      event.preventDefault();
      event.returnValue = '';
    });
  }

  async function initBrowser() {
    guardTabClose();
    const params = pageParams();
    const fileParam = firstParam(params, ['file', 'url', 'filepath']);
    if (fileParam) await browserParameterRoad(params, fileParam);
    else if (params.get('mode') === 'svg') await browserNewDrawingRoad();
    else if (!(await checkLinkedFile())) await loadSampleContent();
    callIfPresent('updateTitle');
    UndoRedoManager.updateButtons();
  }

  // ---- init ----------------------------------------------------------------

  // The set-up steps of start-up, in order; each feature fills its entry (or
  // publishes the global of that name). An absent step is skipped.
  Steps.declare('init.bind', ['initEditor', 'bindToolbarEvents', 'bindDragDrop', 'bindShortcuts',
    'bindSearchDialogEvents', 'bindScrollSync', 'bindResize', 'bindSidebarResize', 'bindPreviewMouseMove']);
  Steps.declare('init.features', ['PreviewInlineEdit.init', 'MathInlineEditor.init', 'initContextMenu',
    'AnnotationLayer.init', 'CollabManager.init', 'CollabUI.bindEvents']);
  // Run once the first document is in place.
  Steps.declare('init.done', ['Page.goToLinkedSection']);

  // `shown()` is called once the first document is in place (its diagrams may
  // still be drawn: they follow right after); the start-up then completes.
  // Performance marks name the phases: init, first-document, complete.
  async function init(shown = () => {}) {
    mark('init');
    Features.call('Render.holdDiagrams');
    try {
      await startUp();
    } finally {
      mark('first-document');
      shown();
      try {
        await Features.call('Render.nextFrame'); // the first document shown first
        await Features.call('Render.drawHeldDiagrams');
      } catch (e) {
        console.error('[Init] the diagrams of the first document could not be drawn:', e);
      }
      mark('complete');
    }
  }

  function mark(phase) {
    try { performance.mark('startup:' + phase); } catch (e) { /* no marks here */ }
  }

  async function startUp() {
    try {
      await I18n.init();
      callIfPresent('applyTranslations');
      bindGlobalDOMElements();
      callIfPresent('setupMarkdownIt');
      setupMermaidErrorSuppression();
      callIfPresent('loadSettings');
      callIfPresent('loadFoldState');
      Steps.run('init.bind');
      Steps.run('init.features');

      if (await checkEmbeddedMarkdown()) return;
      if (window.__HOST__) await initHost();
      else await initBrowser();

      callIfPresent('updateTitle');
      UndoRedoManager.updateButtons();
      Steps.run('init.done');
      console.log('[Init] start-up finished');
    } catch (e) {
      console.error('[Init] start-up failed:', e);
      alert(t('app.hostInitError') + ':\n' + errorText(e));
    }
  }

  // The page-wide entry points of start-up.
  Features.provide({
    init,
    checkEmbeddedMarkdown,
    initHost,
    initBrowser,
    checkLinkedFile,
    loadSampleContent,
    setupMermaidErrorSuppression,
  });

  // Start-up completes later; the promises let a test driver or a later
  // feature wait for the first document to be shown, and for the start-up to
  // be complete (the first document's diagrams drawn too).
  document.addEventListener('DOMContentLoaded', () => {
    let shown;
    window._firstDocumentPromise = new Promise((resolve) => { shown = resolve; });
    window._startupPromise = init(shown);
  });
})();
