// The auto-save history in Chromium (browser road): the count and size caps,
// blank texts, a stored value that does not parse, the 2000 ms debounce and
// the date format on the fake clock, and restoring an entry as a new,
// unsaved document after the confirmation.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, onPausedClock } from './harness.mjs';

let b;
let page;
before(async () => {
  b = await startBrowser();
  ({ page } = await b.openPage());
  await untilStarted(page);
});
after(async () => { await b?.close(); });

// Runs `snapshots` ([id, text] each) through saveToHistory, starting from the
// stored value `stored` (undefined: none); gives [id, text length] per entry.
function history(snapshots, stored) {
  return page.evaluate(({ snapshots, stored }) => {
    clearTimeout(autoSaveManager.debounceTimer);
    AppState.filePath = null;
    AppState.fileFullPath = null;
    if (stored === undefined) localStorage.removeItem(autoSaveManager.STORAGE_KEY);
    else localStorage.setItem(autoSaveManager.STORAGE_KEY, stored);
    for (const [id, text] of snapshots) {
      AppState.documentId = id;
      setEditorText(text.startsWith('*') ? 'x'.repeat(Number(text.slice(1))) : text);
      autoSaveManager.saveToHistory();
    }
    clearTimeout(autoSaveManager.debounceTimer);
    return autoSaveManager.getHistory().map((e) => [e.id, e.text.length]);
  }, { snapshots, stored });
}

test('the history keeps one entry per document, newest first, within 10 entries and 500,000 characters', async () => {
  const eleven = Array.from({ length: 11 }, (_, i) => ['d' + i, 'text ' + i]);
  const cases = [
    ['11 documents keep the newest 10', eleven, undefined, eleven.slice(1).reverse().map(([id, t]) => [id, t.length])],
    ['two of 300,000 characters keep the second', [['a', '*300000'], ['b', '*300000']], undefined, [['b', 300000]]],
    ['600,000 characters are kept alone', [['a', 'small'], ['big', '*600000']], undefined, [['big', 600000]]],
    ['exactly 500,000 in all stay together', [['a', '*250000'], ['b', '*250000']], undefined, [['b', 250000], ['a', 250000]]],
    ['a new snapshot replaces the entry of its document', [['a', 'one'], ['b', 'two'], ['a', 'three!']], undefined,
      [['a', 6], ['b', 3]]],
    ['blank texts are never stored', [['a', 'kept'], ['b', '   \n\t'], ['c', '']], undefined, [['a', 4]]],
    ['a stored value that is no JSON reads as empty and is replaced', [['a', 'fresh']], '{not json', [['a', 5]]],
    ['a stored value that is no list reads as empty', [['a', 'fresh']], '{"id":"x"}', [['a', 5]]],
  ];
  for (const [name, snapshots, stored, expected] of cases) {
    assert.deepEqual(await history(snapshots, stored), expected, name);
  }
  assert.deepEqual(await page.evaluate(() => {
    localStorage.setItem(autoSaveManager.STORAGE_KEY, '{not json');
    return autoSaveManager.getHistory();
  }), []);
});

test('a snapshot is taken 2000 ms after the last edit and dated in local time', async () => {
  await onPausedClock(page, async () => {
    const start = await page.evaluate(() => new Date(2026, 2, 7, 9, 4, 58).getTime());
    await page.clock.setSystemTime(start);
    await page.evaluate(() => {
      localStorage.removeItem(autoSaveManager.STORAGE_KEY);
      AppState.documentId = 'timed';
      AppState.filePath = 'notes.md';
      AppState.fileFullPath = null;
      setEditorText('first edit');
    });
    await page.clock.runFor(1000);
    await page.evaluate(() => setEditorText('second edit'));
    await page.clock.runFor(1999);
    assert.deepEqual(await page.evaluate(() => autoSaveManager.getHistory()), []);
    await page.clock.runFor(1);
    const [entry, ...rest] = await page.evaluate(() => autoSaveManager.getHistory());
    assert.equal(rest.length, 0);
    assert.deepEqual([entry.id, entry.filePath, entry.text], ['timed', 'notes.md', 'second edit']);
    assert.equal(await page.evaluate((ts) => autoSaveManager.formatDate(ts), entry.timestamp), '2026/03/07 09:05:01');
    assert.equal(await page.evaluate(() => autoSaveManager.formatDate(new Date(2026, 2, 7, 9, 5, 0).getTime())),
      '2026/03/07 09:05:00');
  });
});

test('restoring an entry asks while modified, then opens it as a new unsaved document', async () => {
  await history([['old-doc', '# Restored\n'], ['other', 'other text']]);
  await page.evaluate(() => {
    AppState.documentId = 'current';
    AppState.filePath = 'current.md';
    setEditorText('unsaved work');
    AppState.isModified = true;
  });
  const questions = [];
  const answer = (accept) => page.once('dialog', (d) => { questions.push(d.message()); return accept ? d.accept() : d.dismiss(); });

  answer(false);
  assert.equal(await page.evaluate(() => autoSaveManager.loadFromHistory('old-doc')), false);
  assert.equal(await page.evaluate(() => getEditorText()), 'unsaved work');

  answer(true);
  assert.equal(await page.evaluate(() => autoSaveManager.loadFromHistory('old-doc')), true);
  assert.deepEqual(questions, Array(2).fill('現在のドキュメントに未保存の変更があります。破棄して履歴から復元しますか？'));
  const s = await page.evaluate(() => ({
    text: getEditorText(), mirror: AppState.text, filePath: AppState.filePath, handle: AppState.fileHandle,
    dir: AppState.fileDirectory, id: AppState.documentId, modified: AppState.isModified, title: document.title,
    toast: document.getElementById('toast').textContent,
  }));
  assert.equal(s.text, '# Restored\n');
  assert.equal(s.mirror, s.text);
  assert.deepEqual([s.filePath, s.handle, s.dir, s.modified], [null, null, null, true]);
  assert.ok(!['old-doc', 'current'].includes(s.id));
  assert.equal(s.title, 'Orvane (Offline)');
  assert.equal(s.toast, '一時保存から復元しました: 新規ドキュメント');

  // The restored text's next snapshot is a new entry; the one it came from stays.
  const ids = await page.evaluate(() => { autoSaveManager.saveToHistory(); return autoSaveManager.getHistory().map((e) => e.id); });
  assert.equal(ids[0], s.id);
  assert.ok(ids.includes('old-doc'));

  assert.equal(await page.evaluate(() => autoSaveManager.loadFromHistory('missing')), false);
  assert.equal(await page.evaluate(() => document.getElementById('toast').textContent), 'エラー: 保存データが見つかりません');
});
