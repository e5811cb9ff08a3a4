// The annotation layer in the application page (Chromium): its block opened
// and saved byte for byte, the serializer's escaping, hostile blocks made
// harmless, the marker quoted in the user's text left alone, two blocks merged,
// anchors kept through whole-text replacements and typed lines, unanchored
// bubbles anchored on load, and the write-back undone in one step.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { startBrowser, untilStarted, settle } from './harness.mjs';

const A = '<!-- ANNOTATION_DATA:';
const FIXTURE = fs.readFileSync(new URL('./fixtures/annotated.md', import.meta.url), 'utf8');
const NS = 'xmlns="http://www.w3.org/2000/svg"';
const BODY = '# Title\n\nFirst paragraph.\n\nSecond paragraph.\n\nThird paragraph.\n';

let b;
let page;
let errors;
before(async () => {
  b = await startBrowser();
  ({ page, errors } = await b.openPage());
  await untilStarted(page);
  await page.evaluate(() => { window.showSaveFilePicker = undefined; });
});
after(async () => { await b?.close(); });

// Puts `text` into the editor as a fresh document and waits for its render.
async function openText(text) {
  await page.evaluate(async (t) => {
    setEditorText(t);
    await render(true);
  }, text);
}

async function saved() {
  const [dl] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => saveFile())]);
  return fs.readFileSync(await dl.path(), 'utf8');
}

const layerState = () => page.evaluate(() => {
  const layer = document.getElementById('annotation-svg-layer');
  const data = AnnotationLayer.getSVGData();
  const m = data && /data-anchor-map="([^"]*)"/.exec(data);
  const map = m ? JSON.parse(new DOMParser().parseFromString('<x a="' + m[1] + '"/>', 'text/xml').documentElement.getAttribute('a')) : {};
  return { shapes: Array.from(layer.children, (c) => c.id || c.localName), map, text: getEditorText() };
});

// The shape's top minus its paragraph's top, on screen.
const gapToBlock = (id, line) => page.evaluate(([i, l]) => {
  const shape = document.getElementById(i);
  const block = document.querySelector('#preview [data-line="' + l + '"]');
  return Math.round(shape.getBoundingClientRect().top - block.getBoundingClientRect().top);
}, [id, line]);

