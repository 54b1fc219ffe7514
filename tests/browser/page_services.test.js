// The page's own services under the game: web requests through the game's client over fetch (to
// the API on the page's origin), the canvas as the post's picture, links that come too late for
// a new tab, and saved progress in the browser's storage when what is stored there is damaged.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const {start, open, until} = require('./harness.js');

// A loopback port with nothing listening on it.
async function closedPort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const {port} = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

let env;
before(async () => { env = await start(); });
after(async () => { if (env) await env.close(); });

test('web requests go through the game\'s client: answers, errors and refusals', async () => {
  const page = await open(env);
  const origin = new URL(env.url).origin;
  const nobody = await closedPort();
  const cases = [
    {name: 'the API on the same origin', method: 'GET', url: `${origin}/healthz`, status: 200, body: /"ok"|status/},
    {name: 'an API error is an answer', method: 'GET', url: `${origin}/v1/users/me`, status: 401},
    {name: 'a page file', method: 'GET', url: `${origin}/index.html`, status: 200, body: /<canvas/},
    {name: 'nothing listening', method: 'GET', url: `http://127.0.0.1:${nobody}/`, error: 'cannot reach the server'},
    {name: 'not a web address', method: 'GET', url: 'file:///etc/passwd', error: 'not a web address'},
    {name: 'an answer over 64 KiB', method: 'GET', url: `${origin}/zoki.wasm`, error: 'the answer was too large'},
  ];
  for (const c of cases) {
    const r = await page.evaluate(([m, u]) => window.zoki.request(m, u), [c.method, c.url]);
    if (c.error) {
      assert.equal(r.status, 0, `${c.name}: no status`);
      assert.equal(r.error, c.error, c.name);
    } else {
      assert.equal(r.error, '', `${c.name}: no transport error`);
      assert.equal(r.status, c.status, c.name);
      if (c.body) assert.match(r.body, c.body, c.name);
    }
  }
  await page.context().close();
});

test('the score post\'s picture is the canvas at its size, as a JPEG', async () => {
  const page = await open(env, {context: {viewport: {width: 844, height: 390}, deviceScaleFactor: 2}});
  const shot = await page.evaluate(() => {
    const jpeg = window.zoki.screenshot();
    const c = document.getElementById('zoki-canvas');
    return {bytes: jpeg ? Array.from(jpeg) : null, width: c.width, height: c.height};
  });
  assert.ok(shot.bytes, 'a picture');
  assert.deepEqual(shot.bytes.slice(0, 3), [0xff, 0xd8, 0xff], 'a JPEG file');
  // The frame header (SOF0..2) holds its height and width.
  const b = shot.bytes;
  let at = 2;
  while (at < b.length && !(b[at] === 0xff && b[at + 1] >= 0xc0 && b[at + 1] <= 0xc2)) at += 2 + ((b[at + 2] << 8) | b[at + 3]);
  assert.deepEqual([(b[at + 7] << 8) | b[at + 8], (b[at + 5] << 8) | b[at + 6]], [shot.width, shot.height]);
  assert.deepEqual([shot.width, shot.height], [1688, 780], 'the canvas at the device pixel ratio');
  await page.context().close();
});

test('a link that comes long after the tap is offered on the page, and opens in a tab of its own', async () => {
  const page = await open(env);
  // As long after the last tap as a slow upload ends: the browser would block a new tab. (The
  // test's own calls count as gestures, so the page is told that none is active.)
  await page.evaluate(() => {
    Object.defineProperty(navigator, 'userActivation', {value: {isActive: false, hasBeenActive: true}, configurable: true});
    window.zoki.open('https://zoki.example/store');
  });
  const link = page.locator('#zoki-link');
  await link.waitFor({state: 'visible'});
  assert.equal(await link.getAttribute('href'), 'https://zoki.example/store');
  assert.equal(await link.getAttribute('rel'), 'noopener noreferrer');
  assert.equal(await link.getAttribute('target'), '_blank');
  assert.match(await link.textContent(), /zoki\.example/);
  await page.context().route('https://zoki.example/**', (route) => route.fulfill({status: 200, body: 'store'}));
  const popup = page.context().waitForEvent('page');
  await link.click();
  const tab = await popup;
  await tab.waitForURL('https://zoki.example/store');
  assert.equal(await tab.evaluate(() => window.opener), null);
  await link.waitFor({state: 'hidden'});
  await page.context().close();
});

test('damaged saved progress in the browser\'s storage is kept aside and the game starts afresh', async () => {
  const page = await open(env);
  await page.evaluate(() => localStorage.setItem('zoki/data/prefs.txt', 'not a preference file\n'));
  await page.reload();
  await page.evaluate(() => window.zokiReady.then(() => true));
  const s = await until(page, (x) => x.objects.Title.active, 'the title');
  assert.equal(s.objects.Title.active, true);
  const kept = await page.evaluate(() => localStorage.getItem('zoki/data/prefs.txt.damaged-1'));
  assert.equal(kept, 'not a preference file\n', 'the damaged text is kept as it was');
  assert.ok(page.errors.some((e) => /damaged/i.test(e)), 'the damage is reported on the console');
  await page.context().close();
});
