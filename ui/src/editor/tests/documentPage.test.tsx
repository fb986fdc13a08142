// @vitest-environment happy-dom
// The document page above the editor: renaming by the title, the recovery note, the special pages'
// panels and the full-page picture's layout saved with the document.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appState, type Document } from '../../app/appState';
import { mountTestRoot, type TestRoot } from '../../testing/render';
import { DocumentPage } from '../DocumentPage';
import { installFakeShell, type FakeShell } from '../../testing/fakeShell';
import { resetStores } from '../../testing/stores';

let shell: FakeShell;
let view: TestRoot;

beforeEach(() => {
  resetStores();
  shell = installFakeShell((call) => {
    if (call.args.id === 'broken') throw 'The document could not be saved.';
    return call.cmd === 'update_document_content' ? { words: 0, chars: 0 } : null;
  });
  view = mountTestRoot();
});
afterEach(async () => {
  await view.unmount();
  shell.remove();
  vi.useRealTimers();
});

async function show(doc: Document | null) {
  appState.setState({ documents: doc ? [doc] : [] });
  await view.render(<DocumentPage docId={doc?.id ?? null} />);
}

const settle = () => act(async () => new Promise((done) => setTimeout(done, 20)));
const docNamed = () => appState.getState().documents[0];

async function editTitle(keys: { value: string; key?: string; blur?: boolean }) {
  await act(async () => (view.host.querySelector('.page-title') as HTMLElement).click());
  const field = view.host.querySelector('input[aria-label="Document title"]') as HTMLInputElement;
  expect(field).not.toBeNull();
  field.value = keys.value;
  await act(async () => {
    if (keys.key) field.dispatchEvent(new KeyboardEvent('keydown', { key: keys.key, bubbles: true }));
    if (keys.blur) field.blur();
  });
  await settle();
}

describe('the title', () => {
  it.each([
    ['Enter renames with the trimmed name', { value: '  Landfall ', key: 'Enter' }, 'Landfall', 1],
    ['leaving the field renames', { value: 'Landfall', blur: true }, 'Landfall', 1],
    ['Escape keeps the old name', { value: 'Landfall', key: 'Escape' }, 'Arrival', 0],
    ['an empty name is not taken', { value: '   ', key: 'Enter' }, 'Arrival', 0],
    ['the same name is not sent again', { value: 'Arrival', key: 'Enter' }, 'Arrival', 0],
  ])('%s', async (_, keys, name, calls) => {
    await show({ id: 'd1', name: 'Arrival', doc_type: 'scene' });
    await editTitle(keys);
    expect(docNamed().name).toBe(name);
    expect(shell.commands('update_document_name')).toHaveLength(calls);
    if (calls) expect(shell.commands('update_document_name')[0].args).toEqual({ id: 'd1', name });
    expect(view.host.querySelector('.page-title')?.textContent).toContain(name);
  });

  it('scales with the length of the name', async () => {
    await show({ id: 'd1', name: 'x'.repeat(45), doc_type: 'chapter' });
    expect((view.host.querySelector('.page-title') as HTMLElement).style.fontSize).toBe('calc(var(--editor-size, 1.1rem) * 1.275)');
  });
});

describe('what the page shows', () => {
  it.each<[string, Document | null, string | null, string]>([
    ['no document', null, null, 'Select a document from the Binder'],
    ['a chapter', { id: 'd', name: 'One', doc_type: 'chapter' }, 'chapter', 'One'],
    ['a folder has no badge', { id: 'd', name: 'Part A', doc_type: 'folder' }, null, 'Part A'],
    ['a special page', { id: 'd', name: 'Contents', doc_type: 'toc' }, 'Table of Contents', 'generated when the book is exported'],
    [
      'a title page with imported text',
      {
        id: 'd',
        name: 'Title',
        doc_type: 'title_page',
        content: JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'THE HARBOUR' }] }] }),
      },
      'Title Page',
      'Your title page text, kept from the import.',
    ],
  ])('%s', async (_, doc, badge, text) => {
    await show(doc);
    expect(view.host.querySelector('.page-badge')?.textContent ?? null).toBe(badge);
    expect(view.host.textContent).toContain(text);
  });

  it('"Got it" clears the recovery note', async () => {
    await show({ id: 'd1', name: 'One', doc_type: 'chapter', recovery_note: 'Restored from a backup.' });
    expect(view.host.textContent).toContain('Restored from a backup.');
    const button = [...view.host.querySelectorAll('button')].find((b) => b.textContent === 'Got it')!;
    await act(async () => button.click());
    await settle();
    expect(shell.commands('clear_recovery_note')[0].args).toEqual({ id: 'd1' });
    expect(docNamed().recovery_note).toBeNull();
    expect(view.host.textContent).not.toContain('Restored from a backup.');
  });
});

describe('the full-page picture layout', () => {
  async function choose(label: string, value: string) {
    const select = [...view.host.querySelectorAll('label')].find((l) => l.textContent?.startsWith(label))!.querySelector('select')!;
    select.value = value;
    await act(async () => select.dispatchEvent(new Event('change', { bubbles: true })));
    await settle();
  }

  it('saves a change with the document and shows the best size for it', async () => {
    await show({ id: 'd1', name: 'Map', doc_type: 'full_page_image', content: '' });
    expect(view.host.textContent).toContain('Best size: 1838× 2775 pixels.');
    await choose('Page span', 'spread');
    const saved = shell.commands('update_document_content');
    expect(saved).toHaveLength(1);
    expect(saved[0].args.id).toBe('d1');
    expect(saved[0].args.pastedWords).toBe(0);
    expect(JSON.parse(saved[0].args.content).fullPageImage).toEqual({ span: 'spread', beginOn: 'right', bleed: true });
    expect(docNamed().content).toBe(saved[0].args.content);
    expect(view.host.textContent).toContain('Best size: 3675× 2775 pixels.');
    // A spread offers neither the starting page nor the fill.
    expect(view.host.textContent).not.toContain('Starts on');
  });

  it('says so when the layout could not be saved', async () => {
    await show({ id: 'broken', name: 'Map', doc_type: 'full_page_image', content: '' });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await choose('Fill', 'margins');
    expect(errors).toHaveBeenCalledWith('Saving the page layout failed:', 'The document could not be saved.');
    expect(appState.getState().toast?.message).toBe('Could not save the page layout');
    errors.mockRestore();
  });
});
