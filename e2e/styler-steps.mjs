// The steps the styler's end-to-end tests share: opening it, pressing its buttons, and the design
// the back end holds.

export const storedStyle = async (app) => (await app.call('get_project_style')).ok;

export const toggleStyles = (app) => app.session.execute("window.__tavlenEvent('menu:toggle-styles')");

export async function openStyler(app) {
  await toggleStyles(app);
  await app.query('.styler[data-ready="true"]');
}

// Clicks the button labelled `label` inside the element matching `within`.
export async function press(app, label, within = '.styler') {
  const button = await app.element(
    `return [...(document.querySelector(arguments[0])?.querySelectorAll('button') ?? [])].find((b) => !b.disabled && b.textContent.trim() === arguments[1])`,
    within,
    label,
  );
  await app.session.click(button);
}
