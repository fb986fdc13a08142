// The interface's drop-down in the real window: the timeline's filters opened with the real mouse
// and picked from the keyboard, their placeholders that are no choices, the colour dots, the list's
// place under its button, Escape and a click outside, and the empty list of the event editor. Then
// the start screen's follow row and the settings' "Getting started" line.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, makeSandbox, runTool, startApp, waitFor } from './harness.mjs';
import { event, openTimeline } from './timeline-steps.mjs';

const FILTER = 'button[aria-label="Plotline filter"]';
const KEY = { Down: '\uE015', Return: '\uE007', Escape: '\uE00C' };

function seed(book, commands) {
  const answers = runTool([{ cmd: 'open_project', args: { path: book.dbPath } }, ...commands]).slice(1);
  for (const a of answers) assert.ok('ok' in a, JSON.stringify(answers));
  return answers.map((a) => a.ok);
}

// The open list of a drop-down button: its options' texts and dot colours, which one is
// highlighted, and its place against the button's.
const listOf = (app, css) =>
  app.session.execute(
    `const button = document.querySelector(arguments[0]);
     const list = button && document.getElementById(button.getAttribute('aria-controls'));
     if (!list || getComputedStyle(list).visibility === 'hidden') return null;
     const b = button.getBoundingClientRect();
     const l = list.getBoundingClientRect();
     return {
       options: [...list.querySelectorAll('[role=option]')].map((o) => o.textContent),
       dots: [...list.querySelectorAll('[role=option]')].map((o) => o.querySelector('.drop-down-dot')?.style.backgroundColor ?? null),
       highlighted: list.querySelector('[data-highlighted=true]')?.textContent ?? null,
       text: list.textContent,
       gap: Math.round(l.top - b.bottom),
       wide: l.width >= b.width - 0.5,
     };`,
    [css],
  );

// A key pressed on the filter's button, as the web view gets it. (Keys sent through X right after
// the timeline opened from the menu bar were at times lost before the page on a loaded machine.)
const press = async (app, key) => app.session.sendKeys(await app.query(FILTER), KEY[key]);

const shows = (app, css) => app.session.execute('return document.querySelector(arguments[0])?.textContent ?? null', [css]);

