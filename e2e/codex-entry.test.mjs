// The codex entry page: the name saved when another entry opens at once, aliases, hidden empty
// fields, the portrait, a new group with a dropdown, deleting a field, saving the layout as a
// template, and the gallery's image viewer.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { codexEntries, codexOnNewBook, newEntry } from './codex-steps.mjs';
import { booksFolder, sleep, waitFor } from './harness.mjs';

// Three 4 x 4 pictures: red, blue, green.
const PICTURES = {
  red: 'iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGM4oaEBRwzEcQDRQxGBSNLB6wAAAABJRU5ErkJggg==',
  blue: 'iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGNgYPiPhIjiAACOsw/xs6MvMwAAAABJRU5ErkJggg==',
  green: 'iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAD0lEQVR4nGNgWMCAQMRxAARDCgHeFFL0AAAAAElFTkSuQmCC',
};

function page(app) {
  const s = app.session;
  return {
    newEntry: (sectionName, item) => newEntry(app, sectionName, item),
    entry: async (id) => (await codexEntries(app)).find((e) => e.id === id),
    fieldsOf: async (id) => JSON.parse((await page(app).entry(id)).fields),
    // The page of the entry, once it shows.
    shown: (id) => app.query(`[data-entry-page="${id}"]`),
    async open(id) {
      await s.click(await app.query(`.codex-sidebar [data-entry-id="${id}"]`));
      await this.shown(id);
    },
    // An input of the page by its label.
    input: (label) => app.query(`.codex-entry-page [aria-label="${label}"]`),
    // Selects the text of the page's input matching `css`, for typing over it.
    async selectText(css) {
      await app.runOn(css, 'arguments[0].select()');
    },
  };
}

// Waits for a new entry to open and answers its id.
async function openedEntry(app, before) {
  return waitFor('the new entry', async () => {
    const id = await app.session.execute('return document.querySelector("[data-entry-page]")?.dataset.entryPage ?? null');
    return id && !before.includes(id) ? id : null;
  });
}

