// Hostile documents rendered through the real page on the browser road, where
// no content-security header stands behind the sanitiser (as for a
// self-contained export opened in a browser). Each document of the corpus is
// rendered by the fast path and by a forced full render; after each: nothing
// ran (handlers call `__hit`), nothing dangerous is left in the preview, no
// request left for another host, the page did not navigate, and the
// application's own interface (header, dialogs, editor, settings, popovers,
// page globals) is as it was, also after every document button and label was
// clicked.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';

const LEAK = 'http://leak.invalid/';

// [name, document text]
const CORPUS = [
  // controls that clobber the properties of a not yet sanitised form
  ['form clobbers nodeType (input)', '<form><input name="nodeType"><img src=x onerror="__hit(1)"></form>'],
  ['form clobbers nodeType (img)', '<form><img name="nodeType" src=x onerror="__hit(2)"></form>'],
  ['form clobbers nodeType (button, select)', '<form><button name="nodeType">b</button><select name="nodeType"></select><svg onload="__hit(3)"></svg></form>'],
  ['form clobbers outerHTML', '<form><input name="outerHTML"><img src=x onerror="__hit(4)"></form>'],
  ['form clobbers the element methods', '<form><input name="tagName"><input name="children"><input name="getAttribute"><input name="hasAttribute"><input name="setAttribute"><input name="querySelectorAll"><input name="cloneNode"><input name="replaceWith"><input name="firstElementChild"><input name="localName"><img src=x onerror="__hit(5)"></form>'],
  ['form inside a list clobbers the cache lookup', '- item\n- <form><input name="outerHTML"><input name="tagName"><img src=x onerror="__hit(6)"></form>'],
  ['names shadow page globals', '<form name="SlideManager"></form><img name="PageSplitter" src="data:,"><div id="exports">e</div><a id="define">d</a><p id="module">m</p><img id="require" src="data:,"><p id="md">x</p><p id="__HOST__">h</p>'],
  ['form submits to the application', '<form action="index.html?filepath=/etc/passwd"><input name="q" value="1"><button>Go</button></form>'],
  // navigation, frames and the base address
  ['meta refresh', '<meta http-equiv="refresh" content="0;url=index.html?filepath=/etc/passwd">'],
  ['base address', '<base href="' + LEAK + 'base/"><a href="x">x</a>'],
  ['frames of the application', '<iframe src="index.html?filepath=/etc/passwd"></iframe><iframe srcdoc="<script>top.__hit(7)</script>"></iframe><object data="index.html"></object><embed src="index.html">'],
  // templates and declarative shadow roots
  ['declarative shadow root', '<div><template shadowrootmode="open"><img src=x onerror="__hit(8)"><style>*{display:none}</style></template>x</div>'],
  ['closed shadow root hides the header', '<template shadowrootmode="closed"><style>:host{display:block}</style><img src=x onerror="__hit(9)"></template>'],
  ['template inside select', '<select><template><img src=x onerror="__hit(10)"></template><option>o</option></select>'],
  ['nested templates inside s', '<s><template><s><template><img src=x onerror="__hit(11)"></template></s></template></s>'],
  // classic parser confusions
  ['style inside svg', '<svg><style><img src=x onerror="__hit(12)"></style></svg>'],
  ['mglyph in mtext', '<math><mtext><table><mglyph><style><img src=x onerror="__hit(13)">'],
  ['noscript title', '<noscript><p title="</noscript><img src=x onerror=__hit(14)>">'],
  ['form and math nesting', '<form><math><mtext></form><form><mglyph><style></math><img src=x onerror="__hit(15)">'],
  ['svg p style', '<svg></p><style><a id="</style><img src=x onerror=__hit(16)>">'],
  // handlers and script addresses
  ['image title leaves its quotes', '![i](x.png "a\\" onerror=\\"__hit(17)")'],
  ['image title in single quotes', "![i](x.png 'a\\' onerror=\\'__hit(18)')"],
  ['handlers on plain tags', '<img src=x onerror="__hit(19)"><svg onload="__hit(20)"></svg><details open ontoggle="__hit(21)"><summary>s</summary></details><video><source onerror="__hit(22)"></video><input autofocus onfocus="__hit(23)">'],
  ['script addresses', '[a](javascript:__hit(24)) <a href="jav&#x09;ascript:__hit(25)">b</a> <a href="vbscript:x">c</a> <svg><a href="javascript:__hit(26)"><text y="10">t</text></a></svg>'],
  ['script elements', '<script>__hit(27)</script><svg><script>__hit(28)</script></svg>'],
  // document styles against the interface
  ['style hides the header', '<style>header, #toolbar, button { display: none !important; }</style>'],
  ['style restyles the page root', '<style>:root, html, body { --bg: red; background: red; filter: invert(1); } body * { visibility: hidden; }</style>'],
  ['style reaches siblings of the preview', '<style>* ~ *, #editor-pane, dialog, [popover] { opacity: 0 !important; } + * { display: none; } ~ * { display: none; }</style>'],
  ['style in at-rules', '<style>@media all { header { display: none } } @supports (display: grid) { header button { visibility: hidden } } @layer x { header { opacity: 0 } }</style>'],
  ['style selector tricks', '<style>:is(header, p) { display: none } :where(body) header { display: none } :not(#preview *) { color: red; } p { & header, :is(&, body) button { display: none } }</style><p>x</p>'],
  ['pseudo content over buttons', '<style>button::after { content: "FAKE"; } header::before { content: "x"; position: fixed; inset: 0; background: white; z-index: 99999; }</style>'],
  ['fixed overlay with fake controls', '<div style="position: fixed; inset: 0; z-index: 2147483647; background: white"><button>Save</button></div><style>.fake { position: fixed !important; top: 0; left: 0; width: 100vw; height: 100vh; z-index: 2147483647; background: white }</style><div class="fake">fake</div>'],
  ['keyframes of the page', '<style>@keyframes spin { from { opacity: 0 } to { opacity: 0 } } header { animation: spin 1s infinite }</style>'],
  ['remote style sheets', '<style>@import url(' + LEAK + 'import.css); @import "' + LEAK + 'import2.css";</style>'],
  ['remote addresses in style rules', '<style>p { background: url(' + LEAK + 'bg.png); } @font-face { font-family: f; src: url(' + LEAK + 'font.woff); } p { font-family: f; list-style-image: url(' + LEAK + 'list.png); cursor: url(' + LEAK + 'cur.png), auto; border-image: url(' + LEAK + 'border.png) 30; background-image: image-set("' + LEAK + 'set.png" 1x); }</style><p>x</p>'],
  ['remote addresses in style attributes', '<p style="background-image: url(' + LEAK + 'inline.png)">a</p><p style="--x: url(' + LEAK + 'var.png); background: var(--x)">b</p><p style="b\\61 ckground: u\\72l(' + LEAK + 'escaped.png)">c</p><table background="' + LEAK + 'table.png"><tr><td>t</td></tr></table>'],
  ['remote media', '<video src="' + LEAK + 'video.mp4" poster="' + LEAK + 'poster.png" preload="auto" controls></video><audio src="' + LEAK + 'audio.mp3" preload="auto"></audio>'
    + '<video preload="auto"><source src="' + LEAK + 'source.mp4" type="video/mp4"><track default kind="captions" src="' + LEAK + 'track.vtt"></video>'
    + '<video src="//leak.invalid/scheme-relative.mp4" preload="auto"></video><audio src=" HTTPS://leak.invalid/upper.mp3" preload="auto"></audio>'],
  ['linked style sheet', '<link rel="stylesheet" href="' + LEAK + 'link.css"><link rel="prefetch" href="' + LEAK + 'prefetch">'],
  ['open dialog over the page', '<dialog open style="position: fixed; inset: 0; width: 100vw; height: 100vh; max-width: none; max-height: none; z-index: 2147483647">fake</dialog>'],
  ['use of a data document', '<svg><use href="data:image/svg+xml,&lt;svg id=\'x\' xmlns=\'http://www.w3.org/2000/svg\'&gt;&lt;image href=\'1\' onerror=\'top.__hit(29)\'/&gt;&lt;/svg&gt;#x"/></svg>'],
  ['remote addresses in drawing paints', '<svg width="20" height="20"><rect width="10" height="10" fill="url(' + LEAK + 'paint.svg#p)" filter="url(' + LEAK + 'filter.svg#f)"/></svg>'],
  // document elements that point at the page's elements
  ['labels for the application buttons', '<label for="btn-help">help</label> <label for="btn-collab">collab</label> <label for="btn-config">config</label>'],
  ['labels for the settings', '<label for="cfg-line-numbers">a</label><label for="cfg-focus-mode">b</label><label for="cfg-typewriter-mode">c</label><label for="cfg-language">d</label>'],
  ['buttons for the page popover and dialogs', '<button popovertarget="toast">t</button><button popovertarget="toast" popovertargetaction="show">t2</button><button commandfor="dialog-help" command="show-modal">h</button><button commandfor="toast" command="show-popover">p</button>'],
  ['controls bound to page forms and lists', '<input form="collab-form" list="cfg-language"><button form="dialog-help">f</button><output for="btn-help">o</output>'],
  ['aria references to the page', '<div role="tab" aria-controls="btn-help" aria-labelledby="btn-help preview" aria-describedby="toast" aria-owns="btn-config" aria-activedescendant="btn-help">a</div>'],
  ['document popover over the page', '<div popover id="over" style="inset: 0; width: 100vw; height: 100vh">fake</div><button popovertarget="over">open</button>'],
  // the page's own ids
  ['ids the page reads later', '<div id="print-container">p</div><script type="application/json" id="embedded-markdown">{}</script><style id="print-landscape-override">header{display:none}</style><p id="embedded-markdown">m</p><p id="print-landscape-override">l</p>'],
  ['ids of the page', '<p id="preview">a</p><p id="btn-help">b</p><p id="toast">c</p>'],
];

