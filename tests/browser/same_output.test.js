// The same game in both builds: every scenario script of the repository and some seeded runs,
// played by the desktop program's headless driver and by the page's, print the same output to
// the byte; so do seeded autoplay runs, and the online side (online.zs) played against a fresh
// zoki-server each: the page's own, and one the desktop program is pointed at.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {repo, nativeZoki, startServer, start, open} = require('./harness.js');

let env;
let page;
before(async () => {
  if (!fs.existsSync(nativeZoki)) throw new Error(`no desktop program at ${nativeZoki} (build it, or set ZOKI_NATIVE)`);
  env = await start();
  page = await open(env, {query: '?nogame'});
});
after(async () => { if (env) await env.close(); });

// Runs the desktop program on a fresh store; its standard output.
function native(args, input) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'zoki-native-'));
  try {
    const env = {...process.env};
    for (const k of Object.keys(env)) if (k.startsWith('ZOKI_')) delete env[k];  // no setting overrides
    return execFileSync(nativeZoki, [...args, '--data-dir', data], {input, env, encoding: 'utf8',
      stdio: ['pipe', 'pipe', 'ignore'], maxBuffer: 1 << 28});
  } catch (e) {
    return e.stdout;  // a failing expect still prints; the status is compared through the output
  } finally {
    fs.rmSync(data, {recursive: true, force: true});
  }
}

// A seeded run: leave the title, start, then frames of uneven lengths with a move now and then
// and the whole state printed every so often, through the game over and the result.
function seededRun(seed) {
  const lines = [`# seeded run ${seed}`, 'frame 0.0166667 30', 'call TitleClick', 'frame 0.0166667 130', 'call StartFunction'];
  const keys = ['up', 'left', 'down', 'right'];
  let x = seed;
  for (let i = 0; i < 40; i++) {
    x = (x * 1103515245 + 12345) % 2147483648;
    lines.push(`frame ${(0.012 + (x % 1000) / 100000).toFixed(7)} ${5 + (x % 17)}`);
    if (x % 3 === 0) lines.push(`key ${keys[x % 4]}`);
    if (i % 8 === 7) lines.push('print');
  }
  lines.push('frame 0.0166667 240', 'print');
  return lines.join('\n') + '\n';
}

// accounts.zs plays against the desktop's embedded backend (its answers come at the next frame,
// unwaited), which the page has not: online.zs plays the same screens against a server instead.
const scenarios = fs.readdirSync(path.join(repo, 'tests/scenarios'))
  .filter((f) => f.endsWith('.zs') && f !== 'accounts.zs').sort();
const cases = [
  {name: 'online.zs', script: fs.readFileSync(path.join(__dirname, 'online.zs'), 'utf8'), seed: 1, online: true, states: 4},
  ...scenarios.map((f) => ({name: f, script: fs.readFileSync(path.join(repo, 'tests/scenarios', f), 'utf8'), seed: 1})),
  ...[3, 7, 11].map((seed) => ({name: `seeded run ${seed}`, script: seededRun(seed), seed, states: 6})),
];

test('scenario scripts and seeded runs print the same in the page as on the desktop', async () => {
  for (const c of cases) {
    const screen = '1280x720';
    const args = ['--headless', '--script', '-', '--seed', String(c.seed), '--screen', screen];
    let want;
    if (c.online) {
      const server = await startServer();
      try {
        want = native([...args, '--backend', `http://127.0.0.1:${server.port}`], c.script);
      } finally {
        await server.close();
      }
    } else {
      want = native(args, c.script);
    }
    const got = await page.evaluate(([s, seed, screen]) => window.zokiHeadless(s, {seed, screen}), [c.script, c.seed, screen]);
    assert.ok(want.split('\n').length > 3, `${c.name}: the desktop printed too little to compare`);
    if (c.states) assert.equal(want.match(/^state /gm).length, c.states, `${c.name}: every print came out`);
    assert.equal(got, want, `${c.name}: the page's output differs from the desktop's`);
  }
});

test('seeded autoplay runs end the same in the page as on the desktop', async () => {
  for (const o of [{seed: 3, runs: 1, difficulty: 2, bpm: 180}, {seed: 8, runs: 2, difficulty: 0, bpm: 120}]) {
    const want = native(['--headless', '--autoplay', '--seed', String(o.seed), '--runs', String(o.runs),
      '--difficulty', String(o.difficulty), '--bpm', String(o.bpm)], '');
    const got = await page.evaluate((opts) => window.zokiAutoplay(opts), o);
    assert.match(want, /^run 1 /, 'the desktop finished a run');
    assert.equal(got, want, `autoplay ${JSON.stringify(o)}`);
  }
});
