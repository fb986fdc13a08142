// Codex names in the text: names underlined with their entries' ids and the card over one, the
// "@" menu naming an entry or making a new one (both tag the chapter), the quick find, the
// inspector's codex panel with its tags, the entry page's mentions opening the chapter at the
// first one, and the name matcher in the window's own engine on a large codex.
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { booksFolder, createBook, runTool, sleep, startApp, waitFor } from './harness.mjs';

const ui = join(dirname(fileURLToPath(import.meta.url)), '..', 'ui');

const ENTER = '\uE007';

// A book with one chapter and the entries "Ann" (alias "Annie") and "Harbour Master".
function prepareBook(folder) {
  const book = createBook(folder, 'Names');
  const answers = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'create_document', args: { parentId: book.draftId, name: 'Arrival', docType: 'chapter', position: 0 } },
    { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Ann' } },
    { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Harbour Master' } },
  ]);
  const [, chapter, ann, master] = answers.map((a) => a.ok);
  assert.ok(chapter && ann && master, JSON.stringify(answers));
  const [, updated] = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'update_codex_entry', args: { id: ann.id, name: 'Ann', aliases: '["Annie"]', portraitPath: null, fields: '{}', templateId: null } },
  ]);
  assert.equal(updated.ok, null);
  return { book, chapter: chapter.id, ann: ann.id, master: master.id };
}

