// Ready-made document pieces: the Markdown documents (MD_TEMPLATES), the
// Mermaid diagrams (MERMAID_TEMPLATES) and the new-entity text of the ER
// diagram toolbar (MERMAID_ER_NEW_ENTITY_TEMPLATE). Each table is keyed by
// language code and holds an ordered list of { id, title, content }; the slash
// menus and the right-click menu read them through EditorKit.findTemplate,
// which also serves the drawings of templates_svg.js.

(function () {
'use strict';

const lines = (...rows) => rows.join('\n');

// ---- Markdown documents ----

const MEETING_JA = '\n' + lines(
  '# 議事録', '',
  '## 開催概要', '',
  '* **日時**: 2026年06月15日 13:00 - 15:00',
  '* **場所**: ',
  '* **出席者**: ', '',
  '## 議題', '',
  '### 1. 〇〇について', '',
  ' * ',
  ' * ', '',
  '### 2. ××について', '',
  ' * ',
  ' * ', '',
  '## 決定事項', '',
  ' * ',
  ' * ',
  '* 次回予定：2026/06/15 〇〇会議室にて実施', '',
  '## TODO', '',
  '* [ ] 担当者:〇〇 内容 (期限: 6月15日)',
  '* [ ] 担当者:×× 内容 (期限: 6月15日)', '',
  '## 備考', '',
  '* 特になし。') + '\n\n';

const MEETING_EN = '\n' + lines(
  '# Meeting Minutes', '',
  '## Logistical Context', '',
  '* **Date/Time**: Jun 15, 2026 13:00 - 15:00',
  '* **Location**: ',
  '* **Attendees**: ', '',
  '## Agenda', '',
  '### 1. Regarding 〇〇', '',
  ' * ',
  ' * ', '',
  '### 2. Regarding ××', '',
  ' * ',
  ' * ', '',
  '## Decisions Made', '',
  ' * ',
  ' * ',
  '* Next Meeting: Jun 15, 2026 at 〇〇 Meeting Room', '',
  '## Action Items', '',
  '* [ ] Assignee:〇〇 Task (Due: Jun 15)',
  '* [ ] Assignee:×× Task (Due: Jun 15)', '',
  '## Notes', '',
  '* None.') + '\n\n';

const DESIGN_JA = '\n' + lines(
  '# 設計書: [タイトル]', '',
  '## 1. 目的', '',
  '[このシステムで実現したいことを記載します]', '',
  '## 2. 背景', '',
  '[このシステムが必要になった経緯を記載します]', '',
  '## 3. システム概要', '',
  '[システムの全体像を簡潔に記載します]', '',
  '### 3.1. 構成図', '',
  '### 3.2. 構成内容', '',
  '## 4. 画面', '',
  '### 画面一覧', '',
  '### 4.1. ログイン画面', '',
  '## 5. 機能', '',
  '### 機能一覧', '',
  '### 5.1. 表示機能', '',
  '## 6. 非機能', '',
  '### 非機能一覧', '',
  '### 6.1. バックアップ', '',
  '以上') + '\n\n';

const DESIGN_EN = '\n' + lines(
  '# Design Document: [Title]', '',
  '## 1. Objective', '',
  '[Describe what this system is meant to achieve]', '',
  '## 2. Background', '',
  '[Describe why this system is needed]', '',
  '## 3. System Overview', '',
  '[Give a short overview of the whole system]', '',
  '### 3.1. Architecture Diagram', '',
  '### 3.2. Architecture Details', '',
  '## 4. UI/Screens', '',
  '### Screen List', '',
  '### 4.1. Login Screen', '',
  '## 5. Features', '',
  '### Feature List', '',
  '### 5.1. Display Feature', '',
  '## 6. Non-Functional Requirements', '',
  '### Requirement List', '',
  '### 6.1. Backup', '',
  'End of document') + '\n\n';

const MD_TEMPLATES = {
  ja: [
    { id: 'meeting-minutes', title: '議事録', content: MEETING_JA },
    { id: 'design-doc', title: '設計書', content: DESIGN_JA },
  ],
  en: [
    { id: 'meeting-minutes', title: 'Meeting Minutes', content: MEETING_EN },
    { id: 'design-doc', title: 'Design Document', content: DESIGN_EN },
  ],
};

// ---- Mermaid diagrams ----

// A fenced diagram block: body lines indented by four spaces.
const diagram = (...body) => '```mermaid\n' + body.map((row) => (row === null ? '    ' : '    ' + row))
  .join('\n').replace(/^ {4}/, '') + '\n```\n';

const FLOWCHART = (start, condition, one, two, end) => diagram('flowchart TD',
  'A[' + start + '] --> B{' + condition + '}', 'B -->|Yes| C[' + one + ']', 'B -->|No| D[' + two + ']',
  'C --> E[' + end + ']', 'D --> E');

const SEQUENCE = (user, system, database, request, get, ret, response) => diagram('sequenceDiagram',
  'participant A as ' + user, 'participant B as ' + system, 'participant C as ' + database, null,
  'A->>B: ' + request, 'activate B', 'B->>C: ' + get, 'activate C', 'C-->>B: ' + ret, 'deactivate C',
  'B-->>A: ' + response, 'deactivate B');

const STATE = (idle, busy, done, failed, start, success, failure, retry) => diagram('stateDiagram-v2',
  '[*] --> ' + idle, idle + ' --> ' + busy + ': ' + start, busy + ' --> ' + done + ': ' + success,
  busy + ' --> ' + failed + ': ' + failure, failed + ' --> ' + idle + ': ' + retry, done + ' --> [*]');

const CLASS_ANIMAL = ['class Animal {', '    +String name', '    +int age', '    +makeSound()', '}'];

const MERMAID_TEMPLATES = {
  ja: [
    { id: 'mermaid-flowchart', title: 'フローチャート', content: FLOWCHART('開始', '条件分岐', '処理1', '処理2', '終了') },
    { id: 'mermaid-sequence', title: 'シーケンス図',
      content: SEQUENCE('ユーザー', 'システム', 'データベース', 'リクエスト送信', 'データ取得', 'データ返却', 'レスポンス返却') },
    { id: 'mermaid-class', title: 'クラス図', content: diagram('classDiagram', ...CLASS_ANIMAL,
      'class Dog {', '    +String breed', '    +bark()', '}', 'Animal <|-- Dog') },
    { id: 'mermaid-state', title: '状態遷移図',
      content: STATE('待機中', '処理中', '完了', 'エラー', '開始', '成功', '失敗', 'リトライ') },
    { id: 'mermaid-er', title: 'ER図', content: diagram('erDiagram', 'CUSTOMER ||--o{ ORDER : places',
      'ORDER ||--|{ LINE-ITEM : contains', 'CUSTOMER {', '    string name', '    string email', '    int customer_id', '}') },
    { id: 'mermaid-gantt', title: 'ガントチャート', content: diagram('gantt', 'title プロジェクトスケジュール',
      'dateFormat  YYYY-MM-DD', 'section 設計', '要件定義           :a1, 2024-01-01, 7d',
      '基本設計           :a2, after a1, 10d', 'section 開発', '実装               :b1, after a2, 20d') },
  ],
  en: [
    { id: 'mermaid-flowchart', title: 'Flowchart', content: FLOWCHART('Start', 'Condition', 'Process 1', 'Process 2', 'End') },
    { id: 'mermaid-sequence', title: 'Sequence Diagram',
      content: SEQUENCE('User', 'System', 'Database', 'Send Request', 'Get Data', 'Return Data', 'Return Response') },
    { id: 'mermaid-class', title: 'Class Diagram', content: diagram('classDiagram', ...CLASS_ANIMAL, 'Animal <|-- Dog') },
    { id: 'mermaid-state', title: 'State Diagram',
      content: STATE('Idle', 'Processing', 'Complete', 'Error', 'Start', 'Success', 'Failure', 'Retry') },
    { id: 'mermaid-er', title: 'ER Diagram', content: diagram('erDiagram', 'CUSTOMER ||--o{ ORDER : places',
      'ORDER ||--|{ LINE-ITEM : contains') },
    { id: 'mermaid-gantt', title: 'Gantt Chart', content: diagram('gantt', 'title Project Schedule',
      'dateFormat  YYYY-MM-DD', 'section Design', 'Requirements       :a1, 2024-01-01, 7d') },
  ],
};

const MERMAID_ER_NEW_ENTITY_TEMPLATE = 'NEW_ENTITY {\n    int id PK\n    string name\n}';

// ---- lookup ----

const TABLE_OF_SOURCE = { md: 'MD_TEMPLATES', svg: 'SVG_TEMPLATES', mermaid: 'MERMAID_TEMPLATES' };

// The language code of a locale ("en-US" reads as "en"); Japanese without the translation.
function templateLanguage(lang) {
  const code = lang === undefined ? I18n.getLang() : lang;
  return String(code || 'ja').split('-')[0];
}

// The templates of one source ("md", "svg", "mermaid") for a language, in table order.
function templatesOf(source, lang) {
  const name = TABLE_OF_SOURCE[source];
  const table = name ? Features.get(name) : undefined;
  const list = table ? table[templateLanguage(lang)] : undefined;
  return Array.isArray(list) ? list : [];
}

// The template with that id, or null.
function findTemplate(source, id, lang) {
  return templatesOf(source, lang).find((tpl) => tpl.id === id) || null;
}

Features.provide({ MD_TEMPLATES, MERMAID_TEMPLATES, MERMAID_ER_NEW_ENTITY_TEMPLATE });
Features.extend('EditorKit', { templateLanguage, templatesOf, findTemplate });
})();
