// Citations: whether the book cites sources, the style that formats them and the bibliography's
// title. Once they are on, the editor offers its citation button and the Draft a References page.
import type { PanelSpec } from '../controls/fieldSpec';
import { CitationStyleChoices } from '../CitationStyleChoices';
import { editStyle } from '../../styleStore';

export const citationsPanel: PanelSpec = {
  id: 'citations',
  title: 'Citations',
  summary: 'Sources cited in the text, and the bibliography that lists them.',
  groups: [
    {
      fields: [
        {
          kind: 'switch',
          label: 'Citations',
          key: 'citations.enabled',
          hint: 'Cite sources from the text and list them in a bibliography at the end of the book.',
        },
      ],
    },
    {
      title: 'Citation style',
      when: (config) => config.citations.enabled,
      fields: [
        {
          kind: 'custom',
          bare: true,
          label: 'Citation style',
          key: 'citations.style',
          render: (config) => (
            <CitationStyleChoices value={config.citations} onChange={(next) => editStyle((c) => void (c.citations = next))} />
          ),
        },
      ],
    },
  ],
};
