// The speech-bubble outline: the documented example, the minimum box, the
// tail start clamped to the straight part of its side (also for a tail base
// wider than that part), each side's tip, and a given tip.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const { getBubblePath } = loadPageScripts(['js/svg/svg_base_tool.js', 'js/svg/svg_bubble_tool.js']).SvgTools;

const EXAMPLE = 'M 10 0 h 50 a 10 10 0 0 1 10 10 v 30 a 10 10 0 0 1 -10 10 h -30 l -10 15 l 0 -15 h -10 '
  + 'a 10 10 0 0 1 -10 -10 v -30 a 10 10 0 0 1 10 -10 z';

// The outline's end point after every command: relative commands from M, arcs by their end offsets.
function walk(d) {
  const t = d.split(' ');
  let x = Number(t[1]); let y = Number(t[2]);
  const points = [[x, y]];
  for (let i = 3; i < t.length;) {
    const c = t[i];
    if (c === 'h') { x += Number(t[i + 1]); i += 2; } else if (c === 'v') { y += Number(t[i + 1]); i += 2; } else if (c === 'l') {
      x += Number(t[i + 1]); y += Number(t[i + 2]); i += 3;
    } else if (c === 'a') { x += Number(t[i + 6]); y += Number(t[i + 7]); i += 8; } else { i += 1; continue; }
    points.push([x, y]);
  }
  return points;
}

test('the example and the minimum box give the same outline', () => {
  for (const [w, h, opts] of [[70, 50, {}], [0, 0, undefined], [10, 20, { side: 'nowhere' }], [70, 50, { pos: null, tailW: '' }]]) {
    assert.equal(getBubblePath(w, h, opts), EXAMPLE, `${w} × ${h}`);
  }
});

test('every outline closes, runs only forwards along its edges and reaches the tip', () => {
  const CASES = [
    // [width, height, options, tip expected]
    [120, 80, {}, [20, 95]],
    [120, 80, { side: 'top', pos: 40 }, [40, -15]],
    [120, 80, { side: 'left', pos: 30, tailW: 20 }, [-15, 35]],
    [120, 80, { side: 'right', pos: 30 }, [135, 30]],
    [70, 50, { pos: 100 }, [50, 65]],
    [70, 50, { pos: -40 }, [10, 65]],
    [70, 50, { tailW: 60 }, [30, 65]],
    [120, 80, { side: 'right', tx: 200, ty: -30 }, [200, -30]],
  ];
  for (const [w, h, opts, tip] of CASES) {
    const d = getBubblePath(w, h, opts);
    const name = `${w} × ${h} ${JSON.stringify(opts)}`;
    assert.doesNotMatch(d, /(h|v) --|NaN/, name);
    for (const m of d.matchAll(/(h|v) (-?)(\d+(?:\.\d+)?)/g)) {
      // Top edge and right edge run forwards (+), bottom and left backwards (written "-").
      assert.ok(Number(m[3]) >= 0, `${name}: ${m[0]}`);
    }
    const points = walk(d);
    const last = points[points.length - 1];
    assert.deepEqual(last, [10, 0], name + ' closes');
    assert.ok(points.some(([x, y]) => x === tip[0] && y === tip[1]), `${name} reaches ${tip}`);
    const along = opts.side === 'left' || opts.side === 'right' ? h : w;
    const starts = points.filter(([x, y]) => (opts.side === 'top' ? y === 0 : opts.side === 'left' ? x === 0
      : opts.side === 'right' ? x === w : y === h));
    for (const [x, y] of starts) {
      const at = opts.side === 'left' || opts.side === 'right' ? y : x;
      assert.ok(at >= 10 && at <= along - 10, `${name}: tail base ${at} within the straight part`);
    }
  }
});
