// @vitest-environment happy-dom
// The styler's citations page: the switch that turns citations on shows the style choices, a
// choice goes into the design, and a custom CSL file is kept only once the back end read a title
// from it.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../../testing/fakeShell';
import { mountTestRoot, type TestRoot } from '../../testing/render';
import { resetStores } from '../../testing/stores';
import { CITATION_STYLES, defaultBibliographyTitle } from '../citationStyles';
import { styleState } from '../styleStore';
import type { CitationsConfig } from '../styleConfig';
import { CitationStyleChoices } from './CitationStyleChoices';
import { PanelView } from './controls/PanelView';
import { citationsPanel } from './panels/citations';

let shell: FakeShell | undefined;
let view: TestRoot;

beforeEach(() => {
  resetStores();
  view = mountTestRoot();
});
afterEach(async () => {
  await view.unmount();
  shell?.remove();
  shell = undefined;
  vi.unstubAllGlobals();
});

const settle = () => act(async () => new Promise((done) => setTimeout(done, 0)));
const q = <T extends Element = HTMLElement>(css: string) => view.host.querySelector<T>(css);
const click = (element: Element) => act(async () => (element as HTMLElement).click());

// The page as the styler shows it, redrawn with the design.
function Page() {
  const config = styleState((s) => s.config);
  return <PanelView panel={citationsPanel} config={config} />;
}

describe('the citations page', () => {
  it('offers the nine styles once citations are on, and keeps the one chosen', async () => {
    await view.render(<Page />);
    expect(styleState.getState().config.citations.enabled).toBe(false);
    expect(q('.citation-style-choices')).toBeNull();

    await click(q('input[role="switch"][aria-label="Citations"]')!);
    expect(styleState.getState().config.citations.enabled).toBe(true);
    expect([...view.host.querySelectorAll('.citation-style-label')].map((e) => e.textContent)).toEqual(CITATION_STYLES.map((s) => s.label));

    await click(q('[data-style="mla"] input')!);
    expect(styleState.getState().config.citations).toMatchObject({ enabled: true, style: 'mla' });
    expect(q<HTMLInputElement>('.citation-bibliography-title input')?.placeholder).toBe('Works Cited');
  });

  it('offers nine styles with the custom file last, each with its default bibliography title', () => {
    expect(CITATION_STYLES.map((s) => s.value)).toEqual(['apa', 'mla', 'chicago_notes', 'chicago_author_date', 'harvard', 'ieee', 'vancouver', 'ama', 'custom']);
    expect(CITATION_STYLES[8].label).toBe('Custom .csl file…');
    expect(['apa', 'mla', 'harvard', 'custom'].map(defaultBibliographyTitle)).toEqual(['References', 'Works Cited', 'Bibliography', 'Bibliography']);
  });

  it('keeps a custom file only when the back end read a title from it', async () => {
    const config: CitationsConfig = { enabled: true, style: 'mla', custom_csl_path: '', bibliography_title: '' };
    let verdict = 'The file "/bad.csl" is not a CSL style.';
    shell = installFakeShell(({ cmd }) => {
      if (cmd !== 'validate_csl_file') return null;
      if (verdict.startsWith('The file')) throw verdict;
      return verdict;
    });
    // The file dialog answers through the shell's dialog message.
    const handler = (window as any).webkit.messageHandlers.tavlen;
    const post = handler.postMessage;
    handler.postMessage = async (m: any) => (m.kind === 'dialog' ? { ok: '/bad.csl' } : post(m));
    const changes: CitationsConfig[] = [];
    await view.render(<CitationStyleChoices value={config} onChange={(c) => changes.push(c)} />);
    await click(q('[data-style="custom"] input')!);
    await settle();
    expect(changes).toEqual([]);
    expect(q('.citation-style-notice')?.textContent).toBe('The file "/bad.csl" is not a CSL style.');
    verdict = 'Campus Style';
    await click(q('[data-style="custom"] input')!);
    await settle();
    expect(changes).toEqual([{ ...config, style: 'custom', custom_csl_path: '/bad.csl' }]);
    expect(shell.commands('validate_csl_file').map((c) => c.args)).toEqual([{ path: '/bad.csl' }, { path: '/bad.csl' }]);
  });
});
