// The real host under Xvfb: F10, pressed as a real key, presents the document
// as slides with the host's window in full screen; real keys step through the
// slides (a step-mode drawing first takes its steps) and Escape ends the
// presentation and the full screen, the window back at its own size.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { startHost, until } from './webdriver.mjs';

const DRAWING = [
  '```svg',
  '<svg xmlns="http://www.w3.org/2000/svg" width="300" height="60" viewBox="0 0 300 60" data-anim-sequence-mode="step" data-anim-sequence=\'["s1","s2"]\'>',
  '<style id="svg-animations">@keyframes fadeIn { from { opacity: 0 } to { opacity: 1 } }</style>',
  '<g class="anim-wrapper-fade" data-anim-name="fadeIn" data-anim-dur="0.5"><rect id="s1" width="50" height="50"/></g>',
  '<g class="anim-wrapper-fade" data-anim-name="fadeIn" data-anim-dur="0.5"><rect id="s2" x="60" width="50" height="50"/></g>',
  '</svg>',
  '```',
].join('\n');
const DOC = '# Slides\n\n' + DRAWING + '\n\n' + Array.from({ length: 30 }, (_, i) => 'para ' + i).join('\n\n');

let host;
before(async () => {
  host = await startHost();
  await host.untilStarted();
  await host.execute(`AppState.viewMode = 'split'; applyViewMode();
    setEditorText(arguments[0]); return render(true);`, [DOC]);
});
after(async () => { await host?.close(); });

const keys = (...names) => {
  execFileSync('xdotool', ['windowfocus', '--sync', host.windowId()]);
  for (const name of names) execFileSync('xdotool', ['key', name]);
};

const state = () => host.execute(`
  const w = window.__HOST__.window.getCurrentWindow();
  return w.isFullscreen().then((fs) => ({ fs, size: [innerWidth, innerHeight], active: SlideManager.isActive,
    info: SlideManager.pageInfo ? SlideManager.pageInfo.textContent : '',
    step: (document.querySelector('#slideshow-content svg[data-anim-sequence-mode="step"]') || { getAttribute: () => null })
      .getAttribute('data-current-step-index') }));`);

const geometry = () => execFileSync('xdotool', ['getwindowgeometry', host.windowId()]).toString();

test('F10 presents in the host window\'s full screen, real keys step through, Escape ends both', async () => {
  keys('F10');
  await until(async () => { const s = await state(); return s.active && s.fs && s.size[0] === 1280; }, 'slides in full screen');
  assert.match(geometry(), /Geometry: 1280x800/);
  const total = await host.execute('return SlideManager.slides.length');
  assert.ok(total >= 2, `${total} slides`);
  assert.deepEqual([(await state()).info, (await state()).step], [`1 / ${total}`, '0']);
  for (const [key, info, step] of [['space', 1, '1'], ['Right', 1, '2'], ['space', 2, null], ['Left', 1, '0'], ['Right', 1, '1']]) {
    keys(key);
    await until(async () => { const s = await state(); return s.info === `${info} / ${total}` && s.step === step; }, `${key}: slide ${info}, step ${step}`);
  }
  keys('Escape');
  await until(async () => { const s = await state(); return !s.active && !s.fs && s.size[0] === 1200; }, 'the window back from full screen');
  assert.match(geometry(), /Geometry: 1200x800/);
});
