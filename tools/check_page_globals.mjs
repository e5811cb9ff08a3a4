// Static check of the names the page scripts put into the page's one global
// scope. For every script of index.html (in load order) it parses the source
// and collects the globals the script defines: its top-level declarations
// (a file that wraps itself has none), `window.X = ...` and
// `Object.defineProperty(window, 'X', ...)`, and the names it publishes through
// the feature registry (`Features.provide({...})`, `Features.provideLive('X')`,
// `Features.extend('Namespace', {...})`). It fails on
//   - a global (or a namespace member) defined twice,
//   - a global that is neither in the registry's manifest of feature names
//     (FEATURE_NAMES in js/globals.js) nor in tools/page_globals.json (the
//     window fields the page uses, and a short allow-list with a reason each),
//   - a `typeof` probe of a global the load order guarantees.
// Usage: node tools/check_page_globals.mjs [src folder]; exit status 1 on failures.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as acorn from 'acorn';

// Globals every page script may use directly: the first scripts define them.
export const GUARANTEED = ['AppState', 'DOM', 'UndoRedoManager', 'I18n', 't', 'debounceTimer', 'foldSyncLock',
  'Features', 'Steps', 'Page', 'bindGlobalDOMElements', 'applyTranslations'];

// The page's own scripts in load order (the libraries under lib/ are not checked).
export function pageScripts(html) {
  return [...html.matchAll(/<script\s+src="(js\/[^"]+)"/g)].map((m) => m[1]);
}

function parse(source, file) {
  return acorn.parse(source, { ecmaVersion: 'latest', sourceType: 'script', locations: true, allowHashBang: true,
    sourceFile: file });
}

function patternNames(node, out) {
  if (!node) return out;
  if (node.type === 'Identifier') out.push(node);
  else if (node.type === 'ObjectPattern') node.properties.forEach((p) => patternNames(p.type === 'RestElement' ? p.argument : p.value, out));
  else if (node.type === 'ArrayPattern') node.elements.forEach((e) => patternNames(e, out));
  else if (node.type === 'AssignmentPattern') patternNames(node.left, out);
  else if (node.type === 'RestElement') patternNames(node.argument, out);
  return out;
}

// The statements that run when the script loads: the program's, or those of
// the function a self-wrapping script calls at once.
function moduleStatements(program) {
  const out = [];
  for (const stmt of program.body) {
    out.push(stmt);
    const call = stmt.type === 'ExpressionStatement' && stmt.expression.type === 'CallExpression' ? stmt.expression : null;
    const fn = call && call.arguments.length === 0 ? call.callee : null;
    if (fn && (fn.type === 'FunctionExpression' || fn.type === 'ArrowFunctionExpression') && fn.body.type === 'BlockStatement') {
      out.push(...fn.body.body);
    }
  }
  return out;
}

function walk(node, visit) {
  if (!node || typeof node.type !== 'string') return;
  visit(node);
  for (const key of Object.keys(node)) {
    if (key === 'loc') continue;
    const value = node[key];
    if (Array.isArray(value)) value.forEach((v) => walk(v, visit));
    else if (value && typeof value.type === 'string') walk(value, visit);
  }
}

const isWindow = (node) => node && node.type === 'Identifier' && (node.name === 'window' || node.name === 'globalThis');
const stringValue = (node) => (node && node.type === 'Literal' && typeof node.value === 'string' ? node.value : null);
const keyName = (prop) => (prop.key.type === 'Identifier' ? prop.key.name : stringValue(prop.key));

function isFeaturesCall(node, method) {
  return node.type === 'CallExpression' && node.callee.type === 'MemberExpression' && !node.callee.computed
    && node.callee.object.type === 'Identifier' && node.callee.object.name === 'Features'
    && node.callee.property.name === method;
}

