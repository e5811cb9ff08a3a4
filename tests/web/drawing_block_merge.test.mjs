// The merge of a canvas serialisation into a stored drawing block, on seeded
// random drawings (layout, comments, groups, texts, parts the preview drops)
// and random canvas changes (attributes, removals, insertions, text): the
// merged block always means what the canvas holds, keeps every line of an
// element the change did not touch, and is the stored text itself when
// nothing changed; both with a text taken from the canvas and one to sanitise.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, skipWithoutEditor as skip } from './drawing_editor_page.mjs';
import { seededRandom } from '../seeded_random.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

test('merged blocks mean the canvas and keep untouched lines (seeded)', { skip }, async () => {
  const { page } = ctx;
  const failures = await page.evaluate(([seeds, generator]) => {
    const makeRandom = new Function('return ' + generator)();
    const out = [];
    for (const seed of seeds) {
      const rnd = makeRandom(seed);
      const pick = (list) => list[Math.floor(rnd() * list.length)];
      const pad = () => pick(['', ' ', '  ', '    ', '\t']);
      let n = 0;
      const shape = () => {
        const id = 'e' + (n++);
        return pick([
          () => `<rect id="${id}" x="${Math.floor(rnd() * 300)}" y="${(rnd() * 100).toFixed(4)}" width="20" height="10"/>`,
          () => `<circle id="${id}" cx="${Math.floor(rnd() * 300)}" cy="40" r="5" fill="red"/>`,
          () => `<text id="${id}" x="5" y="9"><tspan x="5" dy="0">t ${id}</tspan><tspan x="5" dy="12">&amp; more</tspan></text>`,
          () => `<g id="${id}"><!-- in ${id} --><rect id="${id}r" width="4" height="4"/></g>`,
          () => `<foreignObject width="9" height="9"><div xmlns="http://www.w3.org/1999/xhtml">x</div></foreignObject>`,
          () => `<path id="${id}" d="M1.5 2 L ${Math.floor(rnd() * 90)} 8"/>`,
          // An id the preview renames (it would shadow a name of the page).
          () => `<rect id="Box${id}" fill="url(#Grad)" width="3" height="3"/>`,
        ])();
      };
      const count = 2 + Math.floor(rnd() * 6);
      const lines = ['<svg width="400" height="100" viewBox="0 0 400 100" data-paper-width="400" data-paper-height="100">'];
      for (let i = 0; i < count; i++) {
        if (rnd() < 0.3) lines.push(pad() + '<!-- note ' + i + ' -->');
        lines.push(pad() + shape());
      }
      lines.push('</svg>');
      const stored = lines.join('\n');
      // The canvas: the stored drawing as the preview gives it, then changed.
      const canvas = Render.sanitizeDrawing(new DOMParser().parseFromString(
        stored.replace('<svg', '<svg xmlns="http://www.w3.org/2000/svg"'), 'image/svg+xml').documentElement);
      const els = () => Array.from(canvas.querySelectorAll('[id]'));
      const touched = new Set();
      const changes = Math.floor(rnd() * 3);
      for (let i = 0; i < changes; i++) {
        const list = els();
        if (!list.length) break;
        const el = pick(list);
        const kind = pick(['attr', 'remove', 'insert', 'text']);
        touched.add(el.closest('svg > *')?.getAttribute('id') || el.id);
        if (kind === 'attr') el.setAttribute('data-k', String(i));
        else if (kind === 'remove') el.remove();
        else if (kind === 'insert') {
          const made = canvas.ownerDocument.createElementNS('http://www.w3.org/2000/svg', 'ellipse');
          made.setAttribute('id', 'new' + i); made.setAttribute('rx', '3'); made.setAttribute('ry', '2');
          el.after(made);
        } else el.textContent = 'typed ' + i;
      }
      const written = formatSVGCode(serializeLiveSvgNode(canvas, false, null, 0));
      const merged = SvgEditor.mergedBlockBody(stored, written, { svgIndex: 0, previewWidth: 820, fromCanvas: seed % 2 === 0 });
      const meaning = (text) => {
        const root = Render.sanitizeDrawing(new DOMParser().parseFromString(
          text.replace(/<svg(?![^>]*xmlns=)/, '<svg xmlns="http://www.w3.org/2000/svg"'), 'image/svg+xml').documentElement);
        root.querySelectorAll('*').forEach((el) => { for (const a of Array.from(el.attributes)) if (a.name.startsWith('data-paper')) el.removeAttribute(a.name); });
        for (const a of Array.from(root.attributes)) if (/^(width|height|data-paper|viewBox)/.test(a.name)) root.removeAttribute(a.name);
        return serializeLiveSvgNode(root, false, null, 0).replace(/>\s+</g, '><').replace(/\s+/g, ' ');
      };
      if (merged === null) { out.push([seed, 'no merge', stored]); continue; }
      if (!changes && merged !== stored) { out.push([seed, 'unchanged drawing rewritten', stored, merged]); continue; }
      if (meaning(merged) !== meaning(written)) { out.push([seed, 'meaning', stored, written, merged]); continue; }
      // Lines of elements no change touched stay as they were.
      const kept = merged.split('\n');
      for (const line of lines.slice(1, -1)) {
        const id = (/ id="([^"]+)"/.exec(line) || [])[1];
        const top = id && id.replace(/r$/, '');
        if (!id || touched.has(id) || touched.has(top) || !canvas.querySelector('#' + id)) continue;
        if (!kept.includes(line)) { out.push([seed, 'line lost: ' + line, stored, merged]); break; }
      }
    }
    return out;
  }, [Array.from({ length: 400 }, (_, i) => i + 1), seededRandom.toString()]);
  assert.deepEqual(failures.slice(0, 3), []);
});
