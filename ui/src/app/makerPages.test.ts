import { describe, expect, it } from 'vitest';
import { makerPages } from './makerPages';

describe('the maker pages a build links to', () => {
  const maker = makerPages({});

  it.each([
    ['a build naming none', {}, maker.help, maker.follow.map((l) => l.url)],
    [
      'a build naming each',
      {
        VITE_TAVLEN_HELP_URL: 'https://help.example.org/docs',
        VITE_TAVLEN_WEBSITE_URL: 'https://example.org',
        VITE_TAVLEN_BLOG_URL: ' https://example.org/news ',
        VITE_TAVLEN_NEWSLETTER_URL: 'https://example.org/letters',
      },
      'https://help.example.org/docs',
      ['https://example.org', 'https://example.org/news', 'https://example.org/letters'],
    ],
    // Whatever is not a web address is never handed to the system's opener.
    [
      'a build naming what is no web address',
      { VITE_TAVLEN_HELP_URL: 'file:///etc/passwd', VITE_TAVLEN_WEBSITE_URL: '', VITE_TAVLEN_BLOG_URL: 'javascript:alert(1)', VITE_TAVLEN_NEWSLETTER_URL: 'https://a b' },
      maker.help,
      maker.follow.map((l) => l.url),
    ],
  ])('%s', (_what, settings, help, follow) => {
    const pages = makerPages(settings);
    expect(pages.help).toBe(help);
    expect(pages.follow.map((l) => l.label)).toEqual(['Website', 'Blog', 'Newsletter']);
    expect(pages.follow.map((l) => l.url)).toEqual(follow);
  });

  it('defaults to the maker’s own pages', () => {
    expect(maker.help).toBe('https://tavlen.app/wiki');
    expect(maker.follow.map((l) => l.url)).toEqual(['https://tavlen.app', 'https://tavlen.app/blog', 'https://tavlen.app/newsletter']);
  });
});
