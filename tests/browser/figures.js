#!/usr/bin/env node
// The browser build's figures, printed and not judged: navigation to first frame on loopback,
// the page's transfer size (compressed as the server sends it, with the sound bank), the frame's
// work in the browser during a run with five walkers (the bot plays), and the sound's latency.
//   node tests/browser/figures.js     (after scripts/web.sh --build-only)
'use strict';
const {start, open, until} = require('./harness.js');

(async () => {
  const env = await start();
  try {
    const page = await open(env, {query: '?autoplay=5'});
    const load = await page.evaluate(() => {
      const nav = performance.getEntriesByType('navigation')[0];
      const bytes = [nav, ...performance.getEntriesByType('resource')].reduce((n, e) => n + (e.transferSize || 0), 0);
      return {firstFrameMs: window.zoki.figures().firstFrameMs, bytes};
    });
    await page.keyboard.press('Shift');  // a gesture: the sound starts
    await until(page, (s) => s.walkers.filter((w) => w.active !== false).length >= 5, 'five walkers', 120);
    const work = [];
    for (let i = 0; i < 240; i++) {
      work.push(await page.evaluate(() => window.zoki.figures().frameWorkMs));
      await page.waitForTimeout(16);
    }
    work.sort((a, b) => a - b);
    const f = await page.evaluate(() => window.zoki.figures());
    console.log(`navigation to first frame: ${load.firstFrameMs.toFixed(0)} ms (goal 1000)`);
    console.log(`page transfer, compressed: ${(load.bytes / 1e6).toFixed(2)} MB with the sound bank (goal 3)`);
    console.log(`frame work, five walkers: median ${work[work.length >> 1].toFixed(2)} ms, 95th ${work[Math.floor(work.length * 0.95)].toFixed(2)} ms (goal 2; timer steps of 0.1 ms)`);
    console.log(`sound: ${f.statedLatencyMs.toFixed(0)} ms from a cue's frame to its sound as set, ${f.cueLatencyMs.toFixed(0)} ms measured for the last cue`);
    await page.context().close();
  } finally {
    await env.close();
  }
})();
