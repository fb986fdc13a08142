// The device preview of a document: its printed pages as pictures, or the page an e-reader shows
// in a sandboxed frame. It follows the editor once the autosave has written the text, and an
// answer that arrives after a newer request is dropped.
import { useEffect, useMemo, useRef, useState } from 'react';
import { appState } from '../app/appState';
import { previewInsideOf } from '../binder/inspectorLogic';
import type { Doc } from '../binder/tree';
import { styleState } from '../style/styleStore';
import { compileCommands } from './commands';
import { compileMeta } from './compileRequest';
import { settingsStore } from '../settings/settingsStore';
import {
  deviceLabel,
  deviceSpec,
  followEditMs,
  frameShare,
  outlineKey,
  pageInView,
  pageLabel,
  svgPageSource,
  withReadingMargins,
  type PreviewDevice,
} from './devicePreview';

// What was shown: the pages of the print, or the e-reader's page.
type Shown = { kind: 'print'; pages: string[] } | { kind: 'reader'; html: string } | { kind: 'error'; message: string };

export interface DevicePreviewProps {
  docId: string;
  // Whether the preview follows the editor's changes.
  live: boolean;
  device: PreviewDevice;
  onPageLabel: (label: string) => void;
}

export function DevicePreview({ docId, live, device, onPageLabel }: DevicePreviewProps) {
  const documents = appState((s) => s.documents) as Doc[];
  const nested = appState((s) => s.previewNested);
  const config = styleState((s) => s.config);
  const [shown, setShown] = useState<Shown | null>(null);
  const [busy, setBusy] = useState(false);
  const latest = useRef(0);
  const printing = device === 'print';

  // The texts the preview reads: the document's, and those of the documents inside it when they
  // come too. A change to them asks again once the autosave has written it; a renamed, moved or
  // otherwise changed document is asked for at once.
  const texts = useMemo(() => {
    const ids = [docId, ...(nested ? previewInsideOf(documents, docId).map((d) => d.id) : [])];
    return ids.map((id) => String(documents.find((d) => d.id === id)?.content ?? '')).join('\u0000');
  }, [documents, docId, nested]);
  const outline = useMemo(() => outlineKey(documents), [documents]);
  const followed = live ? texts : '';
  const followedOutline = live ? outline : '';
  const askedWith = useRef<{ scope: string; texts: string; outline: string } | null>(null);
  // When the save of the last edit will have been written: nothing is asked before.
  const savedBy = useRef(0);

  const doc = documents.find((d) => d.id === docId);
  const titleImagePath = typeof doc?.title_image_path === 'string' ? doc.title_image_path : null;

  useEffect(() => {
    // Only an edit waits for its save; another document, device, style or outline is asked for
    // at once, unless an edit's save is still on its way.
    const before = askedWith.current;
    const scope = `${docId}\u0000${nested}`;
    const edited = before?.scope === scope && before.outline === followedOutline && before.texts !== followed;
    askedWith.current = { scope, texts: followed, outline: followedOutline };
    if (edited) savedBy.current = Date.now() + followEditMs(Number(settingsStore.getState().autosave_interval_ms));
    const wait = Math.max(0, savedBy.current - Date.now());
    const timer = setTimeout(() => {
      const ask = ++latest.current;
      const args = { docId, config, meta: compileMeta(config.book_metadata), nested };
      setBusy(true);
      const answer: Promise<Shown> = printing
        ? compileCommands.previewSectionSvg(args).then((pages) => ({ kind: 'print', pages }))
        : compileCommands.previewSectionProof({ ...args, titleImagePath }).then((html) => ({ kind: 'reader', html }));
      answer
        .catch((error: unknown): Shown => ({ kind: 'error', message: String(error) }))
        .then((next) => {
          if (ask !== latest.current) return;
          setShown(next);
          setBusy(false);
        });
    }, wait);
    return () => clearTimeout(timer);
  }, [docId, printing, nested, config, titleImagePath, followed, followedOutline]);

  // Only printed pages have a label; the pages of the print set it themselves.
  useEffect(() => {
    if (shown?.kind !== 'print' || !printing) onPageLabel('');
  }, [shown, printing, onPageLabel]);

  return (
    <div className="device-preview" data-device={device} aria-busy={busy}>
      {busy && <div className="device-preview-busy">Updating…</div>}
      {shown?.kind === 'error' && <p className="device-preview-error">{shown.message}</p>}
      {shown?.kind === 'print' && printing && <PrintPages pages={shown.pages} onPageLabel={onPageLabel} />}
      {shown?.kind === 'reader' && !printing && <ReaderScreen device={device} html={shown.html} />}
    </div>
  );
}

// An e-reader's screen: the page laid out at the device's own size, with its reading margins, and
// drawn scaled into a frame whose width beside the other devices' keeps their sizes.
function ReaderScreen({ device, html }: { device: PreviewDevice; html: string }) {
  const spec = deviceSpec(device);
  const frame = useRef<HTMLDivElement>(null);
  const [scale, setScale] = useState(0);
  const page = useMemo(() => withReadingMargins(html, device), [html, device]);
  useEffect(() => {
    const box = frame.current;
    if (!box) return;
    const measure = () => setScale(box.clientWidth / spec.width);
    measure();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    observer?.observe(box);
    return () => observer?.disconnect();
  }, [spec.width]);
  return (
    <div className="device-preview-frame" style={{ width: `${frameShare(device) * 100}%` }} data-device={device}>
      <div className="device-preview-screen" ref={frame} style={{ aspectRatio: `${spec.width} / ${spec.height}` }}>
        {/* An empty sandbox: the page runs no script and cannot navigate. */}
        <iframe
          sandbox=""
          srcDoc={page}
          title={`${deviceLabel(device)} preview`}
          style={{ width: spec.width, height: spec.height, transform: `scale(${scale})`, transformOrigin: '0 0', visibility: scale ? undefined : 'hidden' }}
        />
      </div>
    </div>
  );
}

function PrintPages({ pages, onPageLabel }: { pages: string[]; onPageLabel: (label: string) => void }) {
  const scroller = useRef<HTMLDivElement>(null);
  const sources = useMemo(() => pages.map(svgPageSource), [pages]);
  const [index, setIndex] = useState(0);

  const follow = () => {
    const box = scroller.current;
    if (!box) return;
    const tops = [...box.querySelectorAll<HTMLElement>('.device-preview-page')].map((page) => page.offsetTop - box.offsetTop);
    setIndex(pageInView(tops, box.scrollTop, box.clientHeight));
  };

  const shownIndex = Math.min(index, Math.max(0, pages.length - 1));
  useEffect(() => {
    onPageLabel(pageLabel(shownIndex, pages.length));
  }, [shownIndex, pages.length, onPageLabel]);

  return (
    <div className="device-preview-pages" ref={scroller} onScroll={follow}>
      {sources.map((src, i) => (
        <img key={i} className="device-preview-page" src={src} alt={`Page ${i + 1}`} />
      ))}
    </div>
  );
}