function rectBlock(id, line, extra = '') {
  const map = { [id]: { sourceLine: line, syncId: null, paragraphText: '', offsetY: 4, initialBboxY: 10, comment: '' } };
  const json = JSON.stringify(map).replace(/&/g, '&amp;').replace(/"/g, '&quot;');
  return A + `<svg ${NS} data-anchor-map="${json}"><rect id="${id}" data-annotation="true" x="20" y="10" width="60" height="20" fill="none" stroke="red"/>${extra}</svg>-->`;
}

test('a document with rectangle, ellipse and a commented bubble is saved as it was opened, byte for byte', async () => {
  await page.evaluate(async (t) => { await loadFile(new File([t], 'annotated.md')); await render(true); }, FIXTURE);
  await settle(page, () => document.querySelectorAll('#annotation-svg-layer [data-annotation]').length === 3);
  const s = await layerState();
  assert.deepEqual(Object.values(s.map).map((e) => e.comment), ['', '', 'see --> here & "there" it\u00a0is']);
  assert.equal(await saved(), FIXTURE);
  assert.deepEqual(errors, []);
});

test('shapes the layout moves away and back are saved as they were opened', async () => {
  await page.evaluate(async (t) => { await loadFile(new File([t], 'annotated.md')); await render(true); }, FIXTURE);
  await settle(page, () => document.querySelectorAll('#annotation-svg-layer [data-annotation]').length === 3);
  const moved = await page.evaluate(() => {
    const spacer = document.createElement('div');
    spacer.style.height = '200px';
    DOM.preview.prepend(spacer);
    AnnotationLayer._updateAllAnchors();
    const shifted = Array.from(document.querySelectorAll('#annotation-svg-layer [data-annotation]'), (el) => el.getAttribute('transform'));
    spacer.remove();
    AnnotationLayer._updateAllAnchors();
    return shifted;
  });
  assert.ok(moved.every((t) => /^matrix\(1,0,0,1,0,2\d\d(\.\d+)?\)$/.test(t)), JSON.stringify(moved));
  assert.equal(await saved(), FIXTURE);
  assert.deepEqual(errors, []);
});

test('comments written by the serializer read back unchanged and never end the block early', async () => {
  const comments = ['-->', 'a & b', '"quoted" \'single\'', 'no\u00a0break', A + 'x-->', '<b>&amp;</b>', 'line\nbreak', '--!> end'];
  await openText(BODY + rectBlock('r1', 3));
  for (const comment of comments) {
    const got = await page.evaluate((c) => {
      AnnotationLayer._storeComment('r1', c);
      const drawing = AnnotationLayer.getSVGData();
      const blocks = AnnotationKit.trailingAnnotationBlocks('text' + AnnotationKit.annotationBlockText(drawing));
      AnnotationLayer.clearSilent();
      AnnotationLayer.loadSVGData(blocks[0].data);
      return { same: blocks[0].data === drawing, entities: drawing.match(/&\w+;/g).filter((e) => !['&amp;', '&quot;', '&lt;', '&gt;'].includes(e)),
        close: drawing.includes('-->'), back: AnnotationLayer._state.map.get('r1').comment };
    }, comment);
    assert.deepEqual(got, { same: true, entities: [], close: false, back: comment }, JSON.stringify(comment));
  }
});

test('a hostile annotation block runs nothing and its saved form holds none of it', async () => {
  const hostile = A + `<svg ${NS} xmlns:xlink="http://www.w3.org/1999/xlink" onload="window.__ran='root'">` +
    '<script>window.__ran="script"</script>' +
    '<rect id="h1" data-annotation="true" x="5" y="5" width="40" height="20" onload="window.__ran=\'rect\'" onclick="window.__ran=\'click\'" style="fill:url(http://127.0.0.1:9/x)"/>' +
    '<rect id="h3" data-annotation="true" x="5" y="30" width="9" height="9" style="fill:u\\72 l(http://127.0.0.1:9/y)"/>' +
    '<g data-annotation="true" id="h2"><foreignObject width="50" height="50"><img xmlns="http://www.w3.org/1999/xhtml" src="x" onerror="window.__ran=\'img\'"/></foreignObject>' +
    '<a href="javascript:window.__ran=\'link\'"><rect data-annotation="true" x="60" y="5" width="40" height="20"/></a>' +
    '<text data-annotation="true" x="5" y="60">&lt;b&gt;label&lt;/b&gt;</text>' +
    '<image data-annotation="true" href="javascript:window.__ran=\'image\'" xlink:href="javascript:1" width="9" height="9"/></g>' +
    '<animate data-annotation="true" attributeName="href" to="javascript:window.__ran=\'anim\'"/></svg>-->';
  await openText(BODY + hostile);
  await settle(page, () => !!document.getElementById('h1'));
  await page.mouse.click(30, 200);
  const got = await page.evaluate(() => {
    const layer = document.getElementById('annotation-svg-layer');
    const attrs = Array.from(layer.querySelectorAll('*'), (el) => Array.from(el.attributes, (a) => a.name)).flat();
    return { ran: window.__ran ?? null, tags: Array.from(new Set(Array.from(layer.querySelectorAll('*'), (el) => el.localName))).sort(),
      events: attrs.filter((n) => /^on/i.test(n)), links: attrs.filter((n) => /href/i.test(n)),
      text: layer.querySelector('text').textContent, saved: _attachAnnotationData(getEditorText()) };
  });
  assert.equal(got.ran, null);
  assert.deepEqual(got.tags, ['g', 'rect', 'text']);
  assert.deepEqual([got.events, got.links], [[], []]);
  assert.equal(got.text, '<b>label</b>', 'a label stays text');
  const block = got.saved.slice(got.saved.indexOf(A));
  for (const bad of ['script', 'onload', 'onclick', 'onerror=', 'foreignObject', 'javascript:', '127.0.0.1', '<image', '<animate']) {
    assert.ok(!block.includes(bad), bad + ' left in ' + block);
  }
});

test('a marker quoted in a code block or in the text is left alone; only the trailing block is the layer\'s', async () => {
  const quoted = '```html\n' + A + `<svg ${NS}><rect data-annotation="true" id="q1" width="5" height="5"/></svg>-->\n` + '```\n';
  const inline = 'Say ' + A + 'x--> in a line.\n';
  const doc = BODY + '\n' + quoted + '\n' + inline;
  await openText(doc);
  const shown = await page.evaluate(() => ({ code: document.querySelector('#preview pre')?.textContent.includes('ANNOTATION_DATA'),
    shapes: document.querySelectorAll('#annotation-svg-layer [data-annotation]').length }));
  assert.deepEqual(shown, { code: true, shapes: 0 });
  assert.equal(await saved(), doc);

  await openText(doc + rectBlock('r2', 3));
  await settle(page, () => !!document.getElementById('r2'));
  const after = await page.evaluate(() => { AnnotationLayer._notifyChange(); return getEditorText(); });
  assert.ok(after.startsWith(doc.trimEnd()), 'the user\'s text stays');
  assert.equal(after.split(A).length - 1, 3, 'the two quoted markers and one block');
  assert.ok((await saved()).startsWith(doc.trimEnd() + '\n' + A));
});

test('two blocks at the end are merged on load, the same id in both included, and written back as one', async () => {
  const second = rectBlock('r1', 5).replace('x="20"', 'x="200"');
  await openText(BODY + rectBlock('r1', 3) + '\n' + rectBlock('r3', 7) + '\n' + second);
  await settle(page, () => document.querySelectorAll('#annotation-svg-layer rect').length === 3);
  const kept = await page.evaluate(async () => {
    const first = Array.from(document.querySelectorAll('#annotation-svg-layer rect'));
    await render(true);
    return Array.from(document.querySelectorAll('#annotation-svg-layer rect')).every((r, i) => r === first[i]);
  });
  assert.ok(kept, 'a render of the same blocks does not rebuild the layer');
  await page.evaluate(() => AnnotationLayer._notifyChange());
  const s = await layerState();
  assert.equal(s.text.split(A).length - 1, 1);
  assert.equal(s.shapes.length, 3);
  assert.deepEqual(Object.values(s.map).map((e) => e.sourceLine).sort(), [3, 5, 7]);
  assert.ok(s.text.includes('x="200"') && s.text.includes('id="r3"'));
});

test('anchors stay on their paragraphs through a whole-text replacement and a line typed above', async () => {
  await openText(BODY + rectBlock('r1', 7));
  await settle(page, () => !!document.getElementById('r1'));
  await page.evaluate(() => AnnotationLayer.updateAnchors());
  const gap = await gapToBlock('r1', 7);

  await page.evaluate(async () => { setEditorText('Intro line.\n\n' + getEditorText()); await render(true); AnnotationLayer.updateAnchors(); });
  assert.equal((await layerState()).map.r1.sourceLine, 9);
  assert.equal(await gapToBlock('r1', 9), gap);

  await page.evaluate(() => {
    const view = Page.editorView();
    const line = view.state.doc.line(3); // "# Title"
    view.focus();
    view.dispatch({ selection: { anchor: line.to } });
  });
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Typed above.');
  await settle(page, () => document.querySelector('#preview [data-line="11"]')?.textContent.includes('Third'));
  await page.evaluate(() => AnnotationLayer.updateAnchors());
  assert.equal((await layerState()).map.r1.sourceLine, 11);
  assert.equal(await gapToBlock('r1', 11), gap);
});

test('a bubble stored without an anchor entry is anchored to its nearest paragraph and keeps a comment', async () => {
  const bubble = A + `<svg ${NS}><path data-annotation="true" data-tool-id="bubble" fill="none" d="M 20 10 L 120 10 L 120 40 L 20 40 Z"/></svg>-->`;
  await openText(BODY + bubble);
  await settle(page, () => !!document.querySelector('#annotation-svg-layer path'));
  await page.evaluate(() => AnnotationLayer.updateAnchors());
  const got = await page.evaluate(() => {
    const path = document.querySelector('#annotation-svg-layer path');
    const anchored = AnnotationLayer._state.map.has(path.id);
    const stored = AnnotationLayer._storeComment(path.id, 'kept');
    return { id: path.id, fill: path.getAttribute('fill'), anchored, stored, entry: AnnotationLayer._state.map.get(path.id) };
  });
  assert.match(got.id, /^anno-\d+-[0-9a-z]{5}$/);
  assert.equal(got.fill, 'rgba(255, 255, 255, 0.5)');
  assert.equal(got.anchored, true, 'anchored on load, before any comment');
  assert.equal(got.stored, true);
  assert.deepEqual([got.entry.sourceLine, got.entry.paragraphText, got.entry.comment], [1, 'Title', 'kept']);
});

test('a shape moved with the mouse under the layer\'s edit record is written back as one undo step', async () => {
  await openText(BODY + rectBlock('r1', 3));
  await settle(page, () => !!document.getElementById('r1'));
  const before = await page.evaluate(() => {
    AnnotationLayer.updateAnchors();
    window.currentEditingSVG = AnnotationLayer._createEditRecord();
    AnnotationLayer.layer.classList.add('annotation-layer--active');
    makeInteractive(document.getElementById('r1'));
    const r = document.getElementById('r1').getBoundingClientRect();
    return { text: getEditorText(), x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.mouse.move(before.x, before.y);
  await page.mouse.down();
  for (let i = 1; i <= 5; i++) await page.mouse.move(before.x + 10 * i, before.y + 16 * i);
  await page.mouse.up();
  await settle(page, (t) => getEditorText() !== t, before.text);
  const moved = await page.evaluate(() => {
    const text = getEditorText();
    window.currentEditingSVG = null;
    AnnotationLayer.layer.classList.remove('annotation-layer--active');
    return text;
  });
  assert.notEqual(moved, before.text);
  assert.equal(moved.slice(0, moved.indexOf(A)), before.text.slice(0, before.text.indexOf(A)), 'only the block changed');
  assert.equal(moved.split(A).length - 1, 1);
  assert.doesNotMatch(moved, /<rect id="r1"[^>]* x="20"/, 'the move is in the block');

  await page.evaluate(() => execUndo());
  assert.equal(await page.evaluate(() => getEditorText()), before.text);
  const place = () => page.evaluate(() => { const r = document.getElementById('r1'); return [r.getAttribute('x'), r.getAttribute('transform')]; });
  await settle(page, () => document.getElementById('r1').getAttribute('x') === '20');
  const undone = await place();
  assert.equal(undone[0], '20', 'the layer reloads the block as it was');
  await page.evaluate(() => execRedo());
  assert.equal(await page.evaluate(() => getEditorText()), moved);
  await settle(page, (p) => document.getElementById('r1').getAttribute('x') !== p, undone[0]);
  assert.notDeepEqual(await place(), undone);
});

test('over a preview scaled down to a narrow pane the layer is scaled with it and shapes keep to their blocks', async () => {
  await openText(BODY + rectBlock('r1', 5));
  await settle(page, () => !!document.getElementById('r1'));
  await page.evaluate(() => AnnotationLayer.updateAnchors());
  const wide = await gapToBlock('r1', 5);
  await page.setViewportSize({ width: 700, height: 800 });
  try {
    await settle(page, () => Page.previewScale() < 0.9);
    await page.evaluate(() => { AnnotationLayer._syncLayerSize(); AnnotationLayer.updateAnchors(); });
    const got = await page.evaluate(() => {
      const r = document.getElementById('r1').getBoundingClientRect();
      const p = document.querySelector('#preview [data-line="5"]').getBoundingClientRect();
      return { scale: Page.previewScale(), gap: r.top - p.top, width: r.width, left: r.left - document.getElementById('preview').getBoundingClientRect().left };
    });
    assert.ok(Math.abs(got.gap - wide * got.scale) < 1.5, JSON.stringify({ wide, ...got }));
    assert.ok(Math.abs(got.width - 60 * got.scale) < 1, 'drawn at the preview\'s scale');
    assert.ok(Math.abs(got.left - 20 * got.scale) < 1.5, JSON.stringify(got));
  } finally {
    await page.setViewportSize({ width: 1200, height: 800 });
  }
  assert.deepEqual(errors, [], 'no page errors through the whole file');
});
