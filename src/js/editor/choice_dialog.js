// A modal question with a few answers, as a dialog element of the page: the
// file commands ask with it where a yes or no is not enough (the close
// question's Save, Don't Save and Cancel) or where the answer must not block
// the page (a save that would overwrite another writer's file, a save over the
// open limit). `Page.askChoice({ message, choices, cancel })` resolves with the
// `id` of the button pressed; Escape and a closed dialog give `cancel`. Every
// text is set as text.

(function () {
'use strict';

let open = null; // { dialog, finish } of the question on screen

function askChoice({ message, choices, cancel = 'cancel' }) {
  if (open) open.finish(cancel);
  return new Promise((resolve) => {
    const dialog = document.createElement('dialog');
    dialog.className = 'choice-dialog';
    const text = document.createElement('p');
    text.className = 'choice-dialog-message';
    text.style.whiteSpace = 'pre-wrap';
    text.textContent = message;
    const row = document.createElement('div');
    row.className = 'dialog-buttons';
    let first = null;
    const finish = (answer) => {
      if (!open || open.finish !== finish) return;
      open = null;
      try { dialog.close(); } catch (_) { /* already closed */ }
      dialog.remove();
      resolve(answer);
    };
    for (const choice of choices) {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.choice = choice.id;
      if (choice.primary) button.className = 'primary-btn';
      button.textContent = choice.label;
      button.addEventListener('click', () => finish(choice.id));
      row.appendChild(button);
      if (choice.primary || !first) first = button;
    }
    dialog.append(text, row);
    dialog.addEventListener('cancel', (event) => { event.preventDefault(); finish(cancel); });
    dialog.addEventListener('close', () => finish(cancel));
    open = { dialog, finish };
    document.body.appendChild(dialog);
    if (typeof dialog.showModal === 'function') dialog.showModal();
    else dialog.setAttribute('open', '');
    if (first) first.focus();
  });
}

Features.extend('Page', { askChoice });
})();
