// The application page's references, read from src/index.html without a
// browser: every script and style sheet it names exists under src/ (after
// `make vendor` and the editor bundle), scripts and sheets keep the load order
// the features rely on, and the licence panel carries the real licence text of
// every library, as its npm package ships it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { VENDOR } from '../../tools/vendor.mjs';
import { pageScripts } from '../page_manifest.mjs';

const SRC = new URL('../../src/', import.meta.url);
const html = readFileSync(new URL('index.html', SRC), 'utf8');

const attrs = (re) => [...html.matchAll(re)].map((m) => m[1]);
const scripts = pageScripts().map((s) => s.src);
const sheets = attrs(/<link\b[^>]*rel="stylesheet"[^>]*href="([^"]+)"/g);

const unescapeHtml = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');

test('every script and style sheet the page names exists under src/', () => {
  const missing = [...scripts, ...sheets].filter((ref) => !existsSync(new URL(ref, SRC)));
  assert.deepEqual(missing, []);
  assert.ok(scripts.length > 40 && sheets.length >= 3);
  assert.deepEqual([...scripts, ...sheets].filter((ref) => /^(\/|[a-z]+:)/i.test(ref)), [], 'references are relative');
  assert.equal(new Set(scripts).size, scripts.length, 'no script is loaded twice');
});

test('load order: bundle first, libraries, locale data, then the page scripts with app.js last', () => {
  assert.equal(scripts[0], 'lib/core.bundle.js');
  assert.ok(html.indexOf('src="lib/core.bundle.js"') < html.indexOf('</head>'), 'the bundle loads in the head');
  assert.equal(scripts.at(-1), 'js/app.js');
  const at = (ref) => scripts.indexOf(ref);
  const localeData = html.indexOf('id="locale-data"');
  const lastLib = Math.max(...scripts.filter((s) => s.startsWith('lib/') && s !== 'lib/core.bundle.js').map((s) => html.indexOf(`src="${s}"`)));
  assert.ok(lastLib < localeData && localeData < html.indexOf('src="js/globals.js"'));
  // Page scripts that depend on each other, in the order they must load.
  const chain = ['js/globals.js', 'js/i18n.js', 'js/locales/ja.js', 'js/locales/en.js', 'js/editor/editor_core.js',
    'js/editor/default_content.js', 'js/front_matter_parser.js', 'js/renderer.js', 'js/app.js'].filter((s) => at(s) >= 0);
  assert.deepEqual(chain.map(at), [...chain.map(at)].sort((x, y) => x - y));
  // The highlighting components build on each other in this order.
  const prism = scripts.filter((s) => s.startsWith('lib/prism/components/')).map((s) => s.match(/prism-(.+)\.min\.js/)[1]);
  assert.deepEqual(prism, ['markup', 'css', 'clike', 'javascript', 'markup-templating', 'c', 'cpp', 'csharp', 'java',
    'python', 'typescript', 'php', 'ruby', 'swift', 'go', 'rust', 'bash', 'sql', 'json', 'yaml', 'markdown', 'matlab',
    'perl', 'fortran', 'pascal', 'visual-basic']);
  assert.match(html, /<script src="lib\/prism\/prism-core\.min\.js" data-manual><\/script>/);
  // Style sheets: the page's own first, the theme element last in the head.
  assert.deepEqual(sheets.slice(0, 3), ['css/style.css', 'css/outline.css', 'css/settings_tabs.css']);
  const head = html.slice(0, html.indexOf('</head>'));
  assert.ok(head.lastIndexOf('<link') < head.indexOf('id="dynamic-theme"'));
  assert.match(head, /<link rel="stylesheet" id="prism-theme" href="lib\/prism\/themes\/prism\.min\.css">/);
  assert.match(html, /<script type="application\/json" id="locale-data"><\/script>/);
  assert.match(head, /<link rel="icon" href="data:,">/);
});

test('licence panel: each text is the licence file of its npm package', () => {
  const entries = [...html.matchAll(/<pre class="license-text" data-package="([^"]+)" data-license-file="([^"]+)">([\s\S]*?)<\/pre>/g)];
  assert.ok(entries.length >= 13);
  for (const [, pkg, file, text] of entries) {
    const shipped = readFileSync(new URL(`../../node_modules/${pkg}/${file}`, import.meta.url), 'utf8').replace(/\r\n/g, '\n').trim();
    assert.equal(unescapeHtml(text), shipped, `licence text of ${pkg}`);
  }
  // Every library copied into the page has its entry.
  const listed = new Set(entries.map(([, pkg]) => pkg));
  const vendored = new Set(VENDOR.map(([from]) => (from.startsWith('@') ? from.split('/').slice(0, 2).join('/') : from.split('/')[0])));
  assert.deepEqual([...vendored].filter((pkg) => !listed.has(pkg)), []);
  // The bundle's libraries too, and the application's own notice names no other product.
  for (const pkg of ['codemirror', 'yjs', 'y-webrtc', 'y-indexeddb', 'y-codemirror.next']) assert.ok(listed.has(pkg), pkg);
  const notice = html.match(/<section class="app-notice">([\s\S]*?)<\/section>/)[1];
  assert.match(notice, /Orvane/);
  assert.equal((notice.match(/<li>/g) || []).length, 8, 'four articles in each language');
});
