// The collaboration's user interface on the application page, with the real
// mouse and keys: the toolbar button opens the dialog; Join hands room, name,
// colour and password to the session and the status line, badges and user
// list follow the session's events (peers' names stay text); the password
// warning; the sync question's answers; the lock overlay shown, fed by
// progress and removed (also by its own time-out); the stored name and colour
// after a reload; the server scan on the host road (a reply is used only when
// confirmed, and saved only when asked) and "not supported" on the browser road.
//
// The session is a small stand-in installed before the page's scripts: it
// records the calls the interface makes and lets the test emit its events.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle, onPausedClock } from './harness.mjs';
import { hostDouble } from './host_double.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

// Runs in the page before its scripts.
function installSessionStandIn() {
  const listeners = {};
  const calls = [];
  let active = false;
  let users = [];
  window.__collabCalls = calls;
  window.CollabManager = {
    init() {},
    on(name, fn) { (listeners[name] ||= []).push(fn); },
    off(name, fn) { listeners[name] = (listeners[name] || []).filter((f) => f !== fn); },
    emit(name, payload) { for (const fn of listeners[name] || []) fn(payload); },
    listenerCount: (name) => (listeners[name] || []).length,
    isActive: () => active,
    isAttached: () => false,
    isRoomEmpty: () => true,
    getUsers: () => users,
    setUsers(list) { users = list; this.emit('users', list); },
    getStatus: () => (active ? 'connected' : 'disconnected'),
    async start(opts) {
      calls.push(['start', opts]);
      active = true;
      Object.assign(AppState.collab, { isActive: true, roomName: opts.room, userName: opts.name, userColor: opts.color });
    },
    async stop() {
      calls.push(['stop']);
      active = false;
      Object.assign(AppState.collab, { isActive: false, roomName: '' });
      users = [];
    },
    pushLocalText() { calls.push(['push']); return true; },
    reconnectWithUrl(...args) { calls.push(['reconnect', ...args]); },
    shareRoomLink() {},
  };
}

async function started(extra = {}) {
  const opened = await b.openPage({
    ...extra,
    setup: async (context) => { await context.addInitScript(installSessionStandIn); },
  });
  await untilStarted(opened.page);
  return opened;
}

const calls = (page) => page.evaluate(() => window.__collabCalls);
const isOpen = (page, id) => page.evaluate((id) => document.getElementById(id).open, id);
const text = (page, sel) => page.evaluate((sel) => document.querySelector(sel)?.textContent ?? null, sel);
const tr = (page, key, params) => page.evaluate(([k, p]) => t(k, p), [key, params]);

async function openDialog(page) {
  await page.click('#btn-collab');
  assert.ok(await settle(page, () => document.getElementById('dialog-collab').open), 'the toolbar button opens the dialog');
}

async function typeInto(page, sel, value) {
  await page.click(sel, { clickCount: 3 });
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  if (value) await page.keyboard.type(value);
}

