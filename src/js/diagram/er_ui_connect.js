// The ER diagram editor's connect handles and the connect drag: four
// triangles around each selected entity; a press on one starts a rubber line
// that snaps to the entity under the pointer, or to the nearest other entity
// whose box is closer than 36 px, and a release on such an entity appends one
// relation line (ErKit, on the block found again then) with the ER toolbar's
// cardinalities and line type. The handles and the drag are the shared ones
// (diagram_connect_drag.js); this file gives the entities and the write.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['erOverlay', 'erSvgEl', 'erDrawingOf', 'entityNodes', 'erEntityNameOf',
  'entityBoxOf', 'writeErEdit', 'connectionDrag']);
const K = Features.lazy('ErKit', ['connectEntities']);

// One drag per editor, on the shared handles and drag (diagram_connect_drag.js).
let shared = null;
const drag = () => shared || (shared = D.connectionDrag({
  overlay: D.erOverlay, svgEl: D.erSvgEl, prefix: 'mermaid-er', marker: 'url(#mi-er-arrow)',
  candidates: collectEntities, canConnect: () => true, connect,
}));

// The four handles of an entity whose client box is `rect`; hooks.onEnd
// (wrapper, connected) runs when a drag from one of them ends.
const drawErHandles = (wrapper, name, rect, hooks) => drag().drawHandles(wrapper, name, rect, hooks);

function collectEntities(wrapper) {
  return D.entityNodes(D.erDrawingOf(wrapper)).map((node) => ({ node, name: D.erEntityNameOf(node), rect: D.entityBoxOf(node) }))
    .filter((c) => c.name && c.rect.width > 0 && c.rect.height > 0);
}

// The relation the toolbar holds for the next connection; a select left
// without a choice gives the default mark of its side.
function toolbarRelation() {
  const bar = Features.get('activeMermaidErToolbar');
  if (!bar || typeof bar.getLineType !== 'function') return null;
  const fallback = Features.value('ErKit.DEFAULT_RELATION') || { leftMulti: '||', lineType: '--', rightMulti: 'o{' };
  return { leftMulti: bar.getLeftMultiplicity() || fallback.leftMulti, lineType: bar.getLineType() || fallback.lineType,
    rightMulti: bar.getRightMultiplicity() || fallback.rightMulti };
}

function connect(wrapper, from, to) {
  const state = toolbarRelation();
  return D.writeErEdit(wrapper, (range) => K.connectEntities(range, from, to, state));
}

const cancelErConnection = () => drag().cancel();

Features.extend('DiagramKit', { drawErHandles, cancelErConnection, erConnectionRunning: () => drag().running() });
})();
