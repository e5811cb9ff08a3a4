// Search and replace on the application page, and the table of contents:
// target filters limit Replace All, replacement text is literal, the query
// history keeps ten, an empty-matching pattern steps on, markup in the query
// marks the preview safely, and every table-of-contents link finds its heading.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle, onPausedClock } from './harness.mjs';

let b, page, context, errors;
before(async () => {
  b = await startBrowser();
  ({ page, context, errors } = await b.openPage());
  await untilStarted(page);
  page.on('dialog', (d) => d.accept());
});
after(async () => { await context?.close(); await b?.close(); });

// Puts the text in, renders it and opens the dialog with the given options.
async function prepare(text, { query = '', replace = '', regex = false, targets } = {}) {
  await page.evaluate(async ({ text, query, replace, regex, targets }) => {
    resetSearch();
    setEditorText(text);
    await render(true);
    openSearchDialog();
    DOM.searchInput.value = query;
    document.getElementById('replace-query').value = replace;
    DOM.searchRegexCheck.checked = regex;
    const boxes = { all: 'searchTargetAll', headings: 'searchTargetHeadings', links: 'searchTargetLinks',
      codeBlocks: 'searchTargetCodeBlocks', tables: 'searchTargetTables', other: 'searchTargetOther' };
    for (const [flag, member] of Object.entries(boxes)) DOM[member].checked = targets ? !!targets[flag] : true;
  }, { text, query, replace, regex, targets });
}

const editorText = () => page.evaluate(() => getEditorText());

test('Replace All limited to tables replaces only the table matches, as one undo step', async () => {
  const text = 'cat in a paragraph\n\n| a | b |\n|---|---|\n| cat | dog cat |\n\n# cat heading';
  await prepare(text, { query: 'cat', replace: 'cow', targets: { tables: true } });
  await page.evaluate(() => performSearch());
  assert.deepEqual(await page.evaluate(() => AppState.searchState.matches.map((m) => [m.line, m.column, m.type])),
    [[4, 2, 'table'], [4, 12, 'table']]);
  await page.evaluate(() => replaceAll());
  assert.equal(await editorText(), text.replace('| cat | dog cat |', '| cow | dog cow |'));
  await page.evaluate(() => execUndo());
  assert.equal(await editorText(), text);
});

// [source, query, [line, column, kind] of each match]
const KIND_CASES = [
  ['```code\ncode here\n```\ncode', 'code', [[1, 0, 'codeBlock'], [3, 0, 'other']]],
  ['# a `word` and word', 'word', [[0, 5, 'codeBlock'], [0, 15, 'heading']]],
  ['see [word](x) ![word](y)\n| word |', 'word', [[0, 5, 'link'], [0, 16, 'link'], [1, 2, 'table']]],
];

test('matches are classified by the Markdown they sit in; fence lines are never searched', async () => {
  for (const [text, query, expected] of KIND_CASES) {
    await prepare(text, { query });
    const found = await page.evaluate(() => { performSearch(); return AppState.searchState.matches.map((m) => [m.line, m.column, m.type]); });
    assert.deepEqual(found, expected, text);
  }
});

test('a replacement "$1" goes in literally, in regular-expression mode too', async () => {
  await prepare('ab ab', { query: '(a)b', replace: '$1', regex: true });
  await page.evaluate(() => performSearch());
  await page.evaluate(() => replaceOne());
  assert.equal(await editorText(), '$1 ab');
  await page.evaluate(() => replaceAll());
  assert.equal(await editorText(), '$1 $1');
});

test('a search made while a text change\'s refresh is pending keeps its current match for Replace', async () => {
  await prepare('ab ab', { query: 'b', replace: 'x' });
  await page.evaluate(() => performSearch());
  const text = await onPausedClock(page, async () => {
    // the change starts the refresh of the stored search; the new search comes before it is due
    await page.evaluate(() => { setEditorText('ab ab ab'); DOM.searchInput.value = 'a'; performSearch(); });
    await page.clock.runFor(1000);
    await page.evaluate(() => replaceOne());
    return editorText();
  });
  assert.equal(text, 'xb ab ab');
});

