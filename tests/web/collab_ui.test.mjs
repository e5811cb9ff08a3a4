// The collaboration's user interface on the application page, with the real
// mouse and keys and the real session over the shared-editing package's own
// signaling server on the loopback address (no ICE servers; nothing leaves the
// machine): the toolbar button opens the dialog; Join hands room, name, colour
// and password to the session, and the status line, badges and user list
// follow it (a peer's name holding markup stays text); the password warning;
// Share; the sync question's answers; the lock overlay shown, fed and removed
// (also by its own time-out); the stored name and colour after a reload; the
// server scan on the host road, where a reply is used only once confirmed and
// saved only when asked, and "not supported" on the browser road.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle, onPausedClock } from './harness.mjs';
import { hostDouble } from './host_double.mjs';
import { WEBRTC_ARGS, startSignaling, openPeer, editorText, setText, until } from './collab_peers.mjs';

let b;
let signaling;
let roomNo = 0;
before(async () => {
  signaling = await startSignaling();
  b = await startBrowser({ extraArgs: WEBRTC_ARGS });
});
after(async () => {
  await b?.close();
  await signaling?.close();
});

const room = () => `ui${process.pid}-${++roomNo}`;
// A signaling address where nothing listens (the discard port of the loopback).
const DEAD = 'ws://127.0.0.1:9';
const isOpen = (page, id) => page.evaluate((id) => document.getElementById(id).open, id);
const text = (page, sel) => page.evaluate((sel) => document.querySelector(sel)?.textContent ?? null, sel);
const tr = (page, key, params) => page.evaluate(([k, p]) => t(k, p), [key, params]);
const active = (page) => page.evaluate(() => CollabManager.isActive());
const toastIs = async (page, key) => settle(page, (m) => document.getElementById('toast').textContent === m, await tr(page, key));

// The page's signaling address for the next start, in memory (and stored when asked).
function useSignaling(page, url, { store = false } = {}) {
  return page.evaluate(([url, store]) => {
    for (const r of [AppState.config, AppState.baseConfig]) if (r) r.collab = Object.assign({}, r.collab, { signalingUrl: url });
    if (store) saveSettings();
  }, [url, store]);
}

async function openDialog(page) {
  await page.click('#btn-collab');
  assert.ok(await settle(page, () => document.getElementById('dialog-collab').open), 'the toolbar button opens the dialog');
}

async function typeInto(page, sel, value) {
  await page.click(sel);
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  if (value) await page.keyboard.type(value);
}

// Join from the dialog as the user does it.
async function joinFromDialog(page, { roomName, name, password = '' }) {
  await openDialog(page);
  await typeInto(page, '#collab-room-name', roomName);
  await typeInto(page, '#collab-room-password', password);
  if (name !== undefined) await typeInto(page, '#collab-user-name', name);
  await page.click('#btn-collab-join');
  assert.ok(await settle(page, () => !document.getElementById('dialog-collab').open), 'Join closes the dialog');
  await until(page, () => CollabManager.isActive() && AppState.collab.isActive);
}

async function leaveFromDialog(page) {
  await openDialog(page);
  await page.click('#btn-collab-leave');
  assert.ok(await settle(page, () => !document.getElementById('dialog-collab').open));
  await until(page, () => !CollabManager.isActive());
}

const badgesOf = (page) => page.$$eval('#collab-user-badges .user-badge', (els) => els.map((el) => ({
  letter: el.firstChild.textContent, title: el.title, color: getComputedStyle(el).backgroundColor,
  self: !!el.querySelector('.user-badge__self-marker'), markup: el.querySelectorAll('*:not(.user-badge__self-marker)').length,
})));

