// Warms the converter, the formula typesetter and the sanitiser once the page
// has started and is idle: a small sample of every common construct goes
// through them and is thrown away. Until their code has run a few times, the
// engine runs it slowly; without this, the first document opened pays for it
// (in the host's engine some 50 ms of its first screen). The sample holds no
// formula: the converter's formula store is left as it is, and the typesetter
// is warmed apart, on a formula of its own. `Render.converterWarmedUp`
// resolves once that has run (what counts typesetting waits for it).

(function () {
'use strict';

const { convertMarkdownBlocks, sanitizeMarkup } = Features.lazy('Render', ['convertMarkdownBlocks', 'sanitizeMarkup']);

const SAMPLE = [
  '## A heading', '',
  'Some *emphasis*, **strong text**, `code`, ~~struck~~ and a [link](https://example.invalid/) :smile:.',
  'A second line.', '',
  '- one', '- two', '  - three', '', '1. first', '2. second', '',
  '> quoted', '',
  '| name | value |', '|------|------:|', '| a | 1.5 |', '',
  '```js', 'let x = 1;', '```', '',
].join('\n');
const START_DELAY_MS = 1000;

let warmedUp;
const converterWarmedUp = new Promise((resolve) => { warmedUp = resolve; });

function warmUp() {
  if (!window.markdownItInstance) { warmedUp(); return; }
  try {
    const parts = convertMarkdownBlocks(SAMPLE, { documentStart: true }, true);
    if (parts) sanitizeMarkup(parts.map((p) => p.html).join(''), 'full');
    if (typeof katex !== 'undefined') katex.renderToString('a_1 + \\frac{b^2}{2}', { throwOnError: false });
  } catch (e) {
    console.error('Converter warm-up failed:', e);
  }
  warmedUp();
}

function schedule() {
  setTimeout(() => {
    if (typeof requestIdleCallback === 'function') requestIdleCallback(warmUp, { timeout: START_DELAY_MS });
    else warmUp();
  }, START_DELAY_MS);
}

Features.extend('Render', { converterWarmedUp });
if (document.readyState === 'complete') schedule();
else window.addEventListener('load', schedule, { once: true });
})();
