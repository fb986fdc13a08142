// Two windows on a book that could not be locked: a save that found the document written by the
// other window kept that text as a snapshot. The author learns which document and where its other
// text is, and the document's versions show it.
import { appState, showToast } from '../app/appState';
import { snapshotsChanged } from '../annotations/snapshotState';
import type { SaveResult } from '../stats/commands';

export function keptApartSentence(name: string, message: string): string {
  return `\u201C${name}\u201D was also changed in another Tavlen window. Its text from there is kept in Versions as \u201C${message}\u201D.`;
}

export function tellKeptApart(docId: string, result: SaveResult): void {
  const kept = result.keptApart;
  if (!kept) return;
  const name = appState.getState().documents.find((d) => d.id === docId)?.name ?? 'This document';
  showToast(keptApartSentence(name, kept.message));
  snapshotsChanged(docId);
}
