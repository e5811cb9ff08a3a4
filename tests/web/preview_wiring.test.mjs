// The preview's event wiring in Chromium: the link rules on both roads (in
// their order; schemes other than web, mail and local paths refused, and so
// are links the sanitiser left without address; a Markdown link to a section
// opens that file), the
// task boxes and the Unicode boxes written back into the source, the code
// copy button's feedback on the fake clock, the heading fold marker, and the
// block drag handles with the one preview drag manager (move and merge).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle, onPausedClock } from './harness.mjs';
import { hostDouble } from './host_double.mjs';

let b;
let page;
before(async () => {
  b = await startBrowser();
  ({ page } = await b.openPage());
  await untilStarted(page);
});
after(async () => { await b?.close(); });

// Renders `text` through the editor and waits for the wiring of the render.
async function show(p, text) {
  await p.evaluate(async (t) => {
    setEditorText(t);
    await render(true);
    await new Promise((r) => requestAnimationFrame(() => r()));
  }, text);
}

// Clicks every link of the preview in order; per link: whether the default was
// prevented, the toast shown (if any), and what the page's stubs recorded.
function clickLinks(p) {
  return p.evaluate(async () => {
    const out = [];
    const toast = document.getElementById('toast');
    for (const a of document.querySelectorAll('#preview a')) {
      window.__rec = [];
      toast.textContent = '';
      let prevented = null;
      const stop = (e) => { prevented = e.defaultPrevented; e.preventDefault(); };
      window.addEventListener('click', stop, { once: true });
      a.click();
      for (let i = 0; i < 20; i++) await new Promise((r) => setTimeout(r, 0));
      out.push([a.getAttribute('data-original-href') || a.getAttribute('href'), prevented, toast.textContent, window.__rec]);
    }
    return out;
  });
}

const LINK_DOC = [
  '# Top heading',
  '[anchor](#top-heading)',
  '[web](https://example.org/x)',
  '[mail](mailto:a@example.org)',
  '[doc](notes/other%20doc.md)',
  '[drive](C:/docs/report.pdf)',
  '[file](file:///etc/hosts)',
  '[local](sub/notes.txt)',
  '[gone](missing.txt)',
  '<a data-original-href="javascript:alert(1)">js</a>',
  '<a data-original-href=" java&#9;Script:alert(1)">tab</a>',
  '<a data-original-href="data:text/html,<b>x</b>">data</a>',
  '<a data-original-href="VBScript:msgbox">vb</a>',
  '<a data-original-href="ftp://example.org/f">ftp</a>',
  '[section](notes/other%20doc.md#setup)',
  // Addresses the sanitiser removes: the link is left without one.
  '<a href="javascript:alert(1)">neutral js</a>', '<a href="data:text/html,x">neutral data</a>',
  '<a href="host://localhost/index.html">neutral app</a>',
].join('\n\n');

