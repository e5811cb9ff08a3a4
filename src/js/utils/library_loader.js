// Libraries that only one feature needs, loaded on that feature's first use:
// `Features.library(name)` gives a promise of the library
// (`Features.libraryReady(name)`: whether it is on the page). The first call adds
// the library's script elements (from the app's own lib/ folder, so the host's
// page policy lets them run) in order; every later or concurrent call shares
// that one load. A failed load shows the library's message once, forgets the
// attempt (a later use loads again) and rejects. The page's own scripts are
// not touched: they keep the order index.html gives them.

(function () {
'use strict';

// name: { scripts (in load order, relative to the page), ready() (the library
// once its scripts ran, else null), message: [key, English text] }
const LIBRARIES = {
  // part of the page's first bundle: present once that has run
  collab: {
    scripts: [],
    ready: () => {
      const lib = window.YjsBundle;
      return lib && lib.Y && lib.WebrtcProvider && lib.IndexeddbPersistence ? lib : null;
    },
    message: ['collab.toast.libraryLoadFailed', 'Failed to load collaboration libraries'],
  },
  diagrams: {
    scripts: ['lib/mermaid/mermaid.min.js'],
    ready: () => (window.mermaid && typeof window.mermaid.render === 'function' && !(window.mermaid instanceof Element)
      ? window.mermaid : null),
    message: ['error.diagramLibraryFailed',
      'The diagram library could not be loaded; diagrams stay as text until a later render loads it'],
  },
  formulaEditor: {
    scripts: ['lib/mathlive/mathlive.min.js'],
    ready: () => (window.customElements && customElements.get('math-field') && window.MathfieldElement
      ? window.MathfieldElement : null),
    message: ['error.formulaEditorLibraryFailed',
      'The formula editor could not be loaded; click the formula again to retry'],
  },
  // the font reader of the drawing's outline conversion
  opentype: {
    scripts: ['lib/opentype/opentype.min.js'],
    ready: () => (window.opentype && typeof window.opentype.parse === 'function' && !(window.opentype instanceof Element)
      ? window.opentype : null),
    message: ['error.fontLibraryFailed', 'The font library could not be loaded; choose the outline conversion again to retry'],
  },
  docx: {
    scripts: ['lib/docx/docx.js'],
    ready: () => (window.docx && typeof window.docx.Packer === 'function' && !(window.docx instanceof Element)
      ? window.docx : null),
    message: ['error.docxLibraryFailed',
      'The Word document library could not be loaded; choose the export again to retry'],
  },
  // the PDF writer and the page capture: { jsPDF, html2canvas }
  pdf: {
    scripts: ['lib/jspdf/jspdf.umd.min.js', 'lib/html2canvas/html2canvas.min.js'],
    ready: () => {
      const writer = window.jspdf && !(window.jspdf instanceof Element) ? window.jspdf.jsPDF : null;
      const capture = typeof window.html2canvas === 'function' ? window.html2canvas : null;
      return writer && capture ? { jsPDF: writer, html2canvas: capture } : null;
    },
    message: ['error.pdfLibraryFailed', 'The PDF libraries could not be loaded; choose the export again to retry'],
  },
  // the vector geometry of the drawing editor's boolean path operations
  vectorPaths: {
    scripts: ['lib/paper/paper-core.min.js'],
    ready: () => (window.paper && typeof window.paper.setup === 'function' && !(window.paper instanceof Element)
      ? window.paper : null),
    message: ['error.vectorPathsLibraryFailed',
      'The path geometry library could not be loaded; choose the operation again to retry'],
  },
};

const loads = new Map();

function addScript(src) {
  return new Promise((resolve, reject) => {
    const el = document.createElement('script');
    el.src = src;
    el.async = false;
    el.dataset.library = src;
    el.onload = () => resolve();
    el.onerror = () => {
      el.remove();
      reject(new Error('Could not load ' + src));
    };
    document.head.appendChild(el);
  });
}

async function loadScripts(entry) {
  // A script whose element stays from an earlier load ran already.
  for (const src of entry.scripts) {
    if (!document.querySelector(`script[data-library="${src}"]`)) await addScript(src);
  }
  const lib = entry.ready();
  if (!lib) throw new Error('The library did not start: ' + entry.scripts.join(', '));
  return lib;
}

function fail(name, entry, err) {
  loads.delete(name);
  console.error('[library] ' + name + ':', err);
  Features.call('showToast', Page.text(entry.message[0], entry.message[1]), 'error');
  throw err;
}

// The library `name` (a key of LIBRARIES), loaded on the first call.
function library(name) {
  const entry = LIBRARIES[name];
  if (!entry) return Promise.reject(new Error('Unknown library: ' + name));
  const present = entry.ready();
  if (present) return Promise.resolve(present);
  let load = loads.get(name);
  if (!load) {
    load = loadScripts(entry).catch((err) => fail(name, entry, err));
    loads.set(name, load);
  }
  return load;
}

// True once the library `name` is on the page (no load needed).
function libraryReady(name) {
  const entry = LIBRARIES[name];
  return !!entry && !!entry.ready();
}

// Every script of every such library, in load order (what a self-contained
// copy of the page must carry so that nothing is loaded later).
function libraryScripts() {
  return Object.values(LIBRARIES).flatMap((entry) => entry.scripts);
}

Features.extend('Features', { library, libraryReady, libraryScripts });
})();
