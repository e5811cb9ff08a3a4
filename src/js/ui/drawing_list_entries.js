// The entries of the drawing list (drawing_list.js): one row per drawing
// element with its collapse toggle, type icon (the drag handle), name and id
// fields and the eye and lock icons, and the placeholder of an empty list.
// Values are shown as text; the fields are read-only unless the row belongs
// to the drawing being edited and its element is not locked.

(function () {
'use strict';

const SVG_NS = 'http://www.w3.org/2000/svg';

function svgIcon(symbol, size) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('width', String(size));
  svg.setAttribute('height', String(size));
  const use = document.createElementNS(SVG_NS, 'use');
  use.setAttribute('href', symbol);
  svg.appendChild(use);
  return svg;
}

function field(cls, action, value, readOnly) {
  const input = document.createElement('input');
  input.type = 'text';
  input.className = cls;
  input.value = value;
  input.spellcheck = false;
  input.readOnly = readOnly;
  input.setAttribute('data-action', action);
  return input;
}

function actionIcon(action, title, symbol) {
  const span = document.createElement('span');
  span.className = 'action-icon';
  span.setAttribute('data-action', action);
  span.title = title;
  span.appendChild(svgIcon(symbol, 14));
  return span;
}

function typeSymbol(type) {
  if (type === 'svg' || type === 'image') return '#sym-image';
  return type === 'g' ? '#sym-group' : '#sym-shape';
}

function makeEntry(info, place) {
  const item = document.createElement('div');
  item.className = `svg-list-item level-${place.depth}`;
  if (place.selected) item.classList.add('selected');
  if (info.locked) item.classList.add('item-locked');
  item.style.contentVisibility = 'auto';
  item.style.containIntrinsicSize = 'auto 30px';
  if (place.hidden) item.style.display = 'none';
  Object.assign(item.dataset, { elementId: info.id, svgIndex: place.svgIndex, treeIndex: String(place.treeIndex),
    type: info.type, visible: String(info.visible) });
  const toggle = document.createElement('span');
  toggle.className = 'expand-toggle';
  toggle.setAttribute('data-action', 'toggle-collapse');
  toggle.setAttribute('data-id', place.key);
  if (place.hasChildren) toggle.appendChild(svgIcon(place.collapsed ? '#sym-chevron-right' : '#sym-chevron-down', 12));
  const icon = document.createElement('span');
  icon.className = 'type-icon';
  icon.appendChild(svgIcon(typeSymbol(info.type), 18));
  const readOnly = !place.editable || info.locked;
  const name = field('name-field', 'edit-label', info.label, readOnly);
  name.placeholder = info.type;
  const idLabel = document.createElement('span');
  idLabel.className = 'id-label';
  idLabel.textContent = 'ID';
  const idField = field('id-field', 'edit-id', info.id, readOnly);
  const actions = document.createElement('span');
  actions.className = 'item-actions';
  actions.append(
    actionIcon('toggle-visibility', info.visible ? Page.text('svgList.hide', 'Hide') : Page.text('svgList.show', 'Show'),
      info.visible ? '#sym-eye' : '#sym-eye-off'),
    actionIcon('toggle-lock', info.locked ? Page.text('svgList.unlock', 'Unlock') : Page.text('svgList.lock', 'Lock'),
      info.locked ? '#sym-lock' : '#sym-lock-open'));
  item.append(toggle, icon, name, idLabel, idField, actions);
  return item;
}

function placeholder() {
  const item = document.createElement('div');
  item.className = 'outline-item';
  item.style.opacity = '0.5';
  item.style.fontStyle = 'italic';
  item.setAttribute('data-i18n', 'svgList.empty');
  item.textContent = Page.text('svgList.empty', 'No elements');
  return item;
}

Features.extend('Workspace', { svgListEntry: makeEntry, svgListPlaceholder: placeholder });
})();
