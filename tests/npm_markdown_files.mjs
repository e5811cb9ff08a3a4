// Real-world Markdown for round-trip tests: the README and change-log files
// shipped inside the installed npm packages, in a stable order.
import fs from 'node:fs';
import path from 'node:path';

const NODE_MODULES = new URL('../node_modules/', import.meta.url).pathname;
const NAMES = ['README.md', 'readme.md', 'CHANGELOG.md', 'HISTORY.md'];

export function npmMarkdownFiles(limit, keep = () => true) {
  const found = [];
  for (const name of fs.readdirSync(NODE_MODULES).sort()) {
    const dirs = name.startsWith('@') ? fs.readdirSync(path.join(NODE_MODULES, name)).map((n) => path.join(name, n)) : [name];
    for (const d of dirs) {
      for (const f of NAMES) {
        const p = path.join(NODE_MODULES, d, f);
        if (fs.existsSync(p) && fs.statSync(p).size < 512 * 1024 && keep(p)) found.push(p);
      }
    }
  }
  return found.slice(0, limit);
}
