// The panels of the styler, in the order the navigation lists them, with the heading
// of the navigation group each belongs to.
import type { PanelSpec } from '../controls/fieldSpec';
import { chapterDesignPanel } from './chapterDesign';
import { citationsPanel } from './citations';
import { elementPanels } from './elements';
import { specialPagePanels } from './specialPages';
import { coloursPanel } from './colours';
import { firstParagraphPanel } from './firstParagraph';
import { fontsPanel } from './fonts';
import { presetsPanel } from './presets';
import { forcedEdgesPanel, pageBackgroundPanel } from './printArt';
import { printLayoutPanel } from './printLayout';
import { sceneBreaksPanel } from './sceneBreaks';
import { typographyPanel } from './typography';

export interface PanelGroup {
  title: string;
  panels: readonly PanelSpec[];
}

export const PANEL_GROUPS: readonly PanelGroup[] = [
  { title: 'Text', panels: [typographyPanel, firstParagraphPanel, sceneBreaksPanel, chapterDesignPanel] },
  { title: 'Page', panels: [coloursPanel, printLayoutPanel, pageBackgroundPanel, forcedEdgesPanel] },
  { title: 'Elements', panels: elementPanels },
  { title: 'Special pages', panels: specialPagePanels },
  { title: 'Design', panels: [presetsPanel, fontsPanel, citationsPanel] },
];

export const PANELS: readonly PanelSpec[] = PANEL_GROUPS.flatMap((group) => group.panels);
