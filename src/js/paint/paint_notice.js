// Texts and notices of the paint tool. `say` looks a message up by key in the
// page's tables (Japanese where the current language lacks it) with a fixed
// fallback for the few texts whose fallback differs; `notify` shows a short
// notice (success or failure alike) at the bottom centre of a tool's wrapper
// and removes it 3 s later.

(function () {
'use strict';

const NOTICE_MS = 3000;

// Fallbacks that are not simply the Japanese table's text.
const FALLBACKS = {
  'paint.toast.openError': '画像の読み込みに失敗しました。',
};

function say(key, params) {
  let fallback = FALLBACKS[key] || key;
  if (key === 'paint.confirm.resizeCanvas' && params) {
    fallback = `キャンバスを ${params.width} × ${params.height} にリサイズしますか？\n現在の内容は消去されます。`;
  }
  const text = Page.text(key, fallback, params);
  return text ? text : fallback;
}

// Shows `text` in a `paint-error` element of the tool's wrapper. The tool
// keeps the timers so that destroy can end them.
function notify(tool, text) {
  if (!tool.wrapper) return null;
  const box = document.createElement('div');
  box.className = 'paint-error';
  box.textContent = text;
  tool.wrapper.appendChild(box);
  const timer = setTimeout(() => {
    tool._timers.delete(timer);
    box.remove();
  }, NOTICE_MS);
  tool._timers.add(timer);
  return box;
}

Features.extend('PaintKit', { say, notify });
})();
