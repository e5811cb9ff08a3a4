// Windows opened on a document's links, in the real host: a link, its symbolic
// links resolved, to a Markdown file inside the document's folder tree opens
// it in a new window (at the linked section); a link leading anywhere else is
// refused, or asked about in a dialog naming the real path; a missing or
// unreadable file is one toast in the window that asked; and a page script
// alone opens no window on a file it was not given.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost, until } from './webdriver.mjs';

let host;
let dir;
let main;
const QUESTION = 'Open linked file';

const windowsNamed = (name) => {
  try { return execFileSync('xdotool', ['search', '--name', `^${name}$`]).toString().trim().split('\n').filter(Boolean); } catch { return []; }
};
const handles = () => host.raw('GET', '/window/handles');
const toast = () => host.execute("return document.getElementById('toast').textContent");

// Clicks the preview link with text `name` in the current window.
const click = (name) => host.execute(`document.getElementById('toast').textContent = '';
  [...document.querySelectorAll('#preview a')].find((a) => a.textContent === arguments[0]).click();`, [name]);

// Sends `keys` to the question dialog until it is gone.
const answer = (keys) => until(() => {
  const [id] = windowsNamed(QUESTION);
  if (!id) return true;
  try {
    execFileSync('xdotool', ['windowfocus', '--sync', id], { stdio: 'ignore' });
    execFileSync('xdotool', ['key', '--window', id, ...keys], { stdio: 'ignore' });
  } catch { /* the dialog went away meanwhile */ }
  return false;
}, 'the question to be answered', 30000);

// Switches to the one other window, runs `fn` there, closes it and comes back.
async function inSecondWindow(fn) {
  const all = await until(async () => ((await handles()).length === 2 ? handles() : null), 'the second window', 20000);
  await host.raw('POST', '/window', { handle: all.find((h) => h !== main) });
  try {
    await host.untilStarted();
    return await fn();
  } finally {
    await host.raw('DELETE', '/window').catch(() => {});
    await host.raw('POST', '/window', { handle: main });
    await until(async () => (await handles()).length === 1, 'the second window to close');
  }
}

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'orvane-linked-'));
  const doc = join(dir, 'doc');
  mkdirSync(join(doc, 'sub'), { recursive: true });
  mkdirSync(join(dir, 'secret'));
  writeFileSync(join(dir, 'secret', 'id_rsa'), 'KEY\n');
  writeFileSync(join(dir, 'up.md'), '# Up\n');
  writeFileSync(join(doc, 'other.md'), '# Other\n\n' + 'para\n\n'.repeat(200) + '## Setup\n\nhere\n' + 'tail\n\n'.repeat(200));
  writeFileSync(join(doc, 'sub', 'deep.md'), '# Deep\n');
  writeFileSync(join(doc, 'latin1.md'), Buffer.from('caf\xe9\n', 'latin1'));
  symlinkSync(join(dir, 'secret', 'id_rsa'), join(doc, 'key.md'));
  symlinkSync(join(dir, 'up.md'), join(doc, 'up-link.md'));
  writeFileSync(join(doc, 'note.md'), [
    '# Note',
    '[key](key.md) [missing](missing.md) [latin](latin1.md) [up](../up.md) [uplink](up-link.md)',
    '[section](other.md#setup) [deep](sub/deep.md)',
    '',
  ].join('\n\n'));
  host = await startHost({ args: [join(doc, 'note.md')] });
  await host.untilStarted();
  await host.execute("AppState.viewMode = 'split'; applyViewMode(); return render(true)");
  main = (await handles())[0];
});

after(async () => {
  await host?.close();
  rmSync(dir, { recursive: true, force: true });
});

test('a link to a key, a missing or a non-UTF-8 file is one toast here, and no window opens', async () => {
  const cases = [
    ['key', /not a Markdown or SVG file/],
    ['missing', /missing\.md/],
    ['latin', /not UTF-8/],
  ];
  for (const [name, text] of cases) {
    await click(name);
    assert.match(await until(toast, `the toast for ${name}`), text, name);
    assert.equal((await handles()).length, 1, name);
  }
  assert.equal(windowsNamed(QUESTION).length, 0);
});

test('a page script opens no window on a file it was not given', async () => {
  const out = await host.execute(`return (async () => {
    const open = (label, path) => new Promise((done) => {
      const w = new window.__HOST__.webviewWindow.HostWindow(label, { url: 'index.html?filepath=' + encodeURIComponent(path) });
      w.once('host://error', (e) => done(String(e.payload)));
      w.once('host://created', () => done('created'));
    });
    return [await open('editor-1', '/etc/passwd'), await open('editor-2', arguments[0])];
  })()`, [join(dir, 'secret', 'id_rsa')]);
  assert.match(out[0], /not a Markdown or SVG file/);
  assert.match(out[1], /not a Markdown or SVG file/);
  assert.equal((await handles()).length, 1);
});

test('a link out of the folder asks first, naming the real path; no answer, no window', async () => {
  await click('uplink');
  await until(() => windowsNamed(QUESTION).length === 1, 'the question');
  await answer(['Escape']);
  assert.match(await until(toast, 'the toast after the refusal'), new RegExp(`not opened: ${join(dir, 'up.md')} lies outside`));
  assert.equal((await handles()).length, 1);

  // Agreed to: the window opens on the file and may save it.
  await click('up');
  await until(() => windowsNamed(QUESTION).length === 1, 'the question');
  await answer(['alt+o']);
  await inSecondWindow(async () => {
    assert.equal(await until(() => host.execute('return getEditorText()'), 'the file in the new window', 20000), '# Up\n');
    const wrote = await host.execute(`return window.__HOST__.fs.writeTextFile(arguments[0], '# Up again\\n').then(() => 'ok', (e) => String(e))`,
      [join(dir, 'up.md')]);
    assert.equal(wrote, 'ok');
  });
  assert.equal(readFileSync(join(dir, 'up.md'), 'utf8'), '# Up again\n');
});

test('a link inside the folder tree opens without a question, at its section', async () => {
  await click('deep');
  await inSecondWindow(async () => {
    assert.equal(await until(() => host.execute('return getEditorText()'), 'the deep file', 20000), '# Deep\n');
  });
  await click('section');
  await inSecondWindow(async () => {
    await until(() => host.execute('return getEditorText()'), 'the linked file', 20000);
    assert.equal(await host.execute('return AppState.fileFullPath'), join(dir, 'doc', 'other.md'));
    await until(() => host.execute(`const pane = document.getElementById('preview-pane');
      const heading = document.getElementById('setup');
      return !!heading && pane.scrollTop > 0
        && Math.abs(heading.getBoundingClientRect().top - pane.getBoundingClientRect().top) < 40;`), 'the preview at the section');
  });
  assert.equal(windowsNamed(QUESTION).length, 0);
});
