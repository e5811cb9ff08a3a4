// The placement shared by the diagram toolbars fixed at their diagram's top
// left corner (sequence, class and ER): `showCornerToolbar(bar, wrapper)`
// shows the toolbar `bar` (an SVGToolbarBase with its `toolbarElement`) for
// that diagram and follows the window's resizes and the preview's scrolling,
// `hideCornerToolbar(bar)` hides it and drops those listeners (closing the
// toolbar's own menu, if it has one), `placeCornerToolbar(bar, button,
// pathClass, titleOf)` puts it at the corner and shows the expand button as
// expand or collapse, and `restoreCornerEditMode(bar, mode, codeIndex,
// dataLine)` puts the edit mode back on the diagram drawn anew for a block.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['codeWrapperOf']);

const EXPAND_PATH = 'M15 3h6v6M9 21H3v-6M21 3l-7 7M3 21l7-7';
const COLLAPSE_PATH = 'M4 14h6v6M20 10h-6V4M14 10l7-7M3 21l7-7';

function showCornerToolbar(bar, diagramWrapper) {
  if (!diagramWrapper) return;
  bar._diagramWrapper = diagramWrapper;
  const el = bar.toolbarElement;
  if (!el.isConnected) document.body.appendChild(el);
  el.style.setProperty('display', 'flex', 'important');
  if (diagramWrapper.classList.contains('mermaid-fixed-expanded')) el.style.zIndex = '100001';
  else el.style.removeProperty('z-index');
  bar.updatePosition();
  if (!bar._resizeHandler) {
    bar._resizeHandler = () => bar.updatePosition();
    window.addEventListener('resize', bar._resizeHandler);
    const pane = Page.element('previewPane');
    bar._scrollPane = pane || null;
    if (pane) pane.addEventListener('scroll', bar._resizeHandler, { passive: true });
  }
}

function hideCornerToolbar(bar) {
  if (bar.toolbarElement) bar.toolbarElement.style.setProperty('display', 'none', 'important');
  if (typeof bar._closeMenu === 'function') bar._closeMenu();
  bar._diagramWrapper = null;
  if (bar._resizeHandler) {
    window.removeEventListener('resize', bar._resizeHandler);
    if (bar._scrollPane) bar._scrollPane.removeEventListener('scroll', bar._resizeHandler);
    bar._resizeHandler = null;
    bar._scrollPane = null;
  }
}

// button: the expand button or null; its path of class `pathClass` is drawn
// as expand or collapse and its title is titleOf(expanded).
function placeCornerToolbar(bar, button, pathClass, titleOf) {
  const wrapper = bar._diagramWrapper;
  const el = bar.toolbarElement;
  if (!wrapper || !el || getComputedStyle(el).display === 'none') return;
  const expanded = wrapper.classList.contains('mermaid-fixed-expanded');
  if (button) {
    const path = button.querySelector('.' + pathClass);
    if (path) path.setAttribute('d', expanded ? COLLAPSE_PATH : EXPAND_PATH);
    button.title = titleOf(expanded);
  }
  const r = wrapper.getBoundingClientRect();
  Object.assign(el.style, { position: 'fixed', top: (r.top + 10) + 'px', left: (r.left + 10) + 'px', right: 'auto' });
  if (expanded) el.style.setProperty('z-index', '100001', 'important');
  else el.style.removeProperty('z-index');
}

// Puts the edit mode class `mode` on the diagram drawn anew for the block with
// that code index (else that first line) and shows the toolbar for it; gives
// that diagram, or null when there is none or no block is being edited.
function restoreCornerEditMode(bar, mode, savedCodeIndex, savedDataLine) {
  if (!document.getElementById('preview')) return null;
  let code = savedCodeIndex != null
    ? document.querySelector(`.code-block-wrapper[data-code-index="${CSS.escape(String(savedCodeIndex))}"]`) : null;
  let diagram = code ? code.querySelector('.mermaid-diagram-wrapper') : null;
  if (!diagram && savedDataLine != null) {
    diagram = document.querySelector(`.mermaid-diagram-wrapper[data-line="${CSS.escape(String(savedDataLine))}"]`);
    code = diagram ? D.codeWrapperOf(diagram) : null;
  }
  if (!diagram) return null;
  const inline = Features.get('InlineCodeEditor');
  if (inline && !inline.activeMermaidWrapper) return null;
  diagram.classList.add(mode);
  bar._diagramWrapper = diagram;
  if (inline) {
    inline._activeMermaidDiagram = diagram;
    if (code) inline.activeMermaidWrapper = code;
  }
  if (code) Features.call('MermaidBase.updateEditButtonToDoneMode', code);
  bar.show(diagram);
  return diagram;
}

Features.extend('DiagramKit', { showCornerToolbar, hideCornerToolbar, placeCornerToolbar, restoreCornerEditMode });
})();
