// The start-up benchmarks' baseline page: the source-editor component alone
// (the editor bundle, one editor view with the same base extensions the
// application's editor starts with) holding the application's sample
// document. Once the view's first frame is shown it sets its title to
// "shown" and `window.__shownAt` (ms since navigation start); the bare window
// (bench/host/bare_webview.c) watches the title.
// `bareEditorHtml(libBase)`: the page's markup, the bundle loaded from `libBase`.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT } from '../tests/host/webdriver.mjs';

// The sample document, as the page's own script holds it.
export function sampleDocument() {
  const src = readFileSync(join(ROOT, 'src', 'js', 'editor', 'default_content.js'), 'utf8');
  const m = /const DEFAULT_CONTENT = `([\s\S]*?)`;/.exec(src);
  if (!m) throw new Error('the sample document was not found in default_content.js');
  return (0, eval)('`' + m[1] + '`');
}

// An in-page function: resolves after the next frame has been produced.
export const AFTER_FRAME = 'new Promise((ok) => requestAnimationFrame(() => { const ch = new MessageChannel(); ch.port1.onmessage = () => ok(); ch.port2.postMessage(0); }))';

export function bareEditorHtml(libBase) {
  const doc = JSON.stringify(sampleDocument()).replace(/</g, '\\u003c');
  return `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>bare editor</title>
<style>html, body { margin: 0; height: 100%; } #editor { height: 100%; }</style>
<script src="${libBase}core.bundle.js"></script>
</head><body><div id="editor"></div>
<script>
const cm = window.CM6;
window.__view = new cm.EditorView({
  state: cm.EditorState.create({ doc: ${doc}, extensions: [cm.basicSetup, cm.history(),
    cm.markdown({ base: cm.markdownLanguage }), cm.EditorView.lineWrapping,
    cm.EditorView.theme({ '&': { height: '100%' } })] }),
  parent: document.getElementById('editor'),
});
window.__view.focus();
${AFTER_FRAME}.then(() => { window.__shownAt = performance.now(); document.title = 'shown'; });
</script></body></html>
`;
}
