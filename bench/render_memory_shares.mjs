// Where the host's memory goes with a 1 MiB document (run under Xvfb): each
// variant opens the document in a fresh host with one part of the preview's
// processing switched off in the page beforehand, and reads the web process
// once settled; its share is what the baseline holds beyond it. Readings swing
// with the engine's garbage collections (a collection may or may not have run
// when the readings settle), so every variant is read twice: as it settles, and
// after the page allocated and dropped enough to force collections (the second
// reading then holds what is live, plus what the engine kept of the peak, and
// the garbage of the forcing itself); a share is taken from the lower of the two.
// The page's own idle state, the editor holding the text without a preview, the
// bare pipeline's preview in the same page, and the baseline's own preview
// markup set in the same page without any processing (the least that holding
// this preview costs; what the baseline holds beyond it is what the render's
// work leaves behind) are read as the floors.
// Figures are the web process's anonymous proportional set size (others' runs
// on the machine do not move it), and the host's whole tree beside it.
// `node bench/render_memory_shares.mjs [variant ...]` (default: all);
// REPEAT=n reads each variant n times (the lowest reading counts).
import { startHost, until } from '../tests/host/webdriver.mjs';
import { documentOfBytes } from './render_doc.mjs';
import { settledReading, treeMemory } from './process_memory.mjs';
import { LOAD_FILE, runInHost } from './render_large_page.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const mib = (bytes) => (bytes / 1048576).toFixed(0);

const NO_RENDER = 'Render.fullRender = async () => true;';
const HANDLERS = ['attachPreviewEvents', 'attachCopyButtonListeners', 'attachSVGSaveListeners', 'attachSVGToggleListeners',
  'attachExternalSVGListeners', 'attachImageExportListeners', 'attachExternalPaintListeners', 'attachImageResizeListeners',
  'attachTableEvents'];
const BARE = "DOM.preview.innerHTML = DOMPurify.sanitize(markdownit().render(arguments[0])); void DOM.preview.offsetHeight;";
// `arguments[1]`: the markup of the baseline's preview
const OWN_MARKUP = 'DOM.preview.innerHTML = arguments[1]; void DOM.preview.offsetHeight;';

// [name, page script run before the document opens, page script run after it opened]
const VARIANTS = [
  ['baseline', '', ''],
  ['no folding wrappers', 'window.processFoldableElements = () => {};', ''],
  ['no code-block processing (nor folds)', 'Render.processCodeBlocks = () => {}; window.processFoldableElements = () => {};', ''],
  ['no list-item wrappers', 'window.processListItems = () => {};', ''],
  ['no heading and table processing', 'window.processHeadings = () => {}; window.processTables = () => {};', ''],
  ['no handlers on blocks', HANDLERS.map((n) => `window.${n} = () => {};`).join(' '), ''],
  ['no code-width watch', 'Render.watchCodeWidths = () => {};', ''],
  ['no outline, drawing list, page breaks', 'window.updateOutline = () => {}; window.buildSvgList = () => {}; window.schedulePageBreakDisplay = () => {};', ''],
  ['no preview style sheets', "for (const s of document.styleSheets) if (/renderer\\.css|preview_content\\.css/.test(s.href || '')) s.disabled = true;", ''],
  ['preview pane hidden', "Page.element('previewPane').style.setProperty('display', 'none', 'important');", ''],
  ['all of the processing above off', 'Render.processCodeBlocks = () => {}; window.processFoldableElements = () => {}; window.processListItems = () => {};'
    + ' window.processHeadings = () => {}; window.processTables = () => {}; window.updateOutline = () => {};'
    + HANDLERS.map((n) => ` window.${n} = () => {};`).join(''), ''],
  ['floor: editor holding the text, no preview', NO_RENDER, ''],
  ["floor: bare pipeline's preview in this page", NO_RENDER, BARE],
  ["floor: the baseline's preview markup in this page", NO_RENDER, OWN_MARKUP],
];

// The lowest settled reading of the tree of `pid`, by its web-engine processes' anonymous memory.
const settled = (pid) => settledReading(() => treeMemory(pid), { ms: 25000, size: (r) => r.webAnon });

// Allocates and drops about 1 GB in the page, twice: the engine collects on the way.
const PROVOKE_COLLECTIONS = `async function () {
  for (let k = 0; k < 2; k++) {
    for (let i = 0; i < 60; i++) new Array(1e6).fill(i);
    await new Promise((r) => setTimeout(r, 1000));
  }
}`;

// `markup`: the baseline's preview markup, handed to `post` (null: none yet).
async function readVariant(text, pre, post, markup) {
  const host = await startHost();
  try {
    await host.untilStarted();
    const pid = host.pid();
    await host.execute("AppState.viewMode = 'split'; applyViewMode();");
    if (pre) await host.execute(pre);
    let peak = 0;
    let done = false;
    const sampler = (async () => {
      while (!done) {
        peak = Math.max(peak, treeMemory(pid).webAnon);
        await sleep(250);
      }
    })();
    try {
      await runInHost(host, LOAD_FILE, [text], until);
      if (post) await runInHost(host, `async function () { ${post} }`, [text, markup], until);
    } finally {
      done = true;
      await sampler;
    }
    const open = await settled(pid);
    const shown = markup === null ? await host.execute('return DOM.preview.innerHTML') : markup;
    await runInHost(host, PROVOKE_COLLECTIONS, [], until);
    const collected = await settled(pid);
    return { open, collected, peak, markup: shown };
  } finally {
    await host.close();
  }
}

async function idleReading() {
  const host = await startHost();
  try {
    await host.untilStarted();
    await host.execute("AppState.viewMode = 'split'; applyViewMode();");
    return await settled(host.pid());
  } finally {
    await host.close();
  }
}

const chosen = process.argv.slice(2);
const repeat = Math.max(1, Number(process.env.REPEAT) || 1);
const text = documentOfBytes(1024 * 1024);
const idle = await idleReading();
console.log(`idle page (split view, no document): web process ${mib(idle.webAnon)} MiB anonymous, host tree ${mib(idle.total)} MiB`);
let base = null;
let markup = null;
for (const [name, pre, post] of VARIANTS) {
  if (chosen.length && name !== 'baseline' && !chosen.some((c) => name.includes(c))) continue;
  const runs = [];
  for (let i = 0; i < repeat; i++) runs.push(await readVariant(text, pre, post, markup));
  if (name === 'baseline') markup = runs[0].markup;
  const low = (key) => runs.reduce((a, r) => (r[key].webAnon < a[key].webAnon ? r : a))[key];
  const r = { open: low('open'), collected: low('collected'), peak: Math.min(...runs.map((x) => x.peak)) };
  r.low = Math.min(r.open.webAnon, r.collected.webAnon);
  if (name === 'baseline') base = r;
  const share = base && name !== 'baseline' ? `, share ${mib(base.low - r.low)} MiB` : '';
  console.log(`${name}: settled ${mib(r.open.webAnon)} MiB, after collections ${mib(r.collected.webAnon)} MiB`
    + ` (host tree ${mib(r.collected.total)} MiB), highest while opening ${mib(r.peak)} MiB${share}`);
}
