// A drawing's block in the Markdown source: `getSvgBlockInfo` finds the
// `svgIndex`-th drawing block by the one rule the preview's `data-svg-index`
// also uses (Drawings.drawingBlocks, utils/drawing_fences.js), `writtenBlock`
// builds the lines a write-back puts in its place (the block's indentation on
// both fences and every non-blank body line), and `_svgImageBackups` keeps,
// per `svgIndex`, the data addresses of the block's embedded images, read from
// the block text itself, so an image survives when the engine drops the `href`
// of its live element. Pure text work; the write-back (svg_sync.js) and the
// source-to-canvas update read the source through the editor's access functions.

(function () {
'use strict';

const OPEN_FENCE = '```svg';
const CLOSE_FENCE = '```';

// The index-th drawing block of `text`: { startLine, endLine (0-based lines of
// the fences), content (the markup, trimmed), indentation }, or null.
function getSvgBlockInfo(text, index) {
  if (!text) return null;
  const k = Number(index);
  if (!Number.isInteger(k) || k < 0) return null;
  const block = Drawings.drawingBlocks(text)[k];
  if (!block) return null;
  const lines = String(text).replace(/\r\n?/g, '\n').split('\n');
  const opening = lines[block.open];
  return {
    startLine: block.open,
    endLine: block.close,
    content: lines.slice(block.open + 1, block.close).join('\n').trim(),
    body: lines.slice(block.open + 1, block.close).join('\n'),
    indentation: opening.slice(0, opening.length - opening.trimStart().length),
  };
}

// The lines that replace a block, fences included, for a serialised body.
function writtenBlock(body, indentation = '') {
  const lines = String(body).split('\n').map((line) => (line.trim() ? indentation + line : line));
  return indentation + OPEN_FENCE + '\n' + lines.join('\n') + '\n' + indentation + CLOSE_FENCE;
}

// ---- embedded images ----

const IMAGE_TAG = /<image[^>]*>/g;
const DATA_ADDRESS = /\s(?:xlink:href|href)\s*=\s*(["'])(data:image\/[^"']*)\1/;
const FIRST_ID = /\s([\w:.-]*id)\s*=\s*(["'])([^"']*)\2/;
const SYNC_ID = /\sdata-sync-id\s*=\s*(["'])([^"']*)\1/;

const _svgImageBackups = {};

// identifier -> data address for every embedded image tag of `content`.
function imageAddresses(content) {
  const found = {};
  for (const tag of String(content || '').match(IMAGE_TAG) || []) {
    const address = tag.match(DATA_ADDRESS);
    if (!address) continue;
    const id = tag.match(FIRST_ID);
    const sync = tag.match(SYNC_ID);
    if (id && id[3]) found[id[3]] = address[2];
    if (sync && sync[2]) found[sync[2]] = address[2];
  }
  return found;
}

// Fills the map of `index` from a block's content; `replace` starts it afresh.
function rememberBlockImages(index, content, replace) {
  const addresses = imageAddresses(content);
  if (replace || !_svgImageBackups[index]) _svgImageBackups[index] = {};
  Object.assign(_svgImageBackups[index], addresses);
  return _svgImageBackups[index];
}

function imageBackup(index, key) {
  const map = index === null || index === undefined ? null : _svgImageBackups[index];
  return map && key && Object.prototype.hasOwnProperty.call(map, key) ? map[key] : null;
}

Features.provide({ getSvgBlockInfo, _svgImageBackups });
Features.extend('SvgEditor', { writtenBlock, imageAddresses, rememberBlockImages, imageBackup });
})();
