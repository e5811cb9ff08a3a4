// Numbered code and formulas in the application page's preview are drawn
// without positioned, clipped or translucent boxes (each one a layer that the
// host's engine walks on every scroll), yet every box sits where the libraries'
// own positioning puts it: the numbers column where Prism places it, each part
// of a formula where KaTeX's positioned rows put it. The MathML stays in the
// page for assistive technology and copying.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle, untilStarted } from './harness.mjs';

let b, page, context;
before(async () => {
  b = await startBrowser();
  ({ page, context } = await b.openPage({ timeout: 90000, viewport: { width: 1100, height: 800 } }));
  await untilStarted(page);
  await page.evaluate(() => { AppState.viewMode = 'preview-only'; applyViewMode(); });
});
after(async () => { await context?.close(); await b?.close(); });

async function show(text, lineNumbers) {
  await page.evaluate(async ([t, ln]) => {
    AppState.config.lineNumbers = ln;
    setEditorText(t);
    for (;;) { await render(true); if (!window._renderPromise) break; }
    Render.highlightCodeBlocks(DOM.preview);
    await Render.typesetFormulas(DOM.preview);
  }, [text, lineNumbers]);
}

// Boxes under `root` (the root included) that the engine keeps a layer for,
// but for drawings (stretchy parts of formulas) and the boxes they are placed in.
const LAYERED = `(root) => [root, ...root.querySelectorAll('*')].filter((el) => {
  const s = getComputedStyle(el);
  return s.display !== 'none' && (s.position !== 'static' || s.overflow !== 'visible' || s.clipPath !== 'none'
    || s.opacity !== '1' || s.transform !== 'none') && !el.closest('svg') && !el.querySelector('svg');
}).map((el) => el.tagName.toLowerCase() + '.' + (el.getAttribute('class') || ''))`;

// Boxes as [left, top, width, height], equal within a quarter pixel.
function sameBoxes(actual, expected, message) {
  const near = actual.length === expected.length
    && actual.every((box, i) => box.every((v, k) => Math.abs(v - expected[i][k]) <= 0.25));
  if (!near) assert.deepEqual(actual, expected, message);
}

test('the numbers column of highlighted code sits where Prism puts it, in a block without layers', async () => {
  const cases = [['js', 'function f(x) {\n  return x * 2;\n}'], ['python', 'print(1)'], ['js', 'let y = 3;\nlet z = 4;']];
  await show(cases.map(([l, c]) => '```' + l + '\n' + c + '\n```').join('\n\n') + '\n\n- item\n\n  ```js\n  let q = 1;\n  ```\n', true);
  await settle(page, () => DOM.preview.querySelectorAll('pre.line-numbers .line-numbers-rows').length === 4);
  const got = await page.evaluate(async (layered) => {
    const boxes = () => Array.from(DOM.preview.querySelectorAll('pre.line-numbers'), (pre) => {
      const rows = pre.querySelector('.line-numbers-rows');
      const r = rows.getBoundingClientRect();
      return { rows: [r.left, r.top, r.width, r.height], numbers: Array.from(rows.children, (s) => s.getBoundingClientRect().top),
        pre: pre.getBoundingClientRect().height };
    });
    const ours = boxes();
    const layers = Array.from(DOM.preview.querySelectorAll('.code-block-wrapper'), (w) => eval(layered)(w));
    // Prism's own placement: positioned code, the column absolute at its top left.
    const prism = document.createElement('style');
    prism.textContent = '#preview pre.line-numbers[class*="language-"], #preview pre.line-numbers[class*="language-"] > code { position: relative !important; display: block; }'
      + '#preview pre.line-numbers[class*="language-"] > code { display: inline; }'
      + '#preview pre.line-numbers .line-numbers-rows { position: absolute !important; float: none !important; margin: 0 !important; top: 0; left: -3.8em; }';
    document.head.appendChild(prism);
    const theirs = boxes();
    prism.remove();
    return { ours, theirs, layers };
  }, LAYERED);
  assert.equal(got.ours.length, 4);
  assert.deepEqual(got.ours, got.theirs);
  for (const layers of got.layers) assert.deepEqual(layers, []);
});

