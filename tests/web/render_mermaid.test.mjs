// Mermaid blocks in the preview (render fixture): the diagram with its save and
// expand buttons, interactions started after placement (also for a diagram made
// from the block cache), the error box, empty blocks, diagrams whose text tries
// to run script or open addresses, and the save button's file name and roads.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle } from './harness.mjs';
import { openRenderPage, renderText } from './render_page.mjs';

let b, page, context;
before(async () => {
  b = await startBrowser();
  ({ page, context } = await openRenderPage(b));
  await page.evaluate(() => {
    window.__inits = [];
    window.MermaidSequenceInteraction = { initDiagram: (w, text) => window.__inits.push({ w, text, at: performance.now() }) };
  });
});
after(async () => { await context?.close(); await b?.close(); });

const block = (text) => '```mermaid\n' + text + '\n```';
const SEQUENCE = 'sequenceDiagram\n  Alice->>Bob: Hello';

const controlsOf = () => page.evaluate(() => Array.from(DOM.preview.querySelectorAll('.code-controls'),
  (c) => Array.from(c.children, (el) => el.className.split(' ')[0]).join(',')));

test('a sequence diagram renders with save and expand before the label; interactions start later, also from the cache', async () => {
  const placed = await page.evaluate(async (text) => {
    window.__inits.length = 0;
    AppState.text = text;
    await render(true);
    return { at: performance.now(), inits: window.__inits.length };
  }, 'Intro\n\n' + block(SEQUENCE));
  assert.equal(placed.inits, 0, 'not at once');
  assert.deepEqual(await controlsOf(), ['btn-save-mermaid,btn-expand-mermaid,language-label,code-edit-btn,copy-btn']);
  const shape = await page.evaluate(() => {
    const w = DOM.preview.querySelector('.mermaid-diagram-wrapper');
    return { svg: !!w.querySelector(':scope > svg'), lines: w.getAttribute('data-line') + '-' + w.getAttribute('data-line-end'),
      id: w.querySelector('svg').id, text: w.querySelector('svg').textContent.includes('Hello'),
      style: !!w.querySelector('svg style'), margin: DOM.preview.querySelector('.btn-expand-mermaid').style.marginRight };
  });
  assert.equal(shape.svg, true);
  assert.equal(shape.lines, '3-6');
  assert.match(shape.id, /^mermaid-\d+-0$/);
  assert.ok(shape.text && shape.style);
  assert.equal(shape.margin, '4px');
  assert.ok(await settle(page, () => window.__inits.length === 1));
  const first = await page.evaluate(() => ({ text: window.__inits[0].text, placed: window.__inits[0].w.isConnected }));
  assert.deepEqual(first, { text: SEQUENCE, placed: true });

  // The same diagram twice: the second comes from the block cache as a new node.
  await page.evaluate(async (text) => { window.__inits.length = 0; AppState.text = text; await render(); },
    'Intro\n\n' + block(SEQUENCE) + '\n\n' + block(SEQUENCE));
  const eachOnce = () => Array.from(DOM.preview.querySelectorAll('.mermaid-diagram-wrapper'))
    .every((w) => window.__inits.filter((i) => i.w === w).length === 1);
  assert.ok(await settle(page, `(${eachOnce})()`));
  const second = await page.evaluate(() => {
    const wrappers = DOM.preview.querySelectorAll('.mermaid-diagram-wrapper');
    const expanded = [];
    window.showMermaidExpandedView = (w) => expanded.push(w);
    wrappers[1].closest('.code-block-wrapper').querySelector('.btn-expand-mermaid').click();
    const got = { count: wrappers.length, expanded: expanded[0] === wrappers[1] };
    delete window.showMermaidExpandedView;
    return got;
  });
  assert.deepEqual(second, { count: 2, expanded: true });
});

test('a syntax error shows the escaped error box; Mermaid leaves nothing of its own; an empty block stays code', async () => {
  const source = 'graph TD\n  A[<b>x</b>] --> B --> <<>>';
  await renderText(page, block(source) + '\n\n```mermaid\n\n```', true);
  const got = await page.evaluate(() => {
    const box = DOM.preview.querySelector('.mermaid-error');
    return { first: box.firstElementChild.outerHTML, second: box.children[1].tagName, pre: box.querySelector('pre').textContent,
      bold: box.querySelectorAll('b').length, leftovers: document.querySelectorAll('[id^="dmermaid"], body > .error-icon, .mermaid-error-display').length,
      empty: !!DOM.preview.querySelectorAll('.code-block-wrapper')[1].querySelector(':scope > pre > code.language-mermaid') };
  });
  assert.equal(got.first, '<strong>Mermaid図表のレンダリングエラー:</strong>');
  assert.equal(got.second, 'BR');
  assert.equal(got.pre, source);
  assert.equal(got.bold, 0, 'the source is text, not markup');
  assert.equal(got.leftovers, 0);
  assert.equal(got.empty, true);
});

