// Folding wrappers: code, diagram and drawing wrappers outside paragraphs get
// an open folding `details` (with its summary), which takes over the wrapped
// element's line attributes.

(function () {
'use strict';

const { renderConfig } = Features.lazy('Render', ['renderConfig']);

function moveLineAttrs(from, to) {
  for (const name of ['data-line', 'data-line-end', 'data-block-hash']) {
    if (!from.hasAttribute(name)) continue;
    to.setAttribute(name, from.getAttribute(name));
    from.removeAttribute(name);
  }
}

function wrapInDetails(el) {
  const parent = el.parentNode;
  if (!parent || parent.nodeName === 'DETAILS') return;
  const doc = el.ownerDocument;
  const details = doc.createElement('details');
  details.open = true;
  details.className = 'foldable-element-container';
  moveLineAttrs(el, details);
  const summary = doc.createElement('summary');
  summary.className = 'foldable-summary';
  details.appendChild(summary);
  parent.insertBefore(details, el);
  details.appendChild(el);
}

function processFoldableElements(root) {
  if (!renderConfig()) return;
  const outsideP = (el) => !el.closest('p');
  const outsideCode = (el) => !el.parentElement?.closest('.code-block-wrapper');
  root.querySelectorAll('.code-block-wrapper').forEach((el) => { if (outsideP(el)) wrapInDetails(el); });
  root.querySelectorAll('.svg-view-wrapper').forEach((el) => { if (outsideP(el) && outsideCode(el)) wrapInDetails(el); });
  root.querySelectorAll('.mermaid-diagram-wrapper').forEach((el) => { if (outsideP(el) && outsideCode(el)) wrapInDetails(el); });
}

Features.provide({ wrapInDetails, processFoldableElements });
})();
