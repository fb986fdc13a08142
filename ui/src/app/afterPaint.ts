// Work that a document's text need not wait for: run once the page has painted what it shows now
// (a task after the next frame), or at once in a task while the page is hidden and paints nothing.
export function afterPaint(run: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let frame: number | null = null;
  if (typeof document !== 'undefined' && document.hidden) timer = setTimeout(run, 0);
  else
    frame = requestAnimationFrame(() => {
      frame = null;
      timer = setTimeout(run, 0);
    });
  return () => {
    if (frame !== null) cancelAnimationFrame(frame);
    if (timer !== null) clearTimeout(timer);
  };
}
