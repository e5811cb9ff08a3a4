// The animation format's texts: the keyframes of each type (numbers only,
// bad amounts refused), the animation string, the text surgery on a drawing's
// animation style element (a block replaced in place, a trigger class's rules
// rewritten at the end or removed), and the check that lets only the
// manager's own shapes of a stored style element through.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const warnings = [];
const quiet = { ...console, warn: (...a) => warnings.push(a.join(' ')) };
const { AnimKit: K } = loadPageScripts(['js/svg/svg_animation_format.js', 'js/svg/svg_animation_keyframes.js',
  'js/svg/svg_animation_rules.js'], { console: quiet });

const frames = (css) => css.split('\n').slice(1, -1).map((l) => l.trim());

test('keyframes of each type from its amount', () => {
  const cases = [
    ['spin', 360, ['from { transform: rotate(0deg); }', 'to { transform: rotate(360deg); }']],
    ['swing', 30, ['0% { transform: rotate(-15deg); }', '50% { transform: rotate(15deg); }', '100% { transform: rotate(-15deg); }']],
    ['swing', '-30', ['0% { transform: rotate(15deg); }', '50% { transform: rotate(-15deg); }', '100% { transform: rotate(15deg); }']],
    ['bounce', '20', ['0% { transform: translateY(0px); }', '50% { transform: translateY(-20px); }', '100% { transform: translateY(0px); }']],
    ['pulse', 1.5, ['0% { transform: scale(1); }', '50% { transform: scale(1.5); }', '100% { transform: scale(1); }']],
    ['shake', -10, ['0%, 100% { transform: translateX(0); }', '25% { transform: translateX(10px); }', '75% { transform: translateX(-10px); }']],
    ['float', 8, ['0%, 100% { transform: translateY(0); }', '50% { transform: translateY(-8px); }']],
    ['flip', 180, ['from { transform: perspective(400px) rotateY(0deg); }', 'to { transform: perspective(400px) rotateY(180deg); }']],
    ['jelly', 1.2, ['0%, 100% { transform: scale(1, 1); }', '25% { transform: scale(1.2, 0.83); }', '50% { transform: scale(1, 1); }',
      '75% { transform: scale(0.83, 1.2); }']],
    ['fade-in', '', ['0% { opacity: 0; }', '100% { opacity: 1; }']],
    ['fade-out', '', ['0% { opacity: 1; }', '100% { opacity: 0; }']],
    ['flash', '', ['0%, 100% { opacity: 1; }', '50% { opacity: 0; }']],
    ['slide-in', 'left', ['0% { transform: translate(50px, 0); opacity: 0; }', '100% { transform: translate(0, 0); opacity: 1; }']],
    ['slide-in', 'bottom-right', ['0% { transform: translate(-50px, -50px); opacity: 0; }', '100% { transform: translate(0, 0); opacity: 1; }']],
    ['slide-in', 'center', ['0% { transform: translate(0, 0); opacity: 0; }', '100% { transform: translate(0, 0); opacity: 1; }']],
    ['slide-in', 'sideways', ['0% { transform: translate(50px, 0); opacity: 0; }', '100% { transform: translate(0, 0); opacity: 1; }']],
    ['slide-out', 'top', ['0% { transform: translate(0, 0); opacity: 1; }', '100% { transform: translate(0, -50px); opacity: 0; }']],
    ['slide-out', 'bottom-left', ['0% { transform: translate(0, 0); opacity: 1; }', '100% { transform: translate(-50px, 50px); opacity: 0; }']],
    ['color-fill', '#00ff00', ['0% { fill: transparent; }', '100% { fill: #00ff00; }']],
    ['dash-draw', 120, ['0% { stroke-dashoffset: 120; }', '100% { stroke-dashoffset: 0; }']],
  ];
  for (const [type, amount, want] of cases) {
    const css = K.generateKeyframeCss('anim-x-abcdef', type, amount);
    assert.equal(css.split('\n')[0], '@keyframes anim-x-abcdef {', type);
    assert.deepEqual(frames(css), want, `${type} ${amount}`);
  }
});

test('a bad amount gives no keyframes and a warning; nothing but numbers and colours is written', () => {
  const cases = [
    ['spin', undefined], ['spin', null], ['spin', ''], ['spin', 'abc'], ['spin', '10deg; } body { color: red'],
    ['pulse', Infinity], ['bounce', 'Infinity'],
    // jelly divides by its amount: 0 would write "Infinity"
    ['jelly', 0], ['jelly', '0'],
    ['color-fill', 'url(#x)'], ['color-line', 'red; } * { display: none'], ['color-fill', 'var(--app-accent)'],
    ['nonsense', 5],
  ];
  for (const [type, amount] of cases) {
    warnings.length = 0;
    assert.equal(K.generateKeyframeCss('anim-x-abcdef', type, amount), '', `${type} ${amount}`);
    if (type !== 'nonsense') assert.equal(warnings.length, 1, `${type} ${amount} warned`);
  }
});

test('the animation string: delay only when set, "both" for the types that keep their last frame when played a number of times', () => {
  const cases = [
    [{ name: 'anim-spin-k2x9qa', type: 'spin', dur: 1.2 }, 'anim-spin-k2x9qa 1.2s ease-in-out infinite'],
    [{ name: 'n', type: 'fade-in', dur: 1, delay: 2, repeat: '1' }, 'n 1s ease-in-out 2s 1 both'],
    [{ name: 'n', type: 'spin', dur: 2, repeat: '3', easing: 'linear' }, 'n 2s linear 3'],
    [{ name: 'n', type: 'dash-draw', dur: '0.5', delay: -1, repeat: 'infinite' }, 'n 0.5s ease-in-out -1s infinite'],
    [{ name: 'n', type: 'color-fill', dur: 'x', easing: 'steps(2); color: red', repeat: '1' }, 'n 1s ease-in-out 1 both'],
  ];
  for (const [params, want] of cases) assert.equal(K.animationString(params), want);
});

