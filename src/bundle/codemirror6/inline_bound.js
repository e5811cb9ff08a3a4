// A bound on the delimiter runs the Markdown parser pairs up in one block.
//
// The Markdown parser collects the emphasis-like delimiter runs of a block
// (`*`, `_`, `~`, `^`) and pairs each closing run with an opening one by
// scanning back through all runs before it. On a block made of runs that can
// both open and close (`*a*a*a...`) half of those scans find nothing and go
// back to the block's start, so a single long line costs time in the square
// of its runs: 50,000 of them keep the editor busy for seconds, in one step
// of the parse that no time budget can interrupt.
//
// `delimiterBound` is a Markdown extension with an inline parser that runs
// before the emphasis parser and counts the delimiter runs of the block
// being parsed. Up to `MAX_DELIMITER_RUNS` it lets the parsers that follow
// handle each run as before; past the bound a run is plain text. Blocks with
// fewer runs (every ordinary paragraph) parse exactly as without it.
// `withDelimiterBound` adds it to the configuration of a Markdown language
// support, ahead of the configuration's own extensions.

// Delimiter runs paired up per block; the pairing's worst case at this size
// is a few million steps.
export const MAX_DELIMITER_RUNS = 4000;

// '*', '_', '~', '^'
const DELIMITERS = new Set([42, 95, 126, 94]);

// Runs seen so far, per inline context (one per block being parsed).
const runsSeen = new WeakMap();

function boundDelimiterRuns(cx, next, start) {
  if (!DELIMITERS.has(next)) return -1;
  const seen = (runsSeen.get(cx) || 0) + 1;
  runsSeen.set(cx, seen);
  if (seen <= MAX_DELIMITER_RUNS) return -1;
  let end = start + 1;
  while (end < cx.end && cx.char(end) === next) end++;
  return end;
}

export const delimiterBound = {
  parseInline: [{ name: 'DelimiterBound', parse: boundDelimiterRuns, before: 'Emphasis' }],
};

export function withDelimiterBound(config = {}) {
  return { ...config, extensions: [delimiterBound, config.extensions || []] };
}
