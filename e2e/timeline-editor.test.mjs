// The timeline's event editor in the inspector, "On the timeline" in a document's Synopsis tab,
// and the story-order grid: creating and saving events, linked chapters and their names, real
// dates, the elapsed hint, pulling characters, following the board, moving cards between chapters
// and deleting after the question.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { booksFolder, createBook, docJson, runTool, startApp, waitFor } from './harness.mjs';
import { event, openTimeline } from './timeline-steps.mjs';

const ENTER = '\uE007';

const chapter = (parentId, name, position, more = {}) => ({ cmd: 'create_document', args: { parentId, name, docType: 'chapter', position, ...more } });

const events = async (app) => (await app.call('get_timeline_events')).ok;
const eventNamed = async (app, title) => (await events(app)).find((e) => e.title === title);
const heading = (app) => app.text('.timeline-event-editor h3');
// A field's value; a date field's is the date its calendar holds.
const fieldValue = (app, label) =>
  app.session.execute(
    `const field = document.querySelector('.timeline-event-editor [aria-label="' + arguments[0] + '"]');
     return (field?.matches('[role=group]') ? field.querySelector('input[type=date]') : field)?.value ?? null;`,
    [label],
  );

// Replaces a short field's text, as typing it would: End, then Backspace, then the text.
async function retype(app, label, text) {
  const field = await app.query(`.timeline-event-editor input[aria-label="${label}"]`);
  await app.session.sendKeys(field, '\uE010' + '\uE003'.repeat(6) + text);
}

// Sets a date field as its calendar would.
function chooseDate(app, label, iso) {
  return app.session.execute(
    `const input = document.querySelector('.timeline-event-editor [aria-label="' + arguments[0] + '"] input[type=date]');
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[1]);
     input.dispatchEvent(new Event('input', { bubbles: true }));`,
    [label, iso],
  );
}

function seed(book, commands) {
  const answers = runTool([{ cmd: 'open_project', args: { path: book.dbPath } }, ...commands]).slice(1);
  for (const a of answers) assert.ok('ok' in a, JSON.stringify(answers));
  return answers.map((a) => a.ok);
}

