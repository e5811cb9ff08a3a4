// The render loop and its two ways: one loop at a time with one extra pass for
// requests made meanwhile, the fast path for changes inside one stretch (and
// when it must give way to the full render), and the full render's keyed diff
// that keeps unchanged preview nodes.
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

// Tags every top-level node so a later check can tell kept nodes from new ones.
const markNodes = () => page.evaluate(() => {
  Array.from(DOM.preview.childNodes).forEach((n, i) => { n.__mark = 'm' + i; });
});
const topBlocks = () => page.evaluate(() => Array.from(DOM.preview.children)
  .filter((c) => !c.classList.contains('dummy-tail-block'))
  .map((c) => ({
    tag: c.tagName, line: c.dataset.line, end: c.dataset.lineEnd, mark: c.__mark || null,
    keyed: c.hasAttribute('data-block-hash'), text: c.textContent.trim().slice(0, 40),
    inner: Array.from(c.querySelectorAll('[data-line]')).map((d) => d.dataset.line + '-' + d.dataset.lineEnd),
  })));

test('requests during a render give exactly one more pass; an unchanged text is not rendered again', async () => {
  const reads = await page.evaluate(async () => {
    let n = 0;
    let inner = null;
    let source = 'pass one';
    window.getEditorText = () => {
      n++;
      if (n === 1) inner = [render(), render()]; // two requests inside the pass
      const text = source;
      source = 'pass two';
      return text;
    };
    const first = render();
    await first;
    const sameLoop = inner.every((p) => p === first);
    const afterBurst = n;
    const kept = DOM.preview.firstElementChild;
    await render();
    const result = [afterBurst, n, sameLoop, DOM.preview.firstElementChild === kept, DOM.preview.textContent.trim()];
    delete window.getEditorText;
    return result;
  });
  assert.deepEqual(reads, [2, 3, true, true, 'pass two']);
});

test('a forced request made while the loop waits to start still forces its pass', async () => {
  await renderText(page, 'same text', true);
  const attached = await page.evaluate(async () => {
    let n = 0;
    window.attachPreviewEvents = () => { n++; };
    const loop = render();
    render(true); // same text: only a forced pass renders it again
    await loop;
    delete window.attachPreviewEvents;
    return n;
  });
  assert.equal(attached, 1);
});

test('a change typed while a fast path waits for image work is still rendered', async () => {
  await renderText(page, 'intro\n\n![pic](a.png) one\n\nend');
  const text = await page.evaluate(async () => {
    // The first image wait holds until released; later ones pass at once.
    let release = null;
    const waiting = new Promise((entered) => {
      window.processImages = () => {
        if (release) return Promise.resolve();
        entered();
        return new Promise((resolve) => { release = resolve; });
      };
    });
    AppState.text = 'intro\n\n![pic](a.png) two\n\nend';
    const pass = render();
    await waiting; // inside the image wait
    AppState.text = 'intro\n\n![pic](a.png) three\n\nend';
    let late = null;
    window.debounceTimer = setTimeout(() => { late = render(); }, 120); // what the editor arms after typing
    release();
    await pass;
    for (const end = Date.now() + 10000; !late && Date.now() < end;) await new Promise((r) => setTimeout(r, 5));
    await late;
    delete window.processImages;
    // The image's control bar is no text of the block.
    return Render.textWithoutImageBars(DOM.preview.children[1]).trim();
  });
  assert.equal(text, 'three');
});

test('a key pressed while a fast path shifts many later blocks is handled before the pass ends', async () => {
  const blocks = Array.from({ length: 1200 }, (_, i) => `para ${i}`);
  await renderText(page, blocks.join('\n\n'), true);
  await page.evaluate((text) => {
    // Each shift stays busy past a slice until the key has been seen, so the
    // pass gives way to input between its slices.
    const shift = Render.shiftLines;
    window.__shiftLines = shift;
    window.__keySeen = null;
    window.__shifting = false;
    Render.shiftLines = (el, delta) => {
      window.__shifting = true;
      for (const t0 = performance.now(); !window.__keySeen && performance.now() - t0 < 10;);
      return shift(el, delta);
    };
    document.addEventListener('keydown', () => {
      window.__keySeen = { pending: !!window._renderPromise, lastLine: DOM.preview.querySelector('p:last-of-type').dataset.line };
    }, { once: true });
    AppState.text = 'added\n' + text;
    window.__pass = render();
  }, blocks.join('\n\n'));
  await page.waitForFunction(() => window.__shifting);
  await page.keyboard.press('a');
  const seen = await page.evaluate(async () => {
    await window.__pass;
    Render.shiftLines = window.__shiftLines;
    return { seen: window.__keySeen, lastLine: DOM.preview.querySelector('p:last-of-type').dataset.line };
  });
  assert.deepEqual(seen, { seen: { pending: true, lastLine: String(2 * 1200 - 1) }, lastLine: String(2 * 1200) });
});

