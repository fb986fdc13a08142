// What the styler's preview pages say: the chapter number in the chosen style, the running
// header of each page and the sample text.
import type { ChapterNumberFormat, ProjectStyleConfig } from '../styleConfig';
import { shownHeaderContent } from './rules';

const WORDS = ['Zero', 'One', 'Two', 'Three', 'Four', 'Five', 'Six', 'Seven', 'Eight', 'Nine', 'Ten', 'Eleven', 'Twelve'];
const ROMAN: [number, string][] = [
  [10, 'X'],
  [9, 'IX'],
  [5, 'V'],
  [4, 'IV'],
  [1, 'I'],
];

// The number of a chapter as its opener shows it (the preview's chapters stay below thirteen);
// null when numbers are hidden.
export function chapterNumberText(format: ChapterNumberFormat, n: number): string | null {
  switch (format) {
    case 'hidden':
      return null;
    case 'spelled_out':
      return WORDS[n] ?? String(n);
    case 'uppercase':
      return (WORDS[n] ?? String(n)).toUpperCase();
    case 'roman': {
      let rest = n;
      let text = '';
      for (const [value, letters] of ROMAN) {
        while (rest >= value) {
          text += letters;
          rest -= value;
        }
      }
      return text;
    }
    default:
      return String(n);
  }
}

export interface PreviewBook {
  title: string;
  author: string;
  chapter: string;
}

// The running header of a left-hand (verso) or right-hand (recto) page.
export function runningHeaderText(config: ProjectStyleConfig, book: PreviewBook, verso: boolean): string {
  const specs = config.print_specs;
  switch (shownHeaderContent(config)) {
    case 'both_title':
      return book.title;
    case 'author_title':
      return verso ? book.author : book.title;
    case 'custom':
      if (specs.header_center_text.trim() !== '') return specs.header_center_text;
      return verso ? specs.header_verso_text : specs.header_recto_text;
    default:
      return verso ? book.title : book.chapter;
  }
}

export const SAMPLE_CHAPTER = 'The Lamplighter';

export const OPENING =
  'Every evening at a quarter past six, Ansel Marrow climbed the hill above the harbour with his ladder on one shoulder and a tin of oil swinging from his belt. The town had argued for years about electric light, and every year the council voted to keep the lamps, partly from thrift and partly because nobody could imagine the hill without him.';

export const FIRST_SCENE = [
  'He lit them in the same order his father had: the chapel steps first, then the long curve of Weaver’s Row, then the three lamps outside the customs house where the sailors waited for their papers. He knew which wicks smoked in wet weather and which glass panes had been cracked and mended, and he could tell the hour by how far the light had climbed the roofs behind him.',
  'On the night the letter came, the wind had turned to the east and the harbour smelled of tar and cold stone. He found it tucked behind the bracket of the last lamp, folded twice and sealed with green wax, his name written on the front in a hand he had not seen for eleven years.',
];

export const SECOND_SCENE = [
  'Morning found him at the kitchen table with the letter still unopened beside the teapot. His sister watched him from the doorway, drying the same plate for the third time, and said nothing, which was how he knew she had recognised the writing too.',
  '“You could burn it,” she said at last. “Nobody would blame you.”',
  'He turned the letter over. The wax had cracked in the night, and a corner of the paper showed through, pale as a moth’s wing. Outside, the first carts were rattling down towards the quay, and somewhere a gull was complaining about the weather in the long, aggrieved voice of a creditor.',
  'He opened it.',
];
