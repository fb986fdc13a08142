// The citation styles the interface offers, in order, each with its label, the hint shown under it
// and the bibliography title it uses when the author gives none.
export interface CitationStyleChoice {
  value: string;
  label: string;
  hint: string;
  defaultTitle: string;
}

export const CITATION_STYLES: readonly CitationStyleChoice[] = [
  { value: 'apa', label: 'APA 7th', hint: 'Psychology, education, nursing, social sciences', defaultTitle: 'References' },
  { value: 'mla', label: 'MLA 9th', hint: 'English and composition', defaultTitle: 'Works Cited' },
  { value: 'chicago_notes', label: 'Chicago 18th (notes)', hint: 'History, art history, philosophy — cites in footnotes', defaultTitle: 'Bibliography' },
  { value: 'chicago_author_date', label: 'Chicago 18th (author-date)', hint: 'Chicago-house sciences', defaultTitle: 'Bibliography' },
  { value: 'harvard', label: 'Harvard', hint: 'Cite Them Right — the UK/AU/NZ default', defaultTitle: 'Bibliography' },
  { value: 'ieee', label: 'IEEE', hint: 'Engineering and computer science', defaultTitle: 'References' },
  { value: 'vancouver', label: 'Vancouver (NLM)', hint: 'Medicine and biomedical', defaultTitle: 'References' },
  { value: 'ama', label: 'AMA 11th', hint: 'Medicine, nursing', defaultTitle: 'References' },
  { value: 'custom', label: 'Custom .csl file…', hint: 'Load a style file from your department or journal', defaultTitle: 'Bibliography' },
];

export function defaultBibliographyTitle(style: string): string {
  return (CITATION_STYLES.find((s) => s.value === style) ?? CITATION_STYLES[0]).defaultTitle;
}
