// The plain form of a short text field and the field editor's document: lines beginning "- " or
// "1. " (indented by two spaces per level) are bullet and numbered list items, every other line a
// paragraph; both directions, so a field is stored as plain text and edited as lists.
import type { JSONContent } from '@tiptap/core';

type ListKind = 'bullet' | 'ordered';

interface ListLine {
  depth: number;
  kind: ListKind;
  number: number;
  text: string;
}

const BULLET_LINE = /^((?: {2})*)- (.*)$/;
const NUMBERED_LINE = /^((?: {2})*)(\d+)\. (.*)$/;

// A list line's depth, kind, number and text; null for a paragraph line.
export function readListLine(line: string): ListLine | null {
  const bullet = BULLET_LINE.exec(line);
  if (bullet) return { depth: bullet[1].length / 2, kind: 'bullet', number: 0, text: bullet[2] };
  const numbered = NUMBERED_LINE.exec(line);
  if (numbered) {
    return { depth: numbered[1].length / 2, kind: 'ordered', number: Number(numbered[2]), text: numbered[3] };
  }
  return null;
}

function paragraph(text: string): JSONContent {
  return text ? { type: 'paragraph', content: [{ type: 'text', text }] } : { type: 'paragraph' };
}

interface OpenList {
  depth: number;
  kind: ListKind;
  start: number;
  node: JSONContent & { content: JSONContent[] };
}

// The field editor's document for a plain value.
export function plainToFieldDoc(value: string): JSONContent {
  const blocks: JSONContent[] = [];
  let open: OpenList[] = [];
  for (const line of value.split('\n')) {
    const item = readListLine(line);
    if (!item) {
      open = [];
      blocks.push(paragraph(line));
      continue;
    }
    const listItem: JSONContent = { type: 'listItem', content: [paragraph(item.text)] };
    while (open.length > 0 && open[open.length - 1].depth > item.depth) open.pop();
    const top = open[open.length - 1];
    if (
      top &&
      top.depth === item.depth &&
      top.kind === item.kind &&
      (item.kind === 'bullet' || item.number === top.start + top.node.content.length)
    ) {
      top.node.content.push(listItem);
      continue;
    }
    if (top && top.depth === item.depth) open.pop();
    const parent = open[open.length - 1];
    if (item.depth === 0 || (parent && parent.depth === item.depth - 1)) {
      const node: OpenList['node'] =
        item.kind === 'ordered'
          ? { type: 'orderedList', attrs: { start: item.number }, content: [listItem] }
          : { type: 'bulletList', content: [listItem] };
      if (parent) {
        const lastItem = parent.node.content[parent.node.content.length - 1];
        (lastItem.content ??= []).push(node);
      } else {
        blocks.push(node);
      }
      open.push({ depth: item.depth, kind: item.kind, start: item.kind === 'ordered' ? item.number : 1, node });
      continue;
    }
    // A list line with no list to belong to stays as it was typed.
    open = [];
    blocks.push(paragraph(line));
  }
  if (blocks.length === 0) blocks.push(paragraph(''));
  return { type: 'doc', content: blocks };
}

// The inline text of a text block: text runs as they are, hard breaks as line breaks.
function inlineText(block: JSONContent | undefined): string {
  let out = '';
  for (const node of block?.content ?? []) {
    if (node.type === 'text') out += node.text ?? '';
    else if (node.type === 'hardBreak') out += '\n';
  }
  return out;
}

function isList(node: JSONContent): boolean {
  return node.type === 'bulletList' || node.type === 'orderedList';
}

function listLines(list: JSONContent, depth: number, lines: string[]): void {
  const ordered = list.type === 'orderedList';
  const start = ordered ? Number(list.attrs?.start ?? 1) : 1;
  (list.content ?? []).forEach((item, index) => {
    const first = (item.content ?? []).find((child) => child.type === 'paragraph');
    const marker = ordered ? `${start + index}.` : '-';
    lines.push(`${'  '.repeat(depth)}${marker} ${inlineText(first)}`);
    for (const child of item.content ?? []) if (isList(child)) listLines(child, depth + 1, lines);
  });
}

// The plain value of the field editor's document.
export function fieldDocToPlain(doc: JSONContent): string {
  const lines: string[] = [];
  for (const block of doc.content ?? []) {
    if (isList(block)) listLines(block, 0, lines);
    else lines.push(inlineText(block));
  }
  return lines.join('\n');
}
