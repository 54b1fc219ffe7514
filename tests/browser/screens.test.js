// Pictures of the page on a phone (touch emulated), sideways and upright, each compared with a
// reference picture checked in beside this file. The title and the start screen move a little
// (blinking labels, the rhythm), so the comparison allows a small share of changed pixels.
// ZOKI_UPDATE_REFERENCES=1 writes new references instead (look at them before committing).
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {start, open, until} = require('./harness.js');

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
