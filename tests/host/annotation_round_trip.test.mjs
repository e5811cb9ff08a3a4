// The real host: a document opened from the command line is annotated with
// real pointer input (the annotation button, a rectangle and a speech bubble
// dragged over the preview), saved, and the host started again on the file:
// the annotations are back in their places beside their paragraphs, the
// bubble with its status icons.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until, pointerOf } from './webdriver.mjs';

const DOC = '# Review\n\nThe first paragraph of the review.\n\nThe second paragraph, with a few more words in it.\n\nThe last one.\n';
const A = '<!-- ANNOTATION_DATA:';

// Each annotation's offset from the paragraph it is anchored to, on screen, and the paragraph's line.
const PLACES = `
  const layer = document.getElementById('annotation-svg-layer');
  return Array.from(layer.children).filter((el) => el.getAttribute('data-annotation') === 'true' && !el.classList.contains('svg-interaction-hitarea'))
    .map((el) => {
      const entry = AnnotationLayer._state.map.get(el.id);
      const block = document.querySelector('#preview [data-line="' + entry.sourceLine + '"]');
      const r = el.getBoundingClientRect();
      const b = block.getBoundingClientRect();
      return { id: el.id, tag: el.localName, line: entry.sourceLine, dx: Math.round(r.left - b.left), dy: Math.round(r.top - b.top),
        w: Math.round(r.width), h: Math.round(r.height), icons: !!document.getElementById('status-icons-' + el.id) };
    });`;

test('annotations drawn with the real pointer are saved in the file and come back in their places after a restart', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-annotation-'));
  const file = path.join(dir, 'review.md');
  fs.writeFileSync(file, DOC);
  const start = async () => {
    const host = await startHost({ args: [file], env: { ORVANE_TEST_FILE_ROOT: dir } });
    await host.untilStarted();
    await host.execute('AppState.viewMode = "preview-only"; applyViewMode(); return true;');
    await until(() => host.execute('return getEditorText().startsWith(arguments[0]) && !!document.querySelector("#preview [data-line=\\"5\\"]")',
      [DOC]), 'the document', 30000);
    return host;
  };
  let host = await start();
  try {
    const { click, drag } = pointerOf(host);
    const centre = (selector) => host.execute(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];`, [selector]);
    const corner = (line) => host.execute(`const r = document.querySelector('#preview [data-line="' + arguments[0] + '"]').getBoundingClientRect();
      return [r.left, r.top];`, [line]);

    await click(await centre('#btn-annotation'));
    await until(() => host.execute('return AnnotationLayer._state.active && !!currentEditingSVG && currentEditingSVG._isAnnotationLayerMock'),
      'annotation mode');
    const [x3, y3] = await corner(3);
    await host.execute('AnnotationLayer.setTool("rect"); return true;');
    await drag([x3 + 30, y3 - 4], [x3 + 190, y3 + 30]);
    await until(() => host.execute('return getEditorText().includes("<rect")'), 'the rectangle written back');
    const [x5, y5] = await corner(5);
    await host.execute('AnnotationLayer.setTool("bubble"); return true;');
    await drag([x5 + 260, y5 - 10], [x5 + 420, y5 + 40]);
    await until(() => host.execute('return getEditorText().includes("data-tool-id=\\"bubble\\"")'), 'the bubble written back');
    const drawn = await host.execute(PLACES);
    assert.deepEqual(drawn.map((s) => [s.tag, s.line, s.icons]), [['rect', 3, false], ['path', 5, true]]);
    assert.ok(drawn[0].w > 100 && drawn[1].w > 100, JSON.stringify(drawn));

    await host.execute('return (async () => { await saveFile(); return true; })()');
    const saved = fs.readFileSync(file, 'utf8');
    assert.ok(saved.startsWith(DOC.trimEnd() + '\n' + A), 'the text and then the block');
    assert.equal(saved.split(A).length - 1, 1);
    await host.close();

    host = await start();
    await until(() => host.execute('return document.querySelectorAll("#annotation-svg-layer > [data-annotation]").length === 2'),
      'the annotations loaded', 30000);
    await host.execute('AnnotationLayer.updateAnchors(); return true;');
    const back = await host.execute(PLACES);
    assert.deepEqual(back, drawn, 'each annotation beside its paragraph as it was drawn');
    assert.equal(await host.execute('return getEditorText()'), saved);
  } finally {
    await host.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