test('browser road: the link rules in order', async () => {
  await page.evaluate(() => {
    const notFound = () => Object.assign(new Error('not found'), { name: 'NotFoundError' });
    const folder = (tree) => ({
      kind: 'directory', name: 'root',
      async getDirectoryHandle(n) { if (typeof tree[n] !== 'object') throw notFound(); return folder(tree[n]); },
      async getFileHandle(n) {
        if (typeof tree[n] !== 'string') throw notFound();
        return { kind: 'file', name: n, getFile: async () => new File([tree[n]], n, { type: 'text/html' }) };
      },
    });
    AppState.fileDirectory = folder({ sub: { 'notes.txt': '<script>1</script>' } });
    window.scrollToHeading = (el) => window.__rec.push(['scroll', el.id]);
    window.openLinkedMarkdownFile = (path) => window.__rec.push(['linked', path]);
    window.open = (url, target, features) => { window.__rec.push(['open', url.slice(0, 5), target, features]); return null; };
  });
  await show(page, LINK_DOC);
  const refused = await page.evaluate(() => t('toast.linkRefused'));
  const restriction = '【制限】ブラウザ版では絶対パス(file://)を開けません。相対パスに変更するかアプリ版をご利用ください。';
  assert.deepEqual(await clickLinks(page), [
    ['#top-heading', true, '', [['scroll', 'top-heading']]],
    ['https://example.org/x', false, '', []],
    ['mailto:a@example.org', false, '', []],
    ['notes/other%20doc.md', true, '', [['linked', 'notes/other%20doc.md']]],
    ['C:/docs/report.pdf', true, restriction, []],
    ['file:///etc/hosts', true, restriction, []],
    ['sub/notes.txt', true, '', [['open', 'blob:', '_blank', 'noopener']]],
    ['missing.txt', true, 'ファイルが見つかりません: missing.txt', []],
    ['javascript:alert(1)', true, refused + 'javascript:', []],
    ['java\tScript:alert(1)', true, refused + 'javascript:', []],
    ['data:text/html,<b>x</b>', true, refused + 'data:', []],
    ['VBScript:msgbox', true, refused + 'vbscript:', []],
    ['ftp://example.org/f', true, refused + 'ftp:', []],
    ['notes/other%20doc.md#setup', true, '', [['linked', 'notes/other%20doc.md#setup']]],
    [null, true, refused.replace(/: $/, ''), []],
    [null, true, refused.replace(/: $/, ''), []],
    [null, true, refused.replace(/: $/, ''), []],
  ]);
  // An address kept for editing never becomes a live address.
  assert.equal(await page.evaluate(() => [...document.querySelectorAll('#preview a[href^="javascript"], #preview a[href^="data"]')].length), 0);
});

test('host road: web addresses open with the system, local files through open_local_file, a refusal is shown', async () => {
  const { page: host } = await b.openPage({ initScript: hostDouble({
    files: { '/docs/a.md': '# A', '/docs/other.md': '# Other' },
    failures: {},
  }) });
  await untilStarted(host);
  await host.evaluate(async () => {
    await openFileByPath('/docs/a.md');
    window.__rec = [];
  });
  await show(host, [
    '[web](https://example.org/x)', '[pdf](notes%20a.pdf)', '[file](file:///srv/x.pdf)', '[up](../up/y.png)',
    '[md](other.md)', '[mail](mailto:a@example.org)',
    '<a data-original-href="javascript:alert(1)">js</a>', '<a data-original-href="smb://server/share">smb</a>',
    '[section](other.md#setup)', '<a href="vbscript:x">neutral</a>',
  ].join('\n\n'));
  const refused = await host.evaluate(() => t('toast.linkRefused'));
  const clicked = await clickLinks(host);
  assert.deepEqual(clicked.map(([href, prevented, toast]) => [href, prevented, toast]), [
    ['https://example.org/x', true, ''], ['notes%20a.pdf', true, ''], ['file:///srv/x.pdf', true, ''],
    ['../up/y.png', true, ''], ['other.md', true, ''], ['mailto:a@example.org', false, ''],
    ['javascript:alert(1)', true, refused + 'javascript:'], ['smb://server/share', true, refused + 'smb:'],
    ['other.md#setup', true, ''], [null, true, refused.replace(/: $/, '')],
  ]);
  assert.deepEqual(await host.evaluate(() => __HOST_DOUBLE__.opened),
    ['https://example.org/x', '/docs/notes a.pdf', '/srv/x.pdf', '/up/y.png']);
  await settle(host, () => __HOST_DOUBLE__.windows.length === 2);
  assert.deepEqual(await host.evaluate(() => __HOST_DOUBLE__.windows.map((w) => w.url)),
    ['index.html?filepath=' + encodeURIComponent('/docs/other.md'),
      'index.html?filepath=' + encodeURIComponent('/docs/other.md') + '#setup']);
  const commands = await host.evaluate(() => __HOST_DOUBLE__.calls.filter((c) => c.cmd === 'open_local_file').map((c) => c.args.path));
  assert.deepEqual(commands, ['/docs/notes a.pdf', '/srv/x.pdf', '/up/y.png']);

  // The host refuses a program; the refusal reaches the user and nothing else is tried with success.
  await host.evaluate(() => {
    __HOST_DOUBLE__.config.failures.open_local_file = 'Failed to open /docs/run.sh: the file is a program';
    __HOST_DOUBLE__.config.failures['shell.open'] = 'Failed to open /docs/run.sh: the file is a program';
    __HOST_DOUBLE__.opened.length = 0;
  });
  await show(host, '[run](run.sh)');
  const [[, prevented, toast]] = await clickLinks(host);
  assert.equal(prevented, true);
  assert.equal(toast, 'ファイルを開けませんでした: Failed to open /docs/run.sh: the file is a program');
  assert.deepEqual(await host.evaluate(() => __HOST_DOUBLE__.opened), []);
  await host.close();
});

