// The search results dialog: every match of a fresh search listed with its
// line, its kind and its source line (all as text, the match marked), placed
// beside the search dialog; a click on an entry makes that match current.
// Matches come from AppState.searchState after performSearch.

(function () {
'use strict';

const { selectSearchMatch } = Features.lazy('Workspace', ['selectSearchMatch']);

const text = (key, fallback, params) => Page.text(key, fallback, params);
const GAP_PX = 10;
const KINDS = {
  heading: ['search.targetHeadings', 'Headings', '#2196f3'],
  link: ['search.targetLinks', 'Links', '#9c27b0'],
  codeBlock: ['search.targetCode', 'Code', '#ff9800'],
  table: ['search.targetTables', 'Tables', '#4caf50'],
  other: ['search.targetOther', 'Other', '#757575'],
};

function span(className, content) {
  const node = document.createElement('span');
  node.className = className;
  node.textContent = content;
  return node;
}

function badge(type) {
  const [key, fallback, colour] = KINDS[type] || KINDS.other;
  const node = span('search-result-type', text(key, fallback));
  Object.assign(node.style, {
    color: '#fff', fontSize: '10px', background: colour, padding: '2px 6px', borderRadius: '4px', marginRight: '8px',
  });
  return node;
}

function contextNode(match) {
  const node = span('search-result-context', '');
  const line = match.context;
  const mark = document.createElement('mark');
  mark.className = 'search-highlight-preview';
  mark.textContent = line.slice(match.column, match.column + match.length);
  node.append(line.slice(0, match.column), mark, line.slice(match.column + match.length));
  return node;
}

function resultItem(match, index) {
  const item = document.createElement('div');
  item.className = 'search-result-item';
  item.dataset.index = String(index);
  item.append(span('search-result-line', text('search.lineNumber', 'Line {{line}}:', { line: match.line + 1 })),
    badge(match.type), contextNode(match));
  item.addEventListener('click', () => {
    selectSearchMatch(index);
    item.parentNode.querySelectorAll('.search-result-item.selected').forEach((n) => n.classList.remove('selected'));
    item.classList.add('selected');
  });
  return item;
}

function placeBesideSearchDialog(results) {
  const anchor = Page.element('dialogSearch');
  if (!anchor) return;
  const box = anchor.getBoundingClientRect();
  results.style.position = 'fixed';
  results.style.margin = '0';
  results.style.top = box.top + 'px';
  let left = box.right + GAP_PX;
  if (left + results.offsetWidth > window.innerWidth) left = box.left - GAP_PX - results.offsetWidth;
  results.style.left = left + 'px';
}

function showSearchResults() {
  Features.call('performSearch');
  const s = AppState.searchState;
  if (!s.matches.length) {
    Features.call('showToast', text('search.notFound', 'Not found'), 'info');
    return;
  }
  const list = Page.element('searchResultsList');
  const results = Page.element('searchResultsDialog');
  if (!list || !results) return;
  list.replaceChildren(...s.matches.map(resultItem));
  list.scrollTop = 0;
  const query = Page.element('searchResultsQuery');
  const count = Page.element('searchResultsCount');
  if (query) query.textContent = text('search.resultsQuery', "Search Query: '{{query}}'", { query: s.query });
  if (count) count.textContent = text('search.resultsCount', '{{count}} results', { count: s.matches.length });
  if (!results.open) results.show();
  placeBesideSearchDialog(results);
}

function closeSearchResultsDialog() {
  const results = Page.element('searchResultsDialog');
  if (results && results.open) results.close();
}

Features.provide({ showSearchResults, closeSearchResultsDialog });
})();
