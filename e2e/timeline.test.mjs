// The timeline view: opened from the View menu, the empty state and a first plotline renamed,
// recoloured and deleted; lanes by a codex section; the event search; the older story-date
// notice turned into periods; the view's settings kept over a restart and read with their limits;
// lanes reordered by their grips and put back with undo; the header's overflow; the settings
// panel's background picture, unit, periods, shifts, real dates and births; a start date typed
// part by part; no tooltip left on screen by the button that closed the timeline; existing
// chapters added to plotlines.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, Keys, runTool, sleep, startApp, waitFor, windowsOf } from './harness.mjs';

// A 4 x 4 red PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGM4oaEBRwzEcQDRQxGBSNLB6wAAAABJRU5ErkJggg==', 'base64');

async function openTimeline(app) {
  await app.chooseFromMenuBar('View', 'Down', 'Down', 'Down', 'Down', 'Down', 'Return');
  await app.query('.timeline-view:not(.timeline-loading)');
}

const laneNames = (app) =>
  app.session.execute(
    `return [...document.querySelectorAll('.timeline-lane')].map((l) => {
       const input = l.querySelector('input.timeline-lane-name');
       return input ? input.value : l.querySelector('.timeline-lane-name').textContent;
     })`,
  );

async function plotlines(app) {
  return (await app.call('get_timeline_plotlines')).ok;
}

const event = (title, key, more = {}) => ({
  cmd: 'create_timeline_event',
  args: { title, description: '', storyDateLabel: '', storySortKey: key, plotlineId: null, documentId: null, endSortKey: null, linkedEntryIds: '[]', ...more },
});

