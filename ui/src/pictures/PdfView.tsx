// A PDF drawn by pdf.js in the file viewer, page under page at a zoom the author steps through;
// each page is drawn when it comes near the view, so a long file opens as quickly as a short one.
import { getDocument, GlobalWorkerOptions, type PDFDocumentProxy, type RenderTask } from 'pdfjs-dist';
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';
import { useEffect, useRef, useState } from 'react';
import { START_ZOOM_STEP, ZOOM_STEPS } from './fileViewer';
import { errorMessage, ViewerError, ViewerLoading } from './viewerStates';

GlobalWorkerOptions.workerSrc = workerUrl;

// The character maps, standard fonts and decoders that pdf.js reads for some files; the build
// copies them beside the page (see vite.config.ts), so nothing is fetched from outside.
const dataFolder = (name: string) => new URL(`pdfjs/${name}/`, document.baseURI).href;

// A PDF point is 1/72 inch, a CSS pixel 1/96 inch.
const PIXELS_PER_POINT = 96 / 72;

interface PageSize {
  width: number;
  height: number;
}

async function openPdf(url: string): Promise<{ pdf: PDFDocumentProxy; sizes: PageSize[] }> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  const data = new Uint8Array(await response.arrayBuffer());
  const pdf = await getDocument({
    data,
    // The page's content-security policy allows no eval.
    isEvalSupported: false,
    cMapUrl: dataFolder('cmaps'),
    cMapPacked: true,
    standardFontDataUrl: dataFolder('standard_fonts'),
    wasmUrl: dataFolder('wasm'),
  }).promise;
  const sizes: PageSize[] = [];
  for (let number = 1; number <= pdf.numPages; number++) {
    const viewport = (await pdf.getPage(number)).getViewport({ scale: 1 });
    sizes.push({ width: viewport.width, height: viewport.height });
  }
  return { pdf, sizes };
}

function PdfPage({ pdf, number, size, scale }: { pdf: PDFDocumentProxy; number: number; size: PageSize; scale: number }) {
  const box = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [near, setNear] = useState(false);

  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const watch = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) {
        setNear(true);
        watch.disconnect();
      }
    }, { rootMargin: '600px 0px' });
    watch.observe(element);
    return () => watch.disconnect();
  }, []);

  useEffect(() => {
    if (!near) return;
    let live = true;
    let task: RenderTask | null = null;
    pdf
      .getPage(number)
      .then((page) => {
        const target = canvas.current;
        if (!live || !target) return;
        const viewport = page.getViewport({ scale: scale * (window.devicePixelRatio || 1) });
        target.width = Math.floor(viewport.width);
        target.height = Math.floor(viewport.height);
        task = page.render({ canvas: target, viewport });
        return task.promise.then(() => {
          if (live) target.dataset.drawn = 'true';
        });
      })
      .catch(() => {
        // a page that cannot be drawn (or a drawing cut short by a new zoom) stays blank
      });
    return () => {
      live = false;
      task?.cancel();
    };
  }, [near, pdf, number, scale]);

  return (
    <div ref={box} className="pdf-page" style={{ width: size.width * scale, height: size.height * scale }}>
      <canvas ref={canvas} aria-label={`Page ${number}`} />
    </div>
  );
}

export function PdfView({ url, title }: { url: string; title: string }) {
  const [opened, setOpened] = useState<{ pdf: PDFDocumentProxy; sizes: PageSize[] } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [zoom, setZoom] = useState(START_ZOOM_STEP);

  useEffect(() => {
    let live = true;
    let pdf: PDFDocumentProxy | null = null;
    setOpened(null);
    setError(null);
    openPdf(url)
      .then((result) => {
        pdf = result.pdf;
        if (live) setOpened(result);
        else void pdf.destroy();
      })
      .catch((failure) => live && setError(errorMessage(failure, 'Failed to load file')));
    return () => {
      live = false;
      void pdf?.destroy();
    };
  }, [url]);

  if (error !== null) return <ViewerError error={error} />;
  if (!opened) return <ViewerLoading />;
  const scale = ZOOM_STEPS[zoom] * PIXELS_PER_POINT;
  const pages = opened.sizes.length;
  return (
    <div className="pdf-view">
      <div className="pdf-view-bar">
        <span>{pages === 1 ? '1 page' : `${pages} pages`}</span>
        <button type="button" title="Zoom out" disabled={zoom === 0} onClick={() => setZoom((z) => Math.max(0, z - 1))}>
          −
        </button>
        <span className="pdf-view-zoom">{`${Math.round(ZOOM_STEPS[zoom] * 100)}%`}</span>
        <button type="button" title="Zoom in" disabled={zoom === ZOOM_STEPS.length - 1} onClick={() => setZoom((z) => Math.min(ZOOM_STEPS.length - 1, z + 1))}>
          +
        </button>
      </div>
      <div className="pdf-view-pages" role="document" aria-label={title}>
        {opened.sizes.map((size, i) => (
          <PdfPage key={i} pdf={opened.pdf} number={i + 1} size={size} scale={scale} />
        ))}
      </div>
    </div>
  );
}
