// The translation module in isolation: lookup order (current language, then
// Japanese, then the key), {{name}} parameters, the embedded `locale-data`
// tables, the stored language and setLang.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { loadPageScripts, memoryStorage } from './page_scripts.mjs';

const JA = {
  toast: { saved: '保存しました', onlyJa: '日本語だけ' },
  search: { resultsCount: '{{count}}件の結果', matchesUnit: '個' },
  pair: '{{a}} と {{a}}、{{b}}',
  dollar: '${fileName} を開きました',
};
const EN = {
  toast: { saved: 'Saved', onlyEn: 'English only' },
  search: { resultsCount: '{{count}} results', matchesUnit: '' },
  pair: '{{a}} and {{a}}, {{b}}',
  dollar: 'Opened ${fileName}',
};

// A page with the module loaded; `localeData` is the text of the locale-data element.
function page({ localeData = '', stored = {}, register = true } = {}) {
  const logs = [];
  const logger = {
    log: (...a) => logs.push(['log', a.join(' ')]),
    warn: (...a) => logs.push(['warn', a.join(' ')]),
    error: (...a) => logs.push(['error', a.map(String).join(' ')]),
  };
  const storage = memoryStorage(stored);
  const document = {
    getElementById: (id) => (id === 'locale-data' ? { textContent: localeData } : null),
    querySelectorAll: () => [],
  };
  const ctx = loadPageScripts(['js/globals.js', 'js/i18n.js'], { console: logger, localStorage: storage, document });
  if (register) {
    vm.runInContext('I18n.register("ja", "日本語", JA); I18n.register("en", "English", EN);',
      Object.assign(ctx, { JA, EN }));
  }
  return { ctx, logs, storage, I18n: ctx.I18n, t: ctx.t };
}

test('translate: lookup order, sections, parameters', async (s) => {
  const { I18n, t } = page();
  // [name, language, key, params, expected]
  const cases = [
    ['text in the current language', 'en', 'toast.saved', undefined, 'Saved'],
    ['a section is not a message', 'en', 'toast', undefined, 'toast'],
    ['a path below a text is not a message', 'ja', 'toast.saved.more', undefined, 'toast.saved.more'],
    ['Japanese fallback while English is current', 'en', 'toast.onlyJa', undefined, '日本語だけ'],
    ['English-only key while Japanese is current', 'ja', 'toast.onlyEn', undefined, 'toast.onlyEn'],
    ['unknown key gives the key', 'en', 'no.such.key', undefined, 'no.such.key'],
    ['object members are not messages', 'en', 'toString', undefined, 'toString'],
    ['inherited members are not messages', 'en', 'toast.constructor', undefined, 'toast.constructor'],
    ['empty text is found, not a fallback', 'en', 'search.matchesUnit', undefined, ''],
    ['placeholder without parameters stays', 'en', 'search.resultsCount', undefined, '{{count}} results'],
    ['number parameter as decimal text', 'en', 'search.resultsCount', { count: 3 }, '3 results'],
    ['parameter used twice, missing one stays', 'en', 'pair', { a: 'x' }, 'x and x, {{b}}'],
    ['extra parameters are ignored', 'ja', 'pair', { a: 1, b: 2, c: 3 }, '1 と 1、2'],
    ['replacement text is inserted literally', 'en', 'pair', { a: '$&', b: '$1' }, '$& and $&, $1'],
    ['${…} placeholders are left for the caller', 'en', 'dollar', { fileName: 'a.md' }, 'Opened ${fileName}'],
    ['the key itself takes parameters', 'en', 'missing {{n}}', { n: 7 }, 'missing 7'],
  ];
  for (const [name, lang, key, params, expected] of cases) {
    await s.test(name, () => {
      I18n.setLang(lang);
      assert.equal(I18n.translate(key, params), expected);
      assert.equal(t(key, params), expected);
    });
  }
});

test('register: replaces a table of the same code and keeps registration order', () => {
  const { I18n, logs } = page();
  I18n.register('ja', '日本語', { toast: { saved: '保存済み' } });
  assert.equal(I18n.translate('toast.saved'), '保存済み');
  assert.deepEqual([...I18n.getAvailableLangs()], ['ja', 'en']);
  assert.deepEqual({ ...I18n.getLanguageNames() }, { ja: '日本語', en: 'English' });
  assert.ok(logs.some(([kind, text]) => kind === 'log' && text === '[i18n] Language registered: en (English)'));
});