test('task boxes rewrite their own line once; Unicode boxes cycle with the setting on', async () => {
  const doc = [
    '- [ ] bullet with [ ] inside',
    '* [X] starred done',
    '',
    '1. [ ] ordered [ ] two',
    '',
    'Boxes ☐ and ☑ here',
    'next ☒',
  ].join('\n');
  await show(page, doc);
  const ticked = await page.evaluate(async () => {
    const out = [];
    for (const box of document.querySelectorAll('#preview .task-list-item-checkbox')) {
      box.click();
      out.push(getEditorText().split('\n').filter((l) => /\[/.test(l)).join(' | '));
    }
    return out;
  });
  assert.deepEqual(ticked, [
    '- [x] bullet with [ ] inside | * [X] starred done | 1. [ ] ordered [ ] two',
    '- [x] bullet with [ ] inside | * [ ] starred done | 1. [ ] ordered [ ] two',
    '- [x] bullet with [ ] inside | * [ ] starred done | 1. [x] ordered [ ] two',
  ]);
  assert.equal(await page.evaluate(() => { toggleTaskListItem(1, true); return getEditorText().split('\n')[1]; }), '* [x] starred done');

  // Clicking a box character: with the setting off nothing changes, with it on the same
  // character of the source moves on in the cycle.
  const clickChar = async (ch, nth) => {
    await show(page, await page.evaluate(() => getEditorText()));
    const point = await page.evaluate(([c, n]) => {
      const walker = document.createTreeWalker(document.getElementById('preview'), NodeFilter.SHOW_TEXT);
      let seen = 0;
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (let i = 0; i < node.data.length; i++) {
          if (node.data[i] !== c || seen++ !== n) continue;
          const range = document.createRange();
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          const r = range.getBoundingClientRect();
          return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
        }
      }
      return null;
    }, [ch, nth]);
    await page.mouse.click(point.x, point.y);
    return page.evaluate(() => getEditorText().split('\n').slice(5).join(' | '));
  };
  await page.evaluate(() => { AppState.config.replaceUnicodeCheckboxes = AppState.baseConfig.replaceUnicodeCheckboxes = false; });
  assert.equal(await clickChar('☑', 0), 'Boxes ☐ and ☑ here | next ☒');
  await page.evaluate(() => { AppState.config.replaceUnicodeCheckboxes = AppState.baseConfig.replaceUnicodeCheckboxes = true; });
  assert.equal(await clickChar('☑', 0), 'Boxes ☐ and ☒ here | next ☒');
  assert.equal(await clickChar('☒', 1), 'Boxes ☐ and ☒ here | next ☐');
  assert.equal(await clickChar('☐', 0), 'Boxes ☑ and ☒ here | next ☐');
  await page.evaluate(() => { AppState.config.replaceUnicodeCheckboxes = AppState.baseConfig.replaceUnicodeCheckboxes = false; });
});

