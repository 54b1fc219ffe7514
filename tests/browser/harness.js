// What every browser test stands on: the page served from build-web/ with the game's API by
// zoki-server --static on a free loopback port (on a scratch SQLite store), Debian's Chromium
// driven by Playwright, and helpers to read the live game. The server and the browser are started
// once per test file and stopped in `after`, which runs also when a test fails; the server also
// goes when this process exits.
//
// Settings: ZOKI_WEB_DIR (the built page, default build-web/), ZOKI_CHROMIUM (the browser,
// default the chromium on PATH), ZOKI_NATIVE (the desktop program, default build/src/zoki),
// ZOKI_SERVER (the server, default build/server/zoki-server).
'use strict';
const {chromium} = require('playwright-core');
const {execFileSync, spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const repo = path.resolve(__dirname, '../..');
const webDir = process.env.ZOKI_WEB_DIR || path.join(repo, 'build-web');
const nativeZoki = process.env.ZOKI_NATIVE || path.join(repo, 'build/src/zoki');
const serverBin = process.env.ZOKI_SERVER || path.join(repo, 'build/server/zoki-server');

/// zoki-server on a free port on a scratch store, serving `staticDir` when given, with the
/// server settings `env` (ZOKI_SERVER_… variables); resolves to {port, close()} once it listens.
function startServer(staticDir, env = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zoki-web-'));
  const args = ['--listen', '127.0.0.1:0', '--db', `sqlite:${path.join(dir, 'server.db')}`];
  if (staticDir) args.push('--static', staticDir);
  const child = spawn(serverBin, args, {stdio: ['ignore', 'ignore', 'pipe'], env: {...process.env, ...env}});
  const kill = () => child.kill('SIGKILL');
  process.on('exit', kill);
  const close = () => new Promise((resolve) => {
    process.off('exit', kill);
    const done = () => {
      fs.rmSync(dir, {recursive: true, force: true});
      resolve();
    };
    if (child.exitCode !== null || child.signalCode !== null) return done();
    child.once('exit', done);
    child.kill('SIGTERM');
  });
  return new Promise((resolve, reject) => {
    let log = '';
    child.stderr.on('data', (chunk) => {
      log += chunk;
      const m = /listening on [^\s:]+:(\d+)/.exec(log);
      if (m && log !== null) {
        resolve({port: Number(m[1]), close});
        log = '';
      }
    });
    child.once('exit', (code) => reject(new Error(`zoki-server stopped (${code}): ${log}`)));
    child.once('error', (e) => reject(new Error(`cannot start ${serverBin}: ${e.message}`)));
  });
}

function findChromium() {
  if (process.env.ZOKI_CHROMIUM) return process.env.ZOKI_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('which', [name], {encoding: 'utf8'}).trim();
    } catch (e) {
      // try the next name
    }
  }
  throw new Error('no chromium on PATH (scripts/install-deps.sh --web installs it), or set ZOKI_CHROMIUM');
}

/// Starts the server and the browser; returns {url, browser, close()}. With `settings` (a
/// function of the page's address, giving settings.txt's text), the server serves a copy of the
/// page with that settings file beside it; `serverEnv` sets the server's own settings.
async function start({settings, serverEnv} = {}) {
  if (!fs.existsSync(path.join(webDir, 'index.html'))) {
    throw new Error(`no page in ${webDir}: run scripts/web.sh --build-only first`);
  }
  let pageDir = webDir;
  let copy = null;
  if (settings) {
    copy = fs.mkdtempSync(path.join(os.tmpdir(), 'zoki-page-'));
    fs.cpSync(webDir, copy, {recursive: true, preserveTimestamps: true, filter: (src) => path.basename(src) !== '.build'});
    pageDir = copy;
  }
  const removeCopy = () => { if (copy) fs.rmSync(copy, {recursive: true, force: true}); };
  let server;
  try {
    server = await startServer(pageDir, serverEnv);
  } catch (e) {
    removeCopy();
    throw e;
  }
  const url = `http://127.0.0.1:${server.port}/`;
  if (settings) {
    fs.writeFileSync(path.join(pageDir, 'settings.txt'), settings(url));
  }
  let browser;
  try {
    // Playwright passes --no-sandbox itself; the other switches keep a closed network quiet.
    browser = await chromium.launch({
      executablePath: findChromium(),
      headless: true,
      args: ['--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync',
        '--disable-quic'],
    });
  } catch (e) {
    await server.close();
    removeCopy();
    throw e;
  }
  return {
    url,
    browser,
    async close() {
      await browser.close().catch(() => {});
      await server.close();
      removeCopy();
    },
  };
}

/// A page on the game, with the console's errors collected in page.errors.
async function open(env, {query = '', context = {}} = {}) {
  const ctx = await env.browser.newContext({viewport: {width: 1280, height: 720}, ...context});
  const page = await ctx.newPage();
  page.errors = [];
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', (e) => page.errors.push(e.message));
  // The console's line for a failed load does not say what failed: this does.
  page.on('response', (r) => { if (r.status() >= 400) page.errors.push(`HTTP ${r.status()} ${r.url()}`); });
  await page.goto(env.url + query);
  await page.evaluate(() => window.zokiReady.then(() => true));
  return page;
}

const state = (page) => page.evaluate(() => window.zoki.state());
const pointOf = (page, name) => page.evaluate((n) => window.zoki.pointOf(n), name);

/// Waits until `test(state)` holds; fails with the last state's `what` after `seconds`.
async function until(page, test, what, seconds = 20) {
  const end = Date.now() + seconds * 1000;
  let s;
  for (;;) {
    s = await state(page);
    if (test(s)) return s;
    if (Date.now() > end) throw new Error(`waited ${seconds} s for ${what}`);
    await page.waitForTimeout(50);
  }
}

/// A tap or click on a scene object where the page shows it.
async function press(page, name, {touch = false} = {}) {
  const p = await pointOf(page, name);
  if (!p) throw new Error(`no scene object named ${name}`);
  if (touch) await page.touchscreen.tap(p.x, p.y);
  else await page.mouse.click(p.x, p.y);
}

/// Presses `name` (again every half second, as a player whose tap came too early would) until
/// `test(state)` holds.
async function pressUntil(page, name, test, what, {touch = false, seconds = 10} = {}) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    await press(page, name, {touch});
    const until = Date.now() + 500;
    while (Date.now() < until) {
      const s = await state(page);
      if (test(s)) return s;
      await page.waitForTimeout(50);
    }
    if (Date.now() > end) throw new Error(`pressed ${name} for ${seconds} s without ${what}`);
  }
}

module.exports = {repo, webDir, nativeZoki, startServer, start, open, state, pointOf, until, press, pressUntil};
