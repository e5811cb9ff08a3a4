// The class diagram editor's connection handles and the connection drag: four
// triangles around each selected class; a press on one starts a rubber line
// that snaps to the class under the pointer, or to the nearest other class
// within 36 px, and a release on such a class appends one relation line
// (ClassKit, on the block found again then) with the toolbar's relation type.
// The handles and the drag are the shared ones (diagram_connect_drag.js); this
// file gives the classes, the edit mode check at the release and the write.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['classOverlay', 'classSvgEl', 'classDrawingOf', 'classGroups', 'classIdOf',
  'writeClassEdit', 'connectionDrag']);
const K = Features.lazy('ClassKit', ['connectClasses']);

// One drag per editor, on the shared handles and drag (diagram_connect_drag.js).
let shared = null;
const drag = () => shared || (shared = D.connectionDrag({
  overlay: D.classOverlay, svgEl: D.classSvgEl, prefix: 'mermaid-class', marker: 'url(#mi-class-arrow)',
  candidates: collectClasses,
  // (the edit mode may have ended while the button was held)
  canConnect: (wrapper) => wrapper.classList.contains('mermaid-class-edit-mode'),
  connect,
}));

// The four handles of a class whose client rectangle is `rect`.
const drawClassHandles = (wrapper, name, rect, hooks) => drag().drawHandles(wrapper, name, rect, hooks);

function collectClasses(wrapper) {
  return D.classGroups(D.classDrawingOf(wrapper)).map((group) => ({ group, name: D.classIdOf(group), rect: group.getBoundingClientRect() }))
    .filter((c) => c.name && (c.rect.width > 0 || c.rect.height > 0));
}

function connect(wrapper, from, to) {
  const toolbar = Features.get('activeMermaidClassToolbar');
  const type = toolbar && typeof toolbar.getSelectedRelationType === 'function' ? toolbar.getSelectedRelationType() : '-->';
  return D.writeClassEdit(wrapper, (range) => K.connectClasses(range, from, to, type || '-->'));
}

Features.extend('DiagramKit', { drawClassHandles });
})();
