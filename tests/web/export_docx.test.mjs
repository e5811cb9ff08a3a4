// The DOCX export on the application page, chosen from the Export menu with
// the real pointer: the docx library loads on that first use (a failed load
// says so and the next choice loads again), the file is a clean zip, a DOCX
// reader (docx-preview) reads back its heading styles, code runs, link
// colour, header cells and list numbering (every list its own numbering,
// nested lists one level deeper), the word processor (LibreOffice, where it
// is installed) turns it into a PDF with the expected text, and the save
// roads of a browser (picker, cancelled picker, download) end as they should.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';

const shared = useSplitAppPage();
const { skip } = shared;
const NM = new URL('../../node_modules/', import.meta.url);
const hasOffice = (() => {
  try { execFileSync('soffice', ['--version'], { stdio: 'ignore', timeout: 60000 }); return true; } catch { return false; }
})();

const DOC = `---
title: Front matter
---

# 見出し One

## Second heading

### Third heading

**bold** \`code\` [site](https://example.com/page)

A [local link](other.md#part), ~~struck~~ and *slanted* text ![pic](image/pic.png) end.

- bullet one
  1. nested number
- bullet two
  - deeper bullet

1. first list one
2. first list two

Between the lists.

1. second list one
2. second list two

> Quoted text.

~~~
line one
line two
line three
~~~

| Name | Note |
| ---- | ---- |
| a | ![alt text](x.png) |
| b | \`c\` |

---

Last paragraph.
`;

// Texts of the page, read in the page so that the test follows its language.
const pageText = (page, key) => page.evaluate((k) => t(k), key);
const toast = (page) => page.evaluate(() => document.getElementById('toast').textContent);
const dialogOpen = (page) => page.evaluate(() => document.getElementById('dialog-docx-progress').open);

async function putDocument(page, text, filePath) {
  await page.evaluate(([doc, name]) => {
    setEditorText(doc);
    AppState.filePath = name;
    document.getElementById('toast').textContent = '';
  }, [text, filePath]);
}

// Chooses Word in the Export menu with the real pointer.
async function chooseDocx(page) {
  await page.locator('#btn-export-menu').click();
  await page.locator('#export-menu [data-action="docx"]').click();
}

// The export as a download (no save picker in the engine): name and bytes.
async function exportAsDownload(page) {
  await page.evaluate(() => { window.showSaveFilePicker = undefined; });
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), chooseDocx(page)]);
  await settle(page, () => !document.getElementById('dialog-docx-progress').open);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

// The document as the reader library reads it, in a page of its own: each
// body block with its style, numbering, shading and runs; the numbering
// instances and the first levels of their definitions.
async function readBack(bytes) {
  const page = await shared.context.newPage();
  try {
    await page.setContent('<!DOCTYPE html><html><body></body></html>');
    await page.addScriptTag({ content: readFileSync(new URL('jszip/dist/jszip.min.js', NM), 'utf8') });
    await page.addScriptTag({ content: readFileSync(new URL('docx-preview/dist/docx-preview.min.js', NM), 'utf8') });
    return await page.evaluate(async (b64) => {
      const data = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const doc = await docx.parseAsync(new Blob([data]));
      const rels = new Map(doc.documentPart.rels.map((r) => [r.id, r.target]));
      const run = (r) => ({
        text: r.children.filter((c) => c.type === 'text').map((c) => c.text).join(''),
        breaks: r.children.filter((c) => c.type === 'break').length,
        font: r.cssStyle['font-family'] || null, shade: r.cssStyle['background-color'] || null,
        color: r.cssStyle.color || null, bold: r.cssStyle['font-weight'] === 'bold',
      });
      const inline = (c) => (c.type === 'hyperlink' ? { link: rels.get(c.id) || null, runs: c.children.map(run) } : run(c));
      const textOf = (p) => p.children.map((c) => (c.type === 'hyperlink' ? c.children : [c]).map((r) => run(r).text).join('')).join('');
      const block = (b) => (b.type === 'table'
        ? { table: b.children.map((row) => ({ isHeader: row.isHeader, cells: row.children.map((cell) => ({
          shade: cell.cssStyle['background-color'] || null, width: cell.cssStyle.width,
          runs: cell.children.flatMap((p) => p.children.map(run)) })) })) }
        : { style: b.styleName || null, numbering: b.numbering || null, shade: b.cssStyle['background-color'] || null,
          border: b.cssStyle['border-bottom'] || null, indent: b.cssStyle['margin-inline-start'] || null,
          text: textOf(b), runs: b.children.map(inline) });
      const part = doc.numberingPart;
      const levels = new Map(part.abstractNumberings.map((a) => [a.id, a.levels]));
      return {
        blocks: doc.documentPart.body.children.map(block),
        numberings: Object.fromEntries(part.numberings.map((n) => [n.id, {
          starts: n.overrides.map((o) => o.start),
          levels: (levels.get(n.abstractId) || []).slice(0, 2).map((l) => ({ format: l.format, text: l.text })),
        }])),
      };
    }, Buffer.from(bytes).toString('base64'));
  } finally {
    await page.close();
  }
}

