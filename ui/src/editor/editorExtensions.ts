// The editor's extensions in their order: the base kit, the book's blocks and marks, the guards,
// the typing aids, the inline atoms, alignment and direction, counts, placeholder and pictures.
import { Extension, type Extensions } from '@tiptap/core';
import { BulletList } from '@tiptap/extension-list';
import { HorizontalRule } from '@tiptap/extension-horizontal-rule';
import { Strike } from '@tiptap/extension-strike';
import { CharacterCount, Placeholder } from '@tiptap/extensions';
import StarterKit from '@tiptap/starter-kit';
import { NearView } from '../app/nearView';
import { BlockDirection } from './extensions/blockDirection';
import { CodexAtLink } from './extensions/codexAtLink';
import { CodexMentions } from './extensions/codexMentions';
import { LayoutInSteps } from './extensions/layoutInSteps';
import { FollowingBlocks } from './extensions/followingBlocks';
import { FocusDim, ShowInvisibles, type FocusDimMode } from './extensions/displayAids';
import { NestingGuard } from './extensions/nestingGuard';
import { Pasted, type PasteHost } from './extensions/pasted';
import { SearchHighlight } from './search/searchHighlight';
import { Spellcheck } from '../spelling/spellcheckExtension';
import { StickyColor } from './extensions/stickyColor';
import { AutoCapitalise, SmartDashes, SmartQuotes } from './extensions/typingAidsExtensions';
import { BlockDirectionAttribute, TextAlignment } from './schema/blockAttributes';
import {
  AttributionBlock,
  BlockKeys,
  Conversation,
  ConversationMessage,
  InsetBlock,
  Subheading,
  VerseBlock,
  WrittenNote,
} from './schema/blocks';
import { Image } from './schema/image';
import { CitationRef, FootnoteRef, IndexEnd, IndexMark } from './schema/inlineAtoms';
import { Annotation, Color, Comment, Lang, Link } from './schema/marks';

export const PLACEHOLDER = 'Begin writing\u2026';
export const CHAPTER_WITH_SCENES_PLACEHOLDER =
  'Content here appears before Scene 1. Leave blank to start there directly.';

// The base kit as the book uses it: no headings, code or kit link; strikethrough on Mod-Shift-x;
// the bullet list gives up Mod-Shift-8; the horizontal rule is the scene break.
function baseKit(): Extensions {
  return [
    StarterKit.configure({
      heading: false,
      code: false,
      codeBlock: false,
      link: false,
      strike: false,
      bulletList: false,
      horizontalRule: false,
    }),
    Strike.extend({
      addKeyboardShortcuts() {
        return { 'Mod-Shift-x': () => this.editor.commands.toggleStrike() };
      },
    }),
    BulletList.extend({
      addKeyboardShortcuts() {
        return {};
      },
    }),
    HorizontalRule.configure({ HTMLAttributes: { class: 'se-scene-break' } }),
  ];
}

// The book's own blocks and marks, in one order for both lists below so that the editor's schema is
// the vocabulary's.
const BOOK_BLOCKS: Extensions = [Subheading, AttributionBlock, VerseBlock, WrittenNote, ConversationMessage, Conversation, InsetBlock];
const BOOK_MARKS: Extensions = [Comment, Annotation, Link, Color, Lang];

// The node and mark types with their attributes: what a document of the editor may hold.
export function vocabularyExtensions(): Extensions {
  return [
    ...baseKit(),
    ...BOOK_BLOCKS,
    ...BOOK_MARKS,
    Pasted,
    FootnoteRef,
    TextAlignment,
    BlockDirectionAttribute,
    CitationRef,
    IndexMark,
    IndexEnd,
    Image,
  ];
}

export interface EditorExtensionOptions {
  // The host's services for pastes and drops; null where the editor takes no pastes of its own.
  pasteHost: PasteHost | null;
  // Whether sentence capitals are on (the setting "auto_capitalise"), read at each letter.
  autoCapitalise: () => boolean;
  // The placeholder of an empty document, read whenever it shows.
  placeholder: () => string;
  // Told when the revision colour starts or stops.
  onStickyColor: (color: string | null) => void;
  // Shows or hides the formatting marks (the setting "show_invisibles").
  toggleInvisibles: () => void;
  // Whether the formatting marks show and white-space issues are flagged (the settings
  // "show_invisibles" and "flag_whitespace_issues"), read whenever they are drawn.
  showInvisibles?: () => boolean;
  flagWhitespaceIssues?: () => boolean;
  // The focus dimming in force ("off" outside focus mode), and whether this editor is the active one.
  focusDimming?: () => FocusDimMode;
  focusActive?: () => boolean;
}

const InvisiblesKey = Extension.create<{ toggle: () => void }>({
  name: 'invisiblesKey',
  addOptions() {
    return { toggle: () => {} };
  },
  addKeyboardShortcuts() {
    return {
      'Mod-Shift-8': () => {
        this.options.toggle();
        return true;
      },
    };
  },
});

// The editor pane's extensions in order, spelling among them from its own module; the codex's
// name underlining ("codexMentions") and its menu on the at sign ("codexAtLink") read the matcher
// and the menu the codex views hand over.
export function editorExtensions(options: EditorExtensionOptions): Extensions {
  return [
    ...baseKit(),
    ...BOOK_BLOCKS,
    BlockKeys,
    NestingGuard,
    FollowingBlocks,
    ...BOOK_MARKS,
    Pasted.configure({ host: options.pasteHost }),
    StickyColor.configure({ onChange: options.onStickyColor }),
    SearchHighlight,
    InvisiblesKey.configure({ toggle: options.toggleInvisibles }),
    ShowInvisibles.configure({
      enabled: options.showInvisibles ?? (() => false),
      flagIssues: options.flagWhitespaceIssues ?? (() => true),
    }),
    FocusDim.configure({ mode: options.focusDimming ?? (() => 'off'), active: options.focusActive ?? (() => true) }),
    NearView,
    LayoutInSteps,
    CodexMentions,
    CodexAtLink,
    Spellcheck,
    SmartDashes,
    SmartQuotes,
    AutoCapitalise.configure({ enabled: options.autoCapitalise }),
    FootnoteRef,
    TextAlignment,
    BlockDirectionAttribute,
    BlockDirection,
    CitationRef,
    IndexMark,
    IndexEnd,
    CharacterCount,
    Placeholder.configure({ placeholder: () => options.placeholder() }),
    Image,
  ];
}
