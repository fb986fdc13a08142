// The back end reads every built-in preset, in colour and in black and white, and the interface
// default, and gives each back unchanged, key for key and number for number. Runs the command tool
// of a build in build/; without one there is nothing to ask.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { defaultStyleConfig } from './defaults';
import { PRESETS, presetInBlackAndWhite } from './presets';

const TOOL = fileURLToPath(new URL('../../../build/app/tavlen-cmd', import.meta.url));

describe.skipIf(!existsSync(TOOL))('the styles the interface sends', () => {
  it('are read by the back end and stored as sent', () => {
    const styles: [string, unknown][] = [
      ['interface default', defaultStyleConfig()],
      ...Object.entries(PRESETS).flatMap(([name, preset]): [string, unknown][] => [
        [name, preset],
        [`${name} in black and white`, presetInBlackAndWhite(preset)],
      ]),
    ];
    const root = mkdtempSync(join(tmpdir(), 'tavlen-style-'));
    try {
      const [home, data, settings, books] = ['home', 'data', 'settings', 'books'].map((d) => join(root, d));
      [home, data, settings, books].forEach((d) => mkdirSync(d));
      const calls = [
        { cmd: 'create_project', args: { name: 'Presets', parentDir: books } },
        ...styles.flatMap(([, config]) => [
          { cmd: 'save_project_style', args: { config } },
          { cmd: 'get_project_style', args: {} },
        ]),
      ];
      const run = spawnSync(TOOL, [], {
        input: calls.map((c) => JSON.stringify(c)).join('\n') + '\n',
        env: { ...process.env, HOME: home, XDG_DATA_HOME: data, TAVLEN_CONFIG_DIR: settings },
        encoding: 'utf8',
      });
      const answers = run.stdout
        .split('\n')
        .filter((line) => line.startsWith('{'))
        .map((line) => JSON.parse(line))
        .filter((line) => !('event' in line));
      expect(answers[0].ok?.dbPath).toBeTruthy();
      styles.forEach(([name, config], i) => {
        expect(answers[1 + 2 * i], name).toEqual({ ok: null });
        expect(JSON.stringify(answers[2 + 2 * i].ok), name).toBe(JSON.stringify(config));
      });
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  }, 60_000);
});
