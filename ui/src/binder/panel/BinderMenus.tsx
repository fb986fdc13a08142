// The binder's menus and dialogs: adding to the Draft or to Research, a row's context menu with
// what applies to the chosen rows, and the confirmation that empties the trash.
import { useEffect, useRef, useState } from 'react';
import { appState, showToast, SPECIAL_PAGE_LABELS, SPECIAL_PAGE_TYPES } from '../../app/appState';
import { addFromDraftMenu, addMatterPage, addInside, addResearchFolder, addSceneBelow, addToResearch, importResearchFile, convertResearchFolder, copyAsPlainText, binderUi, convertRows, duplicateRows, setFolderColor, toggleExcluded, docs, emptyTrash, findDoc, roots, setMetaOnRows, toggleBook, trashDocuments } from '../binderActions';
import { type ColourTag } from '../rowMarks';
import { canHaveTarget } from '../targets';
import { offeredBackMatter, sectionOf, type Doc } from '../tree';
import { openInFloatingWindow } from '../../editor/floating/floatingHost';
import { annotationsStore } from '../../annotations/annotationStore';
import { DEFAULT_FOLDER_COLOUR } from './BinderRow';
import { styleState } from '../../style/styleStore';
import { giveFocusBack, useDialogFocus, useMenuFocus } from '../../app/dialogFocus';

export const DRAFT_MENU: [string, string][] = [
  ['folder', 'Folder'],
  ['chapter', 'Chapter'],
  ['scene', 'Scene'],
  ['note', 'Note'],
  ['part', 'Part'],
  ['prologue', 'Prologue'],
  ['epilogue', 'Epilogue'],
  ['full_page_image', SPECIAL_PAGE_LABELS.full_page_image],
];

export const FRONT_MATTER = ['title_page', 'copyright', 'dedication', 'epigraph', 'foreword', 'preface', 'toc'] as const;
export const BACK_MATTER = ['about_author', 'acknowledgments', 'also_by', 'teaser', 'book_club', 'glossary', 'references', 'index'] as const;

// The Research add menu: new documents, a new folder, then (after a divider) imports.
export const RESEARCH_MENU: { kind: string; label: string; divided?: boolean }[] = [
  { kind: 'chapter', label: 'New Chapter' },
  { kind: 'scene', label: 'New Scene' },
  { kind: 'note', label: 'New Note' },
  { kind: 'folder', label: 'New Folder' },
  { kind: 'import', label: 'Import File', divided: true },
  { kind: 'markdown', label: 'Import Markdown Folder…' },
  { kind: 'webpage', label: 'New Web Page' },
];

// "New Web Page" and "New Web Page Here": the dialog that files a page into `parentId`.
async function openWebPageDialog(parentId: string): Promise<void> {
  binderUi.setState({ webPageParentId: parentId });
}

// What a Research add-menu entry does under a parent.
function addToResearchMenu(parentId: string, kind: string): Promise<void> {
  if (kind === 'folder') return addResearchFolder(parentId);
  if (kind === 'import') return importResearchFile(parentId);
  if (kind === 'webpage') return openWebPageDialog(parentId);
  return addToResearch(parentId, kind);
}

export const FOLDER_COLOURS: [string, string | null][] = [
  ['Default', null],
  ['Amber', '#d4a853'],
  ['Rose', '#c9566b'],
  ['Sage', '#5a8c6e'],
  ['Slate', '#5a7a94'],
  ['Lavender', '#8b7db8'],
  ['Terracotta', '#b06840'],
];

export interface AddMenuState {
  section: 'draft' | 'research';
  rect: DOMRect;
}

export interface MenuState {
  id: string;
  x: number;
  y: number;
}

