// Faster re-parsing of long Markdown documents after an edit.
//
// The editor re-parses the document after every change, handing the parser
// the previous tree as fragments. The Markdown parser re-reads every block
// before the change from those fragments one by one, so an edit near the end
// of a long document costs time in proportion to what comes before it.
//
// `withPrefixReuse` wraps the language of a Markdown language support with a
// parser that keeps the unchanged start of the previous tree as it is (whole
// subtrees, a few per level of the tree) and lets the Markdown parser parse
// only from a restart point before the first change. A restart point is the
// start of a top-level block of the previous tree that
//   - begins a line after an empty line (a blank line closes every leaf
//     block, and what closes a container there is decided by the block's
//     first line alone), and
//   - has its whole first line before the first change,
// so the blocks before it come out of a full parse of the new text exactly as
// they stand in the previous tree. When no such point is found near the
// change, or the parse is not a plain top-level one, the Markdown parser runs
// as it would without the wrapper.
import { Parser, Tree, TreeBuffer, NodeType, NodeProp } from '@lezer/common';
import { Language, LanguageSupport } from '@codemirror/language';

// Top-level blocks looked at, going back from the change, for a restart point.
const MAX_CANDIDATES = 64;
// Longest first line of a block that is checked for its end.
const MAX_FIRST_LINE = 4096;
// Below this position a restart gains nothing worth the bookkeeping.
const MIN_RESTART = 2048;

// The fragment that holds the unchanged start of the document, if any.
function prefixFragment(fragments) {
  const first = fragments[0];
  return first && first.from === 0 && first.offset === 0 ? first : null;
}

// Where the previous tree stops being trustworthy: the fragment's end, or the
// position at which its parse was stopped (a numeric per-node property of the
// top node that is not the Markdown context hash).
function reusableEnd(fragment) {
  let end = fragment.to;
  for (const [prop, value] of fragment.tree.propValues) {
    if (prop !== NodeProp.contextHash && prop.perNode && typeof value === 'number') end = Math.min(end, value);
  }
  return end;
}

function isBalanceNode(node) {
  return node instanceof Tree && node.type.isAnonymous;
}

// Top-level blocks of `tree` that start before `pos`, last first.
function* blocksBackward(tree, offset, pos) {
  for (let i = tree.children.length - 1; i >= 0; i--) {
    const from = offset + tree.positions[i];
    if (from >= pos) continue;
    const child = tree.children[i];
    if (isBalanceNode(child)) yield* blocksBackward(child, from, pos);
    else yield from;
  }
}

function isRestartPoint(input, from, limit) {
  if (from < MIN_RESTART || input.read(from - 2, from) !== '\n\n') return false;
  return input.read(from, Math.min(limit, from + MAX_FIRST_LINE)).includes('\n');
}

function findRestart(input, tree, limit) {
  let seen = 0;
  for (const from of blocksBackward(tree, 0, limit)) {
    if (isRestartPoint(input, from, limit)) return from;
    if (++seen >= MAX_CANDIDATES) break;
  }
  return -1;
}

// The subtrees of `tree` that lie wholly before `pos`, with their positions,
// descending only into the balance nodes that straddle it. False when a real
// node straddles `pos` (then it is no block boundary).
function collectBefore(tree, offset, pos, nodes, positions) {
  for (let i = 0; i < tree.children.length; i++) {
    const child = tree.children[i];
    const from = offset + tree.positions[i];
    if (from >= pos) break;
    if (from + child.length <= pos) {
      nodes.push(child);
      positions.push(from);
    } else if (isBalanceNode(child)) {
      if (!collectBefore(child, from, pos, nodes, positions)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The whole tree: the kept subtrees, then the new parse's blocks under one
// balance node, balanced again like the Markdown parser's own trees.
function joinTrees(kept, restart, tail) {
  const hash = tail.prop(NodeProp.contextHash);
  const hashProps = hash == null ? undefined : [[NodeProp.contextHash, hash]];
  const nodes = kept.nodes.slice();
  const positions = kept.positions.slice();
  if (tail.children.length) {
    nodes.push(new Tree(NodeType.none, tail.children, tail.positions, tail.length, hashProps));
    positions.push(restart);
  }
  const whole = new Tree(tail.type, nodes, positions, restart + tail.length, tail.propValues);
  return whole.balance({ makeTree: (children, pos, length) => new Tree(NodeType.none, children, pos, length, hashProps) });
}

class PrefixReuseParse {
  constructor(inner, kept, restart) {
    this.inner = inner;
    this.kept = kept;
    this.restart = restart;
  }

  advance() {
    const tail = this.inner.advance();
    return tail ? joinTrees(this.kept, this.restart, tail) : null;
  }

  get parsedPos() { return this.inner.parsedPos; }

  get stoppedAt() { return this.inner.stoppedAt; }

  stopAt(pos) { this.inner.stopAt(pos); }
}

export class PrefixReuseParser extends Parser {
  constructor(inner) {
    super();
    this.inner = inner;
  }

  createParse(input, fragments, ranges) {
    const plain = () => this.inner.startParse(input, fragments, ranges);
    if (ranges.length !== 1 || ranges[0].from !== 0) return plain();
    const fragment = prefixFragment(fragments);
    if (!fragment || fragment.tree instanceof TreeBuffer) return plain();
    const restart = findRestart(input, fragment.tree, reusableEnd(fragment));
    if (restart < 0) return plain();
    const kept = { nodes: [], positions: [] };
    if (!collectBefore(fragment.tree, 0, restart, kept.nodes, kept.positions)) return plain();
    const inner = this.inner.startParse(input, fragments, [{ from: restart, to: ranges[0].to }]);
    return new PrefixReuseParse(inner, kept, restart);
  }
}

// The same language support with its language's parser wrapped.
export function withPrefixReuse(support) {
  const lang = support.language;
  const wrapped = new Language(lang.data, new PrefixReuseParser(lang.parser), [], lang.name);
  return new LanguageSupport(wrapped, support.support);
}
