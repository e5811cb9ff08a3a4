// Formulas of a large document left for later by the full render: once typeset
// (near the screen, or all of them for a reader of the whole preview) the
// preview equals the one rendered with every formula typeset at once; block
// keys and kept nodes do not change by typesetting; headings and tables are
// typeset at once; what comes into view is typeset without being asked.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle } from './harness.mjs';
import { openRenderPage } from './render_page.mjs';
import { formulaDocument } from './formula_document.mjs';

const DOC = formulaDocument(110);

let b, page, context, errors;
before(async () => {
  b = await startBrowser();
  ({ page, context, errors } = await openRenderPage(b));
});
after(async () => { await context?.close(); await b?.close(); });

const frame = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));

// Renders `text` anew (empty cache and preview), formulas left for later
// unless `eager`; with `keepFormulas`, the formulas typeset so far are kept
// (so the slots and the keys are those of the render before).
async function renderFresh(text, { eager = false, keepFormulas = false } = {}) {
  await page.evaluate(async ([t, typesetAll, keep]) => {
    if (!keep) setupMarkdownIt();
    const blocks = window.__convertBlocks || (window.__convertBlocks = Render.convertMarkdownBlocks);
    const whole = window.__convertWhole || (window.__convertWhole = Render.convertMarkdown);
    Render.convertMarkdownBlocks = typesetAll ? (x, env) => blocks(x, env, false) : blocks;
    Render.convertMarkdown = typesetAll ? (x, env) => whole(x, env, false) : whole;
    window._blockCache.clear();
    DOM.preview.replaceChildren();
    Page.element('previewPane').scrollTop = 0;
    AppState.text = t;
    await render(true);
  }, [text, eager, keepFormulas]);
  await frame();
}

// Where two markup texts first differ, with some context.
function firstDifference(a, b) {
  let i = 0;
  while (i < a.length && a[i] === b[i]) i++;
  return i >= a.length && i >= b.length ? null : { at: i, a: a.slice(Math.max(0, i - 300), i + 200), b: b.slice(Math.max(0, i - 300), i + 200) };
}

const pendingCount = (selector = '#preview') => page.evaluate((s) => document.querySelector(s).querySelectorAll('span.formula-pending').length, selector);

test('a large document typeset later shows what it shows typeset at once, with the same keys and nodes', async () => {
  assert.ok(DOC.length >= 64 * 1024);
  await renderFresh(DOC);
  const lazy = await page.evaluate(() => ({
    pending: DOM.preview.querySelectorAll('span.formula-pending').length,
    inHeadingsOrTables: DOM.preview.querySelectorAll('h2 span.formula-pending, table span.formula-pending').length,
    firstBlockTypeset: !DOM.preview.querySelector('p').querySelector('span.formula-pending') && !!DOM.preview.querySelector('p .katex'),
    lastParagraphPending: !!Array.from(DOM.preview.querySelectorAll('p')).filter((p) => p.textContent.startsWith('Inline')).at(-1)
      .querySelector('span.formula-pending'),
  }));
  assert.ok(lazy.pending > 100, 'formulas out of view wait');
  assert.equal(lazy.inHeadingsOrTables, 0, 'headings and tables are typeset at once');
  assert.ok(lazy.firstBlockTypeset, 'the formulas in view are typeset');
  assert.ok(lazy.lastParagraphPending, 'the formulas at the end wait');

  const typeset = await page.evaluate(async () => {
    const kept = Array.from(DOM.preview.children);
    const keys = kept.map((el) => el.getAttribute('data-block-hash'));
    await Render.typesetFormulas(DOM.preview);
    const html = DOM.preview.innerHTML;
    const sameNodes = Array.from(DOM.preview.children).every((el, i) => el === kept[i]);
    // a full render from the cache: every block keeps its key and its node
    _lastRenderedText = null;
    await render();
    const after = Array.from(DOM.preview.children);
    return { html, sameNodes, keys, keptByRender: after.length === kept.length && after.every((el, i) => el === kept[i]),
      keysAfter: after.map((el) => el.getAttribute('data-block-hash')), htmlAfter: DOM.preview.innerHTML };
  });
  assert.ok(typeset.sameNodes, 'typesetting changes no block node');
  assert.ok(typeset.keptByRender, 'a render from the cache keeps every block node');
  assert.deepEqual(typeset.keysAfter, typeset.keys);
  assert.equal(firstDifference(typeset.htmlAfter, typeset.html), null);
  assert.equal(await pendingCount(), 0);

  await renderFresh(DOC, { eager: true, keepFormulas: true });
  assert.equal(await pendingCount(), 0);
  const eager = await page.evaluate(() => DOM.preview.innerHTML);
  assert.equal(firstDifference(typeset.html, eager), null, 'typeset later equals typeset at once');
  assert.deepEqual(errors, []);
});