test('Join hands the dialog to the session; status, badges and list follow it, and names stay text', async () => {
  const a = await openPeer(b);
  const c = await openPeer(b);
  await useSignaling(a.page, signaling.url);
  await useSignaling(c.page, signaling.url);
  await setText(a.page, '');
  await setText(c.page, '');

  await openDialog(a.page);
  assert.match(await a.page.inputValue('#collab-room-name'), /^room-[0-9a-z]{14}$/, 'a new room gets a random name');
  assert.equal(await text(a.page, '#collab-status'), await tr(a.page, 'collab.status.disconnected'));
  // The password note: a warning without a password, the other note with one.
  const warning = await tr(a.page, 'collab.passwordWarning');
  assert.ok(['パスワードがありません。ルーム名を知っている人は誰でも参加できます。',
    'No password: anyone who knows the room name can join.'].includes(warning));
  assert.equal(await text(a.page, '#collab-password-note'), warning);
  await typeInto(a.page, '#collab-room-password', 'pw');
  assert.equal(await text(a.page, '#collab-password-note'), await tr(a.page, 'collab.passwordSet'));
  await a.page.keyboard.press('Backspace');
  await a.page.keyboard.press('Backspace');
  assert.equal(await text(a.page, '#collab-password-note'), warning);
  // An empty room name is refused.
  await typeInto(a.page, '#collab-room-name', '   ');
  await a.page.click('#btn-collab-join');
  assert.ok(await toastIs(a.page, 'collab.toast.inputRoomName'));
  assert.equal(await active(a.page), false);
  await a.page.click('#btn-collab-close');

  const r = room();
  await joinFromDialog(a.page, { roomName: ' ' + r + ' ', name: 'Ann', password: 'open sesame' });
  assert.deepEqual(await a.page.evaluate(() => [AppState.collab.roomName, AppState.collab.userName]), [r, 'Ann']);
  assert.ok(await a.page.evaluate(() => document.getElementById('btn-collab').classList.contains('collab-active')));
  const hostile = '<img src=x onerror="window.__pwned=1">&amp;';
  await joinFromDialog(c.page, { roomName: r, name: hostile, password: 'open sesame' });

  await until(a.page, () => document.querySelectorAll('#collab-user-badges .user-badge').length === 2);
  const badges = await badgesOf(a.page);
  const ownColor = await a.page.evaluate(() => getComputedStyle(document.querySelector('.user-badge')).backgroundColor);
  assert.deepEqual(badges.map((x) => [x.letter, x.title, x.self, x.markup]), [['A', 'Ann', true, 0], ['<', hostile, false, 0]]);
  assert.notEqual(ownColor, 'rgb(136, 136, 136)');
  await openDialog(a.page);
  await until(a.page, (m) => document.getElementById('collab-status').textContent === m,
    await tr(a.page, 'collab.status.connectedRoom', { roomName: r }));
  assert.equal(await a.page.getAttribute('#collab-status', 'class'), 'collab-status collab-status--connected');
  const names = await a.page.$$eval('#collab-connected-users .collab-user-name', (els) => els.map((el) => el.textContent));
  assert.deepEqual(names, ['Ann (' + await tr(a.page, 'collab.self') + ')', hostile]);
  assert.equal(await a.page.evaluate(() => document.querySelectorAll('#collab-connected-users img').length), 0);
  assert.ok(await a.page.isVisible('#btn-collab-leave'));
  assert.ok(!(await a.page.isVisible('#btn-collab-join')));
  assert.equal(await a.page.getAttribute('#btn-collab', 'title'), await tr(a.page, 'toolbar.collabActiveTitle', { count: 2 }));
  await a.page.click('#btn-collab-close');

  await leaveFromDialog(c.page);
  await until(a.page, () => document.querySelectorAll('#collab-user-badges .user-badge').length === 1);
  await leaveFromDialog(a.page);
  assert.equal(await a.page.evaluate(() => document.querySelectorAll('#collab-user-badges > *').length), 0);
  assert.ok(!(await a.page.evaluate(() => document.getElementById('btn-collab').classList.contains('collab-active'))));
  assert.equal(await a.page.getAttribute('#btn-collab', 'title'), await tr(a.page, 'toolbar.collabTitle'));
  for (const p of [a, c]) assert.equal(await p.page.evaluate(() => window.__pwned), undefined);
  await a.context.close();
  await c.context.close();
});