test('the eleventh query pushes the oldest out of the history; an older plain list is read', async () => {
  const history = await page.evaluate(() => {
    localStorage.setItem('orvane_search_history', JSON.stringify(['old']));
    for (let i = 1; i <= 11; i++) { DOM.searchInput.value = 'q' + i; performSearch(); }
    return JSON.parse(localStorage.getItem('orvane_search_history'));
  });
  assert.deepEqual(history.searchHistory, ['q11', 'q10', 'q9', 'q8', 'q7', 'q6', 'q5', 'q4', 'q3', 'q2']);
  assert.deepEqual(await page.evaluate(() => [...DOM.searchHistoryList.options].map((o) => o.value).slice(0, 2)), ['q11', 'q10']);
});

test('a pattern matching the empty text ends and steps forward; wrapping shows a toast', async () => {
  await prepare('axa\nxx', { query: 'x*', regex: true });
  const r = await page.evaluate(() => {
    performSearch();
    const seen = [AppState.searchState.currentIndex];
    for (let i = 0; i < 4; i++) { findNext(); seen.push(AppState.searchState.currentIndex); }
    return { matches: AppState.searchState.matches.map((m) => [m.line, m.column, m.length]), seen,
      current: DOM.searchCurrent.textContent, toast: document.getElementById('toast').textContent };
  });
  assert.deepEqual(r.matches, [[0, 0, 0], [0, 1, 1], [0, 2, 0], [0, 3, 0], [1, 0, 2], [1, 2, 0]]);
  assert.deepEqual(r.seen, [0, 1, 2, 3, 4]);
  assert.equal(r.current, '5/6');
  await page.evaluate(() => { findNext(); findNext(); });
  assert.equal(await page.evaluate(() => AppState.searchState.currentIndex), 0);
  assert.equal(await page.evaluate(() => document.getElementById('toast').textContent), await page.evaluate(() => t('search.reachedFirst')));
});

test('a query holding markup marks the preview as text only', async () => {
  const evil = '<img src=x onerror=window.__hit=1>';
  await prepare('before `' + evil + '` after\n\nplain `<b>` text', { query: evil });
  const r = await page.evaluate(() => {
    performSearch();
    const marks = [...DOM.preview.querySelectorAll('mark.search-highlight')];
    return { marks: marks.map((m) => m.textContent), images: DOM.preview.querySelectorAll('img').length,
      count: DOM.searchCount.textContent };
  });
  assert.deepEqual(r.marks, [evil]);
  assert.equal(r.images, 0);
  await page.evaluate(() => { DOM.searchInput.value = '<b>'; performSearch(); });
  assert.deepEqual(await page.evaluate(() => [...DOM.preview.querySelectorAll('mark.search-highlight')].map((m) => m.textContent)), ['<b>']);
  assert.equal(await page.evaluate(() => DOM.preview.querySelectorAll('b').length), 0);
  await page.evaluate(() => closeSearchDialog());
  assert.equal(await page.evaluate(() => DOM.preview.querySelectorAll('.search-highlight-wrapper').length), 0);
  assert.equal(await page.evaluate(() => window.__hit), undefined);
});

test('an edit while a query is stored marks the matches again after the dialog was closed', async () => {
  await prepare('one word', { query: 'word' });
  await page.evaluate(() => { performSearch(); closeSearchDialog(); DOM.editor.replaceRange(0, 0, 'word '); });
  assert.ok(await settle(page, () => AppState.searchState.matches.length === 2
    && DOM.preview.querySelectorAll('mark.search-highlight').length === 2));
});

