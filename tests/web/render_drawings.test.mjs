// Drawing blocks in the preview (render fixture): the sizing rules and the
// paper attributes, which fences are drawings, broken drawings staying code
// blocks and keeping the drawing ordinals, what the sanitiser leaves drawn, camel-case names, the drawing sanitiser's
// animations and animation style, the render cache, raw SVG prepare buttons and the animation
// helpers.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openRenderPage, renderText } from './render_page.mjs';

let b, page, context, errors;
before(async () => {
  b = await startBrowser();
  ({ page, context, errors } = await openRenderPage(b));
});
after(async () => { await context?.close(); await b?.close(); });

const fence = (body) => '```svg\n' + body + '\n```';

async function drawings(text, previewWidth = 820) {
  await page.evaluate((w) => { AppState.config = { ...(AppState.config || {}), previewWidth: w }; }, previewWidth);
  await renderText(page, text, true);
  return page.evaluate(() => Array.from(DOM.preview.querySelectorAll('.svg-view-wrapper'), (w) => {
    const svg = w.querySelector('svg');
    const a = (n) => (svg ? svg.getAttribute(n) : null);
    return { index: w.getAttribute('data-svg-index'), computed: w.getAttribute('data-computed-height'),
      width: a('width'), height: a('height'), viewBox: a('viewBox'),
      paper: svg ? [a('data-paper-width'), a('data-paper-height'), a('data-paper-x'), a('data-paper-y')].join(' ') : null,
      empty: !svg, code: svg ? null : (w.querySelector('pre > code') || {}).textContent || null };
  }));
}

test('a drawing whose sanitising removes parts shows the rest', async () => {
  const CASES = [
    // [body, ids drawn, tags left out]
    ['<svg width="200" height="100"><rect id="a" width="5" height="5"/><foreignObject width="50" height="20">'
      + '<div xmlns="http://www.w3.org/1999/xhtml">hello</div></foreignObject><circle id="b" r="3"/></svg>', ['a', 'b'], ['foreignObject']],
    ['<svg width="200" height="100"><script>window.__ran = 1</script><rect id="a" width="5" height="5"/></svg>', ['a'], ['script']],
  ];
  for (const [body, ids, gone] of CASES) {
    await drawings(fence(body));
    const got = await page.evaluate(() => {
      const svg = DOM.preview.querySelector('.svg-view-wrapper svg');
      return svg && { ids: Array.from(svg.querySelectorAll('[id]'), (el) => el.id), tags: Array.from(svg.querySelectorAll('*'), (el) => el.localName) };
    });
    assert.ok(got, 'drawn: ' + body);
    assert.deepEqual(got.ids, ids);
    for (const tag of gone) assert.ok(!got.tags.includes(tag), tag + ' left out');
  }
});

test('drawings are sized to the preview width with their paper attributes', async () => {
  const cases = [
    ['<svg width="1200" height="600"><rect width="5" height="5"/></svg>', 820,
      { width: '820', height: '410', computed: '410', viewBox: '0 0 1200 600', paper: '1200 600 0 0' }],
    ['<svg width="200" height="100"/>', 820, { width: '200', height: '100', computed: '100', viewBox: '0 0 200 100' }],
    ['<svg viewBox="0 0 400 300"/>', 820, { width: '400', height: '300', paper: '400 300 0 0' }],
    ['<svg/>', 820, { width: '820', height: '600', computed: '600', viewBox: '0 0 820 600', paper: '820 600 0 0' }],
    ['<svg width="1000" height="500"/>', 600, { width: '600', height: '300', computed: '300' }],
    ['<svg width="100%" viewBox="0 0 50 40" data-paper-width="900" data-paper-height="450"/>', 820,
      { width: '820', height: '410', viewBox: '0 0 50 40' }],
  ];
  for (const [svg, width, want] of cases) {
    const [got] = await drawings(fence(svg), width);
    for (const [k, v] of Object.entries(want)) assert.equal(got[k], v, `${svg} @${width}: ${k}`);
  }
});

