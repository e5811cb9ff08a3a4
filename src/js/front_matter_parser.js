// Front matter: a leading block of YAML between two lines of three dashes.
// `markdownItFrontMatterPlugin` adds a block rule to the converter that
// recognises the block at the start of the document, parses it with js-yaml's
// `load` (which builds plain data only) into `AppState.frontMatter`, and renders
// one hidden, line-numbered element per source line of the block.
// The fast path converts stretches from the middle of a document with
// `env.documentStart === false`, so the rule does not apply there.

(function () {
'use strict';

if (!AppState.frontMatter) AppState.frontMatter = {};

function frontMatterLineText(state, line) {
  return state.src.slice(state.bMarks[line] + state.tShift[line], state.eMarks[line]);
}

function isFrontMatterClose(text) {
  return text.startsWith('---') && /^[ \t]*$/.test(text.slice(3));
}

function findFrontMatterClose(state, startLine, endLine) {
  for (let line = startLine + 1; line < endLine; line++) {
    if (isFrontMatterClose(frontMatterLineText(state, line))) return line;
  }
  return -1;
}

function frontMatterRule(state, startLine, endLine, silent) {
  if (startLine !== 0 || state.parentType !== 'root') return false;
  if (state.env && state.env.documentStart === false) return false;
  if (!frontMatterLineText(state, startLine).startsWith('---')) return false;
  const close = findFrontMatterClose(state, startLine, endLine);
  if (close < 0) return false;
  if (silent) return true;
  const token = state.push('front_matter', '', 0);
  token.block = true;
  token.hidden = true;
  token.content = state.getLines(startLine + 1, close, 0, false);
  token.map = [startLine, close + 1];
  state.line = close + 1;
  return true;
}

function parseFrontMatter(content) {
  if (typeof jsyaml === 'undefined' || typeof jsyaml.load !== 'function') {
    console.error('[FrontMatter] js-yaml is not loaded');
    return {};
  }
  try {
    const value = jsyaml.load(content);
    return value === null || value === undefined || value === '' ? {} : value;
  } catch (e) {
    console.error('[FrontMatter] Parse Error:', e && e.message ? e.message : e);
    return {};
  }
}

function renderFrontMatter(tokens, idx) {
  const token = tokens[idx];
  AppState.frontMatter = parseFrontMatter(token.content);
  let html = '';
  for (let line = token.map[0] + 1; line <= token.map[1]; line++) {
    html += `<div class="front-matter-hidden" style="display: none;" data-line="${line}"></div>\n`;
  }
  return html;
}

function markdownItFrontMatterPlugin(mdi) {
  mdi.block.ruler.before('table', 'front_matter', frontMatterRule, { alt: [] });
  mdi.renderer.rules.front_matter = renderFrontMatter;
}

Features.provide({ markdownItFrontMatterPlugin });
})();