describe('the timeline event editor', () => {
  const folder = booksFolder();

  it('creates an event from a lane, puts its range in order and follows its linked chapter’s name', async () => {
    const book = createBook(folder, 'Gales');
    const [main, storm] = seed(book, [
      { cmd: 'create_timeline_plotline', args: { name: 'Main', color: '#5a8c6e', codexEntryId: null } },
      chapter(book.draftId, 'Storm', 0),
    ]);
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await openTimeline(app);
      await app.session.click(await app.button('Add event'));
      await waitFor('the new event form', async () => (await heading(app)) === 'New Timeline Event');
      assert.equal(
        await app.session.execute('return [...document.querySelectorAll(".timeline-editor-actions button")].find((b) => b.textContent === "Create Event").disabled'),
        true,
        'no title, no saving',
      );
      await app.session.sendKeys(await app.query('.timeline-event-editor input[aria-label="Title"]'), '  Storm ');
      await retype(app, 'Start', '10');
      await retype(app, 'End', '4');
      await app.session.click(await app.button('Create Event'));
      await waitFor('the saved event', async () => (await heading(app)) === 'Timeline Event');
      const [made] = await events(app);
      assert.deepEqual([made.title, made.story_sort_key, made.end_sort_key, made.plotline_id], ['Storm', 4, 10, main.id]);
      assert.deepEqual([await fieldValue(app, 'Start'), await fieldValue(app, 'End')], ['4', '10']);
      await app.button('Delete');

      // Linked to the chapter of the same name, the title follows it.
      await app.choose('.timeline-event-editor button[aria-label="Linked chapter/scene"]', 'Storm');
      await waitFor('the hint', async () => (await app.text('[data-testid="title-hint"]')) === 'Follows the chapter’s name');
      await app.session.click(await app.button('Save'));
      await waitFor('the link stored', async () => (await eventNamed(app, 'Storm'))?.document_id === storm.id);
      await app.screenshot('timeline-event-editor');

      // Renamed in the binder, the chapter renames the event when the timeline opens again.
      await app.session.click(await app.button('Close the Timeline'));
      await app.openRowMenu(storm.id);
      await waitFor('the row menu', () => app.session.execute('return document.activeElement?.textContent === "Rename"'));
      await app.session.pressKeys([ENTER]);
      await app.session.sendKeys(await app.query('.binder-rename'), 'Tempest' + ENTER);
      await waitFor('the chapter renamed', async () => (await app.doc(storm.id))?.name === 'Tempest');
      await openTimeline(app);
      await waitFor('the event renamed', async () => (await events(app))[0]?.title === 'Tempest');
      await waitFor('the board shows it', async () => (await app.texts('.timeline-board [data-event-id]')).some((t) => t.includes('Tempest')));
    } finally {
      await app.close();
    }
  });

  it('shows the elapsed hint, pulls characters, follows the board and takes real dates', async () => {
    const book = createBook(folder, 'Harbours');
    const [main, ann, ben] = seed(book, [
      { cmd: 'create_timeline_plotline', args: { name: 'Main', color: '#5a8c6e', codexEntryId: null } },
      { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Ann' } },
      { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Ben' } },
    ]);
    const [harbour] = seed(book, [chapter(book.draftId, 'Harbour', 0)]);
    const [, , meeting] = seed(book, [
      event('Arrival', 2, { plotlineId: main.id }),
      event('Storm', 9, { plotlineId: main.id }),
      event('Meeting', 5, { plotlineId: main.id, documentId: harbour.id, linkedEntryIds: JSON.stringify([ann.id]) }),
      { cmd: 'update_document_content', args: { id: harbour.id, content: docJson('Ann met Ben at the quay.') } },
    ]);
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await openTimeline(app);
      await app.session.click(await app.query(`.timeline-board [data-event-id="${meeting.id}"]`));
      await waitFor('the event open', async () => (await fieldValue(app, 'Title')) === 'Meeting');
      assert.equal(await app.text('.timeline-editor-elapsed'), '3 days after "Arrival" · 4 days before "Storm"');

      // Pulling the characters the chapter names adds the one not yet linked.
      await app.clickOn('.timeline-editor-check input');
      await waitFor('the pull note', async () => (await app.text('.timeline-pull-note')) === 'Added 1.');
      assert.equal(await app.text('.timeline-event-editor .codex-picker-button'), 'Ann, Ben');

      // The open event is moved on the board a step to the right meanwhile (its keyboard move; the
      // mouse drags have their own test with the time board): the form follows, and saving keeps
      // the move.
      await app.runOn(`.timeline-board [data-event-id="${meeting.id}"]`, 'arguments[0].focus()');
      await app.session.pressKeys(['\uE014']);
      const dragged = await waitFor('the move stored', async () => {
        const key = (await eventNamed(app, 'Meeting')).story_sort_key;
        return key > 5 ? key : null;
      });
      assert.equal(dragged, 6, 'one whole step');
      await waitFor('the form follows', async () => (await fieldValue(app, 'Start')) === String(dragged));
      await app.session.click(await app.button('Save'));
      await waitFor('saved with the move and both characters', async () => (await eventNamed(app, 'Meeting')).linked_entry_ids === JSON.stringify([ann.id, ben.id]));
      assert.equal((await eventNamed(app, 'Meeting')).story_sort_key, dragged);

      // Real dates from 1815-06-18 at 7 days a step.
      await app.session.click(await app.button('Close the Timeline'));
      const calendar = { enabled: true, epoch_date: '1815-06-18', days_per_unit: 7, date_field_id: null };
      assert.equal((await app.call('set_timeline_calendar', { calendar })).ok, null);
      await openTimeline(app);
      await waitFor('the date fields', async () => (await fieldValue(app, 'Starts')) === '1815-07-30');
      assert.equal(await app.text('.timeline-editor-elapsed'), '4 weeks after "Arrival" · 3 weeks before "Storm"');
      await chooseDate(app, 'Starts', '1815-06-19');
      await app.session.click(await app.button('Save'));
      await waitFor('the key stored', async () => (await eventNamed(app, 'Meeting')).story_sort_key === 0.1429);
      assert.equal(await fieldValue(app, 'Starts'), '1815-06-19');
      await app.screenshot('timeline-event-editor-dates');
    } finally {
      await app.close();
    }
  });

  it('lists a chapter’s events in its Synopsis tab and leads to them, and back to the chapter', async () => {
    const book = createBook(folder, 'Tides');
    const [main, low] = seed(book, [
      { cmd: 'create_timeline_plotline', args: { name: 'Main', color: '#c9566b', codexEntryId: null } },
      chapter(book.draftId, 'Low Water', 0),
    ]);
    const [ebb] = seed(book, [{ cmd: 'create_document', args: { parentId: low.id, name: 'Ebb', docType: 'scene', position: 0 } }]);
    const [deep] = seed(book, [{ cmd: 'create_document', args: { parentId: ebb.id, name: 'Deep', docType: 'scene', position: 0 } }]);
    seed(book, [
      event('Mud flats', 3, { plotlineId: main.id, documentId: ebb.id }),
      event('Low tide', 1, { documentId: low.id }),
      event('Too deep', 2, { documentId: deep.id }),
    ]);
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.session.click(await app.row(low.id));
      await waitFor('the chapter in the inspector', async () => (await app.text('.inspector-name')) === 'Low Water');
      await waitFor('its events', async () => (await app.texts('[data-testid="on-the-timeline"] .timeline-on-title')).join('|') === 'Low tide|Mud flats');
      assert.deepEqual(await app.texts('[data-testid="on-the-timeline"] .timeline-on-meta'), ['Day 1 · No plotline', 'Day 3 · Main']);
      await app.screenshot('timeline-on-the-timeline');

      await app.session.click(
        await app.element('return [...document.querySelectorAll(".timeline-on-row")].find((b) => b.title === "Show on the Timeline" && b.textContent.startsWith("Mud flats"))'),
      );
      await app.query('.timeline-view:not(.timeline-loading)');
      await waitFor('the event in the editor', async () => (await fieldValue(app, 'Title')) === 'Mud flats');

      // "Jump to document" opens the scene in the editor with the binder showing its row.
      await app.session.click(await app.button('Jump to document'));
      await waitFor('the scene in the editor', async () => (await app.text('.inspector-name')) === 'Ebb');
      await app.row(ebb.id);
    } finally {
      await app.close();
    }
  });

  it('moves cards between chapters in story order and deletes an event after the question', async () => {
    const book = createBook(folder, 'Voyages');
    const [main, ...chapters] = seed(book, [
      { cmd: 'create_timeline_plotline', args: { name: 'Main', color: '#5a7a94', codexEntryId: null } },
      ...['One', 'Two', 'Three', 'Four', 'Five'].map((name, i) => chapter(book.draftId, name, i)),
    ]);
    const [sailing] = seed(book, [
      event('Two', 3, { plotlineId: main.id, documentId: chapters[1].id }),
      event('Adrift', 8, { plotlineId: main.id }),
      { cmd: 'set_timeline_view', args: { view: JSON.stringify({ viewMode: 'story' }) } },
    ]);
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await openTimeline(app);
      await app.query('[data-testid="story-grid"]');
      assert.deepEqual(await app.texts('.story-grid-heading'), ['1One', '2Two', '3Three', '4Four', '5Five', 'Not in a chapter']);

      const rect = (css) => app.session.execute('const r = document.querySelector(arguments[0]).getBoundingClientRect(); return {x: r.x, y: r.y, w: r.width, h: r.height}', [css]);
      const drag = async (cardCss, cellCss) => {
        const from = await rect(cardCss);
        const to = await rect(cellCss);
        const start = { x: from.x + 30, y: from.y + from.h / 2 };
        const end = { x: to.x + to.w / 2, y: to.y + to.h - 8 };
        const path = [start, { x: start.x + 10, y: start.y }];
        for (let i = 1; i <= 6; i++) path.push({ x: start.x + ((end.x - start.x) * i) / 6, y: start.y + ((end.y - start.y) * i) / 6 });
        await app.session.pointerDrag(path, {
          begun: 'document.querySelector(".story-card-dragged")',
          over: `document.querySelector('${cellCss}.story-grid-target')`,
        });
      };
      const card = `.story-card[data-event-id="${sailing.id}"]`;
      await drag(card, `[data-grid-cell][data-lane-id="${main.id}"][data-column-id="${chapters[4].id}"]`);
      await waitFor('moved to chapter 5 and renamed', async () => {
        const e = (await events(app)).find((x) => x.id === sailing.id);
        return e.document_id === chapters[4].id && e.title === 'Five';
      });
      await waitFor('the card in its new cell', () =>
        app.session.execute('return !!document.querySelector(`[data-column-id="${arguments[0]}"] [data-event-id="${arguments[1]}"]`)', [chapters[4].id, sailing.id]),
      );
      await app.screenshot('timeline-story-order');

      await drag(card, `[data-grid-cell][data-lane-id="${main.id}"][data-column-id="__not-in-book__"]`);
      await waitFor('out of the book', async () => (await events(app)).find((x) => x.id === sailing.id).document_id === null);
      assert.equal((await events(app)).find((x) => x.id === sailing.id).title, 'Five');

      // A new event added in chapter 3's cell is linked to it.
      await app.session.click(await app.button(`Add an event to Main in Three`));
      await waitFor('the new event form', async () => (await heading(app)) === 'New Timeline Event');
      assert.equal(await fieldValue(app, 'Linked chapter/scene'), chapters[2].id);
      assert.equal(await fieldValue(app, 'Start'), '9');

      // Deleting asks first.
      await app.session.click(await app.query(card));
      await waitFor('the card open', async () => (await fieldValue(app, 'Title')) === 'Five');
      await app.clickText('.timeline-editor-actions button', 'Delete');
      assert.equal(await app.text('.annotations-confirm p'), 'Delete "Five"? This can\'t be undone.');
      await app.clickText('.annotations-confirm button', 'Delete');
      await waitFor('the event gone', async () => !(await events(app)).some((x) => x.id === sailing.id));
      await app.byText('.timeline-inspector p', 'Click an event to edit it, or + on a plotline to add one.');
    } finally {
      await app.close();
    }
  });
});