describe('codex names in the text', () => {
  const folder = booksFolder();

  it('underlines names, offers entries on "@", finds entries and shows them beside the chapter', async () => {
    const { book, chapter, ann, master } = prepareBook(folder);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    const linked = async () => JSON.parse((await app.doc(chapter)).linked_entry_ids ?? '[]');
    // The underlined names with their entries; a name that another decoration (a flagged word)
    // splits into neighbouring pieces counts once.
    const marks = () =>
      s.execute(`const out = [];
        for (const m of document.querySelectorAll('.editor-mount .codex-mention')) {
          const last = out[out.length - 1];
          if (last && last.node.nextSibling === m && last.id === m.dataset.codexId) last.text += m.textContent;
          else out.push({ text: m.textContent, id: m.dataset.codexId });
          out[out.length - 1].node = m;
        }
        return out.map((m) => [m.text, m.id]);`);
    try {
      await s.click(await app.row(chapter));
      const editor = await app.editor();
      await s.click(editor);
      await s.sendKeys(editor, "Ann met Annie at the Annex by the Harbour Master's hut.");
      await waitFor('three underlined names', async () => JSON.stringify(await marks()) === JSON.stringify([['Ann', ann], ['Annie', ann], ['Harbour Master', master]]));

      // Resting the pointer on a name shows its card.
      const box = await s.execute('const r = document.querySelectorAll(".editor-mount .codex-mention")[3].getBoundingClientRect(); return {x: r.x + r.width / 2, y: r.y + r.height / 2}');
      await s.command('POST', '/actions', {
        actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', duration: 0, x: Math.round(box.x), y: Math.round(box.y), origin: 'viewport' }] }],
      });
      await waitFor('the card', async () => (await app.text('.codex-card .codex-card-name')) === 'Harbour Master');
      await app.screenshot('codex-names-card');
      await s.command('DELETE', '/actions');

      // "@Har" offers the entry; Enter names it and tags the chapter.
      // The pointer moved away, the card goes; the caret is still at the end of the text.
      await s.command('POST', '/actions', {
        actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', duration: 0, x: 5, y: 5, origin: 'viewport' }] }],
      });
      await waitFor('the card hidden', () => s.execute('return document.querySelector(".codex-card") === null'));
      await s.sendKeys(editor, ' @Har');
      await waitFor('the entry menu', async () => {
        const rows = await app.texts('.codex-at-menu .codex-at-row > span:last-child');
        if (rows[0] === 'Harbour Master') return true;
        throw new Error(JSON.stringify([rows, await app.editorText(), await s.execute('return document.activeElement?.className')]));
      });
      await app.screenshot('codex-names-at-menu');
      await s.sendKeys(editor, ENTER);
      await waitFor('the name in the text', async () => (await app.editorText())?.endsWith("hut. Harbour Master"));
      await waitFor('the chapter tagged', async () => (await linked()).includes(master));

      // "@Zed" offers a new character, which is made and tagged.
      await s.sendKeys(editor, ' @Zed');
      await waitFor('the new-entry rows', async () => (await app.texts('.codex-at-menu .codex-at-row > span:last-child'))[0] === 'New character');
      await s.sendKeys(editor, ENTER);
      const zed = await waitFor('the new entry', async () => (await app.call('get_codex_entries')).ok.find((e) => e.name === 'Zed'));
      assert.equal(zed.entry_type, 'character');
      await waitFor('the chapter tagged with Zed', async () => (await linked()).includes(zed.id));

      // The inspector's codex panel lists the chapter's entries with their counts.
      if (await s.execute('return document.querySelector("aside.inspector") === null')) await s.execute("window.__tavlenEvent('menu:toggle-inspector')");
      await s.click(await app.button('Switch to Codex'));
      await waitFor('both named in this chapter', async () => {
        const rows = await s.execute('return [...document.querySelectorAll(".codex-panel-row")].map((r) => [r.dataset.entryId, r.querySelector(".codex-count")?.textContent ?? ""])');
        return JSON.stringify(rows.slice(0, 2)) === JSON.stringify([[ann, '2'], [master, '2']]);
      });
      await app.screenshot('codex-names-inspector');
      await s.click(await app.query(`.codex-panel-row[data-entry-id="${ann}"]`));
      await s.click(await app.button('Tag chapter'));
      await waitFor('Ann tagged', async () => (await linked()).includes(ann));
      await s.click(await app.button('Tagged'));
      await waitFor('Ann untagged', async () => !(await linked()).includes(ann));
      // The Synopsis tab's picker shows the same tags.
      await s.click(await app.button('Switch to Properties'));
      await waitFor('the tags in the picker', async () => (await app.text('.codex-picker-button')) === 'Harbour Master, Zed');

      // Ctrl+K finds an entry and opens it in the codex view.
      await app.pressKeysInWindow('ctrl+k');
      await s.sendKeys(await app.query('.codex-quick input'), `Harb${ENTER}`);
      await app.query(`[data-entry-page="${master}"]`);

      // The entry page's "Mentions" lists the chapter; opening it selects the first mention.
      await s.click(await app.query(`.codex-sidebar [data-entry-id="${ann}"]`));
      await app.query(`[data-entry-page="${ann}"]`);
      await s.click(await app.button('Mentions'));
      await s.click(await app.query(`.codex-mention-row[data-doc-id="${chapter}"]`));
      await waitFor('the first mention selected', async () => (await s.execute('return window.getSelection().toString()')) === 'Ann');
      assert.equal(await s.execute('return document.querySelector(".codex-view") === null'), true);
      await sleep(100);
    } finally {
      await app.close();
    }
  });

  // The interface's matcher, bundled on its own, scans one chapter of about 5,000 words for 300 and
  // for 2,000 entries in the window; it must find what it finds under Node, capitals of other
  // scripts included. The medians are reported, not judged: speed is the benchmark's.
  it('finds the names of a large codex in a chapter in the window as under Node', async (t) => {
    const { rolldown } = await import(join(ui, 'node_modules', 'rolldown', 'dist', 'index.mjs'));
    const bundle = await rolldown({ input: join(ui, 'src', 'codex', 'nameMatcher.ts'), logLevel: 'silent' });
    const code = (await bundle.generate({ format: 'iife', name: 'codexNames' })).output[0].code;
    await bundle.close();

    let seed = 11;
    const next = () => Math.floor((seed = (seed * 1103515245 + 12345) % 2147483648) / 65536);
    const SYLLABLES = ['ka', 'lo', 'mi', 'ren', 'tha', 'vor', 'el', 'sun', 'dra', 'fen', 'gal', 'ith', 'or', 'pa', 'qui', 'sel'];
    const word = (parts) => Array.from({ length: parts }, () => SYLLABLES[next() % SYLLABLES.length]).join('');
    const capital = (w) => w[0].toUpperCase() + w.slice(1);
    const others = [
      { id: 'greek', name: 'Σίσυφος', aliases: '[]', fields: '{}' },
      { id: 'street', name: 'Straße', aliases: '["Kelvin Row"]', fields: '{}' },
      { id: 'will', name: 'Will', aliases: '[]', fields: '{"match_case":"true"}' },
    ];
    const codex = (count) => [
      ...others,
      ...Array.from({ length: count - others.length }, (_, i) => ({
        id: `e${i}`,
        name: i % 3 === 0 ? `${capital(word(2))} ${capital(word(3))}` : capital(word(3)),
        aliases: JSON.stringify([capital(word(2)) + 'x', capital(word(3)) + 'y']),
        fields: '{}',
      })),
    ];
    const large = codex(2000);
    const names = large.flatMap((e) => [e.name, ...JSON.parse(e.aliases)]);
    const COMMON = 'the harbour lights were burning low when she came down to the water and counted boats'.split(' ');
    const SPECIAL = ['ΣΊΣΥΦΟΣ', 'σίσυφος', 'STRASSE', 'straße', 'STRAẞE', 'KELVIN ROW', '\u212aelvin row', 'will', 'Will', "Will's"];
    const words = [];
    for (let i = 0; i < 5000; i++) {
      const r = next() % 100;
      words.push(r < 2 ? names[next() % names.length] : r < 3 ? SPECIAL[next() % SPECIAL.length] : COMMON[next() % COMMON.length]);
    }
    const chapter = [...words, ...SPECIAL].join(' ');

    const measure = `
      const codexNames = (() => { ${code}; return codexNames; })();
      const [codex, text] = arguments;
      const matcher = codexNames.buildNameMatcher(codex);
      const times = [];
      let found = [];
      for (let i = 0; i < 3; i++) matcher.scan(text);
      // Ten scans a sample: the window's clock counts whole milliseconds.
      for (let i = 0; i < 7; i++) {
        const start = performance.now();
        for (let j = 0; j < 10; j++) found = matcher.scan(text);
        times.push((performance.now() - start) / 10);
      }
      times.sort((a, b) => a - b);
      return { ms: times[3], found: found.map((m) => m.entryId + '@' + m.start + ':' + m.text) };`;
    const underNode = new Function(`${code}; return codexNames;`)();
    const expected = underNode.buildNameMatcher(large).scan(chapter).map((m) => `${m.entryId}@${m.start}:${m.text}`);
    assert.ok(expected.length > 100, String(expected.length));
    // Capitals of any script, "ẞ" for "ß" and the Kelvin sign for "K"; never "SS" for "ß", nor
    // "will" for an entry that matches capitals.
    const matchedOthers = new Set(expected.filter((m) => /^(greek|street|will)@/.test(m)).map((m) => m.replace(/@\d+/, '')));
    assert.deepEqual([...matchedOthers].sort(), ['greek:ΣΊΣΥΦΟΣ', 'greek:σίσυφος', 'street:KELVIN ROW', 'street:STRAẞE', 'street:straße', 'street:\u212aelvin row', 'will:Will']);

    const app = await startApp();
    try {
      const small = await app.session.execute(measure, [codex(300), chapter]);
      const big = await app.session.execute(measure, [large, chapter]);
      assert.deepEqual(big.found, expected);
      const figure = `one chapter of 5,000 words in the window: 300 entries ${small.ms.toFixed(1)} ms, 2,000 entries ${big.ms.toFixed(1)} ms`;
      t.diagnostic(figure);
      console.log(figure);
    } finally {
      await app.close();
    }
  });
});
