// The code block's bar while its drawing is edited: `markEditButtons` turns the
// Edit button into the Done button (its text and click handler kept aside on
// the button), puts an Expand button before it and hides every other button
// and the language label, recording each one's inline display on itself;
// `restoreEditButtons` gives all of it back. The handlers come from the edit
// lifecycle (svg_edit_lifecycle.js).

(function () {
'use strict';

const NOT_EDIT = ['btn-svg-external-edit', 'btn-paint-external-edit', 'btn-unwrap-svg', 'btn-save-svg', 'btn-svg-expand'];

const text = (key, fallback) => Page.text(key, fallback);

function isEditButton(button) {
  return button.classList.contains('code-edit-btn') && !NOT_EDIT.some((c) => button.classList.contains(c));
}

function codeWrapperOf(container) {
  return container ? container.closest('.code-block-wrapper') : null;
}

function swallow(e) {
  e.preventDefault();
  e.stopPropagation();
}

function makeExpandButton(doc, onExpand) {
  const button = doc.createElement('button');
  button.type = 'button';
  button.className = 'code-edit-btn btn-svg-expand';
  button.textContent = text('editor.expandView', 'Expand View');
  button.title = button.textContent;
  button.addEventListener('click', (e) => { swallow(e); onExpand(); });
  return button;
}

// handlers: { onDone, onExpand }
function markEditButtons(container, handlers) {
  const wrapper = codeWrapperOf(container);
  if (!wrapper) return;
  // The code block's own controls only: the drawing's toolbars and panels sit
  // inside the container, and a second call (after a render) must not hide them.
  const parts = Array.from(wrapper.querySelectorAll('button, .language-label')).filter((el) => !container.contains(el));
  for (const el of parts) {
    if (!el.hasAttribute('data-original-display')) el.setAttribute('data-original-display', el.style.display || '');
  }
  const edit = parts.find((el) => el.tagName === 'BUTTON' && isEditButton(el));
  if (edit) {
    if (!edit.classList.contains('svg-done-mode')) {
      edit.setAttribute('data-original-text', edit.textContent);
      edit._savedClickHandler = edit.onclick;
    }
    edit.textContent = text('editor.done', 'Done');
    edit.classList.add('svg-done-mode');
    edit.onclick = (e) => { swallow(e); handlers.onDone(); };
    if (!edit.parentElement.querySelector('.btn-svg-expand')) {
      edit.parentElement.insertBefore(makeExpandButton(edit.ownerDocument, handlers.onExpand), edit);
    }
  }
  for (const el of parts) {
    if (el !== edit && !el.classList.contains('btn-svg-expand')) el.style.display = 'none';
  }
}

function restoreEditButtons(container) {
  const wrapper = codeWrapperOf(container);
  if (!wrapper) return;
  wrapper.querySelectorAll('.svg-done-mode').forEach((done) => {
    done.textContent = done.hasAttribute('data-original-text') ? done.getAttribute('data-original-text') : text('editor.edit', 'Edit');
    done.removeAttribute('data-original-text');
    done.classList.remove('svg-done-mode');
    done.onclick = done._savedClickHandler || null;
    delete done._savedClickHandler;
    if (done.parentElement) done.parentElement.querySelectorAll('.btn-svg-expand').forEach((b) => b.remove());
  });
  wrapper.querySelectorAll('[data-original-display]').forEach((el) => {
    el.style.display = el.getAttribute('data-original-display') || '';
    el.removeAttribute('data-original-display');
    if (!el.getAttribute('style')) el.removeAttribute('style');
  });
}

Features.extend('SvgEditor', { markEditButtons, restoreEditButtons });
})();
