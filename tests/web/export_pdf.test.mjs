// The PDF export on the application page, chosen from the Export menu with the
// real pointer, read back with qpdf and poppler's tools: a clean file of A4
// sheets (swapped in landscape), one JPEG picture per sheet, the footer
// numbers the only text, each sheet's picture like the preview's page (a
// loose pixel comparison, which a wrong page fails), a page taller than a
// sheet going on over several sheets, and a cancel that leaves no file and the
// preview exactly as it was.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { settle, startBrowser, untilStarted } from './harness.mjs';
import { hasEditorBundle } from './workspace_page.mjs';

const skip = hasEditorBundle() ? false : 'editor bundle or editor_core.js not built';
const shared = { b: null, page: null, dir: null };
before(async () => {
  shared.dir = mkdtempSync(join(tmpdir(), 'orvane-pdf-'));
  if (skip) return;
  shared.b = await startBrowser();
  // Wide enough that the preview is shown at its own size (screenshots in layout pixels).
  const opened = await shared.b.openPage({ timeout: 90000, viewport: { width: 1300, height: 900 }, viewMode: 'preview-only' });
  Object.assign(shared, opened);
  await untilStarted(shared.page);
});
after(async () => {
  await shared.b?.close();
  rmSync(shared.dir, { recursive: true, force: true });
});

const A4 = { portrait: '595.28 x 841.89', landscape: '841.89 x 595.28' };
const CONTENT_WIDTH_PT = 595.28 - 2 * 10 * 2.83465;
const MARGIN_PT = 10 * 2.83465;

const FIXTURE = `# Page one

Plain words on the first page, long enough to wrap once across the whole width of the page at the preview's width.

| Name | Value |
| ---- | ----- |
| alpha | 1 |
| beta | 2 |

---

# Page two

\`\`\`js
const two = 2;
function shown() { return two * 21; }
\`\`\`

- a list item
- another item

---

# Page three

\`\`\`svg
<svg xmlns="http://www.w3.org/2000/svg" width="600" height="160" viewBox="0 0 600 160"><rect x="10" y="10" width="580" height="140" fill="#2050d0"/><circle cx="300" cy="80" r="50" fill="#f0c020"/></svg>
\`\`\`
`;

const tool = (cmd, args) => execFileSync(cmd, args, { encoding: 'utf8' });
const pageText = (page, key) => page.evaluate((k) => t(k), key);

// Puts the document in and renders it; `config` is laid over the settings.
async function putDocument(page, text, config = {}) {
  await page.evaluate(async ([doc, cfg]) => {
    setEditorText(doc);
    AppState.filePath = 'three.md';
    await render(true);
    Object.assign(AppState.config, cfg);
    document.getElementById('toast').textContent = '';
    window.showSaveFilePicker = undefined;
  }, [text, config]);
}

// Chooses an A4 entry of the Export menu with the real pointer.
async function choosePdf(page, orientation) {
  await page.locator('#btn-export-menu').click();
  await page.hover('#export-menu [data-action="export-pdf-portrait"] >> xpath=ancestor::*[contains(@class,"export-menu-item-with-submenu")]');
  await page.locator(`#export-menu [data-action="export-pdf-${orientation}"]`).click();
}

// The export offered as a download: its name and the path of the file written.
async function exportAsDownload(page, orientation, name) {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), choosePdf(page, orientation)]);
  await settle(page, () => !document.getElementById('dialog-progress').open);
  const file = join(shared.dir, name);
  writeFileSync(file, readFileSync(await download.path()));
  return { name: download.suggestedFilename(), file };
}

// pdfinfo, pdfimages and pdftotext read as plain data.
function readBack(file) {
  const info = tool('pdfinfo', ['-f', '1', '-l', '99', file]);
  const sizes = [...info.matchAll(/^Page\s+\d+ size:\s+([\d.]+ x [\d.]+) pts/gm)].map((m) => m[1]);
  const images = tool('pdfimages', ['-list', file]).split('\n').slice(2).filter(Boolean).map((line) => {
    const [pageNo, , type, width, height, , , , enc] = line.trim().split(/\s+/);
    return { page: Number(pageNo), type, width: Number(width), height: Number(height), enc };
  });
  const texts = tool('pdftotext', ['-layout', file, '-']).split('\f').slice(0, -1).map((s) => s.trim());
  return { pages: Number(/^Pages:\s+(\d+)/m.exec(info)[1]), sizes, images, texts };
}