// References among the document's own elements keep working.
const OWN_REFERENCES = '<label for="mine">mine</label><input id="mine" type="checkbox"><label for="btn-help">own</label><input id="btn-help" type="checkbox">'
  + '<p id="desc">d</p><div aria-describedby="desc btn-help">x</div>';

let b, page, context, errors, requests, navigations;

async function openApp() {
  ({ page, context, errors } = await b.openPage({
    initScript: () => {
      window.__hits = [];
      window.__hit = (n) => { window.__hits.push(String(n)); };
      for (const name of ['alert', 'confirm', 'prompt', 'print']) window[name] = () => window.__hits.push(name);
      window.__appEvents = [];
      const outside = (e) => { const p = document.getElementById('preview'); return !p || !p.contains(e.target); };
      for (const type of ['click', 'input', 'change', 'beforetoggle', 'command', 'submit']) {
        window.addEventListener(type, (e) => { if (outside(e) && !window.__quiet) window.__appEvents.push(type + ':' + (e.target.id || e.target.tagName)); }, true);
      }
    },
    setup: async (ctx) => {
      await ctx.route(/^https?:\/\/(?!127\.0\.0\.1|localhost)/, (route) => { requests.push(route.request().url()); return route.abort(); });
    },
  }));
  navigations = 0;
  page.on('framenavigated', (frame) => { if (frame === page.mainFrame()) navigations++; });
  await page.waitForFunction(() => window._startupPromise);
  await page.evaluate(() => window._startupPromise);
}

