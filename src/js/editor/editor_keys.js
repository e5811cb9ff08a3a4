// The source editor's capture-phase keys (editor_core.js installs them on the
// editor root when the view is made), before any of the component's own
// bindings: the open slash menu first (editor_input.js), then the checked
// history keys during collaboration (editor_collab_limit.js), then the
// application key table (new, save, print, search, bold, italic...), whose
// commands are looked up by name when the key is pressed.

(function () {
'use strict';

const { editorNeighbour, runCheckedHistoryKey, slashMenu } = Features.lazy('EditorKit',
  ['editorNeighbour', 'runCheckedHistoryKey', 'slashMenu']);

const APP_KEYS = {
  'Mod-n': 'newFile',
  'Mod-s': 'saveFile',
  'Mod-Shift-s': 'saveFileAs',
  'Mod-Shift-n': 'newWindow',
  'Mod-p': 'openPrintDialog',
  'Mod-f': 'openSearchDialog',
  'Mod-b': 'execBold',
  'Mod-i': 'execItalic',
};

function isMacPlatform() {
  return /Mac|iPhone|iPad/.test(navigator.platform || '');
}

// The event's key in the component's notation ("Mod-Shift-s"), or null.
function appKeyName(event) {
  const mac = isMacPlatform();
  const mod = mac ? event.metaKey : event.ctrlKey;
  const other = mac ? event.ctrlKey : event.metaKey;
  if (!mod || other || event.altKey) return null;
  const fromCode = /^Key([A-Z])$/.exec(event.code || '');
  const letter = fromCode ? fromCode[1].toLowerCase() : String(event.key || '').toLowerCase();
  if (!/^[a-z]$/.test(letter)) return null;
  return 'Mod-' + (event.shiftKey ? 'Shift-' : '') + letter;
}

function runAppKey(event, view) {
  if (event.isComposing) return false;
  const keyName = appKeyName(event);
  if (runCheckedHistoryKey(keyName, view)) return true;
  const name = APP_KEYS[keyName];
  const command = name && editorNeighbour(name);
  if (!command) return false;
  const result = name === 'execBold' || name === 'execItalic' ? command(view) : command();
  if (result && typeof result.catch === 'function') result.catch((e) => console.error('[Editor] ' + name + ' failed:', e));
  return true;
}

function installCaptureKeys(view) {
  view.dom.addEventListener('keydown', (event) => {
    const menu = slashMenu();
    if (menu && menu.isActive && typeof menu.handleKeyDown === 'function' && menu.handleKeyDown(event)) {
      event.stopPropagation();
      return;
    }
    if (runAppKey(event, view)) {
      event.preventDefault();
      event.stopPropagation();
    }
  }, true);
}

Features.extend('EditorKit', { installCaptureKeys });
})();
