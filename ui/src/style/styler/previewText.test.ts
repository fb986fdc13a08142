// The preview's chapter numbers and running headers.
import { describe, expect, it } from 'vitest';
import { defaultStyleConfig } from '../defaults';
import type { ChapterNumberFormat } from '../styleConfig';
import { chapterNumberText, runningHeaderText } from './previewText';

describe('the preview text', () => {
  it.each([
    ['hidden', 4, null],
    ['arabic', 4, '4'],
    ['spelled_out', 4, 'Four'],
    ['uppercase', 12, 'TWELVE'],
    ['roman', 4, 'IV'],
    ['roman', 9, 'IX'],
    ['roman', 12, 'XII'],
  ] as [ChapterNumberFormat, number, string | null][])('writes chapter %i in the %s style as %j', (format, n, text) => {
    expect(chapterNumberText(format, n)).toBe(text);
  });

  const book = { title: 'Lanterns', author: 'M. Reed', chapter: 'Dusk' };
  it.each([
    ['title_chapter', {}, 'Lanterns', 'Dusk'],
    ['both_title', {}, 'Lanterns', 'Lanterns'],
    ['title_only', {}, 'Lanterns', 'Lanterns'],
    ['author_title', {}, 'M. Reed', 'Lanterns'],
    ['custom', { header_verso_text: 'Left', header_recto_text: 'Right' }, 'Left', 'Right'],
    ['custom', { header_verso_text: 'Left', header_recto_text: 'Right', header_center_text: 'Both' }, 'Both', 'Both'],
    ['custom', { header_verso_text: 'Left', header_recto_text: 'Right', header_center_text: '   ' }, 'Left', 'Right'],
  ] as const)('heads %s pages %j with %j on the verso and %j on the recto', (content, texts, verso, recto) => {
    const config = defaultStyleConfig();
    Object.assign(config.print_specs, { running_header_content: content, ...texts });
    expect(runningHeaderText(config, book, true)).toBe(verso);
    expect(runningHeaderText(config, book, false)).toBe(recto);
  });
});
