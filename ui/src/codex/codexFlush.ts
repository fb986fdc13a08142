// The codex's pending saves as the workspace flushes them: the one save of the codex view (its open
// entry) and the side saves of smaller codex panels, each registered by whoever owns it.
type Save = () => Promise<void>;

let viewSave: Save | null = null;
const sideSaves = new Set<Save>();

// Registers the codex view's save; the answer unregisters it, unless another has replaced it.
export function registerCodexFlush(save: Save): () => void {
  viewSave = save;
  return () => {
    if (viewSave === save) viewSave = null;
  };
}

export function registerCodexSideFlush(save: Save): () => void {
  sideSaves.add(save);
  return () => sideSaves.delete(save);
}

// Awaits every side save; one that fails does not stop the others.
export async function flushCodexSideSaves(): Promise<void> {
  await Promise.all([...sideSaves].map((save) => save().catch((error) => console.error('[codex] side save failed', error))));
}

// Awaits the codex view's save, then the side saves: run before the workspace saves everything and
// before it closes the project.
export async function flushCodexSave(): Promise<void> {
  try {
    await viewSave?.();
  } catch (error) {
    console.error('[codex] save failed', error);
  }
  await flushCodexSideSaves();
}
