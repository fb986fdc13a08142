// The time board with the real mouse and keyboard: stacking rows, dragging an event along its lane
// and into another, shortening a bar past its start, arrow moves and undo, adding on a double-click,
// fitting after zooming; nothing painted over the empty board during a drag; and, with real dates,
// the ruler's months and days, ages on the hover card and clash flags with the clash toggle's
// title.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { describe, it } from 'node:test';
import { booksFolder, createBook, Keys, runTool, startApp, waitFor } from './harness.mjs';
import { event, openTimeline } from './timeline-steps.mjs';

const BOARD = '.timeline-view:not(.timeline-loading) .tb-event';

// Each event on the board by title: its row, the centre of its dot or bar, and its box.
const board = (app) =>
  app.session.execute(`
    const out = {};
    for (const el of document.querySelectorAll('.tb-event')) {
      const mark = el.querySelector('.tb-dot, .tb-bar').getBoundingClientRect();
      const box = el.getBoundingClientRect();
      out[el.querySelector('.tb-title').textContent] = {
        id: el.dataset.eventId, row: Number(el.dataset.row), lane: el.closest('[data-lane-row]').dataset.laneRow,
        x: mark.left + (el.classList.contains('tb-ranged') ? 0 : mark.width / 2), y: mark.top + mark.height / 2,
        right: mark.right, left: box.left, top: box.top, bottom: box.bottom,
      };
    }
    return out;`);
const scale = async (app) => Number(await app.session.execute('return document.querySelector(".tb").dataset.scale'));
const stored = async (app) => Object.fromEntries((await app.call('get_timeline_events')).ok.map((e) => [e.title, e]));

// A drag with the real mouse through a few points, so the threshold is passed on the way; it goes
// on once the board shows the drag under way.
async function drag(app, from, to) {
  const mid = { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 };
  await app.session.pointerDrag([from, { x: from.x + 4, y: from.y + 4 }, { x: from.x + 10, y: from.y }, mid, to], {
    begun: 'document.querySelector(".tb-drag-cover")',
  });
}

// The pointer rests at a point.
async function restAt(app, x, y) {
  await app.session.command('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
      { type: 'pointerMove', duration: 0, x: Math.round(x) - 3, y: Math.round(y) },
      { type: 'pointerMove', duration: 50, x: Math.round(x), y: Math.round(y) },
    ] }],
  });
  await app.session.command('DELETE', '/actions');
}

