// A small WebDriver client over plain HTTP: the calls the end-to-end tests use.

export class WebDriverError extends Error {}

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
  // Moves the mouse through viewport points, pressing the main button at the first and letting go
  // at the last; each step lasts `stepMs`.
  async pointerDrag(points, stepMs = 60) {
    const [first, ...rest] = points;
    const actions = [
      { type: 'pointerMove', duration: 0, x: Math.round(first.x), y: Math.round(first.y), origin: 'viewport' },
      { type: 'pointerDown', button: 0 },
      ...rest.map((p) => ({ type: 'pointerMove', duration: stepMs, x: Math.round(p.x), y: Math.round(p.y), origin: 'viewport' })),
      { type: 'pause', duration: stepMs },
      { type: 'pointerUp', button: 0 },
    ];
    await this.command('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
    });
    await this.command('DELETE', '/actions');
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

export const Keys = { control: '\uE009', shift: '\uE008', alt: '\uE00A' };

async function request(base, method, path, body, signal) {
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
