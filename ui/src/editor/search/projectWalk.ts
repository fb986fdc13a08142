// The walk through the project's stored texts that the project search and the index's "Mark All"
// share: documents in binder order, stored content read as the editor's JSON with the searched text
// of each text block, and the live content of every editor brought in before the walk.
import { flushEditorSaves } from '../autosave';
import { editorCommands } from '../commands';
import { syncFloatingWindows } from '../floating/floatingHost';
import { pieceText } from './findText';
import { emit } from '../../app/events';

export interface JsonNode {
  type?: string;
  text?: string;
  attrs?: Record<string, unknown>;
  content?: JsonNode[];
  [key: string]: unknown;
}

// A text block of stored JSON with each child's stretch of the block's searched text: child i
// covers [starts[i], starts[i + 1]).
export interface JsonBlock {
  node: JsonNode;
  text: string;
  starts: number[];
}

const INLINE_TYPES = new Set(['text', 'hardBreak', 'footnoteRef', 'citationRef', 'indexMark', 'indexEnd']);

// The text blocks of stored JSON in document order.
export function jsonBlocks(root: JsonNode): JsonBlock[] {
  const blocks: JsonBlock[] = [];
  const walk = (node: JsonNode) => {
    const children = Array.isArray(node.content) ? node.content : [];
    if (children.some((child) => child && INLINE_TYPES.has(String(child.type)))) {
      let text = '';
      const starts: number[] = [];
      for (const child of children) {
        starts.push(text.length);
        text += pieceText(String(child?.type ?? ''), typeof child?.text === 'string' ? child.text : '');
      }
      starts.push(text.length);
      blocks.push({ node, text, starts });
      return;
    }
    children.forEach((child) => child && typeof child === 'object' && walk(child));
  };
  walk(root);
  return blocks;
}

// Stored content read as the editor's JSON, or null for empty, HTML or unreadable text.
export function parseContent(content: string): JsonNode | null {
  const trimmed = content.trimStart();
  if (!trimmed || trimmed.startsWith('<')) return null;
  try {
    const value = JSON.parse(trimmed);
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as JsonNode) : null;
  } catch {
    return null;
  }
}

export interface TreeDoc {
  id: string;
  parent_id?: unknown;
  position?: unknown;
  doc_type?: string;
}

// The documents under the given roots, each tree depth first in binder order (folders included).
// `seen` collects every document visited, the roots too.
export function treeOrder<D extends TreeDoc>(docs: D[], roots: Array<string | null>, seen = new Set<string>()): D[] {
  const children = new Map<string, D[]>();
  for (const doc of docs) {
    const parent = typeof doc.parent_id === 'string' ? doc.parent_id : '';
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent)!.push(doc);
  }
  for (const list of children.values()) list.sort((a, b) => Number(a.position ?? 0) - Number(b.position ?? 0));
  const ordered: D[] = [];
  const visit = (id: string) => {
    for (const child of children.get(id) ?? []) {
      if (seen.has(child.id)) continue;
      seen.add(child.id);
      ordered.push(child);
      visit(child.id);
    }
  };
  for (const root of roots) {
    if (!root) continue;
    seen.add(root);
    visit(root);
  }
  return ordered;
}

// Brings every editor's live content (floating windows' too) into the workspace and sends every
// pending save.
export async function bringEditorContentIn(): Promise<void> {
  emit('sync-content');
  await Promise.all([flushEditorSaves(), syncFloatingWindows()]);
}

// A document's stored text: the workspace's copy, or the back end's when the workspace holds none.
export async function storedContent(doc: { id: string; content?: unknown }): Promise<string> {
  if (typeof doc.content === 'string' && doc.content) return doc.content;
  return editorCommands.getDocumentContent(doc.id);
}