test('the code copy button reads "Copied!" for 2000 ms, also through the text-area fallback', async () => {
  await show(page, '```js\nconst a = 1;\n```');
  const states = await onPausedClock(page, async (p) => {
    const out = [];
    const state = () => p.evaluate(() => {
      const btn = document.querySelector('#preview .copy-btn');
      return [btn.textContent, btn.classList.contains('copied')].join(' ');
    });
    await p.evaluate(() => {
      window.__copied = [];
      Object.defineProperty(navigator, 'clipboard', { configurable: true,
        value: { writeText: async (text) => { window.__copied.push(text); } } });
    });
    await p.evaluate(() => document.querySelector('#preview .copy-btn').click());
    await settle(p, () => document.querySelector('#preview .copy-btn').classList.contains('copied'));
    out.push(await state());
    await p.clock.runFor(1999);
    out.push(await state());
    await p.clock.runFor(2);
    out.push(await state());
    // Without a clipboard interface the engine's copy command is used.
    await p.evaluate(() => {
      Object.defineProperty(navigator, 'clipboard', { configurable: true, value: undefined });
      document.execCommand = (cmd) => { window.__copied.push(cmd + ':' + document.activeElement.value); return true; };
      document.querySelector('#preview .copy-btn').click();
    });
    out.push(await state());
    await p.clock.runFor(2001);
    out.push(await state());
    out.push(await p.evaluate(() => window.__copied));
    return out;
  });
  const [copied, copy] = await page.evaluate(() => [t('code.copiedButton'), t('code.copyButton')]);
  assert.deepEqual(states, [copied + ' true', copied + ' true', copy + ' false', copied + ' true', copy + ' false',
    ['const a = 1;', 'copy:const a = 1;']]);
  await page.evaluate(() => { delete document.execCommand; });
});

test('a click left of a heading folds its section; drag handles move and merge blocks', async () => {
  const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
  await show(page, `# Fold me\n\nBody text\n\n![a](${png})\n\n![b](${png})\n\nLast paragraph`);
  // The marker is reached with the pointer, in the margin left of the heading on its first line.
  const marker = await page.evaluate(() => {
    const h = document.querySelector('#preview h1');
    const r = h.getBoundingClientRect();
    // The preview may be shown scaled to fit its pane: the margin is in its own units.
    const scale = Page.previewScale();
    const at = { x: r.left - 32 * scale, y: r.top + (parseFloat(getComputedStyle(h).lineHeight) / 2) * scale };
    return { ...at, onHeading: document.elementFromPoint(at.x, at.y) === h };
  });
  assert.equal(marker.onHeading, true, 'the fold marker is part of the heading');
  const sectionHidden = () => page.evaluate(() => document.querySelector('#preview h1').nextElementSibling.classList.contains('collapsed-content'));
  const folded = [];
  await page.mouse.click(marker.x, marker.y);
  folded.push(await sectionHidden());
  // A second click after the repeat guard (150 ms) opens it again.
  const at = await page.evaluate(() => Date.now());
  await page.waitForFunction((t) => Date.now() - t > 200, at);
  await page.mouse.click(marker.x, marker.y);
  folded.push(await sectionHidden());
  assert.deepEqual(folded, [true, false]);

  const handles = await page.evaluate(async () => {
    const first = window.previewDragManager;
    attachPreviewEvents();
    return {
      renewed: first !== window.previewDragManager && !!window.previewDragManager,
      counts: [...document.querySelectorAll('#preview [data-line]')].filter((el) => /^(P|H1|LI)$/.test(el.tagName))
        .map((el) => el.querySelectorAll(':scope > .drag-handle').length),
    };
  });
  assert.deepEqual(handles, { renewed: true, counts: [1, 1, 1, 1, 1] });

  await page.evaluate(() => {
    window.__moves = [];
    PreviewInlineEdit.processDragAndDrop = (...a) => window.__moves.push(['move', ...a]);
    PreviewInlineEdit.processMergeImages = (...a) => window.__moves.push(['merge', ...a]);
  });
  // Which blocks lay out a handle, and what the pointer finds at the first shown one's centre.
  const shownHandles = () => page.evaluate(() => {
    const shown = [...document.querySelectorAll('#preview .drag-handle')].filter((h) => h.getClientRects().length > 0);
    const h = shown[0] && shown[0].getBoundingClientRect();
    const hit = h && document.elementFromPoint(h.left + h.width / 2, h.top + h.height / 2);
    return { blocks: shown.map((el) => el.parentElement.getAttribute('data-line')), hit: !!hit && hit === shown[0] };
  });
  // Away from the preview no block lays out its handle.
  await page.mouse.move(1, 1);
  assert.deepEqual(await shownHandles(), { blocks: [], hit: false });
  // A handle is reached as a person does: the pointer rests on its block, then moves onto the handle.
  const drag = async (fromIndex, toIndex, at) => {
    const rest = await page.evaluate((f) => {
      const r = document.querySelectorAll('#preview > p')[f].getBoundingClientRect();
      return { x: r.left + 4, y: r.top + r.height / 2 };
    }, fromIndex);
    await page.mouse.move(rest.x, rest.y);
    const pts = await page.evaluate(([f, t2, share]) => {
      const blocks = [...document.querySelectorAll('#preview > p')];
      const h = blocks[f].querySelector(':scope > .drag-handle').getBoundingClientRect();
      const r = blocks[t2].getBoundingClientRect();
      return { line: blocks[f].getAttribute('data-line'),
        from: { x: h.left + h.width / 2, y: h.top + h.height / 2 }, to: { x: r.left + r.width / 3, y: r.top + r.height * share } };
    }, [fromIndex, toIndex, at]);
    await page.mouse.move(pts.from.x, pts.from.y);
    assert.deepEqual(await shownHandles(), { blocks: [pts.line], hit: true });
    await page.mouse.down();
    await page.mouse.move(pts.from.x + 10, pts.from.y + 10, { steps: 2 });
    await page.mouse.move(pts.to.x, pts.to.y, { steps: 4 });
    const indicator = await page.evaluate((t2) => {
      const el = document.getElementById('drag-drop-indicator');
      if (!el) return null;
      // It is drawn at the target's edges, inside the preview's width.
      const i = el.getBoundingClientRect();
      const t = document.querySelectorAll('#preview > p')[t2].getBoundingClientRect();
      const p = document.getElementById('preview').getBoundingClientRect();
      const placed = i.top >= t.top - 3 && i.bottom <= t.bottom + 3 && i.left > p.left && i.right < p.right;
      return el.parentElement.id + ' ' + el.className + ' ' + (el.style.border.includes('dashed') ? 'dashed' : 'line')
        + (placed ? '' : ' misplaced');
    }, toIndex);
    await page.mouse.up();
    return indicator;
  };
  // Paragraphs: 0 "Body text" (line 3), 1 image a (5), 2 image b (7), 3 "Last paragraph" (9).
  assert.equal(await drag(1, 2, 0.5), 'preview drop-indicator dashed');
  assert.equal(await drag(1, 2, 0.1), 'preview drop-indicator line');
  assert.equal(await drag(0, 3, 0.9), 'preview drop-indicator line');
  assert.equal(await drag(0, 2, 0.5), 'preview drop-indicator line');
  assert.deepEqual(await page.evaluate(() => window.__moves), [
    ['merge', 5, 5, 7, 7], ['move', 5, 5, 7, 7, true], ['move', 3, 3, 9, 9, false], ['move', 3, 3, 7, 7, false],
  ]);
  assert.equal(await page.evaluate(() => document.getElementById('drag-drop-indicator')), null);
});

