// What is typed in the timeline is kept when the author goes to another view: an event's notes and
// title, a new event's title and the axis unit in the settings, each left at once by a toolbar
// button or the View menu (the focus still in the field); and an event's notes when its inspector
// is closed. The stored values are read through the back end, and the event's form shows the saved
// notes again when the author comes back.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { booksFolder, createBook, runTool, startApp, waitFor } from './harness.mjs';
import { event, openTimeline } from './timeline-steps.mjs';

// End, then Backspace enough times to empty a short field, then the text.
const RETYPE = (text) => '\uE010' + '\uE003'.repeat(20) + text;
const notes = '.timeline-event-editor .sc-field';

describe('the timeline when the author goes to another view', () => {
  const folder = booksFolder();

  it('keeps what was typed in its forms', async () => {
    const book = createBook(folder, 'Leaving');
    const [opened, plotline] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_timeline_plotline', args: { name: 'Main', color: '#5a8c6e', codexEntryId: null } },
    ]);
    assert.ok(opened.ok && plotline.ok, JSON.stringify([opened, plotline]));
    const [, gates, siege] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      event('The gates close', 0, { description: 'Rain.', plotlineId: plotline.ok.id }),
      event('The siege', 5, { plotlineId: plotline.ok.id }),
    ]).map((a) => a.ok);

    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    const stored = async (id) => (await app.call('get_timeline_events')).ok.find((e) => e.id === id);
    const openEvent = async (e) => {
      await s.click(await app.query(`.timeline-board [data-event-id="${e.id}"]`));
      await waitFor(`the form of ${e.title}`, async () => (await s.execute('return document.querySelector(".timeline-editor-title")?.value')) === e.title);
    };
    const typeNotes = async (text) => {
      await s.click(await app.query(notes));
      await app.pressKeysInWindow('ctrl+End');
      await app.typeInWindow(text);
      await waitFor('the notes typed', async () => (await app.text(notes))?.endsWith(text));
    };
    const viewMenu = (downs) => () => app.chooseFromMenuBar('View', ...Array(downs).fill('Down'), 'Return');

    const CASES = [
      {
        what: "an event's notes, left by the Outliner button",
        type: async () => {
          await openEvent(gates);
          await typeNotes(' Then wind.');
        },
        leave: () => app.clickOn('.toolbar-outliner'),
        kept: async () => (await stored(gates.id)).description === 'Rain. Then wind.',
      },
      {
        what: "an event's title, left by the View menu's Codex",
        type: async () => {
          await openEvent(gates);
          await s.sendKeys(await app.query('.timeline-editor-title'), RETYPE('The gates open'));
        },
        leave: viewMenu(2),
        kept: async () => (await stored(gates.id)).title === 'The gates open',
      },
      {
        what: "a new event's title, left by the Writing Stats button",
        type: async () => {
          await s.click(await app.button('Add event'));
          await s.sendKeys(await app.query('.timeline-editor-title'), 'The thaw');
        },
        leave: () => app.clickOn('.toolbar-stats'),
        kept: async () => (await app.call('get_timeline_events')).ok.some((e) => e.title === 'The thaw'),
      },
      {
        what: 'the unit in the settings, left by the View menu’s Outliner',
        type: async () => {
          await s.click(await app.button('Timeline settings'));
          await s.click(await app.element(`return [...document.querySelectorAll('.timeline-settings-nav button')].find((b) => b.textContent === 'Unit')`));
          await s.sendKeys(await app.query('.timeline-settings input[aria-label="Unit"]'), RETYPE('Week'));
        },
        leave: viewMenu(1),
        kept: async () => (await app.call('get_timeline_unit_label')).ok === 'Week',
      },
      {
        what: "an event's notes, its inspector closed",
        type: async () => {
          await openEvent(siege);
          await typeNotes('Smoke.');
        },
        leave: async () => s.click(await app.button('Close inspector')),
        gone: '.timeline-event-editor',
        kept: async () => (await stored(siege.id)).description === 'Smoke.',
      },
    ];

    try {
      await app.row(book.draftId);
      for (const { what, type, leave, gone = '.timeline-view', kept } of CASES) {
        if (!(await s.execute('return !!document.querySelector(".timeline-view")'))) await openTimeline(app);
        await type();
        await leave();
        await waitFor(`${gone} gone (${what})`, async () => (await s.execute('return !document.querySelector(arguments[0])', [gone])) === true);
        await waitFor(`${what} stored`, kept);
      }

      // Gone to the Outliner and back, the event's form shows its notes as saved.
      await app.clickOn('.toolbar-outliner');
      await openTimeline(app);
      await openEvent({ ...gates, title: 'The gates open' });
      await waitFor('the saved notes in the form', async () => (await app.text(notes)) === 'Rain. Then wind.');
    } finally {
      await app.close();
    }
  });
});