// How far two pictures differ (0..255 per pixel), at half size in grey after
// lining up their first row of dark ink; `heights` rows are compared.
function difference(page, a, b, height) {
  return page.evaluate(async ([srcA, srcB, rows]) => {
    const grey = async (src) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + src;
      await img.decode();
      const w = Math.round(img.width / 2);
      const h = Math.round(img.height / 2);
      const c = new OffscreenCanvas(w, h);
      const ctx = c.getContext('2d');
      ctx.drawImage(img, 0, 0, w, h);
      const d = ctx.getImageData(0, 0, w, h).data;
      const g = new Float32Array(w * h);
      for (let i = 0; i < w * h; i++) g[i] = (d[i * 4] + d[i * 4 + 1] + d[i * 4 + 2]) / 3;
      let first = 0;
      while (first < h && !g.subarray(first * w, first * w + w).some((v) => v < 128)) first++;
      return { w, h, g, first };
    };
    const [A, B] = [await grey(srcA), await grey(srcB)];
    const n = Math.min(Math.round(rows / 2), A.h - A.first, B.h - B.first);
    const w = Math.min(A.w, B.w);
    let sum = 0;
    for (let y = 0; y < n; y++) {
      for (let x = 0; x < w; x++) sum += Math.abs(A.g[(A.first + y) * A.w + x] - B.g[(B.first + y) * B.w + x]);
    }
    return sum / (n * w);
  }, [a.toString('base64'), b.toString('base64'), height]);
}

// The preview's picture of the blocks from `from` up to `to` (or the end),
// in layout pixels, and that band's height.
async function previewBand(page, from, to) {
  const band = await page.evaluate(([f, tt]) => {
    const preview = document.getElementById('preview');
    const start = preview.querySelector(f);
    start.scrollIntoView({ block: 'start' });
    const end = tt ? preview.querySelector(tt) : preview.querySelector('.dummy-tail-block');
    const pr = preview.getBoundingClientRect();
    const style = getComputedStyle(preview);
    const left = pr.left + parseFloat(style.paddingLeft);
    const top = start.getBoundingClientRect().top;
    return { x: left, y: top, width: preview.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
      height: Math.min(end.getBoundingClientRect().top, innerHeight) - top };
  }, [from, to]);
  return { png: await page.screenshot({ clip: band }), height: band.height, width: band.width };
}

// A sheet's content area drawn at one pixel per layout pixel.
function sheetPicture(file, n, width, height) {
  const dpi = 72 * width / CONTENT_WIDTH_PT;
  const edge = Math.round(MARGIN_PT * dpi / 72);
  const out = join(shared.dir, 'sheet');
  execFileSync('pdftoppm', ['-png', '-singlefile', '-f', String(n), '-l', String(n), '-r', dpi.toFixed(4),
    '-x', String(edge), '-y', String(edge), '-W', String(Math.round(width)), '-H', String(Math.round(height)), file, out]);
  return readFileSync(out + '.png');
}

