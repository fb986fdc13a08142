// Numbers as the author reads them.

// A whole number with the digit grouping of the window's language (1,000 in English). The POSIX
// language ("C"), which groups nothing, is read as US English.
export function groupDigits(n: number): string {
  const language = new Intl.NumberFormat().resolvedOptions().locale;
  return new Intl.NumberFormat(/-u-va-posix\b/i.test(language) ? 'en-US' : undefined).format(n);
}