test('every table-of-contents link finds its own heading in the preview', async () => {
  const text = '---\ntitle: x\n---\n\n# Intro\n\ntext\n\n## Intro\n\n## mermaid\n\n## ?!\n\n### **Bold** move\n\n```\n# not a heading\n```';
  await prepare(text);
  await page.evaluate(() => { editorView.dispatch({ selection: { anchor: getEditorText().indexOf('# Intro') } }); insertTableOfContents(6); });
  const inserted = await editorText();
  const toc = inserted.slice(0, inserted.indexOf('# Intro'));
  assert.equal(toc.split('\n').filter((l) => l.includes('](#')).length, 5);
  assert.ok(await settle(page, (t) => window._lastRenderedText === t || getEditorText() === t, inserted));
  await page.evaluate(() => render(true));
  const r = await page.evaluate(() => [...DOM.preview.querySelectorAll('a[href^="#"]')].map((a) => {
    const target = document.getElementById(decodeURIComponent(a.getAttribute('href').slice(1)));
    return [a.textContent, target ? target.tagName + ':' + target.textContent : null];
  }));
  assert.deepEqual(r, [['Intro', 'H1:Intro'], ['Intro', 'H2:Intro'], ['mermaid', 'H2:mermaid'], ['?!', 'H2:?!'],
    ['Bold move', 'H3:Bold move']]);
  await page.evaluate(() => execUndo());
  assert.equal(await editorText(), text);
  assert.deepEqual(errors, []);
});

test('renumbering keeps every in-document link on its heading and is one undo step', async () => {
  const text = '---\ntitle: x\n---\n\n# Intro\n\n## Intro\n\n### 7 mermaid\n\n## ?!\n\n[a](#intro-1) [b](#7-mermaid) [c](#heading-3) [d](#intro)';
  await prepare(text);
  const targets = () => page.evaluate(async () => {
    await render(true);
    return [...DOM.preview.querySelectorAll('a[href^="#"]')].map((a) => {
      const target = document.getElementById(a.getAttribute('href').slice(1));
      return target ? target.tagName + ':' + target.textContent : null;
    });
  });
  assert.deepEqual(await targets(), ['H2:Intro', 'H3:7 mermaid', 'H2:?!', 'H1:Intro']);
  await page.evaluate(() => renumberAllHeadings('dash'));
  assert.match(await editorText(), /## 1 Intro\n\n### 1-1 mermaid\n\n## 2 \?!/);
  assert.deepEqual(await targets(), ['H2:1 Intro', 'H3:1-1 mermaid', 'H2:2 ?!', 'H1:Intro']);
  await page.evaluate(() => execUndo());
  assert.equal(await editorText(), text);
});

test('renumbering numbers only what the converter reads as headings; below an underlined heading it picks that section', async () => {
  const text = 'Top\n===\n\n## A\n\n### x\n\nSecond\n------\n\n### y\n\n~~~\n## In a fence\n~~~\n\n    ## indented code\n\n<!--\n## In a comment\n-->\n\n## C\n\n### z\n';
  const kept = ['~~~\n## In a fence\n~~~', '    ## indented code', '<!--\n## In a comment\n-->'];
  await prepare(text);
  await page.evaluate(async () => {
    await render(true);
    if (!document.getElementById('outline-panel').classList.contains('visible')) toggleOutline(); else updateOutline();
  });
  await settle(page, () => !!document.querySelector('#outline-content .outline-item[title="Second"]'));
  await page.evaluate(() => renumberHeadingsBelow('dot', document.querySelector('#outline-content .outline-item[title="Second"]')));
  assert.equal(await editorText(), text.replace('### y', '### 2.1 y'));

  await page.evaluate(() => renumberAllHeadings('dot'));
  const all = await editorText();
  assert.equal(all.split('\n~~~')[0], 'Top\n===\n\n## 1 A\n\n### 1.1 x\n\n2 Second\n------\n\n### 2.1 y\n');
  assert.ok(all.endsWith('## 3 C\n\n### 3.1 z\n'), all);
  for (const block of kept) assert.ok(all.includes(block), block);
  await page.evaluate(() => { if (document.getElementById('outline-panel').classList.contains('visible')) toggleOutline(); });
});
