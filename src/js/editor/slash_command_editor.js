// The source editor's slash menu (SlashCommandEditor): opened by the editor's
// input handler (editor_input.js) 10 ms after "/" or "；" was typed after white
// space, refiltered from the text between the trigger and the cursor after
// every change, fed keys by the editor's capture-phase listener
// (editor_keys.js). A chosen item replaces the trigger and its filter text in
// one editor transaction.

(function () {
'use strict';

const { createSlashMenu, slashItemContent } = Features.lazy('EditorKit', ['createSlashMenu', 'slashItemContent']);

const GAP_PX = 4;

const menu = createSlashMenu({
  fields: { view: null, triggerPos: null },
  tabExecutes: true,
  anchorTop: (m) => (m.originalCoords ? m.originalCoords.bottom + GAP_PX : null),
  aboveTop: (m, height) => m.originalCoords.top - height - GAP_PX,
  forget: (m) => { m.view = null; m.triggerPos = null; },
  execute: (m, item) => execute(item),
});

function show(view, pos) {
  if (!view) return;
  const coords = typeof view.coordsAtPos === 'function' ? view.coordsAtPos(pos) : null;
  menu.originalCoords = coords ? { top: coords.top, bottom: coords.bottom, left: coords.left } : null;
  menu.open(coords ? coords.left : null, coords ? coords.bottom + GAP_PX : null);
  // open() may have closed on an empty list; the trigger belongs to an open menu only.
  if (!menu.isActive) return;
  menu.view = view;
  menu.triggerPos = pos;
}

// Closes when the cursor left the trigger or the filter holds white space.
function updateFilter() {
  const view = menu.view;
  if (!menu.isActive || !view) return;
  const from = menu.triggerPos;
  const head = view.state.selection.main.head;
  if (head < from) { menu.hide(); return; }
  const text = view.state.sliceDoc(from, head);
  if (!/^[/；]/.test(text) || /\s/.test(text)) { menu.hide(); return; }
  menu.filter(text.slice(1));
}

function execute(item) {
  const view = menu.view;
  const from = menu.triggerPos;
  if (!view || from === null || !item) { menu.hide(); return; }
  const to = Math.max(from, view.state.selection.main.head);
  const { content, missing } = slashItemContent(item, { tag: 'SlashCommand', textBlock: '\n\n' });
  const insert = missing ? '' : content;
  view.dispatch({ changes: { from, to, insert }, selection: { anchor: from + insert.length } });
  menu.hide();
  view.focus();
}

Object.assign(menu, { show, updateFilter, execute });
const SlashCommandEditor = menu;
Features.provide({ SlashCommandEditor });
})();