test('a stranger without the room password does not reach the room', async () => {
  const a = await openPeer(b);
  const c = await openPeer(b);
  for (const p of [a, c]) { await useSignaling(p.page, signaling.url); await setText(p.page, ''); }
  const r = room();
  await joinFromDialog(a.page, { roomName: r, name: 'Ann', password: 'right one' });
  await joinFromDialog(c.page, { roomName: r, name: 'Eve' });
  const d = await openPeer(b);
  await useSignaling(d.page, signaling.url);
  await setText(d.page, '');
  await joinFromDialog(d.page, { roomName: r, name: 'Dan', password: 'right one' });
  await until(a.page, () => document.querySelectorAll('#collab-user-badges .user-badge').length === 2);
  const titles = await a.page.$$eval('#collab-user-badges .user-badge', (els) => els.map((el) => el.title));
  assert.deepEqual(titles, ['Ann', 'Dan'], 'the peer with the password arrives, the one without does not');
  await until(d.page, () => document.querySelectorAll('#collab-user-badges .user-badge').length === 2);
  assert.deepEqual(await c.page.$$eval('#collab-user-badges .user-badge', (els) => els.map((el) => el.title)), ['Eve']);
  for (const p of [a, c, d]) await p.context.close();
});

test('Share, and the sync question: Sync takes the room text, Cancel and Escape keep the own and leave', async () => {
  const a = await openPeer(b);
  const c = await openPeer(b);
  for (const p of [a, c]) await useSignaling(p.page, signaling.url);
  const cases = [
    ['Sync', (p) => p.click('#btn-collab-confirm-ok'), 'room text\n', true],
    ['Cancel', (p) => p.click('#btn-collab-confirm-cancel'), 'mine\n', false],
    ['Escape', (p) => p.keyboard.press('Escape'), 'mine\n', false],
  ];
  for (const [name, answer, want, stays] of cases) {
    const r = room();
    await setText(a.page, 'room text\n');
    await joinFromDialog(a.page, { roomName: r, name: 'Ann' });
    // Local text and an empty room: Share puts it there.
    await openDialog(a.page);
    await until(a.page, () => !document.getElementById('btn-collab-share').hidden);
    await a.page.click('#btn-collab-share');
    assert.ok(await toastIs(a.page, 'collab.toast.sharedText'), name);
    await until(a.page, () => document.getElementById('btn-collab-share').hidden);
    await a.page.click('#btn-collab-close');

    await setText(c.page, 'mine\n');
    await joinFromDialog(c.page, { roomName: r, name: 'Cy' });
    await until(c.page, () => document.getElementById('dialog-collab-confirm').open);
    await answer(c.page);
    assert.ok(await settle(c.page, () => !document.getElementById('dialog-collab-confirm').open), name);
    if (stays) await until(c.page, (w) => Page.editorView().state.doc.toString() === w, want);
    else await until(c.page, () => !CollabManager.isActive());
    assert.equal(await editorText(c.page), want, name);
    for (const p of [a, c]) if (await active(p.page)) await leaveFromDialog(p.page);
  }
  await a.context.close();
  await c.context.close();
});

