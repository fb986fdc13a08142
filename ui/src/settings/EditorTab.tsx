// The Editor tab: the writing font and text size, the writing column, the typing aids, focus mode
// and spelling with the personal dictionary.
import { editorTextSizePx, TEXT_SIZE_NAMES } from './config';
import { ChoiceList, FontPicker, Section, Switch } from './controls';
import { PersonalDictionary } from './PersonalDictionary';
import { updateSettings, useSettings } from './settingsStore';
import { DropDown } from '../app/DropDown';
import { emit } from '../app/events';
import {
  addDictionary,
  chooseMainDictionary,
  dictionariesInUse,
  dictionaryLabel,
  dictionarySettings,
  MAX_DICTIONARIES,
  removeDictionary,
  SPELLCHECK_DICTIONARIES,
} from './spellcheckLocales';

const WIDTH_OPTIONS = [
  { value: 'S', label: 'Narrow', description: '520 px' },
  { value: 'N', label: 'Normal', description: '720 px' },
  { value: 'W', label: 'Wide', description: '900 px' },
  { value: 'F', label: 'Full', description: 'No limit' },
];
const LINE_HEIGHT_OPTIONS = [
  { value: 1.4, label: 'Tight', description: '1.4×' },
  { value: 1.6, label: 'Compact', description: '1.6×' },
  { value: 1.85, label: 'Normal', description: '1.85×' },
  { value: 2.1, label: 'Relaxed', description: '2.1×' },
  { value: 2.5, label: 'Double', description: '2.5×' },
];
const ALIGN_OPTIONS = [
  { value: 'left', label: 'Left' },
  { value: 'center', label: 'Center' },
  { value: 'right', label: 'Right' },
  { value: 'justify', label: 'Justified' },
];
const FOCUS_WIDTH_OPTIONS = [
  { value: 45, label: '45%', description: 'Narrow' },
  { value: 60, label: '60%', description: 'Normal' },
  { value: 75, label: '75%', description: 'Wide' },
  { value: 90, label: '90%', description: 'X-Wide' },
  { value: 100, label: '100%', description: 'Full' },
];
const FOCUS_EXIT_OPTIONS = [
  { value: 'both', label: 'Esc or the × button' },
  { value: 'button', label: 'The × button only' },
  { value: 'escape', label: 'Esc only (hide the ×)' },
];
const FOCUS_DIMMING_OPTIONS = [
  { value: 'off', label: 'Off' },
  { value: 'paragraph', label: 'Current paragraph' },
  { value: 'sentence', label: 'Current sentence' },
];


function TextSize() {
  const scale = useSettings((s) => s.editor_font_scale);
  const size = editorTextSizePx(scale);
  return (
    <div className="settings-text-size">
      <label className="settings-row">
        <span className="settings-row-label">Text size</span>
        <input
          type="range"
          min={12}
          max={32}
          step={1}
          value={size}
          onChange={(e) => updateSettings({ editor_font_scale: e.target.value })}
        />
        <span className="settings-value">{size}px</span>
      </label>
      <div className="settings-size-marks">
        {TEXT_SIZE_NAMES.map(([name, px]) => {
          const t = (px - 12) / 20;
          return (
            <button
              key={name}
              type="button"
              className={px === size ? 'on' : ''}
              style={{ left: `calc(${t * 100}% + ${8 - 16 * t}px)` }}
              onClick={() => updateSettings({ editor_font_scale: String(px) })}
            >
              {name}
            </button>
          );
        })}
      </div>
    </div>
  );
}

function Spelling({ failedDictionaries }: { failedDictionaries: readonly string[] }) {
  const enabled = useSettings((s) => s.spellcheck_enabled) !== false;
  const locales = useSettings((s) => s.spellcheck_locales);
  const locale = useSettings((s) => s.spellcheck_locale);
  const inUse = dictionariesInUse({ spellcheck_locales: locales, spellcheck_locale: locale });
  const store = (list: string[]) => {
    updateSettings(dictionarySettings(list));
    emit('spellcheck-settings-changed', undefined, window);
  };
  const failed = inUse.filter((l) => failedDictionaries.includes(l));
  return (
    <Section title="Spelling">
      <p className="settings-hint">
        The dictionaries spell checking uses. Switch the main one to stop regional spellings being flagged, or add more
        for writing in several languages. Changes apply at once to every open document.
      </p>
      <Switch
        label="Enable spellcheck"
        checked={enabled}
        onChange={(on) => {
          updateSettings({ spellcheck_enabled: on });
          emit('spellcheck-settings-changed', undefined, window);
        }}
      />
      <div className="settings-row">
        <span className="settings-row-label">Dictionary</span>
        <DropDown
          label="Dictionary"
          value={inUse[0]}
          placeholder={dictionaryLabel(inUse[0])}
          disabled={!enabled}
          choices={SPELLCHECK_DICTIONARIES.map(([id, label]) => ({ id, label }))}
          onPick={(l) => store(chooseMainDictionary(inUse, l))}
        />
      </div>
      {(inUse.length > 1 || inUse.length < MAX_DICTIONARIES) && (
        <div className="settings-row">
          <span className="settings-row-label">Also accept</span>
          <span className="settings-hint">
            For writing in more than one language. A word has to be wrong in every language here before it's flagged.
          </span>
          <span className="settings-chips">
            {inUse.slice(1).map((l) => (
              <span key={l} className="settings-chip">
                {dictionaryLabel(l)}
                <button
                  type="button"
                  title={`Stop checking ${dictionaryLabel(l)}`}
                  disabled={!enabled}
                  onClick={() => store(removeDictionary(inUse, l))}
                >
                  ×
                </button>
              </span>
            ))}
            {inUse.length < MAX_DICTIONARIES ? (
              <DropDown
                label="Add a language"
                value={null}
                placeholder="Add a language"
                disabled={!enabled}
                choices={SPELLCHECK_DICTIONARIES.filter(([id]) => !inUse.includes(id)).map(([id, label]) => ({ id, label }))}
                onPick={(l) => store(addDictionary(inUse, l))}
              />
            ) : (
              <span className="settings-hint">Up to {MAX_DICTIONARIES} languages</span>
            )}
          </span>
        </div>
      )}
      {enabled && failed.length > 0 && (
        <p className="settings-warning">
          Spellcheck isn't running for {failed.map(dictionaryLabel).join(' or ')}.{' '}
          {failed.length === 1
            ? "The dictionary failed to load, so words in that language aren't being checked and text will look error-free even if it isn't."
            : "The dictionaries failed to load, so words in those languages aren't being checked and text will look error-free even if it isn't."}{' '}
          Pick another language, or restart Tavlen and report it if it keeps happening.
        </p>
      )}
    </Section>
  );
}

