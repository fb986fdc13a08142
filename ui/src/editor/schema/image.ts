// The picture block: its attributes, HTML forms and the figure the editor shows with its caption
// and right-click menu.
import { Node, type NodeViewRendererProps } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import type { NodeView } from '@tiptap/pm/view';
import { editorCommands } from '../commands';
import { isMac } from '../../app/actions';
import {
  displayAddress,
  isStoredPictureName,
  normalisePictureSrc,
  sizeFromWidthStyle,
} from '../pictureAddress';
import { sendFromEditor } from './inlineAtoms';
import { on } from '../../app/events';

interface InlineJson {
  type: string;
  text?: string;
  marks?: { type: string; attrs?: Record<string, unknown> }[];
  content?: InlineJson[];
}

// The caption as a document: the rich caption when it is a document, else the plain caption as
// one paragraph, else an empty document.
export function captionDocument(captionContent: unknown, caption: unknown): InlineJson {
  if (typeof captionContent === 'string' && captionContent) {
    try {
      const parsed = JSON.parse(captionContent);
      if (parsed && typeof parsed === 'object' && parsed.type === 'doc') return parsed as InlineJson;
    } catch {
      // not a document: the plain caption stands
    }
  }
  const plain = typeof caption === 'string' ? caption.trim() : '';
  if (plain) return { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: plain }] }] };
  return { type: 'doc', content: [] };
}

function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

function inlineHtml(node: InlineJson): string {
  if (node.type === 'hardBreak') return '<br>';
  if (node.type !== 'text') return '';
  let html = escapeHtml(node.text ?? '');
  for (const mark of node.marks ?? []) {
    if (mark.type === 'bold') html = `<strong>${html}</strong>`;
    else if (mark.type === 'italic') html = `<em>${html}</em>`;
    else if (mark.type === 'link') {
      const href = typeof mark.attrs?.href === 'string' && mark.attrs.href ? escapeHtml(mark.attrs.href) : '#';
      html = `<a href="${href}" target="_blank" rel="noopener noreferrer">${html}</a>`;
    }
  }
  return html;
}

function collectText(node: InlineJson): string {
  return (node.text ?? '') + (node.content ?? []).map(collectText).join('');
}

// The caption as HTML for the figure, or '' when it has no visible text.
export function captionHtml(captionContent: unknown, caption: unknown): string {
  const doc = captionDocument(captionContent, caption);
  if (!collectText(doc).trim()) return '';
  return (doc.content ?? []).map((paragraph) => (paragraph.content ?? []).map(inlineHtml).join('')).join('<br>');
}

function aspectRatio(attrs: Record<string, unknown>): string | null {
  const { nativeWidth, nativeHeight } = attrs;
  return typeof nativeWidth === 'number' && typeof nativeHeight === 'number' && nativeWidth > 0 && nativeHeight > 0
    ? `${nativeWidth} / ${nativeHeight}`
    : null;
}

function intData(element: HTMLElement, name: string): number | null {
  const raw = element.getAttribute(name);
  if (raw === null || !/^\d+$/.test(raw.trim())) return null;
  return parseInt(raw, 10);
}

function figureImg(element: HTMLElement): HTMLImageElement | null {
  return element.tagName === 'IMG' ? (element as HTMLImageElement) : element.querySelector('img');
}

function fromFigure<T>(element: HTMLElement, onFigure: (figure: HTMLElement) => T, onImg: T): T {
  return element.tagName === 'FIGURE' ? onFigure(element) : onImg;
}

export const Image = Node.create({
  name: 'image',
  group: 'block',
  atom: true,
  draggable: true,
  addAttributes() {
    const none = () => ({});
    return {
      src: {
        default: null,
        parseHTML: (element: HTMLElement) => {
          const src = figureImg(element)?.getAttribute('src');
          return src ? normalisePictureSrc(src) : null;
        },
        renderHTML: none,
      },
      alt: {
        default: null,
        parseHTML: (element: HTMLElement) => figureImg(element)?.getAttribute('alt') ?? null,
        renderHTML: none,
      },
      title: { default: null, parseHTML: () => null, renderHTML: none },
      sizeVariant: {
        default: 'xl',
        parseHTML: (element: HTMLElement) =>
          fromFigure(
            element,
            (figure) => {
              const size = Array.from(figure.classList).find((c) => c.startsWith('size-'));
              return size ? size.slice('size-'.length) : 'xl';
            },
            sizeFromWidthStyle(element.style.width),
          ),
        renderHTML: none,
      },
      nativeWidth: {
        default: null,
        parseHTML: (element: HTMLElement) => fromFigure(element, (f) => intData(f, 'data-nw'), null),
        renderHTML: none,
      },
      nativeHeight: {
        default: null,
        parseHTML: (element: HTMLElement) => fromFigure(element, (f) => intData(f, 'data-nh'), null),
        renderHTML: none,
      },
      caption: {
        default: '',
        parseHTML: (element: HTMLElement) =>
          fromFigure(element, (f) => f.querySelector('figcaption')?.textContent?.trim() ?? '', ''),
        renderHTML: none,
      },
      captionContent: {
        default: '',
        parseHTML: (element: HTMLElement) =>
          fromFigure(element, (f) => f.getAttribute('data-caption-content') ?? '', ''),
        renderHTML: none,
      },
    };
  },
  parseHTML() {
    return [{ tag: 'figure.book-figure' }, { tag: 'img[src]' }];
  },
  renderHTML({ node }) {
    const attrs = node.attrs;
    if (!attrs.src) return ['figure', { class: 'book-figure size-xl' }];
    const figure: Record<string, string> = { class: `book-figure size-${String(attrs.sizeVariant).toLowerCase()}` };
    if (attrs.nativeWidth != null) figure['data-nw'] = String(attrs.nativeWidth);
    if (attrs.nativeHeight != null) figure['data-nh'] = String(attrs.nativeHeight);
    if (attrs.captionContent) figure['data-caption-content'] = attrs.captionContent;
    const img: Record<string, string> = { src: displayAddress(attrs.src), alt: attrs.alt ?? '' };
    const ratio = aspectRatio(attrs);
    if (ratio) img.style = `aspect-ratio: ${ratio}`;
    const caption = captionHtml(attrs.captionContent, attrs.caption);
    if (!caption) return ['figure', figure, ['img', img]];
    const holder = document.createElement('figcaption');
    holder.innerHTML = caption;
    return ['figure', figure, ['img', img], holder];
  },
  addNodeView() {
    return (props) => createPictureView(props);
  },
});

