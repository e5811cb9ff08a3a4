// Cutting the preview into pages (application page): the fill rule, rule
// breaks, the heading rule, the block rules (tables with their header, lists,
// code with its line numbers, folded blocks, images in slices, text cut
// between characters) and progress on what cannot be cut, one table of
// fixtures; then the printing flags per requester.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useSplitAppPage } from './workspace_page.mjs';

const shared = useSplitAppPage();

// In the page: pages the fixture (Markdown rendered into the preview, or
// markup split as it stands) and describes each page.
async function pagesOf(fixture) {
  return shared.page.evaluate(async ({ markdown, html, config, maxPasses }) => {
    const settings = () => Object.assign(AppState.config, { pageBreakOnHr: false, lineNumbers: true, previewWidth: 820 }, config || {});
    settings();
    let source;
    if (markdown !== undefined) {
      setEditorText(markdown);
      await render(true);
      settings(); // a render takes the settings record afresh
      await Pages.stampPreview(DOM.preview);
      source = await Pages.preparedCopy(DOM.preview, { width: 820 });
    } else {
      source = document.createElement('div');
      source.id = 'preview';
      source.className = 'md-preview';
      source.innerHTML = html;
    }
    const height = getSlidePageHeightPx();
    PageSplitter.maxPasses = maxPasses || 5000;
    let pages;
    try { pages = await PageSplitter.splitToPages(source, height, 820); } finally { PageSplitter.maxPasses = 5000; }
    const box = document.createElement('div');
    box.id = 'preview';
    box.className = 'md-preview';
    box.style.cssText = 'position:fixed;left:0;top:0;width:820px;padding:0;margin:0;min-height:0;visibility:hidden';
    document.body.appendChild(box);
    const described = pages.map((p) => {
      box.appendChild(p);
      const d = {
        height: p.offsetHeight,
        tags: Array.from(p.children, (c) => c.localName),
        text: p.textContent.replace(/\s+/g, ' ').trim(),
        heads: Array.from(p.querySelectorAll('thead'), (h) => h.textContent.trim()),
        rows: Array.from(p.querySelectorAll('tbody tr'), (r) => r.cells[0].textContent.trim()),
        scaled: Array.from(p.querySelectorAll('table'), (t) => t.style.transform),
        items: Array.from(p.querySelectorAll('li'), (li) => li.textContent.trim().split(' ')[0]),
        starts: Array.from(p.querySelectorAll('ol'), (ol) => ol.getAttribute('start')),
        pres: Array.from(p.querySelectorAll('pre'), (pre) => ({
          start: pre.getAttribute('data-start'), rows: pre.querySelectorAll('.line-numbers-rows > span').length,
          lines: pre.querySelector('code').textContent.replace(/\n+$/, '').split('\n').length,
          ends: pre.querySelector('code').textContent.endsWith('\n'),
          controls: !!pre.closest('.code-block-wrapper')?.querySelector(':scope > .code-controls') })),
        summaries: Array.from(p.querySelectorAll('details > summary'), (s) => s.textContent.trim()),
        slices: Array.from(p.querySelectorAll('.page-split-clipping-wrapper'), (w) => ({
          height: parseFloat(w.style.height), offset: w.firstElementChild.getAttribute('data-split-offset') })),
      };
      p.remove();
      return d;
    });
    box.remove();
    return { height, pages: described };
  }, fixture);
}

const lorem = (n) => Array.from({ length: n }, (_, i) => `Paragraph ${i} ` + 'lorem ipsum dolor sit amet '.repeat(8)).join('\n\n');
const spacer = (px) => `<div style="height:${px}px"></div>`;
// One unbroken word: the lines wrap between characters, where a cut may fall.
const GRAPHEMES = ['👍🏽', 'e\u0301', '🇯🇵', 'x\u0308\u0323', '👍🏽', 'ｶﾞ', '字'];
const longText = Array.from({ length: 3000 }, (_, i) => GRAPHEMES[i % GRAPHEMES.length]).join('');

