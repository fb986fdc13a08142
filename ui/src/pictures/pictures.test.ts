// @vitest-environment happy-dom
// The picture column's rules (which pages have one, its titles, where a dropped file lies) and the
// loading of a project background that copies the window background into a project without one.
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { loadProjectBackground, storedPicturePath } from './background';
import { columnTitles, droppedFilePath, pictureKind, shownTitlePicture } from './titlePicture';
import { extensionOf, textDocument } from './fileViewer';

describe('the picture column', () => {
  it.each([
    ['chapter', 'Add chapter image', 'Chapter image', 'Click to replace image', 'Remove image'],
    ['title_page', 'Upload a full-page cover image, replacing the title page in exported PDFs and ebooks', 'Cover image', 'Click to replace cover image', 'Remove cover image'],
    ['part', 'Upload a full-bleed image for this part divider page', 'Cover image', 'Click to replace cover image', 'Remove cover image'],
    ['full_page_image', 'Choose the picture for this page', 'Cover image', 'Click to replace cover image', 'Remove cover image'],
  ])('a %s page is titled for its kind', (docType, add, alt, replace, remove) => {
    const kind = pictureKind(docType);
    expect(kind).toBe(docType);
    expect(columnTitles(kind!)).toEqual({ add, alt, replace, remove });
  });

  it.each(['scene', 'folder', 'toc', undefined, null, 7])('a %s document has none', (docType) => {
    expect(pictureKind(docType)).toBeNull();
  });

  it.each([
    ['abc.png', 'abc.png'],
    ['', null],
    [null, null],
    [undefined, null],
  ])('a stored name of %j shows %j', (stored, shown) => {
    expect(shownTitlePicture(stored)).toBe(shown);
  });

  it.each([
    ['file:///home/ann/My%20Pictures/sea.png', '/home/ann/My Pictures/sea.png'],
    ['file://localhost/home/ann/sea.png', '/home/ann/sea.png'],
    ['# from the file manager\r\nfile:///tmp/a.jpg\r\nfile:///tmp/b.jpg', '/tmp/a.jpg'],
    ['https://example.org/sea.png', null],
    ['file:///tmp/100%.png', '/tmp/100%.png'],
    ['', null],
    [null, null],
  ])('the address list %j gives %j', (list, path) => {
    expect(droppedFilePath(list)).toBe(path);
  });
});

describe('loading the project background', () => {
  let shell: FakeShell;
  afterEach(() => shell.remove());

  const answering = (stored: string | null | Error, copy: string | Error = 'copied.png') =>
    installFakeShell(({ cmd }) => {
      const answer = cmd === 'get_project_bg_image' ? stored : copy;
      if (answer instanceof Error) throw answer.message;
      return answer;
    });

  it.each([
    ['the project has its own', 'own.png', '/pictures/window.png', 'own.png', false],
    ['none and no window background', null, null, null, false],
    ['none: the window background is copied in', null, '/pictures/window.png', 'copied.png', true],
    ['a failed read counts as none', new Error('no project'), '/pictures/window.png', 'copied.png', true],
  ])('%s', async (_case, stored, windowBackground, expected, copied) => {
    shell = answering(stored);
    expect(await loadProjectBackground(windowBackground)).toBe(expected);
    expect(shell.commands('set_project_bg_image').map((c) => c.args.sourcePath)).toEqual(copied ? [windowBackground] : []);
  });

  it('a copy that fails leaves the project without a background', async () => {
    shell = answering(null, new Error('Failed to read image: Could not read /gone.png.'));
    expect(await loadProjectBackground('/gone.png')).toBeNull();
  });

  it('builds the stored picture path with forward slashes', () => {
    expect(storedPicturePath('C:\\Books\\One\\.tavlen-assets\\', 'a.png')).toBe('C:/Books/One/.tavlen-assets/a.png');
  });
});

describe('the research file viewer', () => {
  it.each([
    ['research/files/a.ZIP', 'zip'],
    ['research/files/id', ''],
    ['research/v1.2/id', ''],
    [undefined, ''],
  ])('finds the extension of %j as %j', (path, ext) => {
    expect(extensionOf(path)).toBe(ext);
  });

  it('shows a text file line by line, markup and Markdown as written', () => {
    expect(textDocument('<b>x</b>\r\n\n# y\n')).toEqual({
      type: 'doc',
      content: [
        { type: 'paragraph', content: [{ type: 'text', text: '<b>x</b>' }] },
        { type: 'paragraph' },
        { type: 'paragraph', content: [{ type: 'text', text: '# y' }] },
      ],
    });
  });
});
