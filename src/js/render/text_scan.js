// Scans of the whole source text that the fast path decides on: the spans of
// the fenced blocks, raw HTML that may still be open at given offsets,
// whether a pattern occurs anywhere, where a string first occurs, and the
// line number of an offset. The text a pass renders is the next
// pass's old text, so the results for the last few texts are kept (by the text
// itself) and each text is scanned once; a text that differs from a kept one
// in a few lines has only those lines read again.

(function () {
'use strict';

// Raw HTML as the page's HTML parser reads the whole converted text: an element
// left open takes the later blocks in (or its formatting onto them), a comment
// or a text-only element hides them; void elements need no end. Start tags,
// end tags (only `</name>` is one), comments and `<?`/`<!` (bogus comments up
// to the next ">").
const RAW_MARKUP = /<!--|<[!?]|<\/([A-Za-z][A-Za-z0-9-]*)[ \t\n]*>|<([A-Za-z][A-Za-z0-9-]*)(?=[\s\/>])/g;
// The rest of a start tag after its name: attributes, then ">" or "/>".
const START_TAG_REST = /(?:\s+[A-Za-z_:][\w.:-]*(?:\s*=\s*(?:[^\s"'=<>`]+|'[^']*'|"[^"]*"))?)*\s*\/?>/y;
// Quoted attribute values (one left open runs to the end) and the ">" that ends a start tag.
const START_TAG_END = /=[ \t\n]*(?:"[^"]*(?:"|$)|'[^']*(?:'|$))|>/g;
const VOID_TAGS = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'param', 'source', 'track', 'wbr']);
// Their content is text up to their own end tag ("plaintext" has none).
const TEXT_ONLY_TAGS = new Set(['script', 'style', 'textarea', 'title', 'xmp', 'iframe', 'noembed', 'noframes', 'noscript', 'plaintext']);
// Elements an end tag of an enclosing element closes along with it.
const IMPLIED_END_TAGS = new Set(['p', 'li', 'dt', 'dd', 'option', 'optgroup', 'rb', 'rp', 'rt', 'rtc', 'tr', 'td', 'th', 'tbody', 'thead', 'tfoot', 'colgroup', 'caption']);
// Where markup may be code or attribute text and not raw HTML: code spans, math, image descriptions.
const MAYBE_NOT_MARKUP = /[`$]|!\[/;

// The lines that may open or close a fence, from `from` (a line start) up to
// `to` (a line end, or the text's end), with their offsets in `text`.
function scanFenceLines(text, from, to) {
  const found = [];
  const lines = /^ {0,3}(`{3,}|~{3,})(.*)$/gm;
  const part = from === 0 && to === text.length ? text : text.slice(from, to);
  for (let m = lines.exec(part); m; m = lines.exec(part)) {
    found.push({ at: from + m.index, end: from + m.index + m[0].length, char: m[1][0], length: m[1].length,
      closes: /^[ \t]*$/.test(m[2]), opens: !(m[1][0] === '`' && m[2].includes('`')) });
  }
  return found;
}

// Offsets [open, close) of the fenced blocks that start at the top level of the
// text: a fence closes on a line of at least as many of its own characters
// with only spaces or tabs after them; an unclosed fence runs to the end.
function pairFenceLines(fenceLines, length) {
  const spans = [];
  let open = null;
  for (const line of fenceLines) {
    if (open) {
      if (line.char === open.char && line.length >= open.length && line.closes) {
        spans.push([open.at, line.end]);
        open = null;
      }
    } else if (line.opens) {
      open = line;
    }
  }
  if (open) spans.push([open.at, length]);
  return spans;
}

// Index of the sorted, disjoint span that `pos` lies inside, or -1.
function spanAt(spans, pos) {
  let lo = 0, hi = spans.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (spans[mid][1] < pos) lo = mid + 1; else hi = mid;
  }
  return lo < spans.length && spans[lo][0] < pos && pos < spans[lo][1] ? lo : -1;
}

const KEPT_TEXTS = 2;
const _kept = [];

// The entry kept for `text` (the same string, or an equal one), made anew when missing.
function keptFor(text) {
  for (const entry of _kept) if (entry.text.length === text.length && entry.text === text) return entry;
  const entry = { text, lineRecords: new Map(), fences: null, firstOffsets: new Map(), lineMarks: null };
  _kept.unshift(entry);
  if (_kept.length > KEPT_TEXTS) _kept.pop();
  return entry;
}

// Index of the first of `records` (in the order of their offsets) at or after `pos`.
function firstRecordFrom(records, pos) {
  let lo = 0, hi = records.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (records[mid].at < pos) lo = mid + 1; else hi = mid;
  }
  return lo;
}

