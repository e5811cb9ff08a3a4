// What an export of the preview removes from its copy of the drawings: the
// connector records (`connector-data` children) are the editor's bookkeeping
// and no part of the picture; `data-connections` and the vertex lists stay
// on the elements. The HTML export calls this on its copy, never on the
// live preview.

(function () {
'use strict';

function cleanExportCopy(root) {
  if (!root || !root.querySelectorAll) return root;
  for (const n of root.querySelectorAll(SvgKit.TAG.connectorData)) n.remove();
  return root;
}

Features.extend('SvgKit', { cleanExportCopy });
})();
