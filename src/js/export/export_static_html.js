// The static HTML export (`exportHTMLFile`): a copy of the rendered preview in
// its current state, with the form fields' states written into its markup, the
// editing controls and step-play left-overs taken out, a fixed style sheet and
// a small script that plays the drawings' step animations on Space. The file
// is saved through the shared export save. The removal list is also read by
// the plain-text export (Exports.removedSelector).

(function () {
'use strict';

const REMOVED = [
  '.code-controls', '.svg_select_handle', '.svg_select_shape', '.svg-canvas-proxy', '.svg-editor-action-btn',
  '#svg-editor-done-btn', '#svg-editor-expand-btn', '#table-editor-done-btn', '.btn-unwrap-svg', '.btn-save-svg',
  '.btn-wrap-svg', '.btn-save-mermaid', '.btn-expand-mermaid', '.copy-btn', '.code-edit-btn', '.language-label',
  '.drag-handle', '.dummy-height-block', '.table-row-resizer', '.table-col-resizer', '.column-resize-handle',
  '.row-resize-handle', 'connector-data',
];
const REMOVED_SELECTOR = REMOVED.join(', ');
const removedSelector = () => REMOVED_SELECTOR;

const FIXED_CSS = `
body { margin: 0; padding: 20px; font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif; color: #333; background: #fff; }
.md-preview { max-width: 820px; margin: 0 auto; line-height: var(--line-height, 1.6); font-size: var(--font-size, 16px); }
h1, h2, h3, h4, h5, h6 { color: #24292e; font-weight: 600; line-height: 1.25; margin-top: 24px; margin-bottom: 16px; }
h1 { font-size: 2em; border-bottom: 1px solid #eaecef; padding-bottom: .3em; }
h2 { font-size: 1.5em; border-bottom: 1px solid #eaecef; padding-bottom: .3em; }
h3 { font-size: 1.25em; }
p { margin-top: 0; margin-bottom: 16px; }
blockquote { padding: 0 1em; color: #6a737d; border-left: .25em solid #dfe2e5; margin: 0 0 16px 0; }
ul, ol { padding-left: 2em; margin-top: 0; margin-bottom: 16px; }
table { border-collapse: collapse; border-spacing: 0; margin-bottom: 16px; width: 100%; }
table th, table td { padding: 6px 13px; border: 1px solid #dfe2e5; }
table tr:nth-child(2n) { background-color: #f6f8fa; }
code { padding: .2em .4em; margin: 0; font-size: 85%; background-color: rgba(27,31,35,.05); border-radius: 3px; font-family: "SFMono-Regular", Consolas, "Liberation Mono", Menlo, Courier, monospace; }
pre { word-wrap: normal; background-color: #f6f8fa; border-radius: 3px; padding: 16px; overflow: auto; font-size: 85%; line-height: 1.45; }
pre code { background-color: transparent; padding: 0; font-size: 100%; }
.svg-view-wrapper { position: relative; display: inline-block; margin: 10px 0; box-sizing: border-box; }
.code-block-wrapper { position: relative; }
details > summary { list-style: none; }
details > summary::-webkit-details-marker { display: none; }
.inline-done-btn { background: #28a745; color: #fff; border: none; border-radius: 4px; padding: 4px 12px; font-size: 12px; cursor: pointer; z-index: 101; display: block; box-shadow: 0 1px 3px rgba(0,0,0,0.2); }
.inline-done-btn:hover { background: #218838; }
`;

// Runs inside the exported file (written into it as text): one step of the
// first step-mode drawing that has one left, per Space.
function stepPlayer() {
  var SKIPPED = { style: 1, animatemotion: 1, mpath: 1, set: 1 };
  function targetOf(wrapper) {
    var type = wrapper.getAttribute('data-anim-type');
    if (type !== 'color-fill' && type !== 'color-line' && type !== 'dash-draw') return wrapper;
    for (var c = wrapper.firstElementChild; c; c = c.nextElementSibling) {
      if (!SKIPPED[c.tagName.toLowerCase()]) return c;
    }
    return wrapper;
  }
  function replay(wrapper) {
    wrapper.classList.remove('anim-step-active');
    var name = wrapper.getAttribute('data-anim-name');
    var dur = wrapper.getAttribute('data-anim-dur') || '1';
    var easing = wrapper.getAttribute('data-anim-easing') || 'ease-in-out';
    var repeat = wrapper.getAttribute('data-anim-repeat') || '1';
    var target = targetOf(wrapper);
    wrapper.style.animation = 'none';
    target.style.animation = 'none';
    void target.getBoundingClientRect();
    target.style.animation = name + ' ' + dur + 's ' + easing + ' 0s ' + repeat + ' normal both';
    wrapper.classList.add('anim-step-active');
  }
  function playStep(svg, entry) {
    var id = entry && typeof entry === 'object' ? entry.id : entry;
    var step = entry && typeof entry === 'object' && entry.step !== undefined ? Number(entry.step) : 1;
    var found = null;
    var all = svg.querySelectorAll('[id]');
    for (var i = 0; i < all.length; i++) if (all[i].id === String(id)) { found = all[i]; break; }
    for (var el = found; el && el !== svg; el = el.parentElement) {
      var cls = el.getAttribute('class') || '';
      if (cls.indexOf('anim-wrapper-') < 0 || cls.indexOf('anim-wrapper-motion') >= 0) continue;
      if (Number(el.getAttribute('data-anim-step') || 1) === step) replay(el);
    }
  }
  document.addEventListener('keydown', function (e) {
    if (e.code !== 'Space') return;
    var svgs = document.querySelectorAll('svg[data-anim-sequence-mode="step"]');
    for (var i = 0; i < svgs.length; i++) {
      var svg = svgs[i];
      var list;
      try { list = JSON.parse(svg.getAttribute('data-anim-sequence')); } catch (err) { continue; }
      if (!Array.isArray(list)) continue;
      var index = Number(svg.getAttribute('data-anim-current-index') || 0);
      if (!(index < list.length)) continue;
      e.preventDefault();
      playStep(svg, list[index]);
      svg.setAttribute('data-anim-current-index', String(index + 1));
      var r = svg.getBoundingClientRect();
      if (r.top < 0 || r.left < 0 || r.bottom > window.innerHeight || r.right > window.innerWidth) {
        svg.scrollIntoView({ behavior: 'smooth', block: 'nearest' });
      }
      return;
    }
  });
}

// The live fields' states written into the copy's markup, paired by order.
function carryFormState(live, copy) {
  const from = live.querySelectorAll('input, select, textarea');
  const to = copy.querySelectorAll('input, select, textarea');
  for (let i = 0; i < from.length && i < to.length; i++) {
    const a = from[i];
    const b = to[i];
    const tag = a.tagName.toLowerCase();
    const type = (a.getAttribute('type') || '').toLowerCase();
    if (tag === 'input' && (type === 'checkbox' || type === 'radio')) {
      b.toggleAttribute('checked', a.checked);
    } else if (tag === 'select') {
      const options = b.querySelectorAll('option');
      Array.from(a.options).forEach((o, j) => { if (options[j]) options[j].toggleAttribute('selected', o.selected); });
    } else {
      b.setAttribute('value', a.value || '');
      if (tag === 'textarea') b.textContent = a.value || '';
    }
  }
}

// An image the preview shows through an address of this page only (the
// host's asset scheme, a blob) points at the document's own relative path in
// the file, so the page shows it when saved beside the document.
const PAGE_ONLY_ADDRESS = /^(?:blob:|asset:)/i;
const RELATIVE_PATH = /^(?![a-z][a-z0-9+.-]*:|\/|\\)/i;

function pointImagesAtDocument(copy) {
  for (const img of copy.querySelectorAll('img[data-original-src]')) {
    const original = img.getAttribute('data-original-src') || '';
    const src = img.getAttribute('src') || '';
    if (original && RELATIVE_PATH.test(original) && (!src || PAGE_ONLY_ADDRESS.test(src))) {
      img.setAttribute('src', original);
    }
  }
}

function cleanCopy(copy) {
  for (const el of copy.querySelectorAll(REMOVED_SELECTOR)) el.remove();
  pointImagesAtDocument(copy);
  for (const el of copy.querySelectorAll('.svg-editing, .table-editing')) el.classList.remove('svg-editing', 'table-editing');
  for (const el of copy.querySelectorAll('.anim-step-active')) el.classList.remove('anim-step-active');
  for (const el of copy.querySelectorAll('[data-anim-current-index], [data-current-step-index]')) {
    el.removeAttribute('data-anim-current-index');
    el.removeAttribute('data-current-step-index');
  }
}

const two = (n) => String(n).padStart(2, '0');

function exportFileName(now = new Date()) {
  return 'export_' + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate())
    + '_' + two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds()) + '.html';
}

