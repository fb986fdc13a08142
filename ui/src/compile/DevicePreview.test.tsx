// The device preview against a stand-in shell: what it asks for each device, how it shows the
// answer, and that an answer overtaken by a newer request is dropped.
// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appState, PREVIEW_NESTED_KEY, setPreviewNested } from '../app/appState';
import { installFakeShell, type Call, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot, type TestRoot } from '../testing/render';
import { DevicePreview } from './DevicePreview';
import { settingsStore } from '../settings/settingsStore';
import { followEditMs, pageInView } from './devicePreview';

let shell: FakeShell;
let root: TestRoot;
let answer: (call: Call) => unknown;
let labels: string[];

const svg = (n: number) => `<svg xmlns="http://www.w3.org/2000/svg" width="576" height="864"><text>page ${n}</text></svg>`;
const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));
const patch = (id: string, change: Record<string, unknown>) =>
  appState.setState({ documents: appState.getState().documents.map((d) => (d.id === id ? { ...d, ...change } : d)) });
const show = (device: 'kindle' | 'print') =>
  root.render(<DevicePreview docId="ch1" live device={device} onPageLabel={(label) => labels.push(label)} />);

beforeEach(() => {
  labels = [];
  settingsStore.setState({ autosave_interval_ms: 300 });
  answer = (call) => (call.cmd === 'preview_section_svg' ? [svg(1), svg(2), svg(3)] : '<html><body><h1>One</h1></body></html>');
  shell = installFakeShell((call) => answer(call));
  appState.setState({
    previewNested: false,
    documents: [
      { id: 'ch1', name: 'One', parent_id: 'draft', content: '{"type":"doc"}', title_image_path: 'owl.png' },
      { id: 'sc1', name: 'Scene', parent_id: 'ch1', content: '{"type":"doc"}' },
    ],
  });
  root = mountTestRoot();
});

afterEach(async () => {
  await root.unmount();
  shell.remove();
  vi.useRealTimers();
});

describe('the device preview', () => {
  it('shows the printed pages as pictures and labels the first', async () => {
    await show('print');
    await settle();
    const [call] = shell.commands('preview_section_svg');
    expect(call.args).toMatchObject({ docId: 'ch1', nested: false, meta: { language: 'en', is_fiction: true } });
    expect(call.args.config).toBeTypeOf('object');
    const pages = [...root.host.querySelectorAll('img')];
    expect(pages).toHaveLength(3);
    expect(pages.every((img) => img.getAttribute('src')!.startsWith('data:image/svg+xml'))).toBe(true);
    expect(decodeURIComponent(pages[1].getAttribute('src')!)).toContain('page 2');
    expect(labels.at(-1)).toBe('Page 1 of 3');
  });

  it("shows an e-reader's pages in a frame that runs nothing", async () => {
    await show('kindle');
    await settle();
    const [call] = shell.commands('preview_section_proof');
    expect(call.args).toMatchObject({ docId: 'ch1', isPrint: false, titleImagePath: 'owl.png', nested: false, linkFonts: true });
    const frame = root.host.querySelector('iframe')!;
    // Read by this page, never run: no script, form, pop-up or navigation is allowed in it.
    expect(frame.getAttribute('sandbox')).toBe('allow-same-origin');
    expect(frame.getAttribute('srcdoc')).toContain('<h1>One</h1>');
  });

  it('asks again after an edit once the autosave has written it, and drops an overtaken answer', async () => {
    await show('print');
    await settle();
    let releaseSlow: (pages: string[]) => void = () => {};
    answer = () => new Promise((resolve) => (releaseSlow = resolve));
    vi.useFakeTimers();
    await act(async () => setPreviewNested(true));
    await act(async () => vi.advanceTimersByTime(0));
    const slow = releaseSlow;
    answer = () => [svg(9)];
    await act(async () =>
      appState.setState({ documents: appState.getState().documents.map((d) => (d.id === 'sc1' ? { ...d, content: 'new' } : d)) }),
    );
    expect(shell.commands('preview_section_svg')).toHaveLength(2);
    await act(async () => vi.advanceTimersByTime(followEditMs(settingsStore.getState().autosave_interval_ms) - 1));
    expect(shell.commands('preview_section_svg')).toHaveLength(2);
    await act(async () => vi.advanceTimersByTime(1));
    expect(shell.commands('preview_section_svg')).toHaveLength(3);
    expect(shell.commands('preview_section_svg')[2].args.nested).toBe(true);
    vi.useRealTimers();
    await settle();
    await act(async () => slow([svg(1), svg(2)]));
    await settle();
    expect(root.host.querySelectorAll('img')).toHaveLength(1);
    expect(labels.at(-1)).toBe('Page 1 of 1');
    expect(localStorage.getItem(PREVIEW_NESTED_KEY)).toBe('1');
  });

  it.each([300, 2500])('after an edit waits for an autosave of %i ms to be written', async (interval) => {
    settingsStore.setState({ autosave_interval_ms: interval });
    await show('print');
    await settle();
    vi.useFakeTimers();
    await act(async () => patch('ch1', { content: 'edited' }));
    await act(async () => vi.advanceTimersByTime(interval));
    expect(shell.commands('preview_section_svg')).toHaveLength(1);
    await act(async () => vi.advanceTimersByTime(followEditMs(interval) - interval));
    expect(shell.commands('preview_section_svg')).toHaveLength(2);
    expect(followEditMs(interval)).toBeGreaterThan(interval);
  });

  it.each([
    ['renamed', { name: 'The First' }],
    ['made a folder', { doc_type: 'folder' }],
    ['moved', { parent_id: 'part1' }],
    ['reordered', { position: 3 }],
    ['shown without its heading', { show_heading: false }],
    ['left out of the export', { excluded_from_compile: true }],
  ])('asks again at once when the document is %s', async (_case, change) => {
    await show('print');
    await settle();
    vi.useFakeTimers();
    await act(async () => patch('ch1', change));
    await act(async () => vi.advanceTimersByTime(0));
    expect(shell.commands('preview_section_svg')).toHaveLength(2);
  });

  it('asks for a rename only once the save of an edit just before it is written', async () => {
    await show('print');
    await settle();
    vi.useFakeTimers();
    await act(async () => patch('ch1', { content: 'edited' }));
    await act(async () => patch('ch1', { name: 'The First' }));
    await act(async () => vi.advanceTimersByTime(followEditMs(settingsStore.getState().autosave_interval_ms) - 1));
    expect(shell.commands('preview_section_svg')).toHaveLength(1);
    await act(async () => vi.advanceTimersByTime(1));
    expect(shell.commands('preview_section_svg')).toHaveLength(2);
  });
});

describe('the page in view', () => {
  it.each([
    [0, 0],
    [250, 0],
    [400, 1],
    [2000, 2],
  ])('scrolled to %i shows page %i', (scrollTop, page) => {
    expect(pageInView([0, 600, 1200], scrollTop, 900)).toBe(page);
  });
});
