// A small WebDriver client over plain HTTP: the calls the end-to-end tests use.
import { AsyncLocalStorage } from 'node:async_hooks';

export class WebDriverError extends Error {}

// The longest a call may go unanswered: a driver that stopped answering (its browser stuck on a
// busy machine, say) fails the call rather than holding the test without end.
const CALL_LIMIT_MS = 120000;

// The moment (as Date.now()) by which the calls made inside a wait must have answered: a call
// made for a wait's check is cut off when the wait's time is up.
const deadlines = new AsyncLocalStorage();

// Runs `fn` with its calls cut off at `end` (or at an earlier end of the wait around it).
export function withDeadline(end, fn) {
  return deadlines.run(Math.min(end, deadlines.getStore() ?? Infinity), fn);
}

// The end of the wait the caller runs in, or undefined outside any.
export function currentDeadline() {
  return deadlines.getStore();
}

// The key under which WebDriver passes an element to a script; an element's reference as a
// script's argument.
const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';
export const elementArg = (element) => ({ [ELEMENT_KEY]: element });

// Answers whether the element's box is the same after two frames (or a quarter of a second, should
// the page paint no frames).
const STANDS_STILL = `const [element, done] = arguments;
  const box = () => { const r = element.getBoundingClientRect(); return [r.x, r.y, r.width, r.height].join(); };
  const before = box();
  let answered = false;
  const answer = () => { if (!answered) { answered = true; done(box() === before); } };
  requestAnimationFrame(() => requestAnimationFrame(answer));
  setTimeout(answer, 250);`;

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  // Opens a session, which starts the browser; `signal` gives up the wait (failing with its reason).
  static async create(base, capabilities, signal) {
    const value = await request(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } }, signal);
    return new Session(base, value.sessionId);
  }

  command(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  url() {
    return this.command('GET', '/url');
  }
  navigate(url) {
    return this.command('POST', '/url', { url });
  }
  // Runs a script in the page; `args` arrive as `arguments`.
  execute(script, args = []) {
    return this.command('POST', '/execute/sync', { script, args });
  }
  // Runs a script whose last argument is the callback that ends it.
  executeAsync(script, args = []) {
    return this.command('POST', '/execute/async', { script, args });
  }
  async findElement(css) {
    const value = await this.command('POST', '/element', { using: 'css selector', value: css });
    return Object.values(value)[0];
  }
  // Clicks an element once it stands still: the same box over two frames. The driver presses the
  // point where the element stood when it looked, so a dialog still opening or a popover still
  // moving would take the press elsewhere on a busy machine. One that never settles within ten
  // seconds is clicked where it is.
  async click(element) {
    const end = Date.now() + 10000;
    while (Date.now() < end) {
      const still = await this.executeAsync(STANDS_STILL, [elementArg(element)]).catch(() => true);
      if (still) break;
    }
    return this.command('POST', `/element/${element}/click`, {});
  }
  sendKeys(element, text) {
    return this.command('POST', `/element/${element}/value`, { text });
  }
  // Presses keys together (WebDriver key codes such as '\uE009' for Control), then lets go.
  async pressKeys(keys) {
    const down = keys.map((value) => ({ type: 'keyDown', value }));
    const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }));
    await this.command('POST', '/actions', {
      actions: [{ type: 'key', id: 'keyboard', actions: [...down, ...up] }],
    });
    await this.command('DELETE', '/actions');
  }
  // Drags with the mouse through viewport points: presses the main button at the first, moves
  // through the rest and lets go at the last; each step lasts `stepMs`. A busy page takes in the
  // press late, and a page that starts listening for moves only once it has drawn the press misses
  // the moves sent before: `begun` (a page expression, true once the page shows the drag under
  // way) holds the drag short of its last point, the pointer nudged a pixel or two meanwhile,
  // until the page shows it. A page that takes the drop's place from what it last drew drops
  // nowhere when let go before it drew it: `over` (a page expression, true once the page shows the
  // drop's place under the pointer) holds the release until then. Each wait lasts up to `waitMs`.
  async pointerDrag(points, { begun, over, stepMs = 60, waitMs = 30000 } = {}) {
    const [first, ...rest] = points;
    const at = (p, duration = stepMs) => ({ type: 'pointerMove', duration, x: Math.round(p.x), y: Math.round(p.y), origin: 'viewport' });
    const perform = (actions) =>
      this.command('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] });
    const shows = (expression) => this.execute(`return !!(${expression})`).catch(() => false);
    // Moves around `point` until the page shows `expression`; the pointer ends on `point`.
    const holdUntil = async (what, expression, point) => {
      const end = Date.now() + waitMs;
      for (let nudge = 1; !(await shows(expression)); nudge = -nudge) {
        if (Date.now() > end) throw new Error(`the page did not show ${what} (${expression}) within ${waitMs} ms`);
        await perform([at({ x: point.x + nudge, y: point.y }), at(point)]);
      }
    };
    try {
      await perform([at(first, 0), { type: 'pointerDown', button: 0 }]);
      let next = 0;
      if (begun) {
        // The path's points up to the one before the last, while the page has not shown the drag.
        while (next < rest.length - 1 && !(await shows(begun))) await perform([at(rest[next++])]);
        await holdUntil('the drag begun', begun, next > 0 ? rest[next - 1] : (rest[0] ?? first));
      }
      await perform(rest.slice(next).map((p) => at(p)));
      if (over && rest.length) await holdUntil('the drop\'s place', over, rest[rest.length - 1]);
      await perform([{ type: 'pause', duration: stepMs }, { type: 'pointerUp', button: 0 }]);
    } finally {
      await this.command('DELETE', '/actions');
    }
  }
  // Clicks the main button at a viewport point while holding keys (such as Keys.shift).
  async clickWith(keys, x, y) {
    const pause = { type: 'pause', duration: 0 };
    const keyActions = [...keys.map((value) => ({ type: 'keyDown', value })), pause, pause, pause, ...keys.map((value) => ({ type: 'keyUp', value }))];
    const pointer = [
      ...keys.map(() => pause),
      { type: 'pointerMove', duration: 0, x: Math.round(x), y: Math.round(y), origin: 'viewport' },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
      ...keys.map(() => pause),
    ];
    await this.command('POST', '/actions', {
      actions: [
        { type: 'key', id: 'keyboard', actions: keyActions },
        { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: pointer },
      ],
    });
    await this.command('DELETE', '/actions');
  }
  // The handles of the session's windows, the current one, and switching between them.
  windowHandles() {
    return this.command('GET', '/window/handles');
  }
  windowHandle() {
    return this.command('GET', '/window');
  }
  // Runs later commands inside the page's frame number `index` (null: the page's own document).
  switchToFrame(index) {
    return this.command('POST', '/frame', { id: index });
  }
  switchToWindow(handle) {
    return this.command('POST', '/window', { handle });
  }
  // Presses and releases the secondary button at a viewport point (a right-click).
  async contextClick(x, y) {
    const actions = [
      { type: 'pointerMove', duration: 0, x: Math.round(x), y: Math.round(y), origin: 'viewport' },
      { type: 'pointerDown', button: 2 },
      { type: 'pointerUp', button: 2 },
    ];
    await this.command('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
    });
    await this.command('DELETE', '/actions');
  }
  async screenshot() {
    return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
  }
  async delete() {
    try {
      await request(this.base, 'DELETE', `/session/${this.id}`);
    } catch {
      // The browser may already have ended (the application quit).
    }
  }
}

export const Keys = { control: '\uE009', shift: '\uE008', alt: '\uE00A', tab: '\uE004', enter: '\uE007', escape: '\uE00C', space: '\uE00D', up: '\uE013', down: '\uE015' };

async function request(base, method, path, body, signal) {
  const limit = Math.max(1, Math.min(currentDeadline() ?? Infinity, Date.now() + CALL_LIMIT_MS) - Date.now());
  const timeout = AbortSignal.timeout(limit);
  const stop = signal ? AbortSignal.any([signal, timeout]) : timeout;
  try {
    return await answered(base, method, path, body, stop);
  } catch (error) {
    // The caller's own reason stands; the cut-off is told as the driver's silence.
    if (timeout.aborted && !signal?.aborted) throw new WebDriverError(`${method} ${path}: no answer from the driver within ${limit} ms`);
    throw error;
  }
}

async function answered(base, method, path, body, signal) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal,
  });
  const text = await response.text();
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new WebDriverError(`${method} ${path}: ${response.status} ${text}`);
  }
  if (!response.ok || (parsed.value && parsed.value.error)) {
    const v = parsed.value || {};
    throw new WebDriverError(`${method} ${path}: ${v.error || response.status}: ${v.message || text}`);
  }
  return parsed.value;
}