let exported = null; // { name, bytes } of the fixture's export, for the later cases

test('the library loads on the first choice; a failed load says so and the next choice loads it', { skip }, async () => {
  const { page } = shared;
  assert.equal(await page.evaluate(() => typeof window.docx + document.querySelectorAll('script[data-library*="docx"]').length), 'undefined0',
    'nothing of the library before the first export');
  await putDocument(page, DOC, 'notes.md');
  await page.route('**/lib/docx/docx.js', (r) => r.abort());
  await chooseDocx(page);
  await settle(page, () => document.getElementById('toast').textContent !== '');
  assert.equal(await toast(page), await pageText(page, 'error.docxLibraryFailed'));
  assert.notEqual(await toast(page), 'error.docxLibraryFailed');
  assert.equal(await settle(page, () => !document.getElementById('dialog-docx-progress').open), true, 'the dialog closes');
  await page.unroute('**/lib/docx/docx.js');

  exported = await exportAsDownload(page);
  assert.equal(exported.name, 'notes.docx');
  assert.equal(await toast(page), await pageText(page, 'toast.docxSaved'));
  assert.equal(await dialogOpen(page), false);
  assert.equal(exported.bytes.subarray(0, 2).toString('latin1'), 'PK');
});

test('the file is a clean zip that a DOCX reader reads back block by block', { skip }, async () => {
  assert.ok(exported, 'exported by the first case');
  const dir = mkdtempSync(join(tmpdir(), 'orvane-docx-'));
  try {
    const file = join(dir, 'notes.docx');
    writeFileSync(file, exported.bytes);
    assert.match(execFileSync('unzip', ['-t', file]).toString(), /No errors detected/);
    const xml = execFileSync('unzip', ['-p', file, 'word/document.xml']).toString();
    assert.equal((xml.match(/<w:tblHeader\/>/g) || []).length, 1, 'one header row');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }

  const { blocks, numberings } = await readBack(exported.bytes);
  const byText = (text) => blocks.find((b) => b.text === text);
  // Front matter, the image, the quote's frame and the annotation-free rest: only what has a mapping.
  assert.deepEqual(blocks.filter((b) => !b.table).map((b) => b.style), [
    'Heading1', 'Heading2', 'Heading3', null, null,
    'ListParagraph', 'ListParagraph', 'ListParagraph', 'ListParagraph',
    'ListParagraph', 'ListParagraph', null, 'ListParagraph', 'ListParagraph', null, null, null, null,
  ]);
  assert.equal(blocks[0].text, '見出し One');

  // Five runs: bold, plain, code, plain, and the blue link to its address.
  assert.deepEqual(blocks[3].runs, [
    { text: 'bold', breaks: 0, font: null, shade: null, color: null, bold: true },
    { text: ' ', breaks: 0, font: null, shade: null, color: null, bold: false },
    { text: 'code', breaks: 0, font: 'Consolas', shade: '#F5F5F5', color: null, bold: false },
    { text: ' ', breaks: 0, font: null, shade: null, color: null, bold: false },
    { link: 'https://example.com/page', runs: [{ text: 'site', breaks: 0, font: null, shade: null, color: '#0000FF', bold: false }] },
  ]);
  // A link to a local file keeps its colour and is no hyperlink; the image leaves nothing.
  assert.equal(blocks[4].text, 'A local link, struck and slanted text  end.');
  assert.deepEqual(blocks[4].runs.filter((r) => r.color).map((r) => [r.text, r.color, 'link' in r]), [['local link', '#0000FF', false]]);

  // The code block: one grey paragraph of three Consolas lines.
  const code = blocks.find((b) => b.shade === '#F5F5F5');
  assert.deepEqual(code.runs.map((r) => [r.text, r.breaks, r.font]),
    [['line one', 0, 'Consolas'], ['line two', 1, 'Consolas'], ['line three', 1, 'Consolas']]);
  assert.ok(byText('Quoted text.') && !byText('Quoted text.').numbering, 'a quote is a plain paragraph');

  // Header cells: bold on blue; the cells of each row share its width.
  const table = blocks.find((b) => b.table).table;
  assert.deepEqual(table.map((row) => row.cells.map((c) => [c.runs.map((r) => r.text).join(''), c.shade, c.runs.every((r) => r.bold), c.width])), [
    [['Name', '#EAF5FF', true, '50.00%'], ['Note', '#EAF5FF', true, '50.00%']],
    [['a', null, false, '50.00%'], ['alt text', null, false, '50.00%']],
    [['b', null, false, '50.00%'], ['c', null, false, '50.00%']],
  ]);
  assert.deepEqual(table.map((row) => row.isHeader === false), [false, true, true], 'only the first row is no body row');
  assert.match(blocks.at(-2).border || '', /solid/i, 'the rule is a bottom border');
  assert.equal(blocks.at(-1).text, 'Last paragraph.');

  // Lists: "●" bullets and "%1." numbers; nested lists one level deeper;
  // every list its own numbering, each counting from 1.
  const item = (text) => {
    const b = byText(text);
    const n = numberings[b.numbering.id];
    return { level: b.numbering.level, id: b.numbering.id, format: n.levels[b.numbering.level].format,
      text: n.levels[b.numbering.level].text, start: n.starts[b.numbering.level] };
  };
  const items = ['bullet one', 'nested number', 'bullet two', 'deeper bullet', 'first list one', 'first list two',
    'second list one', 'second list two'].map(item);
  assert.deepEqual(items.map(({ level, format, text, start }) => [level, format, text, start]), [
    [0, 'bullet', '\u25CF', 1], [1, 'decimal', '%2.', 1], [0, 'bullet', '\u25CF', 1], [1, 'bullet', '\u25CB', 1],
    [0, 'decimal', '%1.', 1], [0, 'decimal', '%1.', 1], [0, 'decimal', '%1.', 1], [0, 'decimal', '%1.', 1],
  ]);
  const ids = items.map((i) => i.id);
  assert.equal(ids[0], ids[2], 'one bullet list');
  assert.equal(ids[4], ids[5], 'one ordered list');
  assert.equal(new Set([ids[0], ids[1], ids[3], ids[4], ids[6]]).size, 5, 'each list has its own numbering');
});

