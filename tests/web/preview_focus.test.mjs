// The preview's block focus and selection on the application page: keyboard
// movement and range selection, pointer focus, Ctrl and Shift presses, drag
// selection, the refocus after every render, the editor cursor follow and its
// echo lock, the document keys that must leave fields alone, and the task chain.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle, untilStarted, onPausedClock } from './harness.mjs';
import { openAppPage, hasEditorBundle } from './workspace_page.mjs';

const skip = hasEditorBundle() ? false : 'editor bundle or editor_core.js not built';
let b, page, context, errors;
before(async () => {
  if (skip) return;
  b = await startBrowser();
  // Wide enough for the preview (its width setting plus margins) to fit its
  // pane: a drag along a block's edge must not scroll the pane sideways.
  ({ page, context, errors } = await openAppPage(b, { viewport: { width: 1900, height: 800 } }));
  await untilStarted(page);
  await page.evaluate(() => {
    // Stand-ins for the block operations of other files, counting their calls.
    window.__calls = [];
    const spy = (name) => (...args) => { window.__calls.push([name, ...args.map((a) => (a && a.tagName) || a)]); };
    const pie = PreviewInlineEdit;
    for (const name of ['deleteBlock', '_handleHeadingLevelChange', '_handleListIndentChange']) pie[name] = spy(name);
    // Opening a block is the in-place editor's own business: here only the call is watched.
    pie.startEditing = spy('startEditing');
  });
});
after(async () => { await context?.close(); await b?.close(); });

// Shows `text` in editor and preview with nothing focused.
async function show(text) {
  await page.evaluate(async (t) => {
    PreviewInlineEdit.clearSelection();
    PreviewInlineEdit.restoreFocusLine = null;
    setEditorText(t);
    await render(true);
    PreviewInlineEdit.clearSelection();
    window.__calls = [];
  }, text);
  // An earlier test's cursor sync may still hold its echo lock.
  await settle(page, () => !window._previewFocusingSuppressed);
}

const focus = () => page.evaluate(() => {
  const pie = PreviewInlineEdit;
  const el = pie.focusedElement;
  return {
    tag: el ? el.tagName : null, line: pie.focusedLineIndex, connected: !!el && el.isConnected,
    framed: !!el && el.classList.contains('preview-focused'), selected: pie.selectedElements.size,
    text: el ? el.textContent.trim() : null,
  };
});

const block = (line) => `#preview [data-line="${line}"]`;
const PARAS = '# Title\n\npara 3\n\npara 5\n\npara 7\n\npara 9\n';

test('Shift+ArrowDown three times selects four blocks; Shift+ArrowUp shrinks the range again', { skip }, async () => {
  await show(PARAS);
  await page.click(block(1));
  assert.deepEqual((await focus()).line, 1);
  for (let i = 0; i < 3; i++) await page.keyboard.press('Shift+ArrowDown');
  assert.deepEqual(await focus(), { tag: 'P', line: 7, connected: true, framed: true, selected: 4, text: 'para 7' });
  await page.keyboard.press('Shift+ArrowUp');
  const now = await focus();
  assert.equal(now.line, 5);
  assert.equal(now.selected, 3, 'the anchor stays on the first block');
  await page.keyboard.press('ArrowDown');
  assert.deepEqual([(await focus()).line, (await focus()).selected], [7, 1]);
  await page.keyboard.press('Escape');
  assert.equal((await focus()).tag, null);
});

test('focus-mode keys: Enter and F2 open the block, Tab walks the headings, arrows reach levels and indents', { skip }, async () => {
  await show('# One\n\ntext 3\n\n## Two\n\n- item 7\n');
  const cases = [
    // [line clicked, key, focused line after, calls]
    [3, 'Enter', 3, [['startEditing', 'P', null, true]]],
    [3, 'F2', 3, [['startEditing', 'P', null, true]]],
    [1, 'Tab', 5, []],
    [5, 'Shift+Tab', 1, []],
    [1, 'ArrowRight', 1, [['_handleHeadingLevelChange', 1]]],
    [7, 'ArrowLeft', 7, [['_handleListIndentChange', -1]]],
  ];
  for (const [line, key, want, calls] of cases) {
    await page.click(block(line));
    await page.evaluate(() => { window.__calls = []; });
    await page.keyboard.press(key);
    assert.deepEqual([(await focus()).line, await page.evaluate(() => window.__calls)], [want, calls], key);
  }
});

