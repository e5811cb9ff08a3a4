// The application page loads on the browser road without errors.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted } from './harness.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

test('index.html loads without console or page errors', async () => {
  const { page, errors, context } = await b.openPage();
  await untilStarted(page);
  assert.deepEqual(errors, []);
  assert.match(await page.title(), /Orvane/);
  await context.close();
});