// Definitions of one script: [{ name, line, how }] (members as "Namespace.member"),
// the window fields it writes anywhere, and its probes of guaranteed globals.
export function scanScript(file, source) {
  const ast = parse(source, file);
  const defs = [];
  const writes = [];
  const probes = [];
  const def = (name, node, how) => defs.push({ name, line: node.loc.start.line, how });

  for (const stmt of ast.body) {
    if ((stmt.type === 'FunctionDeclaration' || stmt.type === 'ClassDeclaration') && stmt.id) def(stmt.id.name, stmt, 'declaration');
    if (stmt.type === 'VariableDeclaration') {
      for (const d of stmt.declarations) for (const id of patternNames(d.id, [])) def(id.name, id, 'declaration');
    }
  }
  const atLoad = new Set(moduleStatements(ast));
  for (const stmt of atLoad) {
    walk(stmt.type === 'ExpressionStatement' ? stmt.expression : null, (node) => {
      if (node.type === 'AssignmentExpression' && node.left.type === 'MemberExpression' && isWindow(node.left.object)
        && !node.left.computed && atLoad.has(stmt) && stmt.expression === node) {
        def(node.left.property.name, node, 'window field');
      }
    });
  }
  walk(ast, (node) => {
    if (node.type === 'AssignmentExpression' && node.left.type === 'MemberExpression' && isWindow(node.left.object)
      && !node.left.computed) {
      writes.push({ name: node.left.property.name, line: node.loc.start.line });
    }
    if (node.type === 'CallExpression' && node.callee.type === 'MemberExpression' && !node.callee.computed
      && node.callee.object.type === 'Identifier' && node.callee.object.name === 'Object'
      && node.callee.property.name === 'defineProperty' && isWindow(node.arguments[0]) && stringValue(node.arguments[1])) {
      def(stringValue(node.arguments[1]), node, 'window property');
    }
    if (isFeaturesCall(node, 'provide') && node.arguments[0] && node.arguments[0].type === 'ObjectExpression') {
      for (const prop of node.arguments[0].properties) if (prop.type === 'Property' && keyName(prop)) def(keyName(prop), prop, 'provided');
    }
    if (isFeaturesCall(node, 'provideLive') && stringValue(node.arguments[0])) def(stringValue(node.arguments[0]), node, 'provided');
    if (isFeaturesCall(node, 'extend') && stringValue(node.arguments[0])) {
      const ns = stringValue(node.arguments[0]);
      defs.push({ name: ns, line: node.loc.start.line, how: 'namespace', namespace: true });
      const members = node.arguments[1];
      if (members && members.type === 'ObjectExpression') {
        for (const prop of members.properties) if (prop.type === 'Property' && keyName(prop)) def(ns + '.' + keyName(prop), prop, 'member');
      }
    }
    if (node.type === 'UnaryExpression' && node.operator === 'typeof') {
      const arg = node.argument;
      const name = arg.type === 'Identifier' ? arg.name
        : (arg.type === 'MemberExpression' && isWindow(arg.object) && !arg.computed ? arg.property.name : null);
      if (name && GUARANTEED.includes(name)) probes.push({ name, line: node.loc.start.line });
    }
  });
  return { defs, writes, probes };
}

// The manifest of feature names: the string array FEATURE_NAMES in js/globals.js.
export function featureManifest(globalsSource) {
  const names = [];
  walk(parse(globalsSource, 'js/globals.js'), (node) => {
    if (node.type === 'VariableDeclarator' && node.id.type === 'Identifier' && node.id.name === 'FEATURE_NAMES'
      && node.init && node.init.type === 'ArrayExpression') {
      for (const el of node.init.elements) if (stringValue(el)) names.push(el.value);
    }
  });
  return names;
}

// scripts: [{ file, source }] in load order; lists: { features, windowFields, allow }.
// Returns the failures as texts "file:line: message".
export function checkScripts(scripts, lists) {
  const known = new Set([...lists.features, ...lists.windowFields, ...Object.keys(lists.allow || {})]);
  const failures = [];
  const seen = new Map();
  for (const { file, source } of scripts) {
    let scan;
    try {
      scan = scanScript(file, source);
    } catch (err) {
      failures.push(`${file}: does not parse: ${err.message}`);
      continue;
    }
    for (const d of scan.defs) {
      const where = `${file}:${d.line}`;
      if (d.namespace) {
        if (!known.has(d.name)) failures.push(`${where}: namespace ${d.name} is neither a feature name nor allowed`);
        continue;
      }
      const earlier = seen.get(d.name);
      if (earlier) failures.push(`${where}: ${d.name} is defined twice (first at ${earlier})`);
      else seen.set(d.name, where);
      if (!d.name.includes('.') && !known.has(d.name)) {
        failures.push(`${where}: new global ${d.name} (${d.how}) is neither a feature name nor allowed`);
      }
    }
    const reported = new Set(scan.defs.map((d) => d.name));
    for (const w of scan.writes) {
      if (known.has(w.name) || reported.has(w.name)) continue;
      reported.add(w.name);
      failures.push(`${file}:${w.line}: new global window.${w.name} is neither a feature name nor allowed`);
    }
    for (const p of scan.probes) {
      failures.push(`${file}:${p.line}: typeof probe of ${p.name}, which the load order guarantees; use it directly`);
    }
  }
  return [...new Set(failures)];
}

export function checkPage(srcDir, listsFile) {
  const html = fs.readFileSync(path.join(srcDir, 'index.html'), 'utf8');
  const scripts = pageScripts(html).map((file) => ({ file, source: fs.readFileSync(path.join(srcDir, file), 'utf8') }));
  const config = JSON.parse(fs.readFileSync(listsFile, 'utf8'));
  const globalsScript = scripts.find((s) => s.file === 'js/globals.js');
  const lists = {
    features: globalsScript ? featureManifest(globalsScript.source) : [],
    windowFields: config.windowFields || [],
    allow: config.allow || {},
  };
  return checkScripts(scripts, lists);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
  const srcDir = path.resolve(process.argv[2] || path.join(root, 'src'));
  const failures = checkPage(srcDir, path.join(root, 'tools', 'page_globals.json'));
  for (const f of failures) console.error(f);
  if (failures.length) {
    console.error(`page globals: ${failures.length} failure(s)`);
    process.exit(1);
  }
  console.log('page globals: ok');
}