test('Join hands the dialog to the session; status, badges and list follow its events, names stay text', async () => {
  const { page, context, errors } = await started();
  await openDialog(page);
  const room = await page.inputValue('#collab-room-name');
  assert.match(room, /^room-[0-9a-z]{14}$/, 'a new room gets a random name');
  assert.equal(await text(page, '#collab-status'), await tr(page, 'collab.status.disconnected'));

  // The password note: a warning without one, the other note with one.
  const warning = await tr(page, 'collab.passwordWarning');
  assert.ok(['パスワードがありません。ルーム名を知っている人は誰でも参加できます。',
    'No password: anyone who knows the room name can join.'].includes(warning));
  assert.equal(await text(page, '#collab-password-note'), warning);
  await page.click('#collab-room-password');
  await page.keyboard.type('s3cret pass');
  assert.equal(await text(page, '#collab-password-note'), await tr(page, 'collab.passwordSet'));
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  assert.equal(await text(page, '#collab-password-note'), warning);
  await page.keyboard.type('s3cret pass');

  // An empty room name is refused.
  await typeInto(page, '#collab-room-name', '   ');
  await page.click('#btn-collab-join');
  assert.ok(await settle(page, (m) => document.getElementById('toast').textContent === m, await tr(page, 'collab.toast.inputRoomName')));
  assert.deepEqual(await calls(page), []);

  await typeInto(page, '#collab-room-name', ' team-notes ');
  await typeInto(page, '#collab-user-name', 'Ann');
  await page.click('#btn-collab-join');
  assert.ok(await settle(page, () => !document.getElementById('dialog-collab').open), 'Join closes the dialog');
  const [start] = await calls(page);
  assert.equal(start[0], 'start');
  assert.equal(start[1].room, 'team-notes');
  assert.equal(start[1].name, 'Ann');
  assert.equal(start[1].password, 's3cret pass');
  assert.match(start[1].color, /^#[0-9a-f]{6}$/i);
  assert.ok(await page.evaluate(() => document.getElementById('btn-collab').classList.contains('collab-active')));

  // Opening during the session: connected, then the next status update.
  await openDialog(page);
  assert.equal(await text(page, '#collab-status'), await tr(page, 'collab.status.connectedRoom', { roomName: 'team-notes' }));
  assert.ok(await page.isVisible('#btn-collab-leave'));
  assert.ok(!(await page.isVisible('#btn-collab-join')));
  for (const [status, key, cls] of [['waiting', 'collab.status.waitingRoom', 'collab-status--waiting'],
    ['connected', 'collab.status.connectedRoom', 'collab-status--connected'],
    ['disconnected', 'collab.status.offline', 'collab-status--disconnected'],
    ['connecting', 'collab.status.connecting', 'collab-status--connecting']]) {
    await page.evaluate((s) => CollabManager.emit('status', s), status);
    assert.equal(await text(page, '#collab-status'), await tr(page, key, { roomName: 'team-notes' }), status);
    assert.equal(await page.getAttribute('#collab-status', 'class'), 'collab-status ' + cls);
  }

  const hostile = '<img src=x onerror="window.__pwned=1">&amp;';
  await page.evaluate((hostile) => CollabManager.setUsers([
    { clientId: 1, name: 'Ann', color: '#123456', isSelf: true },
    { clientId: 2, name: hostile, color: 'red' },
    { clientId: 3, name: '😀 smile', color: '#0a0' },
    { clientId: 4, name: '', color: '#00ff0080' },
  ]), hostile);
  const badges = await page.$$eval('#collab-user-badges .user-badge', (els) => els.map((el) => ({
    letter: el.firstChild.textContent, title: el.title, color: getComputedStyle(el).backgroundColor,
    self: !!el.querySelector('.user-badge__self-marker'), markup: el.querySelectorAll('img').length,
  })));
  assert.deepEqual(badges, [
    { letter: 'A', title: 'Ann', color: 'rgb(18, 52, 86)', self: true, markup: 0 },
    { letter: '<', title: hostile, color: 'rgb(136, 136, 136)', self: false, markup: 0 },
    { letter: '😀', title: '😀 smile', color: 'rgb(0, 170, 0)', self: false, markup: 0 },
    { letter: '?', title: '', color: 'rgba(0, 255, 0, 0.5)', self: false, markup: 0 },
  ]);
  const names = await page.$$eval('#collab-connected-users .collab-user-name', (els) => els.map((el) => el.textContent));
  assert.deepEqual(names, ['Ann (' + await tr(page, 'collab.self') + ')', hostile, '😀 smile', '']);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#collab-connected-users img').length), 0);
  assert.equal(await page.getAttribute('#btn-collab', 'title'), await tr(page, 'toolbar.collabActiveTitle', { count: 4 }));

  await page.click('#btn-collab-leave');
  assert.ok(await settle(page, () => !document.getElementById('dialog-collab').open));
  assert.deepEqual((await calls(page)).at(-1), ['stop']);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#collab-user-badges > *').length), 0);
  assert.ok(!(await page.evaluate(() => document.getElementById('btn-collab').classList.contains('collab-active'))));
  assert.equal(await page.getAttribute('#btn-collab', 'title'), await tr(page, 'toolbar.collabTitle'));
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the sync question answers once: Sync, Cancel, Escape and a closing by the session', async () => {
  const { page, context } = await started();
  const ask = () => page.evaluate(() => {
    window.__answers = window.__answers || [];
    CollabManager.emit('sync-confirm', { localText: 'mine', roomText: 'theirs', resolve: (c) => window.__answers.push(c) });
  });
  const cases = [
    ['Sync', (p) => p.click('#btn-collab-confirm-ok'), true],
    ['Cancel', (p) => p.click('#btn-collab-confirm-cancel'), false],
    ['Escape', (p) => p.keyboard.press('Escape'), false],
    ['closed by the session', (p) => p.evaluate(() => document.getElementById('dialog-collab-confirm').close()), false],
  ];
  const expected = [];
  for (const [name, answer, result] of cases) {
    await ask();
    assert.ok(await settle(page, () => document.getElementById('dialog-collab-confirm').open), name);
    await answer(page);
    expected.push(result);
    assert.ok(await settle(page, (n) => window.__answers.length === n, expected.length), name);
    assert.deepEqual(await page.evaluate(() => window.__answers), expected, name);
    assert.equal(await isOpen(page, 'dialog-collab-confirm'), false, name);
  }
  // No listener of an answered question is left to answer the next one twice.
  await ask();
  await page.click('#btn-collab-confirm-ok');
  assert.ok(await settle(page, () => window.__answers.length === 5));
  assert.deepEqual(await page.evaluate(() => window.__answers), [...expected, true]);
  await context.close();
});

test('the lock overlay keeps the editor read-only, shows the sender as text and the progress, and ends', async () => {
  const { page, context } = await started();
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  const before = await page.evaluate(() => Page.editorView().state.doc.toString());
  await page.evaluate(() => CollabManager.emit('lock', { locked: true, by: '<b>Bo</b>' }));
  assert.ok(await page.isVisible('#collab-lock-overlay'));
  assert.equal(await text(page, '.collab-lock-title'), await tr(page, 'collab.editorLock.title', { senderName: '<b>Bo</b>' }));
  assert.equal(await page.evaluate(() => document.querySelectorAll('#collab-lock-overlay b').length), 0);
  await page.keyboard.type('xyz');
  assert.equal(await page.evaluate(() => Page.editorView().state.doc.toString()), before, 'locked: typing changes nothing');
  await page.evaluate(() => CollabManager.emit('progress', { id: 'f1', received: 50, total: 200 }));
  assert.equal(await text(page, '.collab-lock-percent'), await tr(page, 'collab.editorLock.progress', { progress: 25 }));
  assert.equal(await page.evaluate(() => document.querySelector('.collab-lock-progress-bar').style.width), '25%');
  assert.equal(await text(page, '.collab-lock-title'), await tr(page, 'collab.editorLock.title', { senderName: '<b>Bo</b>' }));
  await page.evaluate(() => CollabManager.emit('lock', { locked: false }));
  assert.equal(await page.$('#collab-lock-overlay'), null);
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('xyz');
  assert.equal(await page.evaluate(() => Page.editorView().state.doc.toString()), before + 'xyz');

  // A lock its sender never releases ends 10 s after the last lock call.
  await onPausedClock(page, async () => {
    await page.evaluate(() => CollabManager.emit('lock', { locked: true, by: 'Cy' }));
    await page.clock.runFor(6000);
    await page.evaluate(() => CollabManager.emit('lock', { locked: true, by: 'Cy', progress: 40 }));
    await page.clock.runFor(9000);
    assert.ok(await page.$('#collab-lock-overlay'), 'a new lock call restarts the time');
    await page.clock.runFor(1100);
    assert.equal(await page.$('#collab-lock-overlay'), null);
  });
  assert.equal(await page.evaluate(() => Page.editorView().state.readOnly), false);
  await context.close();
});

test('the display name and colour chosen at Join are there again after a reload', async () => {
  const { page, context } = await started();
  await openDialog(page);
  await typeInto(page, '#collab-user-name', 'Kiyoshi');
  await page.click('#collab-color-preview');
  const hex = '#dialog-collab .cp-visible input.cp-hex-input';
  assert.ok(await settle(page, () => !!document.querySelector('#dialog-collab .cp-visible')), 'the swatch opens the picker');
  await page.click(hex, { clickCount: 3 });
  await page.keyboard.type('#ff5722');
  await page.keyboard.press('Enter');
  assert.equal((await page.inputValue('#collab-user-color')).toLowerCase(), '#ff5722');
  await page.click('#dialog-collab .collab-connected-section h3');
  assert.ok(await settle(page, () => !document.querySelector('#dialog-collab .cp-visible')), 'a press outside closes the picker');
  await page.click('#btn-collab-join');
  assert.ok(await settle(page, () => !document.getElementById('dialog-collab').open));
  await page.reload();
  await untilStarted(page);
  await openDialog(page);
  assert.equal(await page.inputValue('#collab-user-name'), 'Kiyoshi');
  assert.equal((await page.inputValue('#collab-user-color')).toLowerCase(), '#ff5722');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('collab-color-preview')).backgroundColor), 'rgb(255, 87, 34)');
  await context.close();
});

