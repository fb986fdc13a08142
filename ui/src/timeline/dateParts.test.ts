// A date typed part by part: the parts' order by language, when a part is complete, and the
// parts read as a date.
import { describe, expect, it } from 'vitest';
import { dateLayout, isoOfParts, partComplete, type DatePart } from './dateParts';

const month: DatePart = { name: 'month', digits: 2 };
const day: DatePart = { name: 'day', digits: 2 };
const year: DatePart = { name: 'year', digits: 4 };

describe('dates typed part by part', () => {
  it.each([
    ['en-US', ['month', 'day', 'year'], '/'],
    ['en-GB', ['day', 'month', 'year'], '/'],
    ['de-DE', ['day', 'month', 'year'], '.'],
    ['ja-JP', ['year', 'month', 'day'], '/'],
  ])('orders the parts as %s writes them', (language, names, separator) => {
    const layout = dateLayout(language);
    expect([layout.parts.map((p) => p.name), layout.separator]).toEqual([names, separator]);
  });

  it.each([
    [month, '1', false],
    [month, '2', true],
    [month, '04', true],
    [day, '3', false],
    [day, '4', true],
    [year, '198', false],
    [year, '1989', true],
  ])('finds %o complete at "%s": %s', (part, text, complete) => {
    expect(partComplete(part, text)).toBe(complete);
  });

  it.each([
    [{ year: '1989', month: '4', day: '1' }, '1989-04-01'],
    [{ year: '2024', month: '02', day: '29' }, '2024-02-29'],
    [{ year: '2023', month: '02', day: '29' }, null],
    [{ year: '89', month: '4', day: '1' }, null],
    [{ year: '1989', month: '13', day: '1' }, null],
    [{ year: '1989', month: '4', day: '' }, null],
  ])('reads %o as %s', (parts, iso) => {
    expect(isoOfParts(parts)).toBe(iso);
  });
});