// Records of single lines of `text`, kept under `key`: `scan(text, from, to)`
// reads them from `from` (a line start) up to `to` (a line end, or the text's
// end), each record with its offset `at` in `text`. With `edit` ({ from: an
// earlier text whose entry is kept, start, newEnd: the first and last offsets
// of `text` that differ from it }) only the changed lines are read again; the
// records of the others are taken over, moved by `moved(record, delta)`.
// The kept entry of the earlier text of `edit` (other than `entry`) for which
// `has(entry)` holds; null without `edit` or such an entry.
function earlierEntry(entry, edit, has) {
  return (edit && _kept.find((e) => e !== entry && e.text === edit.from && has(e))) || null;
}

// The changed lines of `edit` (as for `lineRecordsOf`): `from`, the start of
// the first, and `to`, the end of the last, in `text`; `oldTo` that end in the
// earlier text.
function changedLines(text, edit) {
  const from = edit.start > 0 ? text.lastIndexOf('\n', edit.start - 1) + 1 : 0;
  let to = text.indexOf('\n', Math.max(edit.start, edit.newEnd + 1));
  if (to < 0) to = text.length;
  return { from, to, oldTo: to - (text.length - edit.from.length) };
}

function lineRecordsOf(text, key, scan, moved, edit) {
  const entry = keptFor(text);
  if (entry.lineRecords.has(key)) return entry.lineRecords.get(key);
  const before = earlierEntry(entry, edit, (e) => e.lineRecords.has(key));
  let records;
  if (!before) {
    records = scan(text, 0, text.length);
  } else {
    const delta = text.length - edit.from.length;
    const { from, to, oldTo } = changedLines(text, edit);
    const kept = before.lineRecords.get(key);
    records = kept.slice(0, firstRecordFrom(kept, from)).concat(scan(text, from, to));
    for (let i = firstRecordFrom(kept, oldTo + 1); i < kept.length; i++) records.push(delta ? moved(kept[i], delta) : kept[i]);
  }
  entry.lineRecords.set(key, records);
  return records;
}

const FENCE_LINES = 'fence lines';
// Every field of a record of scanFenceLines, written out (faster than spreading).
const movedFenceLine = (l, delta) => ({ at: l.at + delta, end: l.end + delta, char: l.char, length: l.length, closes: l.closes, opens: l.opens });

function fenceSpans(text, edit) {
  const entry = keptFor(text);
  if (!entry.fences) entry.fences = pairFenceLines(lineRecordsOf(text, FENCE_LINES, scanFenceLines, movedFenceLine, edit), text.length);
  return entry.fences;
}

// True when the lines that `edit` (as for `lineRecordsOf`) changed hold a
// line that may open or close a fence, in the new `text` or in the earlier
// one. Otherwise the fences of both texts pair alike.
function fenceLinesChanged(text, edit) {
  const { from, to, oldTo } = changedLines(text, edit);
  return scanFenceLines(text, from, to).length > 0 || scanFenceLines(edit.from, from, oldTo).length > 0;
}

// The offset of the first `needle` in `text` (-1 if none), kept per text.
// With `edit` (as for `lineRecordsOf`) it is taken over from the earlier
// text where the change cannot have moved it, else looked for near the change.
function firstIndexOf(text, needle, edit) {
  const entry = keptFor(text);
  if (entry.firstOffsets.has(needle)) return entry.firstOffsets.get(needle);
  const before = earlierEntry(entry, edit, (e) => e.firstOffsets.has(needle));
  const at = before ? firstIndexAfterEdit(text, needle, edit, before.firstOffsets.get(needle)) : text.indexOf(needle);
  entry.firstOffsets.set(needle, at);
  return at;
}

// `old`: the first offset of `needle` in `edit.from`. No occurrence lies
// wholly before the change unless that one does; occurrences that reach into
// the change are looked for there; after it, the earlier text's first one
// after its changed part, moved, comes first.
function firstIndexAfterEdit(text, needle, edit, old) {
  const n = needle.length;
  if (old >= 0 && old + n <= edit.start) return old;
  const from = Math.max(0, edit.start - n + 1);
  const near = text.slice(from, Math.max(from, edit.newEnd + n)).indexOf(needle);
  if (near >= 0) return from + near;
  if (old < 0) return -1;
  const delta = text.length - edit.from.length;
  if (old > edit.newEnd - delta) return old + delta;
  return text.indexOf(needle, Math.max(from, edit.newEnd + 1));
}

// ---- line numbers ----
//
// Each kept text has marks [offset, line feeds before it], in the order of
// their offsets: one every LINE_MARK_GAP characters when the text is read
// whole, the marks of an earlier text taken over through a change (those in
// its changed part left out), and one more at an offset asked for that lies
// far from the mark before it.

