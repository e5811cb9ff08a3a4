// The file commands' reports: their message texts (with the texts used where
// the message tables are not loaded or lack the key), the toast they show, and
// how they read a failure: the user's cancel of a picker or dialog, and the
// failure's reason for a message. The file commands (document_load.js,
// document_open.js, document_save.js, page_window.js) take these from `Page`.

(function () {
'use strict';

// Texts used where the message tables are not loaded (or lack the key).
const IO_FALLBACK_TEXTS = {
  'toast.fileTooLarge': 'ファイルが大きすぎます (>10MB)',
  'toast.fileReadError': 'Failed to read file',
  'toast.fileOpened': 'ファイルを開きました',
  'toast.fileOpenedWithFile': 'File opened: ${fileName}',
  'toast.fileOpenFailed': 'Could not open file',
  'toast.fileOpenError': 'Could not open file',
  'toast.newFile': '新規ドキュメントを作成しました',
  'toast.saved': '保存しました',
  'toast.savedAs': 'Saved as new file',
  'toast.saveFailed': 'Save failed',
  'error.svgBlockNotFound': 'SVG code block not found. Save cancelled.',
  'error.svgSaveFailed': 'Failed to save SVG',
  'alert.newWindowApiMissing': 'API to open a new window not found.',
};

function _ioText(key) {
  return Page.text(key, IO_FALLBACK_TEXTS[key] !== undefined ? IO_FALLBACK_TEXTS[key] : key);
}

function _ioToast(message, kind = 'success') {
  Features.call('showToast', message, kind);
}

function _ioIsAbort(err) {
  return !!err && (err.name === 'AbortError' || /user cancell?ed/i.test(String(err.message || err)));
}

function _ioReason(err) {
  if (err === undefined || err === null) return '';
  return typeof err === 'string' ? err : (err.message || String(err));
}

Features.extend('Page', { fileMessage: _ioText, fileToast: _ioToast, isUserCancel: _ioIsAbort, failureReason: _ioReason });
})();