test('only drawing fences become drawings; broken ones stay code blocks and keep the ordinals', async () => {
  const text = [
    fence('<svg width="10" height="10"><circle r="1"/></svg>'),
    '~~~svg\n<svg width="5" height="5"/>\n~~~',
    '```svg title\n<svg width="5" height="5"/>\n```',
    '> ```svg\n> <svg width="5" height="5"/>\n> ```',
    '<pre><code class="language-svg">&lt;svg width="7" height="7"/&gt;</code></pre>',
    fence('<svg <broken'),
    fence('<svg width="20" height="20"><rect width="1" height="1"/></svg>'),
    fence('no drawing here'),
    fence('<svg width="30" height="30"/>'),
  ].join('\n\n');
  const got = await drawings(text);
  assert.deepEqual(got.map((d) => [d.index, d.empty ? d.code : d.width]),
    [['0', '10'], ['1', '<svg <broken'], ['2', '20'], ['3', 'no drawing here'], ['4', '30']]);
  const codes = await page.evaluate(() => DOM.preview.querySelectorAll('pre > code.language-svg').length);
  assert.equal(codes, 6, 'tilde, titled, quoted and raw svg code and the two broken drawings stay code blocks');
  const buttons = await page.evaluate(() => Array.from(DOM.preview.querySelectorAll('.svg-view-wrapper svg'), (svg) =>
    Array.from(svg.closest('.code-block-wrapper').querySelector('.code-controls').children, (c) => c.className.split(' ')[0]).join(',')));
  assert.deepEqual(buttons, Array(3).fill('btn-unwrap-svg,btn-save-svg,language-label,code-edit-btn,copy-btn'));
});

test('a lower-cased gradient gets its camel-case name back and keeps its references', async () => {
  await drawings(fence('<svg width="40" height="20"><defs><lineargradient id="g1"><stop offset="0" stop-color="red"/></lineargradient>'
    + '<linearGradient id="g2"/></defs><rect width="40" height="20" fill="url(#g1)"/></svg>'));
  const got = await page.evaluate(() => {
    const svg = DOM.preview.querySelector('.svg-view-wrapper svg');
    return { names: Array.from(svg.querySelectorAll('defs > *'), (e) => e.localName + '#' + e.id),
      stop: svg.querySelector('[id="g1"] stop')?.getAttribute('stop-color'),
      kind: String(svg.querySelector('[id="g1"]')?.constructor.name),
      mark: svg.getAttribute('data-svg-camel-fixed') };
  });
  assert.deepEqual(got, { names: ['linearGradient#g1', 'linearGradient#g2'], stop: 'red', kind: 'SVGLinearGradientElement', mark: 'true' });
  assert.equal(await page.evaluate(() => restoreSvgCamelCaseTags('<LINEARGRADIENT id="a"></lineargradient><clippathx>')),
    '<linearGradient id="a"></linearGradient><clippathx>');
});

test('the drawing profile keeps stored animations but none that reach handlers, addresses or scripts', async () => {
  await drawings(fence('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="50" height="50">'
    + '<path id="p" d="M0 0 L10 10"/><circle r="2"><animateMotion dur="2s"><mpath xlink:href="#p"/></animateMotion></circle>'
    + '<rect id="r" width="5" height="5"><animate id="keep1" attributeName="x" from="0" to="10" dur="1s"/>'
    + '<set id="keep2" attributeName="fill" to="red" begin="1s"/>'
    + '<set id="bad1" attributeName="onclick" to="window.__pwned=1"/>'
    + '<set id="bad2" attributeName="onmouseover" to="alert(1)"/>'
    + '<animate id="bad3" attributeName="href" values="javascript:window.__pwned=2"/>'
    + '<set id="bad4" attributeName="xlink:href" to="https://example.com"/>'
    + '<animate id="bad5" attributeName="fill" values="red;java&#x09;script:alert(1)"/>'
    + '<set id="bad6" attributeName="style" to="background:url(https://example.com)"/></rect>'
    + '<a href="javascript:window.__pwned=3"><text>t</text></a><script>window.__pwned=4</script>'
    + '<rect width="1" height="1" onclick="window.__pwned=5"/></svg>'));
  const got = await page.evaluate(() => {
    const svg = DOM.preview.querySelector('.svg-view-wrapper svg');
    return { anims: Array.from(svg.querySelectorAll('animateMotion, mpath, animate, set'), (e) => e.localName + (e.id ? '#' + e.id : '')),
      scripts: svg.querySelectorAll('script').length,
      handlers: Array.from(svg.querySelectorAll('*')).some((e) => Array.from(e.attributes).some((a) => a.name.startsWith('on'))),
      href: svg.querySelector('a')?.getAttribute('href') ?? null };
  });
  assert.deepEqual(got, { anims: ['animateMotion', 'mpath', 'animate#keep1', 'set#keep2'], scripts: 0, handlers: false, href: null });
  await page.evaluate(() => { DOM.preview.querySelectorAll('svg a, svg rect').forEach((el) => el.dispatchEvent(new MouseEvent('click', { bubbles: true }))); });
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
});

