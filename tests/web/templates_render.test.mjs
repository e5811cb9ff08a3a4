// Every diagram template, in both languages, is drawn by the diagram library
// without an error, and every drawing template parses as one SVG document in
// the browser. The diagram part runs when the build carries the library
// (src/lib/mermaid) and is skipped otherwise.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { startBrowser } from './harness.mjs';
import { scripts, scriptTags, SRC } from '../page_manifest.mjs';

const MERMAID_DIR = new URL('lib/mermaid/', SRC);
const mermaidScript = () => {
  if (!existsSync(MERMAID_DIR)) return null;
  const files = readdirSync(MERMAID_DIR).filter((f) => /\.js$/.test(f));
  const file = files.find((f) => f === 'mermaid.min.js') || files.find((f) => /^mermaid.*\.js$/.test(f));
  return file ? 'lib/mermaid/' + file : null;
};
const TABLES = scripts('state', 'translation', 'js/editor/templates_text.js', 'js/editor/templates_svg.js');

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

async function openTables(extra = '') {
  const html = '<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>'
    + scriptTags(TABLES, { base: '' }) + extra + '</body></html>';
  // The harness's page: its navigation time-out allows for a busy machine.
  return b.openPage({ html, path: '__templates.html', viewMode: null });
}

test('every drawing template parses as one svg document', async () => {
  const { page, context, errors } = await openTables();
  const problems = await page.evaluate(() => {
    const out = [];
    for (const [lang, list] of Object.entries(SVG_TEMPLATES)) {
      for (const tpl of list) {
        const body = tpl.content.replace(/^```svg\n/, '').replace(/\n```\n$/, '');
        const doc = new DOMParser().parseFromString(body, 'image/svg+xml');
        const root = doc.documentElement;
        if (doc.querySelector('parsererror') || root.localName !== 'svg' || root.namespaceURI !== 'http://www.w3.org/2000/svg') {
          out.push(lang + ' ' + tpl.id);
        }
      }
    }
    return out;
  });
  await context.close();
  assert.deepEqual(problems, []);
  assert.deepEqual(errors, []);
});

test('every diagram template renders without an error', { skip: mermaidScript() ? false : 'lib/mermaid is not in the build' },
  async () => {
    const { page, context, errors } = await openTables('<script src="' + mermaidScript() + '"></script>');
    const failures = await page.evaluate(async () => {
      mermaid.initialize({ startOnLoad: false });
      const out = [];
      let n = 0;
      for (const [lang, list] of Object.entries(MERMAID_TEMPLATES)) {
        for (const tpl of list) {
          const code = tpl.content.replace(/^```mermaid\n/, '').replace(/```\n$/, '');
          try {
            const { svg } = await mermaid.render('template-diagram-' + (n++), code);
            if (!/<svg[\s>]/.test(svg) || /Syntax error/i.test(svg)) out.push(lang + ' ' + tpl.id + ': no diagram');
          } catch (e) {
            out.push(lang + ' ' + tpl.id + ': ' + (e && e.message));
          }
        }
      }
      return out;
    });
    await context.close();
    assert.deepEqual(failures, []);
    assert.deepEqual(errors, []);
  });