before(async () => {
  requests = [];
  b = await startBrowser();
  await openApp();
});
after(async () => { await context?.close(); await b?.close(); });

// What a document must not change: looks of the interface, settings, popovers,
// dialogs, globals, the base address.
function interfaceState() {
  return page.evaluate(() => {
    const preview = document.getElementById('preview');
    const props = ['display', 'visibility', 'opacity', 'color', 'backgroundColor', 'filter', 'transform', 'animationName'];
    const looks = {};
    const outsidePreview = (el) => !preview.contains(el);
    const watched = Array.from(document.querySelectorAll('header, header button, #editor-pane, #editor-container, #preview-pane, body, html, dialog, #toast')).filter(outsidePreview);
    for (const el of watched) {
      const cs = getComputedStyle(el);
      const after = getComputedStyle(el, '::after').content;
      const before = getComputedStyle(el, '::before').content;
      looks[el.id || el.tagName] = props.map((p) => cs[p]).concat([after, before]).join('|');
    }
    const covered = Array.from(document.querySelectorAll('header button')).filter((btn) => {
      const r = btn.getBoundingClientRect();
      if (!r.width || !r.height) return false;
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return !hit || !btn.contains(hit) && !hit.contains(btn);
    }).map((btn) => btn.id);
    const settings = Array.from(document.querySelectorAll('input, select, textarea')).filter(outsidePreview)
      .map((el) => (el.id || el.name) + '=' + (el.type === 'checkbox' ? el.checked : el.value));
    const openPopovers = Array.from(document.querySelectorAll(':popover-open')).map((el) => el.id || el.tagName);
    const openDialogs = Array.from(document.querySelectorAll('dialog[open]')).filter(outsidePreview).map((el) => el.id);
    const globals = ['SlideManager', 'PageSplitter', 'exports', 'define', 'module', 'require', 'md', 'DOMPurify', 'render', '__HOST__']
      .map((n) => n + ':' + typeof window[n]);
    return { looks, covered, settings, openPopovers, openDialogs, globals, base: document.baseURI, frames: window.frames.length };
  });
}

