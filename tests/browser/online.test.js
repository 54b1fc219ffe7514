// The online side in a real browser, against the zoki-server that serves the page (its backend
// and image host): settings → account, sign up, log in, log out, with keys and with a phone's
// keyboard; after a run, the ranking and the score post with the canvas's picture, the compose
// page in a new tab. The page's settings.txt gives the client id the server takes.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {start, open, state, until, press, pressUntil} = require('./harness.js');

const clientId = 'page-test-client';
let env;
before(async () => {
  env = await start({
    serverEnv: {ZOKI_SERVER_IMAGE_CLIENT_IDS: clientId},
    // The compose page is the test server's too, so the new tab goes nowhere outside.
    settings: (url) => `share.client_id = ${clientId}\nshare.hashtags = zoki,web\n` +
      `share.intent_url = ${url.replace(/\/$/, '')}\nads.enabled = false\n`,
  });
});
after(async () => { if (env) await env.close(); });

// What the page may log besides nothing: the server's refusal of a wrong password, as fetch
// reports any answer of status 4xx.
const refusals = (errors) => errors.filter((e) => !/401 \(Unauthorized\)|^HTTP 401 .*\/v1\/sessions$/.test(e));

const entry = (page) => page.evaluate(() => {
  const input = document.getElementById('zoki-text');
  return {focused: document.activeElement === input, value: input.value, type: input.type};
});

// From the title: its settings button, the account button in the panel.
async function toAccount(page, {touch = false} = {}) {
  await pressUntil(page, 'SettingButton', (x) => x.objects.SettingPanel.active, 'the settings', {touch});
  return pressUntil(page, 'AccountButton', (x) => x.scene === 'Loginsignin', 'the account screen', {touch});
}

test('an account with keys and the mouse: sign up, a wrong password, log in, log out', async () => {
  const page = await open(env);
  await toAccount(page);
  // The user-name field has the focus, and so has the page's text entry.
  await until(page, (x) => x.objects.UserName.focused, 'the user-name field focused');
  await page.waitForFunction(() => document.activeElement === document.getElementById('zoki-text'));
  await page.keyboard.type('zoki_fan');
  let s = await until(page, (x) => x.objects.UserName.text === 'zoki_fan', 'the typed name');
  await page.keyboard.press('Tab');
  await until(page, (x) => x.objects.PassWord.focused, 'the password field focused');
  await page.keyboard.type('dance all night');
  s = await until(page, (x) => x.objects.PassWord.text === '•'.repeat(15), 'the password as dots');
  assert.deepEqual(await entry(page), {focused: true, value: ' ', type: 'password'},
    'the text entry holds none of the password, and the keyboard treats it as one');

  await press(page, 'SigninButton');
  s = await until(page, (x) => x.user === 'zoki_fan' && x.objects.CurrentUser_Text.text === 'CurrentUser:zoki_fan',
    'the sign-up, and the label saying who is logged in');
  assert.equal(s.objects.Debug_Text.text, '新規登録に成功');

  await press(page, 'PassWord');
  await until(page, (x) => x.objects.PassWord.focused, 'the password field focused by a click');
  await page.keyboard.type('!');
  await page.keyboard.press('Enter');
  s = await until(page, (x) => x.objects.Debug_Text.text.startsWith('ログインに失敗'), 'the refused log-in');
  assert.equal(s.objects.Debug_Text.text, 'ログインに失敗: The user name or the password is wrong.');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Enter');
  await until(page, (x) => x.scene === 'LogOut' && x.objects.CurrentUser_Text.text === 'CurrentUser:zoki_fan',
    'the log-in: the log-out screen, saying who is logged in');
  assert.equal((await entry(page)).focused, false, 'no field, no text entry');

  await pressUntil(page, 'LogoutButton', (x) => x.scene === 'Loginsignin' && x.user === null, 'the log-out');
  await pressUntil(page, 'BackButton', (x) => x.scene === 'Game', 'the way back');
  assert.deepEqual(refusals(page.errors), [], 'no console errors');
  await page.context().close();
});

test('a phone held upright signs up with its keyboard: taps on the fields, an input method, its delete key', async () => {
  const page = await open(env, {context: {viewport: {width: 390, height: 844}, isMobile: true, hasTouch: true, deviceScaleFactor: 3}});
  await toAccount(page, {touch: true});
  await until(page, (x) => x.objects.UserName.focused, 'the user-name field focused');
  await press(page, 'UserName', {touch: true});
  await page.waitForFunction(() => document.activeElement === document.getElementById('zoki-text'));
  // Committed by an input method: no key events, only the text entry's own.
  await page.keyboard.insertText('日本');
  await until(page, (x) => x.objects.UserName.text === '日本', 'the composed text');
  // A phone's delete key sends no key: the text entry sees its blank go.
  const phoneDelete = () => page.evaluate(() => {
    const input = document.getElementById('zoki-text');
    input.value = '';
    input.dispatchEvent(new InputEvent('input', {inputType: 'deleteContentBackward'}));
  });
  await phoneDelete();
  await phoneDelete();
  await until(page, (x) => x.objects.UserName.text === '', 'both characters deleted');
  await page.keyboard.insertText('phone_fa');
  await until(page, (x) => x.objects.UserName.text === 'phone_fa', 'the typed text');
  // A letter typed and deleted between two frames: the delete takes that letter.
  const before = await page.evaluate(() => {
    const input = document.getElementById('zoki-text');
    input.value = ' x';
    input.dispatchEvent(new InputEvent('input', {inputType: 'insertText', data: 'x'}));
    input.value = '';
    input.dispatchEvent(new InputEvent('input', {inputType: 'deleteContentBackward'}));
    return window.zoki.state().frame;  // the frame before both reach the game
  });
  const later = await until(page, (x) => x.frame >= before + 3, 'three frames');
  assert.equal(later.objects.UserName.text, 'phone_fa', 'the typed letter is the one deleted');
  await page.keyboard.insertText('n');

  await press(page, 'PassWord', {touch: true});
  await until(page, (x) => x.objects.PassWord.focused, 'the password field focused by a tap');
  await page.keyboard.insertText('dance all night');
  await until(page, (x) => x.objects.PassWord.text.length === 15, 'the password');
  assert.equal((await entry(page)).value, ' ', 'the password left the text entry at once');
  await press(page, 'SigninButton', {touch: true});
  const s = await until(page, (x) => x.user === 'phone_fan', 'the sign-up');
  assert.equal(s.objects.Debug_Text.text, '新規登録に成功');
  assert.deepEqual(refusals(page.errors), [], 'no console errors');
  await page.context().close();
});