test('a three-page document: a clean A4 file, one picture per sheet, footer numbers only, each sheet like its page', { skip }, async () => {
  const { page } = shared;
  await putDocument(page, FIXTURE, { pageBreakOnHr: true, pdfFooter: true });
  const results = {};
  for (const orientation of ['portrait', 'landscape']) {
    const { name, file } = await exportAsDownload(page, orientation, orientation + '.pdf');
    assert.equal(name, 'three.pdf');
    assert.equal(await page.evaluate(() => document.getElementById('toast').textContent), await pageText(page, 'toast.pdfCreated'));
    assert.match(tool('qpdf', ['--check', file]), /No syntax or stream encoding errors/);
    const back = readBack(file);
    assert.equal(back.pages, 3, orientation);
    assert.deepEqual(back.sizes, [A4[orientation], A4[orientation], A4[orientation]]);
    assert.deepEqual(back.images.map((i) => [i.page, i.type, i.enc]), [[1, 'image', 'jpeg'], [2, 'image', 'jpeg'], [3, 'image', 'jpeg']]);
    assert.deepEqual(back.texts, ['1', '2', '3'], 'the footer numbers are the only text');
    results[orientation] = file;
  }

  // Each sheet against the preview's band of its page; a sheet against another page's band differs clearly.
  const bands = [await previewBand(page, 'h1:nth-of-type(1)', 'hr:nth-of-type(1)'),
    await previewBand(page, 'h1:nth-of-type(2)', 'hr:nth-of-type(2)'), await previewBand(page, 'h1:nth-of-type(3)', null)];
  const sheets = bands.map((band, i) => sheetPicture(results.portrait, i + 1, band.width, band.height + 60));
  const same = [];
  for (let i = 0; i < 3; i++) same.push(await difference(page, sheets[i], bands[i].png, bands[i].height - 10));
  const crossed = [await difference(page, sheets[0], bands[1].png, bands[1].height - 10),
    await difference(page, sheets[2], bands[1].png, bands[1].height - 10)];
  for (const d of same) assert.ok(d < 12, 'a sheet looks like its page: ' + same.map((v) => v.toFixed(1)));
  for (const d of crossed) assert.ok(d > 2 * Math.max(...same), 'another page differs: ' + crossed.map((v) => v.toFixed(1)) + ' vs ' + same.map((v) => v.toFixed(1)));
});

test('a page taller than a sheet goes on over several sheets instead of being cut off', { skip }, async () => {
  const { page } = shared;
  const lines = Array.from({ length: 120 }, (_, i) => 'line ' + (i + 1)).join('<br>');
  await putDocument(page, `| tall | cell |\n| --- | --- |\n| ${lines} | x |\n`, { pageBreakOnHr: false, pdfFooter: true });
  const tableHeight = await page.evaluate(() => document.querySelector('#preview table').offsetHeight);
  const { file } = await exportAsDownload(page, 'portrait', 'tall.pdf');
  assert.match(tool('qpdf', ['--check', file]), /No syntax or stream encoding errors/);
  const back = readBack(file);
  const sheetPx = Math.floor(back.images[0].width * (841.89 - 2 * MARGIN_PT) / CONTENT_WIDTH_PT);
  assert.ok(back.pages >= Math.ceil(2 * tableHeight / sheetPx), back.pages + ' sheets for a table ' + tableHeight + ' px tall');
  assert.deepEqual(back.images.map((i) => i.page), Array.from({ length: back.pages }, (_, i) => i + 1), 'one picture per sheet');
  back.images.slice(0, -1).forEach((i) => assert.equal(i.height, sheetPx, 'a full sheet holds one sheet of the page'));
  assert.ok(back.images.at(-1).height <= sheetPx);
  assert.ok(back.images.reduce((s, i) => s + i.height, 0) >= 2 * tableHeight, 'nothing of the page is left out');
  assert.deepEqual(back.texts, back.images.map((i) => String(i.page)));
});

// How many pixels of a PNG are nearly black.
const darkPixels = (page, png) => page.evaluate(async (src) => {
  const img = new Image();
  img.src = 'data:image/png;base64,' + src;
  await img.decode();
  const c = new OffscreenCanvas(img.width, img.height);
  const ctx = c.getContext('2d');
  ctx.drawImage(img, 0, 0);
  const d = ctx.getImageData(0, 0, img.width, img.height).data;
  let n = 0;
  for (let i = 0; i < d.length; i += 4) if (d[i] < 30 && d[i + 1] < 30 && d[i + 2] < 30) n++;
  return n;
}, png.toString('base64'));

