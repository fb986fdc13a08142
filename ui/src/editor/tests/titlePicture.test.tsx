// @vitest-environment happy-dom
// The picture column on the document page: adding through the picture dialog, removing, dropping
// a picture file, and failures shown to the author.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appState, type Document } from '../../app/appState';
import { mountTestRoot, type TestRoot } from '../../testing/render';
import { DocumentPage } from '../DocumentPage';
import { installFakeShell, type FakeShell } from '../../testing/fakeShell';
import { resetStores } from '../../testing/stores';
import { setImagesDirPath } from '../pictureAddress';

const STORED = `${'a'.repeat(64)}.png`;
let shell: FakeShell;
let view: TestRoot;
let failing: string | null;

beforeEach(() => {
  resetStores();
  failing = null;
  setImagesDirPath('/books/One/.tavlen-assets');
  shell = installFakeShell(({ cmd }) => {
    if (cmd === failing) throw 'That document no longer exists.';
    if (cmd === 'upload_document_title_image') return STORED;
    if (cmd === 'list_images') return [STORED];
    if (cmd === 'get_image_names') return {};
    return null;
  });
  view = mountTestRoot();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(async () => {
  await view.unmount();
  shell.remove();
  setImagesDirPath(null);
  vi.restoreAllMocks();
});

const settle = () => act(async () => new Promise((done) => setTimeout(done, 20)));
const button = (title: string) => view.host.querySelector(`button[title="${title}"]`) as HTMLButtonElement | null;
const stored = () => appState.getState().documents[0].title_image_path;

async function show(doc_type: string, title_image_path: string | null = null) {
  const doc = { id: 'c1', name: 'One', doc_type, title_image_path } as unknown as Document;
  appState.setState({ documents: [doc] });
  await view.render(<DocumentPage docId="c1" />);
}

describe('the picture column of the document page', () => {
  it('adds a chapter picture chosen in the picture dialog', async () => {
    await show('chapter');
    await act(async () => button('Add chapter image')!.click());
    expect(view.host.querySelector('[role="dialog"][aria-label="Insert Image"]')).not.toBeNull();
    await act(async () => (view.host.querySelector('[role="tab"]:nth-child(2)') as HTMLButtonElement).click());
    await settle();
    await act(async () => (view.host.querySelector('.pic-grid .pic-thumb') as HTMLButtonElement).click());
    await settle();
    const insert = [...view.host.querySelectorAll('.pic-actions button')].find((b) => b.textContent === 'Insert') as HTMLButtonElement;
    await act(async () => insert.click());
    await settle();
    expect(shell.commands('set_document_title_image').map((c) => c.args)).toEqual([{ documentId: 'c1', filename: STORED }]);
    expect(stored()).toBe(STORED);
    const picture = view.host.querySelector('img[alt="Chapter image"]') as HTMLImageElement;
    expect(decodeURIComponent(picture.src)).toContain(`/books/One/.tavlen-assets/${STORED}`);
    expect(button('Click to replace image')).not.toBeNull();
  });

  it('removes the picture with ✕', async () => {
    await show('part', STORED);
    expect(view.host.querySelector('img[alt="Cover image"]')).not.toBeNull();
    await act(async () => button('Remove cover image')!.click());
    await settle();
    expect(shell.commands('clear_document_title_image').map((c) => c.args)).toEqual([{ documentId: 'c1' }]);
    expect(stored()).toBeNull();
    expect(button('Upload a full-bleed image for this part divider page')).not.toBeNull();
  });

  it('shows a failure as a toast and keeps the picture', async () => {
    failing = 'clear_document_title_image';
    await show('chapter', STORED);
    await act(async () => button('Remove image')!.click());
    await settle();
    expect(stored()).toBe(STORED);
    expect(appState.getState().toast?.message).toContain('That document no longer exists.');
    expect(console.error).toHaveBeenCalledWith('Clear chapter image failed:', 'That document no longer exists.');
  });

  it.each([
    ['with a file address, the file is uploaded', 'file:///home/ann/sea%20view.png', true],
    ['without one, the picture dialog opens', '', false],
  ])('a dropped picture file: %s', async (_case, uriList, uploaded) => {
    await show('full_page_image');
    const column = view.host.querySelector('.title-picture') as HTMLElement;
    const drop = new Event('drop', { bubbles: true, cancelable: true }) as Event & { dataTransfer: unknown };
    drop.dataTransfer = {
      files: [{ type: 'image/png', name: 'sea view.png' }],
      types: ['Files', 'text/uri-list'],
      getData: (type: string) => (type === 'text/uri-list' ? uriList : ''),
    };
    await act(async () => column.dispatchEvent(drop));
    await settle();
    if (uploaded) {
      expect(shell.commands('upload_document_title_image').map((c) => c.args)).toEqual([
        { documentId: 'c1', sourcePath: '/home/ann/sea view.png' },
      ]);
      expect(stored()).toBe(STORED);
    } else {
      expect(shell.commands('upload_document_title_image')).toEqual([]);
      expect(view.host.querySelector('[aria-label="Insert Image"]')).not.toBeNull();
    }
  });

  it.each(['scene', 'folder', 'toc'])('a %s page has no picture column', async (docType) => {
    await show(docType);
    expect(view.host.querySelector('.title-picture')).toBeNull();
  });
});
