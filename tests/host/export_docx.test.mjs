// The DOCX export in the real host: chosen from the Export menu with
// WebDriver clicks, saved through the host's native Save dialog (answered with
// xdotool) and written through the bridge; the file on disk is a clean zip
// holding the document's heading, list and code.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { answerSaveDialog, startHost, until } from './webdriver.mjs';

let dir;
before(() => { dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-docx-')); });
after(() => fs.rmSync(dir, { recursive: true, force: true }));

const run = (host, body, args = []) => host.execute(`return (async () => { ${body} })()`, args);

test('the Word export is saved through the host\'s Save dialog and written to disk', async () => {
  const doc = path.join(dir, 'report.md');
  fs.writeFileSync(doc, '# Report\n\n1. first\n2. second\n\n```\ncode line\n```\n');
  const host = await startHost({ args: [doc] });
  try {
    await host.untilStarted();
    await until(() => run(host, 'return AppState.filePath === "report.md" && getEditorText().startsWith("# Report")'), 'the document');
    await run(host, 'document.getElementById("toast").textContent = "";');
    await host.click('#btn-export-menu');
    await host.click('#export-menu [data-action="docx"]');

    const target = path.join(dir, 'saved', 'report.docx');
    fs.mkdirSync(path.dirname(target));
    await answerSaveDialog(target);
    await until(() => fs.existsSync(target) && fs.statSync(target).size > 0, 'the DOCX file', 60000);
    const saved = await until(() => run(host, `const text = document.getElementById('toast').textContent;
      return text && !document.getElementById('dialog-docx-progress').open ? text : null;`), 'the export to end', 60000);
    assert.equal(saved, await run(host, 'return t("toast.docxSaved")'));

    assert.match(execFileSync('unzip', ['-t', target]).toString(), /No errors detected/);
    const xml = execFileSync('unzip', ['-p', target, 'word/document.xml']).toString();
    const texts = [...xml.matchAll(/<w:t(?: [^>]*)?>([^<]*)<\/w:t>/g)].map((m) => m[1]);
    assert.deepEqual(texts, ['Report', 'first', 'second', 'code line']);
    assert.match(xml, /<w:pStyle w:val="Heading1"\/>/);
    assert.equal((xml.match(/<w:numPr>/g) || []).length, 2, 'two numbered items');
    assert.equal(fs.readFileSync(doc, 'utf8').startsWith('# Report'), true, 'the document stays as it was');
  } finally {
    await host.close();
  }
});