test('split fixtures', { skip: shared.skip }, async () => {
  const CASES = [
    ['a rule after a paragraph ends the page; two rules in a row make no empty page',
      { markdown: 'First part.\n\n---\n\n---\n\nSecond part.\n\n---\n', config: { pageBreakOnHr: true } }, ({ pages }) => {
        assert.deepEqual(pages.map((p) => p.text), ['First part.', 'Second part.']);
        assert.ok(pages.every((p) => !p.tags.includes('hr')));
      }],
    ['without rule breaks a rule is an ordinary block',
      { markdown: 'First part.\n\n---\n\nSecond part.' }, ({ pages }) => {
        assert.equal(pages.length, 1);
        assert.ok(pages[0].tags.includes('hr'));
      }],
    ['a heading that would end a page starts the next one with its block',
      { html: spacer(480) + '<h2>Next section</h2><p>Short text.</p>' }, ({ pages }) => {
        assert.deepEqual(pages.map((p) => p.tags), [['div'], ['h2', 'p']]);
      }],
    ['a heading alone on its page stays',
      { html: '<h2>Only</h2>' }, ({ pages }) => assert.deepEqual(pages.map((p) => p.tags), [['h2']])],
    ['a wide table is scaled and continues with its header repeated',
      { markdown: '| Key | Value |\n|---|---|\n' + Array.from({ length: 60 }, (_, i) => `| r${i} | ${'w'.repeat(i === 3 ? 160 : 4)} |`).join('\n') },
      ({ height, pages }) => {
        assert.ok(pages.length >= 2, 'the table spans pages');
        const rows = pages.flatMap((p) => p.rows);
        assert.deepEqual(rows, Array.from({ length: 60 }, (_, i) => 'r' + i), 'every row once, in order');
        for (const p of pages) {
          assert.equal(p.heads.length, 1, 'each part has the header');
          assert.match(p.heads[0], /Key\s*Value/);
          assert.ok(p.height <= height + 1, `page of ${p.height} px`);
        }
        assert.ok(pages.every((p) => p.scaled.every((s) => /^scale\(0\.\d+\)$/.test(s))), 'scaled into the width: ' + pages[0].scaled);
      }],
    ['a long list continues with the numbering running on',
      { markdown: Array.from({ length: 90 }, (_, i) => `${i + 1}. item${i + 1} text`).join('\n') }, ({ height, pages }) => {
        assert.ok(pages.length >= 2);
        const items = pages.flatMap((p) => p.items);
        assert.deepEqual(items, Array.from({ length: 90 }, (_, i) => 'item' + (i + 1)));
        const second = pages[1];
        assert.equal(Number(second.starts[0]), pages[0].items.length + 1, 'numbers run on');
        assert.ok(pages.every((p) => p.height <= height + 1));
      }],
    ['a long code block continues with its line numbers, controls and whole lines',
      { markdown: '```js\n' + Array.from({ length: 130 }, (_, i) => `const line${i + 1} = ${i};`).join('\n') + '\n```' },
      ({ pages }) => {
        assert.ok(pages.length >= 2);
        let next = 1;
        for (const p of pages) {
          assert.equal(p.pres.length, 1);
          const [pre] = p.pres;
          assert.equal(Number(pre.start || 1), next, 'numbers run on');
          assert.equal(pre.rows, pre.lines, 'a fresh gutter for its lines');
          assert.ok(pre.controls, 'controls on every part');
          next += pre.lines;
        }
        assert.equal(next, 131);
        assert.ok(pages.slice(0, -1).every((p) => p.pres[0].ends), 'a part ends after a line break');
        assert.match(pages[1].text, /const line\d+ = \d+;/);
      }],
    ['a folded block keeps its summary on every part',
      { html: '<details><summary>Fold</summary>' + Array.from({ length: 40 }, (_, i) => `<p>Block ${i} ${'text '.repeat(30)}</p>`).join('') + '</details>' },
      ({ height, pages }) => {
        assert.ok(pages.length >= 2);
        assert.ok(pages.every((p) => p.summaries.length === 1 && p.summaries[0] === 'Fold'));
        const blocks = pages.flatMap((p) => p.text.match(/Block \d+/g));
        assert.equal(new Set(blocks).size, 40);
        assert.ok(pages.every((p) => p.height <= height + 1));
      }],
    ['an image taller than a page is shown in slices',
      { html: '<p>Before the picture.</p><p><img style="display:block;width:100px;height:1500px" src="data:image/svg+xml;utf8,<svg xmlns=%22http://www.w3.org/2000/svg%22/>"></p>' },
      ({ height, pages }) => {
        const slices = pages.flatMap((p) => p.slices);
        assert.ok(slices.length >= 3, slices.length + ' slices');
        const total = slices.reduce((s, w) => s + w.height, 0);
        assert.ok(Math.abs(total - 1500) < 2, 'the slices add up to the picture: ' + total);
        let shown = 0;
        for (const w of slices) { assert.ok(Math.abs(Number(w.offset) - shown) < 1); shown += w.height; }
        assert.ok(pages.every((p) => p.height <= height + 2), pages.map((p) => p.height).join(' '));
      }],
    ['a paragraph is cut between characters, never inside one',
      { html: '<p>' + longText + '</p>' }, ({ height, pages }) => {
        assert.ok(pages.length >= 2);
        assert.equal(pages.map((p) => p.text).join('').replace(/\s+/g, ''), longText.replace(/\s+/g, ''));
        const seg = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
        for (const p of pages.slice(1)) {
          const first = Array.from(seg.segment(p.text))[0].segment;
          assert.ok(GRAPHEMES.includes(first), 'page begins with a whole character: ' + JSON.stringify(first));
        }
        assert.ok(pages.every((p) => p.height <= height + 1));
      }],
    ['a block that cannot be cut and is taller than a page stands alone',
      { html: '<p>Before.</p><div><span style="display:inline-block;height:1400px">x</span></div><p>After.</p>' }, ({ pages }) => {
        assert.deepEqual(pages.map((p) => p.tags), [['p'], ['div'], ['p']]);
        assert.ok(pages[1].height >= 1400);
      }],
    ['past the pass limit the rest is still cut into pages of at most a page',
      { markdown: lorem(40), maxPasses: 2 }, ({ height, pages }) => {
        assert.ok(pages.length >= 6, pages.length + ' pages');
        assert.ok(pages.every((p) => p.height <= height + 1), pages.map((p) => p.height).join(' '));
        assert.equal(pages.flatMap((p) => p.text.match(/Paragraph \d+/g)).filter((v, i, a) => a.indexOf(v) === i).length, 40);
      }],
    ['an empty source gives no pages', { html: '  \n ' }, ({ pages }) => assert.equal(pages.length, 0)],
  ];
  for (const [what, fixture, check] of CASES) {
    const result = await pagesOf(fixture);
    try { check(result); } catch (e) { e.message = what + ': ' + e.message; throw e; }
  }
  assert.deepEqual(shared.errors.filter((e) => !/MAX_LOOPS/.test(e)), []);
});

test('the printing flags stay while any requester holds them', { skip: shared.skip }, async () => {
  const steps = await shared.page.evaluate(() => {
    const flags = () => ['printing-mode', 'measuring-mode'].filter((c) => document.body.classList.contains(c)).join(' ');
    const out = [];
    const step = (fn) => { fn(); out.push(flags()); };
    step(() => enterPrintingMode('pdf'));
    step(() => enterPrintingMode('slides', true));
    step(() => leavePrintingMode('pdf'));
    step(() => leavePrintingMode('slides'));
    step(() => leavePrintingMode('slides', true));
    step(() => { enterPrintingMode('x'); enterPrintingMode('x'); leavePrintingMode('x'); });
    step(() => enterPrintingMode(true));
    step(() => leavePrintingMode(true));
    step(() => { enterPrintingMode(); enterPrintingMode(''); leavePrintingMode(null); });
    step(() => leavePrintingMode());
    return out;
  });
  assert.deepEqual(steps, ['printing-mode', 'printing-mode measuring-mode', 'printing-mode measuring-mode',
    'measuring-mode', '', '', 'printing-mode measuring-mode', '', 'printing-mode', '']);
});
