// A document's stored text as the editor's content: older HTML bodies, TipTap JSON, the fold of old
// conversation name messages, and pictures lifted out of text and lists.
import { generateJSON, type Extensions } from '@tiptap/core';
import type { Schema } from '@tiptap/pm/model';

export interface JsonNode {
  type: string;
  attrs?: Record<string, unknown>;
  content?: JsonNode[];
  marks?: { type: string; attrs?: Record<string, unknown> }[];
  text?: string;
}

export interface LoadedContent {
  content: JsonNode;
  // True when the stored text could not be read; the editor then shows an empty paragraph and must
  // never write that back over the stored text unless the author edits.
  unreadable: boolean;
}

export function emptyDocument(): JsonNode {
  return { type: 'doc', content: [{ type: 'paragraph' }] };
}

function textOf(node: JsonNode): string {
  return (node.text ?? '') + (node.content ?? []).map(textOf).join('');
}

// Old conversations kept the speaker's name as a message of its own ("name"); it becomes the
// speakerName of the message before it, or else of the one after it.
function foldConversationNames(node: JsonNode): JsonNode {
  if (!node.content) return node;
  let content = node.content.map(foldConversationNames);
  if (node.type === 'conversation') {
    const kept: JsonNode[] = [];
    for (let i = 0; i < content.length; i++) {
      const child = content[i];
      const isName = child.type === 'conversationMessage' && child.attrs?.msgType === 'name';
      if (!isName) {
        kept.push(child);
        continue;
      }
      const name = textOf(child).trim();
      if (!name) continue;
      const previous = kept[kept.length - 1];
      const next = content[i + 1];
      if (previous?.type === 'conversationMessage') {
        kept[kept.length - 1] = { ...previous, attrs: { ...previous.attrs, speakerName: name } };
      } else if (next?.type === 'conversationMessage' && next.attrs?.msgType !== 'name') {
        content = content.slice();
        content[i + 1] = { ...next, attrs: { ...next.attrs, speakerName: name } };
      }
    }
    content = kept;
  }
  return { ...node, content };
}

const LISTS = new Set(['bulletList', 'orderedList']);

// Takes every picture out of a list (at any depth); answers the list without them.
function takePictures(node: JsonNode, found: JsonNode[]): JsonNode | null {
  if (node.type === 'image') {
    found.push(node);
    return null;
  }
  if (!node.content) return node;
  let content = node.content.map((child) => takePictures(child, found)).filter((c): c is JsonNode => c !== null);
  if (node.type === 'listItem') {
    if (!content.length) return null;
    if (content[0].type !== 'paragraph') content = [{ type: 'paragraph' }, ...content];
  }
  if (LISTS.has(node.type) && !content.length) return null;
  return { ...node, content };
}

function worthKeeping(run: JsonNode[]): boolean {
  return run.some(
    (child) => (child.type === 'text' && !!child.text) || (child.content?.length ?? 0) > 0 || child.type === 'hardBreak',
  );
}

// Pictures stand as blocks of their own: out of lists after the outermost list, and out of any
// other block by splitting it at each picture.
function liftPictures(nodes: JsonNode[]): JsonNode[] {
  const out: JsonNode[] = [];
  for (const node of nodes) {
    if (LISTS.has(node.type)) {
      const pictures: JsonNode[] = [];
      const list = takePictures(node, pictures);
      if (list) out.push(list);
      out.push(...pictures);
      continue;
    }
    if (!node.content || node.type === 'image') {
      out.push(node);
      continue;
    }
    const children = liftPictures(node.content);
    if (!children.some((child) => child.type === 'image')) {
      out.push({ ...node, content: children });
      continue;
    }
    let run: JsonNode[] = [];
    const flush = () => {
      if (worthKeeping(run)) out.push({ ...node, content: run });
      run = [];
    };
    for (const child of children) {
      if (child.type === 'image') {
        flush();
        out.push(child);
      } else {
        run.push(child);
      }
    }
    flush();
  }
  return out;
}

// Both normalisations on a parsed document.
export function normaliseContent(doc: JsonNode): JsonNode {
  const folded = foldConversationNames(doc);
  return { ...folded, content: liftPictures(folded.content ?? []) };
}

// Reads a stored text into the editor's content. Anything that does not read as a document of the
// editor's schema gives an empty paragraph, marked unreadable.
export function loadContent(stored: string | null | undefined, schema: Schema, extensions: Extensions): LoadedContent {
  const text = (stored ?? '').trimStart();
  if (!text) return { content: emptyDocument(), unreadable: false };
  let parsed: JsonNode;
  try {
    parsed = text.startsWith('<') ? (generateJSON(text, extensions) as JsonNode) : (JSON.parse(text) as JsonNode);
  } catch {
    return { content: emptyDocument(), unreadable: true };
  }
  if (!parsed || typeof parsed !== 'object' || parsed.type !== 'doc') {
    return { content: emptyDocument(), unreadable: true };
  }
  const content = normaliseContent(parsed);
  if (!content.content?.length) return { content: emptyDocument(), unreadable: false };
  try {
    const node = schema.nodeFromJSON(content);
    node.check();
  } catch {
    return { content: emptyDocument(), unreadable: true };
  }
  return { content, unreadable: false };
}
