// Quitting and new window processes: Ctrl+Q ends the process with status 0 and keeps the main
// window's frame; "open_new_window" starts a second process beside the first.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { processGone, startApp, waitFor } from './harness.mjs';

// Processes of tavlen whose environment names this sandbox, other than `except`.
function sandboxProcesses(sandbox, except) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === except) continue;
    try {
      const cmdline = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      const environ = readFileSync(`/proc/${entry}/environ`, 'utf8');
      if (cmdline[0].endsWith('/tavlen') && environ.includes(`TAVLEN_CONFIG_DIR=${sandbox.settings}`)) {
        found.push({ pid: Number(entry), args: cmdline.slice(1).filter(Boolean) });
      }
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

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

  it('starts a new window as a second process', async () => {
    const app = await startApp();
    let second;
    try {
      assert.deepEqual(await app.call('open_new_window'), { ok: null });
      second = await waitFor('the second process', () => sandboxProcesses(app.sandbox, app.pid())[0]);
      assert.equal(second.args[0], '--new-window');
      assert.equal(second.args[1], '--window-frame');
      assert.match(second.args[2], /^-?\d+,-?\d+,\d+,\d+$/);
    } finally {
      if (second) process.kill(second.pid, 'SIGTERM');
      await app.close();
    }
  });
});