describe('the time board', () => {
  const folder = booksFolder();

  it('stacks, drags, resizes, moves with the arrows, undoes, adds on a double-click and fits', async () => {
    const book = createBook(folder, 'Rivers');
    const [, main, side] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_timeline_plotline', args: { name: 'Main', color: '#5a8c6e', codexEntryId: null } },
      { cmd: 'create_timeline_plotline', args: { name: 'Side', color: '#c9566b', codexEntryId: null } },
    ]).map((a) => a.ok);
    runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      event('Alpha at the ford', 0, { plotlineId: main.id }),
      event('Beta at the bridge', 1, { plotlineId: main.id }),
      event('Gamma at the mill', 2, { plotlineId: main.id }),
      event('Delta', 40, { plotlineId: main.id }),
      event('Mover', 3, { plotlineId: side.id }),
      event('Span', 20, { plotlineId: side.id, endSortKey: 30 }),
    ]);
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await openTimeline(app, BOARD);
      let at = await board(app);
      assert.deepEqual(['Alpha at the ford', 'Beta at the bridge', 'Gamma at the mill', 'Delta'].map((t) => at[t].row), [0, 1, 2, 0]);
      await app.screenshot('timeboard-opened');

      // Along the lane from 3 to about 5.
      let s = await scale(app);
      await drag(app, at.Mover, { x: at.Mover.x + 2.1 * s, y: at.Mover.y });
      await waitFor('the move stored', async () => (await stored(app)).Mover.story_sort_key === 5);

      // Into the other lane.
      at = await board(app);
      const mainLane = await app.session.execute(`const r = document.querySelector('[data-lane-row="${main.id}"]').getBoundingClientRect(); return r.top + r.height / 2;`);
      await drag(app, at.Mover, { x: at.Mover.x, y: mainLane });
      await waitFor('the plotline changed', async () => (await stored(app)).Mover.plotline_id === main.id);
      assert.equal((await stored(app)).Mover.story_sort_key, 5);

      // The end handle past the start leaves one unit.
      const handle = await app.session.execute(`
        const el = [...document.querySelectorAll('.tb-event')].find((e) => e.querySelector('.tb-title').textContent === 'Span');
        const r = el.querySelector('[title="Drag to change the end"]').getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
      s = await scale(app);
      await drag(app, handle, { x: handle.x - 15 * s, y: handle.y });
      await waitFor('one unit long', async () => {
        const span = (await stored(app)).Span;
        return span.story_sort_key === 20 && span.end_sort_key === 21;
      });

      // Arrow Right moves a focused event by one; Ctrl+Z puts it back.
      await app.runOn(`[data-event-id="${at.Delta.id}"]`, 'arguments[0].focus()');
      await app.session.pressKeys(['\uE014']);
      await waitFor('moved by one', async () => (await stored(app)).Delta.story_sort_key === 41);
      await app.session.pressKeys([Keys.control, 'z']);
      await waitFor('the move undone', async () => (await stored(app)).Delta.story_sort_key === 40);

      // Zoomed far in, Fit brings every event back into view.
      at = await board(app);
      await restAt(app, at.Delta.x, at.Delta.y + 30);
      for (let i = 0; i < 4; i++) await app.session.pressKeys([Keys.control, '=']);
      await waitFor('zoomed in', async () => (await scale(app)) > s * 4);
      await app.session.pressKeys([Keys.control, '0']);
      await waitFor('everything in view', async () =>
        app.session.execute(`
          const view = document.querySelector('.tb-scroll').getBoundingClientRect();
          const names = document.querySelector('.tb-corner').getBoundingClientRect();
          return [...document.querySelectorAll('.tb-dot, .tb-bar')].every((m) => {
            const r = m.getBoundingClientRect();
            return r.left >= names.right - 1 && r.right <= view.right + 1;
          });`),
      );
      await app.screenshot('timeboard-fitted');

      // A double-click on an empty stretch of a track starts an event there.
      at = await board(app);
      s = await scale(app);
      const spot = { x: at.Delta.x - 8 * s, y: at.Delta.y };
      await app.session.command('POST', '/actions', {
        actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
          { type: 'pointerMove', duration: 0, x: Math.round(spot.x), y: Math.round(spot.y) },
          { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
          { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
        ] }],
      });
      await app.session.command('DELETE', '/actions');
      // Eight units left of Delta at 40: the editor starts a new event at 32.
      const editorField = (label) => app.session.execute('return document.querySelector(`.timeline-event-editor [aria-label="${arguments[0]}"]`)?.value ?? null', [label]);
      await waitFor('the new event handed over', async () => (await app.text('.timeline-event-editor h3')) === 'New Timeline Event' && (await editorField('Start')) === '32');
      await app.screenshot('timeboard-new-event');
    } finally {
      await app.close();
    }
  });

  it('paints nothing over the empty board while an event is dragged with the real mouse', async () => {
    const book = createBook(folder, 'Painted');
    const [, main] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_timeline_plotline', args: { name: 'Main', color: '#5a8c6e', codexEntryId: null } },
    ]);
    runTool([{ cmd: 'open_project', args: { path: book.dbPath } }, event('Arrival', 3, { plotlineId: main.ok.id }), event('Battle', 9, { plotlineId: main.ok.id })]);
    const app = await startApp({ args: [book.dbPath] });
    const xdo = (...args) => spawnSync('xdotool', args.map(String));
    try {
      await app.row(book.draftId);
      await openTimeline(app, BOARD);
      // The board lays itself out again once it knows its width: the press waits until the event
      // stands still under the point it goes to, as a user would see it before pressing.
      const Arrival = await waitFor('the event standing still', async () => {
        const at = (await board(app)).Arrival;
        const under = await app.session.executeAsync(
          `const [x, y, done] = arguments;
           requestAnimationFrame(() => requestAnimationFrame(() => done(document.elementFromPoint(x, y)?.closest('.tb-event')?.querySelector('.tb-title')?.textContent ?? null)));`,
          [at.x, at.y],
        );
        const again = (await board(app)).Arrival;
        return under === 'Arrival' && again.x === at.x && again.y === at.y && at;
      });
      const top = await app.session.execute('return outerHeight - innerHeight');
      await app.session.execute('window.__presses = []; addEventListener("pointerdown", (e) => __presses.push([e.clientX, e.clientY, e.target.className]), true)');
      const lanesEnd = await app.session.execute('return document.querySelector(".tb-lanes").getBoundingClientRect().bottom');
      // A point of the empty board under the lanes, its colour before the drag.
      const empty = { x: Math.round(Arrival.x + 300), y: Math.round(lanesEnd + 150) };
      const colourAt = async (name) => (await app.screenshot(name)).picture.pixel(empty.x, empty.y).join();
      const before = await colourAt('timeboard-before-drag');
      xdo('mousemove', Math.round(Arrival.x), Math.round(Arrival.y + top));
      xdo('mousedown', 1);
      try {
        for (let i = 1; i <= 10; i++) xdo('mousemove', Math.round(Arrival.x + i * 20), Math.round(Arrival.y + top + i * 15));
        // A busy page that took in the press after the moves has heard none of them: the pointer
        // goes on moving a pixel to and fro until the board shows the drag.
        let nudge = 1;
        await waitFor('the event dragged', async () => {
          if (await app.session.execute('return !!document.querySelector(".tb-drag-cover")')) return true;
          nudge = -nudge;
          xdo('mousemove', Math.round(Arrival.x + 200 + nudge), Math.round(Arrival.y + top + 150));
          return false;
        }).catch(async (error) => {
          throw new Error(`${error.message}; presses the page took: ${JSON.stringify(await app.session.execute('return __presses'))}`);
        });
        assert.equal(await colourAt('timeboard-dragging'), before);
      } finally {
        xdo('mouseup', 1);
      }
    } finally {
      await app.close();
    }
  });

  it('shows months and days, ages on the hover card and clash flags with real dates', async () => {
    const book = createBook(folder, 'Letters');
    const [, ann, plot] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Ann Lee' } },
      { cmd: 'create_timeline_plotline', args: { name: 'Main', color: '#5a8c6e', codexEntryId: null } },
      { cmd: 'set_timeline_calendar', args: { calendar: { enabled: true, epoch_date: '1874-01-01', days_per_unit: 1, date_field_id: null } } },
      { cmd: 'set_timeline_view', args: { view: JSON.stringify({ density: 'detailed' }) } },
    ]).map((a) => a.ok);
    const [, section] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_codex_entry_section', args: { entryId: ann.id, title: 'Life', position: 0, templateSectionId: null } },
    ]).map((a) => a.ok);
    const [, born] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_codex_entry_field', args: { sectionId: section.id, label: 'Born', fieldType: 'text', options: '[]', position: 0, templateFieldId: null } },
    ]).map((a) => a.ok);
    const people = JSON.stringify([ann.id]);
    const answers = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'update_codex_entry', args: { id: ann.id, name: 'Ann Lee', aliases: '[]', portraitPath: null, fields: JSON.stringify({ [born.id]: '1840-06-10' }), templateId: null } },
      // 1 March and 10 June 1874.
      event('Spring letter', 59, { plotlineId: plot.id, linkedEntryIds: people }),
      event('Wedding', 160, { plotlineId: plot.id, linkedEntryIds: people }),
      event('Siege', 3, { plotlineId: plot.id, endSortKey: 7, linkedEntryIds: people }),
      event('Raid', 5, { plotlineId: plot.id, linkedEntryIds: people }),
    ]);
    assert.ok(answers.every((a) => !a.error), JSON.stringify(answers));

    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await openTimeline(app, BOARD);
      const majors = await app.texts('.tb-major .tb-tick-label');
      assert.ok(majors.includes('March 1874') && majors.includes('June 1874'), majors.join('|'));
      const minors = await app.texts('.tb-minor .tb-tick-label');
      assert.ok(minors.includes('1') && minors.some((t) => /^(8|15|22)$/.test(t)), minors.join('|'));

      const flagged = await app.session.execute(
        'return [...document.querySelectorAll(".tb-event")].filter((e) => e.querySelector(".tb-clash")).map((e) => e.querySelector(".tb-title").textContent).sort()',
      );
      assert.deepEqual(flagged, ['Raid', 'Siege']);
      // In detailed density each label shows the person's initials.
      assert.deepEqual(new Set(await app.texts('.tb-event .tb-initials')), new Set(['AL']));
      await app.byText('button', 'Hide clash flags — 2 events put someone in two places at once');

      const at = await board(app);
      await restAt(app, at.Wedding.x, at.Wedding.y);
      await waitFor('the card of the wedding', async () => (await app.text('.tb-hover-card .tb-card-title')) === 'Wedding');
      assert.equal(await app.text('.tb-hover-card .tb-card-age'), '34');
      assert.equal(await app.text('.tb-hover-card .tb-card-name'), 'Ann Lee');
      await app.screenshot('timeboard-hover-card');

      await restAt(app, at['Spring letter'].x, at['Spring letter'].y);
      await waitFor('the card of the letter', async () => (await app.text('.tb-hover-card .tb-card-title')) === 'Spring letter');
      assert.equal(await app.text('.tb-hover-card .tb-card-age'), '33');
    } finally {
      await app.close();
    }
  });
});
