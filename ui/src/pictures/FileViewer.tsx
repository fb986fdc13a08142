// The read-only viewer of a research item in an editor pane: a picture at a chosen height, a PDF
// drawn page by page, a saved web page in a frame, a text file as text, and for other files an
// offer to open them in the system's own application.
import { Editor } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';
import { lazy, Suspense, useEffect, useRef, useState } from 'react';
import { convertFileSrc } from '../app/bridge';
import type { Document } from '../app/appState';
import { researchFileCommands } from './commands';
import { extensionOf, HEIGHT_STEPS, START_HEIGHT_STEP, textDocument } from './fileViewer';
import './fileViewer.css';
import { errorMessage, ViewerError, ViewerLoading } from './viewerStates';

export interface FileViewerProps {
  item: Document;
  focused: boolean;
  onFocus: () => void;
}

interface Loaded {
  loading: boolean;
  error: string | null;
  path: string | null;
  url: string | null;
  text: string | null;
}

// pdf.js is loaded with the first PDF shown.
const PdfView = lazy(() => import('./PdfView').then((m) => ({ default: m.PdfView })));

const ICONS: Record<string, string> = { image: '🖼', pdf: '📕', text: '📝', docx: '📄', webpage: '🌐' };

// The text of a text file in a read-only editor; one editor for the viewer's life, made anew when
// its area was rebuilt.
function TextView({ text }: { text: string }) {
  const area = useRef<HTMLDivElement>(null);
  const editor = useRef<Editor | null>(null);
  useEffect(() => {
    if (!area.current) return;
    editor.current = new Editor({
      element: area.current,
      extensions: [StarterKit],
      editable: false,
      content: textDocument(text),
      editorProps: { attributes: { class: 'tiptap-viewer' } },
    });
    return () => {
      editor.current?.destroy();
      editor.current = null;
    };
    // The content follows below; the editor itself lives as long as its area.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useEffect(() => {
    editor.current?.commands.setContent(textDocument(text));
  }, [text]);
  return <div className="file-viewer-text" ref={area} />;
}

export function FileViewer({ item, focused, onFocus }: FileViewerProps) {
  const [loaded, setLoaded] = useState<Loaded>({ loading: true, error: null, path: null, url: null, text: null });
  const [step, setStep] = useState(START_HEIGHT_STEP);
  const [reloading, setReloading] = useState(false);
  const [reloads, setReloads] = useState(0);
  const fileType = String(item.file_type ?? '');
  const filePath = String(item.file_path ?? '');
  const sourceUrl = typeof item.source_url === 'string' && item.source_url ? item.source_url : null;
  const extension = extensionOf(filePath);

  useEffect(() => {
    let current = true;
    setLoaded({ loading: true, error: null, path: null, url: null, text: null });
    (async () => {
      const path = await researchFileCommands.getResearchFileUrl(filePath);
      const url = convertFileSrc(path);
      let text: string | null = null;
      if (fileType === 'text') {
        const response = await fetch(url);
        if (!response.ok) throw new Error(`HTTP ${response.status}`);
        text = await response.text();
      }
      if (current) setLoaded({ loading: false, error: null, path, url, text });
    })().catch((error) => {
      if (current) setLoaded({ loading: false, error: errorMessage(error, 'Failed to load file'), path: null, url: null, text: null });
    });
    return () => {
      current = false;
    };
  }, [item.id, filePath, fileType, reloads]);

  const openInSystem = () => {
    if (loaded.path) researchFileCommands.openPathInSystem(loaded.path).catch(() => {});
  };

  const reload = async () => {
    if (reloading) return;
    setReloading(true);
    try {
      await researchFileCommands.reloadWebSnapshot(item.id);
      setReloads((n) => n + 1);
    } catch (error) {
      setLoaded((l) => ({ ...l, loading: false, error: errorMessage(error, 'Reload failed') }));
    } finally {
      setReloading(false);
    }
  };

  const openButton = (label: string) => (
    <button type="button" onClick={openInSystem}>
      {label}
    </button>
  );

  let body;
  if (loaded.loading) {
    body = <ViewerLoading />;
  } else if (loaded.error !== null) {
    body = <ViewerError error={loaded.error}>{openButton('Open in System App')}</ViewerError>;
  } else if (fileType === 'image') {
    body = (
      <div className="file-viewer-scroll">
        <img src={loaded.url ?? ''} alt={item.name} style={{ width: '100%', height: HEIGHT_STEPS[step], objectFit: 'contain' }} />
      </div>
    );
  } else if (fileType === 'pdf') {
    body = (
      <Suspense fallback={<ViewerLoading />}>
        <PdfView url={loaded.url ?? ''} title={item.name} />
      </Suspense>
    );
  } else if (fileType === 'webpage') {
    // A saved page runs no script, sends no form and opens no window.
    body = <iframe key={reloads} className="file-viewer-frame" src={loaded.url ?? ''} title={item.name} sandbox="allow-same-origin" />;
  } else if (fileType === 'text') {
    body = (
      <div className="file-viewer-scroll">
        <TextView text={loaded.text ?? ''} />
      </div>
    );
  } else if (fileType === 'docx') {
    body = (
      <div className="file-viewer-state">
        <span className="file-viewer-big-icon" aria-hidden="true">📄</span>
        <strong>{item.name}</strong>
        <span>DOCX files can't be previewed inline.</span>
        {openButton('Open in Word / LibreOffice')}
      </div>
    );
  } else {
    body = (
      <div className="file-viewer-state">
        <span className="file-viewer-big-icon" aria-hidden="true">🗎</span>
        <strong>{item.name}</strong>
        <span>{`No preview available for .${extension} files.`}</span>
        {openButton('Open in System App')}
      </div>
    );
  }

  return (
    <section
      className={`file-viewer${focused ? ' focused' : ''}`}
      aria-label="File Viewer"
      tabIndex={-1}
      onMouseDown={onFocus}
    >
      <header className="file-viewer-header">
        <span className="file-viewer-icon" aria-hidden="true">{ICONS[fileType] ?? '🗎'}</span>
        <span className="file-viewer-name">{item.name}</span>
        {fileType === 'webpage' && sourceUrl && (
          <span className="file-viewer-address" title={sourceUrl}>
            {sourceUrl}
          </span>
        )}
        <span className="file-viewer-badge">{extension || fileType}</span>
        {fileType === 'image' && !loaded.loading && loaded.error === null && (
          <span className="file-viewer-heights">
            <button type="button" title="Shorter" disabled={step === 0} onClick={() => setStep((s) => Math.max(0, s - 1))}>
              ↕−
            </button>
            <button type="button" title="Height">{HEIGHT_STEPS[step]}</button>
            <button type="button" title="Taller" disabled={step === HEIGHT_STEPS.length - 1} onClick={() => setStep((s) => Math.min(HEIGHT_STEPS.length - 1, s + 1))}>
              ↕+
            </button>
          </span>
        )}
        {fileType === 'webpage' && sourceUrl && (
          <button type="button" title="Reload from source" disabled={reloading} onClick={() => void reload()}>
            <span className={reloading ? 'file-viewer-spin' : undefined} aria-hidden="true">⟳</span>
          </button>
        )}
        <button type="button" title="Open in system app" onClick={openInSystem}>
          ↗
        </button>
      </header>
      <div className="file-viewer-body">{body}</div>
    </section>
  );
}
