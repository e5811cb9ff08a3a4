// The colour picker in the host's web engine, driven with the real pointer:
// a popup opened on the settings button of the application page picks the
// segments a press dragged across the wheel passes, shows the picked colour
// in its field, moves by a press outside its controls and hides its
// eyedropper button where the engine has no eyedropper.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, until } from './webdriver.mjs';

let host;
before(async () => {
  host = await startHost();
  await host.untilStarted();
});
after(async () => { await host?.close(); });

// Pointer actions in viewport coordinates: [['move', x, y], ['down'], ['up'], ...].
function pointer(steps) {
  const actions = steps.map(([kind, x, y]) => (kind === 'move'
    ? { type: 'pointerMove', duration: 30, origin: 'viewport', x: Math.round(x), y: Math.round(y) }
    : { type: kind === 'down' ? 'pointerDown' : 'pointerUp', button: 0 }));
  return host.raw('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] });
}

test('a popup picker on a page element follows the pointer on its wheel', async () => {
  const opened = await host.execute(`
    window.hostReports = [];
    window.hostPicker = new (Features.get('ColorPickerUI'))({ isPopup: true, color: '#3B82F6',
      onChange: (c) => hostReports.push(c.toHexString(true)) });
    hostPicker.show(document.getElementById('btn-config'));
    const r = hostPicker.dom.wheel.getBoundingClientRect();
    const b = document.getElementById('btn-config').getBoundingClientRect();
    const w = hostPicker.wrapper.getBoundingClientRect();
    return { cx: r.left + r.width / 2, cy: r.top + r.height / 2, unit: r.width / 240, trigger: [b.left, b.bottom],
      box: [w.left, w.top, w.right, w.bottom], view: [innerWidth, innerHeight],
      eyeHidden: hostPicker.dom.eyeDropper.hidden, hasEyeDropper: typeof EyeDropper === 'function' };`);
  assert.equal(opened.eyeHidden, !opened.hasEyeDropper, 'the eyedropper button is shown only where the engine has one');
  const [left, top, right, bottom] = opened.box;
  assert.ok(left >= 0 && top >= 0 && right <= opened.view[0] && bottom <= opened.view[1], `inside the window: ${opened.box}`);
  const { cx, cy, unit } = opened;
  // Press on the outer ring just right of twelve o'clock (red), drag clockwise
  // to just below three o'clock (hue 90), release.
  const path = [['move', cx + 5 * unit, cy - 100 * unit], ['down']];
  for (let i = 1; i <= 8; i++) {
    const angle = (i / 8) * (Math.PI / 2 + 0.05);
    path.push(['move', cx + 100 * unit * Math.sin(angle), cy - 100 * unit * Math.cos(angle)]);
  }
  path.push(['up']);
  await pointer(path);
  const reports = await until(() => host.execute(`return hostReports.length > 2 && hostReports.at(-1) === '#80FF00' ? hostReports : null`),
    'the picks of the drag', 10000);
  assert.equal(reports[0], '#3B82F6', 'the first notification is the initial colour');
  assert.equal(reports[1], '#FF0000', 'the press picks red');
  assert.equal(new Set(reports).size, reports.length, 'each segment once');
  assert.equal(await host.execute('return hostPicker.dom.hexInput.value'), '#80FF00');
  // A press on the popup's padding moves it.
  const before = await host.execute('const r = hostPicker.wrapper.getBoundingClientRect(); return [r.left, r.top];');
  await pointer([['move', before[0] + 6, before[1] + 6], ['down'], ['move', before[0] + 46, before[1] + 26], ['up']]);
  const moved = await until(() => host.execute(`const r = hostPicker.wrapper.getBoundingClientRect();
    return Math.abs(r.left - ${before[0]}) > 1 ? [r.left, r.top] : null;`), 'the popup moving', 10000);
  assert.deepEqual([Math.round(moved[0] - before[0]), Math.round(moved[1] - before[1])], [40, 20]);
  await host.execute('hostPicker.destroy(); return true;');
});
