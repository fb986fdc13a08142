// Writing statistics as an author meets them: words typed in a chapter show as today's words and
// on the charts, a daily goal set in Writing Stats is stored and followed by the goal chip, a
// sprint (its clock run ahead through the page's test hook) reports the words written during it,
// and the writing session is found in the session log.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { booksFolder, createBook, startApp, waitFor } from './harness.mjs';

const ENTER = '\uE007';
const BACKSPACE = '\uE003';

describe('writing statistics', () => {
  const book = createBook(booksFolder(), 'Lighthouse').dbPath;

  it('counts today, follows a daily goal, runs a sprint and lists the session', async () => {
    const app = await startApp({ args: [book] });
    try {
      const s = app.session;
      const today = await s.execute(
        "const d = new Date(); return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`",
      );
      const stored = async (cmd) => (await app.call(cmd)).ok;
      const wordsToday = async () => (await stored('get_project_activity'))?.[today]?.words ?? 0;

      // A chapter, and six words typed into it.
      const roots = await stored('get_system_folder_ids');
      await app.row(roots.draftId);
      await app.addToDraft('Chapter');
      await waitFor('the chapter to open', async () => (await app.text('.inspector-name')) === 'New Chapter');
      const editor = await app.editor();
      await s.click(editor);
      await s.sendKeys(editor, 'The lamp was lit at dusk');
      await waitFor('six words stored for today', async () => (await wordsToday()) === 6);

      // Writing Stats shows them as today's words, on the heat map and in the words over time.
      await app.clickOn('.toolbar-stats');
      await waitFor('six words today', async () => (await app.text('[data-testid="words-today"] .stats-figure')) === '6');
      await waitFor('today on the heat map', () =>
        s.execute('return document.querySelector(`.heat-cell[data-day="${arguments[0]}"]`)?.getAttribute("aria-label")?.startsWith("6 words on ")', [today]),
      );
      assert.equal(await s.execute('return document.querySelectorAll(".heat-cell.level-4").length'), 1);
      await app.query('svg[aria-label="Words written over time"]');
      // The book holds the six typed words and the six of the copyright page's placeholder text.
      assert.equal(await app.text('[data-testid="book-words"] .stats-figure'), '12');
      // The page estimates of the printed book and the Word file: one page each for twelve words.
      await waitFor('the page estimate', () =>
        s.execute('return document.body.textContent.includes("printed pages, about (1 in Word)")'),
      );
      await waitFor('the chapter in the chapter lengths', async () =>
        (await app.text('svg[aria-label="Words in each chapter, in reading order"] title')) === 'New Chapter: 6 words',
      );

      // A daily goal of 10 words: stored in the book, and the goal card shows the progress.
      await app.clickOn('[data-testid="goal-settings-link"]');
      await app.choose('[data-testid="goal-mode"]', 'Words');
      const field = await app.query('[data-testid="goal-words"]');
      await s.sendKeys(field, BACKSPACE.repeat(5) + '10' + ENTER);
      await waitFor('the goal stored', async () => JSON.stringify(await stored('get_goal_settings')) === JSON.stringify(['words', 10, 30, 3500, 210, 'daily']));
      assert.equal(await app.text('[data-testid="goal-settings-link"]'), 'Daily goal: 10 words');
      await waitFor('the goal card', async () => (await app.text('[data-testid="goal-card"] .stats-figure')) === '6 / 10');
      assert.equal(await app.text('[data-testid="goal-line"]'), '4 more to reach your goal');

      // Back at the editor the goal chip carries the goal: 6 of 10 words, a one-day streak.
      await s.click(await app.button('Close Writing Stats'));
      await waitFor('the goal chip', async () => ((await app.text('[data-testid="goal-chip-goal"]')) ?? '').startsWith('6 / 10 words today🔥1'));
      assert.equal(await s.execute('return document.querySelector("[data-testid=goal-chip-goal] .stats-bar-fill").style.width'), '60%');

      // A 15-minute sprint started from Writing Stats.
      await app.clickOn('.toolbar-stats');
      await app.choose('select[aria-label="Sprint length"]', '15 min');
      await app.clickOn('[data-testid="start-sprint"]');
      await waitFor('the sprint running', async () => ((await app.text('[data-tour="stats-goals"]')) ?? '').includes('Sprint running'));
      // The real clock runs too, so a second or so may already have gone.
      assert.match(await app.text('[data-testid="sprint-clock"]'), /^1[45]:\d\d$/);

      // Six more words during the sprint meet the goal: the chip and a celebration say so.
      await s.click(await app.button('Close Writing Stats'));
      const again = await app.editor();
      await s.click(again);
      await s.sendKeys(again, ' and the keeper climbed the stairs');
      await waitFor('twelve words stored for today', async () => (await wordsToday()) === 12);
      assert.equal(await app.editorText(), 'The lamp was lit at dusk and the keeper climbed the stairs');
      await waitFor('the celebration', async () => ((await app.text('[data-testid="celebration"]')) ?? '').includes("Today's writing goal, hit."));
      await waitFor('the goal chip at its goal', async () => ((await app.text('[data-testid="goal-chip-goal"]')) ?? '').startsWith('12 / 10 words today'));

      // The sprint's clock run to its end: the dialog reports the six words.
      await s.execute('window.__tavlenClock.advance(900)');
      await waitFor('the sprint to complete', async () =>
        (await app.text('[role="dialog"][aria-label="Sprint complete"] .dialog-body')) ===
        'You wrote 6 words in 15 minutes. Take a break, or keep going?',
      );
      await app.screenshot('stats-sprint-complete');
      await s.click(await app.button('Back to writing'));
      await waitFor('the dialog and the timer to go', () =>
        s.execute('return !document.querySelector("[aria-label=\'Sprint complete\']") && !document.querySelector("[data-testid=sprint-timer]")'),
      );
      // The seconds written within 90 seconds of the last edit reached the book as a minute.
      await waitFor('a writing minute stored', async () => ((await stored('get_project_time_activity'))?.[today] ?? 0) >= 1);

      // Opening Writing Stats closed the first session, so the sprint's words are a session of
      // their own: the last sitting, and the newer of the two in the session log.
      await app.clickOn('.toolbar-stats');
      await waitFor('the last sitting', async () => (await app.text('[data-testid="last-sitting"] .stats-figure')) === '6');
      await s.click(await app.button('Session log'));
      await waitFor('the sessions in the log', async () => {
        const rows = await s.execute('return [...document.querySelectorAll("[data-testid=session-row] .session-doc, [data-testid=session-row] .session-added")].map((r) => r.textContent)');
        return JSON.stringify(rows) === JSON.stringify(['New Chapter', '+6', 'New Chapter', '+6']);
      });
      assert.equal(await app.text('.session-totals'), '2 sessions · 1 document · +12');
      const bursts = (await app.call('list_bursts', { date: today, limit: 10, offset: 0 })).ok;
      assert.deepEqual(
        bursts.map((b) => [b.doc_name, b.words_added, b.words_removed, b.place]),
        [
          ['New Chapter', 6, 0, 'draft'],
          ['New Chapter', 6, 0, 'draft'],
        ],
      );
      assert.equal(await stored('verify_chronicle'), null);
      await app.screenshot('stats-session-log');
    } finally {
      await app.close();
    }
  });
});
