// The collaboration session on the browser road: two application pages in
// separate browser contexts meet in one room over the loopback signaling
// server: the join matrix, typing both ways, stop and rejoin, the large-insert
// guard and a 5 MiB text reaching a joining peer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle } from './harness.mjs';
import { WEBRTC_ARGS, startSignaling, openPeer, startIn, editorText, setText, until, connected, attached } from './collab_peers.mjs';

let env;
let signaling;
let a;
let b;
let roomNo = 0;

before(async () => {
  signaling = await startSignaling();
  env = await startBrowser({ extraArgs: WEBRTC_ARGS });
  a = await openPeer(env);
  b = await openPeer(env);
});

after(async () => {
  await env?.close();
  await signaling?.close();
});

function room() { return `r${process.pid}-${++roomNo}`; }

async function join(page, name, roomName, extra = {}) {
  await startIn(page, { room: roomName, name, color: '#3366cc', signalingUrl: signaling.url, ...extra });
}

async function stopBoth() {
  for (const p of [a.page, b.page]) await p.evaluate(() => CollabManager.stop());
}

// Answers the next sync question with `choice` and records that it was asked.
function answerNext(page, choice) {
  return page.evaluate((c) => {
    window.__asked = [];
    if (window.__answer) CollabManager.off('sync-confirm', window.__answer);
    window.__answer = (e) => { window.__asked.push(e); e.resolve(c); };
    CollabManager.on('sync-confirm', window.__answer);
  }, choice);
}

test('join matrix: empty room and editor bind at once; local text waits for Share; room text asks once', async (t) => {
  const cases = [
    { name: 'both empty', first: '', second: '', asked: false, want: '' },
    { name: 'room text, editor empty', first: 'room text\n', second: '', asked: false, want: 'room text\n' },
    { name: 'room text equal', first: 'same\n', second: 'same\n', asked: false, want: 'same\n' },
    { name: 'room text differs, yes', first: 'room\n', second: 'mine\n', asked: true, choice: true, want: 'room\n' },
    { name: 'room text differs, no', first: 'room\n', second: 'mine\n', asked: true, choice: false, want: 'mine\n', ends: true },
  ];
  for (const c of cases) {
    await t.test(c.name, async (tc) => {
      tc.after(stopBoth);
      const r = room();
      await setText(a.page, c.first);
      await join(a.page, 'A', r);
      if (c.first === '') await attached(a.page);
      else {
        await until(a.page, () => !CollabManager.isAttached() && CollabManager.isRoomEmpty());
        assert.equal(await a.page.evaluate(() => CollabManager.pushLocalText()), true);
      }
      await setText(b.page, c.second);
      await answerNext(b.page, c.choice);
      await join(b.page, 'B', r);
      if (c.ends) await until(b.page, () => !CollabManager.isActive());
      else await until(b.page, (w) => CollabManager.isAttached() && Page.editorView().state.doc.toString() === w, c.want);
      assert.equal(await b.page.evaluate(() => window.__asked.length), c.asked ? 1 : 0);
      assert.equal(await editorText(b.page), c.want);
      if (!c.ends && c.want !== '') assert.equal(await a.page.evaluate(() => CollabManager.pushLocalText()), false);
    });
  }
});