describe('the drop-down', () => {
  const folder = booksFolder();

  it('filters the timeline from the keyboard, offers no choice for its placeholder and closes on Escape', async () => {
    const book = createBook(folder, 'Currents');
    const [first, second] = seed(book, [
      { cmd: 'create_timeline_plotline', args: { name: 'First act', color: '#5a8c6e', codexEntryId: null } },
      { cmd: 'create_timeline_plotline', args: { name: 'Second act', color: '#b04a3a', codexEntryId: null } },
    ]);
    seed(book, [event('The storm', 1, { plotlineId: first.id }), event('The wreck', 2, { plotlineId: second.id })]);
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await openTimeline(app);
      await app.query(FILTER);
      assert.equal(await shows(app, FILTER), 'All plotlines▾');

      // A click opens the list under the button; the placeholder is not among the choices.
      await app.clickInWindow(await app.query(FILTER));
      const list = await waitFor('the list open', () => listOf(app, FILTER));
      assert.deepEqual(list.options, ['First act', 'Second act']);
      assert.deepEqual(list.dots, ['rgb(90, 140, 110)', 'rgb(176, 74, 58)']);
      assert.equal(list.highlighted, 'First act');
      assert.equal(list.gap, 4);
      assert.ok(list.wide);
      await app.screenshot('drop-down-open');

      // Escape closes the list alone: the timeline stays and the keys stay on the button.
      await press(app, 'Escape');
      await waitFor('the list closed', async () => (await listOf(app, FILTER)) === null);
      assert.equal(await shows(app, FILTER), 'All plotlines▾');
      assert.equal(await app.session.execute('return document.activeElement === document.querySelector(arguments[0])', [FILTER]), true);

      // Arrow Down opens it again, Down moves the highlight, Enter picks and closes; the other
      // plotline's event is dimmed.
      await press(app, 'Down');
      await waitFor('the list open again', async () => (await listOf(app, FILTER))?.highlighted === 'First act');
      await press(app, 'Down');
      await waitFor('the highlight moved', async () => (await listOf(app, FILTER))?.highlighted === 'Second act');
      await press(app, 'Return');
      await waitFor('the filter chosen', async () => (await shows(app, FILTER)) === 'Second act▾' && (await listOf(app, FILTER)) === null);
      assert.equal(await app.session.execute('return document.querySelector(arguments[0] + " .drop-down-dot").style.backgroundColor', [FILTER]), 'rgb(176, 74, 58)');
      await waitFor('the other event dimmed', () =>
        app.session.execute(
          `const dimmed = [...document.querySelectorAll('.timeline-dimmed')].map((e) => e.textContent).join('|');
           return dimmed.includes('The storm') && !dimmed.includes('The wreck');`,
        ),
      );

      // Enter opens it on the chosen one; Escape leaves the filter as it is.
      await press(app, 'Return');
      await waitFor('the list open on the choice', async () => (await listOf(app, FILTER))?.highlighted === 'Second act');
      await press(app, 'Escape');
      await waitFor('the list closed', async () => (await listOf(app, FILTER)) === null);
      assert.equal(await shows(app, FILTER), 'Second act▾');
      assert.ok(await app.query('.timeline-view'));

      // The clear button is the way back to every plotline.
      await app.session.click(await app.button('Clear the plotline filter'));
      await waitFor('the placeholder back', async () => (await shows(app, FILTER)) === 'All plotlines▾');
    } finally {
      await app.close();
    }
  });

  it('shows an empty list as such and closes on a click outside', async () => {
    const book = createBook(folder, 'Shoals');
    seed(book, [{ cmd: 'create_timeline_plotline', args: { name: 'Main', color: '#5a8c6e', codexEntryId: null } }]);
    const app = await startApp({ args: [book.dbPath] });
    const linked = '.timeline-event-editor button[aria-label="Linked chapter/scene"]';
    try {
      await app.row(book.draftId);
      await openTimeline(app);
      await app.session.click(await app.button('Add event'));
      await app.query(linked);
      assert.equal(await shows(app, linked), 'Not linked to a document▾');
      await app.clickInWindow(await app.query(linked));
      const list = await waitFor('the list open', () => listOf(app, linked));
      assert.deepEqual([list.options, list.text], [[], 'No options available']);
      await app.clickInWindow(await app.query('.timeline-event-editor h3'));
      await waitFor('the list closed', async () => (await listOf(app, linked)) === null);
      assert.equal(await shows(app, linked), 'Not linked to a document▾');
    } finally {
      await app.close();
    }
  });

  it('opens the maker\'s pages from the start screen and says what "Getting started" holds', async () => {
    const sandbox = makeSandbox();
    const opened = join(sandbox.root, 'opened.txt');
    // A stand-in system opener, first on the path, that notes what it was asked to open.
    writeFileSync(join(sandbox.root, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
    chmodSync(join(sandbox.root, 'xdg-open'), 0o755);
    const app = await startApp({ sandbox, env: { PATH: `${sandbox.root}:${process.env.PATH}` } });
    try {
      assert.deepEqual(await app.texts('.start-follow button'), ['Website', 'Blog', 'Newsletter']);
      await app.clickInWindow(await app.byText('.start-follow button', 'Blog'));
      await waitFor('the opener called', () => existsSync(opened) && readFileSync(opened, 'utf8') !== '');
      assert.equal(readFileSync(opened, 'utf8'), 'https://tavlen.app/blog\n');

      await app.clickInWindow(await app.button('Settings'));
      await app.clickOn('[data-tab=account]');
      const section = await waitFor('the section', () =>
        app.session.execute(
          `const title = [...document.querySelectorAll('.settings-section-title')].find((t) => t.textContent === 'Getting started');
           return title?.parentElement.textContent ?? null;`,
        ),
      );
      assert.ok(
        section.startsWith('Getting startedThe first-run setup (look, writing, spelling, backups and your book), and the tour of Tavlen.Run setup again…'),
        section,
      );
    } finally {
      await app.close();
    }
  });
});
