// The drawing templates (SVG_TEMPLATES): per language code an ordered list of
// { id, title, content }, each content one drawing block (a fenced "svg"
// block holding one svg root whose viewBox matches its size). Read by the
// slash menus and the right-click menu through EditorKit.findTemplate.

(function () {
'use strict';

const FONT = 'font-family="Arial"';

// One drawing block: the root, its children indented by two spaces.
function drawing(width, height, children) {
  const body = children.flat().map((row) => '  ' + row).join('\n');
  return '```svg\n<svg width="' + width + '" height="' + height + '" viewBox="0 0 ' + width + ' ' + height
    + '" xmlns="http://www.w3.org/2000/svg">\n' + (body ? body + '\n' : '') + '</svg>\n```\n';
}

const label = (x, y, size, text, extra = '') =>
  '<text x="' + x + '" y="' + y + '" ' + FONT + ' font-size="' + size + '"' + extra + '>' + text + '</text>';
const centred = (x, y, size, text, extra = '') => label(x, y, size, text, ' text-anchor="middle"' + extra);
const title = (text, y = 40, size = 20) => centred(410, y, size, text, ' font-weight="bold"');

// ---- architecture drawings ----

function systemArchitecture(height, heading, names) {
  const boxes = [[50, '#e1f5fe', '#01579b'], [350, '#fff3e0', '#ff6f00'], [650, '#e8f5e9', '#1b5e20']];
  return drawing(820, height, [
    '<defs>',
    '  <marker id="arrow" markerWidth="10" markerHeight="10" refX="9" refY="5" orient="auto">',
    '    <path d="M0,0 L10,5 L0,10 z" fill="#333"/>',
    '  </marker>',
    '</defs>',
    '<!-- Frame -->',
    '<rect x="10" y="10" width="800" height="430" fill="#f9f9f9" stroke="#ccc" stroke-width="2" rx="10"/>',
    '<!-- Title -->',
    title(heading),
    ...boxes.map(([x, fill, stroke], i) => [
      '<!-- ' + ['Client', 'Web server', 'Database'][i] + ' -->',
      '<rect x="' + x + '" y="150" width="120" height="60" fill="' + fill + '" stroke="' + stroke
        + '" stroke-width="2" rx="5"/>',
      centred(x + 60, 185, 14, names[i]),
    ]),
    '<!-- Connections -->',
    '<line x1="170" y1="180" x2="350" y2="180" stroke="#333" stroke-width="2" marker-end="url(#arrow)"/>',
    '<line x1="470" y1="180" x2="650" y2="180" stroke="#333" stroke-width="2" marker-end="url(#arrow)"/>',
  ]);
}

function serverArchitecture(heading, servers) {
  return drawing(820, 450, [
    '<rect x="10" y="10" width="800" height="430" fill="#f0f4f8" stroke="#334e68" stroke-width="2" rx="10"/>',
    title(heading),
    '<rect x="310" y="100" width="200" height="250" fill="none" stroke="#334e68" stroke-width="2" stroke-dasharray="5,5"/>',
    centred(410, 125, 14, 'VPC / Private Net', ' font-weight="bold"'),
    servers ? [
      '<rect x="340" y="150" width="140" height="50" fill="#e3f2fd" stroke="#2196f3" stroke-width="2" rx="5"/>',
      centred(410, 180, 12, 'App Server'),
      '<rect x="340" y="250" width="140" height="50" fill="#e8f5e9" stroke="#4caf50" stroke-width="2" rx="5"/>',
      centred(410, 280, 12, 'DB Server'),
    ] : [],
  ]);
}

// ---- screens ----

function windowFrame(titleBar) {
  return [
    '<rect x="50" y="20" width="720" height="400" fill="#ffffff" stroke="#333" stroke-width="2" rx="5"/>',
    titleBar ? [
      '<rect x="50" y="20" width="720" height="30" fill="#eee"/>',
      '<circle cx="70" cy="35" r="5" fill="#ff5f56"/>',
      '<circle cx="85" cy="35" r="5" fill="#ffbd2e"/>',
      '<circle cx="100" cy="35" r="5" fill="#27c93f"/>',
    ] : [],
  ];
}

function button(x, y, text, fill = '#4a90e2', stroke = '#357abd', colour = '#ffffff') {
  return [
    '<rect x="' + x + '" y="' + y + '" width="120" height="40" fill="' + fill + '" stroke="' + stroke + '" rx="5"/>',
    centred(x + 60, y + 25, 16, text, ' fill="' + colour + '"'),
  ];
}

function inputRow(y, text) {
  return [label(200, y + 20, 16, text), '<rect x="300" y="' + y + '" width="300" height="30" fill="#ffffff" stroke="#999"/>'];
}

function inputScreen(ja) {
  return drawing(820, 450, [
    windowFrame(ja),
    centred(410, 100, 24, ja ? '新規登録 (入力)' : 'Registration (Input)'),
    ja ? [inputRow(150, '名前:'), inputRow(210, 'メール:')] : inputRow(150, 'Name:'),
    button(350, 300, ja ? '確認画面へ' : 'Next'),
  ]);
}

function confirmScreen(ja) {
  return drawing(820, 450, [
    windowFrame(ja),
    centred(410, 100, 24, ja ? '登録内容確認' : 'Confirm Details'),
    ja ? [label(250, 170, 16, '名前: 山田 花子'), label(250, 210, 16, 'メール: hanako@example.com'),
      button(250, 300, '戻る', '#ccc', '#999', '#333')] : [],
    button(450, 300, ja ? '登録する' : 'Submit'),
  ]);
}

function completeScreen(ja) {
  return drawing(820, 450, [
    windowFrame(ja),
    ja ? [
      '<circle cx="410" cy="180" r="50" fill="#e8f5e9" stroke="#4caf50" stroke-width="5"/>',
      '<path d="M385,180 L405,200 L435,165" fill="none" stroke="#4caf50" stroke-width="8" stroke-linecap="round" stroke-linejoin="round"/>',
    ] : [],
    centred(410, ja ? 280 : 220, 24, ja ? '登録が完了しました' : 'Registration Complete'),
    ja ? button(350, 330, 'トップへ戻る') : [],
  ]);
}

const SVG_TEMPLATES = {
  ja: [
    { id: 'svg-empty', title: '新規作成', content: drawing(820, 520, []) },
    { id: 'svg-system-arch', title: 'システム構成図',
      content: systemArchitecture(450, 'システム構成図', ['クライアント', 'Webサーバー', 'データベース']) },
    { id: 'svg-server-arch', title: 'サーバ構成図', content: serverArchitecture('サーバ構成図', true) },
    { id: 'svg-screen-input', title: '入力画面', content: inputScreen(true) },
    { id: 'svg-screen-confirm', title: '確認画面', content: confirmScreen(true) },
    { id: 'svg-screen-complete', title: '完了画面', content: completeScreen(true) },
  ],
  en: [
    { id: 'svg-system-arch', title: 'System Architecture',
      content: systemArchitecture(520, 'System Architecture', ['Client', 'Web Server', 'Database']) },
    { id: 'svg-server-arch', title: 'Server Diagram', content: serverArchitecture('Server Diagram', false) },
    { id: 'svg-screen-input', title: 'Input Screen', content: inputScreen(false) },
    { id: 'svg-screen-confirm', title: 'Confirm Screen', content: confirmScreen(false) },
    { id: 'svg-screen-complete', title: 'Complete Screen', content: completeScreen(false) },
  ],
};

Features.provide({ SVG_TEMPLATES });
})();