test('a flowchart whose labels and click lines try to run script or open addresses stays inert', async () => {
  const url = page.url();
  await renderText(page, block([
    'flowchart TD',
    '  A["<img src=x onerror=window.__pwned=1>"] --> B["<script>window.__pwned=2</script>"]',
    '  B --> C[plain] --> D[link]',
    '  click A "javascript:window.__pwned=3"',
    '  click B callMe',
    '  click C call window.eval("window.__pwned=4")',
    '  click D href "https://example.com" _blank',
  ].join('\n')), true);
  await page.evaluate(() => { window.callMe = () => { window.__pwned = 5; }; });
  const got = await page.evaluate(() => {
    const svg = DOM.preview.querySelector('.mermaid-diagram-wrapper svg');
    const all = Array.from(svg.querySelectorAll('*'));
    for (const el of all) el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    return { nodes: svg.querySelectorAll('.node').length,
      handlers: all.some((e) => Array.from(e.attributes).some((a) => /^on/i.test(a.name))),
      addresses: all.filter((e) => e.hasAttribute('href') || e.hasAttributeNS('http://www.w3.org/1999/xlink', 'href')).length,
      risky: svg.querySelectorAll('script, foreignObject, img, iframe').length, pwned: window.__pwned };
  });
  assert.deepEqual(got, { nodes: 4, handlers: false, addresses: 0, risky: 0, pwned: undefined });
  assert.equal(page.url(), url);
  assert.equal(context.pages().length, 1, 'no window opened');
});

test('Save SVG names the file by the time and writes the picture on both roads', async () => {
  await page.clock.setFixedTime(new Date('2025-01-31T09:05:07.123Z'));
  await renderText(page, block(SEQUENCE) + '\n\n```svg\n<svg width="10" height="10"><rect width="2" height="2"/></svg>\n```', true);
  const browserRoad = await page.evaluate(async () => {
    const saved = [];
    const picker = window.showSaveFilePicker;
    window.showSaveFilePicker = undefined;
    const download = window.downloadBlob;
    window.downloadBlob = (blob, name) => saved.push(blob.text().then((text) => ({ name, type: blob.type, text })));
    attachSVGSaveListeners();
    DOM.preview.querySelector('.btn-save-mermaid').click();
    DOM.preview.querySelector('.btn-save-svg').click();
    await new Promise((r) => requestAnimationFrame(r));
    window.showSaveFilePicker = picker;
    window.downloadBlob = download;
    return Promise.all(saved);
  });
  assert.equal(browserRoad.length, 2);
  for (const file of browserRoad) {
    assert.equal(file.name, 'mermaid-diagram-2025-01-31T09-05-07.svg');
    assert.equal(file.type, 'image/svg+xml;charset=utf-8');
    assert.match(file.text, /^<svg[^>]* xmlns="http:\/\/www\.w3\.org\/2000\/svg"/);
  }
  assert.match(browserRoad[1].text, /<rect/);
  const hostRoad = await page.evaluate(async () => {
    const calls = [];
    AppState.host = {
      dialog: { save: async (opts) => { calls.push(['save', opts]); return '/tmp/d.svg'; } },
      fs: { writeTextFile: async (path, text) => { calls.push(['write', path, text.slice(0, 4)]); } },
    };
    DOM.preview.querySelector('.btn-save-mermaid').click();
    await new Promise((r) => requestAnimationFrame(r));
    AppState.host = null;
    return calls;
  });
  assert.deepEqual(hostRoad, [
    ['save', { defaultPath: 'mermaid-diagram-2025-01-31T09-05-07.svg', filters: [{ name: 'SVG Image', extensions: ['svg'] }] }],
    ['write', '/tmp/d.svg', '<svg'],
  ]);
});

test('the Edit button and the interaction follow the one kind rule: %% comments and blank lines are skipped', async () => {
  // [source, the interaction started, has an Edit button]
  const CASES = [
    ['%% notes\nsequenceDiagram\n  A->>B: hi', 'sequence', true],
    ['%%{init: {"theme": "forest"}}%%\nclassDiagram\n  A <|-- B', 'class', true],
    ['%% notes\n\nerDiagram\n  A ||--o{ B : has', 'er', true],
    ['%% notes\ngraph TD\n  A --> B', 'flowchart', true],
    ['flowchart LR\n  A --> B', 'flowchart', true],
    ['%% notes\npie\n  "a" : 1', null, false],
  ];
  await page.evaluate(() => {
    window.__kinds = [];
    for (const [name, kind] of [['MermaidSequenceInteraction', 'sequence'], ['MermaidClassInteraction', 'class'],
      ['MermaidErInteraction', 'er'], ['MermaidInteraction', 'flowchart']]) {
      window[name] = { initDiagram: (w) => window.__kinds.push([w.closest('.code-block-wrapper').getAttribute('data-code-index'), kind]) };
    }
  });
  await renderText(page, CASES.map(([s]) => block(s)).join('\n\n'), true);
  assert.ok(await settle(page, (n) => window.__kinds.length >= n, CASES.filter((c) => c[1]).length));
  const got = await page.evaluate(() => ({ kinds: Object.fromEntries(window.__kinds),
    edit: Array.from(DOM.preview.querySelectorAll('.code-block-wrapper'), (w) => !!w.querySelector('.code-edit-btn:not(.btn-expand-mermaid)')) }));
  assert.deepEqual(got.kinds, Object.fromEntries(CASES.map((c, i) => [String(i), c[1]]).filter((e) => e[1])));
  assert.deepEqual(got.edit, CASES.map((c) => c[2]));
  await page.evaluate(() => {
    for (const name of ['MermaidSequenceInteraction', 'MermaidClassInteraction', 'MermaidErInteraction', 'MermaidInteraction']) delete window[name];
  });
});