test('a drawing\'s animation style keeps only the manager\'s rules: no import, no address, nothing of the page around', async () => {
  const own = ['@keyframes anim-spin-k2x9qa {', '  from { transform: rotate(0deg); }', '  to { transform: rotate(360deg); }', '}',
    '#preview:not(.playing-sequence) svg:not(.svg-block-focused) .anim-trigger-anim-spin-k2x9qa:not(:focus) { animation-play-state: paused !important; outline: none; }'];
  const hostile = ['@import url("http://127.0.0.1:9/x.css");', 'body { background: rgb(255, 0, 0); }', '#preview { outline: 5px solid red; }',
    '.anim-trigger-anim-spin-k2x9qa { background-image: url(http://127.0.0.1:9/p.png); }', '@keyframes spin { from { opacity: 0; } }'];
  const before = await page.evaluate(() => [getComputedStyle(document.body).backgroundColor, getComputedStyle(DOM.preview).outlineStyle]);
  await drawings(fence(['<svg width="100" height="60">', '<style id="svg-animations">', hostile[0], own.slice(0, 4).join('\n'), hostile[1],
    own[4], ...hostile.slice(2), '</style>',
    '<g class="anim-wrapper-spin anim-trigger-anim-spin-k2x9qa" data-anim-name="anim-spin-k2x9qa" data-anim-type="spin" '
    + 'data-anim-trigger="auto" style="animation: anim-spin-k2x9qa 1s linear infinite"><rect width="5" height="5"/></g></svg>'].join('\n')));
  const got = await page.evaluate(() => {
    const svg = DOM.preview.querySelector('.svg-view-wrapper svg');
    const wrapper = svg.querySelector('.anim-wrapper-spin');
    return { text: svg.querySelector('style#svg-animations').textContent,
      page: [getComputedStyle(document.body).backgroundColor, getComputedStyle(DOM.preview).outlineStyle],
      keyframes: wrapper.getAnimations().map((a) => a.animationName) };
  });
  assert.equal(got.text, own.join('\n'));
  assert.deepEqual(got.page, before, 'the page around is as it was');
  assert.deepEqual(got.keyframes, ['anim-spin-k2x9qa'], 'the kept rules keep their names: the wrapper finds its keyframes');
});

test('the render cache keeps at most 50 drawings, first in first out, keyed by width and text', async () => {
  const many = Array.from({ length: 55 }, (_, i) => fence(`<svg width="${i + 1}" height="5"/>`)).join('\n\n');
  await drawings(many);
  const got = await page.evaluate(() => {
    const keys = Array.from(window._svgRenderCache.keys());
    return { size: keys.length, first: keys[0], widthFirst: keys.every((k) => k.startsWith('820_')) };
  });
  assert.equal(got.size, 50);
  assert.ok(got.widthFirst);
  const text = '<svg width="6" height="5"/>';
  let h = 0;
  for (const ch of text) h = (h * 31 + ch.charCodeAt(0)) | 0;
  assert.equal(got.first, `820_${text.length}_${h}`, 'the first five drawings were evicted');
});

test('raw svg blocks get one prepare button; animations restart and wrappers become focusable', async () => {
  await drawings('<svg width="10" height="10">\n<circle r="3"/>\n</svg>\n\n'
    + fence('<svg width="20" height="20"><g class="anim-wrapper-fade" data-anim-trigger="auto"><rect width="5" height="5"/></g>'
      + '<circle r="3"><animate attributeName="r" from="1" to="3" dur="1s"/></circle></svg>'));
  const got = await page.evaluate(async () => {
    attachSVGToggleListeners();
    attachSVGToggleListeners();
    const raw = DOM.preview.querySelector('.raw-svg-container');
    const wrapper = DOM.preview.querySelector('[class*="anim-wrapper-"]');
    const svg = DOM.preview.querySelector('.svg-view-wrapper svg');
    svg.setCurrentTime(5);
    startAllSvgAnimations(DOM.preview);
    return { buttons: raw.querySelectorAll('.raw-svg-controls > .btn-wrap-svg').length,
      label: raw.querySelector('.btn-wrap-svg').title, time: svg.getCurrentTime() < 0.5,
      tabindex: wrapper.getAttribute('tabindex'), overrides: !!document.getElementById('svg-global-overrides'),
    };
  });
  assert.equal(got.buttons, 1);
  assert.ok(got.label.length > 0);
  assert.equal(got.tabindex, '0');
  assert.ok(got.overrides);
  assert.ok(got.time);
  assert.deepEqual(errors, []);
});
