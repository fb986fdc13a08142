// The maker's pages that the program links to: the online help and the pages the start screen's
// follow row opens, all in the system's browser. Their addresses are settings of the build
// (TAVLEN_HELP_URL, TAVLEN_WEBSITE_URL, TAVLEN_BLOG_URL, TAVLEN_NEWSLETTER_URL); a build that
// names none links to the maker's own pages below.

export interface MakerSettings {
  VITE_TAVLEN_HELP_URL?: string;
  VITE_TAVLEN_WEBSITE_URL?: string;
  VITE_TAVLEN_BLOG_URL?: string;
  VITE_TAVLEN_NEWSLETTER_URL?: string;
}

export interface MakerPages {
  // Where "Tavlen Wiki…" takes the author.
  help: string;
  // The start screen's follow row, in the order shown.
  follow: readonly { label: string; url: string }[];
}

// The address a setting gives, or the default when it gives none. Only a web address is taken:
// the browser is asked to open it, and nothing else should reach it from here.
function addressOf(setting: string | undefined, fallback: string): string {
  const given = (setting ?? '').trim();
  return /^https?:\/\/[^\s"'<>]+$/.test(given) ? given : fallback;
}

export function makerPages(settings: MakerSettings): MakerPages {
  return {
    help: addressOf(settings.VITE_TAVLEN_HELP_URL, 'https://tavlen.app/wiki'),
    follow: [
      { label: 'Website', url: addressOf(settings.VITE_TAVLEN_WEBSITE_URL, 'https://tavlen.app') },
      { label: 'Blog', url: addressOf(settings.VITE_TAVLEN_BLOG_URL, 'https://tavlen.app/blog') },
      { label: 'Newsletter', url: addressOf(settings.VITE_TAVLEN_NEWSLETTER_URL, 'https://tavlen.app/newsletter') },
    ],
  };
}

const pages = makerPages(import.meta.env);

export const HELP_PAGES_URL = pages.help;
export const FOLLOW_LINKS = pages.follow;
