// The rules behind the editor pane's start screen and document page: which recent books the shelf
// shows, the title page's kept text and the layout and best
// picture size of a full-page picture.

// The recent projects the shelf shows: those outside the application data folder (sample and tour
// books live there).
export function shelfPaths(recent: string[], appDataDir: string | null): string[] {
  if (!appDataDir) return recent;
  const dir = appDataDir.replace(/\/+$/, '');
  return recent.filter((path) => path !== dir && !path.startsWith(`${dir}/`));
}

// The last component of a path, ignoring trailing slashes.
export function lastComponent(path: string): string {
  const parts = path.replace(/\/+$/, '').split('/');
  return parts[parts.length - 1] || path;
}

interface Node {
  type?: string;
  text?: string;
  content?: Node[];
  [key: string]: unknown;
}

function parseContent(content: string | undefined): Node | null {
  if (!content) return null;
  try {
    const value = JSON.parse(content);
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Node) : null;
  } catch {
    return null;
  }
}

function inlineText(node: Node): string {
  if (node.type === 'text') return typeof node.text === 'string' ? node.text : '';
  if (node.type === 'hardBreak') return '\n';
  return (Array.isArray(node.content) ? node.content : []).map(inlineText).join('');
}

// The lines of a title page's imported text: each top-level block's text, hard breaks as line
// breaks, trimmed, empty lines left out.
export function titlePageLines(content: string | undefined): string[] {
  const doc = parseContent(content);
  const blocks = Array.isArray(doc?.content) ? doc.content : [];
  return blocks
    .flatMap((block) => inlineText(block).split('\n'))
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

export interface PageLayout {
  span: 'single' | 'spread';
  beginOn: 'right' | 'left' | 'next';
  bleed: boolean;
}

export const DEFAULT_LAYOUT: PageLayout = { span: 'single', beginOn: 'right', bleed: true };

// The full-page picture's layout kept in the document's content, each value read leniently.
export function readPageLayout(content: string | undefined): PageLayout {
  const stored = parseContent(content)?.fullPageImage as Record<string, unknown> | undefined;
  if (!stored || typeof stored !== 'object') return { ...DEFAULT_LAYOUT };
  return {
    span: stored.span === 'spread' ? 'spread' : 'single',
    beginOn: stored.beginOn === 'left' ? 'left' : stored.beginOn === 'next' ? 'next' : 'right',
    bleed: stored.bleed !== false,
  };
}

// The content with a changed layout merged in; the content stays a document with a paragraph.
export function withPageLayout(content: string | undefined, change: Partial<PageLayout>): string {
  const doc: Node = parseContent(content) ?? {};
  doc.type = 'doc';
  if (!Array.isArray(doc.content) || doc.content.length === 0) doc.content = [{ type: 'paragraph' }];
  doc.fullPageImage = { ...readPageLayout(content), ...change };
  return JSON.stringify(doc);
}

// The pixel size a sharp print of a full-page picture needs at 300 pixels per inch.
export function bestPictureSize(
  span: PageLayout['span'],
  trim: { width: number; height: number } = { width: 6, height: 9 },
  bleed = 0.125,
): { width: number; height: number } {
  return {
    width: Math.round((trim.width + bleed) * (span === 'spread' ? 2 : 1) * 300),
    height: Math.round((trim.height + 2 * bleed) * 300),
  };
}

// Whether a picture is too small to print sharply: under 90 % of the best size either way.
export function tooSmallToPrint(picture: { width: number; height: number }, best: { width: number; height: number }): boolean {
  return picture.width < 0.9 * best.width || picture.height < 0.9 * best.height;
}

// How many citations a document's content holds.
export function countCitations(content: string | undefined): number {
  // Most chapters hold none: their text is not parsed at all.
  if (!content?.includes('"citationRef"')) return 0;
  const walk = (node: Node | undefined): number =>
    !node ? 0 : (node.type === 'citationRef' ? 1 : 0) + (node.content ?? []).reduce((sum, child) => sum + walk(child), 0);
  return walk(parseContent(content) ?? undefined);
}

// The note shown above a chapter whose citations will not be printed while citations are off.
export function citationsOffNote(count: number): string {
  const which = count === 1 ? 'the one in this chapter' : `the ${count} in this chapter`;
  return `Citations are turned off, so ${which} won't appear in the preview or in your book.`;
}