test('formulas keep every box where positioned rows put it, without layers, with their MathML', async () => {
  const formulas = [
    ['\\frac{n(n+1)}{2} + x_{i,j}^{(k)}', false],
    ['\\sum_{k=0}^{n} k^2 = \\sqrt[3]{\\frac{a}{b}}', true],
    ['\\begin{pmatrix} 1 \\\\ 2 \\\\ 3 \\\\ 4 \\\\ 5 \\\\ 6 \\end{pmatrix} \\overbrace{x+y}^{n} \\underbrace{z}_{m}', true],
    ['\\lim_{x \\to 0} \\frac{\\sin x}{x} \\xrightarrow{abc} \\hat{a} \\vec{v} \\binom{n}{k}', true],
    ['\\int_0^1 f(x)\\,dx \\tag{2}', true],
  ];
  await show(formulas.map(([tex, display]) => (display ? `$$\n${tex}\n$$` : `Text $${tex}$ text.`)).join('\n\n') + '\n', false);
  const got = await page.evaluate(async ([list, layered]) => {
    const leaves = (html) => {
      const origin = html.getBoundingClientRect();
      return Array.from(html.querySelectorAll('*'), (el) => el).filter((el) => !el.children.length || el.tagName === 'svg')
        .map((el) => { const r = el.getBoundingClientRect(); return [r.left - origin.left, r.top - origin.top, r.width, r.height]; });
    };
    const shown = Array.from(DOM.preview.querySelectorAll('.katex'));
    return {
      count: shown.length,
      compared: list.map(([tex, display], i) => {
        const formula = shown[i];
        // The same formula typeset by KaTeX itself, outside the preview, in the same font size.
        const holder = document.createElement(display ? 'div' : 'span');
        holder.style.cssText = 'position: absolute; left: 0; top: 0; width: ' + formula.parentElement.getBoundingClientRect().width + 'px; font-size: '
          + getComputedStyle(formula.parentElement).fontSize;
        document.body.appendChild(holder);
        katex.render(tex, holder, { displayMode: display, throwOnError: false });
        const reference = leaves(holder.querySelector('.katex-html'));
        holder.remove();
        return { ours: leaves(formula.querySelector('.katex-html')), reference };
      }),
      layers: shown.map((k) => eval(layered)(k)),
      mathml: shown.map((k) => k.querySelector('.katex-mathml annotation')?.textContent.trim()),
      // What a selection of the first paragraph copies, formula included.
      copied: (() => {
        const r = document.createRange(); r.selectNodeContents(DOM.preview.querySelector('p'));
        const s = getSelection(); s.removeAllRanges(); s.addRange(r);
        const text = s.toString(); s.removeAllRanges(); return text;
      })(),
    };
  }, [formulas, LAYERED]);
  assert.equal(got.count, formulas.length);
  got.compared.forEach(({ ours, reference }, i) => {
    assert.ok(ours.length > 5, 'the formula has boxes: ' + formulas[i][0]);
    sameBoxes(ours, reference, formulas[i][0]);
  });
  // What keeps a position: boxes moved by offsets of their own (an accent, centred delimiters, a large
  // operator) and a tag with the row that places it.
  const kept = { 3: ['span.accent-body', 'span.mopen delimcenter', 'span.mclose delimcenter'],
    4: ['span.katex-html', 'span.mop op-symbol large-op', 'span.tag'] };
  got.layers.forEach((layers, i) => assert.deepEqual(layers, kept[i] || [], formulas[i][0]));
  assert.deepEqual(got.mathml, formulas.map(([tex]) => tex));
  // The MathML's letters (mathematical italics, which the drawn formula does not use) are copied.
  assert.ok(got.copied.startsWith('Text ') && got.copied.endsWith('text.') && got.copied.includes('\u{1D465}'), got.copied);
});
