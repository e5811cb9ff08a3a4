// The page's script manifest, read from src/index.html: every script element
// with a `src`, in the order the page loads them. Fixture pages (browser
// tests) and Node loaders (unit tests) take their scripts from here instead of
// copying parts of the load order, so a script added, moved or renamed in the
// page reaches every fixture at once.
//
//   pageScripts()                 every script of the page, in order: { src, group, attrs }
//   ownScripts()                  the page's own scripts (js/...), in order
//   scripts(...cuts)              the union of the cuts, always in page order; a cut is
//                                 a group name ('state', 'translation', 'editor', 'editor-core', ...),
//                                 a file ('js/renderer.js'), upTo(file) or from(file)
//   upTo(file), from(file)        cuts: every script before and including `file`; `file` and after
//   group(name)                   the files of one group, in page order
//   GROUPS                        the group names, in the order their first file loads
//   scriptTags(list, { base })    the script elements for a fixture page
//
// A name that is not in the page (a misspelt or removed file, an unknown group)
// throws, so a fixture never silently loads less than it asks for.
import { readFileSync } from 'node:fs';

export const SRC = new URL('../src/', import.meta.url);

// Groups of the page's scripts; the first rule that matches a path wins.
// Libraries are grouped by what they serve, page scripts by subsystem.
const RULES = [
  ['bundle', (p) => p === 'lib/core.bundle.js'],
  ['highlighting', (p) => p.startsWith('lib/prism/')],
  ['libraries', (p) => p.startsWith('lib/')],
  ['state', (p) => p === 'js/globals.js'],
  // The annotation block's text rule is shared by the save, the renderer and the layer.
  ['utilities', (p) => p === 'js/utils.js' || p.startsWith('js/utils/') || p === 'js/annotation/annotation_block_text.js'],
  ['translation', (p) => p === 'js/i18n.js' || p.startsWith('js/locales/')],
  ['settings', (p) => p === 'js/ui/ui_settings.js'],
  ['editor', (p) => p.startsWith('js/editor/')],
  ['render', (p) => p === 'js/front_matter_parser.js' || p === 'js/renderer.js' || p.startsWith('js/render/')],
  ['start', (p) => p === 'js/app.js'],
  ['ui', (p) => p.startsWith('js/ui/')],
];

// Composite groups: the first scripts every feature relies on.
const COMPOSITES = {
  // The page-wide state, the small shared helpers and the translation: what
  // the load order guarantees to every later script (AppState, DOM, t, I18n,
  // UndoRedoManager ...).
  base: ['state', 'utilities', 'translation'],
  // The rendering libraries: Markdown, formulas, sanitiser, front matter, highlighting.
  'render-libraries': ['libraries', 'highlighting'],
  // The source editor's core: the view, the text mirror, the change listener,
  // the input and key handlers, the facade DOM.editor and the access functions
  // (without folding, highlights, themes, sync, document I/O and commands).
  'editor-core': ['js/editor/editor_core.js', 'js/editor/editor_text_mirror.js', 'js/editor/editor_collab_limit.js',
    'js/editor/editor_change_listener.js', 'js/editor/editor_input.js', 'js/editor/editor_keys.js',
    'js/editor/editor_facade.js', 'js/editor/editor_access.js'],
};

function groupOf(path) {
  for (const [name, match] of RULES) if (match(path)) return name;
  // A later subsystem gets the name of its folder (js/svg/x.js -> "svg"),
  // a top-level page script its own name (js/search.js -> "search").
  const m = path.match(/^js\/([^/]+)\//) || path.match(/^js\/([^/.]+)\.js$/);
  return m ? m[1] : 'other';
}

let cached = null;

export function pageScripts() {
  if (cached) return cached;
  const html = readFileSync(new URL('index.html', SRC), 'utf8');
  const list = [];
  for (const m of html.matchAll(/<script\b([^>]*)>/g)) {
    const src = m[1].match(/\bsrc="([^"]+)"/);
    if (!src) continue;
    const attrs = m[1].replace(src[0], '').trim();
    list.push(Object.freeze({ src: src[1], group: groupOf(src[1]), attrs }));
  }
  cached = Object.freeze(list);
  return cached;
}

export const ownScripts = () => pageScripts().filter((s) => s.src.startsWith('js/')).map((s) => s.src);

export const GROUPS = [...new Set(pageScripts().map((s) => s.group)), ...Object.keys(COMPOSITES)];

function indexOf(file) {
  const i = pageScripts().findIndex((s) => s.src === file);
  if (i < 0) throw new Error(`page_manifest: ${file} is not a script of index.html`);
  return i;
}

export function group(name) {
  if (COMPOSITES[name]) return scripts(...COMPOSITES[name]);
  const files = pageScripts().filter((s) => s.group === name).map((s) => s.src);
  if (!files.length) throw new Error(`page_manifest: no script group "${name}" (groups: ${GROUPS.join(', ')})`);
  return files;
}

export const upTo = (file) => ({ cut: 'upTo', file });
export const from = (file) => ({ cut: 'from', file });

function cutIndexes(cut) {
  const all = pageScripts();
  if (typeof cut === 'object' && cut && cut.cut === 'upTo') return all.slice(0, indexOf(cut.file) + 1).map((_, i) => i);
  if (typeof cut === 'object' && cut && cut.cut === 'from') return all.map((_, i) => i).slice(indexOf(cut.file));
  if (typeof cut === 'string' && /\.m?js$/.test(cut)) return [indexOf(cut)];
  if (typeof cut === 'string') return group(cut).map(indexOf);
  throw new Error(`page_manifest: unknown cut ${JSON.stringify(cut)}`);
}

export function scripts(...cuts) {
  const picked = new Set(cuts.flatMap(cutIndexes));
  return pageScripts().filter((_, i) => picked.has(i)).map((s) => s.src);
}

// Script elements for a fixture page; the page's own attributes (data-manual
// of the highlighter's core) come along.
export function scriptTags(list, { base = '/' } = {}) {
  const bySrc = new Map(pageScripts().map((s) => [s.src, s]));
  return list.map((src) => {
    const s = bySrc.get(src);
    if (!s) throw new Error(`page_manifest: ${src} is not a script of index.html`);
    return `<script src="${base}${src}"${s.attrs ? ' ' + s.attrs : ''}></script>`;
  }).join('\n');
}
