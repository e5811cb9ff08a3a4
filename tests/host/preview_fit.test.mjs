// The real host's split view in a window whose preview pane is narrower than
// the preview: the preview keeps its layout width and is shown scaled to fit,
// nothing is cut off or scrolls sideways, a real click puts the caret before
// the character under the pointer, scroll sync lines both panes up, and an
// image handle dragged with the real pointer sizes the image in the
// preview's own pixels.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, until } from './webdriver.mjs';

// A 40 by 20 PNG.
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAACgAAAAUCAIAAABwJOjsAAAAKUlEQVR4nO3NQQ0AAAgDoNm/9GZAb4ICtKdtEtn1AAAAAAAAAAAAAACAIxsEAAGhyqzzAAAAAElFTkSuQmCC';
const PARAGRAPH = 'Alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar papa quebec romeo sierra tango.';
const DOC = ['# Fitted', '', PARAGRAPH, '', '```js',
  "const wide = 'a line of code that runs on well past the width of the pane it is shown in';", '```', '',
  `![pic](${PNG})`, '',
  ...Array.from({ length: 120 }, (_, i) => `Paragraph ${i} ${'with words '.repeat(i % 17)}end.\n`)].join('\n');

let host;
before(async () => {
  host = await startHost();
  await host.untilStarted();
  await host.raw('POST', '/window/rect', { width: 1200, height: 800 });
  await until(() => host.execute('return Math.round(innerWidth) === 1200'), 'a 1200 px window');
});
after(async () => { await host?.close(); });

const pointer = (steps) => host.raw('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse',
  parameters: { pointerType: 'mouse' }, actions: steps.map(([kind, x, y]) => (kind === 'move'
    ? { type: 'pointerMove', duration: 30, origin: 'viewport', x: Math.round(x), y: Math.round(y) }
    : { type: kind === 'down' ? 'pointerDown' : 'pointerUp', button: 0 })) }] });
const typeKeys = (text) => host.raw('POST', '/actions', { actions: [{ type: 'key', id: 'keys',
  actions: [...text].flatMap((c) => [{ type: 'keyDown', value: c }, { type: 'keyUp', value: c }]) }] });

async function load() {
  await host.execute(`return (async () => {
    AppState.viewMode = 'split';
    applyViewMode();
    if (PreviewInlineEdit.isEditing) PreviewInlineEdit.cleanup();
    // a render an earlier test's edit left pending would rebuild the preview under this test's gestures
    clearTimeout(debounceTimer);
    resetEditor(arguments[0]);
    await render(true);
    document.getElementById('preview-pane').scrollTop = 0;
    return true; })()`, [DOC]);
  await until(() => host.execute(`const img = document.querySelector('#preview img');
    return !!document.querySelector('#preview .code-block-wrapper button') && !!img && img.complete && img.naturalWidth > 0;`), 'the rendered document');
}

test('the host shows a preview wider than its pane scaled to fit, with nothing cut off', async () => {
  await load();
  const g = await host.execute(`return (async () => {
    const pane = document.getElementById('preview-pane');
    pane.scrollLeft = 400; // nothing scrolls sideways, not even when asked to
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const preview = document.getElementById('preview');
    const right = pane.getBoundingClientRect().left + pane.clientLeft + pane.clientWidth;
    const buttons = Array.from(preview.querySelectorAll('.code-block-wrapper button'));
    return { layout: preview.offsetWidth, want: AppState.config.previewWidth + 80, scale: Page.previewScale(),
      shownRight: preview.getBoundingClientRect().right - right, sideways: pane.scrollLeft,
      extent: Math.abs(pane.scrollHeight - Math.max(pane.clientHeight, preview.getBoundingClientRect().height)),
      out: buttons.filter((b) => b.getBoundingClientRect().right > right + 0.5).length, buttons: buttons.length }; })()`);
  assert.equal(g.layout, g.want);
  assert.ok(g.scale < 0.8, 'scaled: ' + g.scale);
  assert.ok(g.shownRight <= 0.5, 'the preview ends inside its pane: ' + g.shownRight);
  assert.equal(g.sideways, 0);
  assert.ok(g.extent <= 1, 'the scroll extent is the scaled preview: off by ' + g.extent);
  assert.ok(g.buttons > 0);
  assert.equal(g.out, 0);
});

