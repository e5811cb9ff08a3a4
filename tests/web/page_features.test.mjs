// Start-up initialises the feature objects of the page in order, however a
// feature script declares its object: as a `const` of the shared global scope
// or as a property of window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

// Top-level declarations, as a feature script of the page would write them
// (the preview's focus object, the formula editor and the collaboration
// interface are on the page already: their own inits are watched).
const FEATURES = `
window.__inits = [];
for (const name of ['PreviewInlineEdit', 'MathInlineEditor']) {
  const feature = Features.get(name);
  const pageOwnInit = feature.init;
  feature.init = function () { window.__inits.push(name); return pageOwnInit.apply(this, arguments); };
}
// The page's own layer is a window property; taken away, the declaration below is the one found.
delete window.AnnotationLayer;
let AnnotationLayer = { init() { window.__inits.push('AnnotationLayer'); } };
window.CollabManager = { init() { window.__inits.push('CollabManager'); }, isActive: () => false };
{
  const ui = Features.get('CollabUI');
  const pageOwnBind = ui.bindEvents;
  ui.bindEvents = function () { window.__inits.push('CollabUI'); return pageOwnBind.apply(this, arguments); };
}
`;

// The page with the declarations as an inline script of its own, right before
// the start-up script.
function openWithFeatures() {
  return b.openPage({
    setup: (context) => context.route('**/index.html', async (route) => {
      const response = await route.fetch();
      const html = (await response.text()).replace('<script src="js/app.js">', '<script>' + FEATURES + '</script>\n<script src="js/app.js">');
      await route.fulfill({ response, body: html });
    }),
  });
}

test('start-up initialises const-declared and window feature objects in order', async () => {
  const { page, context, errors } = await openWithFeatures();
  try {
    await page.waitForFunction(() => window._startupPromise);
    await page.evaluate(() => window._startupPromise);
    assert.deepEqual(await page.evaluate(() => window.__inits),
      ['PreviewInlineEdit', 'MathInlineEditor', 'AnnotationLayer', 'CollabManager', 'CollabUI']);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
