// @vitest-environment happy-dom
// The source form, the library's saving and importing, the Sources view's groups and questions,
// and the popover's pick list.
import { act, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appState } from '../app/appState';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot, typeInto, type TestRoot } from '../testing/render';
import { resetStores } from '../testing/stores';
import { CitationPopover } from './CitationPopover';
import { citationsProject, importReferenceFile, libraryStore, putSource } from './libraryStore';
import type { CitationPopoverState } from './popoverStore';
import { SourceForm } from './SourceForm';
import { SourcesView, deleteQuestion, UNCITED_NOTE, UNCITED_NOTE_WITH_LISTED } from './SourcesView';
import { blankSource, type CitationSource } from './sources';

const source = (fields: Partial<CitationSource>): CitationSource => ({ ...blankSource(), ...fields });
const SMITH = source({ id: 'smith2020', authors: ['Smith, J.'], title: 'Wool', year: '2020' });
const JONES = source({ id: 'jones1999', authors: ['Jones, K.'], title: 'Looms', year: '1999' });
const LEE = source({ id: 'lee2001', authors: ['Lee, A.'], title: 'Dyes', year: '2001', include_uncited: true });

let shell: FakeShell;
let view: TestRoot;

beforeEach(() => {
  resetStores();
  citationsProject.reset('open');
  view = mountTestRoot();
});
afterEach(async () => {
  await view.unmount();
  shell?.remove();
  vi.unstubAllGlobals();
});

const settle = () => act(async () => new Promise((done) => setTimeout(done, 0)));
const q = <T extends Element = HTMLElement>(css: string) => view.host.querySelector<T>(css);
const field = (name: string) => q(`[data-field="${name}"] input, [data-field="${name}"] textarea`) as HTMLInputElement | null;
const buttonNamed = (text: string) => [...view.host.querySelectorAll('button')].find((b) => b.textContent?.trim() === text || b.title === text)!;
const click = (element: Element) => act(async () => (element as HTMLElement).click());

