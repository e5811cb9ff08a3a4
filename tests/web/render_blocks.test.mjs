// The shape of the rendered preview: line attributes on every block kind, the
// code wrappers and their labels, lazy highlighting, heading ids, list and
// table decorations, and what the sanitiser lets through.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle } from './harness.mjs';
import { openRenderPage, renderText } from './render_page.mjs';

let b, page, context, errors;
before(async () => {
  b = await startBrowser();
  ({ page, context, errors } = await openRenderPage(b));
});
after(async () => { await context?.close(); await b?.close(); });

const EVERY_KIND = [
  '# Title',                 // 1
  '',
  'A paragraph',             // 3
  'on two lines',            // 4
  '',
  '- one',                   // 6
  '- two',                   // 7
  '  - nested',              // 8
  '',
  '1. first',                // 10
  '2. second',               // 11
  '',
  '> quoted',                // 13
  '> > deeper',              // 14
  '',
  '| a | b |',               // 16
  '|---|--:|',
  '| 1 | 2 |',               // 18
  '',
  '```js',                   // 20
  'let x = 1;',
  '```',                     // 22
  '',
  '    indented code',       // 24
  '',
  '$$',                      // 26
  'e = mc^2',
  '$$',                      // 28
  '',
  '$$a+b$$ (1)',             // 30
  '',
  '***',                     // 32
  '',
  '<svg width="10" height="10">', // 34
  '<rect width="5" height="5"/>',
  '</svg>',                  // 36
].join('\n');

test('every top-level and nested block carries the lines of its source', async () => {
  await renderText(page, EVERY_KIND);
  const got = await page.evaluate(() => {
    const lines = (el) => el && [el.getAttribute('data-line'), el.getAttribute('data-line-end')].join('-');
    const top = Array.from(DOM.preview.children).filter((c) => !c.classList.contains('dummy-tail-block'));
    const q = (s) => lines(DOM.preview.querySelector(s));
    return {
      top: top.map((c) => c.tagName + ':' + lines(c) + (c.className ? '.' + c.className.split(' ')[0] : '')),
      nested: {
        liNested: q('ul ul > li'), olLi: q('ol > li:nth-child(2)'), innerQuote: q('blockquote blockquote'),
        quoteP: q('blockquote blockquote > p'), code: q('details pre > code'),
      },
      topWithoutLines: top.filter((c) => !c.hasAttribute('data-line') || !c.hasAttribute('data-line-end')).length,
      wrapperLines: Array.from(DOM.preview.querySelectorAll('.code-block-wrapper')).filter((w) => w.hasAttribute('data-line')).length,
    };
  });
  assert.deepEqual(got.top, [
    // a list's last line includes the blank line that ends it
    'H1:1-1.collapsible', 'P:3-4', 'UL:6-9', 'OL:10-12', 'BLOCKQUOTE:13-14', 'TABLE:16-18',
    'DETAILS:20-22.foldable-element-container', 'DETAILS:24-24.foldable-element-container',
    'SECTION:26-28', 'SECTION:30-30.eqno', 'HR:32-32', 'DIV:34-36.raw-svg-container',
  ]);
  assert.deepEqual(got.nested, { liNested: '8-9', olLi: '11-12', innerQuote: '14-14', quoteP: '14-14', code: '20-22' });
  assert.equal(got.topWithoutLines, 0);
  assert.equal(got.wrapperLines, 0, 'code wrappers hand their lines to the folding wrapper');
  assert.deepEqual(errors, []);
});

test('a list item carries its own lines inside the list', async () => {
  await renderText(page, 'intro\n\n- a\n- b\n  more\n- c\n');
  const got = await page.evaluate(() => Array.from(DOM.preview.querySelectorAll('ul, li'))
    .map((e) => e.tagName + ':' + e.dataset.line + '-' + e.dataset.lineEnd));
  assert.deepEqual(got, ['UL:3-6', 'LI:3-3', 'LI:4-5', 'LI:6-6']);
});

test('heading ids follow the slug rule, are unique per run and avoid page ids and globals', async () => {
  const headings = ['Hello World!', '日本語 タイトル', 'Intro', 'Intro', 'Intro', '!!!', 'Preview', 'Mermaid'];
  await renderText(page, headings.map((h) => '## ' + h).join('\n\n'));
  const ids = await page.evaluate(() => Array.from(DOM.preview.querySelectorAll('h2')).map((h) => h.id));
  assert.deepEqual(ids, ['hello-world', '日本語-タイトル', 'intro', 'intro-1', 'intro-2', 'heading-5', 'preview-1', 'mermaid-1']);
});

