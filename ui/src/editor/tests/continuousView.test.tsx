// @vitest-environment happy-dom
// The continuous view without the editor pane beside it: a link clicked in a section still opens,
// once however many sections there are, and no longer after the view has gone.
import { afterEach, describe, expect, it } from 'vitest';
import { mountTestRoot, type TestRoot } from '../../testing/render';
import { ContinuousView } from '../continuous/ContinuousView';
import type { EditorSettings } from '../documentEditor';
import { installFakeShell, type FakeShell } from '../../testing/fakeShell';
import { emit } from '../../app/events';

let shell: FakeShell | null = null;
let root: TestRoot | null = null;

afterEach(async () => {
  await root?.unmount();
  shell?.remove();
  root = shell = null;
});

const settings = {} as EditorSettings;

function clickLink(url: string) {
  emit('open-url', { url });
}

describe('links in the continuous view', () => {
  it('open in the system browser once, and not after the view has gone', async () => {
    shell = installFakeShell();
    root = mountTestRoot();
    await root.render(<ContinuousView settings={settings} />);
    clickLink('https://example.org/a');
    await Promise.resolve();
    expect(shell.commands('open_external_url').map((call) => call.args.url)).toEqual(['https://example.org/a']);
    await root.unmount();
    root = null;
    clickLink('https://example.org/b');
    await Promise.resolve();
    expect(shell.commands('open_external_url')).toHaveLength(1);
  });
});
