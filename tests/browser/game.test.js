// The game in a real browser: loading, the title, a run with keys and with touches, its end,
// the retry, and saved progress across a reload.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {start, open, state, until, press, pressUntil} = require('./harness.js');

let env;
before(async () => { env = await start(); });
after(async () => { if (env) await env.close(); });

const zokiCell = (s) => s.GameManager.ZokiPosition;

// The bytes of the named replay files as the page's IndexedDB holds them (empty for one it lacks).
function keptReplays(page, names) {
  return page.evaluate((names) => new Promise((resolve) => {
    const open = indexedDB.open('/zoki-data');
    open.onerror = () => resolve(names.map(() => []));
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return resolve(names.map(() => []));
      const store = db.transaction('FILE_DATA').objectStore('FILE_DATA');
      const out = [];
      names.forEach((n, i) => {
        const get = store.get('/zoki-data/replays/' + n);
        get.onsuccess = () => {
          out[i] = get.result && get.result.contents ? Array.from(get.result.contents, (b) => b & 255) : [];
          if (out.filter((x) => x).length === names.length) resolve(out);
        };
        get.onerror = () => { out[i] = []; };
      });
    };
  }), names);
}

// Closes a test advert if one covers the screen, as a player would.
async function closeAdvert(page) {
  const s = await state(page);
  if (s.objects.AdCloseButton && s.objects.AdCloseButton.active) await press(page, 'AdCloseButton');
}

test('a run with keys: the page loads cleanly, a tap leaves the title, START, arrows, game over, RETRY, and the high score survives a reload', async () => {
  const page = await open(env);
  let s = await state(page);
  assert.equal(s.objects.Title.active, true, 'the title shows first');

  await page.mouse.click(640, 500);  // anywhere on the title
  await until(page, (x) => x.GameManager.TitleCallFlag === 1 && x.objects.StartButton.active, 'the start screen');
  s = await pressUntil(page, 'StartButton', (x) => x.GameManager.NowBeatFlag >= 1, 'the run starting');
  const from = zokiCell(s);

  // Each arrow moves the figure one cell; up then down comes back.
  await page.keyboard.press('ArrowUp');
  s = await until(page, (x) => zokiCell(x) !== from, 'the up arrow to move the figure', 5);
  assert.equal(zokiCell(s), from - 8, 'up is one row');
  await page.keyboard.press('ArrowDown');
  s = await until(page, (x) => zokiCell(x) === from, 'the down arrow to move it back', 5);

  // Standing still, a walker comes; the run ends and the result shows.
  s = await until(page, (x) => x.objects.GameoverGroup.active || (x.objects.AdCloseButton || {}).active, 'the game over', 60);
  await closeAdvert(page);
  s = await until(page, (x) => x.objects.GameoverGroup.active && x.objects.RetryButton.active, 'the result', 20);
  const best = s.prefs.HighScore_Normal;
  assert.ok(best > 0, `a high score was saved (${best})`);
  // The run's replays are kept in the page's IndexedDB.
  const replays = ['last.zrp', 'best-1.zrp'];
  let kept = await keptReplays(page, replays);
  for (const end = Date.now() + 10000; !kept.every((b) => b.length > 0); kept = await keptReplays(page, replays)) {
    assert.ok(Date.now() < end, 'the replays are written to IndexedDB within 10 s of the result');
    await page.waitForTimeout(100);
  }

  await press(page, 'RetryButton');
  s = await until(page, (x) => !x.objects.GameoverGroup.active && x.objects.StartButton.active, 'the retry', 20);
  assert.equal(s.objects.Title.active, false, 'a retry skips the title');

  await page.reload();
  await page.evaluate(() => window.zokiReady.then(() => true));
  s = await state(page);
  assert.equal(s.GameManager.HighScore_Normal, best, 'the high score is read back after a reload');
  assert.deepEqual(await page.evaluate((names) => names.map((n) => {
    try {
      return Array.from(window.zoki.module.FS.readFile('/zoki-data/replays/' + n));
    } catch (e) {
      return [];
    }
  }), replays), kept, 'the game reads the same replays back after a reload');
  assert.deepEqual(page.errors, [], 'no console errors');
  await page.context().close();
});

test('touch on a phone held sideways: a tap leaves the title, START and the on-screen arrows move the figure', async () => {
  const page = await open(env, {context: {viewport: {width: 844, height: 390}, isMobile: true, hasTouch: true, deviceScaleFactor: 3}});
  const size = await page.evaluate(() => [document.getElementById('zoki-canvas').width, document.getElementById('zoki-canvas').height]);
  assert.deepEqual(size, [844 * 3, 390 * 3], 'the canvas draws at the device pixel ratio');
  await page.touchscreen.tap(422, 300);
  await until(page, (x) => x.GameManager.TitleCallFlag === 1 && x.objects.StartButton.active, 'the start screen');
  let s = await pressUntil(page, 'StartButton', (x) => x.GameManager.NowBeatFlag >= 1, 'the run starting', {touch: true});
  const from = zokiCell(s);
  // The hand layout of a fresh store puts the arrows on the right.
  await press(page, 'UpButton_R', {touch: true});
  s = await until(page, (x) => zokiCell(x) !== from, 'the up arrow to move the figure', 5);
  assert.equal(zokiCell(s), from - 8);
  await press(page, 'LeftButton_R', {touch: true});
  s = await until(page, (x) => zokiCell(x) === from - 7, 'the left arrow to move it (cells count up to the left)', 5);
  assert.deepEqual(page.errors, [], 'no console errors');
  await page.context().close();
});

test('two fingers landing together are two presses', async () => {
  const page = await open(env, {context: {viewport: {width: 844, height: 390}, isMobile: true, hasTouch: true}});
  await page.touchscreen.tap(422, 300);
  await until(page, (x) => x.GameManager.TitleCallFlag === 1 && x.objects.StartButton.active, 'the start screen');
  let s = await pressUntil(page, 'StartButton', (x) => x.GameManager.NowBeatFlag >= 1, 'the run starting', {touch: true});
  const from = zokiCell(s);
  const up = await page.evaluate(() => window.zoki.pointOf('UpButton_R'));
  const left = await page.evaluate(() => window.zoki.pointOf('LeftButton_R'));
  // One touchstart with both fingers, then both lifted.
  const cdp = await page.context().newCDPSession(page);
  const points = [{x: up.x, y: up.y, id: 1}, {x: left.x, y: left.y, id: 2}];
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: points});
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  s = await until(page, (x) => zokiCell(x) === from - 7, 'both moves (up, then left)', 5);
  await page.context().close();
});

test('two presses of a key within one frame are two moves', async () => {
  const page = await open(env);
  await page.mouse.click(640, 500);
  await until(page, (x) => x.GameManager.TitleCallFlag === 1 && x.objects.StartButton.active, 'the start screen');
  let s = await pressUntil(page, 'StartButton', (x) => x.GameManager.NowBeatFlag >= 1, 'the run starting');
  const from = zokiCell(s);
  // Both presses from one task of the page: no frame can come between them.
  await page.evaluate(() => {
    for (let i = 0; i < 2; i++) {
      for (const type of ['keydown', 'keyup']) window.dispatchEvent(new KeyboardEvent(type, {key: 'ArrowUp', bubbles: true}));
    }
  });
  s = await until(page, (x) => zokiCell(x) === from - 16, 'two rows up', 5);
  assert.deepEqual(page.errors, [], 'no console errors');
  await page.context().close();
});
