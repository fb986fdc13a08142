// Text put into a style sheet from outside (a family name, a file address, a glyph): written as a
// double-quoted CSS string, so that no quote, backslash or line break in it can end the string
// and add rules of its own.
export function cssString(value: string): string {
  const escaped = value
    .replace(/\\/g, '\\\\')
    .replace(/"/g, '\\"')
    .replace(/\n/g, '\\a ')
    .replace(/\r/g, '\\d ')
    .replace(/\f/g, '\\c ')
    .replace(/\0/g, '\\fffd ');
  return `"${escaped}"`;
}
