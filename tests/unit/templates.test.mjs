// The template tables and the slash items: lookup by language code (a region
// part is ignored), the English flowchart's exact text, every drawing template
// one drawing block of well-formed XML whose viewBox matches its size, the
// Markdown and diagram templates' shape, and the item list built from them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts, memoryStorage } from './page_scripts.mjs';

const page = loadPageScripts(['translation', 'js/editor/templates_text.js', 'js/editor/templates_svg.js',
  'js/editor/slash_command_items.js'], {
  localStorage: memoryStorage(),
  document: { readyState: 'loading', addEventListener() {}, querySelectorAll: () => [], getElementById: () => null },
});
const kit = page.EditorKit;
page.I18n.setLang('en'); // the labels of the items are the current language's
// Values of the page's realm, as plain values of this one.
const plain = (value) => JSON.parse(JSON.stringify(value));
const ids = (list) => Array.from(list, (tpl) => tpl.id);

test('a language code with a region finds the tables of its language', () => {
  assert.deepEqual(ids(kit.templatesOf('svg', 'en-US')), ['svg-system-arch', 'svg-server-arch', 'svg-screen-input',
    'svg-screen-confirm', 'svg-screen-complete']);
  assert.deepEqual(ids(kit.templatesOf('svg', 'ja')), ['svg-empty', 'svg-system-arch', 'svg-server-arch',
    'svg-screen-input', 'svg-screen-confirm', 'svg-screen-complete']);
  assert.equal(kit.findTemplate('md', 'design-doc', 'en-GB').title, 'Design Document');
  assert.equal(kit.findTemplate('mermaid', 'mermaid-er', 'ja-JP').title, 'ER図');
  assert.equal(kit.findTemplate('svg', 'svg-empty', 'en'), null);
  assert.equal(kit.templatesOf('md', 'fr').length, 0);
  assert.equal(kit.findTemplate('none', 'design-doc', 'en'), null);
});

test('the English flowchart template is exactly the documented text', () => {
  assert.equal(kit.findTemplate('mermaid', 'mermaid-flowchart', 'en').content,
    '```mermaid\nflowchart TD\n    A[Start] --> B{Condition}\n    B -->|Yes| C[Process 1]\n    B -->|No| D[Process 2]\n'
    + '    C --> E[End]\n    D --> E\n```\n');
  assert.equal(page.MERMAID_ER_NEW_ENTITY_TEMPLATE, 'NEW_ENTITY {\n    int id PK\n    string name\n}');
});

