import { describe, expect, it } from 'vitest';
import {
  DEFAULT_EXPORT_SETTINGS,
  buildCompileRequest,
  exportButtonLabel,
  exportFileName,
  exportSummaryText,
  folderOf,
  afterTick,
  draftHasStruckText,
  includedIds,
  readExportSettings,
  type ExportSettings,
} from './compileRequest';

const settings = (change: Partial<ExportSettings>): ExportSettings => ({ ...DEFAULT_EXPORT_SETTINGS, ...change });

describe('building the compile request', () => {
  const book = { title: 'Owls', author: 'A. Writer', language: '', is_fiction: false };

  it.each([
    ['EPUB for a store', settings({ format: 'epub', epubTarget: 'kindle' }), { format: 'epub', target: 'kindle', docx_variant: 'word' }, {}],
    ['PDF for print', settings({ format: 'pdf', epubTarget: 'kobo' }), { format: 'pdf', target: 'print' }, {}],
    ['PDF/A', settings({ format: 'pdfa' }), { format: 'pdfa', target: 'print' }, {}],
    [
      'DOCX in manuscript form on the kept paper size',
      settings({ format: 'docx', docxVariant: 'indesign', manuscriptFormat: true, paperSize: 'a4' }),
      { format: 'docx', target: 'generic', docx_variant: 'indesign' },
      { manuscript_format: true, paper_size: 'a4' },
    ],
    [
      'manuscript form and the layout flavour only for DOCX',
      settings({ format: 'epub', docxVariant: 'indesign', manuscriptFormat: true }),
      { docx_variant: 'word' },
      { manuscript_format: false, paper_size: 'letter' },
    ],
    [
      'the options as chosen',
      settings({ includeToc: false, scenesOnNewPage: true, omitStruckText: true }),
      {},
      { include_toc: false, scenes_on_new_page: true, omit_struck_text: true },
    ],
  ])('%s', (_name, chosen, top, options) => {
    const request = buildCompileRequest({ settings: chosen, book, outputPath: '/out/Owls.x', includeIds: null, defaultPaperSize: 'letter' });
    expect(request).toMatchObject({ ...top, output_path: '/out/Owls.x', include_ids: null, options });
  });

  it('fills the particulars, English and fiction where the book says nothing', () => {
    const build = (b: object | null) =>
      buildCompileRequest({ settings: DEFAULT_EXPORT_SETTINGS, book: b, outputPath: 'x', includeIds: ['a'], defaultPaperSize: 'a4' });
    expect(build(book).metadata).toMatchObject({ title: 'Owls', author: 'A. Writer', language: 'en', is_fiction: false });
    expect(build(null).metadata).toEqual({
      title: '',
      subtitle: '',
      author: '',
      publisher: '',
      language: 'en',
      year: '',
      is_fiction: true,
      author_photo_path: '',
      contact_info: '',
    });
    expect(build({ language: 'nb' }).options.paper_size).toBe('a4');
    expect(build({ language: 'nb' }).include_ids).toEqual(['a']);
  });
});

describe('the kept settings', () => {
  it.each([
    ['nothing kept', null, DEFAULT_EXPORT_SETTINGS],
    ['a damaged text', '{oops', DEFAULT_EXPORT_SETTINGS],
    ['a list', '[1]', DEFAULT_EXPORT_SETTINGS],
    ['unknown names and wrong types', '{"format":"mobi","epubTarget":3,"includeToc":"no","paperSize":"a3"}', DEFAULT_EXPORT_SETTINGS],
    [
      'a full set',
      '{"format":"docx","epubTarget":"apple","docxVariant":"indesign","manuscriptFormat":true,"paperSize":"a4","includeToc":false,"scenesOnNewPage":true,"omitStruckText":true}',
      {
        format: 'docx',
        epubTarget: 'apple',
        docxVariant: 'indesign',
        manuscriptFormat: true,
        paperSize: 'a4',
        includeToc: false,
        scenesOnNewPage: true,
        omitStruckText: true,
        wholeProject: false,
      },
    ],
  ])('reads %s', (_name, text, expected) => {
    expect(readExportSettings(text)).toEqual(expected);
  });

  it('reads back what it kept', () => {
    const chosen = settings({ format: 'pdfa', paperSize: 'letter', omitStruckText: true });
    expect(readExportSettings(JSON.stringify(chosen))).toEqual(chosen);
  });
});

