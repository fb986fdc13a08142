// The set-up wizard's rules: which "App size" shows selected, what the Backups step says of the
// backup folder, and the menu-font switch.
import { beforeEach, describe, expect, it } from 'vitest';
import { interfaceDefaults } from '../settings/config';
import { settingsStore } from '../settings/settingsStore';
import { defaultStyleConfig } from '../style/defaults';
import { appSizeSelected, backupDescription, chooseWritingFont, openingState, setMenuFont, setupWizard, writeBookLanguageInto } from './setupWizard';

describe('the set-up wizard', () => {
  it.each([
    [1.125, 1.1249, true],
    [1.125, 1.12, false],
    [1, null, true],
    [1, 1.0005, true],
    [0.875, 1, false],
  ])('shows App size %s selected for a zoom of %s: %s', (choice, zoom, selected) => {
    expect(appSizeSelected(choice, zoom)).toBe(selected);
  });

  it.each([
    ['/home/ann/Books/', '', 'Books'],
    ['C:\\Users\\ann\\Dropbox\\', '', 'Dropbox'],
    [null, '/home/ann/Downloads/Tavlen Backups', 'Downloads, a Backups folder for each book'],
    [null, '/home/ann/Documents/Tavlen Backups/', 'Documents, a Backups folder for each book'],
    [null, '', 'Downloads, a Backups folder for each book'],
    ['', '/Tavlen Backups', 'Downloads, a Backups folder for each book'],
  ])('describes backup_dir %s with the effective folder %s as %s', (dir, effective, text) => {
    expect(backupDescription(dir, effective)).toBe(text);
  });

  describe('the menu-font switch', () => {
    const start = (writing: string, menu: string) => {
      settingsStore.setState({ ...interfaceDefaults(), writing_font: writing, editor_font: menu }, true);
      setupWizard.setState(openingState(settingsStore.getState()), true);
    };
    const fonts = () => [settingsStore.getState().writing_font, settingsStore.getState().editor_font];
    beforeEach(() => start('', 'Crimson Pro'));

    it('starts on only when the writing font is set and is the interface font', () => {
      expect(setupWizard.getState().menuFontOn).toBe(false);
      start('Lora', 'Lora');
      expect(setupWizard.getState().menuFontOn).toBe(true);
      start('Lora', 'Inter');
      expect(setupWizard.getState().menuFontOn).toBe(false);
    });

    it('sets both fonts while on and gives the earlier interface font back when turned off', () => {
      start('Spectral', 'Inter');
      setMenuFont(true);
      expect(fonts()).toEqual(['Spectral', 'Spectral']);
      chooseWritingFont('Lora');
      expect(fonts()).toEqual(['Lora', 'Lora']);
      setMenuFont(false);
      expect(fonts()).toEqual(['Lora', 'Inter']);
      chooseWritingFont('Spectral');
      expect(fonts()).toEqual(['Spectral', 'Inter']);
    });

    it('falls back on Crimson Pro when the remembered font is the writing font', () => {
      start('Lora', 'Lora');
      setMenuFont(false);
      expect(fonts()).toEqual(['Lora', 'Crimson Pro']);
    });
  });

  // [language, contents title and chapter numbers before, after]
  it.each([
    ['de', ['Contents', 'spelled_out'], ['Inhalt', 'arabic']],
    ['tr', ['Contents', 'uppercase'], ['İçindekiler', 'arabic']],
    ['fr', ['Chapitres', 'roman'], ['Chapitres', 'roman']],
    ['en', ['Contents', 'spelled_out'], ['Contents', 'spelled_out']],
  ])('a new book in %s takes that language, its contents title and figures for English number words', (language, before, after) => {
    const config = defaultStyleConfig();
    config.special_pages.toc.title_text = before[0];
    config.chapter_header.number_format = before[1] as typeof config.chapter_header.number_format;
    writeBookLanguageInto(config, language);
    expect([config.book_metadata.language, config.special_pages.toc.title_text, config.chapter_header.number_format]).toEqual([language, ...after]);
  });
});
