// Checks the two message tables under src/js/locales: the file form that the
// self-contained export lifts the table from, the key sets of both languages,
// and the placeholders that callers rely on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import vm from 'node:vm';

const FORM = /^I18n\.register\('([a-z]+)', '([^'\n]+)', (\{[\s\S]*\})\);\n?$/;

const source = (code) =>
  fs.readFileSync(new URL(`../../src/js/locales/${code}.js`, import.meta.url), 'utf8');

const tableOf = (code) => JSON.parse(source(code).match(FORM)[3]);

// Every text of a table as [dotted key, text].
function leaves(record, prefix = '') {
  return Object.entries(record).flatMap(([name, value]) =>
    typeof value === 'string' ? [[prefix + name, value]] : leaves(value, prefix + name + '.'));
}

const TABLES = { ja: tableOf('ja'), en: tableOf('en') };
const TEXTS = { ja: new Map(leaves(TABLES.ja)), en: new Map(leaves(TABLES.en)) };

const SECTIONS = ['app', 'image', 'editor', 'mermaid', 'paint', 'toolbar', 'outlineMenu',
  'fileMenu', 'exportMenu', 'slide', 'settings', 'mermaidEditor', 'outline', 'svgList', 'help',
  'dialog', 'svgToolbar', 'toast', 'pdf', 'confirm', 'contextMenuEditor', 'svgContextMenu', 'code',
  'contextMenu', 'search', 'slideMenu', 'languageSelect', 'error', 'alert', 'collab',
  'commentPanel', 'annotationToolbar', 'svgEditor'];

// [record path, texts in English, texts in Japanese]
const COUNTS = [
  ['', 995, 996],
  ['app', 8, 8], ['image', 5, 5], ['image.toast', 1, 1], ['editor', 19, 19], ['mermaid', 97, 97], ['mermaid.flowchart', 13, 13], ['mermaid.sequence', 6, 6], ['mermaid.class', 4, 4], ['mermaid.classToolbar', 13, 13], ['mermaid.classEditor', 4, 4], ['mermaid.er', 5, 5], ['mermaid.erToolbar', 3, 3], ['mermaid.erEditor', 18, 18],
  ['paint', 43, 43], ['paint.tool', 25, 25], ['paint.status', 5, 5], ['paint.toast', 11, 11],
  ['paint.confirm', 2, 2], ['toolbar', 27, 27], ['outlineMenu', 3, 3], ['fileMenu', 6, 6],
  ['exportMenu', 10, 10], ['slide', 1, 1], ['settings', 79, 79], ['mermaidEditor', 8, 8],
  ['outline', 1, 1], ['svgList', 14, 16], ['help', 23, 23], ['dialog', 21, 21],
  ['svgToolbar', 15, 16], ['toast', 83, 77], ['pdf', 3, 3], ['confirm', 6, 6],
  ['contextMenuEditor', 42, 42], ['svgContextMenu', 19, 19], ['code', 3, 3], ['contextMenu', 9, 9],
  ['search', 41, 41], ['slideMenu', 2, 2], ['languageSelect', 10, 10], ['error', 39, 39],
  ['alert', 21, 21], ['collab', 74, 74], ['collab.status', 5, 5], ['collab.editorLock', 2, 2],
  ['collab.scan', 13, 13], ['collab.toast', 10, 10], ['collab.confirm', 4, 4],
  ['commentPanel', 14, 14], ['annotationToolbar', 16, 16], ['svgEditor', 233, 237],
  ['svgEditor.grid', 9, 9], ['svgEditor.airbrush', 12, 12], ['svgEditor.align', 8, 8],
  ['svgEditor.animPath', 8, 9], ['svgEditor.animTiming', 6, 6], ['svgEditor.animList', 12, 12],
  ['svgEditor.animTransform', 23, 26], ['svgEditor.animTransform.ease', 5, 5],
  ['svgEditor.animStyle', 9, 9], ['svgEditor.arrow', 22, 22], ['svgEditor.color', 4, 4],
  ['svgEditor.container', 1, 1], ['svgEditor.css', 13, 13], ['svgEditor.custom', 3, 3],
  ['svgEditor.font', 16, 16], ['svgEditor.gradient', 4, 4], ['svgEditor.line', 20, 20],
  ['svgEditor.operations', 2, 2], ['svgEditor.pathOps', 12, 12], ['svgEditor.properties', 13, 13],
  ['svgEditor.shadow', 16, 16], ['svgEditor.style', 4, 4], ['svgEditor.textAlign', 11, 11],
  ['svgEditor.toolbarBase', 4, 4], ['svgEditor.textTool', 1, 1],
];

