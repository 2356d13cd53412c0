// web/measure.mjs - the page's figures in one run: its download (raw, gzipped, brotli, as served), the
// time to its first frame on a cold visit (a fresh profile) and on a warm one (the service worker's
// copy), and the frame time while the third crowd level (build index 5) is played by touch with
// its winning script. A measurement, not a test: these machines are shared, so it reports medians.
//   web/build.sh && node web/measure.mjs
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import {
  launchBrowser, openGame, outDir, phone, playScriptByTouch, release, rootDir, runFrames, sceneIndex, servePage,
  waitForGame, waitForSavedProgress, webDir,
} from './tests/page_helpers.mjs';

const visits = Number(process.env.VISITS || 3);
const level = Number(process.env.LEVEL_INDEX || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The download: every file of the served folder as serve.py sends it to a browser (web/size).
console.log('download:');
console.log(execFileSync('python3', [join(webDir, 'size'), outDir], { encoding: 'utf8' }).replace(/^/gm, '  ').trimEnd());

const server = await servePage();
const browser = await launchBrowser();
const firstFrame = (page) => page.waitForFunction(() => Module.runnerFirstFrameAt, null, { timeout: 180_000 }).then((h) => h.jsonValue());
try {
  // Cold: a fresh profile each time, nothing cached. Warm: reloads once the worker keeps the page.
  const cold = [];
  const warm = [];
  for (let i = 0; i < visits; ++i) {
    const context = await browser.newContext(phone);
    const page = await openGame(context, server.url);
    cold.push(await firstFrame(page));
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 120_000 });
    await page.reload();
    await waitForGame(page);
    warm.push(await firstFrame(page));
    await context.close();
  }
  console.log(`time to first frame (from the start of navigation, median of ${visits}): ` +
    `cold ${median(cold).toFixed(0)} ms [${cold.map((t) => t.toFixed(0)).join(', ')}], ` +
    `warm ${median(warm).toFixed(0)} ms [${warm.map((t) => t.toFixed(0)).join(', ')}]`);

  // Play: the level stored as the one to play, as the level tests do, then the page again on it.
  const context = await browser.newContext(phone);
  const page = await openGame(context, server.url, '?seed=1&hold=0');
  await runFrames(page, 5);
  await page.evaluate((n) => {
    for (const [k, v] of [['start', 1], ['CURRENTLEVEL', n], ['NEXTLEVEL', n + 1], ['SCENEX', n]])
      Module.ccall('runner_web_set_stored_int', 'number', ['string', 'number'], [k, v]);
  }, level);
  await waitForSavedProgress(page);
  await page.reload();
  await waitForGame(page);
  await runFrames(page, 30);   // the loader's frames
  if ((await sceneIndex(page)) !== level) throw new Error(`the page opened scene ${await sceneIndex(page)}, not ${level}`);
  await page.evaluate(() => Module._runner_web_frame_stats_reset());
  const script = JSON.parse(readFileSync(join(rootDir, `tests/levels/level0${level}.win.json`), 'utf8'));
  const stats = [];
  const sample = async () => stats.push(await page.evaluate(() => [0, 1, 2, 3].map((i) => Module._runner_web_frame_stats(i))));
  const finger = await playScriptByTouch(page, script, sample);
  await sample();
  await finger.release();
  await release(page);
  console.log(`clock: ${(await page.evaluate(() => crossOriginIsolated)) ? 'microseconds (cross-origin isolated)' : '0.1 ms steps'}`);
  console.log(`frame time, level index ${level} played by touch (${phone.viewport.width}x${phone.viewport.height} CSS px at ${phone.deviceScaleFactor}x, SwiftShader):`);
  for (const [name, s] of [['first half', stats[0]], ['last 600 frames', stats[1]]])
    console.log(`  ${name}: median ${s[0].toFixed(2)} ms a frame (drawing ${s[1].toFixed(2)} ms, the rest ${s[2].toFixed(2)} ms) over ${s[3]} frames`);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
