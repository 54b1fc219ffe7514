// Pictures of the page on a phone (touch emulated), sideways and upright, each compared with a
// reference picture checked in beside this file. The title and the start screen move a little
// (blinking labels, the rhythm), so the comparison allows a small share of changed pixels.
// ZOKI_UPDATE_REFERENCES=1 writes new references instead (look at them before committing).
// Then the same screens as the desktop draws them: a tour of the game shot by the page's headless
// driver and by the desktop program's, frame for frame, at both shapes.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const os = require('node:os');
const {nativeZoki, start, open, until} = require('./harness.js');

const refDir = path.join(__dirname, 'reference');
const update = process.env.ZOKI_UPDATE_REFERENCES === '1';
// A pixel counts as changed when a channel moved by more than this; the share of changed pixels
// allowed per picture.
const kChannel = 48;
const kShare = 0.03;

let env;
before(async () => { env = await start(); });
after(async () => { if (env) await env.close(); });

// The share of pixels that differ between two PNGs of the same size, worked out in the page.
async function changedShare(page, a, b) {
  return page.evaluate(async ([a, b, limit]) => {
    const load = async (bytes) => createImageBitmap(new Blob([new Uint8Array(bytes)], {type: 'image/png'}));
    const [x, y] = await Promise.all([load(a), load(b)]);
    if (x.width !== y.width || x.height !== y.height) return 1;
    const pixels = (img) => {
      const c = new OffscreenCanvas(img.width, img.height);
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, img.width, img.height).data;
    };
    const p = pixels(x);
    const q = pixels(y);
    let changed = 0;
    for (let i = 0; i < p.length; i += 4) {
      if (Math.abs(p[i] - q[i]) > limit || Math.abs(p[i + 1] - q[i + 1]) > limit || Math.abs(p[i + 2] - q[i + 2]) > limit) changed++;
    }
    return changed / (p.length / 4);
  }, [Array.from(a), Array.from(b), kChannel]);
}

async function check(page, name) {
  const shot = await page.screenshot();
  const file = path.join(refDir, name + '.png');
  if (update || !fs.existsSync(file)) {
    if (!update) throw new Error(`no reference ${file}; run with ZOKI_UPDATE_REFERENCES=1 and look at it`);
    fs.writeFileSync(file, shot);
    return;
  }
  const share = await changedShare(page, shot, fs.readFileSync(file));
  if (share > kShare) fs.writeFileSync(path.join(require('node:os').tmpdir(), name + '.got.png'), shot);
  assert.ok(share <= kShare, `${name}: ${(share * 100).toFixed(2)} % of the pixels differ from the reference`);
}

for (const [name, width, height] of [['landscape-844x390', 844, 390], ['portrait-390x844', 390, 844]]) {
  test(`a phone ${name.split('-')[0]}: the title and the start screen look as they should`, async () => {
    const page = await open(env, {context: {viewport: {width, height}, isMobile: true, hasTouch: true}});
    await page.waitForTimeout(1000);
    await check(page, `${name}-title`);
    await page.touchscreen.tap(width / 2, height / 2);
    await until(page, (x) => x.GameManager.TitleCallFlag === 1 && x.objects.StartButton.active, 'the start screen');
    await page.waitForTimeout(2500);  // the wipe
    await check(page, `${name}-start`);
    assert.deepEqual(page.errors, [], 'no console errors');
    await page.context().close();
  });
}

// A fresh player from the title through the panels, the start screen, a run with a move, its
// result and a run on both hands. Seed 4: the game over shows the result at once.
const tour = ['title', 'settings', 'credits', 'start', 'ask', 'run', 'result', 'both-hands'];
const tourScript = (dir) => `frame 0.0166667 30
shot ${dir}title.png
click SettingButton
frame 0.0166667 1
shot ${dir}settings.png
click SettingCloseButton
frame 0.0166667 1
click CreditButton
frame 0.0166667 1
shot ${dir}credits.png
click CreditCloseButton
frame 0.0166667 1
call TitleClick
frame 0.0166667 120
click AdMenuButton
frame 0.0166667 1
shot ${dir}start.png
click EasyImage
frame 0.0166667 1
shot ${dir}ask.png
click AskNoButton
frame 0.0166667 1
call StartFunction
frame 0.0166667 150
key up
frame 0.0166667 6
shot ${dir}run.png
frame 0.0166667 2400
shot ${dir}result.png
call RetryButton
frame 0.0166667 2
click BothHandImage
frame 0.0166667 1
call StartFunction
frame 0.0166667 100
shot ${dir}both-hands.png
`;

test('every screen of a tour, shot by the page, is the desktop\'s shot of it, sideways and upright', async () => {
  const page = await open(env, {query: '?nogame'});
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zoki-shots-'));
  try {
    for (const size of ['844x390', '390x844']) {
      execFileSync(nativeZoki, ['--headless', '--screen', size, '--seed', '4', '--script', '-', '--data-dir', path.join(dir, 'data-' + size)],
        {input: tourScript(path.join(dir, size + '-')), stdio: ['pipe', 'ignore', 'ignore']});
      const shots = await page.evaluate(async ([script, size]) => {
        window.zoki.module.zokiShots = {};
        await window.zokiHeadless(script, {seed: 4, screen: size});
        return window.zoki.module.zokiShots;
      }, [tourScript('page/'), size]);
      for (const name of tour) {
        const url = shots['page/' + name + '.png'];
        assert.ok(url, `the page shot ${name} at ${size}`);
        const share = await changedShare(page, Buffer.from(url.split(',')[1], 'base64'), fs.readFileSync(path.join(dir, `${size}-${name}.png`)));
        // The two draw the same parts from the same pictures; what differs is the last bit of a
        // blend here and there.
        assert.ok(share <= 0.01, `${name} at ${size}: ${(share * 100).toFixed(2)} % of the pixels differ from the desktop's`);
      }
    }
    assert.deepEqual(page.errors, [], 'no console errors');
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
    await page.context().close();
  }
});
