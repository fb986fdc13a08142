import { describe, expect, it } from 'vitest';
import { statusRing } from './rowMarks';

const five = ['To Do', 'In Progress', 'First Draft', 'Revised', 'Final'].map((name, i) => ({ id: `s${i}`, name }));

describe('statusRing', () => {
  it.each([
    ['s0', 0, false],
    ['s1', 0.25, false],
    ['s3', 0.75, false],
    ['s4', 1, true],
    [null, 0, false],
    ['gone', 0, false],
  ])('status %s fills %f (done %s)', (id, fraction, done) => {
    const ring = statusRing(five, id);
    expect(ring.fraction).toBe(fraction);
    expect(ring.done).toBe(done);
  });

  it('treats a single status as the last one', () => {
    expect(statusRing([{ id: 'only', name: 'Only' }], 'only')).toMatchObject({ fraction: 1, done: true });
  });
});
