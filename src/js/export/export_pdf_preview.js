// The live preview held for the PDF export: `Exports.holdPreview(preview,
// { ruleBreaks })` scrolls it and the window to the top, enters printing mode
// "pdf", marks the horizontal rules as page breaks where the setting asks for
// it, keeps sticky table headers in place and, through `stamp()`, writes the
// size stamps the splitter reads from the copy. `release()` gives everything
// back exactly as it was: every attribute it touched gets its earlier value
// (or is removed again when there was none) and the scroll positions return.

(function () {
'use strict';

const { stampPreview } = Features.lazy('Pages', ['stampPreview']);

const STAMPS = ['data-original-height', 'data-original-width'];

// The elements whose scroll position the export changes: the preview, the
// pane it scrolls in and the window.
function scrollers(preview) {
  const list = [preview];
  for (let el = preview.parentElement; el && el !== document.body; el = el.parentElement) {
    if (el.scrollHeight > el.clientHeight || el.scrollTop) list.push(el);
  }
  list.push(document.scrollingElement || document.documentElement);
  return Array.from(new Set(list));
}

function holdPreview(preview, { ruleBreaks = false } = {}) {
  // element -> Map(attribute name -> earlier value or null)
  const earlier = new Map();
  const remember = (el, name) => {
    let names = earlier.get(el);
    if (!names) { names = new Map(); earlier.set(el, names); }
    if (!names.has(name)) names.set(name, el.getAttribute(name));
  };
  const scrolled = scrollers(preview).map((el) => [el, el.scrollLeft, el.scrollTop]);
  let printing = false;

  for (const [el] of scrolled) { el.scrollTop = 0; el.scrollLeft = 0; }
  Features.call('enterPrintingMode', 'pdf', false);
  printing = true;
  if (ruleBreaks) {
    preview.querySelectorAll('hr').forEach((hr) => { remember(hr, 'class'); hr.classList.add('page-break-before'); });
  }
  preview.querySelectorAll('th, thead').forEach((el) => {
    remember(el, 'style');
    el.style.setProperty('position', 'static', 'important');
    el.style.setProperty('top', 'auto', 'important');
  });

  return {
    // The size stamps of every element below the preview.
    async stamp() {
      preview.querySelectorAll('*').forEach((el) => STAMPS.forEach((name) => remember(el, name)));
      await stampPreview(preview);
    },
    release() {
      if (printing) Features.call('leavePrintingMode', 'pdf', false);
      printing = false;
      for (const [el, names] of earlier) {
        for (const [name, value] of names) {
          if (value !== null) { el.setAttribute(name, value); continue; }
          // The engine writes a style changed through the style object into
          // the attribute only when it is read: read first, or the removed
          // attribute comes back empty.
          el.getAttribute(name);
          el.removeAttribute(name);
        }
      }
      earlier.clear();
      for (const [el, left, top] of scrolled) { el.scrollLeft = left; el.scrollTop = top; }
    },
  };
}

Features.extend('Exports', { holdPreview });
})();