test('typing reaches the other peer both ways, and stop and rejoin bind once without moving the caret', async () => {
  const r = room();
  await setText(a.page, '');
  await setText(b.page, '');
  await join(a.page, 'A', r);
  await join(b.page, 'B', r);
  await attached(a.page);
  await attached(b.page);
  await connected(a.page);
  await a.page.locator('.cm-content').click();
  await a.page.keyboard.type('hello from A');
  await until(b.page, () => Page.editorView().state.doc.toString() === 'hello from A');
  await b.page.locator('.cm-content').click();
  await b.page.keyboard.press('End');
  await b.page.keyboard.type(' and B');
  await until(a.page, () => Page.editorView().state.doc.toString() === 'hello from A and B');

  // A leaves and rejoins the same room; its text comes from the room (equal: no question).
  await a.page.evaluate(() => CollabManager.stop());
  await join(a.page, 'A', r);
  await attached(a.page);
  await connected(a.page);
  await a.page.evaluate(() => { const v = Page.editorView(); v.dispatch({ selection: { anchor: 5 } }); });
  await b.page.keyboard.press('End');
  await b.page.keyboard.type('!');
  await until(a.page, () => Page.editorView().state.doc.toString() === 'hello from A and B!');
  assert.equal(await a.page.evaluate(() => Page.editorView().state.selection.main.head), 5);
  // A change before the caret moves it by its length, exactly once.
  await b.page.keyboard.press('Control+Home');
  await b.page.keyboard.type('>>');
  await until(a.page, () => Page.editorView().state.doc.toString() === '>>hello from A and B!');
  assert.equal(await a.page.evaluate(() => Page.editorView().state.selection.main.head), 7);
  await stopBoth();
});

test('a paste of more than 50,000 characters is refused while collaborating', async () => {
  const r = room();
  await setText(a.page, '');
  await join(a.page, 'A', r);
  await attached(a.page);
  await a.page.locator('.cm-content').click();
  await a.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: env.url });
  await a.page.evaluate(() => navigator.clipboard.writeText('x'.repeat(50001)));
  await a.page.keyboard.press('Control+V');
  await a.page.keyboard.type('ok');
  await until(a.page, () => Page.editorView().state.doc.toString() === 'ok');
    assert.equal(await editorText(a.page), 'ok');
  await stopBoth();
});

test('a 5 MiB text reaches a joining peer', async () => {
  const r = room();
  const big = ('0123456789abcdef'.repeat(4) + '\n').repeat(Math.ceil(5 * 1024 * 1024 / 65));
  await a.page.evaluate((n) => setEditorText(('0123456789abcdef'.repeat(4) + '\n').repeat(n)), Math.ceil(5 * 1024 * 1024 / 65));
  await join(a.page, 'A', r);
  await until(a.page, () => CollabManager.isActive() && CollabManager.isRoomEmpty());
  assert.equal(await a.page.evaluate(() => CollabManager.pushLocalText()), true);
  await setText(b.page, '');
  await join(b.page, 'B', r);
  await until(b.page, (n) => CollabManager.isAttached() && Page.editorView().state.doc.length === n, big.length, 120000);
  assert.equal(await b.page.evaluate(() => Page.editorView().state.doc.sliceString(0, 65)), big.slice(0, 65));
  await stopBoth();
  await setText(a.page, '');
  await setText(b.page, '');
});

test('a room with a password admits only peers that know it; a room left blank gets a random name', async () => {
  const r = room();
  await setText(a.page, 'secret text\n');
  await join(a.page, 'A', r, { password: 'open sesame' });
  await until(a.page, () => CollabManager.isRoomEmpty());
  assert.equal(await a.page.evaluate(() => CollabManager.pushLocalText()), true);
  for (const password of [undefined, 'wrong']) {
    await setText(b.page, '');
    await join(b.page, 'B', r, password ? { password } : {});
    await attached(b.page);
    const reached = await settle(b.page, () => CollabManager.getStatus() === 'connected'
      || Page.editorView().state.doc.length > 0, null, { timeout: 4000, polling: 50 });
    assert.equal(reached, false, `joined with ${password || 'no password'}`);
    await b.page.evaluate(() => CollabManager.stop());
  }
  await join(b.page, 'B', r, { password: 'open sesame' });
  await until(b.page, () => Page.editorView().state.doc.toString() === 'secret text\n');
  await stopBoth();

  const names = [];
  for (let i = 0; i < 2; i++) {
    await b.page.evaluate((url) => CollabManager.start({ room: '  ', name: 'B', color: '#000000', signalingUrl: url }), signaling.url);
    names.push(await b.page.evaluate(() => CollabManager.getRoomName()));
    await b.page.evaluate(() => CollabManager.stop());
  }
  for (const n of names) assert.match(n, /^room-[0-9a-f]{12}$/);
  assert.notEqual(names[0], names[1]);
  await setText(a.page, '');
});
