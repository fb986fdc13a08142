// The invitation card in the corner of the workspace: a round button that opens a card inviting
// the author into the sharing service, with an invitation to copy; closing it hides it for a
// while, and closing it three times in a row asks whether to hide it for a few days.
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type MouseEvent } from 'react';
import { appState } from '../app/appState';
import { useSettings } from '../settings/settingsStore';
import { world } from '../app/world';
import { openWorldLink } from './WorldBoard';
import { ASK_AFTER, NUDGE_KEY, closed, hiddenForDays, isHidden, readNudge, type Nudge } from './worldNudge';
import './world.css';

const INVITE = "Meet me at the lamp-post. Let's work on our WIPs together.";
const COPIED_MS = 2200;
const CLOCK_MS = 60_000;
// The open card stands above its round button.
const ROUND_BUTTON_SPACE = 64;

type Mode = 'closed' | 'open' | 'asking';

function loadNudge(): Nudge {
  try {
    return readNudge(globalThis.localStorage?.getItem(NUDGE_KEY) ?? null);
  } catch {
    return readNudge(null);
  }
}

function saveNudge(nudge: Nudge): void {
  try {
    globalThis.localStorage?.setItem(NUDGE_KEY, JSON.stringify(nudge));
  } catch {
    // storage that cannot be written is ignored
  }
}

export function WorldCard() {
  const projectOpen = appState((s) => s.projectOpen);
  const focusMode = appState((s) => s.focusMode);
  const viewMode = appState((s) => s.activeViewMode);
  if (!world.on || !projectOpen || focusMode || viewMode !== 'editor') return null;
  return <Card />;
}

// Where the card sits: 14 px in from the anchor's right and bottom, above the notifications when
// they overlap it, no wider than the anchor (and the window) allows.
function usePlacement(): CSSProperties | null {
  const showInspector = appState((s) => s.showInspector);
  const toast = appState((s) => s.toast);
  const [place, setPlace] = useState<CSSProperties | null>(null);
  useLayoutEffect(() => {
    const anchor = () => document.querySelector(showInspector ? '.inspector' : '.workspace-center') ?? document.querySelector('.workspace-center');
    const measure = () => {
      const box = anchor()?.getBoundingClientRect();
      if (!box || box.width === 0 || box.height === 0) return setPlace(null);
      const right = Math.max(0, window.innerWidth - box.right) + 14;
      let bottom = Math.max(0, window.innerHeight - box.bottom) + 14;
      const stack = document.querySelector('.toast')?.getBoundingClientRect();
      if (stack && stack.width > 0 && stack.left < box.right && stack.right > box.left) {
        bottom = Math.max(bottom, window.innerHeight - stack.top + 10);
      }
      setPlace({ right, bottom, maxWidth: Math.max(160, Math.min(box.width, window.innerWidth) - 28) });
    };
    measure();
    const observer = new ResizeObserver(measure);
    const target = anchor();
    if (target) observer.observe(target);
    const stack = document.querySelector('.toast');
    if (stack) observer.observe(stack);
    window.addEventListener('resize', measure);
    return () => {
      observer.disconnect();
      window.removeEventListener('resize', measure);
    };
  }, [showInspector, toast]);
  return place;
}