test('a long preview gives handles near the view at once, and to a far block once the pointer comes onto it', async () => {
  await page.mouse.move(1, 1);
  // 400 sections of a heading, a paragraph and a list with a nested item.
  const sections = Array.from({ length: 400 }, (_, i) => `## S${i}\n\nText ${i}\n\n- item ${i}\n  - nested ${i}`);
  await show(page, sections.join('\n\n'));
  const handleCount = (sel) => page.evaluate((s) => [...document.querySelectorAll(s)]
    .map((el) => el.querySelectorAll(':scope > .drag-handle').length), sel);
  const near = await handleCount('#preview > h2:nth-of-type(-n+3), #preview > p:nth-of-type(-n+3)');
  assert.deepEqual(near, [1, 1, 1, 1, 1, 1]);
  const farItems = '#preview > ul:nth-of-type(350) li';
  assert.deepEqual(await handleCount(farItems), [0, 0]);
  assert.ok(await page.evaluate(() => document.querySelectorAll('#preview .drag-handle').length < 400));

  await page.evaluate(() => {
    window.__moves = [];
    PreviewInlineEdit.processDragAndDrop = (...a) => window.__moves.push(['move', ...a]);
    document.querySelectorAll('#preview > ul')[349].scrollIntoView({ block: 'center' });
  });
  // until the panes' scroll sync (the editor follows, the preview follows it back) has settled
  await page.evaluate(async () => {
    const pane = Page.element('previewPane');
    for (let same = 0, last = NaN; same < 20;) {
      await new Promise((r) => requestAnimationFrame(r));
      same = pane.scrollTop === last ? same + 1 : 0;
      last = pane.scrollTop;
    }
  });
  // The pointer rests on the nested item, then moves onto its handle and drags it onto the paragraph before.
  // A late step of the scroll sync can still move the item under a resting pointer: measure and move
  // again until the pointer has come onto the item itself.
  for (let tries = 0; tries < 20; tries++) {
    const rest = await page.evaluate((sel) => {
      const r = document.querySelectorAll(sel)[1].getBoundingClientRect();
      return { x: r.left + 20, y: r.top + r.height / 2 };
    }, farItems);
    await page.mouse.move(rest.x, rest.y);
    const onItem = await page.evaluate(({ sel, x, y }) =>
      document.querySelectorAll(sel)[1].contains(document.elementFromPoint(x, y)), { sel: farItems, ...rest });
    if (onItem) break;
    await page.mouse.move(1, 1);
  }
  assert.deepEqual(await handleCount(farItems), [1, 1]);
  const pts = await page.evaluate((sel) => {
    const item = document.querySelectorAll(sel)[1];
    const h = item.querySelector(':scope > .drag-handle').getBoundingClientRect();
    const at = { x: h.left + h.width / 2, y: h.top + h.height / 2 };
    const before = item.closest('#preview > ul').previousElementSibling;
    const to = before.getBoundingClientRect();
    const lines = [item, before].flatMap((el) => [Number(el.getAttribute('data-line')), Number(el.getAttribute('data-line-end'))]);
    return { at, to: { x: to.left + to.width / 3, y: to.top + to.height * 0.2 }, lines };
  }, farItems);
  await page.mouse.move(pts.at.x, pts.at.y);
  assert.equal(await page.evaluate(([x, y]) => document.elementFromPoint(x, y).className, [pts.at.x, pts.at.y]), 'drag-handle');
  await page.mouse.down();
  await page.mouse.move(pts.at.x + 10, pts.at.y + 10, { steps: 2 });
  await page.mouse.move(pts.to.x, pts.to.y, { steps: 4 });
  await page.mouse.up();
  const moves = await page.evaluate(() => window.__moves);
  assert.deepEqual(moves, [['move', ...pts.lines, true]]);
  await page.mouse.move(1, 1);
});