test('the server scan on the host road: a reply is used only once confirmed and saved only when asked', async () => {
  const servers = [{ name: '<i>Lab</i>', url: 'ws://127.0.0.1:4444' }, { name: '', url: 'ws://127.0.0.1:4545' }];
  const { page, context, errors } = await started({ initScript: hostDouble({ discovery: servers }) });
  const storedUrl = () => page.evaluate(() => JSON.parse(localStorage.getItem('orvane_config') || '{}').collab?.signalingUrl ?? '');
  const scanFor = async () => {
    await page.evaluate(() => CollabUI.handleConnectionTimeout('team', 'Ann', '#123456'));
    assert.ok(await settle(page, () => document.getElementById('dialog-collab-scan').open
      && !document.getElementById('collab-scan-results').hidden));
  };
  await scanFor();
  assert.equal(await text(page, '#collab-scan-message'), await tr(page, 'collab.scan.found'));
  const items = await page.$$eval('.collab-scan-item', (els) => els.map((el) => [el.dataset.url,
    el.querySelector('.collab-scan-name').textContent, el.querySelector('.collab-scan-url').textContent, el.querySelectorAll('i').length]));
  assert.deepEqual(items, [['ws://127.0.0.1:4444', '<i>Lab</i>', 'ws://127.0.0.1:4444', 0], ['ws://127.0.0.1:4545', '', 'ws://127.0.0.1:4545', 0]]);
  assert.ok(await page.isVisible('#btn-collab-scan-retry'));

  // Declined: nothing is used.
  await page.click('.collab-scan-item >> nth=0');
  assert.ok(await settle(page, () => !!document.querySelector('dialog.choice-dialog')));
  assert.equal(await text(page, '.choice-dialog-message'), await tr(page, 'collab.scan.confirmServer', { name: '<i>Lab</i>', url: 'ws://127.0.0.1:4444' }));
  await page.click('.choice-dialog [data-choice="cancel"]');
  assert.ok(await settle(page, () => !document.querySelector('dialog.choice-dialog')));
  assert.deepEqual(await calls(page), []);

  // Connect once: used, not saved; the success closes the scan dialog.
  await page.click('.collab-scan-item >> nth=0');
  await page.click('.choice-dialog [data-choice="connect"]');
  assert.ok(await settle(page, () => window.__collabCalls.length === 1));
  assert.deepEqual(await calls(page), [['reconnect', 'ws://127.0.0.1:4444', 'team', 'Ann', '#123456']]);
  assert.equal(await text(page, '#collab-scan-message'), await tr(page, 'collab.scan.connectingToServer', { name: '<i>Lab</i>', url: 'ws://127.0.0.1:4444' }));
  assert.equal(await storedUrl(), '');
  // The picked server timing out says so and offers Rescan; the session stays.
  await page.evaluate(() => CollabUI.handleConnectionTimeout('team', 'Ann', '#123456'));
  assert.equal(await text(page, '#collab-scan-message'), await tr(page, 'collab.scan.connectFailed'));
  assert.ok(await page.isVisible('#btn-collab-scan-retry'));
  await page.click('#btn-collab-scan-retry');
  assert.ok(await settle(page, () => !document.getElementById('collab-scan-results').hidden));

  // Connect and save: the unnamed server gets the default name and is stored.
  await page.click('.collab-scan-item >> nth=1');
  await page.click('.choice-dialog [data-choice="save"]');
  assert.ok(await settle(page, () => window.__collabCalls.length === 2));
  assert.equal(await text(page, '#collab-scan-message'), await tr(page, 'collab.scan.connectingToServer',
    { name: await tr(page, 'collab.scan.defaultServerName'), url: 'ws://127.0.0.1:4545' }));
  assert.equal(await storedUrl(), 'ws://127.0.0.1:4545');
  await page.evaluate(() => CollabUI.handleConnectionSuccess());
  assert.equal(await isOpen(page, 'dialog-collab-scan'), false);
  assert.ok(await settle(page, (m) => document.getElementById('toast').textContent === m, await tr(page, 'collab.toast.connectSuccess')));

  // Escape closes without ending the session; Cancel ends it.
  await scanFor();
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page, 'dialog-collab-scan'), false);
  assert.equal((await calls(page)).filter((c) => c[0] === 'stop').length, 0);
  await scanFor();
  await page.click('#btn-collab-scan-cancel');
  assert.equal(await isOpen(page, 'dialog-collab-scan'), false);
  assert.deepEqual((await calls(page)).at(-1), ['stop']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the server scan on the browser road says it is not supported', async () => {
  const { page, context } = await started();
  await page.evaluate(() => CollabUI.handleConnectionTimeout('team', 'Ann', '#123456'));
  assert.ok(await settle(page, () => document.getElementById('dialog-collab-scan').open));
  assert.equal(await text(page, '#collab-scan-message'), await tr(page, 'collab.scan.notSupported'));
  assert.ok(!(await page.isVisible('#collab-scan-loader')));
  assert.ok(!(await page.isVisible('#btn-collab-scan-retry')));
  assert.ok(!(await page.isVisible('#collab-scan-results')));
  await context.close();
});
