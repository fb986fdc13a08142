// The "Insert Image" dialog: upload a picture into the project, or choose one of its pictures, and
// name it.
import type { Editor } from '@tiptap/core';
import { useEffect, useRef, useState } from 'react';
import { editorCommands } from './commands';
import { openFileDialog } from '../app/bridge';
import { displayAddress } from './pictureAddress';
import { insertPictureByName, type InsertPictureOptions } from './pictureInsert';
import { useDialogFocus } from '../app/dialogFocus';
import { takeKeyboard } from './takeKeyboard';

export interface PictureDialogProps {
  onClose: () => void;
  // The stored picture name and its alt text.
  onInsert: (name: string, alt: string) => void;
  // Gives the keys back to the text the picture goes into, once the dialog has closed.
  onFocusBack?: () => void;
}

const PICTURE_FILTER = { name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'avif', 'heic', 'heif'] };
const PAGE = 48;

// A file name without a leading run of hexadecimal digits and dashes and its dot, and without its
// extension: what a picture is called when it has no display name.
export function fallbackAlt(filename: string): string {
  return filename.replace(/^[0-9a-f-]+\./i, '').replace(/\.[^.]*$/, '');
}

function errorText(error: unknown): string {
  return `\u26a0 ${String(error)}`;
}

function saveName(filename: string, name: string): void {
  editorCommands.setImageName(filename, name.trim()).catch((error) => console.error('Naming the image failed:', error));
}

function NameFields(props: { filename: string; initialName: string; initialAlt: string; altLabel: string; onAlt: (alt: string) => void }) {
  const [name, setName] = useState(props.initialName);
  const [alt, setAlt] = useState(props.initialAlt);
  return (
    <div className="pic-fields">
      <label>
        Name
        <input
          placeholder="Unnamed image"
          value={name}
          onChange={(event) => setName(event.target.value)}
          onBlur={() => saveName(props.filename, name)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') saveName(props.filename, name);
          }}
        />
      </label>
      <label>
        {props.altLabel}
        <input
          placeholder="Describe the image…"
          value={alt}
          onChange={(event) => {
            setAlt(event.target.value);
            props.onAlt(event.target.value);
          }}
        />
      </label>
    </div>
  );
}