// "Add to Draft": choosing an entry or pressing outside closes it. After the document types come
// the guide to them and the manuscript import, which the binder opens. Of the Front Matter and Back
// Matter submenus one is open at a time; each unfolds inside the menu, which the binder's narrow
// panel would otherwise cut off at its edge.
export function DraftAddMenu({ onClose, onImport, onGuide }: { onClose: () => void; onImport: () => void; onGuide: () => void }) {
  const ref = useMenuFocus(onClose);
  const [openSub, setOpenSub] = useState<'Front Matter' | 'Back Matter' | null>(null);
  // "References" is offered only while the book's style has citations on.
  const citationsEnabled = styleState((s) => s.config?.citations?.enabled ?? false);
  const choose = (add: () => Promise<void>) => {
    onClose();
    add().catch((error) => showToast(String(error)));
  };
  const submenus: ['Front Matter' | 'Back Matter', readonly string[]][] = [
    ['Front Matter', FRONT_MATTER],
    ['Back Matter', offeredBackMatter(docs(), roots().trashId, citationsEnabled, BACK_MATTER)],
  ];
  useEffect(() => {
    const away = (e: PointerEvent) => {
      const target = e.target as HTMLElement;
      if (!ref.current?.contains(target) && !target.closest?.('[aria-label="Add to Draft"]')) onClose();
    };
    document.addEventListener('pointerdown', away);
    return () => document.removeEventListener('pointerdown', away);
  }, [onClose]);
  return (
    <div className="binder-menu binder-add-menu" role="menu" ref={ref}>
      {DRAFT_MENU.map(([entry, label]) => (
        <button key={entry} role="menuitem" onMouseEnter={() => setOpenSub(null)} onClick={() => choose(() => addFromDraftMenu(entry))}>
          {label}
        </button>
      ))}
      {(
        [
          ['What are these?', onGuide],
          ['Import…', onImport],
        ] as const
      ).map(([label, open]) => (
        <button key={label} role="menuitem" className={label === 'Import…' ? 'divided' : undefined} onMouseEnter={() => setOpenSub(null)} onClick={() => { onClose(); open(); }}>
          {label}
        </button>
      ))}
      {submenus.map(([title, types], i) => (
        <div key={title} className={`binder-menu-entry${i === 0 ? ' divided' : ''}`} onMouseEnter={() => setOpenSub(title)}>
          <button role="menuitem" aria-haspopup="menu" aria-expanded={openSub === title} onClick={() => setOpenSub(title)}>
            {title} <span className="binder-menu-more">›</span>
          </button>
          {openSub === title && (
            <div className="binder-menu binder-submenu binder-submenu-inline" role="menu" aria-label={title}>
              {types.map((type) => (
                <button key={type} role="menuitem" onClick={() => choose(() => addMatterPage(type))}>
                  {SPECIAL_PAGE_LABELS[type as keyof typeof SPECIAL_PAGE_LABELS]}
                </button>
              ))}
            </div>
          )}
        </div>
      ))}
    </div>
  );
}

