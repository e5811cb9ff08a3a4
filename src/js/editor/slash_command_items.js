// The list of slash-menu items (getSlashCommandItems): the built-in insertions
// followed by every template of a language (EditorKit.templatesOf), and the
// content an item inserts (EditorKit.slashItemContent), shared by the source
// editor's menu and the preview's. Labels are the contextMenuEditor messages
// of the current language; the table of contents comes from
// table_of_contents.js (the preview's own heading ids).

(function () {
'use strict';

const { templatesOf, findTemplate } = Features.lazy('EditorKit', ['templatesOf', 'findTemplate']);

const TABLE_2 = '\n\n| Header 1 | Header 2 |\n| --- | --- |\n| Cell 1 | Cell 2 |\n';
const TABLE_3 = '\n\n| Header 1 | Header 2 | Header 3 |\n| --- | --- | --- |\n| Cell 1 | Cell 2 | Cell 3 |\n';

// [label key, en fallback, action, value or level, type, keywords]
const BUILT_IN = [
  ['text', 'Text (Paragraph)', 'insert-text-block', null, 'block', ['text', 'テキスト', 'てきすと', 'p', 'paragraph', '段落']],
  ...[1, 2, 3, 4, 5, 6].map((n) => ['heading' + n, 'Heading ' + n, 'insert', '#'.repeat(n) + ' ', 'heading',
    ['h' + n, 'heading' + n, '見出し' + n, 'みだし' + n]]),
  ['bulletList', 'Bulleted', 'insert', '* ', 'list', ['list', 'ul', 'bullet', '箇条書き', 'かじょうがき', 'リスト']],
  ['numberList', 'Numbered', 'insert', '1. ', 'list', ['list', 'ol', 'number', '番号付き', 'ばんごうつき', 'リスト']],
  ['taskUnchecked', 'Unchecked', 'insert', '- [ ] ', 'list', ['task', 'todo', 'タスク', 'チェックボックス']],
  ['taskChecked', 'Checked', 'insert', '- [x] ', 'list', ['task', 'done', 'タスク', 'チェックボックス']],
  ['codeBlock', 'Code Block', 'insert', '```\n\n```', 'block', ['code', 'block', 'コードブロック']],
  ['hr_', 'Horizontal Rule', 'insert', '\n---\n', 'block', ['hr', 'line', 'divider', '水平線', 'すいへいせん', '区切り']],
  ['table2Col', '2 Columns', 'insert', TABLE_2, 'table', ['table', 'テーブル', '表', '2col']],
  ['table3Col', '3 Columns', 'insert', TABLE_3, 'table', ['table', 'テーブル', '表', '3col']],
  ['fileLink', 'File', 'insert', '[リンクテキスト](url)', 'inline', ['link', 'リンク', 'a', 'file']],
  ['imageLink', 'Image', 'insert', '![画像タイトル](image.png)', 'inline', ['image', '画像', 'がぞう', 'img']],
  ['tocAll', 'All', 'insert-toc', 6, 'toc', ['toc', '目次', 'もくじ', 'all']],
  ['tocLv2', 'Up to Level 2', 'insert-toc', 2, 'toc', ['toc', '目次', 'もくじ', 'lv2']],
];

const TEMPLATE_SOURCES = ['md', 'svg', 'mermaid'];

function builtInItem([key, fallback, action, value, type, keywords]) {
  const item = { label: Page.text('contextMenuEditor.' + key, fallback), action, type, keywords: keywords.slice() };
  if (action === 'insert') item.value = value;
  if (action === 'insert-toc') item.level = value;
  return item;
}

function templateItem(tpl, source) {
  const label = String(tpl.title);
  return { label, action: 'insert-template', templateId: tpl.id, source, type: 'template',
    keywords: ['template', 'テンプレート', source, label.toLowerCase()] };
}

// A new list each time: the built-in items, then the templates of `locale`.
function getSlashCommandItems(locale) {
  const items = BUILT_IN.map(builtInItem);
  for (const source of TEMPLATE_SOURCES) {
    for (const tpl of templatesOf(source, locale)) items.push(templateItem(tpl, source));
  }
  return items;
}

// The items whose lower-cased label or a keyword holds the keyword.
function filterSlashItems(items, keyword) {
  const word = String(keyword || '').toLowerCase();
  if (!word) return items.slice();
  return items.filter((item) => String(item.label).toLowerCase().includes(word)
    || (item.keywords || []).some((k) => String(k).toLowerCase().includes(word)));
}

// The table of contents of `source` up to `level`, ending with a line break;
// the empty text when there is no such heading.
function tableOfContents(source, level) {
  const make = Features.fn('Workspace.tableOfContentsText');
  if (!make) {
    console.warn('[SlashCommand] table of contents unavailable');
    return '';
  }
  return make(String(source == null ? '' : source), level);
}

function noHeadingsToast() {
  Features.call('showToast', Page.text('error.noHeadingsForToc', 'No headings found to create TOC'), 'error');
}

// What an item inserts: { content } or { missing: true } (a template or the
// headings of a table of contents not there). `tag` names the menu in warnings;
// `textBlock` is what a text block item stands for.
function slashItemContent(item, { tag, textBlock }) {
  switch (item.action) {
    case 'insert': return { content: String(item.value) };
    case 'insert-text-block': return { content: textBlock };
    case 'insert-toc': {
      const toc = tableOfContents(Features.call('getEditorText') ?? AppState.text, item.level || 6);
      if (!toc) { noHeadingsToast(); return { missing: true }; }
      return { content: '\n' + toc };
    }
    case 'insert-template': {
      const tpl = findTemplate(item.source, item.templateId);
      if (!tpl) { console.warn('[' + tag + '] Template not found: ' + item.templateId); return { missing: true }; }
      return { content: tpl.content };
    }
    default: return { missing: true };
  }
}

Features.provide({ getSlashCommandItems });
Features.extend('EditorKit', { filterSlashItems, slashItemContent });
})();
