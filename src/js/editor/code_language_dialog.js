// The language dialog of a code block (#dialog-language-select in the page):
// one button per language, grouped by category, and a custom entry. Its
// content is built on first use from the categories the caller hands in;
// a choice goes to the callback of the latest opening and closes the dialog.
// The fixed parts (title, custom label and input, the two buttons) are the
// page's own.

(function () {
'use strict';

let built = false;
let choose = null;

const dialogElement = () => document.getElementById('dialog-language-select');

function buttonLabel(lang) {
  const label = Features.fn('getLanguageLabel');
  return label ? label(lang) : String(lang).toUpperCase();
}

function categoryElement(category) {
  const box = document.createElement('div');
  box.className = 'lang-category';
  const title = document.createElement('div');
  title.className = 'lang-category-title';
  title.setAttribute('data-i18n', category.key);
  title.textContent = Page.text(category.key, category.key);
  const grid = document.createElement('div');
  grid.className = 'lang-buttons-grid';
  for (const lang of category.languages) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'lang-btn';
    button.setAttribute('data-lang', lang);
    button.textContent = buttonLabel(lang);
    grid.appendChild(button);
  }
  box.append(title, grid);
  return box;
}

function pick(lang) {
  const dialog = dialogElement();
  const callback = choose;
  if (dialog && dialog.open) dialog.close();
  if (callback && lang) callback(lang);
}

function bindDialog(dialog) {
  const container = document.getElementById('lang-categories-container');
  const input = document.getElementById('custom-language-input');
  if (container) {
    container.addEventListener('click', (e) => {
      const button = e.target.closest && e.target.closest('.lang-btn');
      if (button) pick(button.getAttribute('data-lang'));
    });
  }
  const custom = document.getElementById('btn-set-custom-language');
  if (custom && input) {
    custom.addEventListener('click', () => {
      const lang = input.value.trim();
      if (lang) pick(lang);
    });
    input.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' || e.isComposing) return;
      e.preventDefault();
      const lang = input.value.trim();
      if (lang) pick(lang);
    });
  }
  const close = document.getElementById('btn-close-language-select');
  if (close) close.addEventListener('click', () => dialog.close());
  dialog.addEventListener('click', (e) => { if (e.target === dialog) dialog.close(); });
}

function buildDialog(dialog, categories) {
  const container = document.getElementById('lang-categories-container');
  if (container) {
    container.replaceChildren(...categories.map(categoryElement));
  }
  bindDialog(dialog);
  built = true;
}

// Opens the dialog for a block whose language is `current`; `onChoose` gets
// the chosen language. False when the page has no such dialog.
function openCodeLanguageDialog(categories, current, onChoose) {
  const dialog = dialogElement();
  if (!dialog) return false;
  if (!built) buildDialog(dialog, categories);
  choose = onChoose;
  dialog.querySelectorAll('.lang-btn').forEach((button) => {
    button.classList.toggle('active', button.getAttribute('data-lang') === current);
  });
  const input = document.getElementById('custom-language-input');
  if (input) input.value = current;
  if (dialog.open) return true;
  if (typeof dialog.showModal === 'function') dialog.showModal();
  else dialog.setAttribute('open', '');
  return true;
}

Features.extend('EditorKit', { openCodeLanguageDialog });
})();