test('a loose list steps from item to item, and folded or closed blocks are skipped', { skip }, async () => {
  await show('- one\n\n- two\n\n- three\n\nafter\n');
  await page.click(block(1) + ' p');
  const seen = [await focus()];
  for (let i = 0; i < 3; i++) { await page.keyboard.press('ArrowDown'); seen.push(await focus()); }
  assert.deepEqual(seen.map((f) => [f.tag, f.line]), [['LI', 1], ['LI', 3], ['LI', 5], ['P', 7]]);

  await show('para 1\n\n```\ncode\n```\n\n## Folded\n\npara 9\n\n# Next\n\npara 13\n');
  await page.evaluate(() => {
    document.querySelector('#preview details.foldable-element-container').open = false;
    // A folded heading as the heading folds leave it (they hide its section again after every render).
    const heading = document.querySelector('#preview [data-line="7"]');
    heading.classList.add('collapsed');
    Features.call('hideContent', heading);
  });
  await page.click(block(1));
  await page.keyboard.press('ArrowDown');
  assert.equal((await focus()).line, 7, 'the closed code block is passed over');
  await page.keyboard.press('ArrowDown');
  assert.equal((await focus()).line, 11, 'the paragraph of the folded section is passed over');
  await page.keyboard.press('Control+a');
  const all = await page.evaluate(() => Array.from(PreviewInlineEdit.selectedElements, (el) => el.dataset.line || 'tail'));
  assert.deepEqual(all, ['1', '7', '11', '13', 'tail']);
});

test('an empty document focuses the tail block; a one-shot line past the end gets a temporary empty line', { skip }, async () => {
  await show('para 1\n');
  const tail = await page.evaluate(async () => {
    setEditorText('');
    await render(true);
    return PreviewInlineEdit.focusedElement?.classList.contains('dummy-tail-block');
  });
  assert.equal(tail, true);

  await show('para 1\n\npara 3\n');
  const made = await page.evaluate(async () => {
    PreviewInlineEdit.restoreFocusLine = 3; // as an operation that removed the last block leaves it
    setEditorText('para 1\n');
    await render(true);
    const el = PreviewInlineEdit.focusedElement;
    return { cls: el.className, line: el.dataset.line, prev: el.previousElementSibling.dataset.line,
      oneShot: PreviewInlineEdit.restoreFocusLine };
  });
  assert.deepEqual(made, { cls: 'dummy-empty-line preview-focused', line: '3', prev: '1', oneShot: null });
});

test('Backspace typed into a side-panel field leaves the focused preview block alone', { skip }, async () => {
  await show(PARAS);
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.id = 'side-field';
    input.value = 'abc';
    document.getElementById('outline-panel').appendChild(input);
    document.getElementById('outline-panel').style.display = 'block';
  });
  await page.click(block(3));
  await page.focus('#side-field');
  await page.keyboard.press('End');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Delete');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('side-field').value, window.__calls]), ['ab', []]);
  await page.evaluate(() => document.getElementById('side-field').blur());
  await page.keyboard.press('Backspace');
  assert.deepEqual(await page.evaluate(() => window.__calls), [['deleteBlock']]);
  await page.evaluate(() => document.getElementById('side-field').remove());
});