// A small well-formedness check: balanced elements, quoted attributes given
// once, comments closed, text without a bare "<" or "&".
function xmlProblems(xml) {
  const stack = [];
  const token = /<!--[\s\S]*?-->|<(\/?)([A-Za-z][\w:.-]*)((?:\s+[\w:.-]+="[^"<]*")*)\s*(\/?)>|([^<]+)|(<)/g;
  for (const m of xml.matchAll(token)) {
    if (m[0].startsWith('<!--')) continue;
    if (m[6]) return 'stray "<" at ' + m.index;
    if (m[5] !== undefined) {
      if (/&(?!(?:amp|lt|gt|quot|apos|#\d+|#x[\da-fA-F]+);)/.test(m[5])) return 'bare "&" at ' + m.index;
      if (!stack.length && m[5].trim()) return 'text outside the root at ' + m.index;
      continue;
    }
    const names = [...m[3].matchAll(/([\w:.-]+)=/g)].map((a) => a[1]);
    if (new Set(names).size !== names.length) return 'attribute given twice in <' + m[2] + '>';
    if (m[1]) {
      if (stack.pop() !== m[2]) return 'unbalanced </' + m[2] + '>';
      if (!stack.length && xml.slice(m.index + m[0].length).trim()) return 'content after the root';
    } else if (!m[4]) stack.push(m[2]);
    else if (!stack.length) return 'empty root';
  }
  return stack.length ? 'unclosed <' + stack.pop() + '>' : null;
}

test('every drawing template is one drawing block of well-formed XML with a matching viewBox', () => {
  assert.equal(xmlProblems('<svg><g></svg>'), 'unbalanced </svg>', 'the check finds faults');
  assert.equal(xmlProblems('<svg a="1" a="2"></svg>'), 'attribute given twice in <svg>');
  for (const lang of ['ja', 'en']) {
    for (const tpl of kit.templatesOf('svg', lang)) {
      const name = lang + ' ' + tpl.id;
      const m = /^```svg\n([\s\S]*)\n```\n$/.exec(tpl.content);
      assert.ok(m, name + ': one fenced drawing block ending with a line break');
      assert.equal(m[1].includes('```'), false, name);
      const xml = m[1];
      assert.equal(xmlProblems(xml), null, name);
      const root = /^<svg width="(\d+)" height="(\d+)" viewBox="0 0 (\d+) (\d+)" xmlns="http:\/\/www\.w3\.org\/2000\/svg">/.exec(xml);
      assert.ok(root, name + ': root with size, viewBox and namespace');
      assert.deepEqual([root[3], root[4]], [root[1], root[2]], name);
      assert.ok(xml.split('\n').slice(1, -1).every((row) => row.startsWith('  ')), name + ': children indented');
      for (const font of xml.matchAll(/font-family="([^"]*)"/g)) assert.equal(font[1], 'Arial', name);
    }
  }
  assert.equal(kit.findTemplate('svg', 'svg-empty', 'ja').content.split('\n').length, 5);
});

test('Markdown templates begin with a line break and end with two; diagrams are fenced blocks', () => {
  for (const lang of ['ja', 'en']) {
    for (const tpl of kit.templatesOf('md', lang)) {
      assert.match(tpl.content, /^\n# [^\n]+\n[\s\S]*[^\n]\n\n$/, lang + ' ' + tpl.id);
    }
    const diagrams = kit.templatesOf('mermaid', lang);
    assert.deepEqual(ids(diagrams), ['mermaid-flowchart', 'mermaid-sequence', 'mermaid-class', 'mermaid-state',
      'mermaid-er', 'mermaid-gantt']);
    for (const tpl of diagrams) {
      assert.match(tpl.content, /^```mermaid\n\S[^\n]*\n( {4}[^\n]*\n)+```\n$/, lang + ' ' + tpl.id);
    }
  }
});

test('the slash items: nineteen built-in entries, then the templates of the language in table order', () => {
  const en = page.getSlashCommandItems('en');
  const ja = page.getSlashCommandItems('ja');
  assert.equal(en.length, 19 + 2 + 5 + 6);
  assert.equal(ja.length, 19 + 2 + 6 + 6);
  assert.deepEqual(Array.from(en.slice(0, 19), (i) => i.action + ':' + (i.value ?? i.level ?? '')), [
    'insert-text-block:', 'insert:# ', 'insert:## ', 'insert:### ', 'insert:#### ', 'insert:##### ', 'insert:###### ',
    'insert:* ', 'insert:1. ', 'insert:- [ ] ', 'insert:- [x] ', 'insert:```\n\n```', 'insert:\n---\n',
    'insert:\n\n| Header 1 | Header 2 |\n| --- | --- |\n| Cell 1 | Cell 2 |\n',
    'insert:\n\n| Header 1 | Header 2 | Header 3 |\n| --- | --- | --- |\n| Cell 1 | Cell 2 | Cell 3 |\n',
    'insert:[リンクテキスト](url)', 'insert:![画像タイトル](image.png)', 'insert-toc:6', 'insert-toc:2']);
  assert.deepEqual(plain(en[19]), { label: 'Meeting Minutes', action: 'insert-template', templateId: 'meeting-minutes',
    source: 'md', type: 'template', keywords: ['template', 'テンプレート', 'md', 'meeting minutes'] });
  assert.equal(ja[21].templateId, 'svg-empty');
  assert.notEqual(page.getSlashCommandItems('en'), en, 'a new list each time');
  const filter = (word) => Array.from(kit.filterSlashItems(en, word), (i) => i.label);
  assert.deepEqual(filter('h2'), ['Heading 2']);
  assert.deepEqual(filter('TABLE'), ['2 Columns', '3 Columns']);
  assert.deepEqual(filter('もくじ'), ['All', 'Up to Level 2']);
  assert.deepEqual(filter('tablez'), []);
});
