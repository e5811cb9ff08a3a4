// Cutting structured blocks where a page ends: folded blocks (`details`, which
// wrap every code block, drawing and diagram of the preview) keep their
// summary on every part, tables are cut between rows with their column groups
// and header row repeated, lists between items or inside an item (its rest an
// unmarked item, the numbering running on). Each rule keeps as much as fits
// on the page and returns the continuation, the block itself (it moves whole)
// or nothing (it fits). Called through the splitter's dispatch.

(function () {
'use strict';

const { dispatch, carriedWith, carry, isEffectivelyEmpty, firstOverflowing, longestFittingPrefix, topInPage,
  splitTextNodeBlock, tagOf } = Features.lazy('Pages', ['dispatch', 'carriedWith', 'carry', 'isEffectivelyEmpty',
  'firstOverflowing', 'longestFittingPrefix', 'topInPage', 'splitTextNodeBlock', 'tagOf']);

const HEADING = /^h[1-6]$/;
const LIST_ITEM_YIELD = 10;
const childrenOf = (el, tag) => Array.from(el.children).filter((c) => tagOf(c) === tag);
const freeBelow = (node, container, pageHeightPx) => Math.max(0, pageHeightPx - topInPage(node, container));

// The page holds one element at its top level, or a heading and one more:
// the first piece of a block must then stay, or the page loop would not move on.
function mustKeepFirst(container) {
  const top = container.children;
  return top.length <= 1 || (top.length === 2 && HEADING.test(tagOf(top[0])));
}

async function splitDetails(details, maxHeight, container, pageHeightPx) {
  const summary = details.querySelector(':scope > summary') || details.querySelector('summary');
  const content = Array.from(details.childNodes).filter((n) => tagOf(n) !== 'summary');
  if (!content.length) return splitTextNodeBlock(details, maxHeight, container, pageHeightPx);
  const continuation = details.cloneNode(false);
  if (summary) continuation.appendChild(summary.cloneNode(true));
  content.forEach((n) => n.remove());
  const fits = () => container.offsetHeight <= pageHeightPx;
  const at = await firstOverflowing(details, content, 0, fits);
  let cut = false;
  if (at >= 0) {
    const node = content[at];
    const later = content.slice(at + 1);
    later.forEach((n) => n.remove());
    let placed = false;
    if (node.nodeType === 1) {
      const result = await dispatch(node, freeBelow(node, container, pageHeightPx), container, pageHeightPx);
      if (result && result !== node) {
        continuation.appendChild(result);
        placed = true;
      } else if (node.parentNode) {
        node.remove();
      }
    } else {
      node.remove();
    }
    if (!placed) {
      const target = at === 0 && mustKeepFirst(container) ? details : continuation;
      carriedWith(node).forEach((n) => target.appendChild(n));
    }
    later.forEach((n) => continuation.appendChild(n));
    cut = continuation.childNodes.length > (summary ? 1 : 0);
  }
  const kept = Array.from(details.children).some((c) => tagOf(c) !== 'summary');
  if (!kept) {
    Array.from(continuation.childNodes).slice(summary ? 1 : 0).forEach((n) => details.appendChild(n));
    const before = details.previousElementSibling;
    const after = details.nextElementSibling;
    if (before && HEADING.test(tagOf(before)) && (!after || /^h/i.test(after.tagName))) {
      before.remove();
      carry(details, [before]);
    }
    details.remove();
    return details;
  }
  return cut ? continuation : null;
}

async function splitTable(table, maxHeight, container, pageHeightPx) {
  const head = table.querySelector(':scope > thead') || table.querySelector('thead');
  const tbody = table.querySelector(':scope > tbody') || table.querySelector('tbody');
  const body = tbody || table;
  const rows = childrenOf(body, 'tr');
  if (!rows.length) return splitTextNodeBlock(table, maxHeight, container, pageHeightPx);
  const continuation = table.cloneNode(false);
  table.querySelectorAll(':scope > colgroup').forEach((g) => continuation.appendChild(g.cloneNode(true)));
  if (head) continuation.appendChild(head.cloneNode(true));
  const continuationBody = tbody ? continuation.appendChild(tbody.cloneNode(false)) : continuation;
  rows.forEach((r) => r.remove());
  const fits = () => container.offsetHeight <= pageHeightPx;
  const at = await firstOverflowing(body, rows, 0, fits);
  if (at < 0) return null;
  const moveFrom = at === 0 && container.children.length <= 1 ? 1 : at;
  rows.slice(moveFrom).forEach((r) => continuationBody.appendChild(r));
  if (!childrenOf(body, 'tr').length) {
    rows.forEach((r) => body.appendChild(r));
    table.remove();
    return table;
  }
  return moveFrom < rows.length ? continuation : null;
}

function continuationItem() {
  const li = document.createElement('li');
  Object.assign(li.style, { listStyleType: 'none', marginTop: '0', marginBottom: '0.5em' });
  return li;
}

// Cuts list item `item` (in the list): its first part stays as `partial`;
// returns { partial, rest } with `rest` the continuation item or null.
async function cutItem(item, container, pageHeightPx, fits) {
  const partial = item.cloneNode(false);
  item.replaceWith(partial);
  const kids = Array.from(item.childNodes);
  kids.forEach((k) => k.remove());
  let rest = null;
  let from = 0;
  for (;;) {
    const at = await firstOverflowing(partial, kids, from, fits);
    if (at < 0) break;
    const node = kids[at];
    const later = kids.slice(at + 1);
    later.forEach((k) => k.remove());
    if (node.nodeType === 3 && node.data.length > 40) {
      const cut = await longestFittingPrefix(node, fits, LIST_ITEM_YIELD);
      const text = node.data;
      node.remove();
      rest = continuationItem();
      if (cut > 0) partial.appendChild(document.createTextNode(text.slice(0, cut)));
      if (cut < text.length) rest.appendChild(document.createTextNode(text.slice(cut)));
    } else if (node.nodeType === 1) {
      const result = await dispatch(node, freeBelow(node, container, pageHeightPx), container, pageHeightPx);
      if (result && result !== node) {
        rest = continuationItem();
        rest.appendChild(result);
      } else if (result === node) {
        if (node.parentNode) node.remove();
        rest = continuationItem();
        carriedWith(node).forEach((n) => rest.appendChild(n));
      } else {
        from = at + 1;
        continue;
      }
    } else {
      node.remove();
      rest = continuationItem();
      rest.appendChild(node);
    }
    later.forEach((k) => rest.appendChild(k));
    break;
  }
  return { partial, rest };
}

async function splitList(list, maxHeight, container, pageHeightPx) {
  const items = childrenOf(list, 'li');
  if (!items.length) return splitTextNodeBlock(list, maxHeight, container, pageHeightPx);
  const continuation = list.cloneNode(false);
  if (list.isConnected) {
    const type = getComputedStyle(list).listStyleType;
    if (type && type !== 'none') continuation.style.listStyleType = type;
  }
  items.forEach((li) => li.remove());
  const fits = () => container.offsetHeight <= pageHeightPx;
  const i = await firstOverflowing(list, items, 0, fits);
  if (i < 0) return null;
  items.slice(i + 1).forEach((li) => li.remove());
  const item = items[i];
  let { partial, rest } = await cutItem(item, container, pageHeightPx, fits);
  let done;
  if (isEffectivelyEmpty(partial)) {
    const nodes = Array.from(partial.childNodes).concat(rest ? Array.from(rest.childNodes) : []);
    if (i === 0 && container.children.length <= 1) {
      const first = nodes.findIndex((n) => !(n.nodeType === 3 && !n.data.trim()));
      const keep = first < 0 ? nodes.length : first + 1;
      nodes.slice(0, keep).forEach((n) => partial.appendChild(n));
      rest = nodes.length > keep ? continuationItem() : null;
      if (rest) nodes.slice(keep).forEach((n) => rest.appendChild(n));
      done = 1;
    } else {
      partial.remove();
      nodes.forEach((n) => item.appendChild(n));
      rest = null;
      continuation.appendChild(item);
      done = i;
    }
  } else {
    done = i + 1;
  }
  items.slice(i + 1).forEach((li) => continuation.appendChild(li));
  if (rest) continuation.insertBefore(rest, continuation.firstChild);
  if (!list.firstElementChild) {
    Array.from(continuation.childNodes).forEach((n) => list.appendChild(n));
    list.remove();
    return list;
  }
  if (tagOf(list) === 'ol') {
    const start = parseInt(list.getAttribute('start'), 10);
    continuation.setAttribute('start', String((Number.isFinite(start) ? start : 1) + done - (rest ? 1 : 0)));
  }
  if (!continuation.childNodes.length) return null;
  return continuation;
}

Features.extend('Pages', { splitDetails, splitTable, splitList });
})();
