// The static check of the page's globals: each kind of failure on a small
// page of two or three scripts, and the real page passing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { checkScripts, checkPage, pageScripts } from '../../tools/check_page_globals.mjs';

const LISTS = { features: ['AppState', 'render', 'loadFile', 'Render'], windowFields: ['isScrolling'], allow: { _ready: 'test' } };
const wrapped = (body) => `(function () {\n'use strict';\n${body}\n})();\n`;

test('each kind of fault fails the check, a clean page passes', () => {
  // [name, scripts, expected failure texts (substrings), none when clean]
  const cases = [
    ['wrapped helpers and registry-provided names', [
      ['js/a.js', wrapped('function helper() {}\nFeatures.provide({ render: helper });\nwindow.isScrolling = false;')],
      ['js/b.js', wrapped("Features.provideLive('loadFile', () => 1);\nFeatures.extend('Render', { helper: 1 });\nwindow._ready = 1;")],
    ], []],
    ['a global defined twice: two files declare one function', [
      ['js/a.js', 'function render() {}'],
      ['js/b.js', 'function render() {}'],
    ], ['js/b.js:1: render is defined twice (first at js/a.js:1)']],
    ['a global defined twice: a declaration and a provided name', [
      ['js/a.js', 'var AppState = {};'],
      ['js/b.js', wrapped('Features.provide({ AppState: {} });')],
    ], ['AppState is defined twice (first at js/a.js:1)']],
    ['a namespace member defined twice', [
      ['js/a.js', wrapped("Features.extend('Render', { fill: 1 });")],
      ['js/b.js', wrapped("Features.extend('Render', { fill: 2 });")],
    ], ['Render.fill is defined twice']],
    ['an unlisted global: a top-level helper of a file that does not wrap itself', [
      ['js/a.js', 'const SIZE = 3;\nfunction helper() {}'],
    ], ['js/a.js:1: new global SIZE (declaration)', 'js/a.js:2: new global helper (declaration)']],
    ['an unlisted global: a window field written inside a function', [
      ['js/a.js', wrapped('function f() { window.lateFlag = true; }')],
    ], ['new global window.lateFlag']],
    ['an unlisted global: a provided name outside the manifest', [
      ['js/a.js', wrapped('Features.provide({ rendr: 1 });')],
    ], ['new global rendr (provided)']],
    ['a probe of a guaranteed global', [
      ['js/a.js', wrapped("if (typeof AppState !== 'undefined') AppState.x = 1;\nconst f = typeof window.t;")],
    ], ['js/a.js:3: typeof probe of AppState', 'js/a.js:4: typeof probe of t']],
  ];
  for (const [name, scripts, expected] of cases) {
    const failures = checkScripts(scripts.map(([file, source]) => ({ file, source })), LISTS);
    assert.equal(failures.length, expected.length, `${name}: ${failures.join(' | ')}`);
    for (const text of expected) assert.ok(failures.some((f) => f.includes(text)), `${name}: no "${text}" in ${failures.join(' | ')}`);
  }
});

test('probes of engine facilities and of features of later releases stay allowed', () => {
  const source = wrapped("const ok = typeof MutationObserver !== 'undefined' && typeof crypto !== 'undefined';\n"
    + "const later = typeof TableEditor !== 'undefined';");
  assert.deepEqual(checkScripts([{ file: 'js/a.js', source }], LISTS), []);
});

test('the page\'s own scripts pass, in index.html order', () => {
  const root = fileURLToPath(new URL('../../', import.meta.url));
  assert.deepEqual(checkPage(root + 'src', root + 'tools/page_globals.json'), []);
  assert.deepEqual(pageScripts('<script src="lib/x.js"></script><script src="js/a.js"></script><script src="js/b.js">'),
    ['js/a.js', 'js/b.js']);
});