const LINE_MARK_GAP = 8192;

function countLineFeeds(text, from, to) {
  let n = 0;
  for (let i = text.indexOf('\n', from); i >= 0 && i < to; i = text.indexOf('\n', i + 1)) n++;
  return n;
}

function readLineMarks(text) {
  const marks = [[0, 0]];
  for (let at = LINE_MARK_GAP; at < text.length; at += LINE_MARK_GAP) {
    const [prev, feeds] = marks[marks.length - 1];
    marks.push([at, feeds + countLineFeeds(text, prev, at)]);
  }
  return marks;
}

function movedLineMarks(text, edit, marks) {
  const delta = text.length - edit.from.length;
  const oldEnd = edit.newEnd - delta; // the earlier text's last changed offset
  const changedEnd = Math.max(edit.start, edit.newEnd + 1);
  const feedsDelta = countLineFeeds(text, edit.start, changedEnd) - countLineFeeds(edit.from, edit.start, Math.max(edit.start, oldEnd + 1));
  const moved = [];
  for (const mark of marks) {
    if (mark[0] <= edit.start) moved.push(mark);
    else if (mark[0] > oldEnd) moved.push([mark[0] + delta, mark[1] + feedsDelta]);
  }
  return moved;
}

// The number of line feeds in `text` before `pos`; `edit` as for `lineRecordsOf`.
function lineFeedsBefore(text, pos, edit) {
  const entry = keptFor(text);
  if (!entry.lineMarks) {
    const before = earlierEntry(entry, edit, (e) => e.lineMarks);
    entry.lineMarks = before ? movedLineMarks(text, edit, before.lineMarks) : readLineMarks(text);
  }
  const marks = entry.lineMarks;
  let lo = 0, hi = marks.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (marks[mid][0] <= pos) lo = mid + 1; else hi = mid;
  }
  const [at, feeds] = marks[lo - 1];
  if (at === pos) return feeds;
  const count = feeds + countLineFeeds(text, at, pos);
  if (pos - at >= LINE_MARK_GAP / 4) marks.splice(lo, 0, [pos, count]);
  return count;
}

// The same pattern, searching the whole text (kept per pattern).
const _globalPatterns = new Map();

function globalPattern(pattern) {
  if (!_globalPatterns.has(pattern)) _globalPatterns.set(pattern, new RegExp(pattern.source, pattern.flags.replace('g', '') + 'g'));
  return _globalPatterns.get(pattern);
}

// The matches of `pattern` from `from` up to `to`.
function scanMatches(pattern, text, from, to) {
  const found = [];
  const all = globalPattern(pattern);
  const part = from === 0 && to === text.length ? text : text.slice(from, to);
  all.lastIndex = 0;
  for (let m = all.exec(part); m; m = all.exec(part)) {
    found.push({ at: from + m.index });
    if (m[0] === '') all.lastIndex++;
  }
  return found;
}

const movedMatch = (r, delta) => ({ at: r.at + delta });

// Whether `pattern` (a regular expression without the global flag whose
// matches lie within one line, like a multiline one anchored at a line start)
// matches somewhere in `text`; `edit` as for `lineRecordsOf`.
function textHas(text, pattern, edit) {
  return lineRecordsOf(text, pattern, (t, from, to) => scanMatches(pattern, t, from, to), movedMatch, edit).length > 0;
}

