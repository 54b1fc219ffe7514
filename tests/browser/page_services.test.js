// The page's own services under the game: web requests through the game's client over fetch (to
// the API on the page's origin), the canvas as the post's screenshot, and saved progress in the
// browser's storage when what is stored there is damaged.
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

test('the screenshot is the canvas as a PNG of its size', async () => {
  const page = await open(env, {context: {viewport: {width: 844, height: 390}, deviceScaleFactor: 2}});
  const shot = await page.evaluate(() => {
    const png = window.zoki.screenshot();
    const c = document.getElementById('zoki-canvas');
    return {bytes: png ? Array.from(png.slice(0, 24)) : null, width: c.width, height: c.height};
  });
  assert.ok(shot.bytes, 'a picture');
  assert.deepEqual(shot.bytes.slice(0, 8), [137, 80, 78, 71, 13, 10, 26, 10], 'PNG signature');
  const be32 = (b, at) => ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) >>> 0;
  assert.deepEqual([be32(shot.bytes, 16), be32(shot.bytes, 20)], [shot.width, shot.height]);
  assert.deepEqual([shot.width, shot.height], [1688, 780], 'the canvas at the device pixel ratio');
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
