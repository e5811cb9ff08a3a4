// The splitter, the side panels' edges and the movable dialogs in Chromium:
// the split held to 20..80 % and stored in both settings records (kept over a
// full render and a reload), panel widths held to 150..600 px with the right
// panels growing leftwards, and a dialog moved by its header but not by a
// button in it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted } from './harness.mjs';

let b;
let opened;
before(async () => {
  b = await startBrowser();
  opened = await b.openPage();
  await untilStarted(opened.page);
});
after(async () => { await b?.close(); });

// Presses `selector` at x, moves by each of `moves` (from the press), releases.
function dragX(page, selector, moves) {
  return page.evaluate(([sel, steps]) => {
    const el = document.querySelector(sel);
    const r = el.getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y = r.top + Math.min(r.height / 2, 10);
    const fire = (target, type, dx) => target.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0, clientX: x + dx, clientY: y }));
    fire(el, 'mousedown', 0);
    for (const dx of steps) fire(document, 'mousemove', dx);
    fire(document, 'mouseup', steps[steps.length - 1] || 0);
  }, [selector, moves]);
}

function showSplit(page) {
  return page.evaluate(() => {
    const main = document.querySelector('main.split');
    main.classList.remove('editor-only', 'preview-only');
  });
}

const splitState = (page) => page.evaluate(() => {
  const main = document.querySelector('main.split').getBoundingClientRect().width;
  const pane = document.getElementById('editor-pane');
  return {
    share: Math.round((pane.getBoundingClientRect().width / main) * 100),
    config: AppState.config.splitRatio, base: AppState.baseConfig.splitRatio,
    stored: JSON.parse(localStorage.getItem('orvane_config')).splitRatio,
    resizing: document.getElementById('resize-bar').classList.contains('resizing'), cursor: document.body.style.cursor,
  };
});

test('the splitter holds the source pane between 20 and 80 % and stores the ratio', async () => {
  const { page } = opened;
  await showSplit(page);
  await dragX(page, '#resize-bar', [100, 5000]);
  assert.deepEqual(await splitState(page), { share: 80, config: 80, base: 80, stored: 80, resizing: false, cursor: '' });
  await dragX(page, '#resize-bar', [-5000]);
  assert.deepEqual(await splitState(page), { share: 20, config: 20, base: 20, stored: 20, resizing: false, cursor: '' });
  const width = await page.evaluate(() => document.querySelector('main.split').getBoundingClientRect().width);
  await dragX(page, '#resize-bar', [Math.round(width * 0.17)]);
  assert.equal((await splitState(page)).config, 37);
  // A full render rebuilds the working settings from the saved ones: the ratio stays.
  await page.evaluate(async () => { setEditorText('# After'); await render(true); });
  assert.equal(await page.evaluate(() => AppState.config.splitRatio), 37);
});

test('the split ratio survives a reload; a stored 85 is shown as 80 and written back', async () => {
  const { page } = opened;
  const hasApply = await page.evaluate(() => Features.has('applySplitRatio'));
  await page.reload();
  await untilStarted(page);
  await showSplit(page);
  const after = await splitState(page);
  assert.equal(after.config, 37);
  if (!hasApply) return; // the pane's width follows once the settings' apply step is on the page
  assert.equal(after.share, 37);
  await page.evaluate(() => { AppState.config.splitRatio = 85; applySplitRatio(); });
  assert.deepEqual([(await splitState(page)).share, await page.evaluate(() => AppState.config.splitRatio)], [80, 80]);
});

test('side panels: the left one grows rightwards, the right ones leftwards, within 150..600 px', async () => {
  const { page } = opened;
  const widths = async (moves) => {
    await page.evaluate(() => {
      for (const id of ['outline-panel', 'svg-list-panel']) {
        const p = document.getElementById(id);
        p.classList.add('visible');
        p.style.width = '300px';
      }
      AppState.config.sidebarOutlineWidth = AppState.baseConfig.sidebarOutlineWidth = 300;
      AppState.config.sidebarSvgListWidth = AppState.baseConfig.sidebarSvgListWidth = 300;
    });
    await dragX(page, '#outline-panel .outline-resize-handle', moves);
    await dragX(page, '#svg-list-panel .outline-resize-handle', moves);
    return page.evaluate(() => {
      const stored = JSON.parse(localStorage.getItem('orvane_config'));
      return [AppState.config.sidebarOutlineWidth, AppState.baseConfig.sidebarSvgListWidth,
        stored.sidebarOutlineWidth, stored.sidebarSvgListWidth, document.body.style.cursor];
    });
  };
  assert.deepEqual(await widths([-50]), [250, 350, 250, 350, '']);
  assert.deepEqual(await widths([-400]), [150, 600, 150, 600, '']);
  assert.deepEqual(await widths([20, 400]), [600, 150, 600, 150, '']);
  await page.evaluate(() => {
    for (const id of ['outline-panel', 'svg-list-panel']) {
      const p = document.getElementById(id);
      p.classList.remove('visible');
      p.style.width = '';
    }
  });
});

test('a dialog moves by its header, not by a button in the header', async () => {
  const { page } = opened;
  const moved = await page.evaluate(() => {
    const box = document.createElement('div');
    box.style.cssText = 'position: fixed; top: 100px; left: 100px; width: 200px; height: 100px; margin: 10px; transform: translate(1px, 1px);';
    box.innerHTML = '<div class="head">Title <button type="button">x</button></div>';
    document.body.appendChild(box);
    const head = box.querySelector('.head');
    makeElementDraggable(box, head);
    const fire = (target, type, x, y) => target.dispatchEvent(new MouseEvent(type, { bubbles: true, clientX: x, clientY: y }));
    fire(box.querySelector('button'), 'mousedown', 0, 0);
    fire(document, 'mousemove', 30, 30);
    fire(document, 'mouseup', 30, 30);
    const untouched = [box.style.top, box.style.margin];
    fire(head, 'mousedown', 50, 50);
    fire(document, 'mousemove', 60, 45);
    fire(document, 'mousemove', 80, 40);
    fire(document, 'mouseup', 80, 40);
    fire(document, 'mousemove', 200, 200);
    const out = { untouched, top: box.style.top, left: box.style.left, margin: box.style.margin,
      transform: box.style.transform, slots: [document.onmousemove, document.onmouseup] };
    box.remove();
    return out;
  });
  assert.deepEqual(moved, { untouched: ['100px', '10px'], top: '90px', left: '130px', margin: '0px', transform: 'none', slots: [null, null] });
});
