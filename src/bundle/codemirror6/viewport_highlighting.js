// Syntax highlighting whose cost follows the visible text, not the document.
//
// The component's highlighting plug-in walks the top-level blocks of the
// syntax tree one by one from the start of the document up to the visible
// range, each time the tree changes. In a long Markdown document that walk
// costs more than the rest of a keystroke together. The plug-in here does the
// same work on a slice of the tree: a top node of the same type holding only
// the top-level blocks that overlap the visible range, found by binary search
// through the balance nodes. The highlighter sees the same nodes with the
// same parents inside the range, so it emits the same classes.
//
// `syntaxHighlighting` registers a highlighter exactly as the component's
// function of that name does (style module, main or fallback, light or dark
// theme) but draws with this plug-in; `withViewportHighlighting` turns a
// ready-made set-up, and `oneDarkWithViewportHighlighting` the dark theme,
// into ones that draw with it. The entry publishes these under the
// component's names.
import { Tree, NodeProp } from '@lezer/common';
import { highlightTree } from '@lezer/highlight';
import { Facet, Prec, RangeSetBuilder } from '@codemirror/state';
import { EditorView, ViewPlugin, Decoration } from '@codemirror/view';
import { syntaxTree, syntaxHighlighting as componentHighlighting, HighlightStyle,
  defaultHighlightStyle } from '@codemirror/language';
import { oneDarkTheme, oneDarkHighlightStyle } from '@codemirror/theme-one-dark';

// The component's own plug-in: the one extension that every result of its
// highlighting function shares. Null when a version of the component is not
// built that way; then its own functions are used unchanged.
const COMPONENT_PLUGIN = (() => {
  const a = componentHighlighting(HighlightStyle.define([]));
  const b = componentHighlighting(HighlightStyle.define([]));
  const shared = Array.isArray(a) && Array.isArray(b) ? a.filter((ext) => b.includes(ext)) : [];
  return shared.length === 1 ? shared[0] : null;
})();

export const replacesComponentPlugin = COMPONENT_PLUGIN !== null;

// An extension with the component's plug-in taken out wherever it is nested.
function withoutComponentPlugin(ext) {
  if (Array.isArray(ext)) return ext.filter((e) => e !== COMPONENT_PLUGIN).map(withoutComponentPlugin);
  return ext;
}

function isBalanceNode(node) {
  return node instanceof Tree && node.type.isAnonymous && !node.prop(NodeProp.mounted);
}

// Pushes the real nodes under `tree` (at `offset`) that overlap [from, to),
// descending only into balance nodes.
function collectOverlapping(tree, offset, from, to, nodes, positions) {
  const { children } = tree;
  let lo = 0;
  let hi = children.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (offset + tree.positions[mid] + children[mid].length <= from) lo = mid + 1;
    else hi = mid;
  }
  for (let i = lo; i < children.length; i++) {
    const start = offset + tree.positions[i];
    if (start >= to) break;
    const child = children[i];
    if (isBalanceNode(child)) collectOverlapping(child, start, from, to, nodes, positions);
    else {
      nodes.push(child);
      positions.push(start);
    }
  }
}

// A tree with the top node of `tree` holding only its top-level nodes that
// overlap [from, to). A top node that mounts another tree is left whole.
export function visibleSlice(tree, from, to) {
  if (tree.prop(NodeProp.mounted)) return tree;
  const nodes = [];
  const positions = [];
  collectOverlapping(tree, 0, from, to, nodes, positions);
  return new Tree(tree.type, nodes, positions, tree.length, tree.propValues);
}

// Registered highlighters: { highlighter, fallback, themeType }.
const registered = Facet.define();

// The highlighters in force, as the component chooses them: the main ones
// for the current theme, or else the fallbacks. The same array is returned
// while the registrations and the theme stay the same.
const activeCache = new WeakMap();
function activeHighlighters(state) {
  const entries = state.facet(registered);
  const dark = state.facet(EditorView.darkTheme);
  const cached = activeCache.get(entries);
  if (cached && cached.dark === dark) return cached.result;
  const main = [];
  const fallback = [];
  for (const e of entries) {
    if (e.fallback) fallback.push(e.highlighter);
    else if (!e.themeType || (e.themeType === 'dark') === dark) main.push(e.highlighter);
  }
  const result = main.length ? main : fallback.length ? fallback : null;
  activeCache.set(entries, { dark, result });
  return result;
}

class ViewportHighlighter {
  constructor(view) {
    this.markCache = Object.create(null);
    this.tree = syntaxTree(view.state);
    this.decorations = this.buildDeco(view, activeHighlighters(view.state));
    this.decoratedTo = view.viewport.to;
  }

  update(update) {
    const tree = syntaxTree(update.state);
    const highlighters = activeHighlighters(update.state);
    const styleChange = highlighters !== activeHighlighters(update.startState);
    const { viewport } = update.view;
    const decoratedToMapped = update.changes.mapPos(this.decoratedTo, 1);
    if (tree.length < viewport.to && !styleChange && tree.type === this.tree.type && decoratedToMapped >= viewport.to) {
      // The new tree does not reach the end of the view yet: keep the old
      // marks until it does.
      this.decorations = this.decorations.map(update.changes);
      this.decoratedTo = decoratedToMapped;
    } else if (tree !== this.tree || update.viewportChanged || styleChange) {
      this.tree = tree;
      this.decorations = this.buildDeco(update.view, highlighters);
      this.decoratedTo = viewport.to;
    }
  }

  buildDeco(view, highlighters) {
    if (!highlighters || !this.tree.length) return Decoration.none;
    const builder = new RangeSetBuilder();
    const put = (from, to, style) => {
      builder.add(from, to, this.markCache[style] || (this.markCache[style] = Decoration.mark({ class: style })));
    };
    for (const { from, to } of view.visibleRanges) {
      highlightTree(visibleSlice(this.tree, from, to), highlighters, put, from, to);
    }
    return builder.finish();
  }
}

const viewportHighlighter = Prec.high(ViewPlugin.fromClass(ViewportHighlighter, {
  decorations: (v) => v.decorations,
}));

// Same arguments and registrations as the component's function of this name.
export function syntaxHighlighting(highlighter, options) {
  if (!replacesComponentPlugin) return componentHighlighting(highlighter, options);
  const themeType = highlighter instanceof HighlightStyle ? highlighter.themeType : undefined;
  return [
    viewportHighlighter,
    registered.of({ highlighter, fallback: !!(options && options.fallback), themeType }),
    withoutComponentPlugin(componentHighlighting(highlighter, options)),
  ];
}

// A ready-made set-up (which highlights with the default style as its
// fallback) drawing with this plug-in.
export function withViewportHighlighting(setup) {
  if (!replacesComponentPlugin) return setup;
  return [withoutComponentPlugin(setup), viewportHighlighter,
    registered.of({ highlighter: defaultHighlightStyle, fallback: true, themeType: undefined })];
}

export const oneDarkWithViewportHighlighting = [oneDarkTheme, syntaxHighlighting(oneDarkHighlightStyle)];
