import { describe, expect, it } from 'vitest';
import type { Doc } from '../app/documents';
import { chapterCount, readersDocuments, readersFileName, readersRefusal, readersRequest } from './betaReaders';
import { DEFAULT_EXPORT_SETTINGS } from './compileRequest';

const doc = (id: string, parent: string, position: number, doc_type: string): Doc => ({ id, name: id, parent_id: parent, position, doc_type }) as Doc;

describe("the readers' copy", () => {
  const docs = [
    doc('title', 'draft', 0, 'title_page'),
    doc('part', 'draft', 2, 'part'),
    doc('ch2', 'part', 1, 'chapter'),
    doc('ch1', 'part', 0, 'chapter'),
    doc('s1', 'ch1', 0, 'scene'),
    doc('toc', 'draft', 1, 'toc'),
    doc('ack', 'draft', 3, 'acknowledgments'),
    doc('note', 'notes', 0, 'note'),
  ];

  it.each([
    ['the whole Draft, front and back matter left out', null, ['part', 'ch1', 's1', 'ch2'], 2],
    ['only what is ticked, children of a left-out document still visited', ['title', 's1', 'ch2'], ['s1', 'ch2'], 1],
  ])('takes %s', (_name, ticked, ids, chapters) => {
    const readers = readersDocuments(docs, 'draft', ticked);
    expect(readers.map((d) => d.id)).toEqual(ids);
    expect(chapterCount(readers)).toBe(chapters);
  });

  it('refuses an empty copy and one of more than 200 chapters', () => {
    expect(readersRefusal([])).toBe('Nothing to share: the Draft has no chapters for readers yet.');
    const many = Array.from({ length: 201 }, (_, i) => doc(`c${i}`, 'draft', i, 'chapter'));
    expect(readersRefusal(many)).toBe(
      "Tavlen World's stand holds up to 200 chapters, and this has 201. Tick part of the book in Contents and share that.",
    );
    expect(readersRefusal(many.slice(1))).toBeNull();
  });

  it('asks for a plain Word copy of exactly those documents', () => {
    const request = readersRequest({
      settings: { ...DEFAULT_EXPORT_SETTINGS, format: 'epub', docxVariant: 'indesign', manuscriptFormat: true, includeToc: true },
      book: { title: 'Owls' },
      style: null,
      projectMode: 'nonfiction',
      documents: [doc('ch1', 'draft', 0, 'chapter')],
      outputPath: '',
      defaultPaperSize: 'a4',
    });
    expect(request).toMatchObject({
      format: 'docx',
      docx_variant: 'word',
      theme_id: 'active',
      output_path: '',
      include_ids: ['ch1'],
      overrides: {},
      theme_config: null,
      project_images_dir: null,
      indesign_style_map: null,
      options: { include_toc: false, manuscript_format: false, project_mode: 'nonfiction' },
    });
    expect(readersFileName('Owls: Night')).toBe('Owls Night (for readers).docx');
    expect(readersFileName('')).toBe('export (for readers).docx');
  });
});