test('the lock overlay keeps the editor read-only, shows the sender as text and the progress, and ends', async () => {
  const { page, context } = await openPeer(b);
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  const before = await page.evaluate(() => Page.editorView().state.doc.toString());
  await page.evaluate(() => CollabUI.lockEditor('<b>Bo</b>'));
  assert.ok(await page.isVisible('#collab-lock-overlay'));
  assert.equal(await text(page, '.collab-lock-title'), await tr(page, 'collab.editorLock.title', { senderName: '<b>Bo</b>' }));
  assert.equal(await page.evaluate(() => document.querySelectorAll('#collab-lock-overlay b').length), 0);
  await page.keyboard.type('xyz');
  assert.equal(await page.evaluate(() => Page.editorView().state.doc.toString()), before, 'locked: typing changes nothing');
  await page.evaluate(() => CollabUI.lockEditor('<b>Bo</b>', 25));
  assert.equal(await text(page, '.collab-lock-percent'), await tr(page, 'collab.editorLock.progress', { progress: 25 }));
  assert.equal(await page.evaluate(() => document.querySelector('.collab-lock-progress-bar').style.width), '25%');
  assert.equal(await text(page, '.collab-lock-title'), await tr(page, 'collab.editorLock.title', { senderName: '<b>Bo</b>' }));
  await page.evaluate(() => CollabUI.unlockEditor());
  assert.equal(await page.$('#collab-lock-overlay'), null);
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('xyz');
  assert.equal(await page.evaluate(() => Page.editorView().state.doc.toString()), before + 'xyz');

  // A lock its sender never releases ends 10 s after the last lock call.
  await onPausedClock(page, async () => {
    await page.evaluate(() => CollabUI.lockEditor('Cy'));
    await page.clock.runFor(6000);
    await page.evaluate(() => CollabUI.lockEditor('Cy', 40));
    await page.clock.runFor(9000);
    assert.ok(await page.$('#collab-lock-overlay'), 'a new lock call restarts the time');
    await page.clock.runFor(1100);
    assert.equal(await page.$('#collab-lock-overlay'), null);
  });
  assert.equal(await page.evaluate(() => Page.editorView().state.readOnly), false);
  await context.close();
});

test('the display name and colour chosen at Join are there again after a reload', async () => {
  const { page, context } = await openPeer(b);
  await useSignaling(page, signaling.url);
  await openDialog(page);
  await typeInto(page, '#collab-user-name', 'Kiyoshi');
  await page.click('#collab-color-preview');
  assert.ok(await settle(page, () => !!document.querySelector('#dialog-collab .cp-visible')), 'the swatch opens the picker');
  await page.click('#dialog-collab .cp-visible input.cp-hex-input', { clickCount: 3 });
  await page.keyboard.type('#ff5722');
  await page.keyboard.press('Enter');
  assert.equal((await page.inputValue('#collab-user-color')).toLowerCase(), '#ff5722');
  await page.click('#dialog-collab .collab-connected-section h3');
  assert.ok(await settle(page, () => !document.querySelector('#dialog-collab .cp-visible')), 'a press outside closes the picker');
  await page.click('#btn-collab-join');
  await until(page, () => CollabManager.isActive());
  assert.equal(await page.evaluate(() => AppState.collab.userColor.toLowerCase()), '#ff5722');
  await page.reload();
  await untilStarted(page);
  await openDialog(page);
  assert.equal(await page.inputValue('#collab-user-name'), 'Kiyoshi');
  assert.equal((await page.inputValue('#collab-user-color')).toLowerCase(), '#ff5722');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('collab-color-preview')).backgroundColor), 'rgb(255, 87, 34)');
  await context.close();
});