test('the word processor turns the file into a PDF with the expected text', { skip: skip || (!hasOffice && 'LibreOffice is not installed') }, async () => {
  assert.ok(exported, 'exported by the first case');
  const dir = mkdtempSync(join(tmpdir(), 'orvane-docx-pdf-'));
  try {
    const file = join(dir, 'notes.docx');
    writeFileSync(file, exported.bytes);
    execFileSync('soffice', [`-env:UserInstallation=file://${join(dir, 'profile')}`, '--headless', '--convert-to', 'pdf',
      '--outdir', dir, file], { stdio: 'ignore', timeout: 120000 });
    assert.ok(existsSync(join(dir, 'notes.pdf')), 'the PDF is written');
    const lines = execFileSync('pdftotext', ['-layout', join(dir, 'notes.pdf'), '-']).toString()
      .split('\n').map((l) => l.trim().replace(/\s+/g, ' ')).filter(Boolean);
    assert.deepEqual(lines, [
      '見出し One', 'Second heading', 'Third heading', 'bold code site',
      'A local link, struck and slanted text end.',
      '● bullet one', '1. nested number', '● bullet two', '○ deeper bullet',
      '1. first list one', '2. first list two', 'Between the lists.', '1. second list one', '2. second list two',
      'Quoted text.', 'line one', 'line two', 'line three', 'Name Note', 'a alt text', 'b c', 'Last paragraph.',
    ]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('list edge cases: a start number, an empty item, an item opening with a list, a second paragraph', { skip }, async () => {
  const { page } = shared;
  await putDocument(page, '3. from three\n4. four\n\nText.\n\n-\n- - inner first\n- item\n\n  continued\n', 'edge.txt');
  const { name, bytes } = await exportAsDownload(page);
  assert.equal(name, 'edge.docx');
  const { blocks, numberings } = await readBack(bytes);
  const shown = blocks.map((b) => {
    if (!b.numbering) return [b.text, b.indent];
    const n = numberings[b.numbering.id];
    return [b.text, b.numbering.level, n.levels[b.numbering.level].text, n.starts[b.numbering.level]];
  });
  assert.deepEqual(shown, [
    ['from three', 0, '%1.', 3], ['four', 0, '%1.', 3], ['Text.', null],
    ['', 0, '\u25CF', 1], ['', 0, '\u25CF', 1], ['inner first', 1, '\u25CB', 1], ['item', 0, '\u25CF', 1],
    ['continued', '36.00pt'],
  ]);
});

test('the save picker writes the file; a cancelled picker shows the failure', { skip }, async () => {
  const { page } = shared;
  await putDocument(page, '# Picked\n\ntext\n', 'Report.MARKDOWN');
  await page.evaluate(() => {
    window.__picked = null;
    window.showSaveFilePicker = async (options) => {
      const parts = [];
      return { createWritable: async () => ({
        write: async (blob) => { parts.push(new Uint8Array(await blob.arrayBuffer())); },
        close: async () => { window.__picked = { options, head: Array.from(parts[0].slice(0, 2)), size: parts[0].length }; },
        abort: async () => {},
      }) };
    };
  });
  await chooseDocx(page);
  assert.ok(await settle(page, () => !!window.__picked, null, { timeout: 120000 }));
  const picked = await page.evaluate(() => window.__picked);
  assert.equal(picked.options.suggestedName, 'Report.docx');
  assert.deepEqual(picked.options.types.map((t) => Object.entries(t.accept)),
    [[['application/vnd.openxmlformats-officedocument.wordprocessingml.document', ['.docx']]]]);
  assert.deepEqual(picked.head, [0x50, 0x4b]);
  await settle(page, () => document.getElementById('toast').textContent !== '');
  assert.equal(await toast(page), await pageText(page, 'toast.docxSaved'));

  await putDocument(page, 'text\n', '');
  await page.evaluate(() => {
    window.showSaveFilePicker = async () => { throw new DOMException('The user aborted a request.', 'AbortError'); };
  });
  await chooseDocx(page);
  await settle(page, () => document.getElementById('toast').textContent !== '');
  const cancelled = await pageText(page, 'error.docxSaveCancelled');
  assert.equal(await toast(page), (await pageText(page, 'error.docxFailed')).replace('${e.message}', cancelled));
  assert.equal(await settle(page, () => !document.getElementById('dialog-docx-progress').open), true);
});
