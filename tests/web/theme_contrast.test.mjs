// The code theme and the legibility of code in the dark: until the user
// chooses a code theme, the preview's code theme follows the application
// theme (the dark one with the dark theme, back to the light one with the
// light theme); a choice made in the settings dialog stays. Every text token
// of the source editor and of the preview's code blocks in the built-in dark
// themes (the dark application theme, the dark code theme on the light
// application theme, the inline code editor) keeps a contrast of at least
// 4.5:1 against the background it is drawn on, measured on the rendered colours.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';

const opened = useSplitAppPage({ viewport: { width: 1600, height: 1400 } });
const { skip } = opened;

const FENCE = '```';
// Markdown constructs and code of several languages, all in the first screen.
const DOC = [
  '# Heading one', '## Heading two', '### Heading three', '#### Heading four',
  'Text with **strong**, *emphasis*, ~~struck~~, `inline code`, a [link](https://example.invalid "title") and <https://auto.invalid>.',
  '> A quote with **bold**', '- item one', '  - nested item', '1. numbered', '- [ ] task', '',
  '<div class="x">html &amp; entity</div> <!-- a comment -->', '',
  '| a | b |', '|---|---|', '| 1 | 2 |', '',
  `${FENCE}js`, '// a comment', "import { x } from './y.js';", 'const n = 42, s = "str", r = /re+/g, t = `t${n}`;',
  'class A extends B { static #p = null; get v() { return this.#p ?? true; } }', 'if (n >= 1 && !s) { console.log(n, [1, 2], { k: v }); }', FENCE, '',
  `${FENCE}html`, '<!DOCTYPE html>', '<a href="x.html" data-k=\'v\'>text &copy;</a>', FENCE, '',
  `${FENCE}css`, '@media screen { .a > #b::before { color: #fff !important; content: "x"; } }', FENCE, '',
  `${FENCE}json`, '{ "key": [1, 2.5, true, null], "s": "v" }', FENCE, '',
  `${FENCE}python`, 'def f(a: int = 1) -> str:  # note', '    return f"{a}" if a else None', FENCE, '',
  `${FENCE}bash`, 'for f in *.md; do echo "$f" | grep -v x > /dev/null; done', FENCE, '',
  `${FENCE}diff`, '- old', '+ new', FENCE, '',
].join('\n');

