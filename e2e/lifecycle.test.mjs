// Quitting and new window processes: Ctrl+Q ends the process with status 0 and keeps the main
// window's frame; "New Window" starts a second process beside the first.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { processGone, sandboxProcesses, startApp, waitFor, windowsOf } from './harness.mjs';

describe('the window process', () => {
  it('quits with status 0 on Ctrl+Q and keeps the window frame', async () => {
    const app = await startApp();
    try {
      await app.pressKeysInWindow('ctrl+q');
      const status = await waitFor('the application to exit', () => {
        const s = app.exitStatus();
        return s === null ? false : { s };
      });
      assert.equal(status.s, 0);
      assert.ok(processGone(app.pid()));
      const state = JSON.parse(
        readFileSync(join(app.sandbox.config, 'com.tavlen.app/.window-state.json'), 'utf8'),
      );
      assert.ok(state.main.width >= 200 && state.main.height >= 200, JSON.stringify(state));
    } finally {
      await app.close();
    }
  });

  it('starts a new window as a second process on Ctrl+Shift+N', async () => {
    const app = await startApp();
    let second;
    try {
      await app.pressKeysInWindow('ctrl+shift+n');
      second = await waitFor('the second process', () =>
        sandboxProcesses(app.sandbox).find((p) => p.args.includes('--new-window')),
      );
      assert.equal(second.args[0], '--new-window');
      assert.equal(second.args[1], '--window-frame');
      assert.match(second.args[2], /^-?\d+,-?\d+,\d+,\d+$/);
      await waitFor('the second window', () => windowsOf(second.pid).then((ids) => ids.length > 0));
    } finally {
      if (second) process.kill(second.pid, 'SIGTERM');
      await app.close();
    }
  });
});
