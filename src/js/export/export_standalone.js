// The self-contained HTML export (`ExportStandalone.run`): one file that holds
// the whole editor and the current document, and opens it in the preview in
// any browser, also from a `file:` address, without fetching anything. The
// template is always the application's own served files (index.html and what
// it refers to, fetched from the page's origin), never a file found on disk:
// style sheets become style elements with their url() files as data
// addresses, the message tables and the built-in themes go into their JSON
// elements, and every script (the page's and the libraries the page loads on
// first use) becomes a script whose source is a data address, so no text of a
// script can end or confuse its element. The document goes in last, Base64 of
// its percent-encoding, after its images inside the document's folder were
// turned into data addresses (Exports.embedLocalImages). A page that is itself
// such an export is never used as a template.

(function () {
'use strict';

const { embedLocalImages, reportOutsideImages } = Features.lazy('Exports', ['embedLocalImages', 'reportOutsideImages']);

const TAG = '[ExportStandalone]';
const FRAME_WAIT_CAP_MS = 100;
const FONT_TYPES = { woff2: 'font/woff2', woff: 'font/woff', ttf: 'font/ttf', otf: 'font/otf', svg: 'image/svg+xml',
  png: 'image/png', gif: 'image/gif', jpg: 'image/jpeg', jpeg: 'image/jpeg', webp: 'image/webp' };
// Run once the diagram library's own scripts ran: it must not start on the
// page's load event by itself (the renderer starts it).
const DIAGRAMS_QUIET = 'if (window.mermaid && typeof window.mermaid.initialize === "function") '
  + 'window.mermaid.initialize({ startOnLoad: false });';

const toast = (text, kind) => Features.call('showToast', text, kind);

// One animation frame, or a short time where the page is not drawn.
const nextFrame = () => new Promise((resolve) => {
  const timer = setTimeout(resolve, FRAME_WAIT_CAP_MS);
  requestAnimationFrame(() => { clearTimeout(timer); resolve(); });
});

const fileNameOf = (address) => String(address).split(/[?#]/)[0].split('/').pop();

// A style text or JSON text that cannot end its element.
const styleText = (css) => String(css).replace(/<\/(style)/gi, '<\\/$1');
const jsonText = (value) => JSON.stringify(value).replace(/</g, '\\u003c');

function attribute(tag, name) {
  const m = new RegExp('\\s' + name + '\\s*=\\s*(?:"([^"]*)"|\'([^\']*)\'|([^\\s>]+))', 'i').exec(tag);
  return m ? (m[1] ?? m[2] ?? m[3]) : null;
}

// The page's folder, without its final "/" (host road: host://localhost).
function pageBase() {
  return new URL('./', location.href).href.replace(/\/$/, '');
}

function documentText() {
  const text = Features.call('getEditorText');
  return typeof text === 'string' ? text : (AppState.text || '');
}

// Base64 of the document's percent-encoding (plain ASCII whatever the text).
const encodeDocument = (text) => btoa(encodeURIComponent(text));

function exportName() {
  const name = AppState.filePath ? String(AppState.filePath).split(/[\\/]/).pop() : '';
  const stem = name.includes('.') ? name.slice(0, name.lastIndexOf('.')) : name;
  return (stem || 'document') + '_export.html';
}

const ExportStandalone = {
  _dialog: null,
  _bar: null,
  _text: null,
  _running: false,
  _outside: [],

  _elements() {
    if (!this._dialog) {
      this._dialog = document.getElementById('dialog-standalone-progress');
      this._bar = document.getElementById('standalone-progress-bar');
      this._text = document.getElementById('standalone-progress-text');
    }
  },

  _showProgress(message, percent) {
    this._elements();
    if (this._dialog && !this._dialog.open) {
      try { this._dialog.showModal(); } catch (_) { this._dialog.setAttribute('open', ''); }
    }
    if (this._bar) this._bar.style.width = percent + '%';
    if (this._text) this._text.textContent = message;
  },

  _closeProgress() {
    this._elements();
    if (this._dialog && this._dialog.open) this._dialog.close();
  },

  async run() {
    if (this._running) return;
    this._running = true;
    try {
      this._showProgress('準備中...', 0);
      await nextFrame();
      await nextFrame();
      const text = documentText();
      this._showProgress('画像を変換中...', 5);
      const converted = await this.convertLocalImages(text);
      const encoded = encodeDocument(converted);
      this._showProgress('HTMLを構築中...', 10);
      const template = await this.fetchTemplateHtml();
      if (!template) {
        this._closeProgress();
        toast('テンプレートHTMLの取得に失敗しました。', 'error');
        return;
      }
      this._showProgress('Markdownを埋め込み中...', 95);
      const html = this._embed(template, encoded);
      this._showProgress('保存中...', 98);
      const saved = await this.saveFile(html);
      // Last, so that the save's own message does not hide it.
      if (saved) reportOutsideImages(this._outside);
    } catch (err) {
      console.error(TAG, 'The export failed:', err);
      toast('エクスポート中にエラーが発生しました。', 'error');
    } finally {
      this._closeProgress();
      this._running = false;
    }
  },

  // The text with the images inside the document's folder embedded; the
  // ones outside it stay as links, kept in `_outside` for the report.
  async convertLocalImages(mdText) {
    const { text, outside } = await embedLocalImages(mdText);
    this._outside = outside;
    return text;
  },

  // The served files rebuilt into one page, or null.
  async fetchTemplateHtml() {
    if (document.getElementById('embedded-markdown')) {
      console.warn(TAG, 'This page is itself an export; it is not used as a template.');
      return null;
    }
    try {
      return await this._buildFromHostAssets();
    } catch (err) {
      console.warn(TAG, 'The served files could not be rebuilt into a page:', err);
      return null;
    }
  },

  async _buildFromHostAssets() {
    const base = pageBase();
    this._showProgress('index.html を取得中...', 12);
    const reply = await fetch(base + '/index.html', { cache: 'no-store' });
    if (!reply.ok) throw new Error('Cannot fetch index.html: ' + reply.status);
    let html = await reply.text();
    this._showProgress('CSS をインライン化中...', 20);
    html = await this._inlineStylesheets(html, base);
    html = await this._inlineThemes(html, base);
    this._showProgress('ロケールデータを処理中...', 80);
    html = await this._inlineLocaleData(html, base);
    this._showProgress('スクリプトを埋め込み中...', 85);
    html = await this._inlineScripts(this._withLibraries(html), base);
    return html;
  },

  async _inlineStylesheets(html, base) {
    const links = Array.from(html.matchAll(/<link\b[^>]*>/gi))
      .map((m) => m[0]).filter((tag) => /^stylesheet$/i.test(attribute(tag, 'rel') || '') && attribute(tag, 'href'));
    const cache = new Map();
    for (let i = 0; i < links.length; i++) {
      const tag = links[i];
      const href = attribute(tag, 'href');
      this._showProgress('CSS: ' + fileNameOf(href), 20 + Math.round((i / links.length) * 55));
      await nextFrame();
      const address = new URL(href, base + '/').href;
      let css;
      try {
        const reply = await fetch(address);
        if (!reply.ok) throw new Error('HTTP ' + reply.status);
        css = await reply.text();
      } catch (err) {
        console.warn(TAG, 'Style sheet left as a link:', href, Page.errorText(err));
        continue;
      }
      css = await this._inlineCSSUrls(css, address, cache);
      const id = attribute(tag, 'id');
      const style = '<style' + (id ? ' id="' + id + '"' : '') + '>\n' + styleText(css) + '\n</style>';
      html = html.replace(tag, () => style);
    }
    return html;
  },

  // Every url() whose target is no data address, fetched once per target; a
  // reference to an element of the page ("#id") stays as it is.
  async _inlineCSSUrls(css, cssBaseUrl, cache = new Map()) {
    const targets = [];
    for (const m of css.matchAll(/url\(\s*(['"]?)([^'")]*?)\1\s*\)/gi)) {
      const target = m[2].trim();
      if (target && !target.startsWith('data:') && !target.startsWith('#') && !targets.includes(target)) targets.push(target);
    }
    for (const target of targets) {
      const address = new URL(target.split(/[?#]/)[0], cssBaseUrl).href;
      if (!cache.has(address)) {
        cache.set(address, (async () => {
          try {
            const reply = await fetch(address);
            if (!reply.ok) throw new Error('HTTP ' + reply.status);
            const bytes = await reply.arrayBuffer();
            const ext = (/\.([a-z0-9]+)$/i.exec(address) || [])[1];
            const type = FONT_TYPES[(ext || '').toLowerCase()] || reply.headers.get('content-type') || 'application/octet-stream';
            return await this._blobToBase64(new Blob([bytes], { type }));
          } catch (err) {
            console.warn(TAG, 'File of a style sheet left as a reference:', address, Page.errorText(err));
            return null;
          }
        })());
      }
      const data = await cache.get(address);
      if (!data) continue;
      const forms = ['url(' + target + ')', "url('" + target + "')", 'url("' + target + '")'];
      for (const form of forms) css = css.split(form).join("url('" + data + "')");
      // Forms written with spaces inside the parentheses.
      css = css.replace(/url\(\s*(['"]?)([^'")]*?)\1\s*\)/gi, (whole, q, t) => (t.trim() === target ? "url('" + data + "')" : whole));
    }
    return css;
  },

  // The built-in application themes into `bundled-themes`, so that the page
  // does not fetch them.
  async _inlineThemes(html, base) {
    const holder = /<script\b(?=[^>]*\bid="bundled-themes")[^>]*>[^<]*<\/script>/i.exec(html);
    if (!holder) return html;
    const themes = {};
    for (const name of ['light', 'dark']) {
      try {
        const reply = await fetch(base + '/css/themes/' + name + '.css');
        if (!reply.ok) throw new Error('HTTP ' + reply.status);
        themes[name] = await reply.text();
      } catch (err) {
        console.warn(TAG, 'Theme not embedded:', name, Page.errorText(err));
        return html;
      }
    }
    const filled = '<script type="application/json" id="bundled-themes">' + jsonText(themes) + '</script>';
    return html.replace(holder[0], () => filled);
  },

  async _inlineLocaleData(html, base) {
    const holder = /<script\b(?=[^>]*\bid="locale-data")(?=[^>]*\btype="application\/json")[^>]*>\s*<\/script>/i.exec(html);
    if (!holder) return html;
    const elements = Array.from(html.matchAll(/<script\b[^>]*\bsrc="([^"]*js\/locales\/[^"]+\.js)"[^>]*>\s*<\/script>\s*\n?/gi));
    const members = [];
    for (const m of elements) {
      const src = m[1];
      try {
        const reply = await fetch(new URL(src, base + '/').href);
        if (!reply.ok) throw new Error('HTTP ' + reply.status);
        const text = await reply.text();
        const call = text.indexOf('I18n.register(');
        const start = call < 0 ? -1 : text.indexOf('{', call);
        const end = text.lastIndexOf('});');
        if (start < 0 || end < start) throw new Error('no message table');
        const table = JSON.parse(text.slice(start, end + 1));
        members.push(JSON.stringify(fileNameOf(src).replace(/\.js$/, '')) + ': ' + jsonText(table));
      } catch (err) {
        console.warn(TAG, 'Message table skipped:', src, Page.errorText(err));
      }
    }
    if (!members.length) return html;
    const filled = '<script type="application/json" id="locale-data">\n{\n' + members.join(',\n') + '\n}\n</script>';
    let out = html.replace(holder[0], () => filled);
    for (const m of elements) out = out.replace(m[0], '');
    return out;
  },

  // The libraries the page loads on first use, put before the page's own
  // scripts so that they are defined from the start.
  _withLibraries(html) {
    const first = /<script\b[^>]*\bsrc="js\/[^"]*"[^>]*>\s*<\/script>/i.exec(html);
    if (!first) return html;
    const tags = Features.call('Features.libraryScripts') || [];
    const added = tags.map((src) => '<script src="' + src + '"></script>\n').join('')
      + '<script src="data:text/javascript;base64,' + btoa(DIAGRAMS_QUIET) + '"></script>\n';
    return html.slice(0, first.index) + added + html.slice(first.index);
  },

  async _inlineScripts(html, base) {
    const tags = Array.from(html.matchAll(/<script\b[^>]*\bsrc="([^"]*)"[^>]*>\s*<\/script>/gi))
      .filter((m) => !m[1].startsWith('data:'));
    const parts = [];
    let done = 0;
    for (let i = 0; i < tags.length; i++) {
      const m = tags[i];
      const [tag, src] = m;
      this._showProgress('JS: ' + fileNameOf(src), 85 + Math.round((i / tags.length) * 8));
      await nextFrame();
      let inlined = tag;
      try {
        const reply = await fetch(new URL(src, base + '/').href);
        if (!reply.ok) throw new Error('HTTP ' + reply.status);
        const bytes = await reply.arrayBuffer();
        const data = await this._blobToBase64(new Blob([bytes], { type: 'text/javascript;charset=utf-8' }));
        inlined = tag.replace(/\ssrc="[^"]*"/i, () => ' src="' + data + '"');
      } catch (err) {
        console.warn(TAG, 'Script left as a reference:', src, Page.errorText(err));
      }
      parts.push(html.slice(done, m.index), inlined);
      done = m.index + tag.length;
    }
    parts.push(html.slice(done));
    return parts.join('');
  },

  // A data address of a binary object.
  _blobToBase64(blob) {
    return new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result);
      reader.onerror = () => reject(reader.error || new Error('The file reader failed'));
      reader.readAsDataURL(blob);
    });
  },

  // The document element goes before the template's last "</body>".
  _embed(template, encoded) {
    const element = '\n<script id="embedded-markdown" type="text/plain">' + encoded + '</script>\n';
    const at = template.toLowerCase().lastIndexOf('</body>');
    return at < 0 ? template + element : template.slice(0, at) + element + template.slice(at);
  },

  async saveFile(htmlContent) {
    const name = exportName();
    const saved = await Page.saveExport({ name, mime: 'text/html;charset=utf-8', data: htmlContent, title: 'HTMLとして保存' });
    if (!saved) return false;
    const downloaded = !Page.host() && typeof window.showSaveFilePicker !== 'function';
    toast(downloaded ? 'ダウンロードを開始しました。' : '保存しました: ' + name, 'success');
    return true;
  },
};

Features.provide({ ExportStandalone });
})();