describe('the timeline view', () => {
  const folder = booksFolder();

  it('starts empty, adds a plotline, renames it once, recolours it and deletes it after the question', async () => {
    const book = createBook(folder, 'Tides');
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await openTimeline(app);
      await app.byText('h3', 'See the order your story happens in.');
      assert.equal(await app.session.execute('return document.querySelector(".binder") === null'), true, 'the binder is hidden');

      await app.session.click(await app.button('Add Plotline'));
      await waitFor('the new lane', async () => (await laneNames(app)).join() === 'New Plotline');
      const [made] = await plotlines(app);
      assert.deepEqual([made.name, made.color], ['New Plotline', '#8a7a63']);

      // Typing sends the name once, 500 ms after the last key: no name typed half way is ever stored.
      const name = await app.query('input.timeline-lane-name');
      await app.session.sendKeys(name, '\uE010' + '\uE003'.repeat(12) + 'Harbour');
      const storedNames = new Set();
      await waitFor('the name stored', async () => {
        const stored = (await plotlines(app))[0].name;
        storedNames.add(stored);
        return stored === 'Harbour';
      }).catch(async (error) => {
        throw new Error(`${error.message}: ${JSON.stringify(await plotlines(app))}`);
      });
      assert.deepEqual([...storedNames].filter((n) => n !== 'New Plotline' && n !== 'Harbour'), [], 'not sent while typing');

      await app.session.click(await app.button('Colour and more'));
      await app.session.click(await app.button('Rose'));
      await waitFor('the colour stored', async () => (await plotlines(app))[0].color === '#c9566b');

      await app.session.click(await app.button('More for this plotline'));
      await app.session.click(await app.button('Delete plotline…'));
      const question = await app.text('.annotations-confirm');
      assert.ok(question.includes('Delete the plotline "Harbour"? Its events stay on the timeline, under "No plotline".'), question);
      await app.session.click(await app.button('Delete'));
      await waitFor('the plotline gone', async () => (await plotlines(app)).length === 0);
      await app.byText('h3', 'See the order your story happens in.');
    } finally {
      await app.close();
    }
  });

  it('groups by characters, finds an event, turns older story dates into periods and keeps its settings', async () => {
    const book = createBook(folder, 'Storms');
    const picture = join(folder, 'red.png');
    writeFileSync(picture, PNG);
    const seeded = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Ann' } },
      { cmd: 'create_timeline_plotline', args: { name: 'Main', color: '#5a8c6e', codexEntryId: null } },
      { cmd: 'upload_image', args: { sourcePath: picture } },
      { cmd: 'create_document', args: { parentId: book.draftId, name: 'Landfall', docType: 'chapter', position: 98 } },
      { cmd: 'create_document', args: { parentId: book.draftId, name: 'Homecoming', docType: 'chapter', position: 99 } },
    ]);
    const [, ann, main, stored, landfall] = seeded.map((a) => a.ok);
    assert.ok(ann && main && stored && landfall, JSON.stringify(seeded));
    runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      event('Storm breaks', 4, { plotlineId: main.id, storyDateLabel: 'the second spring', linkedEntryIds: JSON.stringify([ann.id]) }),
      event('A long storming night', 2, { plotlineId: main.id, storyDateLabel: 'midwinter' }),
      event('Storm at sea', 9, { linkedEntryIds: JSON.stringify([ann.id]) }),
      event('Quiet morning', 1, { description: 'after the storm', documentId: landfall.id }),
      { cmd: 'set_timeline_view', args: { view: JSON.stringify({ density: 'huge', background: { file: stored, dim: 120 } }) } },
    ]);

    let app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await openTimeline(app);
      await waitFor('plotline lanes', async () => (await laneNames(app)).join() === 'Main,No plotline');
      assert.equal(await app.session.execute('return document.querySelector(".timeline-view").className'), 'timeline-view timeline-density-comfortable');
      const veil = await app.session.execute('const v = document.querySelector(".timeline-veil"); return [v.dataset.dim, getComputedStyle(v).opacity]');
      assert.deepEqual(veil, ['90', '0.9']);
      assert.match(await app.session.execute('return document.querySelector(".timeline-background img").src'), new RegExp(stored));

      // Landfall is named by an event, Homecoming by none.
      assert.equal(await app.text('.timeline-uncovered span'), '1 chapter isn’t on the timeline yet.');

      // The older story dates.
      await waitFor('the notice', async () => (await app.text('.timeline-notice span')) === '2 events have story-date text from an older version.');
      await app.session.click(await app.button('Turn into periods'));
      await waitFor('the result', async () => (await app.text('.timeline-notice span')) === 'Turned 2 story dates into periods.');
      assert.equal((await app.call('get_timeline_markers')).ok.length, 2);

      // Lanes by the characters.
      await app.choose('.timeline-grouping button', 'Characters');
      await waitFor('character lanes', async () => (await laneNames(app)).join() === 'Ann,Not tagged');
      await app.screenshot('timeline-characters');

      // The search, ranked and picked with Enter.
      const box = await app.query('input[placeholder="Find an event"]');
      await app.session.sendKeys(box, 'storm');
      await waitFor('the results', async () =>
        (await app.texts('.timeline-search-results .timeline-search-title')).join('|') === 'Storm breaks|Storm at sea|A long storming night|Quiet morning',
      );
      await app.session.sendKeys(box, '\uE007');
      await waitFor('the box cleared', async () => (await app.session.execute('return document.querySelector(\'input[placeholder="Find an event"]\').value')) === '');
      // The picked event opens in the inspector's editor.
      await waitFor('the event in the editor', () =>
        app.session.execute('return document.querySelector(\'.timeline-event-editor input[aria-label="Title"]\')?.value === "Storm breaks"'),
      );

      await app.session.click(await app.button('Story order'));
      await waitFor('the view stored', async () => JSON.parse((await app.call('get_timeline_view')).ok || '{}').viewMode === 'story');
    } finally {
      await app.close();
    }

    app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await openTimeline(app);
      await waitFor('the settings kept', async () =>
        (await app.session.execute('return document.querySelector(".timeline-view").dataset.viewMode')) === 'story' &&
        (await app.session.execute('return document.querySelector(".timeline-grouping button").value')) === 'character',
      );
      // The grouping falls back to the plotlines once no event names a character.
      for (const e of (await app.call('get_timeline_events')).ok) {
        const answer = await app.call('update_timeline_event', {
          id: e.id,
          title: e.title,
          description: e.description,
          storyDateLabel: e.story_date_label,
          storySortKey: e.story_sort_key,
          plotlineId: e.plotline_id,
          documentId: e.document_id,
          endSortKey: e.end_sort_key,
          linkedEntryIds: '[]',
        });
        assert.equal(answer.ok, null, JSON.stringify(answer));
      }
      await app.session.execute('document.dispatchEvent(new CustomEvent("tavlen:timeline-events-updated", { bubbles: true }))');
      await waitFor('the plotlines again', async () =>
        (await app.session.execute('return document.querySelector(".timeline-grouping button").value')) === 'plotline' &&
        (await app.session.execute('return [...document.querySelectorAll(".timeline-lane-name")].map((e) => e.textContent || e.value).join()')) === 'Main,No plotline',
      );

      // Deleting the plotline leaves its events under "No plotline".
      await app.session.click(await app.button('Timeline'));
      await app.session.click(await app.button('More for this plotline'));
      await app.session.click(await app.button('Delete plotline…'));
      await app.session.click(await app.button('Delete'));
      await waitFor('one lane left', async () => (await laneNames(app)).join() === 'No plotline');
      assert.equal(await app.text('.timeline-count'), '4 events');
      assert.equal((await app.call('get_timeline_events')).ok.filter((e) => e.plotline_id !== null).length, 0);
    } finally {
      await app.close();
    }
  });
  it('reorders lanes by their grips and undoes it, folds the header into its menu and takes a background picture', async () => {
    const book = createBook(folder, 'Harbours');
    const picture = join(folder, 'harbour.png');
    writeFileSync(picture, PNG);
    const notPicture = join(folder, 'notes.png');
    writeFileSync(notPicture, 'not a picture at all');
    const seeded = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_timeline_plotline', args: { name: 'Anna', color: '#5a8c6e', codexEntryId: null } },
      { cmd: 'create_timeline_plotline', args: { name: 'Bram', color: '#c9566b', codexEntryId: null } },
      { cmd: 'create_timeline_plotline', args: { name: 'Cato', color: '#5a7a94', codexEntryId: null } },
    ]);
    const [, anna, bram, cato] = seeded.map((a) => a.ok);
    runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      event('Arrival', 1, { plotlineId: anna.id }),
      event('Departure', 3, { plotlineId: bram.id }),
      event('Return', 5, { plotlineId: cato.id }),
    ]);
    const order = async () => (await plotlines(app)).sort((a, b) => a.position - b.position).map((p) => `${p.name}${p.position}`).join(' ');

    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await openTimeline(app);
      await waitFor('three lanes', async () => (await laneNames(app)).join() === 'Anna,Bram,Cato');

      // Anna's grip dragged into the lower half of Bram's lane.
      const [grip, target] = await app.session.execute(`
        const grip = document.querySelector('[data-lane-row] .timeline-grip').getBoundingClientRect();
        const bram = document.querySelectorAll('[data-lane-row]')[1].getBoundingClientRect();
        return [{ x: grip.x + grip.width / 2, y: grip.y + grip.height / 2 }, { x: grip.x + grip.width / 2, y: bram.bottom - 6 }];`);
      await app.session.pointerDrag([grip, { x: grip.x, y: grip.y + 10 }, { x: grip.x, y: (grip.y + target.y) / 2 }, target], {
        begun: 'document.querySelector(".timeline-lane-dragged")',
        over: 'document.querySelector(".timeline-drop-after")',
      });
      await waitFor('the lanes reordered', async () => (await laneNames(app)).join() === 'Bram,Anna,Cato');
      await waitFor('the positions stored', async () => (await order()) === 'Bram0 Anna1 Cato2');
      assert.equal(await app.session.execute('return document.querySelector(".timeline-undo").title'), 'Undo: Move Anna (Ctrl+Z)');
      await app.session.click(await app.query('.timeline-header h2'));
      await app.session.pressKeys([Keys.control, 'z']);
      await waitFor('the order put back', async () => (await order()) === 'Anna0 Bram1 Cato2');
      await waitFor('the lanes put back', async () => (await laneNames(app)).join() === 'Anna,Bram,Cato');

      // The zoom group rests in the story view.
      await app.session.click(await app.button('Story order'));
      assert.deepEqual(
        await app.session.execute('return [...document.querySelectorAll(".timeline-zoom button")].map((b) => b.disabled)'),
        [true, true, true],
      );
      await app.session.click(await app.button('Timeline'));

      // A narrow window folds the groups into the overflow menu, the marks first.
      await app.session.command('POST', '/window/rect', { width: 760, height: 720 });
      await waitFor('the header folded', async () => Number(await app.session.execute('return document.querySelector(".timeline-header").dataset.overflowLevel')) >= 2);
      const fits = await app.session.execute(`
        const header = document.querySelector('.timeline-header').getBoundingClientRect();
        return document.querySelector('.timeline-close').getBoundingClientRect().right <= header.right + 0.5;`);
      assert.equal(fits, true, 'the close button stays inside the bar');
      await app.session.click(await app.button('More'));
      await app.query('.timeline-more-menu .timeline-undo');
      await app.screenshot('timeline-header-folded');
      await app.session.command('POST', '/window/rect', { width: 1600, height: 1000 });
      await waitFor('the header unfolded', async () => (await app.session.execute('return document.querySelector(".timeline-header").dataset.overflowLevel')) === '0');

      // The export menu offers its three kinds.
      await app.session.click(await app.button('Export…'));
      assert.deepEqual(await app.texts('.timeline-export-menu button'), ['Image (PNG)', 'PDF', 'Outline (Word)']);
      await app.session.pressKeys(['\uE00C']);
      await waitFor('the export menu closed', async () => (await app.session.execute('return document.querySelector(".timeline-export-menu") === null')));

      // The background picture, through the settings panel.
      await app.session.click(await app.button('Timeline settings'));
      await app.session.click(await app.button('Choose a picture…'));
      await app.answerFileDialog(picture, { open: true });
      await waitFor('the picture stored as the background', async () => {
        const view = JSON.parse((await app.call('get_timeline_view')).ok || '{}');
        return view.background && /\.png$/.test(view.background.file) && view.background.dim === 55 && view.background.blur === 0;
      });
      await app.query('.timeline-saved');
      await app.query('.timeline-background img');
      await app.screenshot('timeline-background');
      await app.session.click(await app.button('Change picture'));
      await app.answerFileDialog(notPicture, { open: true });
      await waitFor('the refusal', async () => ((await app.text('.timeline-problem span')) ?? '').startsWith("That picture couldn't be used: "));
    } finally {
      await app.close();
    }
  });
  it('sets real dates, the unit, periods, shifts with undo and lists the births in the settings panel', async () => {
    const book = createBook(folder, 'Waterloo');
    const seeded = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Ann' } },
      { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Ben' } },
      { cmd: 'create_timeline_plotline', args: { name: 'Main', color: '#5a8c6e', codexEntryId: null } },
    ]);
    const [, ann, ben, main] = seeded.map((a) => a.ok);
    const born = (entry, value) => ({
      cmd: 'update_codex_entry',
      args: { id: entry.id, name: entry.name, aliases: '[]', portraitPath: null, fields: JSON.stringify({ born: value }), templateId: null },
    });
    runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      born(ann, '1840-06-10'),
      born(ben, 'spring'),
      event('Arrival', 3, { plotlineId: main.id, storyDateLabel: '1 March 1815' }),
      event('Battle', 5, { plotlineId: main.id, storyDateLabel: '15 March 1815' }),
      event('Retreat', 8, { plotlineId: main.id }),
    ]);
    let app;
    const keys = async () => (await app.call('get_timeline_events')).ok.map((e) => e.story_sort_key).sort((a, b) => a - b).join();
    const markers = async () => (await app.call('get_timeline_markers')).ok;
    const field = (label) =>
      app.element(
        `return [...document.querySelectorAll('.timeline-settings label')].find((l) => l.textContent.trim().startsWith(arguments[0]))?.querySelector('input, select')`,
        label,
      );
    const input = (label) => app.query(`.timeline-settings input[aria-label="${label}"]`);
    const section = async (label) =>
      app.session.click(await app.element(`return [...document.querySelectorAll('.timeline-settings-nav button')].find((b) => b.textContent === arguments[0])`, label));
    const undo = async () => {
      await app.session.click(await app.query('.timeline-header h2'));
      await app.session.pressKeys([Keys.control, 'z']);
    };

    app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await openTimeline(app);
      await app.session.click(await app.button('Timeline settings'));

      // The unit typed and cleared within half a second stays "Day".
      await section('Unit');
      const unit = await input('Unit');
      // In one call, so that a busy machine does not part the typing from the clearing.
      await app.session.sendKeys(unit, 'Age\uE003\uE003\uE003');
      await sleep(900);
      assert.equal((await app.call('get_timeline_unit_label')).ok, 'Day');

      // Shifting from 5 by 2, then undone.
      await section('Shift events');
      await app.session.sendKeys(await input('Everything from'), '\uE003' + '5');
      await app.session.sendKeys(await field('Moves by (days)'), '\uE003' + '2');
      await app.session.click(await app.button('Move later'));
      await waitFor('the message', async () => (await app.text('.timeline-shift-message')) === 'Moved 2 events 2 days later.');
      assert.equal(await keys(), '3,7,10');
      await undo();
      await waitFor('the shift undone', async () => (await keys()) === '3,5,8');

      // A period added in the middle of the story, renamed, ranged, made a single moment again.
      await section('Periods');
      await app.session.click(await app.button('Add period'));
      await waitFor('the new period', async () => (await markers()).length === 1);
      assert.equal((await markers())[0].start_key, 6, 'the middle of the data range 3 to 8, rounded');
      await app.session.sendKeys(await input('Period name'), '\uE003'.repeat(10) + 'The Long Winter\uE007');
      await waitFor('the period named', async () => (await markers())[0].label === 'The Long Winter').catch(async (error) => {
        const typed = await app.session.execute('return document.querySelector(\'input[aria-label="Period name"]\').value');
        throw new Error(`${error.message}: typed ${typed}, stored ${JSON.stringify(await markers())}`);
      });
      await app.session.sendKeys(await input('Starts'), '\uE003' + '20');
      await app.session.sendKeys(await input('Ends'), '25');
      await waitFor('the period ranged', async () => {
        const [m] = await markers();
        return m.start_key === 20 && m.end_key === 25;
      });
      await app.session.sendKeys(await input('Ends'), '\uE003\uE003');
      await waitFor('a single moment', async () => (await markers())[0].end_key === null);
      await app.query('.timeline-saved');

      // A shift that moves only the period says so, and is undone too.
      await section('Shift events');
      await app.session.sendKeys(await input('Everything from'), '\uE003' + '20');
      await app.session.click(await app.button('Move later'));
      await waitFor('the period message', async () => (await app.text('.timeline-shift-message')) === 'Moved 1 period 1 day later.');
      assert.equal((await markers())[0].start_key, 21);
      await undo();
      await waitFor('the period back', async () => (await markers())[0].start_key === 20);

      await section('Periods');
      await app.session.click(await app.button('Remove The Long Winter'));
      const question = await app.text('.annotations-confirm');
      assert.ok(question.includes('Delete the period "The Long Winter"? Events aren\'t affected.'), question);
      await app.session.click(await app.button('Delete'));
      await waitFor('the period gone', async () => (await markers()).length === 0);

      // Real dates guessed from the story dates.
      await section('Dates');
      await app.session.click(await field('Show real dates'));
      await waitFor('the calendar stored', async () => {
        const cal = (await app.call('get_timeline_calendar')).ok;
        return cal.enabled && cal.epoch_date === '1815-02-08' && cal.days_per_unit === 7;
      }).catch(async (error) => {
        throw new Error(`${error.message}: ${JSON.stringify((await app.call('get_timeline_calendar')).ok)}`);
      });

      await section('Ages');
      await waitFor('the births', async () => (await app.texts('.timeline-birth')).join('|') === 'born 10 Jun 1840|can\'t read "spring"');
      await app.screenshot('timeline-settings-ages');
    } finally {
      await app.close();
    }
  });
  it('takes a start date typed part by part, in one go, with Tab or with separators, an event’s start, and a period end emptied', async () => {
    const book = createBook(folder, 'Typed dates');
    const answers = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'set_timeline_calendar', args: { calendar: { enabled: true, epoch_date: '2026-12-17', days_per_unit: 1, date_field_id: null } } },
      { cmd: 'create_timeline_marker', args: { label: 'Siege', startKey: 0, endKey: null, color: '#d4a853' } },
      event('The gates close', 0),
    ]);
    const gates = answers[3].ok;
    const app = await startApp({ args: [book.dbPath] });
    const parts = () => app.session.execute('return [...document.querySelectorAll(".date-parts input[type=text]")].map((i) => [i.ariaLabel, i.value])');
    try {
      await app.row(book.draftId);
      await openTimeline(app);
      await app.session.click(await app.button('Timeline settings'));
      await app.session.click(await app.element(`return [...document.querySelectorAll('.timeline-settings-nav button')].find((b) => b.textContent === 'Dates')`));
      await app.query('[role=group][aria-label="The story starts on"]');
      // The parts stand in the order the window's language writes dates; the keys are typed in it.
      const order = (await parts()).map(([label]) => label);
      const TAB = '\uE004';
      // The story's start in the settings, then the start of an event in the event editor, saved
      // with its Save button (the story then starts on 3 Dec 1991, one day a step).
      const storyStart = '[role=group][aria-label="The story starts on"]';
      const eventStart = '.timeline-event-editor [role=group][aria-label="Starts"]';
      const daysFrom1991 = (iso) => (Date.parse(iso) - Date.parse('1991-12-03')) / 86_400_000;
      const cases = [
        ['one go', storyStart, { Month: '04', Day: '01', Year: '1989' }, (p) => p.join('')],
        ['Tab', storyStart, { Month: '4', Day: '2', Year: '1990' }, (p) => p.join(TAB)],
        ['separators', storyStart, { Month: '12', Day: '3', Year: '1991' }, (p) => p.join('/')],
        ['one go as an event’s start', eventStart, { Month: '04', Day: '01', Year: '1989' }, (p) => p.join('')],
      ];
      for (const [how, group, typed, keys] of cases) {
        if (group === eventStart) {
          await app.screenshot('timeline-typed-date');
          await app.session.click(await app.button('Close settings'));
          await app.session.click(await app.query(`.timeline-board [data-event-id="${gates.id}"]`));
          await app.query(eventStart);
        }
        await app.session.click(await app.query(`${group} input[aria-label="${order[0]}"]`));
        for (const key of keys(order.map((label) => typed[label]))) await app.session.pressKeys([key]);
        await app.session.pressKeys(['\uE007']);
        const iso = `${typed.Year}-${typed.Month.padStart(2, '0')}-${typed.Day.padStart(2, '0')}`;
        const stored = async () => {
          if (group === storyStart) return (await app.call('get_timeline_calendar')).ok.epoch_date === iso;
          return (await app.call('get_timeline_events')).ok[0].story_sort_key === daysFrom1991(iso);
        };
        if (group === eventStart) {
          await app.screenshot('timeline-event-typed-date');
          await app.session.click(await app.button('Save'));
        }
        await waitFor(`the date typed with ${how} stored`, stored).catch(async (error) => {
          throw new Error(`${error.message}: the parts show ${JSON.stringify(await parts())}`);
        });
      }

      // The settings again for the periods.
      await app.session.click(await app.button('Timeline settings'));

      // A period's end typed the same way, then emptied part by part: a single moment.
      await app.session.click(await app.element(`return [...document.querySelectorAll('.timeline-settings-nav button')].find((b) => b.textContent === 'Periods')`));
      const ends = '[role=group][aria-label="Ends (empty for a single moment)"]';
      await app.session.click(await app.query(`${ends} input[aria-label="${order[0]}"]`));
      for (const key of order.map((label) => ({ Month: '12', Day: '24', Year: '1991' })[label]).join('')) await app.session.pressKeys([key]);
      await app.session.pressKeys(['\uE007']);
      const endOf = async () => (await app.call('get_timeline_markers')).ok[0].end_key;
      await waitFor('the period ended three weeks on', async () => (await endOf()) === 21);
      await app.session.click(await app.query(`${ends} input[aria-label="${order[0]}"]`));
      await app.session.pressKeys(['\uE003', TAB, '\uE003', TAB, '\uE003', '\uE007']);
      await waitFor('a single moment', async () => (await endOf()) === null);
    } finally {
      await app.close();
    }
  });

  it('leaves no tooltip behind when its button closes the timeline', async () => {
    const book = createBook(folder, 'Tooltips');
    const app = await startApp({ args: [book.dbPath] });
    const xdo = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' });
    // The real pointer onto the middle of an element (the window fills the screen from its corner).
    const pointAt = async (css) => {
      const at = await app.session.execute(
        'const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2 + outerHeight - innerHeight];',
        [css],
      );
      xdo('mousemove', String(Math.round(at[0]) - 4), String(Math.round(at[1])));
      xdo('mousemove', String(Math.round(at[0])), String(Math.round(at[1])));
    };
    const tooltipShows = async () => (await windowsOf(app.pid())).length > 1;
    try {
      await app.row(book.draftId);
      await openTimeline(app);
      // Clicked at once, before its tooltip comes, the button closes the timeline; no tooltip
      // appears after it where the button was, in several times the half second a tooltip takes.
      await pointAt('.timeline-close');
      xdo('click', '1');
      await waitFor('the timeline closed', () => app.session.execute('return !document.querySelector(".timeline-view")'));
      await assert.rejects(waitFor('a tooltip left behind', tooltipShows, 3000), /Timed out/);

      // Resting on the button shows its tooltip as before.
      xdo('mousemove', '700', '700');
      await openTimeline(app);
      await pointAt('.timeline-close');
      await waitFor('the tooltip of a button rested on', tooltipShows);
    } finally {
      await app.close();
    }
  });

  it('adds existing chapters between and after the anchors, moving an unplaced event instead of doubling it', async () => {
    const book = createBook(folder, 'Chapters');
    const seeded = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_timeline_plotline', args: { name: 'Alpha', color: '#5a8c6e', codexEntryId: null } },
      { cmd: 'create_timeline_plotline', args: { name: 'Beta', color: '#c9566b', codexEntryId: null } },
      ...[1, 2, 3, 4, 5].map((n) => ({ cmd: 'create_document', args: { parentId: book.draftId, name: `C${n}`, docType: 'chapter', position: 100 + n } })),
    ]);
    const [, alpha, beta, c1, c2, c3, c4, c5] = seeded.map((a) => a.ok);
    runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      event('C3', 10, { plotlineId: alpha.id, documentId: c3.id }),
      event('C1', 0, { plotlineId: beta.id, documentId: c1.id }),
      event('C4', 9, { plotlineId: beta.id, documentId: c4.id }),
      event('Loose', 12, { documentId: c5.id }),
    ]);
    let app;
    const on = async (plotline) =>
      Object.fromEntries(
        (await app.call('get_timeline_events')).ok
          .filter((e) => e.plotline_id === plotline.id)
          .map((e) => [[c1, c2, c3, c4, c5].find((c) => c.id === e.document_id)?.name, e.story_sort_key])
          .sort(([a], [b]) => a.localeCompare(b)),
      );
    const tick = async (doc) => app.session.click(await app.query(`.timeline-add-list li[data-doc-id="${doc.id}"] input`));
    const badge = (doc) => app.text(`.timeline-add-list li[data-doc-id="${doc.id}"] .timeline-badge`);

    app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await openTimeline(app);
      await app.session.click(await app.query(`[data-lane-row="${alpha.id}"] button[title="Add existing chapters/scenes"]`));
      await app.byText('.timeline-add-existing h2', 'Add Existing Chapters/Scenes');
      assert.deepEqual([await badge(c1), await badge(c3), await badge(c5)], ['On Beta', 'Already added', 'Under No plotline']);
      for (const doc of [c1, c2, c4, c5]) await tick(doc);
      assert.equal(await app.text('.timeline-add-count'), '4 new');
      assert.equal(await app.text('.timeline-add-preview'), 'Spans 11 in total');
      assert.deepEqual(
        await app.session.execute('return [...document.querySelectorAll(".timeline-add-list input")].slice(-5).map((b) => b.checked)'),
        [true, true, true, true, true],
      );
      await app.screenshot('timeline-add-existing');
      await app.session.click(await app.button('Add 4 Events'));
      await waitFor('the dialog closed', async () => (await app.session.execute('return document.querySelector(".timeline-add-existing") === null')));
      assert.deepEqual(await on(alpha), { C1: 0, C2: 1, C3: 10, C4: 11, C5: 12 });
      const forC5 = (await app.call('get_timeline_events')).ok.filter((e) => e.document_id === c5.id);
      assert.deepEqual(forC5.map((e) => e.title), ['Loose'], 'the unplaced event moved, no second one made');

      // Between Beta's anchors at 0 and 9, from the lane menu.
      await app.session.click(await app.query(`[data-lane-row="${beta.id}"] button[title="More for this plotline"]`));
      await app.session.click(await app.button('Add existing chapters…'));
      for (const doc of [c2, c3]) await tick(doc);
      await app.session.click(await app.button('Add 2 Events'));
      await waitFor('the chapters on Beta', async () => JSON.stringify(await on(beta)) === JSON.stringify({ C1: 0, C2: 3, C3: 6, C4: 9 })).catch(async (error) => {
        throw new Error(`${error.message}: ${JSON.stringify(await on(beta))}`);
      });
      await waitFor('the lanes counted', async () => (await app.texts('.timeline-count')).join() === '5 events,4 events');
    } finally {
      await app.close();
    }
  });
});
