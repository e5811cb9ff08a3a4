// The live change of a toolbar control: values applied while it moves are
// written back once, at the release, at the control's change or after the
// 400 ms pause; a cancel puts the targets' inline style back; a session left
// open on other targets is written first; a released session writes nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

// A page with a hand-driven clock and a document whose listeners the test fires.
function fakePage() {
  let now = 0;
  const timers = new Map();
  let nextId = 1;
  const listeners = new Map();
  const clock = {
    setTimeout: (fn, ms) => { timers.set(nextId, { fn, at: now + ms }); return nextId++; },
    clearTimeout: (id) => timers.delete(id),
    runFor(ms) {
      now += ms;
      for (const [id, t] of [...timers]) if (t.at <= now) { timers.delete(id); t.fn(); }
    },
  };
  const document = {
    addEventListener: (type, fn) => listeners.set(type, (listeners.get(type) || new Set()).add(fn)),
    removeEventListener: (type, fn) => listeners.get(type)?.delete(fn),
    fire: (type) => [...(listeners.get(type) || [])].forEach((fn) => fn({ type })),
    count: (type) => (listeners.get(type) || new Set()).size,
  };
  const page = loadPageScripts(['js/svg/svg_attributes.js', 'js/svg/svg_live_commit.js'],
    { setTimeout: clock.setTimeout, clearTimeout: clock.clearTimeout, document });
  return { page, clock, document };
}

function element(style) {
  const attrs = new Map(style === null ? [] : [['style', style]]);
  return { getAttribute: (k) => (attrs.has(k) ? attrs.get(k) : null), setAttribute: (k, v) => attrs.set(k, v),
    removeAttribute: (k) => attrs.delete(k) };
}

function session(env, targets) {
  const writes = [];
  const s = env.page.SvgKit.liveCommit({
    targets: () => targets,
    apply: (v, nodes) => nodes.forEach((n) => n.setAttribute('style', 'opacity: ' + v)),
    write: (nodes) => writes.push(nodes.map((n) => n.getAttribute('style'))),
  });
  return { s, writes };
}

test('many values make one write: at the pause, at the release, or at commit', () => {
  // [case, what ends the session]
  const CASES = [['pause', (env) => env.clock.runFor(1)], ['release', (env) => env.document.fire('pointerup')],
    ['commit', (env, s) => s.commit()]];
  for (const [name, finish] of CASES) {
    const env = fakePage();
    const box = element(null);
    const { s, writes } = session(env, [box]);
    for (const v of [0.1, 0.5, 0.9]) { s.apply(v); env.clock.runFor(300); }
    env.clock.runFor(99);
    assert.deepEqual(writes, [], name + ': nothing written while it moves, nor 399 ms after the last value');
    finish(env, s);
    assert.deepEqual(writes, [['opacity: 0.9']], name);
    env.clock.runFor(1000);
    env.document.fire('pointerup');
    assert.deepEqual([writes.length, s.active, env.document.count('pointerup')], [1, false, 0], name + ': ended');
  }
});

test('a cancel restores the style and the further state; other targets commit first; a release writes nothing', () => {
  const env = fakePage();
  const a = element('fill: red');
  const b = element(null);
  const restored = [];
  const s = env.page.SvgKit.liveCommit({
    targets: () => [a, b], apply: (v, nodes) => nodes.forEach((n) => n.setAttribute('style', 'fill: ' + v)),
    snapshot: () => 'kept', restore: (state) => restored.push(state), write: () => restored.push('written'),
  });
  s.apply('blue');
  s.cancel();
  assert.deepEqual([a.getAttribute('style'), b.getAttribute('style'), restored], ['fill: red', null, ['kept']]);
  env.clock.runFor(1000);
  assert.deepEqual(restored, ['kept'], 'no write after a cancel');

  s.apply('green');
  s.commitUnless([a, b]);
  assert.equal(s.active, true, 'the same targets: still open');
  s.commitUnless([a]);
  assert.deepEqual([s.active, restored], [false, ['kept', 'written']], 'other targets: written first');

  s.apply('gold');
  s.release();
  env.clock.runFor(1000);
  assert.deepEqual([s.active, restored.length, a.getAttribute('style')], [false, 2, 'fill: gold']);
  // Nothing selected: nothing begins.
  const none = session(env, []);
  none.s.apply(1);
  assert.equal(none.s.active, false);
});
