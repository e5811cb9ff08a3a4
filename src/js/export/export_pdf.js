// The PDF export, the Export menu's A4 entries (`exportPDFAsImage(orientation)`,
// `exportPDF()` with the default orientation): every A4 sheet is one JPEG
// picture of a page of the preview. The file is chosen first, while the
// user's click still counts (`Page.chooseExportTarget`: the host's save dialog
// on the host road, else the engine's save picker, else a download at the
// end); the live preview is held in printing mode (export_pdf_preview.js),
// copied with its drawings as raster pictures (export_pdf_raster.js) and cut
// by the page splitter with the page geometry of the page-break markers; each
// page is captured (export_pdf_capture.js) and placed on the sheets (jsPDF),
// a page taller than a sheet going on over as many sheets as it needs. The progress
// dialog can cancel between pages: nothing is written then and the preview
// is given back as it was, as after any other end.

(function () {
'use strict';

const { pageGeometry, preparedCopy } = Features.lazy('Pages', ['pageGeometry', 'preparedCopy']);
const { holdPreview, rasterDrawing, exportFileName, captureContainer, capturePage } = Features.lazy('Exports',
  ['holdPreview', 'rasterDrawing', 'exportFileName', 'captureContainer', 'capturePage']);

const PDF_MIME = 'application/pdf';
const JPEG_QUALITY = 0.8;
const LAYOUT_WAIT_MS = 500;
const PAINT_WAIT_MS = 50;
const FOOTER_FONT_SIZE = 10;
const FOOTER_GREY = 100;
// A capture this many capture pixels taller than a sheet still fits on it
// (rounding of the capture), anything taller goes on over further sheets.
const SHEET_SLACK_PX = 4;
const CANCELLED = 'PDF export cancelled by user';
const REMOVED = '.dummy-height-block, .table-row-resizer, .table-col-resizer, .column-resize-handle, .row-resize-handle';
const HIDDEN = '.mermaid-edit-overlay';

// The one cancel flag of the page, cleared at the start of every export.
let cancelRequested = false;
let status = 'Initializing';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const twoFrames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const painted = async () => { await twoFrames(); await pause(PAINT_WAIT_MS); };

function progressDialog() {
  const dialog = Page.element('dialogProgress');
  const bar = Page.element('pdfProgressBar');
  const text = Page.element('pdfProgressText');
  const cancel = Page.element('btnCancelPDF');
  const set = (percent) => {
    if (bar) bar.style.width = percent + '%';
    if (text) text.textContent = percent + '%';
  };
  return {
    shown: !!dialog,
    async open() {
      if (!dialog) {
        Features.call('showToast', Page.text('toast.pdfGenerating', 'PDFを作成中...'), 'info');
        return;
      }
      set(0);
      if (cancel) {
        cancel.disabled = false;
        cancel.textContent = Page.text('pdf.cancelButton', 'キャンセル');
      }
      if (!dialog.open) {
        try { dialog.showModal(); } catch (_) { dialog.setAttribute('open', ''); }
      }
      await painted();
    },
    async show(percent) {
      if (!dialog) return;
      set(percent);
      await painted();
    },
    set,
    close() {
      if (!dialog) return;
      if (typeof dialog.close === 'function' && dialog.open) dialog.close();
      dialog.removeAttribute('open');
    },
  };
}

function requestCancel() {
  cancelRequested = true;
  const cancel = Page.element('btnCancelPDF');
  if (cancel) {
    cancel.textContent = Page.text('pdf.cancellingButton', 'キャンセル中...');
    cancel.disabled = true;
  }
}

function checkCancelled() {
  if (!cancelRequested) return;
  status = 'Cancelled by user';
  throw new Error(CANCELLED);
}

// Where each drawing of the preview stands from its holder's content edge
// (layout pixels), so that its picture stands there too.
function drawingLefts(svgs, preview) {
  const scale = Page.previewScale(preview) || 1;
  return svgs.map((svg) => {
    const holder = svg.parentElement;
    if (!holder) return null;
    const style = getComputedStyle(holder);
    const left = (svg.getBoundingClientRect().left - holder.getBoundingClientRect().left) / scale
      - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.borderLeftWidth) || 0);
    return Number.isFinite(left) ? Math.max(0, Math.round(left)) : null;
  });
}

function bandOf(canvas, top, height) {
  if (top === 0 && height === canvas.height) return canvas;
  const band = document.createElement('canvas');
  band.width = canvas.width;
  band.height = height;
  const ctx = band.getContext('2d');
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, band.width, band.height);
  ctx.drawImage(canvas, 0, top, canvas.width, height, 0, 0, canvas.width, height);
  return band;
}

// The capture on as many sheets as its height needs: one sheet's band is the
// content area's height at the capture's scale.
function addCapture(pdf, canvas, geometry, sheets, footer) {
  const { contentWidthPt, contentHeightPt, marginsPt, sheetWidthPt, sheetHeightPt } = geometry;
  const sheetPx = Math.floor(canvas.width * contentHeightPt / contentWidthPt);
  const count = Math.max(1, Math.ceil((canvas.height - SHEET_SLACK_PX) / sheetPx));
  for (let i = 0; i < count; i++) {
    const top = i * sheetPx;
    const height = i === count - 1 ? canvas.height - top : sheetPx;
    const picture = bandOf(canvas, top, height).toDataURL('image/jpeg', JPEG_QUALITY);
    if (sheets.count > 0) pdf.addPage();
    sheets.count++;
    pdf.addImage(picture, 'JPEG', marginsPt.left, marginsPt.top, contentWidthPt, height / canvas.width * contentWidthPt);
    if (footer) {
      pdf.setFontSize(FOOTER_FONT_SIZE);
      pdf.setTextColor(FOOTER_GREY);
      pdf.text(String(pdf.getNumberOfPages()), sheetWidthPt - marginsPt.right, sheetHeightPt - marginsPt.bottom / 2,
        { align: 'right' });
    }
  }
}