const STYLE_START = '@keyframes anim-spin-aaaaaa {\n  from { transform: rotate(0deg); }\n  to { transform: rotate(90deg); }\n}';

test('trigger-rule text surgery: one block per name in place, a class\'s rules rewritten at the end', () => {
  const T = 'anim-trigger-anim-spin-aaaaaa';
  let text = K.withKeyframes('', 'anim-spin-aaaaaa', STYLE_START);
  assert.equal(text, STYLE_START + '\n' + K.PAUSED_RULE + '\n' + K.RUNNING_RULE, 'the utility rules once, after the first block');
  text = K.withTriggerRules(text, T, K.autoRule(T, 'spin'));
  const other = K.generateKeyframeCss('anim-pulse-bbbbbb', 'pulse', 2);
  text = K.withKeyframes(text, 'anim-pulse-bbbbbb', other);
  text = K.withTriggerRules(text, 'anim-trigger-anim-pulse-bbbbbb', K.autoRule('anim-trigger-anim-pulse-bbbbbb', 'pulse'));

  // spin applied again with another amount: its block replaced where it stood, still one auto rule
  const again = K.generateKeyframeCss('anim-spin-aaaaaa', 'spin', 45);
  let twice = K.withKeyframes(text, 'anim-spin-aaaaaa', again);
  twice = K.withTriggerRules(twice, T, K.autoRule(T, 'spin'));
  assert.ok(twice.startsWith(again + '\n'), 'the replaced block keeps its place');
  assert.equal(twice.split('@keyframes anim-spin-aaaaaa').length, 2);
  assert.equal(twice.split('.' + T + ':not(:focus)').length, 2, 'one auto rule');
  assert.ok(twice.endsWith(K.autoRule(T, 'spin')), 'the rewritten rules at the end');
  assert.ok(twice.includes(K.autoRule('anim-trigger-anim-pulse-bbbbbb', 'pulse')));

  // click: four rules in place of the auto rule; back to auto: one rule in place of the four
  const click = K.withTriggerRules(twice, T, K.clickRules(T, 'spin', 'anim-spin-aaaaaa 1s ease-in-out infinite'));
  assert.equal(click.split('\n').filter((l) => l.includes('.' + T)).length, 4);
  assert.ok(!click.includes('.' + T + ':not(:focus)'));
  const auto = K.withTriggerRules(click, T, K.autoRule(T, 'spin'));
  assert.deepEqual(auto.split('\n').filter((l) => l.includes('.' + T)), [K.autoRule(T, 'spin')]);
  assert.ok(auto.includes('anim-trigger-anim-pulse-bbbbbb'), 'the other class keeps its rules');

  // a class that is a prefix of another leaves the longer one alone
  const longer = K.withTriggerRules(auto, T + 'x', K.autoRule(T + 'x', 'spin'));
  assert.ok(K.withoutTriggerRules(longer, T).includes('.' + T + 'x:not(:focus)'));

  // removal: the block and the class's rules go, the utility rules stay
  const removed = K.withoutTriggerRules(K.withoutKeyframes(auto, 'anim-spin-aaaaaa'), T);
  assert.ok(!removed.includes('anim-spin-aaaaaa'));
  assert.ok(removed.startsWith(K.PAUSED_RULE + '\n' + K.RUNNING_RULE + '\n@keyframes anim-pulse-bbbbbb {'), 'the utility rules stay');
});

test('a stored animation style keeps only the rules the manager writes', () => {
  const T = 'anim-trigger-anim-fade-in-cccccc';
  const own = [
    K.generateKeyframeCss('anim-fade-in-cccccc', 'fade-in', ''),
    K.generateKeyframeCss('anim-color-fill-dddddd', 'color-fill', '#0080ff'),
    K.generateKeyframeCss('anim-flip-eeeeee', 'flip', -90),
    K.PAUSED_RULE, K.RUNNING_RULE,
    K.autoRule(T, 'fade-in'),
    K.clickRules('anim-trigger-anim-color-fill-dddddd', 'color-fill', 'anim-color-fill-dddddd 2s linear 1s 1 both'),
    // the older auto rule
    '#preview:not(.playing-sequence) .anim-trigger-x { animation: none !important; }',
  ].join('\n');
  assert.equal(K.keptAnimationStyle(own), own);
  const hostile = [
    '@import url("https://example.invalid/x.css");',
    'body { background: red; }',
    '.anim-trigger-x { background: url(https://example.invalid/p.png); }',
    '#toolbar .anim-trigger-x { animation: none; }',
    '.anim-trigger-x, .toolbar { outline: none; }',
    '@keyframes spin { from { opacity: 0; } }',
    '@keyframes anim-a-b { from { background-image: url(x); } }',
    '@keyframes anim-a-c { from { fill: var(--accent); } }',
    '@media screen { .anim-paused { animation-play-state: paused; } }',
    '.anim-trigger-y { animation: anim-a-b 1s url(x) !important; }',
    '.anim-trigger-z { outline: none; /* } body { color: red } */ }',
    '@font-face { font-family: x; src: url(x.woff); }',
  ];
  for (const rule of hostile) {
    assert.equal(K.keptAnimationStyle(own + '\n' + rule), own, rule);
    assert.equal(K.keptAnimationStyle(rule + '\n' + own), own, rule);
  }
});
