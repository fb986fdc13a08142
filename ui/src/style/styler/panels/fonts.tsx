// Your fonts: the fonts the author installed, offered in every font list of the design.
import type { PanelSpec } from '../controls/fieldSpec';
import { CustomFontList } from '../CustomFontList';

export const fontsPanel: PanelSpec = {
  id: 'fonts',
  title: 'Your fonts',
  summary: 'Fonts of your own, offered beside the built-in families in every font list.',
  groups: [{ fields: [{ kind: 'custom', bare: true, label: 'Installed fonts', key: 'custom_fonts', render: () => <CustomFontList /> }] }],
};