function UploadTab(props: PictureDialogProps) {
  const [working, setWorking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [stored, setStored] = useState<{ filename: string; name: string } | null>(null);
  const alt = useRef('');
  const fileInput = useRef<HTMLInputElement>(null);

  const afterStore = async (filename: string) => {
    const names = await editorCommands.getImageNames();
    const name = names[filename] ?? '';
    alt.current = name;
    setStored({ filename, name });
  };

  const storeFile = async (file: File) => {
    setWorking(true);
    setError(null);
    try {
      const bytes = Array.from(new Uint8Array(await file.arrayBuffer()));
      const extension = file.name.includes('.') ? file.name.split('.').pop()!.toLowerCase() : 'png';
      const filename = await editorCommands.uploadImageBytes(bytes, extension, file.name);
      await afterStore(filename);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setWorking(false);
    }
  };

  const browse = async () => {
    setError(null);
    try {
      const sourcePath = await openFileDialog({ chooser: 'picture', filters: [PICTURE_FILTER] });
      if (!sourcePath) return;
      setWorking(true);
      const filename = await editorCommands.uploadImage(sourcePath);
      await afterStore(filename);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setWorking(false);
    }
  };

  return (
    <div className="pic-upload">
      <div
        className="pic-drop"
        role="button"
        tabIndex={0}
        onClick={() => void browse()}
        onKeyDown={(event) => {
          if (event.key === 'Enter') void browse();
        }}
        onDragOver={(event) => event.preventDefault()}
        onDrop={(event) => {
          event.preventDefault();
          const file = event.dataTransfer.files[0];
          if (file) void storeFile(file);
        }}
      >
        {stored && <img src={displayAddress(stored.filename)} alt="" className="pic-preview" />}
        {working ? (
          <span>Uploading…</span>
        ) : stored ? (
          <span>Click or drop to replace</span>
        ) : (
          <>
            <span>Drop image here</span>
            <span>or click to browse files</span>
          </>
        )}
        <input
          ref={fileInput}
          type="file"
          hidden
          accept="image/*"
          onChange={(event) => {
            const file = event.target.files?.[0];
            if (file) void storeFile(file);
          }}
        />
      </div>
      {error && <div className="pic-error">{error}</div>}
      {stored && (
        <NameFields key={stored.filename} filename={stored.filename} initialName={stored.name} initialAlt={stored.name} altLabel="Alt text (accessibility)" onAlt={(value) => (alt.current = value)} />
      )}
      <div className="pic-actions">
        <button type="button" onClick={props.onClose}>
          Cancel
        </button>
        <button type="button" disabled={!stored} onClick={() => stored && props.onInsert(stored.filename, alt.current.trim())}>
          Insert
        </button>
      </div>
    </div>
  );
}

function ProjectImagesTab(props: PictureDialogProps) {
  const [files, setFiles] = useState<string[] | null>(null);
  const [names, setNames] = useState<Record<string, string>>({});
  const [error, setError] = useState<string | null>(null);
  const [shown, setShown] = useState(PAGE);
  const [selected, setSelected] = useState<string | null>(null);
  const [cleaning, setCleaning] = useState(false);
  const [report, setReport] = useState<string | null>(null);
  const alt = useRef('');
  const endRef = useRef<HTMLDivElement>(null);

  const load = () => {
    setFiles(null);
    setError(null);
    Promise.all([editorCommands.listImages(), editorCommands.getImageNames()])
      .then(([list, map]) => {
        setFiles(list);
        setNames(map ?? {});
      })
      .catch((failure) => setError(errorText(failure)));
  };
  useEffect(load, []);

  useEffect(() => {
    const end = endRef.current;
    if (!end || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver(
      (seen) => {
        if (seen.some((entry) => entry.isIntersecting)) setShown((count) => count + PAGE);
      },
      { rootMargin: '80px' },
    );
    observer.observe(end);
    return () => observer.disconnect();
  }, [files]);

  const clean = async () => {
    setCleaning(true);
    try {
      const removed = await editorCommands.cleanupOrphanedImages();
      const count = Array.isArray(removed) ? removed.length : Number(removed) || 0;
      setReport(count === 0 ? 'No unused images found.' : `Removed ${count} ${count === 1 ? 'image' : 'images'}.`);
      load();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setCleaning(false);
    }
  };

  if (error) return <div className="pic-error">{error}</div>;
  if (files === null) return <div className="pic-loading">Loading images…</div>;
  if (!files.length) return <div className="pic-empty">No images in this project yet. Upload one first.</div>;
  const label = (file: string) => names[file] || 'Unnamed image';

  return (
    <div className="pic-project">
      <div className="pic-header">
        <span>{files.length === 1 ? '1 image' : `${files.length} images`}</span>
        <button type="button" disabled={cleaning} onClick={() => void clean()}>
          {cleaning ? 'Cleaning…' : 'Remove unused images'}
        </button>
        {report && <span className="pic-report">{report}</span>}
      </div>
      <div className="pic-grid">
        {files.slice(0, shown).map((file) => (
          <button
            key={file}
            type="button"
            className={`pic-thumb${file === selected ? ' selected' : ''}`}
            title={`${label(file)} (${file})`}
            onClick={() => {
              setSelected(file);
              alt.current = names[file] || fallbackAlt(file);
            }}
          >
            <img src={displayAddress(file)} alt="" loading="lazy" />
            <span>{label(file)}</span>
          </button>
        ))}
        <div ref={endRef} />
      </div>
      {selected && (
        <div className="pic-selected">
          <img src={displayAddress(selected)} alt="" className="pic-preview" />
          <NameFields
            key={selected}
            filename={selected}
            initialName={names[selected] ?? ''}
            initialAlt={names[selected] || fallbackAlt(selected)}
            altLabel="Alt text"
            onAlt={(value) => (alt.current = value)}
          />
        </div>
      )}
      <div className="pic-actions">
        <button type="button" onClick={props.onClose}>
          Cancel
        </button>
        <button type="button" disabled={!selected} onClick={() => selected && props.onInsert(selected, alt.current.trim())}>
          Insert
        </button>
      </div>
    </div>
  );
}

export function PictureDialog(props: PictureDialogProps) {
  const dialogRef = useDialogFocus(props.onClose, props.onFocusBack);
  const [tab, setTab] = useState<'upload' | 'project'>('upload');
  return (
    <div className="modal-backdrop" onMouseDown={(event) => event.target === event.currentTarget && props.onClose()}>
      <div
        className="modal pic-dialog"
        ref={dialogRef}
        role="dialog"
        aria-label="Insert Image"
        style={{ width: 'min(760px, calc(100vw - 32px))', maxHeight: 'min(640px, calc(100vh - 48px))' }}
      >
        <h2>Insert Image</h2>
        <div className="pic-tabs" role="tablist">
          <button type="button" role="tab" aria-selected={tab === 'upload'} onClick={() => setTab('upload')}>
            Upload
          </button>
          <button type="button" role="tab" aria-selected={tab === 'project'} onClick={() => setTab('project')}>
            Project Images
          </button>
        </div>
        {tab === 'upload' ? <UploadTab {...props} /> : <ProjectImagesTab {...props} />}
      </div>
    </div>
  );
}

// The dialog over an editor (the toolbar's Insert Image): it closes, and the chosen picture goes in
// at the editor's selection.
export function InsertPictureDialog(props: { editor: Editor; picture?: InsertPictureOptions; onClose: () => void }) {
  const { editor, picture, onClose } = props;
  return (
    <PictureDialog
      onClose={onClose}
      onFocusBack={() => takeKeyboard(editor)}
      onInsert={(name, alt) => {
        onClose();
        void insertPictureByName(editor, name, alt, picture);
      }}
    />
  );
}
