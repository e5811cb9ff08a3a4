// Opens the rendering fixture page (tests/web/fixtures/render.html) over the
// shared static server: the rendering libraries, the page's first scripts
// (state, helpers, translation) with the element cache bound, and the
// rendering scripts, all from the page's manifest, nothing else.
// `setText(page, text)` puts a text where the renderer reads it.
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { scripts, scriptTags } from '../page_manifest.mjs';

const FIXTURE = fileURLToPath(new URL('./fixtures/render.html', import.meta.url));

// The renderer judges a diagram's kind by the diagram editors' one rule, and a
// drawing's animation style by the animation format's.
export const RENDER_SCRIPTS = scripts('render-libraries', 'base', 'render', 'js/diagram/mermaid_kind.js',
  'js/svg/svg_animation_format.js', 'js/svg/svg_animation_keyframes.js', 'js/svg/svg_animation_rules.js');

function fixtureScripts() {
  const first = scripts('render-libraries', 'base');
  return [scriptTags(first), '<script>bindGlobalDOMElements();</script>',
    scriptTags(RENDER_SCRIPTS.filter((s) => !first.includes(s)))].join('\n');
}

export async function openRenderPage(b, { initScript, viewport } = {}) {
  const context = await b.browser.newContext({ viewport: viewport || { width: 1000, height: 800 } });
  // Loading every library may take long on a small, busy machine.
  context.setDefaultNavigationTimeout(120000);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const html = (await readFile(FIXTURE, 'utf8')).replace('<!--SCRIPTS-->', () => fixtureScripts());
  await context.route('**/__render_fixture.html', (route) => route.fulfill({ contentType: 'text/html', body: html }));
  if (initScript) await page.addInitScript(initScript);
  await page.goto(b.url + '__render_fixture.html', { waitUntil: 'load' });
  return { page, context, errors };
}

// Sets the source text and runs one render; resolves when it is done.
export function renderText(page, text, force = false) {
  return page.evaluate(async ([t, f]) => { AppState.text = t; await render(f); }, [text, force]);
}
