// The picture column of a document's page (chapters, title pages, part pages and full-page
// pictures): shows the title picture, adds or replaces it through the picture dialog or a dropped
// file, and removes it. The page that holds it keeps its own copy of the document up to date.
import { useEffect, useState } from 'react';
import { showToast } from '../app/appState';
import { on } from '../app/events';
import { picturesCommands } from '../pictures/commands';
import { columnTitles, droppedFilePath, hasPictureFile, pictureKind, shownTitlePicture } from '../pictures/titlePicture';
import { editorCommands } from './commands';
import { PictureDialog } from './PictureDialog';
import { displayAddress, imagesDirPath, setImagesDirPath } from './pictureAddress';
import './titlePicture.css';

export interface TitlePictureColumnProps {
  docId: string;
  docType: unknown;
  titleImagePath: unknown;
  // After a successful change: the stored name, or null after removing.
  onChanged: (titleImagePath: string | null) => void;
}

export function TitlePictureColumn(props: TitlePictureColumnProps) {
  const { docId, onChanged } = props;
  const [busy, setBusy] = useState(false);
  const [dialog, setDialog] = useState(false);
  const [, redraw] = useState(0);
  const name = shownTitlePicture(props.titleImagePath);
  useEffect(() => on('images-dir-changed', () => redraw((n) => n + 1)), []);
  useEffect(() => {
    if (name && !imagesDirPath()) editorCommands.getImagesDirPath().then(setImagesDirPath, () => undefined);
  }, [name]);
  const kind = pictureKind(props.docType);
  if (!kind) return null;
  const titles = columnTitles(kind);

  const run = async (work: () => Promise<string | null>, logPrefix: string, toast: string) => {
    setBusy(true);
    try {
      onChanged(await work());
    } catch (error) {
      console.error(logPrefix, error);
      showToast(`${toast}: ${String(error)}`);
    } finally {
      setBusy(false);
    }
  };
  const assign = (filename: string) =>
    run(
      async () => {
        await picturesCommands.setDocumentTitleImage(docId, filename);
        return filename;
      },
      'Chapter image assign failed:',
      'Could not set the picture',
    );
  const upload = (path: string) =>
    run(() => picturesCommands.uploadDocumentTitleImage(docId, path), 'Chapter image upload failed:', 'Could not upload the picture');
  const clear = () =>
    run(
      async () => {
        await picturesCommands.clearDocumentTitleImage(docId);
        return null;
      },
      'Clear chapter image failed:',
      'Could not remove the picture',
    );

  const drop = (event: React.DragEvent) => {
    if (!hasPictureFile(event.dataTransfer.files)) return;
    event.preventDefault();
    if (busy) return;
    const path = droppedFilePath(event.dataTransfer.getData('text/uri-list'));
    if (path) void upload(path);
    else setDialog(true);
  };

  return (
    <div
      className="title-picture"
      data-kind={kind}
      onDragOver={(event) => {
        if (event.dataTransfer.types.includes('Files')) event.preventDefault();
      }}
      onDrop={drop}
    >
      {name ? (
        <>
          <button type="button" className="title-picture-image" title={titles.replace} disabled={busy} onClick={() => setDialog(true)}>
            <img src={displayAddress(name)} alt={titles.alt} />
            <span className="title-picture-overlay">Replace</span>
            {busy && (
              <span className="title-picture-busy">
                <span className="spinner" role="progressbar" aria-label="Working" />
              </span>
            )}
          </button>
          <button type="button" className="title-picture-remove" title={titles.remove} aria-label={titles.remove} onClick={() => void clear()}>
            ✕
          </button>
        </>
      ) : (
        <button type="button" className="title-picture-add" title={titles.add} aria-label={titles.add} disabled={busy} onClick={() => setDialog(true)}>
          {busy ? <span className="spinner" role="progressbar" aria-label="Working" /> : <span aria-hidden="true">🖼 +</span>}
        </button>
      )}
      {dialog && (
        <PictureDialog
          onClose={() => setDialog(false)}
          onInsert={(filename) => {
            setDialog(false);
            void assign(filename);
          }}
        />
      )}
    </div>
  );
}
