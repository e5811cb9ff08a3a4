// The DOCX export's inline runs and tables, read from markdown-it tokens: the
// runs of one inline token (text with bold, italics, strike and the link
// colour, inline code in Consolas on grey, line breaks; a link to a web or
// mail address is a real hyperlink around its runs) and a table's rows and
// cells. The block walk (docx_convert.js) calls these with the docx library
// `D` it was given; nothing here loads or looks the library up.

(function () {
'use strict';

const CODE_FONT = 'Consolas';
const CODE_SHADE = 'F5F5F5';
const LINK_COLOUR = '0000FF';
const HEADER_SHADE = 'EAF5FF';

// Only these addresses become hyperlinks in the file; any other link keeps its
// colour and text alone, as a document's links are refused in the preview.
const HYPERLINK_ADDRESS = /^(?:https?:\/\/|mailto:)/i;

const shade = (D, fill) => ({ type: D.ShadingType.CLEAR, color: 'auto', fill });

// The plain text of a token: its children's contents joined, else its own.
function getTextFromToken(token) {
  if (!token) return '';
  if (token.children && token.children.length) return token.children.map((c) => c.content || '').join('');
  return token.content || '';
}

// The paragraph children (runs and hyperlinks) of an inline token.
function parseInlineContent(token, D) {
  const children = token && token.children;
  if (!children || !children.length) return [new D.TextRun({ text: (token && token.content) || '' })];
  const out = [];
  const state = { bold: false, italics: false, strike: false, link: false };
  let link = null; // { href, runs } of an open hyperlink
  const push = (run) => (link ? link.runs : out).push(run);
  const closeLink = () => {
    if (link && link.runs.length) out.push(new D.ExternalHyperlink({ link: link.href, children: link.runs }));
    link = null;
  };
  for (const child of children) {
    switch (child.type) {
      case 'text':
        if (!child.content) break; // the emphasis rule leaves empty texts beside its markers
        push(new D.TextRun({
          text: child.content, bold: state.bold, italics: state.italics, strike: state.strike,
          color: state.link ? LINK_COLOUR : undefined,
        }));
        break;
      case 'strong_open': state.bold = true; break;
      case 'strong_close': state.bold = false; break;
      case 'em_open': state.italics = true; break;
      case 'em_close': state.italics = false; break;
      case 's_open': state.strike = true; break;
      case 's_close': state.strike = false; break;
      case 'code_inline':
        push(new D.TextRun({ text: child.content, font: CODE_FONT, shading: shade(D, CODE_SHADE) }));
        break;
      case 'link_open': {
        state.link = true;
        const href = child.attrGet('href') || '';
        if (HYPERLINK_ADDRESS.test(href)) link = { href, runs: [] };
        break;
      }
      case 'link_close':
        state.link = false;
        closeLink();
        break;
      case 'softbreak':
      case 'hardbreak':
        push(new D.TextRun({ break: 1 }));
        break;
      default:
        break; // images, raw inline HTML (task boxes among it), emoji, inline formulas
    }
  }
  closeLink();
  return out.length ? out : [new D.TextRun({ text: '' })];
}

// The rows of the table opened at `startIndex`: every cell's plain text and
// whether it is a header cell; `endIndex` is the index of `table_close`.
function parseTable(tokens, startIndex) {
  const rows = [];
  let row = null;
  let i = startIndex;
  for (; i < tokens.length && tokens[i].type !== 'table_close'; i++) {
    const tok = tokens[i];
    if (tok.type === 'tr_open') row = [];
    else if ((tok.type === 'th_open' || tok.type === 'td_open') && row) {
      const inline = tokens[i + 1] && tokens[i + 1].type === 'inline' ? tokens[i + 1] : null;
      row.push({ text: getTextFromToken(inline), isHeader: tok.type === 'th_open' });
    } else if (tok.type === 'tr_close') {
      if (row && row.length) rows.push(row);
      row = null;
    }
  }
  return { rows, endIndex: Math.min(i, tokens.length - 1) };
}

// A full-width table; each cell one paragraph of its text, header cells bold
// on blue and their rows repeated as the table's header; the cells of a row
// share its width evenly.
function createDocxTable(rows, D) {
  const percent = (size) => ({ size, type: D.WidthType.PERCENTAGE });
  return new D.Table({
    width: percent(100),
    rows: rows.map((row) => new D.TableRow({
      tableHeader: row.every((cell) => cell.isHeader),
      children: row.map((cell) => new D.TableCell({
        width: percent(Math.round((100 / row.length) * 100) / 100),
        shading: cell.isHeader ? shade(D, HEADER_SHADE) : undefined,
        children: [new D.Paragraph({ children: [new D.TextRun({ text: cell.text, bold: cell.isHeader })] })],
      })),
    })),
  });
}

Features.extend('Exports', { getTextFromToken, parseInlineContent, parseTable, createDocxTable, CODE_FONT, CODE_SHADE });
})();
