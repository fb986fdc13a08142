// The interface's stores for tests: all of them set back at once, and fields set on whichever
// store holds them.
import { appState, initialAppState, type AppStateFields } from '../app/appState';
import { annotationsStore, initialAnnotations, type AnnotationsFields } from '../annotations/annotationStore';
import { editorStore, initialEditor, type EditorFields } from '../editor/editorStore';
import { forgetFailingSaves } from '../app/failingSaves';
import { initialStats, statsStore, type StatsFields } from '../stats/statsStore';

export type AllFields = AppStateFields & StatsFields & AnnotationsFields & EditorFields;

interface Held<T> {
  initial: () => T;
  store: { setState(fields: Partial<T>, replace?: false): void; setState(fields: T, replace: true): void };
}

const STORES: Held<any>[] = [
  { initial: initialAppState, store: appState },
  { initial: initialStats, store: statsStore },
  { initial: initialAnnotations, store: annotationsStore },
  { initial: initialEditor, store: editorStore },
];

// Sets every store back to its state with no project open.
export function resetStores(): void {
  forgetFailingSaves();
  for (const { initial, store } of STORES) {
    Object.assign((store as unknown as { getInitialState(): object }).getInitialState(), initial());
    store.setState(initial(), true);
  }
}

// Sets each field on the store that holds it.
export function setFields(fields: Partial<AllFields>): void {
  for (const { initial, store } of STORES) {
    const keys = Object.keys(initial());
    const mine = Object.fromEntries(Object.entries(fields).filter(([key]) => keys.includes(key)));
    if (Object.keys(mine).length) store.setState(mine);
  }
}

// Rendering without a browser reads each store's server snapshot, its initial record: this fills
// those records with the stores' present state (resetStores empties them again).
export function fillServerSnapshots(): void {
  for (const { store } of STORES) {
    const held = store as unknown as { getInitialState(): object; getState(): object };
    Object.assign(held.getInitialState(), held.getState());
  }
}
