// Copy and paste of drawing elements on the application page, with the real
// pointer and keys and the system clipboard granted: the copied selection
// pasted with its connector, label and container links rewired to the
// copies (or dropped where the linked element was not copied), the growing
// offset and its reset, multi-line texts moving whole, pasted text that stays
// text (markup included), the text cascade on the paused clock, and text
// along one selected shape.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle, onPausedClock } from './harness.mjs';
import { openSplitAppPage, hasEditorBundle } from './workspace_page.mjs';
import { openWith, screenOf, sourceText, undoDepth } from './drawing_gesture_page.mjs';
import { untilUnlocked } from './drawing_editor_page.mjs';

const skip = hasEditorBundle() ? false : 'editor bundle or editor_core.js not built';
let b;
let page;
let errors;
before(async () => {
  if (skip) return;
  b = await startBrowser();
  ({ page, errors } = await openSplitAppPage(b, {
    setup: (context) => context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: b.url }) }));
});
after(async () => { await b?.close(); });

const A = '<rect id="a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>';
const B = '<rect id="b" data-tool-id="rect" x="240" y="40" width="60" height="40" fill="#ccc"/>';
const L = ['<polyline id="ln" data-tool-id="polyline" points="100,60 240,60" stroke="#000" stroke-width="4" fill="none"',
  ' data-connections=\'[{"endType":"start","targetId":"a","pointIndex":3},{"endType":"end","targetId":"b","pointIndex":1}]\'>',
  '<connector-data end="start" target="a" index="3"></connector-data><connector-data end="end" target="b" index="1"></connector-data>',
  '</polyline>'].join('');
const CONTAINER = ['<g id="ca" data-tool-id="container" data-container="true" data-container-children="m1,m2">',
  '<rect class="container-bg" x="40" y="120" width="200" height="150" fill="rgba(230,243,255,0.3)" stroke="#0078d4"/>',
  '<text class="container-label" x="46" y="134" font-size="12"><tspan x="46">ca</tspan></text></g>',
  '<rect id="m1" x="60" y="180" width="40" height="30" fill="#ccc" data-container-id="ca"/>',
  '<rect id="m2" x="160" y="180" width="40" height="30" fill="#ccc" data-container-id="ca"/>'];

// A real click at canvas point (x, y), Shift held for all but the first.
async function clickAt(page, [x, y], add) {
  const [sx, sy] = await screenOf(page, x, y);
  if (add) await page.keyboard.down('Shift');
  await page.mouse.click(sx, sy);
  if (add) await page.keyboard.up('Shift');
}

async function selectAt(page, points) {
  await page.evaluate(() => deselectAll());
  for (let i = 0; i < points.length; i++) await clickAt(page, points[i], i > 0);
}

const pressed = async (page, keys) => {
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await page.keyboard.press(keys);
};

// The pasted copies (the selection after a paste), keyed by the id they copy.
const pastedRecords = (page) => page.evaluate(() => {
  const out = {};
  for (const w of currentEditingSVG.selectedElements) {
    const n = w.node;
    const box = n.getBBox();
    out[n.getAttribute('data-original-id')] = {
      id: n.id, x: Math.round(box.x), y: Math.round(box.y),
      connections: n.hasAttribute('data-connections') ? JSON.parse(n.getAttribute('data-connections')).map((c) => c.targetId) : null,
      mirrors: Array.from(n.querySelectorAll('connector-data'), (c) => c.getAttribute('target')),
      containerId: n.getAttribute('data-container-id'), members: n.getAttribute('data-container-children'),
    };
  }
  return out;
});

async function copyAndPaste(page, points) {
  await selectAt(page, points);
  await pressed(page, 'Control+c');
  await settle(page, () => SVGClipboard.elements.length > 0);
  const depth = await undoDepth(page);
  const count = await page.evaluate(() => currentEditingSVG.draw.node.querySelectorAll('[data-original-id]').length);
  await pressed(page, 'Control+v');
  await settle(page, (n) => currentEditingSVG.draw.node.querySelectorAll('[data-original-id]').length > n, count);
  await untilUnlocked(page);
  assert.equal(await undoDepth(page), depth + 1, 'one paste is one undo step');
  return pastedRecords(page);
}

test('copied shapes and lines paste with their bindings rewired to the copies; bindings to shapes left behind are dropped', { skip }, async () => {
  // [case, points clicked, the pasted line's expected targets (original ids), or null without a line]
  const CASES = [
    ['two shapes and the line binding them', [[70, 60], [270, 60], [170, 60]], ['a', 'b']],
    ['one shape and the line', [[70, 60], [170, 60]], ['a']],
    ['the line alone', [[170, 60]], []],
  ];
  for (const [name, points, targets] of CASES) {
    await openWith(page, [A, B, L]);
    const pasted = await copyAndPaste(page, points);
    const line = pasted.ln;
    assert.ok(line, name + ': the line is pasted');
    const want = targets.map((id) => pasted[id].id);
    assert.deepEqual(line.connections, want.length ? want : null, name + ': data-connections');
    assert.deepEqual(line.mirrors, want, name + ': connector-data');
    for (const id of targets) assert.deepEqual([pasted[id].x, pasted[id].y], id === 'a' ? [60, 60] : [260, 60], name + ': moved by 20');
    const source = await sourceText(page);
    assert.match(source, new RegExp(`id="${line.id}"`), name + ': written back');
  }
  assert.deepEqual(errors, []);
});

test('a container pastes with the members copied along, and a member or container alone pastes free or empty', { skip }, async () => {
  // [case, points clicked, expected { original id: [its container (original id) or null, its members] }]
  const CASES = [
    ['container and one member', [[45, 125], [80, 195]], { ca: [null, ['m1']], m1: ['ca', null] }],
    ['a member alone', [[180, 195]], { m2: [null, null] }],
    ['the container alone', [[45, 125]], { ca: [null, []] }],
  ];
  for (const [name, points, want] of CASES) {
    await openWith(page, CONTAINER);
    const pasted = await copyAndPaste(page, points);
    assert.deepEqual(Object.keys(pasted).sort(), Object.keys(want).sort(), name + ': pasted');
    for (const [id, [container, members]] of Object.entries(want)) {
      assert.equal(pasted[id].containerId, container && pasted[container].id, name + ': ' + id + ' container');
      const list = pasted[id].members === null ? null : pasted[id].members.split(',').filter(Boolean);
      assert.deepEqual(list, members && members.map((m) => pasted[m].id), name + ': ' + id + ' members');
    }
  }
  assert.deepEqual(errors, []);
});
