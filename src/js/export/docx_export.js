// The DOCX export, the Export menu's Word entry (`exportDOCX`): edits still
// open in the preview are taken into the source, the docx library is loaded
// on first use (`Features.library('docx')`), the editor's whole text is
// converted (docx_convert.js), packed and handed to the one save of an export
// (`Page.saveExport`: the host's save dialog and a write through the bridge,
// else the engine's save picker or a download). The progress dialog shows the
// step; every failure, a cancelled save among them, ends in the failure toast
// and the dialog closes in every case.

(function () {
'use strict';

const DOCX_MIME = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';
const FAILED_PLACEHOLDER = '${e.message}';

// The open document's file name with its Markdown or text extension replaced
// by ".docx"; "document.docx" without a file.
function docxFileName() {
  return Exports.exportFileName('docx');
}

function progressDialog() {
  const dialog = Page.element('dialogDocxProgress');
  const text = Page.element('docxProgressText');
  return {
    show(key, fallback) {
      if (text) text.textContent = Page.text(key, fallback);
    },
    open() {
      if (!dialog || dialog.open) return;
      try { dialog.showModal(); } catch (_) { dialog.setAttribute('open', ''); }
    },
    close() {
      if (!dialog) return;
      if (typeof dialog.close === 'function' && dialog.open) dialog.close();
      dialog.removeAttribute('open');
    },
  };
}

// Packs the document and saves it under `filename`; a cancelled save fails.
async function saveDocxFile(doc, filename, D) {
  const blob = await D.Packer.toBlob(doc);
  const saved = await Page.saveExport({ name: filename, mime: DOCX_MIME, data: blob });
  if (!saved) throw new Error(Page.text('error.docxSaveCancelled', '保存がキャンセルされました'));
}

function failureText(err) {
  const text = Page.text('error.docxFailed', 'DOCX出力に失敗しました: ' + FAILED_PLACEHOLDER);
  return text.split(FAILED_PLACEHOLDER).join(Page.errorText(err));
}

async function runExport() {
  const dialog = progressDialog();
  dialog.show('dialog.progressDocxWorking', '処理中...');
  dialog.open();
  try {
    let D;
    try {
      D = await Features.library('docx');
    } catch (_) {
      return; // the loader has shown why
    }
    await Page.takeOpenEdits();
    if (!Page.editorView()) throw new Error(Page.text('error.docxNoEditor', 'エディタインスタンスが見つかりません'));
    const text = Page.editorText();
    const filename = docxFileName();
    dialog.show('dialog.progressDocxParsing', 'Markdown を解析中...');
    const doc = Exports.convertMarkdownToDocx(text, D);
    dialog.show('dialog.progressDocxSaving', 'ファイルを保存中...');
    await saveDocxFile(doc, filename, D);
    Features.call('showToast', Page.text('toast.docxSaved', 'DOCX文書を保存しました'), 'success');
  } catch (err) {
    console.error('[DOCX] export failed:', err);
    Features.call('showToast', failureText(err), 'error');
  } finally {
    dialog.close();
  }
}

// One export at a time: a second choice while one runs joins it.
let running = null;

function exportDOCX() {
  if (!running) running = runExport().finally(() => { running = null; });
  return running;
}

Features.provide({ exportDOCX });
Features.extend('Exports', { saveDocxFile, docxFileName });
})();
