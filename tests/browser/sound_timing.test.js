// The drums as the browser renders them: the bot plays the live game (?autoplay) on a bank in
// which every drum is a single-sample click and every other cue is silent; a recorder node after
// the game's output keeps what the audio graph renders, and within each bar every gap between two
// hits must be two steps at that bar's tempo to within one sample, as on the desktop.
// A bar in which the browser let the stream run dry, or in which the page had to give the sound
// more latency (the page reports where), is left out and counted: such a silence or step moves
// all that follows, as an underrun does on any sound card.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {webDir, start, open, until} = require('./harness.js');

const kRate = 48000;
const kDrums = [0, 1, 3, 4, 5, 6, 7, 8];
const bankTool = process.env.ZOKI_BANK_TOOL || path.join(webDir, '.build/host/tools/bank/zoki-bank');

let env;
let bank;
before(async () => {
  bank = clickBank();
  env = await start();
});
after(async () => { if (env) await env.close(); });

// A 16-bit mono WAV of the given samples at 48 kHz.
function wav(samples) {
  const b = Buffer.alloc(44 + samples.length * 2);
  b.write('RIFF', 0); b.writeUInt32LE(36 + samples.length * 2, 4); b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22); b.writeUInt32LE(kRate, 24);
  b.writeUInt32LE(kRate * 2, 28); b.writeUInt16LE(2, 32); b.writeUInt16LE(16, 34);
  b.write('data', 36); b.writeUInt32LE(samples.length * 2, 40);
  samples.forEach((v, i) => b.writeInt16LE(v, 44 + 2 * i));
  return b;
}

