// The feature registry and the ordered step lists of the first page script:
// a misspelt feature name, an unknown step slot and a name provided twice are
// errors; an absent feature is skipped; steps run in their declared order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { loadPageScripts } from './page_scripts.mjs';

const fresh = () => loadPageScripts(['js/globals.js']);
const run = (page, code) => vm.runInContext(code, page);
// A value of the page's realm as a plain value of this one.
const value = (page, code) => JSON.parse(run(page, `JSON.stringify(${code})`));

test('misspelt names, unknown slots and names provided twice throw', () => {
  const page = fresh();
  // [name, code that must throw, message]
  const cases = [
    ['a misspelt feature name asked for', "Features.get('PreviewInlineEdits')", /Unknown feature name: PreviewInlineEdits/],
    ['a misspelt feature name called', "Features.call('rendr')", /Unknown feature name: rendr/],
    ['a misspelt object of a member', "Features.fn('TableEditr.init')", /Unknown feature name: TableEditr/],
    ['a name outside the manifest provided', 'Features.provide({ myHelper: 1 })', /Unknown feature name: myHelper/],
    ['a name provided twice', 'Features.provide({ render: () => 1 }); Features.provide({ render: () => 2 })', /Feature provided twice: render/],
    ['a name of the first script provided again', 'Features.provide({ AppState: {} })', /Feature provided twice: AppState/],
    ['a namespace member provided twice', "Features.extend('Render', { a: 1 }); Features.extend('Render', { a: 2 })", /Member provided twice: Render.a/],
    ['an unknown step slot run', "Steps.run('render.folowUps')", /Unknown step slot: render.folowUps/],
    ['a step added to an unknown slot', "Steps.add('no.such.slot', 'updateOutline', () => {})", /Unknown step slot: no.such.slot/],
    ['a step the slot does not list', "Steps.declare('t.one', ['updateOutline']); Steps.add('t.one', 'buildSvgList', () => {})", /Unknown step buildSvgList in slot t.one/],
    ['a step added twice', "Steps.declare('t.two', ['updateOutline']); Steps.add('t.two', 'updateOutline', () => {}); Steps.add('t.two', 'updateOutline', () => {})", /Step added twice/],
    ['a slot declared twice', "Steps.declare('t.three', []); Steps.declare('t.three', [])", /declared twice: t.three/],
    ['a slot entry outside the manifest', "Steps.declare('t.four', ['updateOutlin'])", /Unknown feature name: updateOutlin/],
  ];
  for (const [name, code, message] of cases) assert.throws(() => run(page, code), message, name);
});

test('an absent feature gives nothing; a present one is found however it was published', () => {
  const page = fresh();
  run(page, `
    window.SlideManager = { isActive: true, count() { return this.n; }, n: 2 };
    Features.provide({ render: (x) => 'rendered ' + x });
  `);
  // [expression, expected]
  const cases = [
    ["Features.get('TableEditor')", undefined],
    ["Features.call('updateOutline', 1)", undefined],
    ["Features.call('TableEditor.init')", undefined],
    ["Features.has('PageSplitter')", false],
    ["Features.call('render', 'x')", 'rendered x'],
    ["Features.value('SlideManager.isActive')", true],
    ["Features.call('SlideManager.count')", 2],
    ['typeof window.render', 'function'],
  ];
  for (const [expr, expected] of cases) assert.equal(run(page, expr), expected, expr);
  // A replacement installed later (a test double, a later script) is the one used.
  run(page, "window.render = () => 'replaced'");
  assert.equal(run(page, "Features.call('render')"), 'replaced');
});

test('an element the document put on window under a feature name is no feature', () => {
  class Element {}
  const page = loadPageScripts(['js/globals.js'], { Element });
  run(page, 'window.AnnotationLayer = new Element()');
  assert.equal(run(page, "Features.get('AnnotationLayer')"), undefined);
});

test('steps run in declared order, filled from their files or by the global of the same name', () => {
  const page = fresh();
  run(page, `
    window.order = [];
    Steps.declare('t.order', ['updateOutline', 'buildSvgList', { name: 'AnnotationLayer.updateAnchors', late: true }, 'attachPreviewEvents']);
    Steps.add('t.order', 'buildSvgList', (arg) => order.push('buildSvgList ' + arg));
    window.AnnotationLayer = { updateAnchors(arg) { order.push('anchors ' + arg + ' ' + (this === AnnotationLayer)); } };
    Steps.add('t.order', 'updateOutline', (arg) => order.push('updateOutline ' + arg));
    Steps.run('t.order', 7);
  `);
  assert.deepEqual(value(page, 'order'), ['updateOutline 7', 'buildSvgList 7', 'anchors 7 true']);
  assert.deepEqual(value(page, "Steps.list('t.order').map((s) => [s.name, !!s.late])"),
    [['updateOutline', false], ['buildSvgList', false], ['AnnotationLayer.updateAnchors', true]]);
});

test('the preview owners: any present owner, a throwing check counts as no owner', () => {
  const page = fresh();
  // [setup, owned by the renderer's two, owned by any]
  const cases = [
    ['', false, false],
    ['window.isTableEditing = () => true', true, true],
    ['window.isInlineEditing = () => { throw new Error("x"); }', false, false],
    ['window.isSVGEditing = () => true', false, true],
    ['window.InlineCodeEditor = { activeMermaidWrapper: {} }', false, true],
  ];
  for (const [setup, renderer, any] of cases) {
    run(page, 'delete window.isTableEditing; delete window.isInlineEditing; delete window.isSVGEditing; delete window.InlineCodeEditor;');
    run(page, setup);
    assert.equal(run(page, "Page.previewOwned(['isTableEditing', 'isInlineEditing'])"), renderer, setup);
    assert.equal(run(page, 'Page.previewOwned()'), any, setup);
  }
});
