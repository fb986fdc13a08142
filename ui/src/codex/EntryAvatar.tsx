// An entry's avatar: its portrait from the book's picture folder, or its initials tinted with the
// colour of its choice; a portrait that cannot be shown turns into the initials for as long as the
// codex view shows.
import { useStore } from 'zustand';
import { convertFileSrc } from '../app/bridge';
import { imagesDirPath } from '../editor/pictureAddress';
import { codexStore } from './codexStore';
import { codexView } from './codexViewState';
import { initials } from './entryLists';
import type { CodexEntry } from './records';
import { entryChoice } from './typeOptions';

// The address a stored picture name is shown from: its last path component in the picture folder.
export function pictureAddress(stored: string): string | null {
  const folder = imagesDirPath();
  const name = stored.split(/[/\\]/).pop() ?? '';
  if (!folder || !name || name === '.' || name === '..') return null;
  return convertFileSrc(`${folder.replace(/\/+$/, '')}/${name}`);
}

export function markPictureBroken(stored: string): void {
  const broken = new Set(codexView.getState().brokenPictures);
  broken.add(stored);
  codexView.setState({ brokenPictures: broken });
}

export function EntryAvatar({ entry, size = 28 }: { entry: CodexEntry; size?: number }) {
  const options = useStore(codexStore, (s) => s.codexTypeOptions);
  const broken = useStore(codexView, (s) => s.brokenPictures);
  const portrait = entry.portrait_path;
  const src = portrait && !broken.has(portrait) ? pictureAddress(portrait) : null;
  const style = { width: size, height: size, fontSize: Math.round(size * 0.4) };
  if (src) {
    return <img className="codex-avatar" style={style} src={src} alt="" draggable={false} onError={() => markPictureBroken(portrait!)} />;
  }
  const color = entryChoice(entry, options)?.color;
  return (
    <span
      className="codex-avatar codex-initials"
      aria-hidden="true"
      style={{ ...style, ...(color ? { color, background: `${color}26` } : {}) }}
    >
      {initials(entry.name)}
    </span>
  );
}
