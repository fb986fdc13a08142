// The device preview of a document: its printed pages as pictures, or the pages an e-reader shows
// in a frame that runs nothing. It follows the editor once the autosave has written the text, and
// an answer that arrives after a newer request is dropped. An e-reader's pages follow the editor's
// caret while the preview follows the editor.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { appState } from '../app/appState';
import { previewInsideOf } from '../binder/inspectorLogic';
import type { Doc } from '../binder/tree';
import { styleState } from '../style/styleStore';
import { compileCommands } from './commands';
import { compileMeta } from './compileRequest';
import { settingsStore } from '../settings/settingsStore';
import { caretParagraph, caretStore } from '../editor/caretPlace';
import {
  asPages,
  deviceLabel,
  deviceSpec,
  followEditMs,
  frameShare,
  outlineKey,
  pageInView,
  pageLabel,
  svgPageSource,
  type PreviewDevice,
} from './devicePreview';
import { caretPage, pageCount } from './readerPages';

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
  const shownIds = useMemo(() => [docId, ...(nested ? previewInsideOf(documents, docId).map((d) => d.id) : [])], [documents, docId, nested]);
  const texts = useMemo(
    () => shownIds.map((id) => String(documents.find((d) => d.id === id)?.content ?? '')).join('\u0000'),
    [documents, shownIds],
  );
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

  // The pages shown set the label; without pages there is none.
  const paged = (shown?.kind === 'print' && printing) || (shown?.kind === 'reader' && !printing);
  useEffect(() => {
    if (!paged) onPageLabel('');
  }, [paged, onPageLabel]);

  return (
    <div className="device-preview" data-device={device} aria-busy={busy}>
      {busy && <div className="device-preview-busy">Updating…</div>}
      {shown?.kind === 'error' && <p className="device-preview-error">{shown.message}</p>}
      {shown?.kind === 'print' && printing && <PrintPages pages={shown.pages} onPageLabel={onPageLabel} />}
      {shown?.kind === 'reader' && !printing && (
        <ReaderScreen key={device} device={device} html={shown.html} follows={live ? shownIds : null} onPageLabel={onPageLabel} />
      )}
    </div>
  );
}

const CARET_REST_MS = 150;

interface ReaderScreenProps {
  device: PreviewDevice;
  html: string;
  // The documents whose editor's caret the pages follow, or none.
  follows: readonly string[] | null;
  onPageLabel: (label: string) => void;
}

// An e-reader's screen: the text laid out in pages of the device's own size, with its reading
// margins, drawn scaled into a frame whose width beside the other devices' keeps their sizes. The
// author turns the pages with the buttons under it or the keys a reader's page takes; the page
// goes to the editor's caret whenever that moves or the text is laid out again.
function ReaderScreen({ device, html, follows, onPageLabel }: ReaderScreenProps) {
  const spec = deviceSpec(device);
  const frame = useRef<HTMLDivElement>(null);
  const shownFrame = useRef<HTMLIFrameElement>(null);
  const [scale, setScale] = useState(0);
  const [count, setCount] = useState(1);
  const [page, setPage] = useState(0);
  const content = useMemo(() => asPages(html, device), [html, device]);
  useEffect(() => {
    const box = frame.current;
    if (!box) return;
    const measure = () => setScale(box.clientWidth / spec.width);
    measure();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    observer?.observe(box);
    return () => observer?.disconnect();
  }, [spec.width]);

  const followsKey = follows?.join('\u0000') ?? null;
  // The caret's page, when the caret stands in a document these pages show.
  const caretsPage = useCallback((): number | null => {
    const doc = shownFrame.current?.contentDocument;
    const caret = caretStore.getState().caret;
    if (!doc || !caret || followsKey === null || !followsKey.split('\u0000').includes(caret.docId)) return null;
    const paragraph = caretParagraph(caret.doc, caret.pos);
    return paragraph ? caretPage(doc, paragraph, device) : null;
  }, [followsKey, device]);

  // Counted again once the text is laid out and again once its fonts have come.
  const measure = useCallback(() => {
    const doc = shownFrame.current?.contentDocument;
    if (!doc?.body) return;
    setCount(pageCount(doc, device));
    const atCaret = caretsPage();
    if (atCaret !== null) setPage(atCaret);
  }, [device, caretsPage]);
  const onLoad = () => {
    measure();
    void shownFrame.current?.contentDocument?.fonts?.ready.then(measure);
  };
  // The caret is looked for once it has rested a moment: while the author types it moves with
  // every key, and finding its paragraph reads the text up to it.
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const stop = caretStore.subscribe((state, before) => {
      if (state.caret === before.caret) return;
      clearTimeout(timer);
      timer = setTimeout(() => {
        const atCaret = caretsPage();
        if (atCaret !== null) setPage(atCaret);
      }, CARET_REST_MS);
    });
    return () => (clearTimeout(timer), stop());
  }, [caretsPage]);

  const shownPage = Math.min(page, count - 1);
  useEffect(() => {
    shownFrame.current?.contentDocument?.defaultView?.scrollTo(shownPage * spec.width, 0);
  }, [shownPage, spec.width, content, count]);
  useEffect(() => {
    onPageLabel(pageLabel(shownPage, count));
  }, [shownPage, count, onPageLabel]);

  const turn = (by: number) => setPage(Math.max(0, Math.min(count - 1, shownPage + by)));
  const onKeyDown = (e: KeyboardEvent) => {
    const by = { ArrowRight: 1, ArrowDown: 1, PageDown: 1, ' ': e.shiftKey ? -1 : 1, ArrowLeft: -1, ArrowUp: -1, PageUp: -1 }[e.key];
    if (e.key === 'Home' || e.key === 'End') setPage(e.key === 'Home' ? 0 : count - 1);
    else if (by) turn(by);
    else return;
    e.preventDefault();
  };

  return (
    <div className="device-preview-reader">
      <div className="device-preview-frame" style={{ width: `${frameShare(device) * 100}%` }} data-device={device}>
        <div
          className="device-preview-screen"
          ref={frame}
          tabIndex={0}
          role="region"
          aria-label={`${deviceLabel(device)} page`}
          onKeyDown={onKeyDown}
          style={{ aspectRatio: `${spec.width} / ${spec.height}` }}
        >
          {/* The frame runs no script, sends no form and cannot navigate: this page only reads
              its laid-out text to count the pages and find the caret. */}
          <iframe
            ref={shownFrame}
            sandbox="allow-same-origin"
            srcDoc={content}
            title={`${deviceLabel(device)} preview`}
            tabIndex={-1}
            onLoad={onLoad}
            style={{ width: spec.width, height: spec.height, transform: `scale(${scale})`, transformOrigin: '0 0', visibility: scale ? undefined : 'hidden' }}
          />
        </div>
      </div>
      <div className="device-preview-turn">
        <button type="button" aria-label="Previous page" title="Previous page" disabled={shownPage === 0} onClick={() => turn(-1)}>
          ‹
        </button>
        <button type="button" aria-label="Next page" title="Next page" disabled={shownPage >= count - 1} onClick={() => turn(1)}>
          ›
        </button>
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
