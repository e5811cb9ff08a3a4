// Copies the script libraries the page loads from node_modules into src/lib/.
// The table below is the whole list: each row names a file (or a folder) of an
// installed npm package and where it lands under src/lib/. Nothing here is
// committed; `make vendor` (part of `make build`) runs this after `npm ci`.
import { cpSync, mkdirSync, statSync, existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const nm = join(root, 'node_modules');
const lib = join(root, 'src', 'lib');

const PRISM_COMPONENTS = ['markup', 'css', 'clike', 'javascript', 'markup-templating', 'c', 'cpp',
  'csharp', 'java', 'python', 'typescript', 'php', 'ruby', 'swift', 'go', 'rust', 'bash', 'sql',
  'json', 'yaml', 'markdown', 'matlab', 'perl', 'fortran', 'pascal', 'visual-basic'];

// [package-relative source, destination under src/lib]
export const VENDOR = [
  ['js-yaml/dist/js-yaml.min.js', 'js-yaml/js-yaml.min.js'],
  ['markdown-it/dist/markdown-it.min.js', 'markdown-it/markdown-it.min.js', 'markdown-it/dist/browser/markdown-it.umd.min.js'],
  ['markdown-it-task-lists/dist/markdown-it-task-lists.min.js', 'markdown-it/markdown-it-task-lists.min.js'],
  ['markdown-it-emoji/dist/markdown-it-emoji.min.js', 'markdown-it/markdown-it-emoji.min.js'],
  ['katex/dist/katex.min.js', 'katex/katex.min.js'],
  ['katex/dist/katex.min.css', 'katex/katex.min.css'],
  ['katex/dist/fonts', 'katex/fonts'],
  ['markdown-it-texmath/texmath.js', 'markdown-it/texmath.js'],
  ['markdown-it-texmath/css/texmath.css', 'markdown-it/texmath.css'],
  ['mathlive/mathlive.min.js', 'mathlive/mathlive.min.js'],
  ['mathlive/mathlive-fonts.css', 'mathlive/mathlive-fonts.css'],
  ['mathlive/fonts', 'mathlive/fonts'],
  // the sanitiser's plain build: its minified one is transpiled down and runs
  // three to four times slower on a large document
  ['dompurify/dist/purify.js', 'dompurify/purify.js'],
  ['prismjs/components/prism-core.min.js', 'prism/prism-core.min.js'],
  ...PRISM_COMPONENTS.map((c) => [`prismjs/components/prism-${c}.min.js`, `prism/components/prism-${c}.min.js`]),
  ['prismjs/plugins/line-numbers/prism-line-numbers.min.js', 'prism/plugins/prism-line-numbers.min.js'],
  ['prismjs/plugins/line-numbers/prism-line-numbers.min.css', 'prism/plugins/prism-line-numbers.min.css'],
  ['prismjs/themes', 'prism/themes'],
  ['mermaid/dist/mermaid.min.js', 'mermaid/mermaid.min.js'],
  // the Word document writer, loaded on the DOCX export's first use
  ['docx/dist/index.iife.js', 'docx/docx.js'],
  // the font reader of the drawing's outline conversion, loaded on its first use
  ['opentype.js/dist/opentype.min.js', 'opentype/opentype.min.js'],
  // the PDF writer and the page capture, loaded on the PDF export's first use
  ['jspdf/dist/jspdf.umd.min.js', 'jspdf/jspdf.umd.min.js'],
  ['html2canvas/dist/html2canvas.min.js', 'html2canvas/html2canvas.min.js'],
  // the vector geometry of the boolean path operations, loaded on their first use
  ['paper/dist/paper-core.min.js', 'paper/paper-core.min.js'],
  ['@svgdotjs/svg.js/dist/svg.min.js', 'svgjs/svg.min.js'],
];

function copyRow([from, to, ...alternatives]) {
  const src = [from, ...alternatives].map((p) => join(nm, p)).find((p) => existsSync(p));
  if (!src) throw new Error(`vendor: ${from} is not installed (run npm ci)`);
  const dest = join(lib, to);
  mkdirSync(dirname(dest), { recursive: true });
  cpSync(src, dest, { recursive: statSync(src).isDirectory(), preserveTimestamps: true });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  for (const row of VENDOR) copyRow(row);
  console.log(`vendor: ${VENDOR.length} entries copied into src/lib`);
}
