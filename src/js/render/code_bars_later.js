// Control bars built late: in a large document the bars of plain code blocks
// are left out (`data-controls-pending`, code_blocks.js) and built for the
// wrappers within two pane heights of the view after the render
// (`ensureCodeControlsNearView`), for those that come near later (with their
// highlighting, code_highlighting.js), for the wrapper the pointer or focus
// enters, or when a feature asks (`ensureCodeControls`, `ensureAllCodeControls`).

(function () {
'use strict';

const { isShown, firstEndingBelow, previewElement, buildCodeControls, codeLanguage } = Features.lazy('Render',
  ['isShown', 'firstEndingBelow', 'previewElement', 'buildCodeControls', 'codeLanguage']);

const CONTROLS_PENDING = 'data-controls-pending';

// Builds the control bar of a wrapper that was left without one (and wires its copy button).
function ensureCodeControls(wrapper) {
  if (!wrapper || !wrapper.hasAttribute || !wrapper.hasAttribute(CONTROLS_PENDING)) return;
  wrapper.removeAttribute(CONTROLS_PENDING);
  const code = wrapper.querySelector(':scope > pre > code');
  if (!code || wrapper.querySelector(':scope > .code-controls')) return;
  const controls = buildCodeControls(wrapper.ownerDocument, codeLanguage(code), code.textContent);
  wrapper.appendChild(controls);
  Features.call('attachCopyButtonListeners', controls);
}

// Builds every bar still missing in `root` (blocks a large document left without).
function ensureAllCodeControls(root) {
  root.querySelectorAll('.code-block-wrapper[' + CONTROLS_PENDING + ']').forEach(ensureCodeControls);
}

const NEAR_VIEW_PANES = 2;

// Builds the bars of the wrappers from `NEAR_VIEW_PANES` pane heights above the
// shown part of the pane to as far below it, all measured before any goes in.
function ensureCodeControlsNearView(preview) {
  const pending = preview.querySelectorAll('.code-block-wrapper[' + CONTROLS_PENDING + ']');
  const pane = Page.element('previewPane') || preview.parentElement;
  if (!pending.length || !pane || !isShown(pane)) return;
  const view = pane.getBoundingClientRect();
  const reach = Math.max(view.height, 1) * NEAR_VIEW_PANES;
  const near = [];
  for (let i = firstEndingBelow(pending, view.top - reach); i < pending.length; i++) {
    if (!isShown(pending[i])) continue;
    if (pending[i].getBoundingClientRect().top > view.bottom + reach) break;
    near.push(pending[i]);
  }
  near.forEach(ensureCodeControls);
}

// The pointer or focus entering a wrapper without its bar builds it.
const _approachWatched = new WeakSet();

function onApproach(event) {
  const target = event.target;
  const wrapper = target && target.closest ? target.closest('.code-block-wrapper[' + CONTROLS_PENDING + ']') : null;
  if (wrapper) ensureCodeControls(wrapper);
}

function watchCodeBarApproach() {
  const preview = previewElement();
  if (!preview || _approachWatched.has(preview)) return;
  _approachWatched.add(preview);
  preview.addEventListener('pointerover', onApproach, true);
  preview.addEventListener('focusin', onApproach, true);
}

Features.provide({ ensureCodeControls });
Features.extend('Render', { ensureCodeControls, ensureAllCodeControls, ensureCodeControlsNearView, watchCodeBarApproach });
})();
