// Blocks that cannot be cut (images, drawings, diagrams) are shown in slices:
// a window of class `page-split-clipping-wrapper` on each page shows one band
// of the block, the block shifted up inside it by what earlier pages showed.
// Heights come from `data-computed-height` where the renderer recorded one,
// else from one measurement. Also here: the line numbers of a code block cut
// in two, renumbered so that the second part counts on from the first.

(function () {
'use strict';

const CLIP_TOLERANCE_PX = 1;

// The inline transform without its vertical shifts, and its vertical scale.
function baseTransformOf(target) {
  const base = String(target.style.transform || '').replace(/translateY\([^)]*\)/g, '').replace(/\s+/g, ' ').trim();
  const scale = /scale\(([^)]*)\)/.exec(base);
  let sy = 1;
  if (scale) {
    const args = scale[1].split(',').map((a) => parseFloat(a));
    const v = args.length > 1 ? args[1] : args[0];
    if (v > 0) sy = v;
  }
  return { base, sy };
}

function contentHeightOf(element, target) {
  const computed = element.getAttribute('data-computed-height') || target.getAttribute('data-computed-height');
  if (computed !== null && Number.isFinite(parseFloat(computed))) return parseFloat(computed);
  const measured = target.offsetHeight || target.scrollHeight || 0;
  if (measured > 0) {
    target.setAttribute('data-split-measure-height', String(measured));
    return measured;
  }
  return parseFloat(target.getAttribute('data-original-height')) || 0;
}

async function splitUnbreakableElementByClipping(element, maxHeight, container, pageHeightPx) {
  const isWindow = element.classList.contains('page-split-clipping-wrapper');
  const target = isWindow ? element.firstElementChild : element;
  if (!target) {
    if (element.parentNode) element.remove();
    return element;
  }
  const { base, sy } = baseTransformOf(target);
  const height = contentHeightOf(element, target) * sy;
  if (!(height > 0)) {
    if (element.parentNode) element.remove();
    return element;
  }
  const shown = parseFloat(target.getAttribute('data-split-offset')) || 0;
  const free = Math.max(0, maxHeight);
  if (height - shown <= free + CLIP_TOLERANCE_PX) return null;
  let win = element;
  if (isWindow) {
    win.style.height = free + 'px';
    win.style.overflowY = 'hidden';
  } else {
    win = document.createElement('div');
    win.className = 'page-split-clipping-wrapper';
    const style = target.isConnected ? getComputedStyle(target) : null;
    Object.assign(win.style, {
      overflowX: 'visible', overflowY: 'hidden', boxSizing: 'border-box', margin: '0', padding: '0', border: 'none',
      height: free + 'px', width: '100%', position: 'relative',
    });
    win.style.marginTop = style ? style.marginTop : '0';
    win.style.marginBottom = style ? style.marginBottom : '0';
    Object.assign(target.style, { marginTop: '0', marginBottom: '0', position: 'relative', left: '0', transformOrigin: 'top left' });
    target.style.transform = base;
    target.setAttribute('data-split-offset', '0');
    if (element.parentNode) element.replaceWith(win);
    else container.appendChild(win);
    win.appendChild(element);
  }
  const next = win.cloneNode(true);
  next.style.marginTop = '0';
  // The bottom margin goes with the last slice: here it would push the page past its height.
  win.style.marginBottom = '0';
  const inner = next.firstElementChild;
  const offset = shown + free;
  inner.setAttribute('data-split-offset', String(offset));
  inner.style.transform = (base + ' translateY(' + (-offset / sy) + 'px)').trim();
  inner.style.marginTop = '0';
  next.style.height = Math.max(0, height - offset) + 'px';
  next.style.overflowY = 'hidden';
  return next;
}

// ---- line numbers of a cut code block ----

const preOf = (part) => (part && part.nodeType === 1 ? (part.localName === 'pre' ? part : part.querySelector('pre')) : null);

function lineCount(pre) {
  const code = pre.querySelector('code');
  const text = (code ? code.textContent : pre.textContent).replace(/\n+$/, '');
  return text ? text.split('\n').length : 0;
}

function rebuildGutter(pre, start) {
  pre.querySelectorAll('.line-numbers-rows').forEach((rows) => rows.remove());
  pre.classList.add('line-numbers');
  pre.setAttribute('data-start', String(start));
  for (const name of ['padding-left', 'position', 'overflow-x', 'counter-reset']) pre.style.removeProperty(name);
  const code = pre.querySelector('code');
  const prism = window.Prism;
  if (code && prism && typeof prism.highlightElement === 'function') {
    try { prism.highlightElement(code); } catch (e) { /* the part keeps its text */ }
  }
}

function reconstructLineNumbers(element, result) {
  const first = preOf(element);
  if (!first) return;
  const start = parseInt(first.getAttribute('data-start'), 10);
  const firstStart = Number.isFinite(start) ? start : 1;
  rebuildGutter(first, firstStart);
  if (!result || result === element) return;
  const next = preOf(result);
  if (next) rebuildGutter(next, firstStart + lineCount(first));
}

Features.extend('Pages', { splitUnbreakableElementByClipping, reconstructLineNumbers });
})();
