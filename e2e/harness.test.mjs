// The harness's own bounds: a wait ends when its time is up whatever its check does (a check that
// never settles, a driver that takes the call and never answers, a page script that never returns),
// and a test file whose window never starts ends within a few minutes with its report.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { makeSandbox, startApp, waitFor } from './harness.mjs';
import { Session } from './webdriver.mjs';

// Runs `wait` and answers how many ms it took to fail; fails the test when it does not fail.
async function failsAfter(wait, pattern) {
  const began = Date.now();
  await assert.rejects(wait, pattern);
  return Date.now() - began;
}

describe('the harness', () => {
  it('ends a wait whose check never answers when its time is up', async () => {
    // A driver that takes every call and never answers it.
    const silent = createServer(() => {});
    await new Promise((done) => silent.listen(0, '127.0.0.1', done));
    try {
      const session = new Session(`http://127.0.0.1:${silent.address().port}`, 'silent');
      const took = await failsAfter(
        waitFor('a driver that does not answer', () => session.execute('return true'), 3000),
        /Timed out waiting for a driver that does not answer/,
      );
      // Without the cut-off the call would wait for the driver's answer without end.
      assert.ok(took < 13000, `the wait took ${took} ms`);
      const never = await failsAfter(waitFor('a check that never settles', () => new Promise(() => {}), 3000), /Timed out/);
      assert.ok(never < 13000, `the wait took ${never} ms`);
      // A wait inside a wait ends with the outer one.
      const nested = await failsAfter(
        waitFor('the outer wait', () => waitFor('the inner wait', () => session.execute('return true'), 60000), 3000),
        /Timed out waiting for the outer wait/,
      );
      assert.ok(nested < 13000, `the nested wait took ${nested} ms`);
    } finally {
      silent.closeAllConnections();
      silent.close();
    }
  });

  it('leaves nothing behind from a check that throws at once', async () => {
    const unheard = [];
    const note = (error) => unheard.push(error.message);
    process.on('unhandledRejection', note);
    try {
      let tries = 0;
      assert.equal(await waitFor('a check that throws before it answers', () => {
        if (tries++ < 3) throw new Error('not yet');
        return true;
      }, 1000), true);
      // Each throw's cut-off would have fired by now, unheard, after the wait had ended.
      await new Promise((done) => setTimeout(done, 1500));
      assert.deepEqual(unheard, []);
    } finally {
      process.off('unhandledRejection', note);
    }
  });

  it('ends a 30 s wait on a page script that never returns after about 30 s', async () => {
    const app = await startApp();
    try {
      const took = await failsAfter(
        waitFor('a page script that never returns', () => app.session.execute('return new Promise(() => {})'), 30000),
        /Timed out waiting for a page script that never returns/,
      );
      assert.ok(took >= 29000 && took < 45000, `the wait took ${took} ms`);
    } finally {
      assert.equal(await app.quit(), 0);
    }
  });

  it('ends a file whose window never starts within a few minutes, with its report', async () => {
    // A program in tavlen's place that never opens a window: the driver never hears from it.
    const sandbox = makeSandbox();
    const program = join(sandbox.root, 'never-starts');
    writeFileSync(program, '#!/bin/sh\nexec sleep 600\n');
    chmodSync(program, 0o755);
    const output = join(sandbox.root, 'output');
    const harness = new URL('./harness.mjs', import.meta.url).href;
    const child = spawn(process.execPath, ['--input-type=module', '-e', `import { startApp } from '${harness}'; await startApp();`], {
      env: { ...process.env, TAVLEN_BIN: program, TAVLEN_E2E_OUTPUT: output, TAVLEN_E2E_START_MS: '10000', TAVLEN_E2E_OWN_DISPLAY: '1' },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let errors = '';
    child.stderr.on('data', (chunk) => (errors += chunk));
    const began = Date.now();
    const status = await new Promise((done) => child.on('exit', done));
    const took = Date.now() - began;
    assert.notEqual(status, 0);
    assert.match(errors, /POST \/session: no answer from the driver within 10 s/);
    assert.ok(took < 180000, `the file took ${took} ms to end`);
    const reports = existsSync(output) ? readdirSync(output).filter((name) => name.startsWith('stuck-start-')) : [];
    assert.equal(reports.length, 1, `reports: ${reports}`);
    assert.match(readFileSync(join(output, reports[0], 'report.txt'), 'utf8'), /the processes of the start/);
  });
});
