// The author's own fonts: uploading font files, each font's four variant slots, and deleting a
// font. Every failure is shown to the author.
import { useState } from 'react';
import { addFontVariant, chooseVariantFile, deleteFont, FONT_VARIANTS, uploadFontFiles } from '../customFonts';
import type { CustomFontInfo } from '../../fonts/commands';
import { styleState } from '../styleStore';
import { attempt } from './attempt';
import { ConfirmDialog, Dialog } from './controls/Dialog';

export function UploadFontButton() {
  return (
    <button type="button" className="styler-button styler-upload-font" onClick={() => attempt(uploadFontFiles)}>
      Upload font…
    </button>
  );
}

// A variant file chosen and waiting for its display name to be confirmed.
interface PendingVariant {
  font: CustomFontInfo;
  variant: string;
  label: string;
  path: string;
  display: string;
}

function FontEntry({ font, onVariant, onDelete }: { font: CustomFontInfo; onVariant: (variant: string, label: string) => void; onDelete: () => void }) {
  return (
    <li className="styler-custom-font" data-stem={font.stem}>
      <span className="styler-custom-font-name">{font.display}</span>
      <div className="styler-font-variants" role="group" aria-label={`Variants of ${font.display}`}>
        {FONT_VARIANTS.map((v) =>
          font.variants.includes(v.id) ? (
            <span key={v.id} className="styler-font-variant present" title={`${v.label} is installed`}>
              {v.label}
            </span>
          ) : (
            <button key={v.id} type="button" className="styler-font-variant missing" aria-label={`Add ${v.label}`} onClick={() => onVariant(v.id, v.label)}>
              + {v.label}
            </button>
          ),
        )}
      </div>
      <button type="button" className="styler-button danger" aria-label={`Delete ${font.display}`} onClick={onDelete}>
        Delete
      </button>
    </li>
  );
}

export function CustomFontList() {
  const fonts = styleState((s) => s.customFonts);
  const [pending, setPending] = useState<PendingVariant | null>(null);
  const [deleting, setDeleting] = useState<CustomFontInfo | null>(null);
  const chooseVariant = (font: CustomFontInfo, variant: string, label: string) =>
    attempt(async () => {
      const chosen = await chooseVariantFile();
      if (chosen) setPending({ font, variant, label, path: chosen.path, display: chosen.name ?? font.display });
    });
  return (
    <div className="styler-custom-fonts">
      <div className="styler-custom-fonts-head">
        <UploadFontButton />
        <span className="styler-hint">TrueType or OpenType files (.ttf, .otf); choose several to add a family’s variants at once.</span>
      </div>
      {fonts.length === 0 ? (
        <p className="styler-hint">No fonts of your own yet.</p>
      ) : (
        <ul className="styler-custom-font-list" aria-label="Your fonts">
          {fonts.map((font) => (
            <FontEntry key={font.stem} font={font} onVariant={(variant, label) => chooseVariant(font, variant, label)} onDelete={() => setDeleting(font)} />
          ))}
        </ul>
      )}
      {pending && (
        <Dialog
          title={`Add ${pending.label} to ${pending.font.display}`}
          onCancel={() => setPending(null)}
          actions={
            <>
              <button type="button" className="styler-button" onClick={() => setPending(null)}>
                Cancel
              </button>
              <button
                type="button"
                className="styler-button primary"
                disabled={pending.display.trim() === ''}
                onClick={() => {
                  const { font, variant, path, display } = pending;
                  setPending(null);
                  attempt(() => addFontVariant(font.stem, display.trim(), variant, path));
                }}
              >
                Add
              </button>
            </>
          }
        >
          <label className="styler-dialog-field">
            <span>Display name</span>
            <input type="text" className="styler-text" value={pending.display} onChange={(e) => setPending({ ...pending, display: e.target.value })} />
          </label>
        </Dialog>
      )}
      {deleting && (
        <ConfirmDialog
          title={`Delete “${deleting.display}”?`}
          action="Delete"
          onCancel={() => setDeleting(null)}
          onConfirm={() => {
            const stem = deleting.stem;
            setDeleting(null);
            attempt(() => deleteFont(stem));
          }}
        >
          <p>Its files are removed. Settings that use it go back to a built-in font.</p>
        </ConfirmDialog>
      )}
    </div>
  );
}
