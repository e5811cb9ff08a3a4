// The DOCX export's conversion: a Markdown text parsed by the renderer's
// markdown-it (else a default one) and its block tokens walked in order into
// the paragraphs, headings, lists, code blocks, tables and rules of one docx
// document. Every list is a numbering instance of its own, so each ordered
// list counts from its own start and a list nested in an item sits one level
// (one indent step) deeper than the item. What has no mapping (images,
// formulas, raw HTML, front matter, a block quote's frame) is left out. The
// docx library `D` comes from the export (docx_export.js), which loaded it;
// the inline runs and tables come from docx_inline.js.

(function () {
'use strict';

const { parseInlineContent, parseTable, createDocxTable, CODE_FONT, CODE_SHADE } = Exports;

const BULLET = 'default-bullet';
const NUMBERED = 'default-numbering';
const LEVELS = 9;
const BULLET_TEXTS = ['\u25CF', '\u25CB', '\u25A0'];
const INDENT_STEP = 720;
const HANGING = 360;
const RULE_COLOUR = 'CCCCCC';

const spacing = (before, after) => ({ before, after });
const textIndent = (level) => ({ left: INDENT_STEP * (level + 1) });

// The reference of the numbered definition that counts from `start`.
const numberedReference = (start) => (start === 1 ? NUMBERED : `${NUMBERED}-from-${start}`);

function levelsOf(D, format, textOf, start) {
  return Array.from({ length: LEVELS }, (_, level) => ({
    level, format, text: textOf(level), start, alignment: D.AlignmentType.LEFT,
    style: { paragraph: { indent: { left: INDENT_STEP * (level + 1), hanging: HANGING } } },
  }));
}

// The bullet definition, the numbered one from 1 and one for each other
// start number a list of the document has.
function numberingConfig(D, starts) {
  const numbered = (start) => ({
    reference: numberedReference(start), levels: levelsOf(D, D.LevelFormat.DECIMAL, (l) => `%${l + 1}.`, start),
  });
  return [
    { reference: BULLET, levels: levelsOf(D, D.LevelFormat.BULLET, (l) => BULLET_TEXTS[l % BULLET_TEXTS.length], 1) },
    numbered(1),
    ...[...starts].filter((s) => s !== 1).sort((a, b) => a - b).map(numbered),
  ];
}

function headingLevel(D, tag) {
  const n = Math.min(6, Math.max(1, Number(String(tag).replace(/\D/g, '')) || 1));
  return D.HeadingLevel['HEADING_' + n];
}

function codeParagraph(D, token, indent) {
  const lines = String(token.content || '').replace(/\n$/, '').split('\n');
  return new D.Paragraph({
    shading: { type: D.ShadingType.CLEAR, color: 'auto', fill: CODE_SHADE },
    spacing: spacing(120, 120),
    indent,
    children: lines.map((line, n) => new D.TextRun({ text: line, font: CODE_FONT, break: n ? 1 : undefined })),
  });
}

function ruleParagraph(D) {
  return new D.Paragraph({
    border: { bottom: { style: D.BorderStyle.SINGLE, size: 6, color: RULE_COLOUR, space: 1 } },
    spacing: spacing(120, 120),
    children: [],
  });
}

// The block walk: `lists` holds the open lists (innermost last) with their
// numbering, `items` the open list items with whether the item's marker is
// still to be written.
function convertTokens(D, tokens) {
  const blocks = [];
  const starts = new Set([1]);
  const lists = [];
  const items = [];
  let instances = 0;

  const openItem = () => items[items.length - 1] || null;
  const level = () => Math.max(0, lists.length - 1);
  const markerNumbering = () => {
    const list = lists[lists.length - 1];
    return { reference: list.reference, instance: list.instance, level: level() };
  };
  // A block inside an item after its first paragraph stands under the item's text.
  const itemIndent = () => (openItem() ? textIndent(level()) : undefined);
  // An item whose first block is no paragraph still shows its marker.
  const writePendingMarker = () => {
    const item = openItem();
    if (!item || !item.pending) return;
    item.pending = false;
    blocks.push(new D.Paragraph({ numbering: markerNumbering(), spacing: spacing(60, 60), children: [] }));
  };

  for (let i = 0; i < tokens.length; i++) {
    const tok = tokens[i];
    switch (tok.type) {
      case 'heading_open': {
        writePendingMarker();
        const inline = tokens[i + 1] && tokens[i + 1].type === 'inline' ? tokens[++i] : null;
        blocks.push(new D.Paragraph({
          heading: headingLevel(D, tok.tag), spacing: spacing(240, 120), children: parseInlineContent(inline, D),
        }));
        break;
      }
      case 'paragraph_open': {
        const inline = tokens[i + 1] && tokens[i + 1].type === 'inline' ? tokens[++i] : null;
        const children = parseInlineContent(inline, D);
        const item = openItem();
        if (item && item.pending) {
          item.pending = false;
          blocks.push(new D.Paragraph({ numbering: markerNumbering(), spacing: spacing(60, 60), children }));
        } else {
          blocks.push(new D.Paragraph({ spacing: spacing(120, 120), indent: itemIndent(), children }));
        }
        break;
      }
      case 'bullet_list_open':
      case 'ordered_list_open': {
        writePendingMarker();
        let reference = BULLET;
        if (tok.type === 'ordered_list_open') {
          const start = Math.max(0, Math.floor(Number(tok.attrGet('start') ?? 1)) || 0);
          starts.add(start);
          reference = numberedReference(start);
        }
        lists.push({ reference, instance: ++instances });
        break;
      }
      case 'bullet_list_close':
      case 'ordered_list_close':
        lists.pop();
        break;
      case 'list_item_open':
        items.push({ pending: true });
        break;
      case 'list_item_close':
        writePendingMarker();
        items.pop();
        break;
      case 'fence':
      case 'code_block':
        writePendingMarker();
        blocks.push(codeParagraph(D, tok, itemIndent()));
        break;
      case 'table_open': {
        writePendingMarker();
        const { rows, endIndex } = parseTable(tokens, i);
        if (rows.length) blocks.push(createDocxTable(rows, D));
        i = endIndex;
        break;
      }
      case 'hr':
        writePendingMarker();
        blocks.push(ruleParagraph(D));
        break;
      default:
        break; // front matter, HTML blocks, formula blocks, block quotes' own tokens
    }
  }
  return { blocks, starts };
}

// The docx document of a Markdown text, built with the docx library `D`.
function convertMarkdownToDocx(markdownText, D) {
  const parser = window.markdownItInstance || markdownit();
  const tokens = parser.parse(String(markdownText ?? ''), {});
  const { blocks, starts } = convertTokens(D, tokens);
  return new D.Document({
    numbering: { config: numberingConfig(D, starts) },
    sections: [{ children: blocks.length ? blocks : [new D.Paragraph({ children: [] })] }],
  });
}

Features.extend('Exports', { convertMarkdownToDocx });
})();
