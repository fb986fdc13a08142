// The plain text of a stored rich text (TipTap JSON or older HTML), for copying and searching.

const NO_SEPARATOR = new Set(['text', 'hardBreak', 'footnoteRef', 'citationRef', 'indexMark', 'indexEnd']);

interface Node {
  type?: string;
  text?: string;
  content?: Node[];
}

function nodeText(node: Node): string {
  if (node.type === 'text') return node.text ?? '';
  if (node.type === 'hardBreak') return '\n';
  if (!Array.isArray(node.content) || node.content.length === 0) return '';
  let out = '';
  let first = true;
  for (const child of node.content) {
    const text = nodeText(child);
    if (!text) continue;
    if (!first) {
      const type = child.type ?? '';
      out += NO_SEPARATOR.has(type) ? '' : type === 'listItem' ? '\n' : '\n\n';
    }
    out += text;
    first = false;
  }
  return out;
}

function htmlText(html: string): string {
  return html
    .replace(/<br\s*\/?>/gi, '\n')
    .replace(/<\/li>/gi, '\n')
    .replace(/<\/(p|div|h[1-6]|blockquote|tr|ul|ol|pre)>/gi, '\n\n')
    .replace(/<[^>]*>/g, '')
    .replace(/&nbsp;/g, ' ')
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"')
    .replace(/&apos;/g, "'")
    .replace(/&#0?39;/g, "'")
    .replace(/&amp;/g, '&')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

export function plainTextOf(stored: string | null | undefined): string {
  if (!stored) return '';
  if (stored.trimStart().startsWith('<')) return htmlText(stored);
  try {
    return nodeText(JSON.parse(stored) as Node).trim();
  } catch {
    return '';
  }
}
