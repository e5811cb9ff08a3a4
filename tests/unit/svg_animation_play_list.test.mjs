// The play list's plain steps: an entry's length (the longest animation of
// its step, one cycle, 1 s when none), the cumulative delays of auto mode and
// the point where auto play stops, the stored list's compact text and a
// wrapper's animation string from its data.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const { AnimKit: K } = loadPageScripts(['js/svg/svg_animation_format.js', 'js/svg/svg_animation_play_list.js']);

test('cumulative delays: each entry waits for the ones before it; a gone entry adds nothing', () => {
  // [lengths (null: element gone), delays, total]
  const cases = [
    [[2, 1, 3], [0, 2, 3], 6],
    [[1], [0], 1],
    [[], [], 0],
    [[2, null, 3], [0, null, 2], 5],
    [[0.5, 0.25, 1.5], [0, 0.5, 0.75], 2.25],
  ];
  for (const [lengths, delays, total] of cases) {
    assert.deepEqual(JSON.parse(JSON.stringify(K.cumulativeDelays(lengths))), { delays, total }, String(lengths));
  }
});

test('an entry lasts one cycle of its step\'s longest animation, motion included', () => {
  const spin = (dur, step, repeat = '1') => ({ type: 'spin', dur, step, repeat });
  // [animations by type, step, length]
  const cases = [
    [{ spin: spin(2, 1), pulse: spin(3, 1) }, 1, 3],
    [{ spin: spin(1, 1, '3') }, 1, 1],
    [{ spin: spin(2, 1), pulse: spin(5, 2) }, 1, 2],
    [{ spin: spin(2, 1), motion: { pathId: '#r', dur: 4, step: 2 } }, 2, 4],
    [{ spin: spin(2, 1) }, 2, 1],
    [{}, 1, 1],
    [{ spin: spin(NaN, 1) }, 1, 1],
  ];
  for (const [data, step, length] of cases) assert.equal(K.stepLength(data, step), length, JSON.stringify(data) + ' ' + step);
});

test('the stored list is compact {id, step} JSON; a missing step is written as 1', () => {
  const text = K.playListText([{ id: 'a', node: {}, step: 1 }, { id: 'b', step: 2 }, { id: 'c' }]);
  assert.equal(text, '[{"id":"a","step":1},{"id":"b","step":2},{"id":"c","step":1}]');
  // The older form of plain ids reads as step 1.
  assert.deepEqual(['a', { id: 'b', step: 0 }, { id: 'c', step: 3 }].map((e) => ({ ...K.entryOf(e) })),
    [{ id: 'a', step: 1 }, { id: 'b', step: 1 }, { id: 'c', step: 3 }]);
});

test('a wrapper\'s animation string comes from its data, with defaults and a replaced delay', () => {
  const wrapper = (attrs) => ({ getAttribute: (n) => (n in attrs ? attrs[n] : null) });
  const full = wrapper({ 'data-anim-name': 'anim-spin-abc123', 'data-anim-dur': '2', 'data-anim-easing': 'linear',
    'data-anim-delay': '1.5', 'data-anim-repeat': 'infinite' });
  assert.equal(K.wrapperAnimation(full), 'anim-spin-abc123 2s linear 1.5s infinite normal both');
  assert.equal(K.wrapperAnimation(full, 0), 'anim-spin-abc123 2s linear 0s infinite normal both');
  assert.equal(K.wrapperAnimation(wrapper({ 'data-anim-name': 'anim-pulse-x' })), 'anim-pulse-x 1s ease-in-out 0s 1 normal both');
});