const ONLY_EN = ['contextMenu.pdf', 'contextMenu.save',
  'toast.noHeadingFound', 'toast.openFailed', 'toast.pdfExporting', 'toast.printDialogFailed',
  'toast.templateInserted', 'toast.tocNotFound'];

const ONLY_JA = ['contextMenu.undo', 'contextMenu.redo', 'svgList.group', 'svgList.ungroup',
  'svgToolbar.capsule', 'svgEditor.animPath.stepTitle', 'svgEditor.animTransform.stepTitle',
  'svgEditor.animTransform.addTitle', 'svgEditor.animTransform.removeTitle'];

// Texts whose "${...}" placeholders the calling feature replaces itself.
const CALLER_FILLED = {
  'toast.codeExpandedWithFile': ['${fileName}'],
  'toast.fileOpenedWithFile': ['${fileName}'],
  'toast.fileOpenedNewWin': ['${file.name}'],
  'toast.grantFolderAccess': ['${name}'],
  'toast.savedWithDefaultName': ['${name}'],
  'error.docxFailed': ['${e.message}'],
  'error.pdfExportStatusFailed': ['${statusMsg}'],
  'alert.pdfExportError': ['${e.message}', '${statusMsg}'],
  'alert.fontParseFailed': ['${file.name}', '${pe.message}'],
  'alert.fileReadFailedExt': ['${file.name}'],
  'confirm.deleteCustomTool': ['${toolId}'],
  'confirm.resizeCanvas': ['${newH}', '${newW}'],
};

// Texts shown by a blocking dialog over several lines.
const MULTI_LINE = ['alert.dirAccessFailed', 'alert.fontParseFailed', 'alert.invalidClassName',
  'alert.noBaseDirForLink', 'alert.noDirApiSupport', 'alert.pdfExportError',
  'alert.sampleLinkWarning', 'confirm.overwriteStyle', 'confirm.resizeCanvas',
  'paint.confirm.resizeCanvas', 'collab.confirm.syncText'];

const placeholders = (text) => (text.match(/\{\{\w+\}\}|\$\{[\w.]+\}/g) ?? []).sort();

test('each table file is one register call whose table is strict JSON', () => {
  for (const [code, name] of [['ja', '日本語'], ['en', 'English']]) {
    const text = source(code);
    const match = text.match(FORM);
    assert.ok(match, `${code}.js is not a single I18n.register call`);
    assert.deepEqual([match[1], match[2]], [code, name]);
    const calls = [];
    vm.runInNewContext(text, { I18n: { register: (...args) => calls.push(args) } });
    assert.equal(calls.length, 1, `${code}.js registers once`);
    const [gotCode, gotName, gotTable] = calls[0];
    assert.deepEqual([gotCode, gotName], [code, name]);
    // The table comes from another realm: compare it by value.
    assert.deepEqual(JSON.parse(JSON.stringify(gotTable)), JSON.parse(match[3]));
  }
});

test('both tables declare the sections in the same order', () => {
  assert.deepEqual(Object.keys(TABLES.ja), SECTIONS);
  assert.deepEqual(Object.keys(TABLES.en), SECTIONS);
});