// The lowest contrast of the text under `selector` against what it is drawn
// on, with the worst few samples: every element holding its own text counts,
// its colour blended over the first opaque background below it.
const lowestContrast = (page, selector) => page.evaluate((sel) => {
  const parse = (c) => {
    const m = /rgba?\(([^)]+)\)/.exec(c);
    if (!m) return null;
    const [r, g, bl, a = 1] = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
    return [r, g, bl, a];
  };
  const over = (top, under) => top.slice(0, 3).map((v, i) => v * top[3] + under[i] * (1 - top[3]));
  const background = (el) => {
    const layers = [];
    for (let n = el; n && n.nodeType === 1; n = n.parentElement) {
      const c = parse(getComputedStyle(n).backgroundColor);
      if (c && c[3] > 0) { layers.push(c); if (c[3] >= 1) break; }
    }
    let color = [255, 255, 255];
    for (const layer of layers.reverse()) color = over(layer, color);
    return color;
  };
  const opacity = (el) => {
    let o = 1;
    for (let n = el; n && n.nodeType === 1; n = n.parentElement) o *= Number(getComputedStyle(n).opacity);
    return o;
  };
  const lum = (rgb) => {
    const [r, g, bl] = rgb.map((v) => { const c = v / 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const samples = [];
  for (const root of document.querySelectorAll(sel)) {
    for (const el of [root, ...root.querySelectorAll('*')]) {
      const own = Array.from(el.childNodes).some((n) => n.nodeType === 3 && n.textContent.trim());
      if (!own || el.getClientRects().length === 0) continue;
      const bg = background(el);
      const fg = parse(getComputedStyle(el).color);
      const shown = over([fg[0], fg[1], fg[2], fg[3] * opacity(el)], bg);
      const [hi, lo] = [lum(shown), lum(bg)].sort((x, y) => y - x);
      samples.push({ ratio: Math.round(((hi + 0.05) / (lo + 0.05)) * 100) / 100,
        text: el.textContent.trim().slice(0, 24), cls: String(el.className).slice(0, 60) });
    }
  }
  samples.sort((x, y) => x.ratio - y.ratio);
  return { count: samples.length, worst: samples.slice(0, 4) };
}, selector);

const codeThemeLink = (page) => page.evaluate(() => {
  const links = document.querySelectorAll('link#prism-theme');
  return links.length ? links[links.length - 1].getAttribute('href') : null;
});

async function useAppTheme(page, name) {
  await page.evaluate((n) => {
    // the user's record too: a render rebuilds the working settings from it
    AppState.baseConfig.appTheme = n;
    AppState.config.appTheme = n;
    applyAppTheme();
  }, name);
  await settle(page, () => Array.from(document.querySelectorAll('link#prism-theme')).every((l) => l.sheet));
}

async function showDocument(page) {
  await page.evaluate(async (doc) => {
    resetEditor(doc);
    await render(true);
  }, DOC);
  // every code block highlighted, the editor's syntax tree complete
  await settle(page, () => document.querySelectorAll('#preview pre code .token').length > 40
    && !document.querySelector('#preview [data-highlight-pending]'));
  await settle(page, () => window.editorInstance.contentDOM.querySelectorAll('.cm-line span').length > 60);
}

function assertLegible(result, where) {
  assert.ok(result.count > 30, `${where}: ${result.count} samples`);
  assert.ok(result.worst[0].ratio >= 4.5, `${where}: ${JSON.stringify(result.worst)}`);
}

test('the code theme follows the application theme until the user chooses one', { skip }, async () => {
  const { page } = opened;
  await useAppTheme(page, 'dark');
  assert.equal(await codeThemeLink(page), 'lib/prism/themes/prism-okaidia.min.css');
  await useAppTheme(page, 'light');
  assert.equal(await codeThemeLink(page), 'lib/prism/themes/prism.min.css');
  // the dialog shows the theme in force; saving it unchanged keeps following
  await useAppTheme(page, 'dark');
  await page.evaluate(() => openConfig());
  assert.equal(await page.inputValue('#cfg-syntax-theme'), 'prism-okaidia');
  await page.evaluate(() => saveConfig());
  await useAppTheme(page, 'light');
  assert.equal(await codeThemeLink(page), 'lib/prism/themes/prism.min.css');
  // a theme picked in the dialog stays, whatever the application theme
  await useAppTheme(page, 'dark');
  await page.evaluate(() => openConfig());
  await page.click('.cfg-tab-btn[data-tab="other"]');
  await page.selectOption('#cfg-syntax-theme', 'prism');
  await page.evaluate(() => saveConfig());
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('orvane_config')).syntaxThemeChosen), true);
  await useAppTheme(page, 'light');
  await useAppTheme(page, 'dark');
  assert.equal(await codeThemeLink(page), 'lib/prism/themes/prism.min.css');
  // back to following for the next tests
  await page.evaluate(() => { delete AppState.config.syntaxThemeChosen; delete AppState.baseConfig.syntaxThemeChosen; saveSettings(); });
  await useAppTheme(page, 'light');
});

test('the dark application theme keeps every token of the editor and the preview\'s code at 4.5:1', { skip }, async () => {
  const { page } = opened;
  await useAppTheme(page, 'dark');
  await showDocument(page);
  assertLegible(await lowestContrast(page, '#editor-pane .cm-content'), 'source editor');
  assertLegible(await lowestContrast(page, '#preview pre'), 'preview code');
  await useAppTheme(page, 'light');
});

test('the dark code theme on the light application theme keeps its tokens at 4.5:1', { skip }, async () => {
  const { page } = opened;
  await page.evaluate(() => {
    for (const record of [AppState.config, AppState.baseConfig]) Object.assign(record, { syntaxTheme: 'prism-okaidia', syntaxThemeChosen: true });
  });
  await useAppTheme(page, 'light');
  await page.evaluate(() => applySyntaxTheme());
  await settle(page, () => Array.from(document.querySelectorAll('link#prism-theme')).every((l) => l.sheet && l.href.includes('okaidia')));
  await showDocument(page);
  assertLegible(await lowestContrast(page, '#preview pre'), 'preview code');
  await page.evaluate(() => {
    for (const record of [AppState.config, AppState.baseConfig]) { record.syntaxTheme = 'prism'; delete record.syntaxThemeChosen; }
    applySyntaxTheme();
  });
});

test('the inline code editor in the dark theme keeps its tokens at 4.5:1', { skip }, async () => {
  const { page } = opened;
  await useAppTheme(page, 'dark');
  await showDocument(page);
  await page.evaluate(() => document.querySelector('#preview .code-block-wrapper').scrollIntoView({ block: 'center' }));
  await page.hover('#preview .code-block-wrapper');
  await page.click('#preview .code-block-wrapper .code-edit-btn:not(.btn-expand-mermaid)');
  await settle(page, () => document.querySelectorAll('#preview .cm-editor .cm-line span').length > 5);
  assertLegible(await lowestContrast(page, '#preview .cm-editor .cm-content'), 'inline code editor');
  await useAppTheme(page, 'light');
});
