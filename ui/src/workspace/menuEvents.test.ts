// The message New Window shows when it fails: the back end's sentence once, never said twice.
import { describe, expect, it } from 'vitest';
import { newWindowFailure } from './menuEvents';

describe('New Window failing', () => {
  it.each([
    ["Couldn't open a new window: No such file or directory", "Couldn't open a new window: No such file or directory"],
    ["Couldn't find Tavlen to open a new window: gone", "Couldn't find Tavlen to open a new window: gone"],
    ['Tavlen is not running inside its desktop shell.', "Couldn't open a new window: Tavlen is not running inside its desktop shell."],
  ])('says %j as %j', (error, shown) => {
    expect(newWindowFailure(error)).toBe(shown);
  });
});