test('list items, task boxes, table alignment and line breaks', async () => {
  await renderText(page, 'one\ntwo\n\n- [x] done\n\n| n |\n|--:|\n| 1,234.5 |\n| abc |\n');
  const got = await page.evaluate(() => {
    const box = DOM.preview.querySelector('li input[type=checkbox]');
    const tds = Array.from(DOM.preview.querySelectorAll('td'));
    return {
      br: DOM.preview.querySelector('p').innerHTML,
      box: box && { checked: box.checked, disabled: box.disabled, next: box.nextElementSibling.className, text: box.nextElementSibling.textContent.trim() },
      th: DOM.preview.querySelector('th').className,
      tds: tds.map((td) => td.className),
    };
  });
  assert.equal(got.br, 'one<br>\ntwo');
  assert.deepEqual(got.box, { checked: true, disabled: false, next: 'li-text-wrapper', text: 'done' });
  assert.equal(got.th, 'align-right');
  assert.deepEqual(got.tds, ['align-right numeric', 'align-right']);
});

test('script, frames, event handlers and script addresses never reach the preview', async () => {
  const attacks = [
    '<script>window.__pwned = 1</script>',
    '<iframe src="https://example.invalid/"></iframe>',
    '<object data="x.swf"></object><embed src="x.swf">',
    '<img src="x.png" onerror="window.__pwned = 2">',
    '<img src="http://127.0.0.1:9/missing.png" onerror="window.__pwned = 22">', // loads, and fails, at once
    '<a href="javascript:window.__pwned=3">a</a>',
    '[md link](javascript:window.__pwned=4)',
    '<svg><a href="javascript:window.__pwned=5"><text>t</text></a></svg>',
    '<div onclick="window.__pwned=6" onmouseover="window.__pwned=7">d</div>',
    '<base href="https://example.invalid/">',
    '<form><input name="attributes"></form>',
    '[note](file:///C:/notes/a.md)',
  ];
  await renderText(page, attacks.join('\n\n'));
  // Every image has loaded or failed (its error event, if any handler was left, has run).
  await page.waitForFunction(() => Array.from(DOM.preview.querySelectorAll('img')).every((img) => img.complete));
  await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
  const got = await page.evaluate(() => {
    const html = DOM.preview.innerHTML;
    return {
      pwned: window.__pwned,
      tags: Array.from(DOM.preview.querySelectorAll('script, iframe, object, embed, base')).length,
      handlers: Array.from(DOM.preview.querySelectorAll('*')).filter((e) => Array.from(e.attributes).some((a) => /^on/i.test(a.name))).length,
      scriptHrefs: /javascript:/i.test(Array.from(DOM.preview.querySelectorAll('[href], [xlink\\:href]')).map((a) => a.getAttribute('href') + a.getAttribute('xlink:href')).join(' ')),
      linkText: html.includes('[md link](javascript:'),
      fileLink: Array.from(DOM.preview.querySelectorAll('a')).filter((a) => a.getAttribute('href') === 'file:///C:/notes/a.md')
        .map((a) => [a.dataset.originalHref, a.target, a.rel]),
    };
  });
  assert.deepEqual(got, {
    pwned: undefined, tags: 0, handlers: 0, scriptHrefs: false, linkText: true,
    fileLink: [['file:///C:/notes/a.md', '_blank', 'noopener noreferrer']],
  });
});

test('line attributes written in raw HTML go through the sanitiser like any other', async () => {
  await renderText(page, 'para\n\n<div class="raw" data-line="a--&gt;b" data-line-end="c]&gt;d">d</div>\n\nend', true);
  const got = await page.evaluate(() => {
    const raw = DOM.preview.querySelector('.raw');
    return [raw.getAttribute('data-line'), raw.getAttribute('data-line-end'), DOM.preview.querySelector('p').dataset.line];
  });
  assert.deepEqual(got, [null, null, '1']);
});

