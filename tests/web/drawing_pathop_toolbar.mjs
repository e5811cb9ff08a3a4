// The path-operation toolbar of an open drawing edit, as the tests reach it:
// its buttons' keys in their order, the real button of a key, and a press of
// it with the real pointer. An idle toolbar lets the pointer through except
// on its handle, so a press comes in over the handle first. A drawing may
// hold an element with the toolbar's id, hence the class in the selector.
export const PATH_OP_KEYS = ['flipHorizontal', 'flipVertical', 'combine', 'divide', 'subtract', 'intersect', 'exclude',
  'cut', 'convertToOutline'];

export const pathOpBar = (page) => page.locator('.svg-toolbar#svg-pathop-toolbar');

export const pathOpButton = (page, key) => {
  const n = PATH_OP_KEYS.indexOf(key);
  if (n < 0) throw new Error('no path-operation button ' + key);
  return pathOpBar(page).locator('.svg-toolbar-content button').nth(n);
};

export async function pressPathOp(page, key) {
  const handle = await pathOpBar(page).locator('.svg-toolbar-drag-handle').boundingBox();
  const box = await pathOpButton(page, key).boundingBox({ timeout: 2000 });
  if (!handle || !box) throw new Error('the path-operation toolbar is not shown');
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 3 });
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

// Resolves once the button's operation, with its write-back, has finished.
export async function untilPathOpDone(page, key, timeout = 90000) {
  const button = await pathOpButton(page, key).elementHandle({ timeout: 2000 });
  await page.waitForFunction((b) => !b.hasAttribute('aria-busy'), button, { polling: 20, timeout });
  await button.dispose();
}
