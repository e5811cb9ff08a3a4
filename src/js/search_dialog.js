// The search and replace dialog: opening it (non-modal, with the stored query
// and the suggestions), closing it (marks cleared, query kept), its layout
// setting, and the wiring of its buttons, fields and check boxes to the search
// (search.js), the replacement (search_replace.js) and the results list
// (search_results.js). Elements come from DOM.

(function () {
'use strict';

const { fillSearchSuggestions, clearSearchHighlights, searchQueryField, replaceQueryField } = Features.lazy('Workspace',
  ['fillSearchSuggestions', 'clearSearchHighlights', 'searchQueryField', 'replaceQueryField']);

const FOCUS_DELAY_MS = 100;
const LAYOUTS = ['vertical', 'horizontal'];

const dialog = () => Page.element('dialogSearch');

function currentLayout() {
  const layout = AppState.config && AppState.config.searchDialogLayout;
  return LAYOUTS.includes(layout) ? layout : 'vertical';
}

function applyLayout() {
  const layout = currentLayout();
  const box = dialog();
  const select = Page.element('searchLayoutSelect');
  if (select) select.value = layout;
  if (!box) return;
  for (const l of LAYOUTS) box.classList.toggle('search-dialog-' + l, l === layout);
}

function openSearchDialog() {
  const box = dialog();
  if (!box) return;
  fillSearchSuggestions();
  const field = searchQueryField();
  if (field && AppState.searchState.query) field.value = AppState.searchState.query;
  applyLayout();
  if (!box.open) box.show();
  setTimeout(() => {
    if (!field) return;
    field.focus({ preventScroll: true });
    field.select();
  }, FOCUS_DELAY_MS);
}

function closeSearchDialog() {
  const box = dialog();
  if (box && box.open) box.close();
  clearSearchHighlights();
}

function onLayoutChange(event) {
  const layout = LAYOUTS.includes(event.target.value) ? event.target.value : 'vertical';
  AppState.config.searchDialogLayout = layout;
  if (AppState.baseConfig) AppState.baseConfig.searchDialogLayout = layout;
  applyLayout();
  Features.call('saveSettings');
}

function onQueryKey(event) {
  if (event.key !== 'Enter' || event.isComposing) return;
  event.preventDefault();
  if (event.shiftKey) Features.call('findPrevious');
  else Features.call('findNext');
  if (!AppState.searchState.matches.length) Features.call('performSearch');
}

function onReplaceKey(event) {
  if (event.key !== 'Enter' || event.isComposing) return;
  event.preventDefault();
  if (!(event.ctrlKey || event.metaKey)) return;
  if (event.shiftKey) Features.call('replaceAll');
  else Features.call('replaceOne');
}

function makeMovable(box, selector) {
  const handle = box && (box.querySelector(selector) || box.firstElementChild);
  if (!handle || !Features.has('makeElementDraggable')) return;
  Features.call('makeElementDraggable', box, handle);
  handle.style.cursor = 'move';
}

const BUTTONS = [
  ['searchNextBtn', 'findNext'], ['searchPrevBtn', 'findPrevious'], ['searchShowAllBtn', 'showSearchResults'],
  ['searchCloseBtn', 'closeSearchDialog'], ['btn-replace-one', 'replaceOne'], ['btn-replace-all', 'replaceAll'],
  ['searchResultsCloseBtn', 'closeSearchResultsDialog'],
];
const CHECK_BOXES = ['searchRegexCheck', 'searchCaseCheck', 'searchTargetAll', 'searchTargetHeadings',
  'searchTargetLinks', 'searchTargetCodeBlocks', 'searchTargetTables', 'searchTargetOther'];

const byMemberOrId = (name) => Page.element(name) || document.getElementById(name);

function bindSearchDialogEvents() {
  for (const [name, action] of BUTTONS) {
    const button = byMemberOrId(name);
    if (button) button.addEventListener('click', () => Features.call(action));
  }
  for (const name of CHECK_BOXES) {
    const box = Page.element(name);
    if (box) box.addEventListener('change', () => Features.call('performSearch'));
  }
  const select = Page.element('searchLayoutSelect');
  if (select) select.addEventListener('change', onLayoutChange);
  if (searchQueryField()) searchQueryField().addEventListener('keydown', onQueryKey);
  if (replaceQueryField()) replaceQueryField().addEventListener('keydown', onReplaceKey);
  makeMovable(dialog(), '.search-dialog-header, .search-header');
  makeMovable(Page.element('searchResultsDialog'), '.search-results-header');
  applyLayout();
}

document.addEventListener('keydown', (event) => {
  const box = dialog();
  if (event.key !== 'Escape' || !box || !box.open) return;
  event.preventDefault();
  closeSearchDialog();
});

// The source editor reports its scrolling here; the marks move with the text.
function syncHighlightScroll() {}

Features.provide({ openSearchDialog, closeSearchDialog, bindSearchDialogEvents, syncHighlightScroll });
})();
