// The "Timeline settings" panel over the view: its six sections, the "Saved" tick, and the display
// section (the others are in their own module). The panel keeps no data: every change goes to the view's shell, which shows and saves it.
import { openFileDialog } from '../app/bridge';
import type { Density, TimelineBackground } from './lanes';
import type { TimelineMarker } from './records';
import { AgesSection, DatesSection, PeriodsSection, ShiftSection, UnitSection } from './SettingsSections';
import type { ShiftResult } from './settingsRules';
import type { TimelineCalendar } from './storyCalendar';

export const SETTINGS_SECTIONS = [
  { id: 'display', label: 'Display' },
  { id: 'unit', label: 'Unit' },
  { id: 'calendar', label: 'Dates' },
  { id: 'markers', label: 'Periods' },
  { id: 'shift', label: 'Shift events' },
  { id: 'ages', label: 'Ages' },
] as const;
export type SettingsSection = (typeof SETTINGS_SECTIONS)[number]['id'];

const DENSITIES: { id: Density; label: string; hint: string }[] = [
  { id: 'compact', label: 'Compact', hint: 'Titles only — the most on screen at once.' },
  { id: 'comfortable', label: 'Comfortable', hint: 'Titles and dates.' },
  { id: 'detailed', label: 'Detailed', hint: 'Titles, dates, who is there, and a line of notes.' },
];

export const PICTURE_FILTER = { name: 'Pictures', extensions: ['png', 'jpg', 'jpeg', 'webp', 'gif', 'heic', 'heif'] };

export interface SettingsPanelProps {
  section: SettingsSection;
  setSection: (section: SettingsSection) => void;
  close: () => void;
  saved: boolean;
  density: Density;
  setDensity: (density: Density) => void;
  background: TimelineBackground | null;
  // The picture's address, when it can be shown.
  backgroundSrc: string | null;
  // Uploads a chosen picture into the book and makes it the background.
  chooseBackground: (path: string) => void;
  setBackground: (background: TimelineBackground | null) => void;
  unitLabel: string;
  // Shown at once, saved 500 ms after the last change.
  changeUnitLabel: (label: string) => void;
  calendar: TimelineCalendar;
  // Completed when switched on without a start date, shown at once, saved 500 ms later.
  changeCalendar: (calendar: TimelineCalendar) => void;
  markers: TimelineMarker[];
  periods: PeriodActions;
  // Moves every event and period at or after the cut-off.
  shift: (fromKey: number, delta: number) => Promise<ShiftResult>;
}

export interface PeriodActions {
  add: () => Promise<void>;
  rename: (id: string, label: string) => void;
  // An end that is not after the start is dropped.
  setRange: (id: string, start: number, end: number | null) => void;
  recolour: (id: string, color: string) => void;
  // Asks first.
  remove: (id: string) => void;
}

export function SettingsPanel(p: SettingsPanelProps) {
  return (
    <div className="timeline-settings" role="dialog" aria-label="Timeline settings">
      <header className="timeline-settings-head">
        <h3>Timeline settings</h3>
        {p.saved && <span className="timeline-saved">✓ Saved</span>}
        <button type="button" title="Close settings" aria-label="Close settings" onClick={p.close}>
          ×
        </button>
      </header>
      <div className="timeline-settings-body">
        <nav className="timeline-settings-nav">
          {SETTINGS_SECTIONS.map((s) => (
            <button key={s.id} type="button" aria-current={p.section === s.id ? 'page' : undefined} onClick={() => p.setSection(s.id)}>
              {s.label}
            </button>
          ))}
        </nav>
        <div className="timeline-settings-section" data-section={p.section}>
          {p.section === 'display' && <DisplaySection {...p} />}
          {p.section === 'unit' && <UnitSection {...p} />}
          {p.section === 'calendar' && <DatesSection {...p} />}
          {p.section === 'markers' && <PeriodsSection {...p} />}
          {p.section === 'shift' && <ShiftSection {...p} />}
          {p.section === 'ages' && <AgesSection {...p} />}
        </div>
      </div>
    </div>
  );
}

function DisplaySection(p: SettingsPanelProps) {
  const choose = async () => {
    const path = await openFileDialog({ chooser: 'picture', filters: [PICTURE_FILTER] });
    if (path) p.chooseBackground(path);
  };
  const bg = p.background;
  return (
    <>
      <fieldset className="timeline-density">
        <legend>Density</legend>
        {DENSITIES.map((d) => (
          <label key={d.id}>
            <input type="radio" name="timeline-density" checked={p.density === d.id} onChange={() => p.setDensity(d.id)} />
            <span>{d.label}</span>
            <small>{d.hint}</small>
          </label>
        ))}
      </fieldset>
      <fieldset className="timeline-background-settings">
        <legend>Background</legend>
        <p className="timeline-hint">
          A picture behind the board — a map, a period photograph, a mood. It stays behind a veil so every label reads clearly. Exports leave it
          out.
        </p>
        {!bg ? (
          <button type="button" onClick={() => void choose()}>
            Choose a picture…
          </button>
        ) : (
          <>
            <div className="timeline-background-preview">
              {p.backgroundSrc && <img src={p.backgroundSrc} alt="" style={{ filter: `blur(${Math.min(6, bg.blur)}px)` }} />}
              <div className="timeline-veil" style={{ opacity: bg.dim / 100 }} />
            </div>
            <label>
              Veil
              <input type="range" min={0} max={90} step={5} value={bg.dim} onChange={(e) => p.setBackground({ ...bg, dim: Number(e.target.value) })} />
              <span>{`${bg.dim}%`}</span>
            </label>
            <label>
              Blur
              <input type="range" min={0} max={16} step={1} value={bg.blur} onChange={(e) => p.setBackground({ ...bg, blur: Number(e.target.value) })} />
              <span>{`${bg.blur}px`}</span>
            </label>
            <button type="button" onClick={() => void choose()}>
              Change picture
            </button>
            <button type="button" onClick={() => p.setBackground(null)}>
              Remove
            </button>
          </>
        )}
      </fieldset>
    </>
  );
}
