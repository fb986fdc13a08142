// The codex template manager: a new template with its "Category" dropdown, a field added and
// applied with "Update" reaching an entry made from the template, the question before removing a
// field that entries hold, and the question before unapplied edits are lost.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { codexEntries, codexOnNewBook, newEntry } from './codex-steps.mjs';
import { booksFolder, waitFor } from './harness.mjs';

describe('the codex template manager', () => {
  const folder = booksFolder();

  it('creates a template, carries an added field into its entries and asks before edits are lost', async () => {
    const { app } = await codexOnNewBook(folder, 'Templates');
    const s = app.session;
    const status = () => app.text('.codex-template-status');
    try {
      // "Faction": one untitled section holding a "Category" dropdown, up to date.
      await s.click(await app.button('Manage Templates'));
      await s.sendKeys(await app.query('.codex-templates [aria-label="New template name…"]'), 'Faction\uE007');
      await waitFor('the Faction draft', async () => (await app.text('.codex-templates h2')) === 'Faction');
      const faction = (await app.call('get_codex_templates')).ok.find((t) => t.name === 'Faction');
      assert.deepEqual(await s.execute('return [...document.querySelectorAll(".codex-template-section .codex-section-title")].map((i) => i.value)'), ['']);
      assert.deepEqual(await s.execute('return [...document.querySelectorAll(".codex-template-field-row > input")].map((i) => i.value)'), ['Category']);
      assert.equal(await app.text('.codex-template-field [role=radio][aria-checked=true]'), 'Dropdown');
      assert.equal(await status(), 'Up to date');
      await s.click(await app.button('Close'));

      // An entry made from "Faction" before the template changes.
      await newEntry(app, 'Custom / Lore', 'Faction');
      const entry = await waitFor('the entry from Faction', async () => (await codexEntries(app)).find((e) => e.template_id === faction.id));

      // "Leader" added and applied.
      await s.click(await app.button('Manage Templates'));
      await s.click(await app.byText('.codex-template-name', 'Faction'));
      await s.click(await app.button('Add field'));
      const label = await app.element("return [...document.querySelectorAll('.codex-template-field-row > input')].find((i) => i.value === 'New Field')");
      await waitFor('the new label selected', () => s.execute('return document.activeElement?.value === "New Field"'));
      await s.sendKeys(label, 'Leader\uE007');
      await waitFor('unsaved changes', async () => (await status()) === 'Unsaved changes');
      await s.click(await app.button('Update'));
      await waitFor('updated', async () => (await status()) === 'Updated. Every entry using this template now reflects it');
      const sections = (await app.call('get_codex_entry_sections')).ok.filter((x) => x.entry_id === entry.id).map((x) => x.id);
      const leader = (await app.call('get_codex_entry_fields')).ok.find((f) => sections.includes(f.section_id) && f.label === 'Leader');
      assert.ok(leader, 'the entry has the field "Leader"');
      await app.screenshot('codex-templates');

      // Removing "Leader", which the entry holds, asks first.
      await s.click(await app.element("return [...document.querySelectorAll('.codex-template-field')].find((f) => f.querySelector('input').value === 'Leader').querySelector('.danger')"));
      await app.query('[role=alertdialog]');
      assert.equal(await app.text('[role=alertdialog] h2'), "Delete 'Leader'?");
      assert.equal(
        await app.text('[role=alertdialog] p'),
        '1 entry already using this template has data in this field. Clicking Update after this will delete that data too, and this cannot be undone.',
      );
      await s.click(await app.element("return [...document.querySelectorAll('[role=alertdialog] button')].find((b) => b.textContent === 'Cancel')"));

      // With an unapplied edit, choosing another template asks first.
      await s.click(await app.button('Add section'));
      await waitFor('unsaved changes', async () => (await status()) === 'Unsaved changes');
      await s.click(await app.byText('.codex-template-name', 'Character'));
      await waitFor('the question', async () => (await app.text('[role=alertdialog] h2')) === 'Discard unsaved changes?');
      await s.click(await app.element("return [...document.querySelectorAll('[role=alertdialog] button')].find((b) => b.textContent === 'Discard')"));
      await waitFor('the Character draft', async () => (await app.text('.codex-templates h2')) === 'Character');
      await s.click(await app.button('Close'));

      // The entry's page, opened again, shows the field.
      await s.click(await app.button('Codex: all entries'));
      await s.click(await app.query(`.codex-sidebar [data-entry-id="${entry.id}"]`));
      await waitFor('"Leader" on the entry page', async () =>
        (await s.execute('return [...document.querySelectorAll(".codex-entry-page .codex-field-label-input")].map((i) => i.value)')).includes('Leader'),
      );
    } finally {
      await app.close();
    }
  });
});
