// What the table tests on the application page share: a document loaded with
// no table edit or selection left over and a forced render, the editor's text,
// and a cell opened for editing with the caret at its end. `pageOf()` gives the
// open page (known only once the file's before hook has run).
import { settle } from './harness.mjs';

export function tablePage(pageOf) {
  async function load(text) {
    await pageOf().evaluate(async (doc) => {
      if (TableEditor.editingCellElement) TableEditor.cancelCellEdit();
      TableEditor.clearSelection();
      resetEditor(doc);
      await render(true);
      document.getElementById('toast').textContent = '';
    }, text);
  }

  const source = () => pageOf().evaluate(() => getEditorText());

  // Opens cell (row, col) of table number `table` for editing, caret at its end.
  async function openCell(row, col, table = 0) {
    const page = pageOf();
    await page.evaluate(({ row, col, table }) => {
      const el = document.querySelectorAll('#preview table')[table];
      PreviewInlineEdit.startFocus(el, true, false);
      TableEditor.startCellEdit(el.rows[row].cells[col], null, null);
    }, { row, col, table });
    await settle(page, ({ row, col, table }) => {
      const el = document.querySelectorAll('#preview table')[table];
      return document.activeElement === el.rows[row].cells[col];
    }, { row, col, table });
  }

  return { load, source, openCell };
}
