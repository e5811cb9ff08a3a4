// Shared set-up of the source editor benchmarks: the editor test page (real
// bundle, globals.js and the editor's core) in headless Chromium, a generator of
// Markdown documents of a given line count run inside the page, and the
// figures printed at the end.
import { startBrowser } from '../tests/web/harness.mjs';
import { openEditorFixture } from '../tests/web/editor_fixture.mjs';

export { startBrowser, openEditorFixture };

// Installed into the page: window.__makeDoc(lines) gives a mixed Markdown text.
export function installDocumentMaker() {
  const LINES = [
    (i) => '## Section ' + i,
    () => '',
    (i) => 'Paragraph ' + i + ' with **bold**, *italic*, `code` and a [link](https://example.invalid/' + i + ').',
    (i) => '- list item ' + i + ' in a bulleted list',
    (i) => '1. numbered item ' + i,
    () => '> a quoted line of text that runs on for a while',
    (i) => '| cell ' + i + ' | cell | cell |',
    () => 'Plain words of an ordinary line without any markup in it at all.',
  ];
  window.__makeDoc = (lines) => {
    const out = new Array(lines);
    for (let i = 0; i < lines; i++) out[i] = LINES[i % LINES.length](i);
    return out.join('\n');
  };
  // A document of about `bytes` UTF-16 code units (ASCII: bytes).
  window.__makeDocOfSize = (bytes) => {
    let lines = 1000;
    let text = window.__makeDoc(lines);
    lines = Math.ceil(lines * bytes / text.length);
    text = window.__makeDoc(lines);
    return text.length > bytes ? text.slice(0, bytes) : text;
  };
  // Resolves just after the next frame has been produced.
  window.__afterNextFrame = () => new Promise((ok) => requestAnimationFrame(() => {
    const ch = new MessageChannel();
    ch.port1.onmessage = () => ok(performance.now());
    ch.port2.postMessage(0);
  }));
}

export function stats(samples) {
  const s = [...samples].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * (s.length - 1) + 0.5))];
  return { n: s.length, median: at(0.5), p95: at(0.95) };
}

export const ms = (v) => v.toFixed(2) + ' ms';