async function makePdf(libs, preview, orientation, dialog) {
  const config = AppState.config || {};
  const widthPx = config.previewWidth > 0 ? config.previewWidth : (preview.offsetWidth || Features.value('Pages.FALLBACK_WIDTH_PX') || 820);
  const hold = holdPreview(preview, { ruleBreaks: !!config.pageBreakOnHr });
  let box = null;
  try {
    await pause(LAYOUT_WAIT_MS);
    const pdf = new libs.jsPDF({ unit: 'pt', format: 'a4', orientation });
    const geometry = pageGeometry({ orientation, margins: config.pdfMargins, previewWidth: widthPx });
    await hold.stamp();
    checkCancelled();
    status = 'Converting SVGs to PNG...';
    const lives = Array.from(preview.querySelectorAll('svg'));
    const lefts = drawingLefts(lives, preview);
    const picture = async (svg, size, index) => {
      const src = await rasterDrawing(svg, size, lives[index]);
      return src ? { src, left: lefts[index] } : null;
    };
    const copy = await preparedCopy(preview, { width: widthPx, remove: REMOVED, hide: HIDDEN, picture });
    checkCancelled();
    status = 'Splitting pages...';
    const pages = await PageSplitter.splitToPages(copy, geometry.pageHeightPx, widthPx);
    for (const page of pages) {
      page.querySelectorAll('img[data-real-png-src]').forEach((img) => {
        img.setAttribute('src', img.getAttribute('data-real-png-src'));
        img.removeAttribute('data-real-png-src');
      });
    }
    box = captureContainer(preview, widthPx);
    const sheets = { count: 0 };
    for (let i = 0; i < pages.length; i++) {
      status = 'Processing page ' + (i + 1) + '/' + pages.length;
      checkCancelled();
      box.replaceChildren(pages[i]);
      await dialog.show(Math.min(99, Math.round((i + 1) / pages.length * 100)));
      checkCancelled();
      status = 'Capturing canvas for page ' + (i + 1);
      const canvas = await capturePage(libs.html2canvas, box, widthPx);
      if (!canvas.width || !canvas.height) {
        console.warn('[PDF] page ' + (i + 1) + ' captured empty; it is left out');
        continue;
      }
      status = 'Adding page ' + (i + 1) + ' to PDF';
      addCapture(pdf, canvas, geometry, sheets, config.pdfFooter === true);
    }
    checkCancelled();
    return sheets.count ? pdf : null;
  } finally {
    if (box) box.remove();
    hold.release();
  }
}

function statusText(key, fallback, err) {
  return Page.text(key, fallback).split('${statusMsg}').join(status).split('${e.message}').join(Page.errorText(err));
}

async function runExport(orientation) {
  cancelRequested = false;
  status = 'Initializing';
  const name = exportFileName('pdf');
  const target = await Page.chooseExportTarget({ name, mime: PDF_MIME, fallback: 'download' });
  if (!target) return; // the user cancelled the save dialog or the picker
  const dialog = progressDialog();
  let written = false;
  try {
    await dialog.open();
    let libs;
    try {
      libs = await Features.library('pdf');
    } catch (_) {
      return; // the loader has said why
    }
    const pdf = await makePdf(libs, Page.element('preview'), orientation, dialog);
    if (!pdf) {
      dialog.close();
      Features.call('showToast', Page.text('toast.noContent', '出力する内容がありません'), 'warning');
      return;
    }
    dialog.set(100);
    status = 'Saving PDF file';
    const bytes = new Uint8Array(pdf.output('arraybuffer'));
    status = target.road === 'download' ? 'Downloading PDF file' : 'Writing file to disk';
    await target.write(bytes);
    written = true;
    dialog.close();
    const saved = target.road === 'download' ? ['toast.pdfCreated', 'PDFを作成しました'] : ['toast.pdfSaved', 'PDFを保存しました'];
    Features.call('showToast', Page.text(saved[0], saved[1]), 'success');
  } catch (err) {
    dialog.close();
    if (err && err.message === CANCELLED) {
      Features.call('showToast', Page.text('toast.pdfCancelled', 'PDF出力をキャンセルしました'), 'warning');
      return;
    }
    console.error('[PDF] export failed:', err, 'status:', status);
    Features.call('showToast', statusText('error.pdfExportStatusFailed', 'PDFのエクスポートに失敗しました (Status: ${statusMsg})', err), 'error');
    window.alert(statusText('alert.pdfExportError', 'PDFのエクスポートに失敗しました (Status: ${statusMsg})\nエラー: ${e.message}', err));
  } finally {
    dialog.close();
    if (!written) await target.discard();
  }
}

// One export at a time: a second choice while one runs joins it.
let running = null;

function exportPDFAsImage(orientation = 'portrait') {
  if (!running) running = runExport(orientation === 'landscape' ? 'landscape' : 'portrait').finally(() => { running = null; });
  return running;
}

function exportPDF() {
  return exportPDFAsImage('portrait');
}

function wireCancel() {
  const cancel = Page.element('btnCancelPDF');
  if (cancel) cancel.addEventListener('click', requestCancel);
  // Escape on the progress dialog asks for the same cancel (the dialog stays until the export ends).
  const dialog = Page.element('dialogProgress');
  if (dialog) dialog.addEventListener('cancel', (e) => { e.preventDefault(); if (running) requestCancel(); });
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wireCancel, { once: true });
else wireCancel();

Features.provide({ exportPDFAsImage, exportPDF });
})();