test('init: embedded tables, stored language', async (s) => {
  // [name, page options, expected language, key to look up, expected text]
  const cases = [
    ['no stored language: Japanese', {}, 'ja', 'toast.saved', '保存しました'],
    ['stored language restored', { stored: { orvane_lang: 'en' } }, 'en', 'toast.saved', 'Saved'],
    ['stored language that is not registered is ignored', { stored: { orvane_lang: 'fr' } }, 'ja', 'toast.saved', '保存しました'],
    ['embedded table replaces the script table',
      { localeData: JSON.stringify({ en: { toast: { saved: 'Stored' } } }), stored: { orvane_lang: 'en' } }, 'en', 'toast.saved', 'Stored'],
    ['embedded Japanese only, no table scripts: stored "en" ignored',
      { register: false, localeData: ' {"ja": {"toast": {"saved": "埋め込み"}}} ', stored: { orvane_lang: 'en' } }, 'ja', 'toast.saved', '埋め込み'],
    ['no tables at all: every lookup gives its key', { register: false, stored: { orvane_lang: 'en' } }, 'ja', 'toast.saved', 'toast.saved'],
  ];
  for (const [name, opts, lang, key, text] of cases) {
    await s.test(name, async () => {
      const { I18n, logs } = page(opts);
      await I18n.init();
      assert.equal(I18n.getLang(), lang);
      assert.equal(I18n.translate(key), text);
      assert.ok(logs.some(([, line]) => line === '[i18n] 現在の言語: ' + lang));
    });
  }
});

test('init: embedded tables of other codes take the code as display name', async () => {
  const { I18n } = page({ localeData: JSON.stringify({ en: EN, fr: { toast: { saved: 'Enregistré' } } }) });
  await I18n.init();
  assert.deepEqual({ ...I18n.getLanguageNames() }, { ja: '日本語', en: 'English', fr: 'fr' });
});

test('init: unparsable locale-data is reported and the script tables stay', async () => {
  const { I18n, logs } = page({ localeData: '{"en": {', stored: { orvane_lang: 'en' } });
  await I18n.init();
  assert.ok(logs.some(([kind, text]) => kind === 'error' && text.startsWith('[i18n] ロケールデータのパースに失敗しました:')));
  assert.equal(I18n.getLang(), 'en');
  assert.equal(I18n.translate('toast.saved'), 'Saved');
});

test('setLang: stores and re-fills a registered language, refuses an unknown one', () => {
  const { I18n, ctx, logs, storage } = page();
  let fills = 0;
  ctx.applyTranslations = () => { fills += 1; };
  I18n.setLang('en');
  I18n.setLang('en');
  assert.equal(storage.getItem('orvane_lang'), 'en');
  assert.equal(fills, 2, 'the same language is stored and applied again');
  I18n.setLang('xx');
  assert.equal(I18n.getLang(), 'en');
  assert.equal(fills, 2);
  assert.ok(logs.some(([kind, text]) => kind === 'warn' && text === '[i18n] 未対応の言語コードです: xx'));
});

test('the real tables: fallbacks the catalogue names', () => {
  const ctx = loadPageScripts(['translation'], {
    console: { log() {}, warn() {}, error() {} },
    localStorage: memoryStorage(),
    document: { getElementById: () => null, querySelectorAll: () => [] },
  });
  const { I18n } = ctx;
  const ja = (key, p) => { I18n.setLang('ja'); return I18n.translate(key, p); };
  const en = (key, p) => { I18n.setLang('en'); return I18n.translate(key, p); };
  assert.equal(en('contextMenu.undo'), ja('contextMenu.undo'));
  assert.notEqual(ja('contextMenu.undo'), 'contextMenu.undo');
  assert.equal(ja('toast.noHeadingFound'), 'toast.noHeadingFound');
  assert.equal(en('search.matchesUnit'), '');
  assert.equal(en('search.resultsCount', { count: 3 }), '3 results');
  assert.equal(en('mermaid.relationNotFound'), 'Target relation not found.');
  assert.equal(en('toast'), 'toast');
});
