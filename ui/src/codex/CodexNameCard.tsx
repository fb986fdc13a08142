// The codex names in the text: hands the page-wide matcher to the editors 120 ms after the entries
// change (while names are underlined), and shows a card about the entry when the pointer rests on
// an underlined name.
import { useEffect, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { appState } from '../app/appState';
import { setCodexMatcher, setCodexRevealMatcher } from '../editor/codexAids';
import { useSettings } from '../settings/settingsStore';
import { codexStore } from './codexStore';
import { openBeside, openInCodex } from './codexOpen';
import { EntryAvatar } from './EntryAvatar';
import { fieldText, kindLabel, shortened } from './entryLists';
import { buildNameMatcher } from './nameMatcher';
import { entryChoice } from './typeOptions';

const HANDOVER_MS = 120;
const SHOW_MS = 420;
const SHOW_AGAIN_MS = 90;
const HIDE_MS = 240;
const CARD_WIDTH = 340;

interface Shown {
  entryId: string;
  left: number;
  top: number;
  above: boolean;
}

// Whether another part of the page (the entry menu) holds the pointer's attention.
let cardsHeld = false;
export function holdCodexCards(held: boolean): void {
  cardsHeld = held;
}

function placeFor(mark: Element): Omit<Shown, 'entryId'> {
  const rect = mark.getBoundingClientRect();
  const left = Math.max(8, Math.min(rect.left, window.innerWidth - CARD_WIDTH - 8));
  const above = rect.bottom + 240 > window.innerHeight && rect.top > 260;
  return { left, top: above ? rect.top - 6 : rect.bottom + 6, above };
}

export function CodexNameCard() {
  const entries = useStore(codexStore, (s) => s.codexEntries);
  const sections = useStore(codexStore, (s) => s.codexSections);
  const options = useStore(codexStore, (s) => s.codexTypeOptions);
  const underline = useSettings((s) => s.codex_mentions) !== false;
  const inCodex = appState((s) => s.activeViewMode === 'codex');
  const [shown, setShown] = useState<Shown | null>(null);
  const shownRef = useRef<Shown | null>(null);
  shownRef.current = shown;
  const cardRef = useRef<HTMLDivElement>(null);

  // The matcher follows the entries after a pause; it goes with this component.
  useEffect(() => {
    const timer = setTimeout(() => setCodexMatcher(underline && entries.length > 0 ? buildNameMatcher(entries) : null), HANDOVER_MS);
    return () => clearTimeout(timer);
  }, [entries, underline]);
  useEffect(() => {
    setCodexRevealMatcher(() => buildNameMatcher(codexStore.getState().codexEntries));
    return () => {
      setCodexMatcher(null);
      setCodexRevealMatcher(null);
    };
  }, []);

  // One timer for showing and hiding: a new one replaces the pending one.
  useEffect(() => {
    if (!underline) {
      setShown(null);
      return;
    }
    let timer: ReturnType<typeof setTimeout> | undefined;
    const later = (ms: number, run: () => void) => {
      clearTimeout(timer);
      timer = setTimeout(run, ms);
    };
    const onOver = (e: MouseEvent) => {
      if (e.buttons !== 0) return;
      const target = e.target as Element | null;
      if (cardRef.current?.contains(target)) {
        clearTimeout(timer);
        return;
      }
      const mark = target?.closest?.('.codex-mention[data-codex-id]');
      if (mark && !cardsHeld) {
        const entryId = (mark as HTMLElement).dataset.codexId!;
        if (shownRef.current?.entryId === entryId) {
          clearTimeout(timer);
          return;
        }
        later(shownRef.current ? SHOW_AGAIN_MS : SHOW_MS, () => setShown({ entryId, ...placeFor(mark) }));
      } else if (shownRef.current) later(HIDE_MS, () => setShown(null));
      else clearTimeout(timer);
    };
    const hideNow = (e: Event) => {
      if (e.type === 'keydown' && cardRef.current?.contains(e.target as Node) && (e as KeyboardEvent).key !== 'Escape') return;
      if (e.type === 'pointerdown' && cardRef.current?.contains(e.target as Node)) return;
      clearTimeout(timer);
      setShown(null);
    };
    document.addEventListener('mouseover', onOver);
    document.addEventListener('pointerdown', hideNow, true);
    document.addEventListener('keydown', hideNow, true);
    window.addEventListener('scroll', hideNow, true);
    return () => {
      clearTimeout(timer);
      document.removeEventListener('mouseover', onOver);
      document.removeEventListener('pointerdown', hideNow, true);
      document.removeEventListener('keydown', hideNow, true);
      window.removeEventListener('scroll', hideNow, true);
    };
  }, [underline]);

  const entry = shown && entries.find((e) => e.id === shown.entryId);
  if (!shown || !entry) return null;
  const chip = entryChoice(entry, options);
  const summary = fieldText(entry, 'summary').trim();
  const notes = fieldText(entry, 'notes').trim();
  return (
    <div
      ref={cardRef}
      className="codex-card"
      role="dialog"
      aria-label={entry.name}
      style={{ left: shown.left, top: shown.top, width: CARD_WIDTH, transform: shown.above ? 'translateY(-100%)' : undefined }}
    >
      <div className="codex-card-head">
        <EntryAvatar entry={entry} size={44} />
        <div>
          <small className="codex-kind">{kindLabel(entry.entry_type, sections)}</small>
          <div className="codex-card-name">{entry.name}</div>
          {chip && (
            <span className="codex-chip" style={chip.color ? { color: chip.color, background: chip.background ?? undefined } : undefined}>
              {chip.text}
            </span>
          )}
        </div>
      </div>
      {summary && <p className="codex-card-summary">{summary}</p>}
      {notes && <p className="codex-card-notes">{shortened(notes, 220)}</p>}
      {!summary && !notes && <p className="codex-muted">{`Nothing written about ${entry.name} yet.`}</p>}
      <div className="codex-card-actions">
        {!inCodex && (
          <button type="button" onClick={() => (setShown(null), openBeside(entry.id))}>
            Open beside
          </button>
        )}
        <button type="button" onClick={() => (setShown(null), openInCodex(entry.id))}>
          Open in Codex
        </button>
      </div>
    </div>
  );
}