test('presses focus, toggle and widen; a drag selects the blocks it passes; a second press opens the block', { skip }, async () => {
  await show(PARAS);
  await page.click(block(3));
  assert.equal((await page.evaluate(() => editorInstance.state.selection.main.head)),
    await page.evaluate(() => editorInstance.state.doc.line(3).from), 'the editor cursor moved to the block line');
  await page.click(block(7), { modifiers: ['Control'] });
  const lines = () => page.evaluate(() => Array.from(PreviewInlineEdit.selectedElements, (el) => el.dataset.line).sort());
  assert.deepEqual(await lines(), ['3', '7']);
  await page.click(block(3), { modifiers: ['Control'] });
  assert.deepEqual(await lines(), ['7']);
  await page.click(block(9), { modifiers: ['Shift'] });
  assert.deepEqual(await lines(), ['7', '9']);

  const box = async (line) => page.locator(block(line)).boundingBox();
  const from = await box(1);
  const to = await box(5);
  await page.mouse.move(from.x + 5, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(to.x + 5, to.y + to.height / 2, { steps: 4 });
  await page.mouse.up();
  assert.deepEqual(await lines(), ['1', '3', '5']);
  assert.equal(await page.evaluate(() => PreviewInlineEdit.isDragSelecting), false);

  await page.click(block(5));
  await page.click(block(5));
  const calls = await page.evaluate(() => window.__calls.map(([name, el, point, all]) => [name, el, typeof point?.x, all]));
  assert.deepEqual(calls, [['startEditing', 'P', 'number', false]], 'only the press on the focused block opens it');
});

test('the focus survives a fast-path render and a forced full render on the same source line', { skip }, async () => {
  await show(PARAS);
  await page.click(block(5));
  await page.evaluate(() => {
    // A new node for the same line: the refocus must find it by its line.
    for (const el of document.querySelectorAll('#preview p')) el.__old = true;
  });
  const fast = await page.evaluate(async () => {
    const original = Render.tryFastPath;
    let taken = null;
    Render.tryFastPath = async (...args) => (taken = await original(...args));
    try {
      DOM.editor.replaceLines(5, 5, 'para 5 changed');
      await render();
    } finally {
      Render.tryFastPath = original;
    }
    return taken;
  });
  assert.ok(fast, 'the change took the fast path');
  await settle(page, () => PreviewInlineEdit.focusedElement?.isConnected && !PreviewInlineEdit.focusedElement.__old);
  assert.deepEqual(await focus(), { tag: 'P', line: 5, connected: true, framed: true, selected: 1, text: 'para 5 changed' });
  await page.evaluate(async () => { await render(true); });
  await settle(page, () => PreviewInlineEdit.focusedElement?.isConnected);
  const after = await focus();
  assert.deepEqual([after.line, after.connected, after.framed], [5, true, true]);
});

test('the editor cursor moves the preview focus without syncing back, under a 200 ms lock', { skip }, async () => {
  await show(PARAS);
  await onPausedClock(page, async () => {
    await page.click(block(3));
    await page.click(block(7), { modifiers: ['Shift'] });
    // The press put the editor cursor on line 3; the lock holds the cursor follow back.
    assert.equal(await page.evaluate(() => window._previewFocusingSuppressed), true);
    await page.clock.runFor(150);
    assert.equal((await focus()).selected, 3, 'the cursor follow did not collapse the range');
    await page.clock.runFor(100);
    assert.equal(await page.evaluate(() => window._previewFocusingSuppressed), false);

    await page.evaluate(() => {
      const view = editorInstance;
      view.dispatch({ selection: { anchor: view.state.doc.line(9).from + 2 } });
    });
    await page.clock.runFor(120);
    const f = await focus();
    assert.deepEqual([f.line, f.selected], [9, 1]);
    assert.equal(await page.evaluate(() => editorInstance.state.selection.main.head),
      await page.evaluate(() => editorInstance.state.doc.line(9).from + 2), 'the editor cursor stayed where it was put');
    await page.clock.runFor(300);
  });

  // A cursor inside a code block frames the block itself, from which the keys go on.
  await show('para 1\n\n```\ncode\n```\n\npara 7\n');
  await onPausedClock(page, async () => {
    await page.evaluate(() => editorInstance.dispatch({ selection: { anchor: editorInstance.state.doc.line(4).from } }));
    await page.clock.runFor(120);
    assert.equal(await page.evaluate(() => PreviewInlineEdit.focusedElement?.className), 'code-block-wrapper preview-focused');
    await page.clock.runFor(300);
  });
  await page.keyboard.press('ArrowDown');
  assert.equal((await focus()).line, 7);
});

test('the cursor follow leaves the framed block alone while the cursor stays in it, and moves the frame when it leaves', { skip }, async () => {
  await show('para 1\nstill para 1\n\n- item 4\n- item 5\n\npara 7\n');
  await onPausedClock(page, async () => {
    const moveTo = (line, column) => page.evaluate(([l, c]) => {
      editorInstance.dispatch({ selection: { anchor: editorInstance.state.doc.line(l).from + c } });
    }, [line, column]);
    // Class changes in the preview while the cursor moves: refocusing would remove and add the frame.
    await page.evaluate(() => {
      window.__classChanges = 0;
      window.__classWatch = new MutationObserver((records) => { window.__classChanges += records.length; });
      window.__classWatch.observe(DOM.preview, { attributes: true, attributeFilter: ['class'], subtree: true });
    });
    const changesAfter = async (moves) => {
      await page.evaluate(() => { window.__classWatch.takeRecords(); window.__classChanges = 0; });
      for (const [line, column] of moves) { await moveTo(line, column); await page.clock.runFor(120); }
      await page.clock.runFor(300);
      return page.evaluate(() => window.__classChanges + window.__classWatch.takeRecords().length);
    };
    const cases = [
      // [first position, moves inside the same block, the block's first line]
      [[1, 0], [[1, 3], [2, 5], [2, 0]], 1],
      [[4, 2], [[4, 4], [4, 6]], 4],
    ];
    for (const [first, moves, line] of cases) {
      await moveTo(...first);
      await page.clock.runFor(420);
      assert.equal((await focus()).line, line);
      assert.equal(await changesAfter(moves), 0, `cursor moves inside the block at line ${line} changed no class`);
      const f = await focus();
      assert.deepEqual([f.line, f.framed, f.selected], [line, true, 1]);
    }
    assert.ok(await changesAfter([[7, 1]]) > 0, 'leaving the block moved the frame');
    assert.equal((await focus()).line, 7);
    await page.evaluate(() => window.__classWatch.disconnect());
  });
});

test('enqueueTask runs tasks one after another and goes on after a failure; isInlineEditing asks every editor', { skip }, async () => {
  const result = await page.evaluate(async () => {
    const log = [];
    const pie = PreviewInlineEdit;
    pie.enqueueTask(async () => { log.push('1 start'); await new Promise((r) => setTimeout(r, 30)); log.push('1 end'); });
    pie.enqueueTask(async () => { log.push('2'); throw new Error('boom'); });
    const tail = pie.enqueueTask(() => { log.push('3'); });
    await tail;
    const probes = [];
    const probe = () => probes.push(isInlineEditing());
    probe();
    window.InlineCodeEditor = { activeEditorView: {} }; probe(); delete window.InlineCodeEditor;
    window.currentEditingSVG = { isInlineEditing: true }; probe(); window.currentEditingSVG = null;
    window.SvgTextEditor = { activeEditor: document.createElement('div') }; probe(); delete window.SvgTextEditor;
    pie.isEditing = true; probe(); pie.isEditing = false;
    probe();
    return { log, probes };
  });
  assert.deepEqual(result.log, ['1 start', '1 end', '2', '3']);
  assert.deepEqual(result.probes, [false, true, true, true, true, false]);
  assert.ok(errors.some((e) => e.includes('[PreviewInlineEdit] Task failed:')), 'the failure is logged');
  const others = errors.filter((e) => !e.includes('[PreviewInlineEdit] Task failed:') && !e.includes('boom'));
  assert.deepEqual(others, []);
});

test('a double click on a cell of the focused table edits that cell; a table editor without activeTable has no table mode open', { skip }, async () => {
  await show('para 1\n\n| a | b |\n|---|---|\n| 1 | 2 |\n');
  const edits = await page.evaluate(() => {
    window.__cells = [];
    // Like the real one, the edit drops the copy button the pointer brought into the cell.
    window.TableEditor = { startCellEdit: (cell) => {
      cell.querySelectorAll('.table-cell-copy-btn').forEach((b) => b.remove());
      window.__cells.push(cell.textContent.trim());
    } };
    return window.__cells;
  });
  assert.deepEqual(edits, []);
  const cell = page.locator('#preview table td', { hasText: '2' });
  await cell.dblclick();
  assert.equal(await page.evaluate(() => PreviewInlineEdit.focusedElement?.tagName), 'TABLE');
  await page.evaluate(() => { window.TableEditor.activeTable = document.querySelector('#preview table'); });
  await cell.dblclick();
  assert.deepEqual(await page.evaluate(() => window.__cells), ['2'], 'edited once: not while a whole-table mode is open');

  // A cell the table editor asked for comes back after the render, in the table of the same line.
  await page.evaluate(async () => {
    window.__cells = [];
    window.TableEditor = { pendingFocusCellIndex: { rowIndex: 1, colIndex: 0 },
      focusCell: (cell) => window.__cells.push('focus ' + cell.textContent.trim()) };
    await render(true);
  });
  await settle(page, () => window.__cells.length > 0);
  const restored = await page.evaluate(() => [window.__cells, TableEditor.pendingFocusCellIndex]);
  await page.evaluate(() => { delete window.TableEditor; });
  assert.deepEqual(restored, [['focus 1'], null]);
});