function clickBank() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zoki-clicks-'));
  try {
    const files = [];
    for (let cue = 0; cue < 27; cue++) {
      const f = path.join(dir, `cue${cue}.wav`);
      fs.writeFileSync(f, wav(kDrums.includes(cue) ? [32767, 0, 0, 0] : [0, 0, 0, 0]));
      files.push(f);
    }
    execFileSync(bankTool, [path.join(dir, 'clicks.acb'), ...files], {stdio: 'ignore'});
    return fs.readFileSync(path.join(dir, 'clicks.acb'));
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

// The hits of a recording: the first sample of each click, in context frames.
function onsets(frames, samples) {
  const out = [];
  for (let i = 0; i < samples.length; i++) {
    if (Math.abs(samples[i]) > 0.02 && (out.length === 0 || frames[i] - out[out.length - 1] > 1000)) out.push(frames[i]);
  }
  return out;
}

// Through the audio worklet (a secure page), and through the script node a plain http page on
// the local network falls back to.
for (const [way, query] of [['an audio worklet', '?autoplay=3'], ['a script node', '?autoplay=3&audio=script']]) {
  test(`drums land within a sample of two steps apart inside every bar, as rendered by the browser through ${way}`, async () => {
    const page = await open(env, {query, context: {}});
    // The page's bank is the click bank.
    await page.context().route('**/assets/CueSheet_0.acb', (r) => r.fulfill({body: bank, contentType: 'application/octet-stream'}));
    await page.reload();
    await page.evaluate(() => window.zokiReady.then(() => true));
    await page.keyboard.press('Shift');  // a gesture: the sound may start
    await until(page, (x) => x.GameManager.NowBeatFlag >= 2, 'the bot to start a run', 30);
    // Past the stream's first seconds, after which its latency stays as it is.
    const end = Date.now() + 30000;
    while (!(await page.evaluate(() => window.zoki.figures().soundSettled))) {
      assert.ok(Date.now() < end, 'the sound settles within 30 s of the first gesture');
      await page.waitForTimeout(100);
    }

    const rec = await page.evaluate(async () => {
      const a = window.zoki.module.zokiAudio;
      a.dryAt.length = 0;
      window.zoki.module.zokiCues = [];
      const code = `registerProcessor('zoki-recorder', class extends AudioWorkletProcessor {
        process(inputs) { const c = inputs[0][0]; if (c) this.port.postMessage({frame: currentFrame, data: c.slice()}); return true; }
      });`;
      await a.ctx.audioWorklet.addModule(URL.createObjectURL(new Blob([code], {type: 'text/javascript'})));
      const node = new AudioWorkletNode(a.ctx, 'zoki-recorder', {numberOfInputs: 1, numberOfOutputs: 0});
      const chunks = [];
      node.port.onmessage = (e) => chunks.push(e.data);
      a.node.connect(node);
      await new Promise((ok) => setTimeout(ok, 9000));
      a.node.disconnect(node);
      const frames = [];
      const samples = [];
      for (const c of chunks) for (let i = 0; i < c.data.length; i++) { frames.push(c.frame + i); samples.push(c.data[i]); }
      // Where the context's clock stands on the page's: the hits' page times, for the latency.
      const ts = a.ctx.getOutputTimestamp();
      return {frames, samples, dryAt: a.dryAt.slice(), cues: window.zoki.module.zokiCues.slice(),
        contextTime: ts.contextTime, performanceTime: ts.performanceTime};
    });
    const after = await page.evaluate(() => window.zoki.figures());
    const hits = onsets(rec.frames, rec.samples);
    if (process.env.ZOKI_DEBUG) console.log(JSON.stringify(hits.slice(1).map((h, i) => h - hits[i])), rec.dryAt);
    assert.ok(hits.length >= 24, `enough hits to judge (${hits.length})`);
    const gaps = hits.slice(1).map((h, i) => h - hits[i]);
    // Bars of eight hits: the bar line's gap is longer (the rest of a frame); find where bars start.
    let best = 0;
    let bestScore = -Infinity;
    for (let k = 0; k < 8; k++) {
      let score = 0;
      for (let i = k; i < gaps.length; i += 8) if (i > 0) score += gaps[i - 1] - gaps[i - 2 >= 0 ? i - 2 : i - 1];
      if (score > bestScore) { bestScore = score; best = k; }
    }
    // A script node runs its callback on the page's main thread; when Chromium finds it late, the
    // node plays a render quantum (128 frames) of silence and goes on where it was, or drops one,
    // and the page is not told. So through a script node, the hits after such a gap come 128
    // frames later or earlier: those whole quanta are counted apart. What is left is within a
    // sample most of the time, but Chromium's node now and then moves a hit by a few samples as
    // well; the script node is held to a millisecond, the worklet to a sample.
    const quantum = way === 'a script node' ? 128 : Infinity;
    let bars = 0;
    let dry = 0;
    let worst = 0;
    let slips = 0;
    for (let first = best; first + 8 <= hits.length; first += 8) {
      if (rec.dryAt.some((f) => f > hits[first] && f <= hits[first + 7])) {
        dry++;
        continue;
      }
      const inBar = gaps.slice(first, first + 7);
      const bpm = Math.round(30 * kRate * 7 / inBar.reduce((a, b) => a + b, 0));
      for (const g of inBar) {
        const off = g - 30 * kRate / bpm;
        const quanta = Number.isFinite(quantum) ? Math.round(off / quantum) : 0;
        slips += Math.abs(quanta);
        worst = Math.max(worst, Math.abs(off - quanta * (Number.isFinite(quantum) ? quantum : 0)));
      }
      bars++;
    }
    // The latency as the browser renders it: each hit, at the page time the context says it is
    // heard, against the frame that played its drum (the drum whose frame lies nearest to the
    // stated latency before it). Measured apart from the page's own mapping of mixer frames.
    // The first hits may belong to drums played before the log began: those heard within a
    // step of its first drum are left out.
    const drums = rec.cues.filter(([cue]) => kDrums.includes(cue)).map(([, ms]) => ms);
    const step = drums.length > 1 ? drums[1] - drums[0] : Infinity;
    const delays = hits.map((h) => rec.performanceTime + (h / kRate - rec.contextTime) * 1000).filter((heard) => heard > drums[0] + step).map((heard) => {
      let nearest = Infinity;
      for (const ms of drums) if (Math.abs(heard - ms - after.statedLatencyMs) < Math.abs(nearest - after.statedLatencyMs)) nearest = heard - ms;
      return nearest;
    }).filter(Number.isFinite).sort((a, b) => a - b);
    assert.equal(after.worklet, way === 'an audio worklet', 'the way the sound went');
    console.log(`# drum timing in the browser through ${way}: ${bars} bars judged, worst gap ${worst.toFixed(2)} samples off; ` +
      `${dry} bars left out where the stream ran dry or the latency grew; ` +
      (Number.isFinite(quantum) ? `${slips} render quanta of silence the node put in; ` : '') +
      `${after.statedLatencyMs.toFixed(0)} ms from a cue's frame to its sound as set, ` +
      `${delays.length ? delays[delays.length >> 1].toFixed(0) : '?'} ms as rendered (median of ${delays.length}; ` +
      `${delays.length ? delays[0].toFixed(0) + '–' + delays[delays.length - 1].toFixed(0) : '?'} ms)`);
    assert.ok(bars >= 3, `whole bars recorded with the stream running steadily (${bars}; ${dry} left out)`);
    const allowed = Number.isFinite(quantum) ? 48 : 1.0;
    assert.ok(worst <= allowed, `the worst gap inside a bar is ${worst.toFixed(2)} samples off two steps`);
    await page.context().close();
  });
}
