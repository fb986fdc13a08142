// The export dialog against a stand-in shell: what it reads on opening, what it sends, and what it
// shows while and after an export runs.
// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState } from '../app/appState';
import { installFakeShell, type Call, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot, type TestRoot } from '../testing/render';
import { styleState } from '../style/styleStore';
import { world } from '../app/world';
import { ExportDialog } from './ExportDialog';
import { closeExportDialog, exportDialog, exportProject, openExportDialog } from './exportStore';

let shell: FakeShell;
let root: TestRoot;
let compile: (call: Call) => unknown;
let repaired: unknown = null;
let preflight: unknown[] = [];
let release: () => void = () => {};

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));
const button = (label: string) => [...root.host.querySelectorAll('button')].find((b) => b.textContent === label) as HTMLButtonElement;
const click = (el: HTMLElement) => act(async () => el.click());

beforeEach(async () => {
  compile = () => [];
  repaired = null;
  preflight = [{ kind: 'missing_file', document: 'Chapter One', src: 'gone.png' }];
  shell = installFakeShell((call) => {
    if (call.cmd === undefined) return '/books/Owls.epub';
    if (call.cmd === 'preflight_check') return preflight;
    if (call.cmd === 'get_export_settings') return JSON.stringify({ format: 'epub', epubTarget: 'kindle' });
    if (call.cmd === 'default_paper_size') return 'a4';
    if (call.cmd === 'compile_document') return compile(call);
    if (call.cmd === 'repair_external_images_cmd') return repaired;
    return null;
  });
  appState.setState({
    projectOpen: true,
    focusMode: true,
    draftId: 'draft',
    documents: [
      { id: 'draft', name: 'Draft', parent_id: null, position: 0 },
      { id: 'ch1', name: 'Chapter One', parent_id: 'draft', position: 0, doc_type: 'chapter' },
    ],
  });
  await exportProject.load!();
  root = mountTestRoot();
  openExportDialog();
  await root.render(<ExportDialog />);
  await settle();
});

afterEach(async () => {
  release();
  await act(async () => closeExportDialog());
  await root.unmount();
  shell.remove();
});

