// Shared steps of the flowchart toolbar and expanded view tests on the split
// application page with the real diagram library: load a document, enter a
// diagram's edit mode with a real click on its Edit button, click a toolbar
// button, read the diagram's state.
import { settle } from './harness.mjs';

export const codeWrapper = (n) => `.code-block-wrapper[data-code-index="${n}"]`;

export async function load(page, text, diagrams) {
  await page.evaluate(async (doc) => {
    if (window.MermaidExpandedManager && MermaidExpandedManager.isOpen()) MermaidExpandedManager.close();
    InlineCodeEditor.exitMermaidEdit();
    if (PreviewInlineEdit.isEditing) PreviewInlineEdit.cleanup();
    resetEditor(doc);
    await render(true);
  }, text);
  await settle(page, (n) => document.querySelectorAll('#preview .mermaid-diagram-wrapper svg').length === n
    && Array.from(document.querySelectorAll('#preview .mermaid-diagram-wrapper')).every((d) => d._interactionsScheduled), diagrams);
}

export async function enterEdit(page, n) {
  await page.locator('#preview ' + codeWrapper(n) + ' .code-edit-btn:not(.btn-expand-mermaid)').click();
  const ok = await settle(page, (i) => {
    const w = InlineCodeEditor.activeMermaidWrapper;
    return !!w && w.getAttribute('data-code-index') === String(i) && !!w.querySelector('#mermaid-edit-toolbar');
  }, n);
  if (!ok) throw new Error('the diagram did not enter edit mode with its toolbar');
}

// A real click on a toolbar button; resolves once the write has been rendered
// and the edit mode is back on the diagram that shows `expect`.
export async function clickTool(page, tool, expect) {
  await page.locator(`#mermaid-edit-toolbar button[data-tool="${tool}"]`).click();
  const ok = await settle(page, (word) => {
    const d = InlineCodeEditor._activeMermaidDiagram;
    return !!d && d.isConnected && d.classList.contains('mermaid-edit-mode') && d.querySelector('svg').textContent.includes(word)
      && !!d.querySelector('#mermaid-edit-toolbar') && !document.querySelector('#mermaid-edit-toolbar button.active');
  }, expect);
  if (!ok) throw new Error('the toolbar add of ' + tool + ' did not come back with ' + expect);
}

export const editorText = (page) => page.evaluate(() => getEditorText());
