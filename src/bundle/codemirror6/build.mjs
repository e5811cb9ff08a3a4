// Builds lib/core.bundle.js from entry.js with esbuild: one self-contained
// script (an IIFE) that publishes window.CM6 and window.YjsBundle. Packages come
// from the project's node_modules, versions pinned by the root lock file.
// `make bundle` runs this file. Language grammars stay inside the bundle: the
// language data's dynamic imports become lazily run module wrappers, so a
// grammar is evaluated only when a code block of its language is first met.
import { build } from 'esbuild';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..', '..');
const outfile = join(root, 'src', 'lib', 'core.bundle.js');

export const BANNER = '// Integrated Core Bundle (CM6 + Yjs) - Generated: 2026-06-06T15:25:53.270Z';

// Packages that must exist once in the bundle: the editor's state and view are
// shared with the shared-editing binding, and two copies of either (or of the
// shared-editing library) break every instanceof and facet check between them;
// the syntax-tree classes and highlight tags are shared by the grammars,
// markdown_reparse.js and viewport_highlighting.js.
const SINGLE = /^(@codemirror\/state|@codemirror\/view|@lezer\/common|@lezer\/highlight|yjs)$/;

const singleCopy = {
  name: 'single-copy',
  setup(b) {
    b.onResolve({ filter: SINGLE }, (args) => {
      if (args.pluginData === 'single-copy') return undefined;
      return b.resolve(args.path, { kind: args.kind, resolveDir: root, pluginData: 'single-copy' });
    });
  },
};

// The folders of node_modules that the bundle took each single package from.
export function packageCopies(metafile, name) {
  const marker = `node_modules/${name}/`;
  const roots = new Set();
  for (const input of Object.keys(metafile.inputs)) {
    const at = input.lastIndexOf(marker);
    if (at >= 0) roots.add(input.slice(0, at + marker.length));
  }
  return [...roots];
}

export async function buildBundle({ minify = true } = {}) {
  const result = await build({
    entryPoints: [join(here, 'entry.js')],
    bundle: true,
    format: 'iife',
    platform: 'browser',
    target: ['es2020'],
    minify,
    legalComments: 'eof',
    banner: { js: BANNER },
    outfile,
    metafile: true,
    logLevel: 'warning',
    plugins: [singleCopy],
  });
  for (const name of ['@codemirror/state', '@codemirror/view', '@lezer/common', '@lezer/highlight', 'yjs']) {
    const copies = packageCopies(result.metafile, name);
    if (copies.length !== 1) throw new Error(`bundle: ${name} found ${copies.length} times: ${copies.join(', ')}`);
  }
  return { outfile, bytes: result.metafile.outputs[relative(process.cwd(), outfile)]?.bytes };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  try {
    const { outfile: out, bytes } = await buildBundle();
    console.log(`bundle: ${relative(root, out)}${bytes ? ` (${Math.round(bytes / 1024)} KiB)` : ''}`);
  } catch (e) {
    console.error(String(e.message || e));
    process.exit(1);
  }
}
