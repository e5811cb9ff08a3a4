// Opens the rendering fixture page (tests/web/fixtures/render.html) over the
// shared static server: the libraries, the page state (the real state script
// when present, else a stand-in) and the rendering scripts, nothing else.
// `setText(page, text)` puts a text where the renderer reads it.
import { readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const FIXTURE = fileURLToPath(new URL('./fixtures/render.html', import.meta.url));
const GLOBALS = fileURLToPath(new URL('../../src/js/globals.js', import.meta.url));

export async function openRenderPage(b, { initScript, viewport } = {}) {
  const context = await b.browser.newContext({ viewport: viewport || { width: 1000, height: 800 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  let html = await readFile(FIXTURE, 'utf8');
  if (existsSync(GLOBALS)) html = html.replace('<!--GLOBALS-->', '<script src="/js/globals.js"></script><script src="/js/i18n.js"></script>');
  await context.route('**/__render_fixture.html', (route) => route.fulfill({ contentType: 'text/html', body: html }));
  if (initScript) await page.addInitScript(initScript);
  await page.goto(b.url + '__render_fixture.html', { waitUntil: 'load' });
  return { page, context, errors };
}

// Sets the source text and runs one render; resolves when it is done.
export function renderText(page, text, force = false) {
  return page.evaluate(async ([t, f]) => { AppState.text = t; await render(f); }, [text, force]);
}
