// The inspector's Preview mode: the device button and its menu, the page label, the note on long
// nested previews and the device preview itself. The device chosen is kept for the book.
import { useCallback, useState } from 'react';
import { appState, setPreviewNested } from '../app/appState';
import { previewInsideOf, wordsWithInside } from '../binder/inspectorLogic';
import type { Doc } from '../binder/tree';
import { statsStore } from '../stats/statsStore';
import { DevicePreview } from './DevicePreview';
import { deviceLabel, keepDevice, keptDevice, NESTED_WORD_LIMIT, PREVIEW_DEVICES, type PreviewDevice } from './devicePreview';
import './compile.css';

export function InspectorPreview({ doc }: { doc: Doc | null }) {
  const documents = appState((s) => s.documents) as Doc[];
  const nested = appState((s) => s.previewNested);
  const docCounts = statsStore((s) => s.docCounts);
  const bookPath = appState((s) => s.projectPath);
  const [chosen, setChosen] = useState<{ book: string | null; device: PreviewDevice } | null>(null);
  const device = chosen?.book === bookPath ? chosen.device : keptDevice(bookPath);
  const [menuOpen, setMenuOpen] = useState(false);
  const [label, setLabel] = useState('');
  const onPageLabel = useCallback((text: string) => setLabel(text), []);

  if (!doc) return <p className="inspector-empty">Select a document to preview.</p>;

  const hasInside = previewInsideOf(documents, doc.id).length > 0;
  const inside = wordsWithInside(documents, docCounts, doc.id);
  const choose = (next: PreviewDevice) => {
    setChosen({ book: bookPath, device: next });
    keepDevice(bookPath, next);
    setMenuOpen(false);
  };

  return (
    <div className="inspector-preview">
      <div className="inspector-preview-bar">
        {/* The tooltip goes while the menu shows, so that it never covers the menu. */}
        <button
          className="inspector-preview-device"
          title={menuOpen ? undefined : 'Preview device'}
          aria-label="Preview device"
          aria-haspopup="menu"
          aria-expanded={menuOpen}
          onClick={() => setMenuOpen((open) => !open)}
        >
          {deviceLabel(device)} ▾
        </button>
        <span className="inspector-preview-label" data-testid="preview-page-label">
          {label}
        </span>
        {menuOpen && (
          <div className="inspector-preview-menu" role="menu">
            {PREVIEW_DEVICES.map((d) => (
              <button key={d.id} role="menuitemradio" aria-checked={d.id === device} onClick={() => choose(d.id)}>
                {d.label}
              </button>
            ))}
            {hasInside && (
              <button
                role="menuitemcheckbox"
                aria-checked={nested}
                onClick={() => {
                  setPreviewNested(!nested);
                  setMenuOpen(false);
                }}
              >
                With everything inside
                <small>Can be slower to update</small>
              </button>
            )}
          </div>
        )}
      </div>
      {nested && inside !== null && inside > NESTED_WORD_LIMIT && (
        <p className="inspector-preview-note">
          Showing about the first {NESTED_WORD_LIMIT.toLocaleString()} words, to the end of a chapter, to keep the preview
          quick. Export to see the rest.
        </p>
      )}
      <DevicePreview docId={doc.id} live device={device} onPageLabel={onPageLabel} />
    </div>
  );
}