test('fast path: an edit re-renders its stretch only and shifts the lines of later blocks', async () => {
  await renderText(page, 'first\nend of first\n\nsecond\n\n| a |\n|---|\n| 1 |\n\n- x\n- y\n\nlast', true);
  await markNodes();
  await renderText(page, 'first\nadded line\nend of first\n\nsecond\n\n| a |\n|---|\n| 1 |\n\n- x\n- y\n\nlast');
  const blocks = await topBlocks();
  assert.deepEqual(blocks.map((x) => [x.tag, x.line, x.end, x.keyed, !!x.mark]), [
    ['P', '1', '3', false, false], ['P', '5', '5', true, true], ['TABLE', '7', '9', true, true],
    ['UL', '11', '13', true, true], ['P', '14', '14', true, true],
  ]);
  assert.deepEqual(blocks[3].inner, ['11-11', '12-13']);
});

test('fast path: a blank line inside a loose list keeps the whole list in the stretch', async () => {
  await renderText(page, 'intro\n\n- a\n\n- b\n\nend', true);
  await markNodes();
  await renderText(page, 'intro\n\n- a\n\n- bb\n\nend');
  const blocks = await topBlocks();
  // the boundary after "intro" continues the list too, so the stretch starts at the top
  assert.deepEqual(blocks.map((x) => [x.tag, x.keyed, !!x.mark]), [['P', false, false], ['UL', false, false], ['P', true, true]]);
  // loose items hold paragraphs; the last item takes in the blank line after it, as in a full render
  assert.deepEqual(blocks[1].inner, ['3-4', '3-3', '5-6', '5-5']);
  assert.match(blocks[1].text, /^a\s+bb$/);
});

// Blocks that span a blank line without a list marker after it: an edit next to
// that blank line must show what a full render of the same text shows.
const SPANNING_BLOCK_CASES = [
  ['the later paragraph of a list item', 'intro\n\n- a\n\n  para\n\nend', 'intro\n\n- a\n\n  para two\n\nend'],
  ['the first line of a list item with a later paragraph', 'intro\n\n- a\n\n  para\n\nend', 'intro\n\n- ab\n\n  para\n\nend'],
  ['the second part of an indented code block', 'intro\n\n    code1\n\n    code2\n\nend', 'intro\n\n    code1\n\n    code22\n\nend'],
  // a list takes in the blank lines after it: its last line is the last of them
  ['the last item of a list before blank lines', 'intro\n\n- a\n- b\n\n \n\nend', 'intro\n\n- a\n- bb\n\n \n\nend'],
  ['a list at the end of the document', 'intro\n\n- a\n- b\n\n', 'intro\n\n- a\n- bb\n\n'],
];

// The new text may join the edited stretch to the list before it, or the
// indented block after it to the stretch.
const LIST_NEIGHBOUR_CASES = [
  ['an indented line after a list joins it', '- a\n\nx\n\nend', '- a\n\n  x\n\nend'],
  ['a list item after a list joins it', '- a\n\nx\n\nend', '- a\n\n- x\n\nend'],
  ['a paragraph turned into a list takes the indented line after it', 'x\n\n  para\n\nend', '- x\n\n  para\n\nend'],
];

// Blocks of the converter that the edited stretch opens, closes or sits inside:
// the stretch is taken only where the converter has block boundaries.
const BLOCK_RULE_CASES = [
  ['front matter holding a blank line, edited below the blank',
    '---\ntitle: A\n\ntags: b\n---\n\nbody', '---\ntitle: A\n\ntags: bc\n---\n\nbody'],
  ['a typed tilde fence turns the rest into code', 'para one\nline two\n\nlast para\n\nthird', 'para one\n~~~\nline two\n\nlast para\n\nthird'],
  ['a closing fence that gets text after it no longer closes', '```\ncode\n```\n\npara\n\nend', '```\ncode\n``` x\n\npara\n\nend'],
  ['a closing fence shorter than the opening no longer closes', '````\ncode\n````\n\npara\n\nend', '````\ncode\n```\n\npara\n\nend'],
  ['display math closed across a blank line', '$$\na\n\nb\n\nend', '$$\na\n\nb$$\n\nend'],
  // the page's HTML parser keeps raw HTML open across blocks; the stretch is parsed alone
  ['raw HTML opened before the stretch, its end tag only in code', 'a <pre>x\n\nmid\n\nedit\n```\ncode\n\n</pre> end', 'a <pre>x\n\nmid\n\nedit 2\n```\ncode\n\n</pre> end'],
  ['a text-only element opened before the stretch and closed in it', 'a <textarea>x\n\nmid\n\nedit </textarea>\n\nend', 'a <textarea>x\n\nmid\n\nedit 2 </textarea>\n\nend'],
  // later blocks taken in as text (or into an attribute value) keep their old lines there
  ['a text-only element after the stretch, which gets a line', 'edit\n\nmid\n\nb <textarea>\n\npara\n\n</textarea>\n\nend', 'edit\nmore\n\nmid\n\nb <textarea>\n\npara\n\n</textarea>\n\nend'],
];