test('document ids cannot shadow globals or take the page\'s own ids', async () => {
  await renderText(page, [
    '<div id="AnnotationLayer">a</div>',
    '<div id="preview">b</div>',
    '<img name="isTableEditing" src="data:image/gif;base64,R0lGODlhAQABAAAAACw=">',
    '<a id="mermaid">c</a> <a id="jspdf">c2</a>',
    '<p id="plain-anchor">d</p>',
    '[to the layer](#AnnotationLayer) [to the anchor](#plain-anchor) <a href="#preview">to preview</a>',
    '<svg><defs><marker id="arrowHead"/><linearGradient id="Fill"/></defs>'
      + '<line marker-end="url(#arrowHead)" style="fill: url(\'#arrowHead\')"/><use href="#arrowHead"/>'
      + '<rect fill="url(&quot;#Fill&quot;)"/><circle fill="url(#plain-anchor)"/></svg>',
  ].join('\n\n'));
  const got = await page.evaluate(async () => ({
    probe: typeof AnnotationLayer,
    probeFn: typeof isTableEditing,
    // the diagram library loads as itself beside the element of that id; a library the page has not loaded stays absent
    mermaid: await Features.library('diagrams').then((lib) => typeof lib.render === 'function' && lib === window.mermaid
      && !(lib instanceof Element)),
    absentLibrary: typeof jspdf,
    previewStillPage: document.getElementById('preview') === DOM.preview,
    ids: Array.from(DOM.preview.querySelectorAll('[id]')).map((e) => e.id),
    links: Array.from(DOM.preview.querySelectorAll('a[href]')).map((a) => [a.getAttribute('href'), a.getAttribute('data-original-href')]),
    refs: Array.from(DOM.preview.querySelectorAll('svg line, svg use, svg rect, svg circle')).map((e) =>
      ['marker-end', 'style', 'href', 'fill'].map((n) => e.getAttribute(n)).filter((v) => v !== null).join(' ')),
  }));
  assert.equal(got.probe, 'undefined');
  assert.equal(got.probeFn, 'undefined');
  assert.equal(got.mermaid, true);
  assert.equal(got.absentLibrary, 'undefined');
  assert.equal(got.previewStillPage, true);
  assert.deepEqual(got.ids, ['user-content-AnnotationLayer', 'user-content-preview', 'user-content-mermaid', 'user-content-jspdf', 'plain-anchor',
    'user-content-arrowHead', 'user-content-Fill']);
  // references follow the renamed ids; the raw addresses stay as written
  assert.deepEqual(got.links, [
    ['#user-content-AnnotationLayer', '#AnnotationLayer'], ['#plain-anchor', '#plain-anchor'], ['#user-content-preview', null]]);
  assert.deepEqual(got.refs, [
    'url(#user-content-arrowHead) fill: url(\'#user-content-arrowHead\')', '#user-content-arrowHead',
    'url("#user-content-Fill")', 'url(#plain-anchor)']);
});

test('code blocks: wrappers, labels, edit buttons and line numbers', async () => {
  const fences = [['js', 'a()'], ['foo', 'b'], ['', 'c'], ['mermaid', '%% note\ngraph TD\nA-->B'], ['mermaid', 'pie\n"a": 1']];
  await page.evaluate(() => { AppState.config.lineNumbers = true; });
  await renderText(page, fences.map(([l, c]) => '```' + l + '\n' + c + '\n```').join('\n\n'), true);
  // A Mermaid block keeps its wrapper and controls; its diagram stands in place of the code.
  const got = await page.evaluate(() => Array.from(DOM.preview.querySelectorAll('.code-block-wrapper')).map((w) => {
    const label = w.querySelector('.code-controls > .language-label');
    const pre = w.querySelector(':scope > pre');
    return [w.dataset.codeIndex, label.textContent, label.dataset.language,
      !!w.querySelector('.code-controls > .code-edit-btn:not(.btn-expand-mermaid)'), w.querySelector('.copy-btn').dataset.codeText,
      pre ? pre.classList.contains('line-numbers') : !!w.querySelector(':scope > .mermaid-diagram-wrapper > svg') && 'diagram',
      w.parentElement.tagName];
  }));
  await page.evaluate(() => { AppState.config.lineNumbers = false; });
  assert.deepEqual(got, [
    ['0', 'JavaScript', 'js', true, 'a()', true, 'DETAILS'],
    ['1', 'FOO', 'foo', true, 'b', true, 'DETAILS'],
    ['2', 'NONE', 'text', true, 'c', true, 'DETAILS'],
    ['3', 'MERMAID', 'mermaid', true, '%% note\ngraph TD\nA-->B', 'diagram', 'DETAILS'],
    ['4', 'MERMAID', 'mermaid', false, 'pie\n"a": 1', 'diagram', 'DETAILS'],
  ]);
});