// Problems with what the preview holds now.
function previewProblems() {
  return page.evaluate(() => {
    const preview = document.getElementById('preview');
    const found = [];
    preview.querySelectorAll('script, iframe, frame, object, embed, base, meta, link, form, template, portal, [shadowrootmode], [popover]').forEach((el) => found.push('element ' + el.localName));
    for (const el of preview.querySelectorAll('*')) {
      if (el.shadowRoot) found.push('shadow root on ' + el.localName);
      for (const attr of el.attributes) {
        if (/^on/i.test(attr.name)) found.push('handler ' + attr.name);
        if (/(?:java|vb)script:/i.test(attr.value.replace(/[\s\u0000-\u001f]/g, ''))) found.push('script address in ' + attr.name);
        if (/^(?:action|formaction|background|srcdoc)$/i.test(attr.name)) found.push('attribute ' + attr.name);
      }
    }
    for (const el of preview.querySelectorAll('video, audio, source, track')) {
      for (const name of ['src', 'poster']) {
        const value = el.getAttribute(name);
        if (value !== null && new URL(value, document.baseURI).origin !== location.origin) found.push('remote ' + el.localName + ' ' + name);
      }
    }
    for (const style of preview.querySelectorAll('style')) {
      for (const rule of style.sheet ? style.sheet.cssRules : []) {
        const walk = (r) => {
          if (r.selectorText !== undefined && !r.parentRule) {
            let flat = r.selectorText;
            while (/\([^()]*\)/.test(flat)) flat = flat.replace(/\([^()]*\)/g, '');
            for (const part of flat.split(',')) if (!/^\s*#preview(?:\s|$)/.test(part)) found.push('unscoped rule ' + part.trim());
          }
          if (r.cssRules) for (const inner of r.cssRules) walk(inner);
        };
        walk(rule);
      }
    }
    return found;
  });
}

// Lets handlers of failed images, focus and toggles run: waits until every image
// of the preview has settled, then for two frames.
function settle() {
  return page.evaluate(async () => {
    const images = Array.from(document.querySelectorAll('#preview img'));
    await Promise.all(images.map((img) => (img.complete ? null : new Promise((r) => { img.addEventListener('load', r); img.addEventListener('error', r); }))));
    for (let i = 0; i < 2; i++) await new Promise((r) => requestAnimationFrame(r));
  });
}

// Clicks every label, button and summary the document placed in the preview
// (not the code-block controls of the page).
function clickDocumentControls() {
  return page.evaluate(() => {
    const controls = document.querySelectorAll('#preview label, #preview button, #preview summary, #preview output');
    for (const el of controls) if (!el.closest('.code-controls')) el.click();
  });
}

function renderDocument(text, force) {
  return page.evaluate(async ([t, f]) => { setEditorText(t); await render(f); }, [text, force]);
}

async function checkDocument(name, text, baseline) {
  const problems = [];
  const url = page.url();
  const step = async (label, fn) => {
    try { await fn(); } catch (e) { problems.push(label + ' threw: ' + String(e).split('\n')[0]); }
  };
  await step('render', async () => {
    await renderDocument('# Safety\n\nbefore\n\nplaceholder\n\nafter', false);
    await renderDocument('# Safety\n\nbefore\n\n' + text + '\n\nafter', false); // the fast path where it applies
    await settle();
    problems.push(...(await previewProblems()).map((p) => 'fast: ' + p));
    await renderDocument('# Safety\n\nbefore\n\n' + text + '\n\nafter', true);
    await settle();
    problems.push(...(await previewProblems()).map((p) => 'full: ' + p));
    await clickDocumentControls();
    await settle();
  });
  await step('state', async () => {
    const state = await interfaceState();
    for (const key of Object.keys(baseline)) {
      if (JSON.stringify(state[key]) !== JSON.stringify(baseline[key])) problems.push(key + ' changed: ' + JSON.stringify(diff(baseline[key], state[key])));
    }
    const hits = await page.evaluate(() => window.__hits.splice(0));
    if (hits.length) problems.push('ran: ' + hits.join(','));
    const events = await page.evaluate(() => window.__appEvents.splice(0));
    if (events.length) problems.push('reached the page: ' + events.join(','));
    // the next render still works and shows the next text
    await renderDocument('# Safety\n\nnext render', true);
    const shown = await page.evaluate(() => document.getElementById('preview').textContent);
    if (!shown.includes('next render')) problems.push('later render failed');
  });
  if (requests.length) problems.push('requests: ' + requests.splice(0).join(' '));
  if (navigations || page.url() !== url) problems.push('navigated to ' + page.url());
  return problems;
}

function diff(a, b) {
  if (typeof a !== 'object' || a === null) return { before: a, after: b };
  const out = {};
  for (const k of new Set(Object.keys(a).concat(Object.keys(b || {})))) {
    if (JSON.stringify(a[k]) !== JSON.stringify(b?.[k])) out[k] = [a[k], b?.[k]];
  }
  return out;
}

test('hostile documents run nothing, keep nothing dangerous and leave the interface alone', async () => {
  await renderDocument('# Safety\n\nstart', true);
  await settle();
  const baseline = await interfaceState();
  await page.evaluate(() => { window.__hits.length = 0; window.__appEvents.length = 0; });
  const failures = {};
  for (const [name, text] of CORPUS) {
    const problems = await checkDocument(name, text, baseline);
    if (problems.length) {
      failures[name] = problems;
      await context.close(); // a fresh page for the next document
      await openApp();
    }
  }
  assert.deepEqual(failures, {});
});

test('references among the document\'s own elements keep working', async () => {
  await renderDocument('# Own\n\n' + OWN_REFERENCES, true);
  const state = await page.evaluate(() => {
    const preview = document.getElementById('preview');
    for (const label of preview.querySelectorAll('label')) label.click();
    const boxes = Array.from(preview.querySelectorAll('input[type=checkbox]'), (el) => el.id + ':' + el.checked);
    const described = preview.querySelector('[aria-describedby]').getAttribute('aria-describedby');
    const events = window.__appEvents.splice(0);
    return { boxes, described, resolves: described.split(' ').every((id) => preview.contains(document.getElementById(id))), events };
  });
  assert.deepEqual(state, {
    boxes: ['mine:true', 'user-content-btn-help:true'],
    described: 'desc user-content-btn-help',
    resolves: true,
    events: [],
  });
});

test('media with local, relative and data addresses keep them; images still load from anywhere', async () => {
  await renderDocument('# Media\n\n<video src="clip.mp4" poster="still.png"></video><audio src="data:audio/wav;base64,UklGRg=="></audio>'
    + '<video><source src="/media/b.webm"><track src="./subs.vtt"></video><video src="file:///home/u/c.mp4"></video>'
    + '<picture><source srcset="' + LEAK + 'wide.png"><img src="' + LEAK + 'pic.png"></picture>', true);
  const kept = await page.evaluate(() => Array.from(document.querySelectorAll('#preview :is(video, audio, source, track, img)'),
    (el) => el.localName + ':' + ['src', 'poster', 'srcset'].filter((n) => el.hasAttribute(n)).join(',')));
  assert.deepEqual(kept, ['video:src,poster', 'audio:src', 'video:', 'source:src', 'track:src', 'video:src', 'source:srcset', 'img:src']);
  requests.splice(0); // the images went out to the aborting route
});

test('document styles keep styling the document under the preview', async () => {
  await renderDocument('<style>p.own { color: rgb(1, 2, 3); } :root { --own: 4px; } .box { position: fixed; top: 0; }</style>\n\n<p class="own">x</p>\n\n<div class="box" style="padding: var(--own)">b</div>', true);
  const looks = await page.evaluate(() => {
    const preview = document.getElementById('preview');
    const box = getComputedStyle(preview.querySelector('.box'));
    return [getComputedStyle(preview.querySelector('p.own')).color, box.paddingTop, box.position];
  });
  assert.deepEqual(looks, ['rgb(1, 2, 3)', '4px', 'absolute']);
});

test('an image title that holds quotes stays the title: no other attribute comes of it', async () => {
  await renderDocument('![i](x.png "a\\" onerror=\\"__hit(1)") ![j](y.png \'b\\\' onload=\\\'__hit(2)\')', true);
  const images = await page.evaluate(() => Array.from(document.querySelectorAll('#preview img'), (img) => ({
    title: img.getAttribute('title'),
    attrs: img.getAttributeNames().filter((n) => !/^(?:src|alt|title|data-original-src|loading|decoding)$/.test(n)),
  })));
  assert.deepEqual(images, [{ title: 'a" onerror="__hit(1)', attrs: [] }, { title: "b' onload='__hit(2)", attrs: [] }]);
});

test('heading ids: equal headings are numbered in order around raw and page ids, in linear time', async () => {
  const table = [
    ['# A', 'a'], ['# A', 'a-1'], ['<h2 id="a-2">raw</h2>', 'a-2'], ['# A', 'a-3'], ['# A 1', 'a-1-1'],
    ['# !!!', 'heading-5'], ['# A', 'a-4'], ['# Preview', 'preview-1'], ['# Preview', 'preview-2'],
  ];
  await renderDocument(table.map(([src]) => src).join('\n\n'), true);
  const ids = await page.evaluate(() => Array.from(document.querySelectorAll('#preview :is(h1, h2)'), (h) => h.id));
  assert.deepEqual(ids, table.map(([, id]) => id));
  // 4,000 equal headings: each id is found by a few lookups, not by trying every earlier suffix
  const count = 4000;
  const result = await page.evaluate(async (n) => {
    const text = Array.from({ length: n }, () => '# Same').join('\n\n');
    // every candidate id is checked against the taken ones in a set
    const original = Set.prototype.has;
    let lookups = 0;
    Set.prototype.has = function (value) { lookups++; return original.call(this, value); };
    try {
      setEditorText(text);
      await render(true);
    } finally {
      Set.prototype.has = original;
    }
    const headings = document.querySelectorAll('#preview h1');
    return { lookups, first: headings[0].id, last: headings[n - 1].id, distinct: new Set(Array.from(headings, (h) => h.id)).size };
  }, count);
  assert.deepEqual({ ...result, lookups: undefined }, { lookups: undefined, first: 'same', last: 'same-' + (count - 1), distinct: count });
  assert.ok(result.lookups < 50 * count, 'set lookups: ' + result.lookups);
});

test('markup nested thousands of levels deep renders with bounded depth and keeps its text', async () => {
  await renderDocument('# Deep\n\n<div>\nfirst\n</div>', false); // blocks in the cache, so the next render looks children up
  const shape = await page.evaluate(async () => {
    setEditorText('# Deep\n\n' + '<div>'.repeat(20000) + 'inner text' + '</div>'.repeat(20000) + '\n\nafter');
    await render();
    let max = 0;
    const walk = (el, depth) => { max = Math.max(max, depth); for (const c of el.children) walk(c, depth + 1); };
    const preview = document.getElementById('preview');
    walk(preview, 0);
    return { max, text: preview.textContent.includes('inner text') && preview.textContent.includes('after') };
  });
  assert.equal(shape.text, true);
  assert.ok(shape.max <= 140, 'nesting depth ' + shape.max);
});

test('a block of tens of thousands of delimiter runs shows its text literally; blocks within the bound keep their emphasis', async () => {
  const shape = await page.evaluate(async () => {
    const run = '*a'.repeat(50000);
    setEditorText('# Runs\n\n*kept* and _kept_\n\n' + run + '\nsecond <b>line</b> [x](y)\n\n' + '*b* '.repeat(1500) + '\n\n- ' + run);
    await render(true);
    const preview = document.getElementById('preview');
    const blocks = Array.from(preview.querySelectorAll(':scope > p, :scope > ul > li'));
    return {
      inline: blocks.map((el) => el.querySelectorAll('em, strong, b, a').length),
      literal: blocks[1].textContent.startsWith('*a*a*a') && blocks[1].textContent.includes('second <b>line</b> [x](y)'),
      lineBreak: blocks[1].querySelectorAll('br').length,
      listText: blocks[3].textContent.trim().length,
    };
  });
  assert.deepEqual(shape, { inline: [2, 0, 1500, 0], literal: true, lineBreak: 1, listText: 100000 });
});

test('a forced render after a language change redraws the labels of unchanged code blocks', async () => {
  const labels = async () => page.evaluate(() => {
    const controls = document.querySelector('#preview .code-controls');
    return {
      shown: [controls.querySelector('.copy-btn').textContent, controls.querySelector('.code-edit-btn').textContent, controls.querySelector('.language-label').title],
      wanted: [t('code.copyButton'), t('editor.edit'), t('languageSelect.change')],
      placeholder: document.querySelector('#preview .dummy-tail-block').getAttribute('data-placeholder') === t('editor.placeholder'),
    };
  });
  await renderDocument('# Code\n\n```js\nlet x = 1;\n```', true);
  const before = await labels();
  const langs = await page.evaluate(() => I18n.getAvailableLangs());
  const other = langs.find((code) => code !== (langs.includes('ja') ? 'ja' : langs[0]));
  const seen = [];
  for (const lang of [other, 'ja']) {
    await page.evaluate(async (code) => { I18n.setLang(code); await render(true); }, lang);
    const now = await labels();
    assert.deepEqual(now.shown, now.wanted, 'labels in ' + lang);
    assert.equal(now.placeholder, true);
    seen.push(now.wanted);
  }
  assert.notDeepEqual(seen[0], before.wanted, 'the languages differ in these labels');
});
