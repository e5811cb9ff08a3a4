// The drawing editor's builder of page elements for its dialogs and bars:
// `SvgKit.el(tag, className, text)` makes an HTML element with the class
// and the text given (set as text, never as markup); either may be left out.

(function () {
'use strict';

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

Features.extend('SvgKit', { el });
})();