// Reads the raw HTML of `text` in order and tells whether some of it may still
// be open at one of the offsets `points` (ascending). Start tags count
// wherever they stand, also in code. An end tag, comment or text-only element
// counts only where it is surely markup (`plain`); elsewhere it may be code,
// so it closes nothing, and the end tags after the start of a doubtful
// comment or text-only element up to its end close nothing either. Fences
// hide what they hold when nothing raw is open before them and no markup
// leads into them (an HTML block could hold a fence line as markup).
// With `shiftAfter`, also true when a comment, a text-only element or a start
// tag (an attribute quote left open) takes in blocks past a blank line after
// that offset: their lines are then text, which a shift of lines misses.
function rawHtmlOpen(text, points, fences, shiftAfter = -1) {
  const last = shiftAfter >= 0 ? text.length : points[points.length - 1];
  const firstMarkup = firstIndexOf(text, '<');
  if (firstMarkup < 0 || firstMarkup > last) return false;
  const stack = [];
  let hiddenUntil = -1; // a comment or text-only element runs to here
  let endTagsOffUntil = -1; // end tags before here may be text
  let chunk = { from: 1, to: 0, doubtful: false };
  let fence = -1, fenceHides = false;
  let next = 0;
  const openAt = (p) => stack.length > 0 || hiddenUntil > p;
  // Notes that text from `at` to `end` is not markup; true when it hides lines that shift.
  const hides = (at, end) => {
    hiddenUntil = Math.max(hiddenUntil, end);
    if (shiftAfter < 0 || end <= shiftAfter) return false;
    const blank = text.indexOf('\n\n', Math.max(at, shiftAfter));
    return blank >= 0 && blank < end;
  };
  // True when the markup at `at` is surely raw HTML (it sets `chunk`, the
  // blank-line-bounded stretch around `at`).
  const plain = (at) => {
    if (at < chunk.from || at >= chunk.to) {
      const from = text.lastIndexOf('\n\n', at) + 1;
      const end = text.indexOf('\n\n', at);
      chunk = { from, to: end < 0 ? text.length : end, doubtful: false };
      chunk.doubtful = MAYBE_NOT_MARKUP.test(text.slice(from, chunk.to));
    }
    if (chunk.doubtful || spanAt(fences, at) >= 0 || (at > 0 && text[at - 1] === '\\')) return false;
    const lineStart = text.lastIndexOf('\n', at - 1) + 1;
    if (text[lineStart] === ' ' || text[lineStart] === '\t') return false; // indented code, or code in a list item
    return !/[(:"'[]$/.test(text.slice(lineStart, at).trimEnd()); // a link address, definition or title
  };
  RAW_MARKUP.lastIndex = 0;
  for (let m = RAW_MARKUP.exec(text); m && m.index < last; m = RAW_MARKUP.exec(text)) {
    const at = m.index;
    for (; next < points.length && points[next] <= at; next++) if (openAt(points[next])) return true;
    const inFence = spanAt(fences, at);
    if (inFence >= 0 && inFence !== fence) {
      fence = inFence;
      const lead = text.slice(text.lastIndexOf('\n\n', fences[fence][0]) + 1, fences[fence][0]);
      fenceHides = stack.length === 0 && hiddenUntil < at && !lead.includes('<');
    }
    if (inFence >= 0 && fenceHides) continue;
    const sure = plain(at);
    if (m[0] === '<!--' || m[0] === '<!' || m[0] === '<?') {
      const comment = m[0] === '<!--';
      const close = text.indexOf(comment ? '-->' : '>', at + m[0].length);
      const end = close < 0 ? text.length + 1 : close + (comment ? 3 : 1);
      if (hides(at, end)) return true;
      if (sure) RAW_MARKUP.lastIndex = end; else endTagsOffUntil = Math.max(endTagsOffUntil, end);
    } else if (m[1]) {
      if (!sure || at < endTagsOffUntil) continue;
      const name = m[1].toLowerCase();
      const top = stack.lastIndexOf(name);
      if (top >= 0 && stack.slice(top + 1).every((n) => IMPLIED_END_TAGS.has(n))) stack.length = top;
    } else {
      const name = m[2].toLowerCase();
      START_TAG_REST.lastIndex = at + m[0].length;
      if (START_TAG_REST.exec(text)) {
        if (sure) RAW_MARKUP.lastIndex = START_TAG_REST.lastIndex;
        if (hides(at, START_TAG_REST.lastIndex)) return true;
      } else {
        // As the HTML parser reads it: the tag ends at a ">" outside quoted values.
        START_TAG_END.lastIndex = at + m[0].length;
        let end = -1;
        for (let q = START_TAG_END.exec(text); q; q = START_TAG_END.exec(text)) if (q[0] === '>') { end = q.index + 1; break; }
        if (end < 0) end = text.length + 1;
        if (end > chunk.to && hides(at, end)) return true;
        endTagsOffUntil = Math.max(endTagsOffUntil, chunk.to, end); // the end tags after it may be attribute text
      }
      if (VOID_TAGS.has(name)) continue;
      stack.push(name);
      if (!TEXT_ONLY_TAGS.has(name)) continue;
      if (name === 'plaintext') return true;
      const closer = new RegExp('</' + name + '[\\s/>]', 'ig');
      closer.lastIndex = at + m[0].length;
      const c = closer.exec(text);
      const end = c ? c.index : text.length + 1;
      if (hides(at, end)) return true;
      if (sure) RAW_MARKUP.lastIndex = Math.max(RAW_MARKUP.lastIndex, end);
      else endTagsOffUntil = Math.max(endTagsOffUntil, end);
    }
  }
  for (; next < points.length; next++) if (openAt(points[next])) return true;
  return false;
}

Features.extend('Render', { fenceSpans, fenceLinesChanged, spanAt, rawHtmlOpen, textHas, firstIndexOf, lineFeedsBefore, countLineFeeds });
})();