describe('the file and the Draft', () => {
  it.each([
    ['Owls', 'epub', 'Owls.epub'],
    ['  A/B: "C"?  ', 'pdfa', 'A B C.pdf'],
    ['', 'docx', 'Untitled.docx'],
    ['...', 'pdf', 'Untitled.pdf'],
    ['Owls', 'markdown', 'Owls.md'],
    ['', 'markdown', 'export.md'],
    ['', 'txt', 'export.txt'],
  ] as const)('names %j as %s', (title, format, name) => {
    expect(exportFileName(title, format)).toBe(name);
  });

  it.each([
    ['/home/a/Owls.epub', '/home/a'],
    ['/Owls.epub', '/'],
    ['C:\\Books\\Owls.pdf', 'C:\\Books'],
  ])('finds the folder of %s', (path, folder) => {
    expect(folderOf(path)).toBe(folder);
  });

  const docs = [
    { id: 'draft', parent_id: null, position: 0 },
    { id: 'ch2', parent_id: 'draft', position: 1 },
    { id: 'ch1', parent_id: 'draft', position: 0 },
    { id: 's1', parent_id: 'ch1', position: 0 },
    { id: 's2', parent_id: 'ch1', position: 1 },
    { id: 'note', parent_id: 'notes', position: 0 },
  ];

  it.each([
    ['everything ticked: the whole Draft', [], null],
    ['a scene unticked', ['s2'], ['ch1', 's1', 'ch2']],
    ['a chapter unticked, with its scenes', ['ch1'], ['ch2']],
    ['everything unticked', ['ch1', 'ch2'], []],
  ])('includes %s', (_name, unticked, expected) => {
    expect(includedIds(docs, 'draft', new Set(unticked))).toEqual(expected);
  });

  it.each([
    ['no strike mark', [], false],
    ['a strike mark in a scene', [['s1', '{"type":"doc","content":[{"type":"text","text":"x","marks":[{"type":"strike"}]}]}']], true],
    ['the word strike in the text only', [['s1', '{"type":"doc","content":[{"type":"text","text":"strike"}]}']], false],
    ['a strike mark outside the Draft', [['note', '{"marks":[{"type":"strike"}]}']], false],
  ])('tells of struck text in the Draft: %s', (_name, contents, expected) => {
    const withContent = docs.map((d) => ({ ...d, content: (contents as string[][]).find(([id]) => id === d.id)?.[1] }));
    expect(draftHasStruckText(withContent, 'draft')).toBe(expected);
  });

  it.each([
    ['unticking a chapter leaves its scenes as they were', ['s2'], 'ch1', false, ['s2', 'ch1']],
    ['ticking a chapter takes back its scenes unticked before', ['s2', 'ch1'], 'ch1', true, []],
    ['ticking a scene touches nothing else', ['s1', 's2'], 's2', true, ['s1']],
  ])('%s', (_name, unticked, id, ticked, expected) => {
    expect([...afterTick(docs, new Set(unticked), id, ticked)]).toEqual(expected);
  });
});

describe('Markdown and plain text', () => {
  it.each([
    ['markdown', false, 'Export Markdown'],
    ['markdown', true, 'Export Project Folder'],
    ['txt', true, 'Export Plain Text'],
    ['epub', true, 'Export'],
  ] as const)('labels %s (whole project %s) %j', (format, wholeProject, label) => {
    expect(exportButtonLabel({ format, wholeProject })).toBe(label);
  });

  it.each([
    [{ documents: 4, files: 1, images: 2, missing: [] }, 'Exported 4 documents, 1 research file, 2 images to "Owls (Tavlen export 2025-03-14)"'],
    [{ documents: 1, files: 0, images: 1, missing: ['a.png', 'a.png'] }, 'Exported 1 document, 1 image to "Owls (Tavlen export 2025-03-14)" (2 missing from the project and skipped)'],
    [{ documents: 0, files: 2, images: 0, missing: [] }, 'Exported 0 documents, 2 research files to "Owls (Tavlen export 2025-03-14)"'],
  ])('sums up %j', (counts, text) => {
    expect(exportSummaryText({ folder: '/home/a/Owls (Tavlen export 2025-03-14)', ...counts })).toBe(text);
  });
});
