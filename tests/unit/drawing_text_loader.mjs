// Node loader for the drawing editor's pure text rules: the block lookup and
// the written block, the serialiser and the layout (js/svg/), in a vm context
// with the page's utilities and markdown-it. `parseXml` reads a drawing's text
// into the small node shape the serialiser walks (nodeType, nodeName,
// attributes, childNodes, nodeValue), with XML's own attribute-value rules, so
// a written text can be read back and written again.
import { createRequire } from 'node:module';
import { loadPageScripts } from './page_scripts.mjs';

const require = createRequire(import.meta.url);

export function loadDrawingText() {
  return loadPageScripts(['js/utils.js', 'js/utils/drawing_fences.js', 'js/utils/drawing_class_rules.js', 'js/svg/svg_block_text.js',
    'js/svg/svg_serialize.js', 'js/svg/svg_format.js'], { markdownit: require('markdown-it') });
}

const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };

function decode(text) {
  return text.replace(/&(#x[0-9a-f]+|#\d+|\w+);/gi, (m, e) => {
    if (e[0] === '#') return String.fromCodePoint(e[1] === 'x' || e[1] === 'X' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10));
    if (!(e in ENTITIES)) throw new Error('unknown entity ' + m);
    return ENTITIES[e];
  });
}

const element = (name, attributes) => ({ nodeType: 1, nodeName: name, attributes, childNodes: [] });
const TOKEN = /<!--[\s\S]*?-->|<!\[CDATA\[[\s\S]*?\]\]>|<\?[\s\S]*?\?>|<\/([^\s>]+)\s*>|<([^\s/>]+)((?:\s+[^\s=/>]+\s*=\s*(?:"[^"]*"|'[^']*'))*)\s*(\/?)>|[^<]+/g;
const ATTRIBUTE = /([^\s=/>]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;

// The root element of a well-formed drawing text; throws on a malformed one.
export function parseXml(text) {
  const top = { childNodes: [] };
  const stack = [top];
  for (const m of text.matchAll(TOKEN)) {
    const parent = stack[stack.length - 1];
    const [token, close, open, attrs, selfClose] = m;
    if (token.startsWith('<!--')) parent.childNodes.push({ nodeType: 8, nodeValue: token.slice(4, -3) });
    else if (token.startsWith('<![CDATA[')) parent.childNodes.push({ nodeType: 4, nodeValue: token.slice(9, -3) });
    else if (token.startsWith('<?')) continue;
    else if (close) {
      if (stack.pop().nodeName !== close) throw new Error('mismatched </' + close + '>');
    } else if (open) {
      const list = [...(attrs || '').matchAll(ATTRIBUTE)].map((a) => ({ name: a[1],
        value: decode((a[2] ?? a[3]).replace(/[\t\n\r]/g, ' ')) }));
      const el = element(open, list);
      parent.childNodes.push(el);
      if (!selfClose) stack.push(el);
    } else {
      if (token.includes('<')) throw new Error('stray <');
      if (stack.length > 1) parent.childNodes.push({ nodeType: 3, nodeValue: decode(token) });
    }
  }
  if (stack.length !== 1) throw new Error('unclosed <' + stack[stack.length - 1].nodeName + '>');
  const roots = top.childNodes.filter((n) => n.nodeType === 1);
  if (roots.length !== 1) throw new Error('not one root element');
  return roots[0];
}