test('every record holds the expected number of texts', () => {
  const count = (code, path) =>
    [...TEXTS[code].keys()].filter((key) => path === '' || key.startsWith(path + '.')).length;
  for (const [path, en, ja] of COUNTS) {
    assert.deepEqual([count('en', path), count('ja', path)], [en, ja], path || 'whole table');
  }
});

test('only the listed keys are missing from one of the tables', () => {
  const missingFrom = (code, other) => [...TEXTS[other].keys()].filter((k) => !TEXTS[code].has(k));
  assert.deepEqual(missingFrom('ja', 'en').sort(), [...ONLY_EN].sort());
  assert.deepEqual(missingFrom('en', 'ja').sort(), [...ONLY_JA].sort());
});

test('the folder-access and image-loading toasts exist in both tables', () => {
  for (const key of ['toast.directoryAccessGranted', 'toast.loadingImage']) {
    assert.ok(TEXTS.ja.has(key) && TEXTS.en.has(key), key);
  }
});

test('key and section names are camel or snake case words', () => {
  for (const code of ['ja', 'en']) {
    for (const key of TEXTS[code].keys()) {
      assert.match(key, /^[a-z][A-Za-z0-9_]*(\.[a-z][A-Za-z0-9_]*){1,3}$/, `${code}: ${key}`);
    }
  }
});

test('a key carries the same placeholders in both languages', () => {
  for (const [key, ja] of TEXTS.ja) {
    if (!TEXTS.en.has(key)) continue;
    assert.deepEqual(placeholders(TEXTS.en.get(key)), placeholders(ja), key);
  }
});

test('only the caller-filled texts carry ${...} placeholders, each the listed ones', () => {
  for (const code of ['ja', 'en']) {
    const withDollar = [...TEXTS[code]].filter(([, text]) => text.includes('${')).map(([k]) => k);
    assert.deepEqual(withDollar.sort(), Object.keys(CALLER_FILLED).sort(), code);
    for (const [key, expected] of Object.entries(CALLER_FILLED)) {
      assert.deepEqual(placeholders(TEXTS[code].get(key)), expected, `${code}: ${key}`);
    }
  }
});

test('texts with parameters keep their {{name}} placeholders', () => {
  const cases = [
    ['toast.exportImagesNotEmbedded', ['{{paths}}']],
    ['editor.lineCol', ['{{col}}', '{{line}}']],
    ['editor.statsCountSum', ['{{count}}', '{{sum}}']],
    ['toolbar.collabActiveTitle', ['{{count}}']],
    ['search.resultsCount', ['{{count}}']],
    ['search.confirmReplaceAll', ['{{count}}']],
    ['search.resultsQuery', ['{{query}}']],
    ['confirm.renumberThisHeadingConfirm', ['{{title}}']],
    ['collab.editorLock.title', ['{{senderName}}']],
    ['collab.editorLock.progress', ['{{progress}}']],
    ['commentPanel.unread', ['{{count}}']],
    ['paint.confirm.resizeCanvas', ['{{height}}', '{{width}}']],
    ['paint.toast.sizeTooLarge', ['{{max}}']],
    ['app.codeExpanded', ['{{fileName}}']],
    ['toast.fileNotUtf8Text', ['{{name}}']],
  ];
  for (const [key, expected] of cases) {
    for (const code of ['ja', 'en']) assert.deepEqual(placeholders(TEXTS[code].get(key)), expected, `${code}: ${key}`);
  }
});

test('no text is empty except the English match unit, and none holds a backslash', () => {
  for (const code of ['ja', 'en']) {
    for (const [key, text] of TEXTS[code]) {
      if (code === 'en' && key === 'search.matchesUnit') assert.equal(text, '');
      else assert.notEqual(text.trim(), '', `${code}: ${key} is empty`);
      assert.ok(!text.includes('\\'), `${code}: ${key} holds a backslash`);
    }
  }
});

test('dialog texts break their lines with real line breaks', () => {
  for (const key of MULTI_LINE) {
    for (const code of ['ja', 'en']) assert.match(TEXTS[code].get(key), /\S\n+\S/, `${code}: ${key}`);
  }
});