describe('the export dialog', () => {
  it('opens on Format with the kept choices, the preflight problems listed, and focus mode left', () => {
    expect(appState.getState().focusMode).toBe(false);
    expect(root.host.querySelector('[role="tab"][aria-selected="true"]')?.textContent).toBe('Format');
    expect((root.host.querySelector('select[aria-label="Target"]') as HTMLSelectElement).value).toBe('kindle');
    expect(root.host.querySelector('[aria-label="Problems found"]')?.textContent).toContain('Chapter One: a picture that is missing (gone.png)');
  });

  it("leaves a book's settings and the open dialog behind when the book closes, even an answer still on its way", async () => {
    await act(async () => exportProject.reset('close'));
    expect(root.host.querySelector('[data-testid="export_dialog"]')).toBeNull();
    expect(exportDialog.getState().settings).toBeNull();
    const late = exportProject.load!();
    exportProject.reset('open');
    await late;
    expect(exportDialog.getState().settings).toBeNull();
  });

  it('keeps a changed choice', async () => {
    const format = root.host.querySelector('select[aria-label="Format"]') as HTMLSelectElement;
    await act(async () => {
      format.value = 'pdf';
      format.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(JSON.parse(shell.commands('set_export_settings').at(-1)!.args.settings)).toMatchObject({ format: 'pdf' });
  });

  it('exports to the chosen file, disabled while it runs, then shows the success line', async () => {
    compile = () => new Promise((resolve) => (release = () => resolve([])));
    await click(button('Export'));
    await settle();
    expect(root.host.textContent).toContain('Exporting…');
    expect(button('Export').disabled).toBe(true);
    expect(shell.commands('compile_document')[0].args.request).toMatchObject({
      format: 'epub',
      target: 'kindle',
      output_path: '/books/Owls.epub',
      include_ids: null,
    });
    release();
    await settle();
    expect(root.host.textContent).not.toContain('Exporting…');
    expect(root.host.textContent).toContain('Exported to /books/Owls.epub.');
    await click(button('Show in Folder'));
    expect(shell.commands('open_path_in_system')[0].args.path).toBe('/books');
  });

  it("after its check of the web pictures, exports without them and hands on the check's reasons", async () => {
    const url = 'https://pub.example/gone.png';
    preflight = [{ kind: 'external_url', document: 'Chapter One', src: url }];
    repaired = [{ kind: 'image', message: `In "Chapter One": image could not be downloaded (${url}: Request failed: HTTP 404 Not Found).`, doc_id: 'ch1', url, reason: 'Request failed: HTTP 404 Not Found' }];
    await act(async () => closeExportDialog());
    await root.unmount();
    root = mountTestRoot();
    openExportDialog();
    await root.render(<ExportDialog />);
    await settle();
    await settle();
    expect(root.host.querySelector('[aria-label="Pictures not fetched"]')?.textContent).toContain(url);
    await click(button('Export'));
    await settle();
    expect(shell.commands('compile_document')[0].args.request).toMatchObject({
      options: { skip_web_pictures: true, web_picture_failures: { [url]: 'Request failed: HTTP 404 Not Found' } },
    });
  });

  it('says where the file went also with warnings, lists them with Open for those that name a document, and says when the export failed', async () => {
    compile = () => [
      { kind: 'image', message: 'A picture could not be read.', doc_id: 'ch1' },
      { kind: 'proof_required', message: 'Order a proof.', doc_id: null },
    ];
    await click(button('Export'));
    await settle();
    const items = [...root.host.querySelectorAll('[aria-label="Warnings"] li')];
    expect(items.map((li) => li.querySelector('button') !== null)).toEqual([true, false]);
    expect(root.host.textContent).toContain('Exported to /books/Owls.epub.');
    expect(root.host.textContent).toContain('Show in Folder');

    compile = () => {
      throw 'The disk is full.';
    };
    await click(button('Export'));
    await settle();
    expect(root.host.textContent).toContain('The export failed: The disk is full.');
  });
  it('exports Markdown through export_plain and the whole project into a chosen folder, each with its message', async () => {
    const format = root.host.querySelector('select[aria-label="Format"]') as HTMLSelectElement;
    await act(async () => {
      format.value = 'markdown';
      format.dispatchEvent(new Event('change', { bubbles: true }));
    });
    let chosen = '/books/Owls.md';
    const answer = shell.answer;
    shell.answer = (call) =>
      call.cmd === undefined
        ? chosen
        : call.cmd === 'export_project_markdown'
          ? { folder: '/books/Owls (Tavlen export 2025-03-14)', documents: 4, files: 1, images: 2, missing: [] }
          : answer(call);
    await click(button('Export Markdown'));
    await settle();
    expect(shell.commands('export_plain')[0].args).toEqual({ format: 'markdown', outputPath: '/books/Owls.md', includeIds: null, omitStruckText: false });
    expect(appState.getState().toast?.message).toBe('Exported: Owls.md');

    await click(root.host.querySelector('.export-format input[type="checkbox"]') as HTMLElement);
    chosen = '/books';
    await click(button('Export Project Folder'));
    await settle();
    expect(shell.commands('export_project_markdown')[0].args).toEqual({ destDir: '/books' });
    expect(appState.getState().toast?.message).toBe('Exported 4 documents, 1 research file, 2 images to "Owls (Tavlen export 2025-03-14)"');
  });

  it('will not export with every document unticked, and says to tick one', async () => {
    await click([...root.host.querySelectorAll('[role="tab"]')].find((t) => t.textContent === 'Contents') as HTMLElement);
    const tick = root.host.querySelector('.export-contents-list input[type="checkbox"]') as HTMLInputElement;
    await click(tick);
    expect(button('Export').disabled).toBe(true);
    expect(root.host.textContent).toContain('Tick at least one document to export.');
    await click(button('Export'));
    await settle();
    expect(shell.calls.filter((call) => call.cmd === undefined || call.cmd === 'compile_document')).toEqual([]);

    await click(tick);
    expect(button('Export').disabled).toBe(false);
    expect(root.host.textContent).not.toContain('Tick at least one document');
  });

  it.each([
    ['the Draft copy before one in Trash', [{ id: 'old', name: 'Chapter One', parent_id: 'trash', position: 0 }], 'ch1'],
    ['another document when the Draft has none of that name', [{ id: 'note', name: 'Chapter One', parent_id: 'notes', position: 0 }], 'note'],
  ])('Open beside a problem opens %s', async (_case, others, opened) => {
    const draft = appState.getState().documents.filter((d) => d.id !== 'ch1' || opened === 'ch1');
    await act(async () => appState.setState({ documents: [...others, ...draft] }));
    await click(button('Open'));
    const { panes, focusedPaneIndex } = appState.getState();
    expect(panes[focusedPaneIndex].activeDocId).toBe(opened);
  });

  it("chooses the book's pictures with the system's dialog, keeps their stored names, and removes them", async () => {
    let chosen: string | null = '/photos/cover.jpg';
    let upload: () => unknown = () => 'c0ffee.cover.jpg';
    const answer = shell.answer;
    shell.answer = (call) => (call.cmd === undefined ? chosen : call.cmd === 'upload_image' ? upload() : answer(call));
    await click([...root.host.querySelectorAll('[role="tab"]')].find((t) => t.textContent === 'Metadata') as HTMLElement);
    const group = (label: string) => root.host.querySelector(`[role="group"][aria-label="${label}"]`) as HTMLElement;
    const press = (label: string, text: string) =>
      click([...group(label).querySelectorAll('button')].find((b) => b.textContent === text) as HTMLElement);
    const book = () => styleState.getState().config.book_metadata;
    await act(async () => styleState.setState({ config: { ...styleState.getState().config, book_metadata: { ...book(), cover_image_path: '', author_photo_path: '' } } }));

    await press('Cover picture', 'Choose…');
    await settle();
    expect(shell.commands('upload_image')[0].args).toEqual({ sourcePath: '/photos/cover.jpg' });
    expect(book()).toMatchObject({ cover_image_path: 'c0ffee.cover.jpg', author_photo_path: '' });
    expect(group('Cover picture').textContent).toContain('c0ffee.cover.jpg');

    chosen = null;
    await press('Author photo', 'Choose…');
    await settle();
    expect(shell.commands('upload_image')).toHaveLength(1);
    upload = () => {
      throw 'The picture could not be read.';
    };
    chosen = '/photos/me.txt';
    await press('Author photo', 'Choose…');
    await settle();
    expect(book().author_photo_path).toBe('');
    expect(group('Author photo').textContent).toContain('The picture could not be read.');
    expect(group('Author photo').querySelectorAll('button')).toHaveLength(1);

    await press('Cover picture', 'Remove');
    expect(book().cover_image_path).toBe('');
    expect(group('Cover picture').textContent).toContain('None');
  });
});

describe('the beta readers tab', () => {
  const tab = () => [...root.host.querySelectorAll('[role="tab"]')].find((t) => t.textContent === 'Beta readers') as HTMLElement | undefined;

  afterEach(() => Object.assign(world, { on: false, base: '', community: '' }));

  it('is there only with the sharing service switched on', async () => {
    expect(tab()).toBeUndefined();
    Object.assign(world, { on: true, base: 'https://s.test', community: 'https://s.test/world' });
    await root.render(<ExportDialog />);
    await click(tab()!);
    expect(root.host.textContent).toContain('1 chapter. Opens Tavlen World in your browser, where you choose the circle to put it in.');
    expect(root.host.textContent).not.toContain("Only what's ticked in Contents.");
  });

  it('shares the Word copy, opens its page and says so; a refusal is shown as it came', async () => {
    Object.assign(world, { on: true, base: 'https://s.test', community: 'https://s.test/world' });
    await root.render(<ExportDialog />);
    await click(tab()!);
    let reply: () => unknown = () => 'https://s.test/world/b/1';
    const answer = shell.answer;
    shell.answer = (call) => (call.cmd === 'share_with_beta_readers' ? reply() : answer(call));
    await click(button('Share with beta readers in Tavlen World'));
    await settle();
    expect(shell.commands('share_with_beta_readers')[0].args.request).toMatchObject({ format: 'docx', include_ids: ['ch1'], output_path: '' });
    expect(shell.commands('open_external_url')[0].args).toEqual({ url: 'https://s.test/world/b/1' });
    expect(root.host.textContent).toContain('Sent. Tavlen World is open in your browser: choose the circle to put it in.');

    reply = () => {
      throw "Couldn't reach Tavlen World. Check the internet connection and try again.";
    };
    await click(button('Share with beta readers in Tavlen World'));
    await settle();
    expect(root.host.querySelector('.export-failed')?.textContent).toBe("Couldn't reach Tavlen World. Check the internet connection and try again.");
    expect(shell.commands('open_external_url')).toHaveLength(1);
  });
});
