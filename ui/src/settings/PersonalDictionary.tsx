// The personal dictionary section: search, add (typed or from a file), remove, export.
import { useState } from 'react';
import { Section } from './controls';
import { emit } from '../app/events';
import { errorText } from './errorText';
import { settingsCommands } from './commands';
import { updateSettings, useSettings } from './settingsStore';
import { parseWordList } from './wordList';

const SHOWN_WORDS = 200;
const number = (n: number) => n.toLocaleString();

// The message after words were offered to the dictionary.
export function addedMessage(added: number, offered: number): string {
  if (added === 0) {
    return offered === 1 ? 'That word was already in your dictionary.' : `All ${number(offered)} words were already in your dictionary.`;
  }
  if (added === offered) return added === 1 ? `Added ${number(added)} word.` : `Added ${number(added)} words.`;
  return `Added ${number(added)} words. ${number(offered - added)} were already there.`;
}

export function PersonalDictionary() {
  const words = useSettings((s) => s.custom_dictionary);
  const [search, setSearch] = useState('');
  const [adding, setAdding] = useState(false);
  const [typed, setTyped] = useState('');
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [confirmingRemoveAll, setConfirmingRemoveAll] = useState(false);

  const matching = search ? words.filter((w) => w.toLowerCase().includes(search.toLowerCase())) : words;

  const run = async (work: () => Promise<string | null>, failure = "Couldn't update the dictionary: ") => {
    setBusy(true);
    setMessage(null);
    try {
      const done = await work();
      if (done !== null) setMessage(done);
    } catch (error) {
      console.error('[dictionary]', error);
      setMessage(failure + errorText(error));
    } finally {
      setBusy(false);
    }
  };
  const addWords = (text: string, fromFile: boolean) =>
    run(async () => {
      const offered = parseWordList(text);
      if (offered.length === 0) {
        return fromFile
          ? "That file didn't contain any words. It should be plain text with one word per line."
          : "That didn't contain any words. Put one word per line.";
      }
      const before = words.length;
      const after = await settingsCommands.addWordsToDictionary(offered);
      updateSettings({ custom_dictionary: after });
      emit('spellcheck-settings-changed', undefined, window);
      if (!fromFile) {
        setTyped('');
        setAdding(false);
      }
      return addedMessage(after.length - before, offered.length);
    });
  const remove = (list: string[], done: string) =>
    run(async () => {
      const after = await settingsCommands.removeWordsFromDictionary(list);
      updateSettings({ custom_dictionary: after });
      emit('spellcheck-settings-changed', undefined, window);
      return done;
    });

  return (
    <Section title="Personal dictionary">
      <p className="settings-hint">
        Words here are never flagged as misspelt, in every project. A word added in lower case also covers it
        capitalised and in capitals.
      </p>
      <div className="settings-row">
        <input
          type="search"
          placeholder="Search your words"
          value={search}
          disabled={words.length === 0}
          onChange={(e) => setSearch(e.target.value)}
        />
        <span className="settings-value">{words.length === 1 ? '1 word' : `${number(words.length)} words`}</span>
      </div>
      {words.length === 0 ? (
        <p className="settings-hint">
          No words yet. Right-click a flagged word while writing and choose “Add to Dictionary”, or paste a list in
          below.
        </p>
      ) : matching.length === 0 ? (
        <p className="settings-hint">No words match “{search}”.</p>
      ) : (
        <ul className="settings-word-list">
          {matching.slice(0, SHOWN_WORDS).map((word) => (
            <li key={word}>
              {word}
              <button type="button" title={`Remove "${word}"`} aria-label={`Remove "${word}"`} disabled={busy} onClick={() => remove([word], `Removed "${word}".`)}>
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      {matching.length > SHOWN_WORDS && (
        <p className="settings-hint">
          Showing the first {SHOWN_WORDS} of {number(matching.length)} matching words. Search to narrow them down.
        </p>
      )}
      <div className="settings-buttons">
        <button type="button" className="settings-button" disabled={busy} onClick={() => setAdding(!adding)}>
          {adding ? 'Cancel' : 'Add words…'}
        </button>
        <button
          type="button"
          className="settings-button"
          disabled={busy}
          onClick={async () => {
            setMessage(null);
            let text: string | null;
            try {
              text = await settingsCommands.importDictionaryFile();
            } catch (error) {
              // The command's sentence says what is wrong with the file (unreadable, too large).
              console.error('[dictionary]', error);
              setMessage(errorText(error));
              return;
            }
            if (text !== null) await addWords(text, true);
          }}
        >
          Import…
        </button>
        <button
          type="button"
          className="settings-button"
          disabled={busy || words.length === 0}
          onClick={() =>
            run(
              async () => ((await settingsCommands.exportDictionaryFile(words)) ? `Exported ${number(words.length)} words.` : null),
              "Couldn't export the dictionary: ",
            )
          }
        >
          Export…
        </button>
        <button type="button" className="settings-button" disabled={busy || words.length === 0} onClick={() => setConfirmingRemoveAll(true)}>
          Remove all
        </button>
      </div>
      {adding && (
        <div className="settings-add-words">
          <textarea
            rows={6}
            placeholder={'One word per line\nkaleth\nvorn\nthessaly'}
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
          />
          <button type="button" className="settings-button primary" disabled={busy || !typed.trim()} onClick={() => addWords(typed, false)}>
            Add to dictionary
          </button>
        </div>
      )}
      {message && <p className="settings-message">{message}</p>}
      {confirmingRemoveAll && (
        <div className="settings-confirm" role="alertdialog" aria-label="Remove All Words">
          <h4>Remove All Words</h4>
          <p>
            This empties your personal dictionary, all {number(words.length)} words. Every one of them will start being
            flagged as a misspelling again. Export first if you might want them back.
          </p>
          <div className="settings-buttons">
            <button type="button" className="settings-button" onClick={() => setConfirmingRemoveAll(false)}>
              Cancel
            </button>
            <button
              type="button"
              className="settings-button danger"
              onClick={() => {
                setConfirmingRemoveAll(false);
                remove([...words], `Removed all ${number(words.length)} words.`);
              }}
            >
              Remove All
            </button>
          </div>
        </div>
      )}
    </Section>
  );
}
