// The marks of the book's text beyond the base kit: comments, annotations, links, colour and
// language, with their HTML forms, commands, keys and clicks.
import { Mark, mergeAttributes } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { dialogKey } from './inlineAtoms';
import { emit } from '../../app/events';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    lang: {
      setTextLang: (lang: string) => ReturnType;
      unsetTextLang: () => ReturnType;
    };
  }
}


export const Comment = Mark.create({
  name: 'comment',
  addAttributes() {
    return {
      commentId: {
        default: null,
        parseHTML: (element: HTMLElement) => element.getAttribute('data-comment-id'),
        renderHTML: (attrs: Record<string, unknown>) =>
          attrs.commentId ? { 'data-comment-id': attrs.commentId } : {},
      },
      isResolved: {
        default: false,
        parseHTML: (element: HTMLElement) => element.hasAttribute('data-resolved'),
        renderHTML: (attrs: Record<string, unknown>) => (attrs.isResolved ? { 'data-resolved': '' } : {}),
      },
    };
  },
  parseHTML() {
    return [{ tag: 'span.se-comment' }];
  },
  renderHTML({ HTMLAttributes }) {
    return ['span', mergeAttributes(HTMLAttributes, { class: 'se-comment' }), 0];
  },
  addKeyboardShortcuts() {
    return dialogKey(this.editor, 'Mod-Shift-c', 'insert-comment-shortcut');
  },
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('commentClick'),
        props: {
          handleClick(_view, _pos, event) {
            const target = (event.target as HTMLElement | null)?.closest?.('.se-comment');
            const commentId = target?.getAttribute('data-comment-id');
            if (commentId) emit('comment-clicked', { commentId });
            return false;
          },
        },
      }),
    ];
  },
});

export const Annotation = Mark.create({
  name: 'annotation',
  parseHTML() {
    return [{ tag: 'span.se-annotation' }];
  },
  renderHTML({ HTMLAttributes }) {
    return ['span', mergeAttributes(HTMLAttributes, { class: 'se-annotation' }), 0];
  },
});

export const Link = Mark.create({
  name: 'link',
  inclusive: false,
  addAttributes() {
    return {
      href: {
        default: null,
        parseHTML: (element: HTMLElement) => element.getAttribute('href'),
        renderHTML: (attrs: Record<string, unknown>) => (attrs.href ? { href: attrs.href } : {}),
      },
      linkType: {
        default: 'external',
        parseHTML: (element: HTMLElement) => element.getAttribute('data-link-type') ?? 'external',
        renderHTML: (attrs: Record<string, unknown>) => ({ 'data-link-type': attrs.linkType }),
      },
      docId: {
        default: null,
        parseHTML: (element: HTMLElement) => element.getAttribute('data-doc-id'),
        renderHTML: (attrs: Record<string, unknown>) => (attrs.docId ? { 'data-doc-id': attrs.docId } : {}),
      },
    };
  },
  parseHTML() {
    return [{ tag: 'a[href]' }, { tag: 'a[data-link-type]' }];
  },
  renderHTML({ HTMLAttributes }) {
    return ['a', mergeAttributes(HTMLAttributes, { class: 'se-link' }), 0];
  },
  addProseMirrorPlugins() {
    const type = this.type;
    return [
      new Plugin({
        key: new PluginKey('linkFollow'),
        props: {
          handleDOMEvents: {
            // Links are followed only with the modifier held; a plain click edits the text.
            click(_view, event) {
              const anchor = (event.target as HTMLElement | null)?.closest?.('a.se-link');
              if (anchor && (event.metaKey || event.ctrlKey)) event.preventDefault();
              return false;
            },
          },
          handleClick(view, pos, event) {
            if (!(event.metaKey || event.ctrlKey) || event.button !== 0) return false;
            const $pos = view.state.doc.resolve(pos);
            const mark =
              $pos.marks().find((m) => m.type === type) ?? $pos.nodeAfter?.marks.find((m) => m.type === type);
            if (!mark) return false;
            if (mark.attrs.linkType === 'internal' && mark.attrs.docId) {
              emit('navigate-to-doc', { docId: mark.attrs.docId });
            } else if (mark.attrs.href) {
              emit('open-url', { url: mark.attrs.href });
            }
            return true;
          },
        },
      }),
    ];
  },
});

// Typing after coloured text is not coloured; the revision colour colours it on purpose.
export const Color = Mark.create({
  name: 'color',
  inclusive: false,
  addAttributes() {
    return {
      color: {
        default: null,
        parseHTML: (element: HTMLElement) => element.style.color || element.getAttribute('data-color'),
        renderHTML: (attrs: Record<string, unknown>) =>
          attrs.color ? { style: `color: ${attrs.color}`, 'data-color': attrs.color } : {},
      },
    };
  },
  parseHTML() {
    return [{ tag: 'span.se-color' }];
  },
  renderHTML({ HTMLAttributes }) {
    return ['span', mergeAttributes(HTMLAttributes, { class: 'se-color' }), 0];
  },
});

// The lang attribute of a language tag: "en-gb" becomes "en-GB"; a third part is left out.
export function htmlLang(tag: string): string {
  const [primary, region] = tag.split('-');
  return region === undefined ? primary : `${primary}-${region.toUpperCase()}`;
}

export const Lang = Mark.create({
  name: 'lang',
  addAttributes() {
    return {
      lang: {
        default: null,
        parseHTML: (element: HTMLElement) =>
          (element.getAttribute('data-lang') ?? element.getAttribute('lang'))?.toLowerCase() ?? null,
        renderHTML: (attrs: Record<string, unknown>) => {
          const lang = attrs.lang as string | null;
          if (!lang) return {};
          if (lang === 'none') return { 'data-lang': 'none' };
          return { 'data-lang': lang, lang: htmlLang(lang) };
        },
      },
    };
  },
  parseHTML() {
    return [{ tag: 'span.se-lang' }, { tag: 'span[data-lang]' }, { tag: 'span[lang]' }];
  },
  renderHTML({ HTMLAttributes }) {
    return ['span', mergeAttributes(HTMLAttributes, { class: 'se-lang' }), 0];
  },
  addCommands() {
    return {
      setTextLang:
        (lang) =>
        ({ commands }) =>
          commands.setMark(this.name, { lang }),
      unsetTextLang:
        () =>
        ({ commands }) =>
          commands.unsetMark(this.name),
    };
  },
});