test('table cells get the one copy button; fold markers toggle blocks; a double click opens a drawing', async () => {
  // The pointer rests away from the preview, so no real hover moves the button while the case hovers by events.
  await page.mouse.move(1, 1);
  await show(page, '| a | b |\n|---|---|\n| one | two |\n\n```js\nx\n```\n\n```svg\n<svg width="10" height="10"></svg>\n```');
  const cells = await page.evaluate(async () => {
    window.__copied = [];
    Object.defineProperty(navigator, 'clipboard', { configurable: true,
      value: { writeText: async (text) => { window.__copied.push(text); } } });
    const [narrow, , one, two] = document.querySelectorAll('#preview td, #preview th');
    const over = (el) => el.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
    // In a one-letter cell the button leaves the letter free: a press there reaches the cell.
    over(narrow);
    const letter = document.createRange();
    letter.selectNodeContents(narrow.firstChild);
    const box = letter.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    const letterFree = !!narrow.querySelector('.table-cell-copy-btn') && hit === narrow;
    over(one);
    const inOne = one.querySelectorAll('.table-cell-copy-btn').length;
    over(two);
    const moved = [one.querySelectorAll('.table-cell-copy-btn').length, two.querySelectorAll('.table-cell-copy-btn').length];
    two.querySelector('.table-cell-copy-btn').click();
    const copiedLabel = t('code.copiedButton');
    for (let i = 0; i < 50 && two.querySelector('.table-cell-copy-btn').textContent !== copiedLabel; i++) {
      await new Promise((r) => setTimeout(r, 0));
    }
    const label = two.querySelector('.table-cell-copy-btn').textContent;
    two.classList.add('table-cell-editing');
    over(two);
    const whileEditing = document.querySelectorAll('.table-cell-copy-btn').length;
    two.classList.remove('table-cell-editing');
    over(two);
    over(document.body);
    return { letterFree, inOne, moved, copied: window.__copied, label: label === t('code.copiedButton'), whileEditing,
      afterLeaving: document.querySelectorAll('.table-cell-copy-btn').length };
  });
  assert.deepEqual(cells, { letterFree: true, inOne: 1, moved: [0, 1], copied: ['two'], label: true, whileEditing: 0,
    afterLeaving: 0 });

  const folds = await page.evaluate(() => {
    window.__edits = [];
    window.startSVGEdit = (container, index) => window.__edits.push([container.className, index]);
    const [code, drawing] = document.querySelectorAll('#preview > details.foldable-element-container');
    // A drawing's view as the drawing blocks make it.
    const made = document.createElement('div');
    made.className = 'svg-view-wrapper';
    made.setAttribute('data-svg-index', '0');
    drawing.querySelector('.code-block-wrapper').replaceChildren(made);
    attachPreviewEvents();
    const r = code.getBoundingClientRect();
    const click = (el, x) => el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, clientX: x, clientY: r.top + 5 }));
    click(code, r.left + 20);
    const inside = code.open;
    click(code, r.left - 12);
    const closed = !code.open;
    click(code, r.left - 12);
    const view = drawing.querySelector('.svg-view-wrapper');
    view.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    window._svgEditorStarting = true;
    view.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    window._svgEditorStarting = false;
    // While its drawing is edited, a block does not fold, and a double click does not start again.
    window.currentEditingSVG = { container: view };
    view.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    const d = drawing.getBoundingClientRect();
    drawing.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, clientX: d.left - 12, clientY: d.top + 5 }));
    const drawingOpen = drawing.open;
    window.currentEditingSVG = null;
    delete window.startSVGEdit;
    return { inside, closed, reopened: code.open, edits: window.__edits, drawingOpen };
  });
  assert.deepEqual(folds, { inside: true, closed: true, reopened: true, edits: [['svg-view-wrapper', 0]], drawingOpen: true });
});