async function typeArea(area: HTMLTextAreaElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
  await act(async () => {
    setter.call(area, value);
    area.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('the source form', () => {
  // Holds the form's source as the popover and the dialog do.
  function FormHost({ start, seen }: { start: CitationSource; seen: (s: CitationSource) => void }) {
    const [value, setValue] = useState(start);
    return <SourceForm source={value} onChange={(s) => (setValue(s), seen(s))} />;
  }

  it('hides volume and issue for a book but keeps them, and shows them again behind more fields', async () => {
    let last = source({ source_type: 'article-journal', title: 'Wool', volume: '12', issue: '3' });
    await view.render(<FormHost start={last} seen={(s) => (last = s)} />);
    expect(field('volume')?.value).toBe('12');
    const select = q<HTMLSelectElement>('[data-field="source_type"] select')!;
    await act(async () => {
      select.value = 'book';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(field('volume')).toBeNull();
    expect(field('issue')).toBeNull();
    expect(last).toMatchObject({ source_type: 'book', volume: '12', issue: '3' });
    await click(buttonNamed('+ More fields'));
    expect(field('volume')?.value).toBe('12');
    expect(field('issue')?.value).toBe('3');
    await click(buttonNamed('− Fewer fields'));
    expect(field('volume')).toBeNull();
  });

  it('keeps no empty names from blank lines, and one-line fields as typed', async () => {
    let last = blankSource();
    await view.render(<FormHost start={last} seen={(s) => (last = s)} />);
    await typeArea(field('authors') as unknown as HTMLTextAreaElement, 'Smith, J.\n\n  \n Jones, K.\n');
    await typeInto(field('title')!, '  Wool  ');
    expect(last.authors).toEqual(['Smith, J.', 'Jones, K.']);
    expect(last.title).toBe('  Wool  ');
  });
});

describe('the library', () => {
  it('shows a failed save and keeps the change', async () => {
    shell = installFakeShell(({ cmd }) => {
      if (cmd === 'save_citation_sources') throw 'disk full';
      return null;
    });
    await putSource(SMITH);
    expect(libraryStore.getState().sources).toEqual([SMITH]);
    expect(libraryStore.getState().saving).toBe(false);
    expect(appState.getState().toast?.message).toBe('Could not save the sources: disk full');
  });

  it('replaces a source with the same id in place and saves the whole list', async () => {
    shell = installFakeShell(() => null);
    await putSource(SMITH);
    await putSource(JONES);
    await putSource({ ...SMITH, title: 'Wool, revised' });
    expect(libraryStore.getState().sources.map((s) => s.title)).toEqual(['Wool, revised', 'Looms']);
    expect(shell.commands('save_citation_sources').at(-1)?.args.sources).toEqual(libraryStore.getState().sources);
  });

  it('counts an import and leaves the library alone when it fails', async () => {
    let answer: unknown = [{ ...SMITH, pages: '4' }, JONES, LEE];
    shell = installFakeShell(({ cmd }) => {
      if (cmd === 'import_citation_file') {
        if (answer instanceof Error) throw answer.message;
        return answer;
      }
      return null;
    });
    libraryStore.setState({ sources: [SMITH], loaded: true });
    await expect(importReferenceFile('/refs.bib')).resolves.toEqual({ added: 2, updated: 1 });
    expect(libraryStore.getState().sources).toHaveLength(3);
    expect(shell.commands('save_citation_sources')).toHaveLength(1);
    answer = new Error('The file "/refs.bib" holds no references.');
    await expect(importReferenceFile('/refs.bib')).rejects.toBe('The file "/refs.bib" holds no references.');
    expect(libraryStore.getState().sources).toHaveLength(3);
    expect(shell.commands('save_citation_sources')).toHaveLength(1);
  });
});

describe('the Sources view', () => {
  async function showView(sources: CitationSource[], counts: Record<string, number>) {
    shell = installFakeShell(({ cmd }) => (cmd === 'get_citation_sources' ? sources : cmd === 'citation_usage' ? counts : null));
    await view.render(<SourcesView />);
    await settle();
  }
  const groupRows = (n: number) => [...view.host.querySelectorAll(`.sources-group:nth-of-type(${n}) .sources-row`)].map((r) => r.textContent);

  it('splits cited and uncited sources, and says a source listed anyway reaches the book', async () => {
    await showView([SMITH, JONES, LEE], { smith2020: 3, nobody: 1 });
    expect(q('.sources-total')?.textContent).toBe('3');
    expect(groupRows(1)).toEqual(['Smith — Wool (2020)cited 3 timesEdit sourceDelete source']);
    expect(groupRows(2)).toEqual([
      'Jones — Looms (1999)not cited — it will not appear in the reference listEdit sourceDelete source',
      'Lee — Dyes (2001)not cited — listed in the reference list anywayEdit sourceDelete source',
    ]);
    expect(q('.sources-group:nth-of-type(2) .sources-note')?.textContent).toBe(UNCITED_NOTE_WITH_LISTED);
  });

  it('keeps the plain note without such a source, and shows what the filter leaves', async () => {
    await showView([JONES], {});
    expect(q('.sources-group:nth-of-type(1) .sources-nothing')?.textContent).toBe('Nothing here.');
    expect(q('.sources-group:nth-of-type(2) .sources-note')?.textContent).toBe(UNCITED_NOTE);
    await typeInto(q<HTMLInputElement>('.sources-header input')!, 'zebra');
    expect(view.host.textContent).toContain('Nothing matches “zebra”.');
  });

  it('shows the empty library and adds a source through the dialog, refusing one without title and author', async () => {
    await showView([], {});
    expect(view.host.textContent).toContain('No sources yet.');
    await click(buttonNamed('+ Add a source'));
    await click(buttonNamed('Save'));
    expect(q('.source-dialog .citation-notice')?.textContent).toBe('Give the source at least a title or an author.');
    await typeArea(field('authors') as unknown as HTMLTextAreaElement, 'Smith, J.');
    await typeInto(field('year')!, '2020');
    await click(buttonNamed('Save'));
    await settle();
    expect(q('.source-dialog')).toBeNull();
    expect(shell.commands('save_citation_sources').at(-1)?.args.sources.map((s: CitationSource) => s.id)).toEqual(['smith2020']);
  });

  it.each([
    [SMITH, 1, '"Smith — Wool (2020)" is cited 1 time. Those citations will render as nothing until you point them at another source.\n\nDelete it anyway?'],
    [SMITH, 2, '"Smith — Wool (2020)" is cited 2 times. Those citations will render as nothing until you point them at another source.\n\nDelete it anyway?'],
    [JONES, 0, 'Delete "Jones — Looms (1999)"?'],
  ])('asks before deleting (%#)', (s, count, question) => {
    expect(deleteQuestion(s, count)).toBe(question);
  });
});

describe('the citation popover', () => {
  const open = { serial: 1, editor: {} as CitationPopoverState['editor'], insertAt: 1, clicked: null, place: { left: 0, top: 0 } };

  it('tells of an empty library, filters, selects the first row on Enter and removes without asking', async () => {
    shell = installFakeShell(() => null);
    const confirm = vi.fn(() => true);
    vi.stubGlobal('confirm', confirm);
    await view.render(<CitationPopover open={open} />);
    expect(q('.citation-empty')?.innerHTML).toBe(
      'No sources yet. Add one, or import a <code>.bib</code>/<code>.ris</code> file exported from Zotero, Mendeley or EndNote.',
    );
    expect(buttonNamed('Insert').disabled).toBe(true);
    await act(async () => libraryStore.setState({ sources: [SMITH, JONES], loaded: true }));
    const search = q<HTMLInputElement>('.citation-search')!;
    await typeInto(search, 'nobody');
    expect(q('.citation-empty')?.textContent).toBe('Nothing matches “nobody”.');
    await typeInto(search, 'looms');
    await act(async () => search.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    expect(q('li.selected')?.textContent).toContain('Jones — Looms (1999)');
    expect(buttonNamed('Insert').disabled).toBe(false);
    await click(q('li.selected button[title="Remove from library"]')!);
    await settle();
    expect(confirm).not.toHaveBeenCalled();
    expect(libraryStore.getState().sources).toEqual([SMITH]);
    expect(buttonNamed('Insert').disabled).toBe(true);
  });

  it('refuses a new source without title and author, and selects a saved one', async () => {
    shell = installFakeShell(() => null);
    await view.render(<CitationPopover open={open} />);
    await click(buttonNamed('+ Add new source'));
    expect(q('h3')?.textContent).toBe('New Source');
    await click(buttonNamed('Save source'));
    expect(q('.citation-notice')?.textContent).toBe('Give the source at least a title or an author.');
    await typeInto(field('title')!, 'Beowulf');
    await click(buttonNamed('Save source'));
    await settle();
    expect(q('h3')?.textContent).toBe('Insert Citation');
    expect(q('li.selected')?.textContent).toContain('Beowulf');
    expect(libraryStore.getState().sources.map((s) => s.id)).toEqual(['beowulfnd']);
  });
});