// "Add to Research": below its button, or above it when the button is in the lower half of the
// window. New documents go to the end of the Research root.
export function ResearchAddMenu({ researchId, rect, onClose, onMarkdown }: { researchId: string; rect: DOMRect; onClose: () => void; onMarkdown: () => void }) {
  const ref = useMenuFocus(onClose);
  useEffect(() => {
    const away = (e: PointerEvent) => {
      const target = e.target as HTMLElement;
      if (!ref.current?.contains(target) && !target.closest?.('[aria-label="Add to Research"]')) onClose();
    };
    document.addEventListener('pointerdown', away);
    return () => document.removeEventListener('pointerdown', away);
  }, [onClose]);
  const below = rect.top < window.innerHeight / 2;
  const place = below ? { top: rect.bottom } : { bottom: window.innerHeight - rect.top };
  return (
    <div className="binder-menu" role="menu" ref={ref} style={{ position: 'fixed', left: Math.max(8, rect.right - 180), ...place }}>
      {RESEARCH_MENU.map(({ kind, label, divided }) => (
        <button
          key={kind}
          role="menuitem"
          className={divided ? 'divided' : undefined}
          onClick={() => {
            onClose();
            if (kind === 'markdown') return onMarkdown();
            addToResearchMenu(researchId, kind).catch((error) => showToast(String(error)));
          }}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

export interface SubItem {
  label: string;
  color?: string;
  checked?: boolean;
  action: () => unknown;
}

export interface MenuItem {
  label: string;
  action?: () => unknown;
  submenu?: SubItem[];
  swatches?: boolean;
  divided?: boolean;
}

export const EDITOR_KINDS = new Set<string>(['note', 'chapter', 'scene', 'part', ...SPECIAL_PAGE_TYPES]);

// The entries of a Draft row's menu, in their order.
export function draftItems(doc: Doc, rowIds: string[], several: boolean, tags: { labels: ColourTag[]; statuses: ColourTag[] }): MenuItem[] {
  const t = doc.doc_type ?? '';
  const counted = (label: string) => (several ? `${label} (${rowIds.length})` : label);
  const items: MenuItem[] = [
    { label: 'Rename', action: () => binderUi.setState({ renamingId: doc.id }) },
    { label: 'Duplicate', action: () => duplicateRows(rowIds) },
  ];
  const add = (kind: string) => () => addInside(doc.id, kind);
  if (t === 'folder') {
    items.push(
      { label: 'Add Chapter', action: add('chapter') },
      { label: 'Add Scene', action: add('scene') },
      { label: 'Add Folder', action: add('folder') },
      { label: 'Add Part', action: add('part') },
      { label: 'Folder Color', swatches: true },
    );
  } else if (t === 'part') {
    items.push({ label: 'Add Chapter', action: add('chapter') }, { label: 'Add Folder', action: add('folder') });
  } else if (t === 'chapter') {
    items.push({ label: 'Add Scene', action: add('scene') }, { label: 'Add Folder', action: add('folder') });
  } else {
    items.push({ label: 'Add Scene Below', action: () => addSceneBelow(doc.id) });
  }
  if (['chapter', 'scene', 'part', 'folder'].includes(t)) {
    const kinds = (
      [
        ['chapter', 'Chapter'],
        ['scene', 'Scene'],
        ['part', 'Part'],
      ] as const
    ).filter(([kind]) => several || !(kind === t || (kind === 'scene' && t === 'folder')));
    items.push({ label: counted('Convert To'), submenu: kinds.map(([kind, label]) => ({ label, action: () => convertRows(rowIds, kind) })) });
  }
  if (t !== 'folder' || several) {
    const chooser = (kind: 'status' | 'label', list: ColourTag[], current: unknown, none: string): MenuItem => ({
      label: counted(kind === 'status' ? 'Status' : 'Label'),
      submenu: [
        ...list.map((tag) => ({ label: tag.name, color: tag.color, checked: tag.id === current, action: () => setMetaOnRows(rowIds, kind, tag.id) })),
        { label: none, action: () => setMetaOnRows(rowIds, kind, null) },
      ],
    });
    if (tags.statuses.length > 0) items.push(chooser('status', tags.statuses, doc.status_id, 'No status'));
    if (tags.labels.length > 0) items.push(chooser('label', tags.labels, doc.label_id, 'No label'));
  }
  if (canHaveTarget(doc)) {
    const label = several ? `Set Target (${rowIds.length})…` : binderUi.getState().docTargets[doc.id] ? 'Change Target…' : 'Set Target…';
    items.push({ label, action: () => binderUi.setState({ targetDialogIds: rowIds }) });
  }
  const after: MenuItem[] = [];
  if (t !== 'folder') after.push({ label: 'Open in Floating Window', action: () => openInFloatingWindow(doc.id) });
  if (appState.getState().activeViewMode === 'scrivenings') {
    after.push({ label: several ? `Copy ${rowIds.length} Documents as Plain Text` : 'Copy as Plain Text', action: () => copyAsPlainText(rowIds) });
  }
  if (t === 'part') {
    after.push({ label: doc.is_book ? 'Not a Separate Book' : 'Make This a Separate Book', action: () => toggleBook(doc.id) });
  }
  after.push({ label: counted(doc.excluded_from_compile ? 'Include in Export' : 'Exclude from Export'), action: () => toggleExcluded(doc.id, rowIds) });
  after[0].divided = true;
  return [...items, ...after];
}

// The entries of a Research row's menu.
export function researchItems(doc: Doc, rowIds: string[]): MenuItem[] {
  const t = doc.doc_type ?? '';
  const items: MenuItem[] = [{ label: 'Rename', action: () => binderUi.setState({ renamingId: doc.id }) }];
  if (t === 'folder' || EDITOR_KINDS.has(t)) items.push({ label: 'Duplicate', action: () => duplicateRows(rowIds) });
  if (t === 'folder') {
    items.push(
      { label: 'New Chapter Inside', action: () => addToResearch(doc.id, 'chapter') },
      { label: 'New Scene Inside', action: () => addToResearch(doc.id, 'scene') },
      { label: 'New Note Inside', action: () => addToResearch(doc.id, 'note') },
      { label: 'New Folder Inside', action: () => addResearchFolder(doc.id) },
      { label: 'Import File Here', action: () => importResearchFile(doc.id) },
      { label: 'New Web Page Here', action: () => openWebPageDialog(doc.id) },
      { label: 'Convert to Part', action: () => convertResearchFolder(doc.id, 'part') },
      { label: 'Convert to Chapter', action: () => convertResearchFolder(doc.id, 'chapter') },
    );
  }
  if (EDITOR_KINDS.has(t)) items.push({ label: 'Open in Floating Window', action: () => openInFloatingWindow(doc.id) });
  return items;
}

export function RowMenu({ menu, onClose }: { menu: MenuState; onClose: () => void }) {
  const doc = findDoc(menu.id);
  const labels = annotationsStore((s) => s.labels) as unknown as ColourTag[];
  const statuses = annotationsStore((s) => s.statuses) as unknown as ColourTag[];
  const [openSub, setOpenSub] = useState<string | null>(null);
  const ref = useRef<HTMLDivElement>(null);
  // The first item takes the focus once, when the menu opens (not on every drawing of the binder
  // behind it), and the focus goes back to the row, or the text, when it closes.
  useEffect(() => {
    const before = document.activeElement;
    const menu = ref.current;
    menu?.querySelector<HTMLElement>('button')?.focus();
    return () => giveFocusBack(before, menu);
  }, []);
  useEffect(() => {
    const away = (e: PointerEvent) => {
      if (!ref.current?.contains(e.target as Node)) onClose();
    };
    document.addEventListener('pointerdown', away);
    return () => document.removeEventListener('pointerdown', away);
  }, [onClose]);
  useEffect(() => {
    if (openSub) ref.current?.querySelector<HTMLElement>('.binder-submenu button')?.focus();
  }, [openSub]);
  if (!doc) return null;
  const section = sectionOf(docs(), doc.id, roots());
  const { selection, continuous } = binderUi.getState();
  // In the continuous view a Draft row's menu acts on the continuous selection; trashing always
  // takes the binder selection.
  const rowSelection = section === 'draft' && appState.getState().activeViewMode === 'scrivenings' ? continuous : selection;
  const several = rowSelection.ids.length > 1 && rowSelection.ids.includes(doc.id);
  const rowIds = several ? rowSelection.ids : [doc.id];
  const trashMany = selection.ids.length > 1 && selection.ids.includes(doc.id);
  const items: MenuItem[] =
    section === 'draft' ? draftItems(doc, rowIds, several, { labels, statuses }) : section === 'research' ? researchItems(doc, rowIds) : [];
  // The Draft and the Research hold the book and cannot go to the Trash: their menus do not offer it.
  const { draftId, researchId } = roots();
  if (section !== 'trash' && doc.id !== draftId && doc.id !== researchId) {
    items.push({ label: 'Move to Trash', divided: items.length > 0, action: () => trashDocuments(trashMany ? selection.ids : [doc.id]) });
  }
  // A trashed row has nothing to offer here (its buttons restore and delete it): no empty menu
  // lies over it to catch the next click.
  if (items.length === 0) return null;
  const run = (action: () => unknown) => {
    onClose();
    Promise.resolve()
      .then(action)
      .catch((error) => showToast(String(error)));
  };
  const left = Math.min(menu.x, window.innerWidth - 400);
  const top = Math.max(8, Math.min(menu.y, window.innerHeight - items.length * 28 - 8));
  return (
    <div
      className="binder-menu"
      role="menu"
      ref={ref}
      style={{ left: Math.max(8, left), top, position: 'fixed' }}
      onKeyDown={(e) => {
        const active = document.activeElement as HTMLElement | null;
        const list = active?.closest('[role="menu"]');
        const buttons = [...(list?.querySelectorAll<HTMLElement>(':scope > button, :scope > .binder-menu-entry > button') ?? [])];
        const at = buttons.indexOf(active as HTMLElement);
        const inSub = !!active?.closest('.binder-submenu');
        // Tab leaves a menu as it leaves the window's other menus: closed, the focus back on the
        // row, so that no menu stays open with the focus outside it.
        if (e.key === 'Tab') {
          e.preventDefault();
          onClose();
          return;
        }
        if (e.key === 'Escape' || (e.key === 'ArrowLeft' && inSub)) {
          e.preventDefault();
          if (inSub) {
            const owner = openSub;
            setOpenSub(null);
            ref.current?.querySelector<HTMLElement>(`[data-submenu="${owner}"]`)?.focus();
          } else onClose();
        }
        if (e.key === 'ArrowDown') (e.preventDefault(), buttons[(at + 1) % buttons.length]?.focus());
        if (e.key === 'ArrowUp') (e.preventDefault(), buttons[(at - 1 + buttons.length) % buttons.length]?.focus());
        if (e.key === 'ArrowRight' && active?.dataset.submenu) (e.preventDefault(), setOpenSub(active.dataset.submenu));
      }}
    >
      {items.map((item) =>
        item.swatches ? (
          <div key={item.label} className="binder-swatches" aria-label="Folder Color" role="group">
            {FOLDER_COLOURS.map(([name, value]) => (
              <button
                key={name}
                title={name}
                aria-label={name}
                style={{ background: value ?? DEFAULT_FOLDER_COLOUR }}
                onClick={() => run(() => setFolderColor(doc.id, value))}
              />
            ))}
          </div>
        ) : item.submenu ? (
          <div key={item.label} className={`binder-menu-entry${item.divided ? ' divided' : ''}`} onMouseEnter={() => setOpenSub(item.label)}>
            <button role="menuitem" aria-haspopup="menu" aria-expanded={openSub === item.label} data-submenu={item.label} onClick={() => setOpenSub(item.label)}>
              {item.label} <span className="binder-menu-more">›</span>
            </button>
            {openSub === item.label && (
              <div className="binder-menu binder-submenu" role="menu" aria-label={item.label}>
                {item.submenu.map((sub) => (
                  <button
                    key={sub.label}
                    role={sub.color !== undefined || sub.checked !== undefined ? 'menuitemradio' : 'menuitem'}
                    aria-checked={sub.checked}
                    onClick={() => run(sub.action)}
                  >
                    <span className="binder-menu-tick">{sub.checked ? '✓' : ''}</span>
                    {sub.color && <span className="binder-menu-colour" style={{ background: sub.color }} />}
                    {sub.label}
                  </button>
                ))}
              </div>
            )}
          </div>
        ) : (
          <button
            key={item.label}
            role="menuitem"
            className={item.divided ? 'divided' : undefined}
            onMouseEnter={() => setOpenSub(null)}
            onClick={() => run(item.action!)}
          >
            {item.label}
          </button>
        ),
      )}
    </div>
  );
}

export function EmptyTrashDialog({ onClose }: { onClose: () => void }) {
  const dialogRef = useDialogFocus(onClose);
  const [text, setText] = useState('');
  return (
    <div className="modal-backdrop" onClick={onClose}>
      <div className="modal-card" ref={dialogRef} role="dialog" aria-label="Empty Trash" onClick={(e) => e.stopPropagation()}>
        <h2>Empty Trash</h2>
        <p>Permanently delete everything in Trash? This cannot be undone.</p>
        <label className="modal-field">
          <span>
            Type <strong>DELETE</strong> to confirm:
          </span>
          <input autoFocus aria-label="Type DELETE to confirm" placeholder="DELETE" value={text} onChange={(e) => setText(e.target.value)} />
        </label>
        <div className="modal-buttons">
          <button onClick={onClose}>Cancel</button>
          <button
            disabled={text !== 'DELETE'}
            onClick={() => {
              onClose();
              emptyTrash().catch((error) => showToast(String(error)));
            }}
          >
            Empty Trash
          </button>
        </div>
      </div>
    </div>
  );
}