function createPictureView(props: NodeViewRendererProps): NodeView {
  const { editor, getPos } = props;
  let node: PmNode = props.node;
  const figure = document.createElement('figure');
  const img = document.createElement('img');
  img.draggable = false;
  const caption = document.createElement('figcaption');
  caption.className = 'book-figcaption-editable';
  caption.title = 'Click to edit caption';
  figure.append(img, caption);
  let menu: HTMLElement | null = null;
  let loadedRatio: string | null = null;

  const render = () => {
    const attrs = node.attrs;
    figure.className = `book-figure size-${String(attrs.sizeVariant ?? 'xl').toLowerCase()}`;
    if (attrs.nativeWidth != null) figure.dataset.nw = String(attrs.nativeWidth);
    else delete figure.dataset.nw;
    if (attrs.nativeHeight != null) figure.dataset.nh = String(attrs.nativeHeight);
    else delete figure.dataset.nh;
    const address = displayAddress(attrs.src);
    if (img.getAttribute('src') !== address) {
      loadedRatio = null;
      img.setAttribute('src', address);
    }
    img.alt = attrs.alt ?? '';
    img.style.aspectRatio = aspectRatio(attrs) ?? loadedRatio ?? '3 / 2';
    const html = captionHtml(attrs.captionContent, attrs.caption);
    caption.innerHTML = html;
    caption.classList.toggle('is-empty', !html);
  };

  img.addEventListener('load', () => {
    if (img.naturalWidth && img.naturalHeight) {
      loadedRatio = `${img.naturalWidth} / ${img.naturalHeight}`;
      if (!aspectRatio(node.attrs)) img.style.aspectRatio = loadedRatio;
    }
  });

  caption.addEventListener('click', (event) => {
    event.preventDefault();
    const pos = typeof getPos === 'function' ? getPos() : undefined;
    sendFromEditor(editor.view, 'caption-clicked', {
      pos,
      captionContent: node.attrs.captionContent,
      caption: node.attrs.caption,
    });
  });

  const closeMenu = () => {
    menu?.remove();
    menu = null;
    document.removeEventListener('mousedown', onOutside, true);
    document.removeEventListener('keydown', onKey, true);
    document.removeEventListener('scroll', closeMenu, true);
    window.removeEventListener('blur', closeMenu);
  };
  const onOutside = (event: Event) => {
    if (menu && !menu.contains(event.target as globalThis.Node)) closeMenu();
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'Escape') closeMenu();
  };
  const openImage = (reveal: boolean) => {
    const name = node.attrs.src as string;
    closeMenu();
    editorCommands.openProjectImage(name, reveal).catch((error) => console.error('Open image failed:', error));
  };

  img.addEventListener('contextmenu', (event) => {
    const src = node.attrs.src;
    if (typeof src !== 'string' || !isStoredPictureName(src)) return;
    event.preventDefault();
    closeMenu();
    menu = document.createElement('div');
    menu.className = 'img-ctx-menu';
    for (const [label, reveal] of [
      ['Open Image', false],
      [isMac ? 'Show in Finder' : 'Show in Explorer', true],
    ] as const) {
      const item = document.createElement('button');
      item.type = 'button';
      item.textContent = label;
      item.addEventListener('click', () => openImage(reveal));
      menu.appendChild(item);
    }
    menu.style.position = 'fixed';
    document.body.appendChild(menu);
    const width = menu.offsetWidth;
    const height = menu.offsetHeight;
    menu.style.left = `${Math.max(4, Math.min(event.clientX, window.innerWidth - width - 4))}px`;
    menu.style.top = `${Math.max(4, Math.min(event.clientY, window.innerHeight - height - 4))}px`;
    document.addEventListener('mousedown', onOutside, true);
    document.addEventListener('keydown', onKey, true);
    document.addEventListener('scroll', closeMenu, true);
    window.addEventListener('blur', closeMenu);
  });

  const stopFolderChange = on('images-dir-changed', () => render());
  render();

  return {
    dom: figure,
    update(next) {
      if (next.type !== node.type) return false;
      node = next;
      render();
      return true;
    },
    stopEvent(event) {
      return caption.contains(event.target as globalThis.Node);
    },
    ignoreMutation() {
      return true;
    },
    destroy() {
      closeMenu();
      stopFolderChange();
    },
  };
}
