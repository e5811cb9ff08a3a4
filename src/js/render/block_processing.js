// The processing steps that every newly converted block goes through, in one
// fixed order, for the full render (profile "full") and the fast path
// ("fast"): sanitising, heading ids, list items, tables, code blocks, and the
// steps of the slot "blocks.process" (diagrams, drawings, images, links,
// linked-image controls) that the features on the page fill.
// `container` is a detached element of an inert document; the caller places its
// children afterwards. The full render sanitises its blocks itself and runs the
// rest (`processSanitizedBlocks`).

(function () {
'use strict';

const { sanitizeRendered, processCodeBlocks, ensureDrawingWrappers, callFeature } = Features.lazy('Render', ['sanitizeRendered', 'processCodeBlocks', 'ensureDrawingWrappers', 'callFeature']);

function hasMermaidBlock(root) {
  return !!root.querySelector('code.language-mermaid');
}

// The features' block steps, in order. `fastWhen`: the fast path runs the step
// only when the stretch holds what it works on; `awaited`: its completion is
// waited for; `then`: the renderer's own step right after it.
Steps.declare('blocks.process', [
  { name: 'processMermaidDiagrams', awaited: true, fastWhen: hasMermaidBlock },
  { name: 'processSVGBlocks', then: (container) => ensureDrawingWrappers(container) },
  { name: 'processImages', awaited: true, fastWhen: (root) => !!root.querySelector('img') },
  { name: 'processLinks', awaited: true, fastWhen: (root) => !!root.querySelector('a[data-original-href]') },
  { name: 'processExternalImages' },
]);

async function awaitFeature(fn, label, root) {
  const result = callFeature(fn, label, root);
  if (result && typeof result.then === 'function') {
    try { await result; } catch (e) { console.error(label + ' failed:', e); }
  }
}

async function processConvertedBlocks(container, profile) {
  sanitizeRendered(container, profile);
  await processSanitizedBlocks(container, profile);
}

// The steps after sanitising, for a container whose content is already sanitised.
async function processSanitizedBlocks(container, profile) {
  processHeadings(container);
  processListItems(container);
  processTables(container);
  processCodeBlocks(container);
  for (const step of Steps.list('blocks.process')) {
    if (profile === 'fast' && step.fastWhen && !step.fastWhen(container)) continue;
    if (step.awaited) await awaitFeature(step.fn, step.name, container);
    else callFeature(step.fn, step.name, container);
    if (step.then) step.then(container);
  }
  processFoldableElements(container);
}

Features.extend('Render', { processConvertedBlocks, processSanitizedBlocks });
})();