function Card() {
  const suggestions = useSettings((s) => s.world_suggestions);
  const [nudge, setNudge] = useState(loadNudge);
  const [mode, setMode] = useState<Mode>('closed');
  const [now, setNow] = useState(() => Date.now());
  const [copied, setCopied] = useState(false);
  const place = usePlacement();
  const roundRef = useRef<HTMLButtonElement>(null);
  const closeRef = useRef<HTMLButtonElement>(null);
  const focusAfter = useRef<'round' | 'close' | null>(null);

  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key === NUDGE_KEY || event.key === null) setNudge(loadNudge());
    };
    window.addEventListener('storage', onStorage);
    const clock = setInterval(() => setNow(Date.now()), CLOCK_MS);
    return () => {
      window.removeEventListener('storage', onStorage);
      clearInterval(clock);
    };
  }, []);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  useEffect(() => {
    const target = focusAfter.current === 'round' ? roundRef.current : focusAfter.current === 'close' ? closeRef.current : null;
    focusAfter.current = null;
    target?.focus();
  });

  const change = (next: Nudge, nextMode: Mode) => {
    setNudge(next);
    saveNudge(next);
    setMode(nextMode);
    setNow(Date.now());
  };
  // A click with detail 0 came from the keyboard.
  const byKeyboard = (event: MouseEvent) => event.detail === 0;

  const visible = mode === 'asking' || (suggestions !== false && !isHidden(nudge, now));
  if (!visible || !place) return null;

  const closeCard = () => {
    const time = Date.now();
    const next = closed(nudge, time);
    change(next, next.streak >= ASK_AFTER ? 'asking' : 'closed');
  };
  const stepThrough = () => {
    change({ ...nudge, streak: 0 }, 'closed');
    openWorldLink(world.community);
  };
  const copyInvite = async () => {
    const text = `${INVITE} ${world.community}/?ref=app`;
    try {
      await navigator.clipboard.writeText(text);
      setCopied(true);
    } catch {
      if (copyThroughField(text)) setCopied(true);
    }
  };

  const style: CSSProperties = { ...place };
  if (mode === 'closed') {
    return (
      <button
        ref={roundRef}
        type="button"
        className="world-card-round"
        aria-label="Tavlen World"
        style={style}
        onClick={(event) => {
          if (byKeyboard(event)) focusAfter.current = 'close';
          setMode('open');
        }}
      >
        Write with your buddy
      </button>
    );
  }
  if (mode === 'asking') {
    return (
      <div className="world-card" role="dialog" aria-label="Hide it for a few days?" style={style}>
        <h2>Hide it for a few days?</h2>
        <p>Tavlen World will wait in Settings if you want it sooner.</p>
        <div className="world-card-actions">
          <button type="button" onClick={() => change(hiddenForDays(Date.now()), 'closed')}>
            Hide for 3 days
          </button>
          <button
            type="button"
            onClick={(event) => {
              if (byKeyboard(event)) focusAfter.current = 'round';
              change({ hiddenUntil: 0, streak: 0 }, 'closed');
            }}
          >
            Keep it
          </button>
        </div>
      </div>
    );
  }
  return (
    <>
      <button ref={roundRef} type="button" className="world-card-round" aria-label="Tavlen World" aria-expanded="true" style={style} onClick={() => setMode('closed')}>
        Write with your buddy
      </button>
      <div
        className="world-card"
        role="dialog"
        aria-label="Step through"
        style={{ ...style, bottom: (place.bottom as number) + ROUND_BUTTON_SPACE }}
        onKeyDown={(event) => {
          if (event.key !== 'Escape') return;
          event.stopPropagation();
          focusAfter.current = 'round';
          setMode('closed');
        }}
      >
        <header className="world-card-header">
          <h2>Step through</h2>
          <button ref={closeRef} type="button" aria-label="Close" onClick={closeCard}>
            ×
          </button>
        </header>
        <p>Grab a writing buddy or two and work on your WIPs side by side.</p>
        <button type="button" className="primary" onClick={stepThrough}>
          Step through to Tavlen World
        </button>
        <div className="world-card-invite">
          <span className="world-card-invite-label">{copied ? 'Invite copied' : 'Invite your writing buddies'}</span>
          <p>{INVITE}</p>
          <p className="world-card-address">{world.community.replace(/^https?:\/\//, '')}</p>
          <button type="button" onClick={() => void copyInvite()}>
            Copy invite
          </button>
        </div>
      </div>
    </>
  );
}

// The fallback when the clipboard refuses: a hidden text field, selected, and the copy command.
function copyThroughField(text: string): boolean {
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.style.position = 'fixed';
  field.style.opacity = '0';
  document.body.appendChild(field);
  field.select();
  try {
    return document.execCommand('copy');
  } catch {
    return false;
  } finally {
    field.remove();
  }
}