test('a diagram styled by the preview\'s own rules keeps its colours in the picture', { skip }, async () => {
  const { page } = shared;
  await putDocument(page, '# Diagram\n\n```mermaid\nflowchart LR\n  A[Start] --> B[End]\n```\n\nAfter.\n', { pdfFooter: false });
  assert.ok(await settle(page, () => !!document.querySelector('#preview svg[id^="mermaid"] rect'), null, { timeout: 60000 }), 'the diagram');
  const { file } = await exportAsDownload(page, 'portrait', 'diagram.pdf');
  const band = await previewBand(page, 'h1', null);
  const sheet = sheetPicture(file, 1, band.width, band.height);
  const [inPdf, inPreview] = [await darkPixels(page, sheet), await darkPixels(page, band.png)];
  assert.ok(inPdf <= inPreview + 50, `no black shapes: ${inPdf} nearly black pixels in the PDF, ${inPreview} in the preview`);
  assert.ok(await difference(page, sheet, band.png, band.height - 10) < 12);
});

test('Cancel leaves no file and the preview exactly as it was; an empty document writes none either', { skip }, async () => {
  const { page } = shared;
  const sections = Array.from({ length: 12 }, (_, i) => `## Part ${i + 1}\n\n| a | b |\n| - | - |\n| ${i} | x |\n\ntext ${i}\n`).join('\n---\n\n');
  await putDocument(page, sections, { pageBreakOnHr: true, showPageBreaks: true });
  await page.evaluate(() => Features.call('renderPageBreaks'));
  const snapshot = () => page.evaluate(() => {
    const pane = document.getElementById('preview-pane');
    return { html: document.getElementById('preview').innerHTML, body: document.body.className,
      scroll: [pane.scrollTop, document.scrollingElement.scrollTop] };
  });
  await page.evaluate(() => { document.getElementById('preview-pane').scrollTop = 400; });
  const before = await snapshot();
  assert.ok(before.scroll[0] > 0);
  let downloads = 0;
  page.on('download', () => { downloads++; });

  // The download road, then the picker road (whose file the engine made empty is removed again).
  for (const road of ['download', 'picker']) {
    if (road === 'picker') {
      await page.evaluate(() => {
        window.__picker = { writes: 0, removed: 0, options: null };
        window.showSaveFilePicker = async (options) => {
          window.__picker.options = options;
          return {
            createWritable: async () => { window.__picker.writes++; return { write: async () => {}, close: async () => {}, abort: async () => {} }; },
            getFile: async () => new File([], 'three.pdf'),
            remove: async () => { window.__picker.removed++; },
          };
        };
      });
    }
    await page.evaluate(() => { document.getElementById('toast').textContent = ''; });
    await choosePdf(page, 'portrait');
    assert.ok(await settle(page, () => document.getElementById('dialog-progress').open));
    await page.locator('#btn-cancel-pdf').click();
    assert.equal(await page.evaluate(() => document.getElementById('btn-cancel-pdf').textContent), await pageText(page, 'pdf.cancellingButton'));
    assert.ok(await settle(page, () => !document.getElementById('dialog-progress').open && document.getElementById('toast').textContent !== '',
      null, { timeout: 60000 }));
    assert.equal(await page.evaluate(() => document.getElementById('toast').textContent), await pageText(page, 'toast.pdfCancelled'));
    assert.deepEqual(await snapshot(), before, road + ': the preview is as it was');
  }
  // An empty document: nothing to put on a sheet, so no file either.
  await putDocument(page, '');
  await choosePdf(page, 'portrait');
  assert.ok(await settle(page, () => document.getElementById('toast').textContent !== '', null, { timeout: 60000 }));
  assert.equal(await page.evaluate(() => document.getElementById('toast').textContent), await pageText(page, 'toast.noContent'));
  assert.equal(downloads, 0, 'no download');
  assert.deepEqual(await page.evaluate(() => window.__picker), { writes: 0, removed: 1, options: { suggestedName: 'three.pdf',
    types: [{ description: 'PDF Document', accept: { 'application/pdf': ['.pdf'] } }] } }, 'asked first; nothing written, the empty file removed');
});