test('formulas that come into view are typeset, those far off wait; a block or a copy is typeset at once', async () => {
  await renderFresh(DOC);
  await page.evaluate(() => {
    const pane = Page.element('previewPane');
    pane.scrollTop = pane.scrollHeight / 2;
  });
  const inView = () => {
    const pane = Page.element('previewPane').getBoundingClientRect();
    return Array.from(DOM.preview.querySelectorAll('p')).filter((p) => {
      const r = p.getBoundingClientRect();
      return r.bottom > pane.top && r.top < pane.bottom;
    });
  };
  assert.ok(await settle(page, `(${inView})().every((p) => !p.querySelector('span.formula-pending'))`), 'the view holds no pending formula');
  const state = await page.evaluate(([viewFn]) => {
    const view = (0, eval)('(' + viewFn + ')')();
    const paragraphs = Array.from(DOM.preview.querySelectorAll('p')).filter((p) => p.textContent.startsWith('Inline'));
    const copy = paragraphs.at(-2).cloneNode(true);
    const pendingInCopy = copy.querySelectorAll('span.formula-pending').length;
    const wait = Render.typesetFormulas(copy);
    const block = paragraphs.at(-3);
    const pendingInBlock = block.querySelectorAll('span.formula-pending').length;
    const blockWait = Render.typesetFormulas(block);
    return {
      typesetInView: view.filter((p) => p.querySelector('.katex')).length,
      farPending: !!paragraphs[paragraphs.length - 2].querySelector('span.formula-pending'),
      pendingInCopy, copyDone: wait === null && !copy.querySelector('span.formula-pending') && !!copy.querySelector('.katex'),
      pendingInBlock, blockDone: blockWait === null && !block.querySelector('span.formula-pending'),
    };
  }, [String(inView)]);
  assert.ok(state.typesetInView > 0);
  assert.ok(state.farPending, 'the end of the document still waits');
  assert.ok(state.pendingInCopy > 0 && state.copyDone, 'a copy is typeset at once');
  assert.ok(state.pendingInBlock > 0 && state.blockDone, 'a block is typeset at once');
  assert.deepEqual(errors, []);
});

test('formulas that blocks above bring into view without a scroll are typeset (a fold, a narrower or wider pane)', async () => {
  await renderFresh(DOC);
  const later = await page.evaluate(() => {
    const pane = Page.element('previewPane');
    pane.scrollTop = 0;
    const blocks = Array.from(DOM.preview.children);
    const waiting = blocks.filter((b) => b.querySelector('span.formula-pending'));
    const target = waiting[Math.floor(waiting.length / 2)];
    // Everything above the target folds away: it comes to the top of the view.
    for (const b of blocks) { if (b === target) break; b.style.display = 'none'; }
    return blocks.indexOf(target);
  });
  assert.ok(later > 0);
  assert.ok(await settle(page, `!DOM.preview.children[${later}].querySelector('span.formula-pending')`),
    'the block that came into view is typeset');
  await page.evaluate(() => { for (const b of DOM.preview.children) b.style.display = ''; });
  assert.deepEqual(errors, []);
});

test('a small document is typeset at once; the fast path typesets what it converts', async () => {
  const small = 'Small $a^2$ text.\n\n$$\nb\n$$\n';
  await renderFresh(small);
  assert.equal(await pendingCount(), 0);
  await renderFresh(DOC);
  const before = await pendingCount();
  // an edit at the end of the large document goes the fast path
  await page.evaluate(async (t) => { AppState.text = t + '\n\nAdded $z_1$ at the end.\n'; await render(); }, DOC);
  const added = await page.evaluate(() => {
    const p = Array.from(DOM.preview.querySelectorAll('p')).at(-1);
    return { text: p.textContent.includes('Added'), pending: p.querySelectorAll('span.formula-pending').length, katex: p.querySelectorAll('.katex').length };
  });
  assert.deepEqual(added, { text: true, pending: 0, katex: 1 });
  assert.ok(await pendingCount() <= before);
});
