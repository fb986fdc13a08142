// The image viewer of an entry's gallery: one picture at a time, stepping round with the arrow
// keys or the buttons; Escape closes it.
import { useEffect, useState } from 'react';
import { pictureAddress } from './EntryAvatar';
import { useDialogFocus } from '../app/dialogFocus';

export function ImageViewer({ pictures, start, onClose }: { pictures: string[]; start: number; onClose: () => void }) {
  const dialogRef = useDialogFocus();
  const [index, setIndex] = useState(start);
  const count = pictures.length;
  const step = (by: number) => setIndex((i) => (i + by + count) % count);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
      else if (e.key === 'ArrowLeft' && count > 1) step(-1);
      else if (e.key === 'ArrowRight' && count > 1) step(1);
      else return;
      e.preventDefault();
      e.stopPropagation();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  });
  const picture = pictures[Math.min(index, count - 1)];
  const src = pictureAddress(picture);
  return (
    <div className="codex-viewer" ref={dialogRef} role="dialog" aria-modal="true" aria-label="Picture" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      {src ? <img src={src} alt="" data-picture={picture} /> : <span className="codex-image-missing">Image missing</span>}
      <div className="codex-viewer-bar">
        {count > 1 && (
          <>
            <button type="button" onClick={() => step(-1)}>
              Previous
            </button>
            <span className="codex-viewer-place">{`${index + 1} / ${count}`}</span>
            <button type="button" onClick={() => step(1)}>
              Next
            </button>
          </>
        )}
        <button type="button" onClick={onClose}>
          Close
        </button>
      </div>
    </div>
  );
}