// A style text that cannot end its element early.
const styleText = (css) => String(css).replace(/<\/(style)/gi, '<\\/$1');

function staticHtml(preview) {
  const copy = preview.cloneNode(true);
  carryFormState(preview, copy);
  cleanCopy(copy);
  const overrides = document.getElementById('svg-global-overrides');
  const css = (overrides ? overrides.textContent : '') + FIXED_CSS;
  return '<!DOCTYPE html>\n<html lang="ja">\n<head>\n<meta charset="UTF-8">\n'
    + '<meta name="viewport" content="width=device-width, initial-scale=1.0">\n'
    + '<title>Exported Document</title>\n<style>\n' + styleText(css) + '\n</style>\n</head>\n<body>\n'
    + '<div id="preview" class="md-preview playing-sequence">' + copy.innerHTML + '</div>\n'
    + '<script>\n(' + stepPlayer.toString() + ')();\n</script>\n</body>\n</html>\n';
}

async function exportHTMLFile() {
  const preview = Page.element('preview');
  if (!preview) return;
  const name = exportFileName();
  try {
    const saved = await Page.saveExport({ name, mime: 'text/html;charset=utf-8', data: staticHtml(preview) });
    if (saved) Features.call('showToast', 'HTMLファイル("' + name + '")をエクスポートしました', 'success');
  } catch (err) {
    console.error('[Export] The HTML file could not be saved:', err);
    Features.call('showToast', Page.text('toast.exportError', 'Export failed'), 'error');
  }
}

Features.provide({ exportHTMLFile });
Features.extend('Exports', { removedSelector, staticHtml });
})();
