// The chapter picture's width: the per cent shown in its row, and the dialog that changes it and
// saves the style at once.
import { useState } from 'react';
import { flushProjectStyleSave } from '../projectStyle';
import { editStyle } from '../styleStore';
import { Dialog } from './controls/Dialog';
import { CHAPTER_PICTURE_MAX, CHAPTER_PICTURE_MIN, chapterPictureSize } from './rules';

// Stores the width and saves at once; a text that is no number changes nothing.
export async function storeChapterPictureSize(typed: string): Promise<boolean> {
  const size = chapterPictureSize(typed);
  if (size === null) return false;
  editStyle((config) => void (config.doc_image_size = size));
  await flushProjectStyleSave();
  return true;
}

export function ChapterPictureSize({ value }: { value: number }) {
  const [open, setOpen] = useState(false);
  const [typed, setTyped] = useState('');
  const close = () => setOpen(false);
  const valid = chapterPictureSize(typed) !== null;
  const confirm = () => {
    if (!valid) return;
    setOpen(false);
    void storeChapterPictureSize(typed);
  };
  return (
    <div className="styler-picture-size">
      <span className="styler-value">{value}%</span>
      <button
        type="button"
        className="styler-button"
        onClick={() => {
          setTyped(String(value));
          setOpen(true);
        }}
      >
        Change…
      </button>
      {open && (
        <Dialog
          title="Chapter picture size"
          onCancel={close}
          actions={
            <>
              <button type="button" className="styler-button" onClick={close}>
                Cancel
              </button>
              <button type="button" className="styler-button primary" disabled={!valid} onClick={confirm}>
                Apply
              </button>
            </>
          }
        >
          <label className="styler-dialog-field">
            <span>
              Width of chapter pictures, in per cent of the text width ({CHAPTER_PICTURE_MIN} to {CHAPTER_PICTURE_MAX})
            </span>
            <input
              type="number"
              min={CHAPTER_PICTURE_MIN}
              max={CHAPTER_PICTURE_MAX}
              step={1}
              value={typed}
              autoFocus
              onChange={(e) => setTyped(e.target.value)}
              onKeyDown={(e) => e.key === 'Enter' && confirm()}
            />
          </label>
        </Dialog>
      )}
    </div>
  );
}
