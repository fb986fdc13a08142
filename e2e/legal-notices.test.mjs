// Settings ▸ Account ▸ Legal Notices in the real window: the notices the build wrote from the
// packages it carries, in collapsible groups of which one is open at a time, each entry with its
// name, licence, notice and a link handed to the system's opener.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { makeSandbox, startApp, waitFor } from './harness.mjs';

describe('the legal notices', () => {
  const sandbox = makeSandbox();
  const opened = join(sandbox.root, 'opened');
  let app;
  before(async () => {
    // A stand-in system opener, first on the path, that notes what it was asked to open.
    writeFileSync(join(sandbox.root, 'xdg-open'), `#!/bin/sh\nprintf '%s' "$1" > '${opened}'\n`);
    chmodSync(join(sandbox.root, 'xdg-open'), 0o755);
    app = await startApp({ sandbox, env: { PATH: `${sandbox.root}:${process.env.PATH}` } });
  });
  after(async () => {
    await app?.close();
  });

  const groupTitles = () => app.texts('.settings-notices > details > summary');
  const openGroups = () =>
    app.session.execute("return [...document.querySelectorAll('.settings-notices > details[open] > summary')].map((s) => s.textContent)");
  const entryNames = () => app.texts('.settings-notices > details[open] li > strong');
  const groupTitled = async (title) => (await groupTitles()).find((t) => t.startsWith(`${title} (`));

  it('lists what the program carries, one group open at a time, with notices and links', async () => {
    await app.pressKeysInWindow('ctrl+comma');
    await app.clickOn('[data-tab=account]');
    await app.clickText('.settings-panel button', 'Legal Notices');
    await waitFor('the groups', async () => (await groupTitles()).length > 0);
    const titles = (await groupTitles()).map((t) => t.replace(/ \(\d+\)$/, ''));
    assert.deepEqual(titles, ['Interface', 'Typesetting and citations', 'Book fonts', 'Spelling dictionaries', 'Citation styles', 'Libraries']);
    assert.deepEqual(await openGroups(), []);
    await app.screenshot('legal-notices-groups');

    // The works the issue found missing, each in its group: the editor, the PDF viewer, the
    // spelling engine and the interface font; the typesetting engine and the citation processor;
    // the book fonts; the dictionaries; the C++ libraries and the web view.
    const expected = {
      Interface: ['@tiptap/core', 'prosemirror-view', 'react', 'pdfjs-dist', 'hunspell-asm', '@fontsource-variable/crimson-pro'],
      'Typesetting and citations': ['@myriaddreamin/typst-ts-node-compiler', 'citeproc', '@citation-js/core'],
      'Book fonts': ['@expo-google-fonts/lora', '@fontsource/ibarra-real-nova', 'fonts-opendyslexic'],
      'Spelling dictionaries': ['hunspell-en-us', 'hunspell-de-de', 'hunspell-pl'],
      Libraries: ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libsqlite3-0', 'libqpdf29', 'libvips42', 'nlohmann-json3-dev'],
    };
    for (const [title, names] of Object.entries(expected)) {
      const summary = await groupTitled(title);
      await app.clickText('.settings-notices summary', summary);
      await waitFor(`${title} to open`, async () => (await openGroups()).join() === summary);
      const shown = await entryNames();
      assert.equal(shown.length, Number(/\((\d+)\)$/.exec(summary)[1]), title);
      for (const name of names) assert.ok(shown.includes(name), `${name} in ${title}: ${shown.join(', ')}`);
    }
    // A group opened from the keyboard closes the one open before it.
    const styles = await groupTitled('Citation styles');
    await app.runOn('.settings-notices > details:nth-of-type(5) > summary', 'arguments[0].focus()');
    await app.pressKeysInWindow('Return');
    await waitFor('the citation styles alone open', async () => (await openGroups()).join() === styles);

    // An entry: its name, version and licence, its link and its notice, laid out when opened.
    await app.clickText('.settings-notices summary', await groupTitled('Libraries'));
    const webkit = '.settings-notices li[data-name="libwebkit2gtk-4.1-0"]';
    assert.match(await app.text(webkit), /^libwebkit2gtk-4\.1-0 2\.\d+\S* · .*LGPL.*https:\/\/webkitgtk\.org\/Notice$/);
    assert.equal(await app.text(`${webkit} pre`), null);
    await app.clickOn(`${webkit} .settings-notice-text summary`);
    const notice = await waitFor('the notice', () => app.text(`${webkit} pre`));
    assert.match(notice, /^Format: https:\/\/www\.debian\.org\/doc\/packaging-manuals\/copyright-format/);
    await app.runOn(webkit, "arguments[0].scrollIntoView({ block: 'start' })");
    await app.screenshot('legal-notices');
    assert.deepEqual(await app.contrastFaults('.settings-notices'), []);

    await app.clickOn(`${webkit} a`);
    await waitFor('the link handed to the system', () => existsSync(opened) && readFileSync(opened, 'utf8') !== '');
    assert.equal(readFileSync(opened, 'utf8'), 'https://webkitgtk.org/');

    await app.clickText('.settings-panel button', 'Hide Legal Notices');
    await waitFor('the notices hidden', async () => (await groupTitles()).length === 0);
  });
});