test('after a run: the ranking shows the high score in its place, the share button posts the canvas and opens the compose page, and the run can be watched', async () => {
  const page = await open(env);
  await page.mouse.click(640, 500);
  await until(page, (x) => x.GameManager.TitleCallFlag === 1 && x.objects.StartButton.active, 'the start screen');
  await pressUntil(page, 'StartButton', (x) => x.GameManager.NowBeatFlag >= 1, 'the run starting');
  // Standing still, a walker comes; with adverts off the result follows at once.
  let s = await until(page, (x) => x.objects.GameoverGroup.active && x.objects.RankingButton.active, 'the result', 60);
  const best = s.prefs.HighScore_Normal;
  assert.ok(best > 0, `a high score (${best})`);

  await press(page, 'RankingButton');
  s = await until(page, (x) => x.objects.RankingStatus && !x.objects.RankingStatus.active &&
    x.objects.RankingMine.active, 'the ranking', 20);
  assert.equal(s.objects.RankingTitle.text, 'NORMAL');
  // This device's player, alone on a fresh board: first, with the run's score.
  assert.equal(s.objects['RankingRank[0]'].text, '1');
  assert.equal(s.objects['RankingScore[0]'].text, String(best));
  await pressUntil(page, 'RankingCloseButton', (x) => !x.objects.RankingTitle || !x.objects.RankingTitle.active, 'the ranking closed');

  const size = await page.evaluate(() => [document.getElementById('zoki-canvas').width, document.getElementById('zoki-canvas').height]);
  const popup = page.context().waitForEvent('page', {timeout: 20000});
  await press(page, 'TweetButton');
  const tab = await popup;
  await tab.waitForURL(/\/intent\/tweet\?/, {timeout: 20000});
  const opened = new URL(tab.url());
  assert.equal(opened.origin + '/', env.url, 'the compose page of share.intent_url');
  const text = opened.searchParams.get('text');
  const link = text.split(' ').pop();
  assert.match(link, new RegExp(`^${env.url}i/[A-Za-z0-9_-]+$`), `the picture's page ends the text (${text})`);
  assert.equal(opened.searchParams.get('hashtags'), 'zoki,web');
  assert.equal(await tab.evaluate(() => window.opener), null, 'the new tab cannot reach back into the game');

  // The stored picture is the canvas: a JPEG of its size.
  const jpeg = Buffer.from(await (await fetch(link + '.jpg')).arrayBuffer());
  assert.deepEqual([jpeg[0], jpeg[1]], [0xff, 0xd8], 'a JPEG file');
  let at = 2;
  while (at < jpeg.length && !(jpeg[at] === 0xff && jpeg[at + 1] >= 0xc0 && jpeg[at + 1] <= 0xc2)) at += 2 + jpeg.readUInt16BE(at + 2);
  assert.deepEqual([jpeg.readUInt16BE(at + 7), jpeg.readUInt16BE(at + 5)], size, 'the picture is the canvas, at its size');

  // The board's top run, watched: the server took the score with the run's replay from the
  // page's storage; it plays again to its result, and then the game is back at its title. (The
  // game's tab comes to the front again first: a tab behind another gets few frames.)
  await tab.close();
  await page.bringToFront();
  await press(page, 'RankingButton');
  await until(page, (x) => x.objects['RankingWatch[0]'] && x.objects['RankingWatch[0]'].active, 'the watch button', 20);
  await press(page, 'RankingWatch[0]');
  await until(page, (x) => x.GameManager.NowBeatFlag >= 1 && !x.objects.GameoverGroup.active, 'the run played again', 20);
  s = await until(page, (x) => x.objects.GameoverGroup.active, 'its result', 60);
  assert.equal(s.GameManager.Score + 1, best, 'the watched run ends where the run did');
  s = await until(page, (x) => x.objects.Title && x.objects.Title.active, 'the title again', 20);
  assert.equal(s.prefs.HighScore_Normal, best, 'the player\'s progress is untouched');
  assert.deepEqual(refusals(page.errors), [], 'no console errors');
  await page.context().close();
});
