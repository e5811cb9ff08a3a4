// The first document is shown before its diagrams are drawn: at the first
// screen a diagram block shows its source box and the diagram library is not
// loaded yet; the diagrams are drawn right after, before the start-up
// completes, and a reader of the whole preview that asks in between sees them
// drawn. A library that cannot be loaded leaves the diagram as its source box
// and the start-up still completes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted } from './harness.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

// Before the page's scripts: what the preview holds when the first document is
// shown, and what a whole-preview reader asked at that moment then reads.
function watchFirstDocument() {
  const counts = () => ({
    code: DOM.preview.querySelectorAll('pre > code.language-mermaid').length,
    drawn: DOM.preview.querySelectorAll('.mermaid-diagram-wrapper > svg[id^="mermaid-"]').length,
  });
  let promise;
  Object.defineProperty(window, '_firstDocumentPromise', {
    configurable: true,
    get: () => promise,
    set(p) {
      promise = p;
      p.then(() => {
        window.__first = { ...counts(), library: !!document.querySelector('script[src*="lib/mermaid"]') };
        window.__reader = Page.afterFormulasTypeset(counts);
      });
    },
  });
}

const blockKeys = () => Array.from(DOM.preview.children, (el) => el.getAttribute('data-block-hash'));

test('the sample document shows its diagram as source first, then drawn before the start-up completes', async () => {
  const { page, context, errors } = await b.openPage({ viewMode: null, initScript: watchFirstDocument });
  try {
    await untilStarted(page);
    const seen = await page.evaluate(async () => ({ first: window.__first, reader: await window.__reader,
      end: { code: DOM.preview.querySelectorAll('pre > code.language-mermaid').length,
        drawn: DOM.preview.querySelectorAll('.mermaid-diagram-wrapper > svg[id^="mermaid-"]').length } }));
    assert.deepEqual(seen, {
      first: { code: 1, drawn: 0, library: false },
      reader: { code: 0, drawn: 1 },
      end: { code: 0, drawn: 1 },
    });
    // the blocks are those a forced render of the same text gives
    const kept = await page.evaluate(blockKeys);
    await page.evaluate(() => render(true));
    assert.deepEqual(await page.evaluate(blockKeys), kept);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a diagram library that cannot be loaded leaves the diagram as source, with its message, and start-up completes', async () => {
  const { page, context } = await b.openPage({
    viewMode: null,
    initScript: watchFirstDocument,
    setup: (ctx) => ctx.route('**/lib/mermaid/mermaid.min.js', (r) => r.abort()),
  });
  try {
    await untilStarted(page);
    const seen = await page.evaluate(async () => ({ reader: await window.__reader,
      toast: document.getElementById('toast').textContent }));
    assert.deepEqual(seen.reader, { code: 1, drawn: 0 });
    assert.match(seen.toast, /diagram library could not be loaded|図/);
  } finally {
    await context.close();
  }
});

test('each formula font face is set up once at start (the formula editor uses the renderer\'s faces)', async () => {
  const { page, context, errors } = await b.openPage({ viewMode: null });
  try {
    await untilStarted(page);
    const faces = await page.evaluate(() => {
      const seen = {};
      document.fonts.forEach((f) => {
        if (/KaTeX_/.test(f.family)) {
          const key = [f.family.replace(/["']/g, ''), f.style, f.weight].join(' ');
          seen[key] = (seen[key] || 0) + 1;
        }
      });
      return seen;
    });
    assert.ok(Object.keys(faces).length >= 20, 'the formula faces are declared');
    assert.deepEqual(Object.entries(faces).filter(([, n]) => n > 1), []);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