test('a real click on the scaled preview in the host puts the caret before the character under it', async () => {
  await load();
  for (const index of [6, PARAGRAPH.indexOf('tango')]) {
    const p = await host.execute(`
      const node = document.querySelector('#preview > p').firstChild;
      const range = document.createRange();
      range.setStart(node, arguments[0]);
      range.setEnd(node, arguments[0] + 1);
      const r = range.getBoundingClientRect();
      return { x: r.left + r.width * 0.25, y: r.top + r.height / 2 };`, [index]);
    // a press focuses the block, a press on the focused block edits it
    await pointer([['move', p.x, p.y], ['down'], ['up']]);
    await until(() => host.execute("return PreviewInlineEdit.isEditing || !!document.querySelector('#preview > p.preview-focused')"), 'the focused block');
    if (!(await host.execute('return PreviewInlineEdit.isEditing'))) {
      await new Promise((r) => setTimeout(r, 600)); // two presses, not a double click
      await pointer([['move', p.x, p.y], ['down'], ['up']]);
    }
    await until(() => host.execute('return PreviewInlineEdit.isEditing'), 'the block edit at ' + index);
    await typeKeys('Z');
    const text = await host.execute('return PreviewInlineEdit.editTargetElement.textContent');
    assert.equal(text, PARAGRAPH.slice(0, index) + 'Z' + PARAGRAPH.slice(index), 'at ' + index);
    await typeKeys('\uE00C'); // Escape
    await until(() => host.execute('return !PreviewInlineEdit.isEditing'), 'the edit ended');
  }
});

// What `script` gives once both panes have stood still for three frames.
function settled(script) {
  return host.execute(`return (async () => {
    const at = () => document.getElementById('preview-pane').scrollTop + '|' + window.editorInstance.scrollDOM.scrollTop;
    let last = '';
    for (let same = 0, i = 0; same < 3 && i < 200; i++) {
      await new Promise((r) => requestAnimationFrame(r));
      const now = at();
      same = now === last ? same + 1 : 0;
      last = now;
    }
    return (() => {` + script + `})();
  })()`);
}

test('scroll sync lines up the host\'s editor and its scaled preview, either way', async () => {
  await load();
  const TOPS = `
    const shown = window.editorInstance;
    const top = shown.scrollDOM.getBoundingClientRect().top;
    const editorLine = shown.state.doc.lineAt(shown.lineBlockAtHeight(top - shown.documentTop + 1).from).number;
    const paneBox = document.getElementById('preview-pane').getBoundingClientRect();
    const block = Array.from(document.querySelectorAll('#preview > [data-line]')).find((el) => el.getBoundingClientRect().bottom > paneBox.top + 1);
    return { editorLine, previewLine: Number(block.dataset.line) };`;
  for (const line of [41, 151, 211]) {
    await host.execute(`
      const view = window.editorInstance;
      view.scrollDOM.scrollTop = view.lineBlockAt(view.state.doc.line(arguments[0]).from).top + EditorKit.editorDocumentOffset(view);
      return true;`, [line]);
    // The editor measures the lines it now shows and its own scroll event
    // syncs once on its own: let both stand still before the sync measured here.
    await settled('return true;');
    await host.execute(`window.isScrolling = false; syncPreviewFromEditor(); return true;`);
    const t = await settled(TOPS);
    assert.ok(Math.abs(t.previewLine - t.editorLine) <= 2, `editor at ${t.editorLine}, preview at ${t.previewLine}`);
  }
  for (const shown of [0.3, 0.7]) {
    await host.execute(`
      const pane = document.getElementById('preview-pane');
      pane.scrollTop = (pane.scrollHeight - pane.clientHeight) * arguments[0];
      return true;`, [shown]);
    await settled('return true;');
    await host.execute(`window.isScrolling = false; syncEditorFromPreview(); return true;`);
    const t = await settled(TOPS);
    assert.ok(Math.abs(t.previewLine - t.editorLine) <= 2, `preview at ${t.previewLine}, editor at ${t.editorLine}`);
  }
});

test('an image handle dragged with the host\'s pointer sizes the image in the preview\'s pixels', async () => {
  await load();
  const img = await host.execute(`const el = document.querySelector('#preview img');
    el.scrollIntoView({ block: 'center' });
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  await pointer([['move', img.x, img.y], ['down'], ['up']]);
  await until(() => host.execute("return !!document.querySelector('#preview .img-resize-handle.se')"), 'the selected image');
  const h = await host.execute(`const r = document.querySelector('#preview .img-resize-handle.se').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, scale: Page.previewScale() };`);
  await pointer([['move', h.x, h.y], ['down'], ...[1, 2, 3, 4, 5, 6].map((i) => ['move', h.x + i * 20, h.y]), ['up']]);
  const written = await until(() => host.execute('const m = /width="?(\\d+)/.exec(AppState.text); return m && Number(m[1]);'), 'the written width');
  assert.ok(Math.abs(written - (40 + 120 / h.scale)) <= 2, `written ${written} at scale ${h.scale}`);
});