export function EditorTab({
  fontOptions,
  fontList,
  failedDictionaries = [],
}: {
  fontOptions: readonly { value: string; label: string }[];
  fontList: (font: string) => string;
  failedDictionaries?: readonly string[];
}) {
  const s = useSettings((settings) => settings);
  const writingFont = s.writing_font;
  const previewFont = writingFont ? fontList(writingFont) : 'var(--font-main)';
  const toggleInvisibles = (change: Partial<typeof s>) => {
    updateSettings(change);
    emit('invisibles-changed', undefined, window);
  };
  return (
    <>
      <Section title="Font">
        <FontPicker
          label="Writing font"
          options={[{ value: '', label: 'Same as the app font' }, ...fontOptions]}
          value={writingFont}
          fontList={(v) => (v ? fontList(v) : 'var(--font-main)')}
          onSet={(v) => updateSettings({ writing_font: v })}
        />
        <p
          className="settings-writing-preview"
          style={{
            fontFamily: previewFont,
            fontSize: `${editorTextSizePx(s.editor_font_scale)}px`,
            textAlign: (s.editor_text_align || 'left') as 'left',
            lineHeight: s.editor_line_height,
          }}
        >
          It was a bright cold day in April, and the clocks were striking thirteen. She closed the door behind her and
          began to write.
        </p>
      </Section>
      <Section title="Text">
        <TextSize />
        <ChoiceList label="Text width" value={s.editor_content_width} options={WIDTH_OPTIONS} onChange={(v) => updateSettings({ editor_content_width: v })} />
        <ChoiceList label="Line spacing" value={s.editor_line_height} options={LINE_HEIGHT_OPTIONS} onChange={(v) => updateSettings({ editor_line_height: v })} />
        <ChoiceList label="Alignment" value={s.editor_text_align} options={ALIGN_OPTIONS} onChange={(v) => updateSettings({ editor_text_align: v })} />
      </Section>
      <Section title="Writing aids">
        <Switch label="Capitalise sentences" checked={s.auto_capitalise === true} onChange={(on) => updateSettings({ auto_capitalise: on })} />
        <Switch label="Typewriter scrolling" checked={s.typewriter_scrolling === true} onChange={(on) => updateSettings({ typewriter_scrolling: on })} />
        <Switch
          label="Show formatting marks"
          description="Ctrl+Shift+8 toggles them while you write."
          checked={s.show_invisibles === true}
          onChange={(on) => toggleInvisibles({ show_invisibles: on })}
        />
        <Switch label="Flag spacing mistakes" checked={s.flag_whitespace_issues !== false} onChange={(on) => toggleInvisibles({ flag_whitespace_issues: on })} />
        <Switch label="Underline Codex names" checked={s.codex_mentions !== false} onChange={(on) => updateSettings({ codex_mentions: on })} />
        <Switch label="Type @ to name a Codex entry" checked={s.codex_at_link !== false} onChange={(on) => updateSettings({ codex_at_link: on })} />
      </Section>
      <Section title="Focus mode">
        <ChoiceList label="Focus mode width" value={s.focus_width_pct ?? 60} options={FOCUS_WIDTH_OPTIONS} onChange={(v) => updateSettings({ focus_width_pct: v })} />
        <ChoiceList label="Leave focus mode with" value={s.focus_exit ?? 'both'} options={FOCUS_EXIT_OPTIONS} onChange={(v) => updateSettings({ focus_exit: v })} />
        <ChoiceList label="Focus mode dimming" value={s.focus_dimming ?? 'off'} options={FOCUS_DIMMING_OPTIONS} onChange={(v) => updateSettings({ focus_dimming: v })} />
      </Section>
      <Spelling failedDictionaries={failedDictionaries} />
      <PersonalDictionary />
    </>
  );
}