// A list item at the margin after a blank line goes on only a list open before
// that blank line; the edited stretch before it may or may not take it in.
const LIST_AFTER_BLANK_CASES = [
  ['a paragraph before an ordered list', 'para\n\n1. a\n2. b\n\nend', 'para 2\n\n1. a\n2. b\n\nend'],
  ['a paragraph before two blank lines and a list', 'para\n\n\n- a\n\nend', 'para 2\n\n\n- a\n\nend'],
  ['a lazy line of a list item before its next item', '- a\nlazy\n\n- b\n\nend', '- a\nlazy 2\n\n- b\n\nend'],
  ['the later paragraph of a list item before its next item', '- a\n\n  para\n\n- b\n\nend', '- a\n\n  para 2\n\n- b\n\nend'],
  ['a list opened under a paragraph line', 'para\n- a\n\n- b\n\nend', 'para 2\n- a\n\n- b\n\nend'],
  ['a paragraph turned into an item before a list', 'para\n\n- a\n\nend', '- para\n\n- a\n\nend'],
  ['a quote before a list', '> q\n\n- a\n\nend', '> q 2\n\n- a\n\nend'],
];

test('fast path: an edited paragraph before a list is converted without the list', async () => {
  await renderText(page, 'intro\n\npara\nline two\n\n- a\n- b\n\nend', true);
  await markNodes();
  await renderText(page, 'intro\n\npara 2\nline two\n\n- a\n- b\n\nend');
  const blocks = await topBlocks();
  assert.deepEqual(blocks.map((x) => [x.tag, x.line, x.keyed, !!x.mark]), [
    ['P', '1', true, true], ['P', '3', false, false], ['UL', '6', true, true], ['P', '9', true, true],
  ]);
});

