// The page in the other engines, each behind one small interface, so that
// one test can walk the same paths in all of them: Firefox (Debian's
// firefox-esr, which puppeteer-core drives over WebDriver BiDi) and Safari's
// engine (WebKitGTK's MiniBrowser, driven by WebKitWebDriver over plain W3C
// WebDriver, under a private Xvfb server).
//
// A page: goto(url), evaluate(fn, ...args) (fn runs in the page; what it
// returns, or the promise's value, comes back), click(selector), type(selector,
// key) (a key typed into an element, the focus going there first), close().
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { sleep } from './support.mjs';

export async function waitFor(page, condition, timeout = 60000, ...args) {
  const until = Date.now() + timeout;
  for (;;) {
    if (await page.evaluate(condition, ...args)) return;
    if (Date.now() > until) throw new Error(`timed out waiting for ${condition}`);
    await sleep(100);
  }
}

// ---- Firefox ---------------------------------------------------------------

export const firefoxBinary = process.env.LANTERNS_FIREFOX || '/usr/bin/firefox-esr';

async function launchFirefox() {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'lanterns-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: firefoxBinary, headless: true, userDataDir: profile,
    defaultViewport: { width: 640, height: 480 }, protocolTimeout: 600000,
  });
  return {
    name: 'Firefox',
    async newPage() {
      const page = await browser.newPage();
      return {
        goto: (url) => page.goto(url),
        evaluate: (fn, ...args) => page.evaluate(fn, ...args),
        click: (selector) => page.click(selector),
        async type(selector, key) { await page.focus(selector); await page.keyboard.press(key); },
        close: () => page.close(),
      };
    },
    async close() { await browser.close(); rmSync(profile, { recursive: true, force: true }); },
  };
}

// ---- WebKit ----------------------------------------------------------------

export function miniBrowser() {
  if (process.env.LANTERNS_MINIBROWSER) return process.env.LANTERNS_MINIBROWSER;
  for (const folder of readdirSync('/usr/lib', { withFileTypes: true })) {
    if (!folder.isDirectory()) continue;
    for (const version of ['webkit2gtk-4.1', 'webkit2gtk-4.0', 'webkitgtk-6.0']) {
      const binary = path.join('/usr/lib', folder.name, version, 'MiniBrowser');
      if (existsSync(binary)) return binary;
    }
  }
  return null;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => { const { port } = server.address(); server.close(() => resolve(port)); });
  });
}

// A display number no X server holds.
function freeDisplay() {
  for (let number = 90 + Math.floor(Math.random() * 300); ; ++number) {
    if (!existsSync(`/tmp/.X${number}-lock`) && !existsSync(`/tmp/.X11-unix/X${number}`)) return `:${number}`;
  }
}

async function waitForServer(url, timeout = 20000) {
  const until = Date.now() + timeout;
  while (Date.now() < until) {
    try { if ((await fetch(url)).ok) return; } catch { /* not up yet */ }
    await sleep(100);
  }
  throw new Error(`${url} did not come up`);
}

// One WebDriver request, on a connection of its own: a kept-alive one that
// the driver closes as it sits idle (as it does while the machine is busy)
// would fail the next call on it. { ok, answer }, the answer parsed.
function webDriverRequest(url, method, body) {
  return new Promise((resolve, reject) => {
    const text = body === undefined ? undefined : JSON.stringify(body);
    const request = http.request(url, {
      method, agent: false,
      headers: text === undefined ? {} : { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text) },
    }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        try {
          resolve({ ok: response.statusCode >= 200 && response.statusCode < 300,
                    answer: JSON.parse(Buffer.concat(chunks).toString('utf8')) });
        } catch (error) {
          reject(new Error(`WebDriver ${method} ${url}: ${error.message}`));
        }
      });
      response.on('error', reject);
    });
    request.on('error', (error) => reject(new Error(`WebDriver ${method} ${url}: ${error.message}`)));
    request.end(text);
  });
}

// One W3C WebDriver session.
class WebDriverSession {
  constructor(base, id) { this.base = base; this.id = id; }
  async call(method, route, body) {
    const { ok, answer } = await webDriverRequest(`${this.base}/session/${this.id}${route}`, method, body);
    if (!ok) throw new Error(`WebDriver ${route}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }
  async element(selector) {
    const found = await this.call('POST', '/element', { using: 'css selector', value: selector });
    return Object.values(found)[0];
  }
}

async function launchWebKit() {
  const display = freeDisplay();
  const xvfb = spawn('Xvfb', [display, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
  const port = await freePort();
  const env = { ...process.env, DISPLAY: display };
  // The web process's sandbox cannot run as root; a test machine's user may be.
  if (process.getuid && process.getuid() === 0) env.WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS = '1';
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const stop = () => { driver.kill(); xvfb.kill(); };
  try {
    await waitForServer(`${base}/status`);
  } catch (error) {
    stop();
    throw error;
  }
  return {
    name: 'WebKit',
    async newPage() {
      const { ok, answer } = await webDriverRequest(`${base}/session`, 'POST', { capabilities: { alwaysMatch: {
        'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation'] },
      } } });
      if (!ok) throw new Error(`WebDriver session: ${JSON.stringify(answer.value)}`);
      const session = new WebDriverSession(base, answer.value.sessionId);
      await session.call('POST', '/timeouts', { script: 600000 });
      return {
        goto: (url) => session.call('POST', '/url', { url }),
        evaluate: (fn, ...args) => session.call('POST', '/execute/async', {
          script: `const done = arguments[arguments.length - 1];
                   Promise.resolve((${fn}).apply(null, Array.from(arguments).slice(0, -1)))
                     .then(done, (error) => done({ thrown: String(error) }));`,
          args,
        }),
        async click(selector) { await session.call('POST', `/element/${await session.element(selector)}/click`, {}); },
        async type(selector, key) {
          const element = await session.element(selector);
          await session.call('POST', `/element/${element}/value`, { text: key });
        },
        close: () => session.call('DELETE', ''),
      };
    },
    async close() { stop(); },
  };
}

// The engines this machine has: { name, newPage(), close() } launchers.
export function engines() {
  const found = [];
  if (existsSync(firefoxBinary)) found.push({ name: 'Firefox', launch: launchFirefox });
  if (miniBrowser()) found.push({ name: 'WebKit', launch: launchWebKit });
  return found;
}
