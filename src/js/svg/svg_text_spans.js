// Text spans through the drawing library's adoption of a `text` element: the
// page's `SVG` is the library's, wrapped so that a `text` element without a
// wrapper object keeps exactly the content it had (every tspan with all its
// attributes, text between the spans, text paths) and its own `x` and `y`,
// whatever the library's text class does to it on adoption. `keepTextSpans`
// does the same for every text of a drawing root the edit lifecycle adopts.
// Loads after the library (lib/svgjs) and before every drawing part that
// adopts elements.

(function () {
'use strict';

// Snapshot of a text element's content and position.
function recordText(node) {
  return { node, html: node.innerHTML, children: Array.from(node.childNodes, (c) => c.cloneNode(true)),
    x: node.getAttribute('x'), y: node.getAttribute('y') };
}

function setOrRemove(node, name, value) {
  if (value === null) node.removeAttribute(name); else node.setAttribute(name, value);
}

// Puts the recorded content back where adoption changed it.
function restoreText(record) {
  const { node } = record;
  if (node.innerHTML !== record.html) node.replaceChildren(...record.children);
  setOrRemove(node, 'x', record.x);
  setOrRemove(node, 'y', record.y);
}

// Adopts `root` through `adopt`, keeping the content of every text inside it.
function keepTextSpans(root, adopt) {
  const texts = Array.from(root.querySelectorAll('text'), recordText);
  const wrapped = adopt(root);
  texts.forEach(restoreText);
  return wrapped;
}

function isBareText(arg) {
  return !!arg && arg.nodeType === 1 && String(arg.localName).toLowerCase() === 'text' && !arg.instance;
}

function wrapLibrary(library) {
  return new Proxy(library, {
    apply(target, thisArg, args) {
      if (!isBareText(args[0])) return Reflect.apply(target, thisArg, args);
      const record = recordText(args[0]);
      const wrapped = Reflect.apply(target, thisArg, args);
      restoreText(record);
      return wrapped;
    },
  });
}

if (typeof window.SVG === 'function' && !window.SVG.__keepsTextSpans) {
  const wrapped = wrapLibrary(window.SVG);
  Object.defineProperty(wrapped, '__keepsTextSpans', { value: true });
  window.SVG = wrapped;
}

Features.extend('SvgEditor', { keepTextSpans });
})();