describe('the codex entry page', () => {
  const folder = booksFolder();

  it('saves the draft on leaving, adds aliases, hides empty fields and keeps a portrait', async () => {
    for (const [name, data] of Object.entries(PICTURES)) writeFileSync(join(folder, `${name}.png`), Buffer.from(data, 'base64'));
    const { app } = await codexOnNewBook(folder, 'Entries');
    const s = app.session;
    try {
      const p = page(app);

      // Two entries: one from the Character template, one blank.
      await p.newEntry('Characters', 'Character');
      const hero = await openedEntry(app, []);
      assert.equal((await p.entry(hero)).template_id, 'builtin_character_template');
      await p.newEntry('Characters', 'Blank');
      const other = await openedEntry(app, [hero]);

      // A new name typed, then another entry opened at once: the name is stored.
      await p.open(hero);
      const name = await p.input('Name');
      await p.selectText('.codex-name-input');
      await s.sendKeys(name, 'Mara Holt');
      await p.open(other);
      await waitFor('the name stored', async () => (await p.entry(hero)).name === 'Mara Holt');

      // Aliases: a comma adds one, the same one twice is added once.
      await p.open(hero);
      const alias = await p.input('Add a nickname or title…');
      await s.sendKeys(alias, 'Mar,Mar,');
      await waitFor('one chip', async () => (await app.texts('.codex-alias-chip')).length === 1);
      assert.equal(await s.execute('return document.querySelector(".codex-alias-input").value'), '');
      await waitFor('the alias stored', async () => (await p.entry(hero)).aliases === '["Mar"]');

      // One filled field: opened again, the other nine hide behind a button.
      const first = await app.query('.codex-entry-page .codex-fact-row input.codex-fact-input');
      await s.sendKeys(first, 'Tall');
      await p.open(other);
      await p.open(hero);
      const show = await app.button('Show 9 empty fields');
      await app.screenshot('codex-entry-hidden-fields');
      await s.click(show);
      await waitFor('every field shown', async () => (await app.texts('.codex-entry-page .codex-fact-row, .codex-entry-page .codex-long-field')).length === 10);

      // The portrait: added from a file, shown, stored in the book's pictures, removed again.
      await s.click(await app.button('Add portrait'));
      await app.answerFileDialog(join(folder, 'red.png'), { open: true });
      await app.query('.codex-portrait img');
      const portrait = await waitFor('the portrait stored', async () => (await p.entry(hero)).portrait_path);
      assert.match(portrait, /^[0-9a-f]{64}\.png$/);
      assert.equal(await s.execute('return document.querySelector(".codex-portrait img").naturalWidth'), 4);
      await app.screenshot('codex-entry-portrait');
      await s.click(await app.button('Remove portrait'));
      await waitFor('the portrait removed', async () => (await p.entry(hero)).portrait_path === null);
      await app.button('Add portrait');

      // Two gallery pictures; the viewer steps round them with the arrow keys and closes on Escape.
      for (const picture of ['blue', 'green']) {
        const before = (await app.texts('.codex-thumb')).length;
        await s.click(await app.button('Add image'));
        await app.answerFileDialog(join(folder, `${picture}.png`), { open: true });
        await waitFor('the picture in the gallery', async () => (await app.texts('.codex-thumb')).length === before + 1);
      }
      const media = await waitFor('the gallery stored', async () => {
        const list = JSON.parse((await p.fieldsOf(hero)).media ?? '[]');
        return list.length === 2 && list;
      });
      await s.click(await app.query('.codex-thumb-open'));
      const shownPicture = () => s.execute('return document.querySelector(".codex-viewer img")?.dataset.picture ?? null');
      await waitFor('the first picture', async () => (await shownPicture()) === media[0]);
      assert.equal(await app.text('.codex-viewer-place'), '1 / 2');
      await s.pressKeys(['\uE014']);
      await waitFor('the second picture', async () => (await shownPicture()) === media[1]);
      await s.pressKeys(['\uE014']);
      await waitFor('round to the first', async () => (await shownPicture()) === media[0]);
      await s.pressKeys(['\uE012']);
      await waitFor('back to the last', async () => (await shownPicture()) === media[1]);
      await s.pressKeys(['\uE00C']);
      await waitFor('the viewer closed', () => s.execute('return document.querySelector(".codex-viewer") === null'));
    } finally {
      await app.close();
    }
  });

  it('adds a group with a dropdown, drops a deleted field and saves the layout as a template', async () => {
    const { app } = await codexOnNewBook(folder, 'Layouts');
    const s = app.session;
    try {
      const p = page(app);
      await p.newEntry('Custom / Lore', 'Blank');
      const id = await openedEntry(app, []);

      // "Add fields": the group "Powers" with a dropdown of two options.
      const addGroup = async (group, field, type, options = []) => {
        await s.click(await app.button('Add fields'));
        await s.sendKeys(await app.query('.codex-modal input[placeholder="e.g. Physical Traits"]'), group);
        await s.sendKeys(await app.query('.codex-modal .codex-field-name'), field);
        await app.clickText('.codex-modal [role=radio]', type);
        for (const option of options) await s.sendKeys(await app.query('.codex-modal [aria-label="Add option, press Enter…"]'), `${option}\uE007`);
        await s.click(await app.button('Add'));
        return waitFor(`the section ${group}`, async () => (await app.call('get_codex_entry_sections')).ok.find((x) => x.entry_id === id && x.title === group));
      };
      const addToSection = async (sectionId, field) => {
        await s.click(await app.element(`return document.querySelector('[data-entry-section="${sectionId}"] [aria-label="Add another field to this section"]')`));
        await s.sendKeys(await app.query('.codex-modal .codex-field-name'), field);
        await s.click(await app.button('Add field'));
        await waitFor(`the field ${field}`, async () => (await app.call('get_codex_entry_fields')).ok.some((f) => f.section_id === sectionId && f.label === field));
      };
      const powers = await addGroup('Powers', 'Element', 'Dropdown', ['Fire', 'Water']);
      const element = (await app.call('get_codex_entry_fields')).ok.find((f) => f.section_id === powers.id);
      assert.equal(element.field_type, 'dropdown');
      assert.equal(element.options, '["Fire","Water"]');
      await app.query(`.codex-fact-group[data-entry-section="${powers.id}"] select`);
      await addToSection(powers.id, 'Range');

      const looks = await addGroup('Looks', 'Hair', 'Text');
      await addToSection(looks.id, 'Eyes');
      await app.screenshot('codex-entry-groups');

      // Deleting "Range", then editing another value: the save has no key for "Range".
      const fields = (await app.call('get_codex_entry_fields')).ok;
      const range = fields.find((f) => f.label === 'Range');
      const hair = fields.find((f) => f.label === 'Hair');
      await s.click(await app.element(`return document.querySelector('[data-entry-section="${powers.id}"] .codex-section-tools button')`));
      await app.query('.codex-edit-field');
      await s.click(await app.element("return [...document.querySelectorAll('.codex-edit-field')].find((f) => f.querySelector('input').value === 'Range').querySelector('.danger')"));
      await waitFor('Range gone', async () => !(await app.call('get_codex_entry_fields')).ok.some((f) => f.id === range.id));
      await s.click(await app.button('Done'));
      await s.sendKeys(await app.query(`[data-field-id="${hair.id}"] .codex-fact-input`), 'Silver');
      const saved = await waitFor('the value saved', async () => {
        const values = await p.fieldsOf(id);
        return values[hair.id] === 'Silver' && values;
      });
      assert.equal(range.id in saved, false);

      // "Range" gone, the two sections hold two fields again: "Save as Template" numbers them 0 to 3.
      await addToSection(powers.id, 'Source');
      await s.click(await app.button('Save as Template'));
      await s.sendKeys(await app.query('.codex-modal input'), 'Mage\uE007');
      const template = await waitFor('the template', async () => (await app.call('get_codex_templates')).ok.find((t) => t.name === 'Mage'));
      const templateFields = await waitFor('four template fields', async () => {
        const list = (await app.call('get_codex_template_fields')).ok.filter((f) => f.template_id === template.id);
        return list.length === 4 && list;
      });
      assert.deepEqual(templateFields.map((f) => [f.label, f.position]).sort((a, b) => a[1] - b[1]), [
        ['Element', 0],
        ['Source', 1],
        ['Hair', 2],
        ['Eyes', 3],
      ]);
      assert.equal((await p.entry(id)).template_id, null);
      await sleep(100);
    } finally {
      await app.close();
    }
  });
});