test('the status bar counts the line and column of a click inside a block within its source line', async () => {
  const long = Array.from({ length: 12 }, (_, i) => `const value${i} = ${'x'.repeat(300)};`).join('\n');
  await show(page, `# Status\n\n\`\`\`js\n${long}\nshort line\n\`\`\`\n\nA formula $x^2+y^2$ and\nsecond line here\n`);
  // Clicks just right of the last character of `text` in the preview, with the real pointer.
  const clickAfter = async (text) => {
    const at = await page.evaluate((wanted) => {
      const walker = document.createTreeWalker(document.getElementById('preview'), NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const i = n.data.indexOf(wanted);
        if (i < 0) continue;
        const r = document.createRange();
        r.setStart(n, i + wanted.length - 1);
        r.setEnd(n, i + wanted.length);
        const box = r.getBoundingClientRect();
        n.parentElement.scrollIntoView({ block: 'center' });
        const again = r.getBoundingClientRect();
        return { x: again.right - 1, y: again.top + again.height / 2, moved: box.top !== again.top };
      }
      return null;
    }, text);
    await page.mouse.click(at.x, at.y);
    await settle(page, () => /\d/.test(document.getElementById('preview-status-bar').textContent));
    return page.evaluate(() => document.getElementById('preview-status-bar').textContent);
  };
  const expect = (line, col) => page.evaluate(([l, c]) => t('editor.lineCol', { line: l, col: c }), [line, col]);
  // Line 16 of the source is "short line" (the fence opens on line 3).
  assert.equal(await clickAfter('short line'), await expect(16, 10));
  // The formula's reading copy is no text of the line; the soft break starts line 20.
  assert.equal(await clickAfter('second line'), await expect(20, 11));
});