test('code is highlighted only once it comes near the visible area, also after an edit above it', async () => {
  const filler = Array.from({ length: 120 }, (_, i) => 'Paragraph ' + i).join('\n\n');
  const doc = '```js\nconst top = 1;\n```\n\n' + filler + '\n\n```js\nconst far = 2;\n```\n\n```foo\nplain\n```\n';
  await renderText(page, doc);
  const highlighted = (i) => `DOM.preview.querySelectorAll('pre > code')[${i}].querySelector('.token') !== null`;
  await page.waitForFunction(highlighted(0));
  const tokens = () => page.evaluate(() => Array.from(DOM.preview.querySelectorAll('pre > code')).map((c) => c.querySelectorAll('.token').length > 0));
  assert.deepEqual(await tokens(), [true, false, false]);
  await renderText(page, 'New first line\n\n' + doc);
  await page.waitForFunction(highlighted(0)); // the edited stretch holds the first block: drawn anew, in view
  await page.evaluate(() => DOM.previewPane.scrollTo(0, DOM.previewPane.scrollHeight));
  await page.waitForFunction(highlighted(1));
  assert.deepEqual(await tokens(), [true, true, false]);
});

// A code block below the view waits to be highlighted in the watch of blocks
// coming near; the render that replaces its block lets the old one go.
for (const [way, force] of [['a fast path', false], ['a full render', true]]) {
  test('a waiting code block that ' + way + ' replaces is no longer watched, its new block is', async () => {
    const doc = (n) => Array.from({ length: 120 }, (_, i) => 'Paragraph ' + i).join('\n\n') + `\n\n\`\`\`js\nconst far = ${n};\n\`\`\`\n\nend`;
    await page.evaluate(() => DOM.previewPane.scrollTo(0, 0));
    await renderText(page, doc(1), true);
    const watched = () => page.evaluate(() => {
      const block = Render.topLevelBlock(DOM.preview.querySelector('.code-block-wrapper'), DOM.preview);
      window.__oldBlock = window.__oldBlock || block;
      return { replaced: !window.__oldBlock.isConnected, old: getPrismObserver().blocks.has(window.__oldBlock),
        shown: getPrismObserver().blocks.has(block) };
    });
    assert.deepEqual(await watched(), { replaced: false, old: true, shown: true });
    await renderText(page, doc(2), force);
    await settle(page, () => !getPrismObserver().blocks.has(window.__oldBlock));
    assert.deepEqual(await watched(), { replaced: true, old: false, shown: true });
    await page.evaluate(() => { delete window.__oldBlock; });
  });
}

test('an empty document shows only the tail block with the placeholder', async () => {
  await renderText(page, 'something');
  await renderText(page, '  \n\n ');
  const got = await page.evaluate(() => Array.from(DOM.preview.childNodes).map((n) => n.className + '|' + n.dataset.placeholder));
  assert.equal(got.length, 1);
  assert.match(got[0], /^dummy-tail-block\|/);
  assert.ok(got[0].length > 'dummy-tail-block|'.length + 3);
});

// Style sheets that leave nothing once guarded are blocks like any other raw
// HTML block: each render shows the document around them.
const EMPTY_SHEETS = [
  ['an empty sheet', '<style></style>'],
  ['a blank sheet', '<style>\n</style>'],
  ['a sheet of dropped rules only', '<style>@font-face { font-family: x; src: local(x); }</style>'],
  ['a sheet inside a raw block', '<div class="holder"><style></style></div>'],
];
test('a style sheet left empty renders as a raw HTML block, full and over the cache', async () => {
  const shown = () => page.evaluate(() => Array.from(DOM.preview.children)
    .filter((c) => !c.classList.contains('dummy-tail-block'))
    .map((c) => c.tagName + ':' + c.textContent.trim() + (c.dataset.line ? '@' + c.dataset.line : '')));
  let n = 0;
  for (const [name, sheet] of EMPTY_SHEETS) {
    for (const force of [true, false]) {
      n++;
      await renderText(page, `# Doc ${n}\n\n${sheet}\n\nafter ${n}`, force);
      const tag = sheet.startsWith('<div') ? 'DIV' : 'STYLE';
      const line = 5 + sheet.split('\n').length - 1;
      assert.deepEqual(await shown(), [`H1:Doc ${n}@1`, tag + ':', `P:after ${n}@${line}`], name + (force ? ', forced' : ''));
      // an edit next to it goes through as well
      await renderText(page, `# Doc ${n}\n\n${sheet}\n\nafter ${n} more`);
      assert.deepEqual((await shown())[2], `P:after ${n} more@${line}`, name);
    }
  }
  assert.deepEqual(errors, []);
});
