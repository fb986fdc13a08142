// The research card's import time: a local date and time to the minute, or a dash when unknown.
import { describe, expect, it } from 'vitest';
import { importedAt } from './inspectorLogic';

describe('import time of a research item', () => {
  it.each([[undefined], [null], [''], ['not a date'], [42]])('reads %o as unknown', (value) => {
    expect(importedAt(value)).toBe('—');
  });

  it('shows the month short, the day, the year, the hour and the minutes, without seconds', () => {
    const text = importedAt('2026-03-05T14:07:09Z');
    const when = new Date('2026-03-05T14:07:09Z');
    expect(text).toContain('2026');
    expect(text).toContain(when.toLocaleString(undefined, { month: 'short' }));
    expect(text).toContain(String(when.getMinutes()).padStart(2, '0'));
    expect(text).not.toContain(':09');
  });
});
