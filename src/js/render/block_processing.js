// The processing steps that every newly converted block goes through, in one
// fixed order, for the full render (profile "full") and the fast path
// ("fast"): sanitising, heading ids, list items, tables, code blocks, and the
// diagram, drawing, image and link steps of the features that are loaded.
// `container` is a detached element of an inert document; the caller places its
// children afterwards. The full render sanitises its blocks itself and runs the
// rest (`processSanitizedBlocks`).

function hasMermaidBlock(root) {
  return !!root.querySelector('code.language-mermaid');
}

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
  if (profile !== 'fast' || hasMermaidBlock(container)) {
    await awaitFeature(typeof processMermaidDiagrams === 'function' ? processMermaidDiagrams : null, 'processMermaidDiagrams', container);
  }
  if (typeof processSVGBlocks === 'function') {
    callFeature(processSVGBlocks, 'processSVGBlocks', container);
    ensureDrawingWrappers(container);
  }
  if (profile !== 'fast' || container.querySelector('img')) {
    await awaitFeature(typeof processImages === 'function' ? processImages : null, 'processImages', container);
  }
  if (profile !== 'fast' || container.querySelector('a[data-original-href]')) {
    await awaitFeature(typeof processLinks === 'function' ? processLinks : null, 'processLinks', container);
  }
  callFeature(typeof processExternalImages === 'function' ? processExternalImages : null, 'processExternalImages', container);
  processFoldableElements(container);
}
