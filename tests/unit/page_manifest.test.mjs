// The script manifest the fixtures are built from follows index.html: every
// script element in the page's order, the page's own scripts from js/globals.js
// to js/app.js, and cut points that keep that order and refuse unknown names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { pageScripts, ownScripts, scripts, group, upTo, from, GROUPS, scriptTags, SRC } from '../page_manifest.mjs';

const html = readFileSync(new URL('index.html', SRC), 'utf8');

test('the manifest is the page\'s script order: js/globals.js first and js/app.js last of its own', () => {
  assert.deepEqual(pageScripts().map((s) => s.src), [...html.matchAll(/<script\b[^>]*\bsrc="([^"]+)"/g)].map((m) => m[1]));
  assert.deepEqual([ownScripts()[0], ownScripts().at(-1)], ['js/globals.js', 'js/app.js']);
});

test('cut points keep the page order and refuse names the page does not have', () => {
  const own = ownScripts();
  const at = (f) => own.indexOf(f);
  // Every cut is a subsequence of the page order, whatever order it is asked in.
  const cuts = [
    [['js/renderer.js', 'state', 'translation']],
    [[upTo('js/i18n.js')]],
    [[from('js/renderer.js')]],
    [['render', 'editor', 'base']],
  ];
  for (const [cut] of cuts) {
    const list = scripts(...cut).filter((f) => f.startsWith('js/'));
    assert.deepEqual(list.map(at), list.map(at).slice().sort((a, b) => a - b), JSON.stringify(cut));
  }
  assert.deepEqual(scripts(upTo('js/globals.js')).filter((f) => f.startsWith('js/')), ['js/globals.js']);
  assert.deepEqual(scripts(from('js/app.js')), ['js/app.js']);
  assert.equal(scripts(upTo('js/app.js')).length, pageScripts().length);
  assert.deepEqual(group('state'), ['js/globals.js']);
  assert.ok(group('translation').includes('js/i18n.js') && group('translation').includes('js/locales/en.js'));
  assert.ok(group('render').includes('js/renderer.js') && group('editor').includes('js/editor/editor_core.js'));
  assert.deepEqual(group('bundle'), ['lib/core.bundle.js']);
  // The editor's core: part of the editor group, its view first.
  assert.equal(group('editor-core')[0], 'js/editor/editor_core.js');
  assert.ok(group('editor-core').every((f) => group('editor').includes(f)));
  for (const name of ['state', 'utilities', 'translation', 'settings', 'editor', 'ui', 'render', 'start', 'base']) assert.ok(GROUPS.includes(name), name);
  // Each of the page's own scripts belongs to exactly one group.
  const grouped = GROUPS.filter((g) => !['base', 'render-libraries', 'editor-core'].includes(g)).flatMap(group);
  assert.equal(grouped.length, pageScripts().length);
  for (const bad of [['js/no_such.js'], ['no-such-group'], [upTo('js/missing.js')]]) {
    assert.throws(() => scripts(...bad), /page_manifest/, JSON.stringify(bad));
  }
  assert.match(scriptTags(['lib/prism/prism-core.min.js']), /^<script src="\/lib\/prism\/prism-core\.min\.js" data-manual><\/script>$/);
});
