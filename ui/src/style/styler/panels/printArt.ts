// Page background and Forced edges: art printed behind every page, and art printed on the book's
// fore edge.
import type { ProjectStyleConfig } from '../../styleConfig';
import { PRINT_ART_PICTURES, type PanelSpec } from '../controls/fieldSpec';
import { edgeArtworkHeight, pageBackgroundPixels } from '../rules';

const WHITE_TEXT = '#FFFFFF';

const whiteTextOn = (c: ProjectStyleConfig) => c.page_background.text_color !== null;

export const pageBackgroundPanel: PanelSpec = {
  id: 'page-background',
  title: 'Page background',
  summary: 'One picture laid behind every page of the printed book.',
  groups: [
    {
      fields: [
        {
          kind: 'picture',
          label: 'Image',
          key: 'page_background.image',
          extensions: PRINT_ART_PICTURES,
          hint: (c) => {
            const { width, height } = pageBackgroundPixels(c);
            return `PNG or JPG, ${width} × ${height} pixels: your trim size plus bleed, at 300 dpi.`;
          },
        },
        {
          kind: 'choice',
          label: 'Scaling',
          key: 'page_background.fit',
          choices: [
            { value: 'cover', label: 'Fill page (crops)' },
            { value: 'contain', label: 'Fit page (leaves edges)' },
          ],
        },
        {
          kind: 'choice',
          label: 'Covers',
          key: 'page_background.extent',
          choices: [
            { value: 'full_page', label: 'Whole page, behind text' },
            { value: 'margins_only', label: 'Margins only (border)' },
          ],
        },
        {
          kind: 'number',
          label: 'Image presence (%)',
          key: 'page_background.presence',
          min: 0,
          max: 100,
          step: 5,
          whole: true,
          hint: 'Lower values fade the art toward your page colour so body text stays readable over it.',
        },
        {
          kind: 'switch',
          label: 'Use white text',
          key: 'page_background.text_color',
          hint: 'For dark art: one colour for text, headings and the initial while a picture is set.',
          read: whiteTextOn,
          write: (config, on: boolean) => void (config.page_background.text_color = on ? WHITE_TEXT : null),
        },
        { kind: 'colour', label: 'Text colour over art', key: 'page_background.text_color', when: whiteTextOn },
      ],
    },
  ],
};

export const forcedEdgesPanel: PanelSpec = {
  id: 'forced-edges',
  title: 'Forced edges',
  summary: 'Artwork printed on the fore edge of the closed book, one slice per page.',
  groups: [
    {
      fields: [
        {
          kind: 'picture',
          label: 'Edge artwork',
          key: 'forced_edge.image',
          extensions: PRINT_ART_PICTURES,
          hint: (c) => `A landscape picture ${edgeArtworkHeight(c)} pixels tall (your trim height at 300 dpi), at least one pixel wide per page.`,
        },
        {
          kind: 'number',
          label: 'Ink depth (inches)',
          key: 'forced_edge.inset_in',
          min: 0.05,
          max: 1,
          step: 0.05,
          hint: 'How far in from the trim line the ink runs. A quarter inch survives normal trim variance without showing a stripe on the open page.',
        },
        { kind: 'switch', label: 'Flip direction', key: 'forced_edge.reverse', hint: 'Page 1 takes the right end of the picture.' },
      ],
    },
  ],
};
