// The palette's list of custom tools (stamps): records of id ("custom_" and
// the creation time in milliseconds), label, icon markup, view box and
// content markup, kept in local storage under "orvane_svgCustomTools" for
// every drawing and window of the page's origin. `addCustomTool` (name,
// content, box) is what "Add to Toolbar" calls; `loadCustomTools` and
// `saveCustomTools` read and write the key. These three are added to the
// palette `SVGToolbar` itself. Stored markup is never trusted: it passes the
// drawing sanitiser profile when a tool is added and again whenever it is
// shown or placed (`SvgTools.cleanStampRoot`).

(function () {
'use strict';

const { sanitizeDrawing } = Features.lazy('Render', ['sanitizeDrawing']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const STORAGE_KEY = 'orvane_svgCustomTools';
const DEFAULT_VIEW_BOX = '0 0 24 24';
// A cross of a vertical, a horizontal and two diagonal strokes.
const DEFAULT_ICON = '<path d="M12 3v18M3 12h18M5.6 5.6l12.8 12.8M18.4 5.6L5.6 18.4"/>';

const isRecord = (r) => !!r && typeof r === 'object' && typeof r.id === 'string' && r.id.startsWith('custom_');

// An `svg` element of an inert document holding `markup`, or null.
function parsedHolder(markup, viewBox) {
  const open = `<svg xmlns="${SVG_NS}" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="${DEFAULT_VIEW_BOX}">`;
  const text = open + String(markup || '') + '</svg>';
  const xml = new DOMParser().parseFromString(text, 'image/svg+xml');
  let root = xml.querySelector('parsererror') ? null : xml.documentElement;
  if (!root) {
    // Markup that is no well-formed XML is read as the HTML parser reads an inline drawing.
    const html = new DOMParser().parseFromString('<body>' + text + '</body>', 'text/html');
    root = html.body.querySelector('svg');
  }
  if (!root || root.localName !== 'svg' || root.namespaceURI !== SVG_NS) return null;
  if (viewBox) root.setAttribute('viewBox', String(viewBox));
  return root;
}

// The markup passed through the drawing sanitiser profile: its `svg` holder
// (of an inert document), or null when nothing of it is allowed.
function cleanStampRoot(markup, viewBox) {
  const holder = parsedHolder(markup, viewBox);
  if (!holder) return null;
  const clean = sanitizeDrawing(holder, { guarded: true });
  if (!clean || !clean.firstElementChild) return null;
  // The holder declares the namespaces: its elements need no declarations of their own.
  for (const el of clean.querySelectorAll('*')) {
    for (const a of Array.from(el.attributes)) if (a.name === 'xmlns' || a.name.startsWith('xmlns:')) el.removeAttributeNode(a);
  }
  return clean;
}

const serializer = () => new XMLSerializer();

// The sanitised markup of the holder's children, '' when none is left.
function cleanStampMarkup(markup) {
  const root = cleanStampRoot(markup);
  if (!root) return '';
  const out = serializer();
  return Array.from(root.children, (n) => out.serializeToString(n)).join('');
}

function readStoredTools() {
  const raw = localStorage.getItem(STORAGE_KEY);
  if (raw === null) return [];
  const list = JSON.parse(raw);
  if (!Array.isArray(list)) throw new Error('not a list');
  return list.filter(isRecord);
}

function writeStoredTools(list) {
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify(list));
    return true;
  } catch (err) {
    console.error('Failed to save custom tools:', err);
    return false;
  }
}

const paletteMembers = {
  loadCustomTools() {
    try {
      this.customTools = readStoredTools();
    } catch (err) {
      console.error('Failed to load custom tools', err);
    }
    return this.customTools;
  },

  saveCustomTools() {
    return writeStoredTools(this.customTools || []);
  },

  addCustomTool(name, content, box) {
    const clean = cleanStampMarkup(content);
    if (!clean) {
      Features.call('showToast', Page.text('svgEditor.custom.nothingToAdd',
        'Nothing of the selection can be kept as a custom tool.'), 'error');
      return null;
    }
    if (!Array.isArray(this.customTools)) this.customTools = [];
    let stamp = Date.now();
    while (this.customTools.some((r) => r.id === 'custom_' + stamp)) stamp += 1;
    const hasBox = !!box && [box.x, box.y, box.width, box.height].every(Number.isFinite);
    const record = {
      id: 'custom_' + stamp,
      label: String(name),
      icon: hasBox ? clean : DEFAULT_ICON,
      viewBox: hasBox ? [box.x, box.y, box.width, box.height].join(' ') : DEFAULT_VIEW_BOX,
      content: clean,
      isCustom: true,
    };
    this.customTools.push(record);
    const Tool = Features.get('SvgTools').CustomTool;
    if (typeof Tool === 'function') this.toolMap[record.id] = new Tool(this, record.id);
    this.saveCustomTools();
    this.refreshToolbar();
    const bar = window.customToolbar;
    if (bar && typeof bar.refresh === 'function') bar.refresh();
    return record;
  },
};

Object.assign(Features.get('SVGToolbar'), paletteMembers);

Features.extend('SvgTools', {
  cleanStampRoot, cleanStampMarkup, readStoredTools, writeStoredTools, CUSTOM_TOOLS_KEY: STORAGE_KEY,
  DEFAULT_STAMP_VIEW_BOX: DEFAULT_VIEW_BOX,
});
})();
