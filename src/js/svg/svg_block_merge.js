// The stored text of a drawing kept where the canvas did not change it: the
// write-back's full serialisation of the live canvas (`written`, laid out) is
// merged into the block's stored body, element by element, so that an edit
// rewrites only the elements it changed plus the root's paper record, and an
// edit that changed nothing leaves the block as it was, byte for byte (its
// layout, comments, style rules as typed, parts the preview does not show).
// Both sides are compared in the form the canvas gets a text in: parsed and
// sanitised as the preview does, then serialised by the same rules as the
// canvas (svg_serialize.js), so marks of the page never count as changes.
// Pure text in, text out; called by both write paths (svg_sync_full_write.js).

(function () {
'use strict';

const { serializedNode, serializedOpeningTag, cleanStyle } = Features.lazy('SvgEditor',
  ['serializedNode', 'serializedOpeningTag', 'cleanStyle']);
const { sanitizeDrawing } = Features.lazy('Render', ['sanitizeDrawing']);
const { readPaperRecord } = Features.lazy('SvgKit', ['readPaperRecord']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const MARK = 'data-block-merge-k';
const INDENT = '  ';
// Root attributes that a write sets from the paper record or the page.
const ROOT_OWN = (name) => name === 'width' || name === 'height' || name === 'viewBox' || name === 'style'
  || name === 'version' || name.startsWith('data-paper-') || name === 'xmlns' || name.startsWith('xmlns:');
const PAPER_FIELDS = [['data-paper-width', 'paper', 'baseWidth'], ['data-paper-height', 'paper', 'baseHeight'],
  ['data-paper-x', 'paper', 'baseX'], ['data-paper-y', 'paper', 'baseY'], ['data-paper-zoom', 'view', 'zoom'],
  ['data-paper-offx', 'view', 'offX'], ['data-paper-offy', 'view', 'offY']];

// ---- the stored text's elements and where they stand ----

const TOKEN = /<!--[\s\S]*?-->|<!\[CDATA\[[\s\S]*?\]\]>|<\?[\s\S]*?\?>|<![^>]*>|<\/([^\s>]+)\s*>|<([^\s/>!?]+)((?:[^>"']|"[^"]*"|'[^']*')*?)(\/?)>/g;

// The element tree of well-formed markup with the text positions of each
// element: { start, openEnd, closeStart, end, selfClosing, children }.
function rawTree(text) {
  const top = { children: [] };
  const stack = [top];
  for (const m of text.matchAll(TOKEN)) {
    if (m[1] !== undefined) {
      const el = stack.pop();
      if (!el || el === top) return null;
      el.closeStart = m.index;
      el.end = m.index + m[0].length;
    } else if (m[2] !== undefined) {
      const el = { start: m.index, openEnd: m.index + m[0].length, selfClosing: m[4] === '/', children: [] };
      stack[stack.length - 1].children.push(el);
      if (el.selfClosing) { el.closeStart = el.start; el.end = el.openEnd; } else stack.push(el);
    }
  }
  return stack.length === 1 && top.children.length === 1 ? top.children[0] : null;
}

function parse(text) {
  const root = /<svg\b[^>]*>/i.exec(text);
  const ready = root && !/\sxmlns\s*=/.test(root[0]) ? text.replace(/<svg\b/i, '<svg xmlns="' + SVG_NS + '"') : text;
  const doc = new DOMParser().parseFromString(ready, 'image/svg+xml');
  if (doc.getElementsByTagName('parsererror').length) return null;
  const el = doc.documentElement;
  return el && el.localName === 'svg' ? el : null;
}

const elementsOf = (el) => Array.from(el.children);

// Pairs the parsed elements with the raw tree, in document order.
function pairRaw(el, raw, out) {
  out.push([el, raw]);
  const kids = elementsOf(el);
  if (kids.length !== raw.children.length) return false;
  return kids.every((kid, i) => pairRaw(kid, raw.children[i], out));
}

// Whitespace between elements is layout, on both sides of a comparison.
function dropLayout(el) {
  const hasElements = el.children.length > 0;
  for (const node of Array.from(el.childNodes)) {
    if (node.nodeType === 1) dropLayout(node);
    else if (node.nodeType === 8 || (hasElements && node.nodeType === 3 && !node.nodeValue.trim())) node.remove();
  }
}

// The stored drawing as the canvas got it (sanitised), each element knowing its raw place.
function storedDrawing(body) {
  const parsed = parse(body);
  const raw = parsed && rawTree(body);
  if (!raw) return null;
  const pairs = [];
  if (!pairRaw(parsed, raw, pairs)) return null;
  pairs.forEach(([el], k) => el.setAttribute(MARK, String(k)));
  const clean = sanitizeDrawing(parsed);
  if (!clean) return null;
  const rawOf = new Map();
  for (const el of [clean, ...clean.querySelectorAll('[' + MARK + ']')]) {
    const pair = pairs[Number(el.getAttribute(MARK))];
    el.removeAttribute(MARK);
    if (pair) rawOf.set(el, pair[1]);
  }
  pairs.forEach(([el]) => el.removeAttribute(MARK));
  dropLayout(clean);
  return { root: clean, parsed, rawOf };
}

// ---- comparing ----

const canonical = (node, options) => serializedNode(node, { svgIndex: options.svgIndex });

// Style values compared by their declarations: the engine rewrites a style
// attribute's spacing and last semicolon once its style object is touched.
const styleDeclarations = (value) => String(value || '').split(';').map((d) => d.trim().replace(/\s*:\s*/, ': '))
  .filter(Boolean).join('; ');
const normalStyles = (text) => text.replace(/ style="([^"]*)"/g, (m, v) => ' style="' + styleDeclarations(v) + '"');

const hasText = (el) => Array.from(el.childNodes).some((n) => (n.nodeType === 3 || n.nodeType === 4) && n.nodeValue.trim());
// An element's name and id, the id as the drawing has it (the preview may have renamed it).
const keyOf = (el) => el.localName + '#' + (el.hasAttribute('id') ? SvgEditor.textId(el.getAttribute('id')) : '');

// The page marks a stored element had, put back on its rewritten tag.
function keptMarks(stored, fresh) {
  const extra = {};
  for (const name of SvgEditor.PAGE_MARKS) if (stored.hasAttribute(name)) extra[name] = stored.getAttribute(name);
  if (stored.hasAttribute('style')
    && styleDeclarations(cleanStyle(stored.getAttribute('style'))) === styleDeclarations(cleanStyle(fresh.getAttribute('style')))) {
    extra.style = stored.getAttribute('style');
  }
  return extra;
}

// ---- the merge ----

function lineStart(text, pos) { return text.lastIndexOf('\n', pos - 1) + 1; }
function indentAt(text, pos) {
  const from = lineStart(text, pos);
  return /^[ \t]*/.exec(text.slice(from, pos))[0];
}
const onlySpace = (s) => /^[ \t]*$/.test(s);

// The layout indents the lines of a text, so line breaks and runs of blanks do not count.
const squeezed = (text) => text.replace(/\s+/g, ' ').trim();

// An element's laid-out text, its later lines indented by `indent`.
function laidOut(el, indent, options) {
  return Features.call('formatSVGCode', canonical(el, options)).split('\n').join('\n' + indent);
}

function mergeElement(text, stored, fresh, ctx, edits) {
  const { options, rawOf } = ctx;
  const raw = rawOf.get(stored);
  if (squeezed(normalStyles(canonical(stored, options))) === squeezed(normalStyles(canonical(fresh, options)))) return;
  if (raw.selfClosing && fresh.childNodes.length) {
    edits.push([raw.start, raw.end, laidOut(fresh, indentAt(text, raw.start), options)]);
    return;
  }
  const storedTag = serializedOpeningTag(stored, false, options);
  const freshTag = serializedOpeningTag(fresh, false, options);
  if (normalStyles(storedTag) !== normalStyles(freshTag)) {
    const tag = serializedOpeningTag(fresh, false, options, keptMarks(stored, fresh));
    edits.push([raw.start, raw.openEnd, tag + (raw.selfClosing ? ' />' : '>')]);
  }
  if (!raw.selfClosing) mergeChildren(text, stored, fresh, raw, ctx, edits);
}

function innerText(el, options) {
  return Array.from(el.childNodes, (n) => canonical(n, options)).join('');
}

function mergeChildren(text, stored, fresh, raw, ctx, edits) {
  const { options, rawOf } = ctx;
  if (hasText(stored) || hasText(fresh)) {
    if (squeezed(normalStyles(innerText(stored, options))) !== squeezed(normalStyles(innerText(fresh, options)))) {
      edits.push([raw.openEnd, raw.closeStart, innerText(fresh, options)]);
    }
    return;
  }
  const a = elementsOf(stored).filter((el) => rawOf.has(el));
  const b = elementsOf(fresh);
  let ia = 0, ib = 0, before = null;
  for (const [i, j] of aligned(a.map(keyOf), b.map(keyOf))) {
    replaceRun(text, a.slice(ia, i), b.slice(ib, j), before, raw, ctx, edits);
    mergeElement(text, a[i], b[j], ctx, edits);
    before = rawOf.get(a[i]);
    ia = i + 1;
    ib = j + 1;
  }
  replaceRun(text, a.slice(ia), b.slice(ib), before, raw, ctx, edits);
}

const ALIGN_LIMIT = 4e6;

// The index pairs of a longest common subsequence of two key lists (an
// element keeps its partner by name and id); beyond the limit, the common
// beginning and end only.
function aligned(x, y) {
  let head = 0;
  while (head < x.length && head < y.length && x[head] === y[head]) head++;
  let tail = 0;
  while (tail < x.length - head && tail < y.length - head && x[x.length - 1 - tail] === y[y.length - 1 - tail]) tail++;
  const pairs = [];
  for (let k = 0; k < head; k++) pairs.push([k, k]);
  const xs = x.slice(head, x.length - tail);
  const ys = y.slice(head, y.length - tail);
  if (xs.length && ys.length && xs.length * ys.length <= ALIGN_LIMIT) {
    const w = ys.length + 1;
    const len = new Uint32Array((xs.length + 1) * w);
    for (let i = xs.length - 1; i >= 0; i--) {
      for (let j = ys.length - 1; j >= 0; j--) {
        len[i * w + j] = xs[i] === ys[j] ? len[(i + 1) * w + j + 1] + 1 : Math.max(len[(i + 1) * w + j], len[i * w + j + 1]);
      }
    }
    for (let i = 0, j = 0; i < xs.length && j < ys.length;) {
      if (xs[i] === ys[j]) { pairs.push([head + i, head + j]); i++; j++; } else if (len[(i + 1) * w + j] >= len[i * w + j + 1]) i++; else j++;
    }
  }
  for (let k = tail; k > 0; k--) pairs.push([x.length - k, y.length - k]);
  return pairs;
}

// Stored elements with no partner on the canvas (`gone`) give way to the
// canvas's own (`added`), in the place of the first gone one, or after the
// element `before` (else at the start of the parent) when none is gone.
function replaceRun(text, goneEls, added, before, parentRaw, ctx, edits) {
  const { options, rawOf } = ctx;
  const gone = goneEls.map((el) => rawOf.get(el));
  if (gone.length) {
    const first = gone[0], last = gone[gone.length - 1];
    const indent = indentAt(text, first.start);
    const from = lineStart(text, first.start);
    const lineEnd = text.indexOf('\n', last.end);
    const to = lineEnd < 0 ? text.length : lineEnd;
    const wholeLines = onlySpace(text.slice(from, first.start)) && onlySpace(text.slice(last.end, to)) && from > 0;
    if (added.length) {
      edits.push([first.start, last.end, added.map((el) => laidOut(el, indent, options)).join('\n' + indent)]);
    } else if (wholeLines) {
      edits.push([from - 1, to, '']);
    } else {
      edits.push([first.start, last.end, '']);
    }
  } else if (added.length) {
    const at = before ? before.end : parentRaw.openEnd;
    const indent = before ? indentAt(text, before.start) : indentAt(text, parentRaw.start) + INDENT;
    edits.push([at, at, added.map((el) => '\n' + indent + laidOut(el, indent, options)).join('')]);
  }
}

// The stored root as the edit read it: a root without a paper record gets the
// one an opening gives it (svg_edit_root.js), from the same tag completion.
function storedPaperRoot(parsedRoot, storedTag, previewWidth) {
  if (parsedRoot.hasAttribute('data-paper-width')) return parsedRoot;
  const result = Features.call('normalizeSVGTagForPreviewWidth', storedTag, previewWidth);
  const completed = result && result.changed ? parse(result.line.replace(/\s*\/?>$/, '/>')) : null;
  return completed || parsedRoot;
}

// True when the paper record that the write gives differs from the stored one.
function paperChanged(storedRoot, freshRoot) {
  const record = readPaperRecord((name) => storedRoot.getAttribute(name));
  return PAPER_FIELDS.some(([name, part, field]) => {
    if (!freshRoot.hasAttribute(name)) return false;
    const now = Number(freshRoot.getAttribute(name));
    const then = Number(record[part][field]);
    return !(Math.abs(now - then) < 0.0005);
  });
}

function rootTagWithoutOwn(el, options) {
  const drop = {};
  for (const a of Array.from(el.attributes)) if (ROOT_OWN(a.name)) drop[a.name] = null;
  return serializedOpeningTag(el, true, options, drop);
}

const BACKGROUND = /^\s*background-color\s*:/i;

// The stored root style with its background colour taken from the written one.
function withBackground(storedStyle, writtenStyle) {
  const decls = (text) => String(text || '').split(';').map((d) => d.trim()).filter(Boolean);
  const kept = decls(storedStyle).filter((d) => !BACKGROUND.test(d));
  const background = decls(writtenStyle).filter((d) => BACKGROUND.test(d)).pop();
  const next = background ? [...kept, background] : kept;
  if (decls(storedStyle).join(';') === next.join(';')) return storedStyle || null;
  return next.length ? next.join('; ') + ';' : null;
}

// The root's new tag: the write's attributes and paper record, with the
// stored root's own style, version, XLink declaration and (missing) namespace.
function rootTag(stored, fresh, storedTag, options) {
  const extra = {};
  for (const name of ['style', 'version', 'xmlns:xlink']) if (stored.hasAttribute(name)) extra[name] = stored.getAttribute(name);
  // The paper's background is the canvas's: the written one replaces the stored one.
  const style = withBackground(stored.getAttribute('style'), fresh.getAttribute('style'));
  if (style !== (stored.getAttribute('style') || null)) extra.style = style;
  if (!/\sxmlns\s*=/.test(storedTag)) extra.xmlns = null;
  return serializedOpeningTag(fresh, true, options, extra);
}

function applyEdits(text, edits) {
  edits.sort((x, y) => y[0] - x[0] || y[1] - x[1]);
  let out = text;
  for (const [from, to, insert] of edits) out = out.slice(0, from) + insert + out.slice(to);
  return out;
}

// The stored `body` with the changes of `written` (the laid-out serialisation
// of the canvas) merged in; `body` itself when nothing changed; null when the
// stored body cannot be merged into (it does not parse), so that the caller
// writes `written` whole. `options`: { svgIndex, previewWidth, fromCanvas }
// (`fromCanvas`: `written` is the live canvas's own serialisation, which the
// preview sanitised already).
function mergedBlockBody(body, written, options = {}) {
  const stored = storedDrawing(String(body));
  const parsed = stored && parse(String(written));
  const fresh = parsed && (options.fromCanvas ? parsed : sanitizeDrawing(parsed));
  if (!fresh) return null;
  dropLayout(fresh);
  const ctx = { options, rawOf: stored.rawOf };
  const edits = [];
  const raw = stored.rawOf.get(stored.root);
  mergeChildren(body, stored.root, fresh, raw, ctx, edits);
  const storedTag = body.slice(raw.start, raw.openEnd);
  const rootChanged = edits.length > 0
    || paperChanged(storedPaperRoot(stored.parsed, storedTag, options.previewWidth), fresh)
    || rootTagWithoutOwn(stored.root, options) !== rootTagWithoutOwn(fresh, options)
    || withBackground(stored.parsed.getAttribute('style'), fresh.getAttribute('style')) !== (stored.parsed.getAttribute('style') || null);
  if (!rootChanged) return body;
  if (raw.selfClosing && fresh.childNodes.length) return null;
  const tag = rootTag(stored.parsed, fresh, storedTag, options);
  edits.push([raw.start, raw.openEnd, tag + (raw.selfClosing ? ' />' : '>')]);
  const merged = applyEdits(body, edits);
  // A merge that would not read back (a namespace the stored root lacks) gives way to the whole text.
  return parse(merged) ? merged : null;
}

Features.extend('SvgEditor', { mergedBlockBody });
})();
