// The maker's pages that the program links to: the online help and the pages the start screen's
// follow row opens, all in the system's browser.

// Where "Tavlen Wiki…" takes the author.
export const HELP_PAGES_URL = 'https://tavlen.app/wiki';

// The start screen's follow row, in the order shown.
export const FOLLOW_LINKS: readonly { label: string; url: string }[] = [
  { label: 'Website', url: 'https://tavlen.app' },
  { label: 'Blog', url: 'https://tavlen.app/blog' },
  { label: 'Newsletter', url: 'https://tavlen.app/newsletter' },
];
