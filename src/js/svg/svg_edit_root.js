// The root of a drawing edit, made ready before the canvas adopts it: the
// embedded images' addresses kept aside, the paper attributes of a drawing
// whose stored block has none (read from the block's text through
// `getSvgBlockInfo` and written by `normalizeSVGTagForPreviewWidth`), the
// wrappers and hit areas of an earlier edit cleared, and the adoption by the
// drawing library with the text spans kept. Also the block's lines as the
// source holds them. The edit lifecycle (svg_edit_lifecycle.js) calls these
// through the `SvgEditor` namespace with the preview's root and block index.

(function () {
'use strict';

const PAPER_ATTRIBUTES = ['width', 'height', 'viewBox', 'data-paper-width', 'data-paper-height', 'data-paper-x',
  'data-paper-y', 'data-paper-zoom', 'data-paper-offx', 'data-paper-offy'];
const DATA_IMAGE = 'data:image/';

function previewWidth() {
  return Number(AppState.config && AppState.config.previewWidth) || 820;
}

function backupImages(root) {
  root.querySelectorAll('image').forEach((img) => {
    if (img.hasAttribute('data-is-proxy')) return;
    const href = img.getAttribute('href') || img.getAttribute('xlink:href')
      || img.getAttributeNS(Features.value('SvgEditor.XLINK_NS') || 'http://www.w3.org/1999/xlink', 'href');
    if (href && href.startsWith(DATA_IMAGE)) img.setAttribute('data-original-href-backup', href);
  });
}

// The root's opening tag as the block stores it (the renderer adds paper
// attributes to every preview root, so the stored text tells whether the
// drawing still needs them).
function storedRootTag(svgIndex) {
  const info = Features.call('getSvgBlockInfo', Features.call('getEditorText') || '', svgIndex);
  const m = info && info.content.match(/<svg\b[^>]*>/i);
  return m ? m[0] : null;
}

// The block's lines as the source holds them now (fences included).
function storedBlockText(svgIndex) {
  const text = String(Features.call('getEditorText') || '');
  const info = Features.call('getSvgBlockInfo', text, svgIndex);
  return info ? text.replace(/\r\n?/g, '\n').split('\n').slice(info.startLine, info.endLine + 1).join('\n') : undefined;
}

// Gives a root without a paper record its paper attributes; true when it did.
function normaliseRoot(root, svgIndex) {
  const live = root.outerHTML.split('\n')[0];
  const stored = storedRootTag(svgIndex);
  const needs = !root.hasAttribute('data-paper-width') || (stored !== null && !/\sdata-paper-width\s*=/.test(stored));
  if (!needs) return false;
  const tag = stored !== null && !/\sdata-paper-width\s*=/.test(stored) ? stored : live;
  const result = Features.call('normalizeSVGTagForPreviewWidth', tag, previewWidth());
  if (!result || !result.changed) return false;
  const parsed = new DOMParser().parseFromString(result.line.replace(/\s*\/?>$/, '/>'), 'image/svg+xml').documentElement;
  if (!parsed || parsed.localName !== 'svg') return false;
  for (const name of PAPER_ATTRIBUTES) {
    if (parsed.hasAttribute(name)) root.setAttribute(name, parsed.getAttribute(name));
  }
  return true;
}

// Earlier wrapper objects and hit areas of a canvas that was edited before.
function clearStaleState(root) {
  const walk = (el) => {
    for (const child of Array.from(el.children)) walk(child);
    if (el.instance) {
      try { el.instance.off(); } catch (e) { /* a half-built wrapper */ }
      try { delete el.instance; } catch (e) { el.instance = undefined; }
    }
  };
  walk(root);
  root.querySelectorAll('.svg-interaction-hitarea').forEach((el) => el.remove());
}

function adoptRoot(root) {
  const wrapped = Features.call('SvgEditor.keepTextSpans', root, (node) => window.SVG(node)) || window.SVG(root);
  root.classList.add('svg-editable');
  return wrapped;
}

Features.extend('SvgEditor', { backupRootImages: backupImages, storedBlockText, normaliseRoot, clearStaleState, adoptRoot });
})();