test('the server scan on the host road: a reply is used only once confirmed and saved only when asked', async () => {
  const DEAD2 = 'ws://127.0.0.1:7';
  const servers = [{ name: '<i>Lab</i>', url: signaling.url }, { name: '', url: DEAD2 }];
  const { page, context, errors } = await openPeer(b, { initScript: hostDouble({ discovery: servers }) });
  const storedUrl = () => page.evaluate(() => JSON.parse(localStorage.getItem('orvane_config') || '{}').collab?.signalingUrl ?? '');
  const scanShown = () => until(page, () => document.getElementById('dialog-collab-scan').open
    && !document.getElementById('collab-scan-results').hidden, undefined, 30000);
  await useSignaling(page, DEAD, { store: true });
  await setText(page, '');
  const r = room();
  await joinFromDialog(page, { roomName: r, name: 'Ann' });
  // The configured server is not reached: the session's monitor opens the scan.
  await scanShown();
  assert.equal(await text(page, '#collab-scan-message'), await tr(page, 'collab.scan.found'));
  const items = await page.$$eval('.collab-scan-item', (els) => els.map((el) => [el.dataset.url,
    el.querySelector('.collab-scan-name').textContent, el.querySelector('.collab-scan-url').textContent, el.querySelectorAll('i').length]));
  assert.deepEqual(items, [[signaling.url, '<i>Lab</i>', signaling.url, 0], [DEAD2, '', DEAD2, 0]]);
  assert.ok(await page.isVisible('#btn-collab-scan-retry'));

  // Declined: nothing changes.
  await page.click('.collab-scan-item >> nth=0');
  assert.ok(await settle(page, () => !!document.querySelector('dialog.choice-dialog')));
  assert.equal(await text(page, '.choice-dialog-message'), await tr(page, 'collab.scan.confirmServer', { name: '<i>Lab</i>', url: signaling.url }));
  await page.click('.choice-dialog [data-choice="cancel"]');
  assert.ok(await settle(page, () => !document.querySelector('dialog.choice-dialog')));
  assert.ok(!(await page.isVisible('#collab-scan-loader')));

  // Connect once to the unnamed server: tried under the default name, not saved; it fails too.
  await page.click('.collab-scan-item >> nth=1');
  await page.click('.choice-dialog [data-choice="connect"]');
  assert.equal(await text(page, '#collab-scan-message'), await tr(page, 'collab.scan.connectingToServer',
    { name: await tr(page, 'collab.scan.defaultServerName'), url: DEAD2 }));
  await until(page, (m) => document.getElementById('collab-scan-message').textContent === m,
    await tr(page, 'collab.scan.connectFailed'), 30000);
  assert.ok(await page.isVisible('#btn-collab-scan-retry'));
  assert.equal(await storedUrl(), DEAD);
  assert.equal(await page.evaluate(() => AppState.config.collab.signalingUrl), DEAD);

  // Rescan, then connect and save: the session reaches the server and the address is kept.
  await page.click('#btn-collab-scan-retry');
  await scanShown();
  await page.click('.collab-scan-item >> nth=0');
  await page.click('.choice-dialog [data-choice="save"]');
  await until(page, () => !document.getElementById('dialog-collab-scan').open, undefined, 30000);
  assert.ok(await toastIs(page, 'collab.toast.connectSuccess'));
  assert.equal(await storedUrl(), signaling.url);
  assert.ok(await active(page));

  // Escape closes the scan without ending the session; Cancel ends it.
  const scanAgain = () => page.evaluate(() => CollabUI.startServerScan(AppState.collab.roomName, 'Ann', '#123456'));
  await scanAgain();
  await scanShown();
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page, 'dialog-collab-scan'), false);
  assert.ok(await active(page));
  await scanAgain();
  await scanShown();
  await page.click('#btn-collab-scan-cancel');
  assert.equal(await isOpen(page, 'dialog-collab-scan'), false);
  await until(page, () => !CollabManager.isActive());
  assert.deepEqual(errors.filter((e) => !/WebSocket|ERR_CONNECTION_REFUSED/.test(e)), []);
  await context.close();
});

test('the server scan on the browser road says it is not supported', async () => {
  const { page, context } = await openPeer(b);
  await page.evaluate(() => CollabUI.startServerScan('team', 'Ann', '#123456'));
  assert.ok(await settle(page, () => document.getElementById('dialog-collab-scan').open));
  assert.equal(await text(page, '#collab-scan-message'), await tr(page, 'collab.scan.notSupported'));
  assert.ok(!(await page.isVisible('#collab-scan-loader')));
  assert.ok(!(await page.isVisible('#btn-collab-scan-retry')));
  assert.ok(!(await page.isVisible('#collab-scan-results')));
  await context.close();
});
