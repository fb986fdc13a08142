// @vitest-environment happy-dom
// The search panel's Replace one: the first press without a chosen match only chooses the first
// match; the next press replaces it and moves on.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState } from '../app/appState';
import { mountTestRoot, typeInto, type TestRoot } from '../testing/render';
import { ProjectSearch } from './ProjectSearch';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { resetStores, setFields } from '../testing/stores';

const text = (words: string) =>
  JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: words }] }] });

let view: TestRoot;
let shell: FakeShell;

beforeEach(() => {
  shell = installFakeShell((call) =>
    call.cmd === 'update_document_content'
      ? { words: 6, chars: 28, wordsDelta: 0, charsDelta: -3, today: '2026-01-01', todayActivity: {}, draftWords: 6, draftChars: 28 }
      : null,
  );
  resetStores();
  setFields({
      projectOpen: true,
      draftId: 'draft',
      documents: [
        { id: 'draft', name: 'Draft', doc_type: 'system_folder', parent_id: null, position: 0 },
        { id: 'a', name: 'Arrival', doc_type: 'chapter', parent_id: 'draft', position: 0, content: text('The harbour and the harbour wall') },
      ],
  });
  view = mountTestRoot();
});
afterEach(async () => {
  await view.unmount();
  shell.remove();
});

const wait = (ms: number) => act(async () => new Promise((done) => setTimeout(done, ms)));
const button = (label: string) => view.host.querySelector(`button[aria-label="${label}"]`) as HTMLButtonElement;
const summary = () => view.host.querySelector('.ps-summary-row')?.textContent ?? '';
const stored = () => String(appState.getState().documents.find((d) => d.id === 'a')?.content);

describe('replacing one match from the search panel', () => {
  it('chooses the first match before replacing anything', async () => {
    await view.render(<ProjectSearch />);
    const [field] = view.host.querySelectorAll('input');
    await typeInto(field as HTMLInputElement, 'harbour');
    await wait(300);
    expect(summary()).toContain('2 results');
    await act(async () => button('Show replace').click());
    await typeInto(view.host.querySelector('input[aria-label="Replace with"]') as HTMLInputElement, 'port');

    await act(async () => button('Replace (then move to next)').click());
    await wait(20);
    expect(stored()).toContain('The harbour and the harbour wall');
    expect(summary()).toContain('1 of 2');

    await act(async () => button('Replace (then move to next)').click());
    await wait(300);
    expect(stored()).toContain('The port and the harbour wall');
    expect(summary()).toContain('1 of 1');
    expect(shell.commands('update_document_content')).toHaveLength(1);
  });
});
