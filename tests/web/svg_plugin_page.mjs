// A small canvas page for the drag, selection-box and resize gestures and the
// constant-size handles: the page's first scripts, svg.js, the gesture
// plug-ins and the handle scaling, with the page's style sheet, and one
// `svg#canvas` (viewBox 0 0 400 300) at the page's top-left corner, drawn at
// `zoom` percent.
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { scripts, scriptTags } from '../page_manifest.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const SVGJS = 'lib/svgjs/svg.min.js';
const SVGJS_PACKAGE = join(ROOT, 'node_modules/@svgdotjs/svg.js/dist/svg.min.js');

export const PLUGIN_SCRIPTS = ['js/svg/plugins/svg_draggable.js', 'js/svg/plugins/svg_select.js',
  'js/svg/plugins/svg_resize.js'];

function pageHtml(extra) {
  const own = scriptTags(scripts('base', ...PLUGIN_SCRIPTS, 'js/svg/svg_handle_scaling.js', ...extra), { base: '' });
  return `<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="stylesheet" href="css/style.css">
<style>body{margin:0} #wrap{position:absolute;left:0;top:0}</style></head><body>
<div id="wrap"><svg id="canvas" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 300" width="400" height="300"></svg></div>
<script src="${SVGJS}"></script>
${own}
</body></html>`;
}

// Opens the canvas page; `window.canvas` is the svg.js instance of the canvas.
export async function openCanvasPage(b, { extra = [] } = {}) {
  const context = await b.browser.newContext({ viewport: { width: 1000, height: 800 } });
  context.setDefaultTimeout(90000);
  context.setDefaultNavigationTimeout(90000);
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  const url = b.url + '__canvas.html';
  await page.route(url, (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body: pageHtml(extra) }));
  // svg.js comes from the build's copy; before the build copies it, from the package.
  if (!existsSync(join(ROOT, 'src', SVGJS))) {
    await page.route(b.url + SVGJS, (route) => route.fulfill({ path: SVGJS_PACKAGE, contentType: 'text/javascript' }));
  }
  await page.goto(url, { waitUntil: 'load' });
  await page.evaluate(() => { window.canvas = SVG('#canvas'); });
  return { page, context, errors };
}

// Draws the canvas at `zoom` percent (its rendered width over its viewBox width).
export function setZoom(page, zoom) {
  return page.evaluate((z) => {
    const svg = document.getElementById('canvas');
    svg.setAttribute('width', String(400 * z / 100));
    svg.setAttribute('height', String(300 * z / 100));
  }, zoom);
}