for (const [name, before, afterText] of SPANNING_BLOCK_CASES.concat(LIST_NEIGHBOUR_CASES, LIST_AFTER_BLANK_CASES, BLOCK_RULE_CASES)) {
  test('an edit next to a block boundary shows what a full render shows: ' + name, async () => {
    const shown = () => page.evaluate(() => DOM.preview.innerHTML.replace(/ data-block-hash="[^"]*"/g, ''));
    await renderText(page, 'reset');
    await renderText(page, before, true);
    await renderText(page, afterText);
    const edited = await shown();
    await renderText(page, afterText, true);
    assert.equal(edited, await shown());
  });
}

test('fast path: "---", a title and "---" mid-document are a rule and a heading', async () => {
  await renderText(page, '---\nk: v\n---\n\nintro\n\nx\n\nend');
  await renderText(page, '---\nk: v\n---\n\nintro\n\n---\nTitle\n---\n\nend');
  const blocks = await topBlocks();
  assert.deepEqual(blocks.map((x) => x.tag + ':' + x.line), ['DIV:1', 'DIV:2', 'DIV:3', 'P:5', 'HR:7', 'H2:8', 'P:11']);
  assert.deepEqual(await page.evaluate(() => AppState.frontMatter), { k: 'v' });
});

test('opening a fence turns the rest of the document into code through a full render', async () => {
  await renderText(page, 'para one\nline two\n\nlast para\n\nthird');
  await renderText(page, 'para one\n```\nline two\n\nlast para\n\nthird');
  const blocks = await topBlocks();
  assert.deepEqual(blocks.map((x) => [x.tag, x.line, x.keyed]), [['P', '1', true], ['DETAILS', '2', true]]);
  assert.match(blocks[1].text, /line two\s+last para\s+third/);
});

// Raw HTML blocks carry no lines; a fast path next to them must neither drop
// nor duplicate them.
const RAW_HTML_CASES = [
  ['edit the paragraph before a raw block', 'para\n\n<div class="raw">html</div>\n\nnext', 'para 2\n\n<div class="raw">html</div>\n\nnext', 1, 'para 2'],
  ['edit the paragraph after a raw block', 'top\n\n<div class="raw">html</div>\n\nnext', 'top\n\n<div class="raw">html</div>\n\nnext 2', 1, 'next 2'],
  ['edit a paragraph sharing a stretch with a raw block', '<pre class="raw">x</pre>\npara\n\nend', '<pre class="raw">x</pre>\npara 2\n\nend', 1, 'para 2'],
  ['delete a raw block', 'a\n\n<pre class="raw">x</pre>\npara\n\nend', 'a\n\npara\n\nend', 0, 'para'],
];

for (const [name, before, afterText, rawCount, expectText] of RAW_HTML_CASES) {
  test('raw HTML next to a fast-path edit: ' + name, async () => {
    await renderText(page, 'reset');
    await renderText(page, before);
    await renderText(page, afterText);
    const got = await page.evaluate(() => ({
      raws: DOM.preview.querySelectorAll('.raw').length,
      text: DOM.preview.textContent,
    }));
    assert.equal(got.raws, rawCount);
    assert.ok(got.text.includes(expectText), got.text);
  });
}

test('a top insert through the full render keeps every other node and raises its lines', async () => {
  const doc = 'para\n\n- a\n- b\n\n> quote\n\n```js\ncode()\n```\n\n| t |\n|---|\n| 1 |\n\nsame\n\nsame';
  await renderText(page, doc, true);
  await markNodes();
  const before = await topBlocks();
  const top = 'x'.repeat(10050); // too big a change for the fast path
  await renderText(page, top + '\n\n' + doc);
  const afterBlocks = await topBlocks();
  assert.equal(afterBlocks[0].mark, null);
  assert.deepEqual(afterBlocks.slice(1).map((x) => x.mark), before.map((x) => x.mark));
  for (let i = 0; i < before.length; i++) {
    assert.equal(Number(afterBlocks[i + 1].line), Number(before[i].line) + 2);
    assert.deepEqual(afterBlocks[i + 1].inner, before[i].inner.map((r) => r.split('-').map((n) => Number(n) + 2).join('-')));
  }
  const cache = await page.evaluate(() => {
    const keys = Array.from(DOM.preview.children).map((c) => c.getAttribute('data-block-hash')).filter(Boolean);
    return { size: window._blockCache.size, allCached: keys.every((k) => window._blockCache.has(k)), sameKeys: keys[keys.length - 1] === keys[keys.length - 2] };
  });
  assert.equal(cache.allCached, true);
  assert.equal(cache.sameKeys, true, 'two identical paragraphs share one key');
  assert.deepEqual(errors, []);
});

// Blocks that the sanitiser drops or reshapes: the full render must still put
// every other block, with its own lines, at its place, and cache what it shows.
const RESHAPED_BLOCK_CASES = [
  ['a dropped script block', 'para\n\n<script>window.__ran = 1</script>\n\n- item\n\nend',
    ['P:1-1', 'UL:5-6', 'P:7-7'], 'para item end'],
  ['an unknown element around a paragraph', 'para\n\n<foo><p>inner</p></foo>\n\n- item\n\nend',
    ['P:1-1', 'P:3-3', 'P:-', 'P:-', 'UL:5-6', 'P:7-7'], 'para inner item end'],
  ['a table cell outside a table', 'para\n\n<td>cell</td>\n\n> quote\n\nend',
    ['P:1-1', 'BLOCKQUOTE:5-5', 'P:7-7'], 'para cell quote end'],
];

for (const [name, text, blocks, words] of RESHAPED_BLOCK_CASES) {
  test('a full render around a block the sanitiser reshapes: ' + name, async () => {
    await renderText(page, 'reset', true);
    for (const force of [true, false]) {
      await page.evaluate(() => { _lastRenderedText = null; });
      await renderText(page, text, force);
      const got = await topBlocks();
      assert.deepEqual(got.map((x) => x.tag + ':' + (x.line || '') + '-' + (x.end || '')), blocks, force ? 'forced' : 'from the cache');
      const shown = await page.evaluate(() => DOM.preview.textContent.replace(/\s+/g, ' ').trim());
      assert.equal(shown, words);
    }
    assert.equal(await page.evaluate(() => window.__ran), undefined);
  });
}

test('a forced render redraws blocks whose settings changed and keeps the rest', async () => {
  const doc = 'text\n\n```js\nlet a;\n```';
  await page.evaluate(() => { AppState.config.lineNumbers = false; });
  await renderText(page, doc, true);
  await markNodes();
  await renderText(page, doc, true);
  const kept = (await topBlocks()).map((x) => !!x.mark);
  await page.evaluate(() => { AppState.config.lineNumbers = true; });
  await renderText(page, doc, true);
  const got = await page.evaluate(() => ({
    numbered: DOM.preview.querySelector('pre').classList.contains('line-numbers'),
    marks: Array.from(DOM.preview.children).filter((c) => !c.matches('.dummy-tail-block')).map((c) => !!c.__mark),
  }));
  await page.evaluate(() => { AppState.config.lineNumbers = false; });
  assert.deepEqual(kept, [true, true], 'unchanged settings: the old nodes stay');
  assert.equal(got.numbered, true);
  assert.deepEqual(got.marks, [false, false]);
});

test('loading another document empties the block cache', async () => {
  await renderText(page, 'shared text\n\nmore', true);
  await markNodes();
  const got = await page.evaluate(async () => {
    AppState.documentId = 'doc_other_' + Math.random();
    await render(true);
    return Array.from(DOM.preview.children).filter((c) => !c.matches('.dummy-tail-block')).map((c) => !!c.__mark);
  });
  assert.deepEqual(got, [false, false]);
});

test('every drawing block has a wrapper, so drawing indices follow the drawing blocks', async () => {
  const got = await page.evaluate(async () => {
    // A stand-in for the drawing step: it draws only blocks whose body holds an svg.
    window.processSVGBlocks = (root) => root.querySelectorAll('.code-block-wrapper').forEach((w) => {
      const code = w.querySelector('code.language-svg');
      if (!code || !code.textContent.includes('<svg')) return;
      const view = document.createElement('div');
      view.className = 'svg-view-wrapper';
      w.replaceChild(view, code.parentElement);
    });
    AppState.text = '```svg\n<svg></svg>\n```\n\n```svg\n\n```\n\n```svg\n<svg></svg>\n```';
    await render(true);
    delete window.processSVGBlocks;
    return Array.from(DOM.preview.querySelectorAll('.svg-view-wrapper')).map((v) => v.dataset.svgIndex);
  });
  assert.deepEqual(got, ['0', '1', '2']);
});

test('a busy table editor holds the swap back; the next render after it closes shows the text', async () => {
  await renderText(page, '| a |\n|---|\n| 1 |', true);
  const got = await page.evaluate(async () => {
    window.isTableEditing = () => true;
    AppState.text = '| a |\n|---|\n| 2 |';
    await render();
    const held = DOM.preview.querySelector('td').textContent;
    window.isTableEditing = () => false;
    await render();
    delete window.isTableEditing;
    return [held, DOM.preview.querySelector('td').textContent];
  });
  assert.deepEqual(got, ['1', '2']);
});

test('an open drawing keeps its canvas node across a render and is closed when its block goes', async () => {
  const got = await page.evaluate(async () => {
    window.processSVGBlocks = (root) => root.querySelectorAll('.code-block-wrapper').forEach((w) => {
      const code = w.querySelector('code.language-svg');
      if (!code) return;
      const view = document.createElement('div');
      view.className = 'svg-view-wrapper';
      w.replaceChild(view, code.parentElement);
    });
    const doc = (p) => p + '\n\n```svg\n<svg></svg>\n```\n\n```svg\n<svg><rect/></svg>\n```\n\n```svg\n<svg><circle/></svg>\n```';
    AppState.text = doc('intro');
    await render(true);
    const canvas = DOM.preview.querySelectorAll('.svg-view-wrapper')[1];
    const stopped = [];
    window.isSVGEditing = () => true;
    window.currentEditingSVG = { container: canvas };
    window.stopSVGEdit = (noRender) => stopped.push(noRender);
    AppState.text = doc('intro changed');
    await render();
    const kept = DOM.preview.querySelectorAll('.svg-view-wrapper')[1] === canvas;
    const indices = Array.from(DOM.preview.querySelectorAll('.svg-view-wrapper')).map((v) => v.dataset.svgIndex);
    AppState.text = 'intro changed';
    await render();
    for (const name of ['processSVGBlocks', 'isSVGEditing', 'currentEditingSVG', 'stopSVGEdit']) delete window[name];
    return { kept, indices, text: DOM.preview.firstElementChild.textContent, stopped };
  });
  assert.deepEqual(got, { kept: true, indices: ['0', '1', '2'], text: 'intro changed', stopped: [true] });
});
