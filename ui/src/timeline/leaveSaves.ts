// What the timeline holds back from the book for a moment: a change saved a little after the last
// one, a date or a name taken when its field is left, the event form until its Save. Each such part
// registers how to save it now; that runs when the part goes away (the timeline view is left, the
// inspector is closed) and, for every part still shown, before the book is left or the window
// closes. A part's save may start with an `await`, so that the saves of the fields inside it have
// run by the time it reads its form.
import { useCallback, useLayoutEffect, useRef } from 'react';

export type LeaveSave = (leaving: boolean) => void | Promise<void>;

const shown = new Set<{ current: LeaveSave }>();
const underWay = new Set<Promise<void>>();

function run(save: LeaveSave, leaving: boolean): Promise<void> {
  return track((async () => save(leaving))());
}

// A save started elsewhere that leaving the book waits for.
export function track(save: Promise<unknown>): Promise<void> {
  const done = save.then(
    () => {},
    (error) => console.error('[timeline] a save on leaving failed', error),
  );
  underWay.add(done);
  void done.finally(() => underWay.delete(done));
  return done;
}

// `save` is the latest one given; `leaving` is true when it runs because the part goes away. It runs
// in the commit that takes the part away, before the page loses its fields.
export function useSaveOnLeave(save: LeaveSave): void {
  const latest = useRef(save);
  latest.current = save;
  useLayoutEffect(() => {
    const entry = latest;
    shown.add(entry);
    return () => {
      shown.delete(entry);
      void run(entry.current, true);
    };
  }, []);
}

// Saves what every shown part holds, and waits for those saves and for any still under way from
// parts that went away.
export async function flushTimelineSaves(): Promise<void> {
  for (const entry of [...shown]) void run(entry.current, false);
  while (underWay.size > 0) await Promise.all([...underWay]);
}

// Saves made a while after the last change, one waiting per key: a change restarts its key's wait.
// Those still waiting run at once when the part goes away or the book is left.
export function useDelayedSaves(): (key: string, ms: number, save: () => unknown) => void {
  const waiting = useRef(new Map<string, { timer: number; save: () => unknown }>());
  useSaveOnLeave(async () => {
    const due = [...waiting.current.values()];
    waiting.current.clear();
    for (const w of due) window.clearTimeout(w.timer);
    await Promise.all(due.map((w) => w.save()));
  });
  return useCallback((key, ms, save) => {
    const map = waiting.current;
    window.clearTimeout(map.get(key)?.timer);
    const timer = window.setTimeout(() => {
      map.delete(key);
      void save();
    }, ms);
    map.set(key, { timer, save });
  }, []);
}
