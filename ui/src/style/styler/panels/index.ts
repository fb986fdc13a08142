// The panels of the styler's first half, in the order the navigation lists them, with the heading
// of the navigation group each belongs to.
import type { PanelSpec } from '../controls/fieldSpec';
import { chapterDesignPanel } from './chapterDesign';
import { coloursPanel } from './colours';
import { firstParagraphPanel } from './firstParagraph';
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
];

export const PANELS: readonly PanelSpec[] = PANEL_GROUPS.flatMap((group) => group.panels);
