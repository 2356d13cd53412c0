// web/measure_frame_time.mjs - the page's frame time while the third crowd level (build index 5) is
// played by touch with its winning script, as medians over the played frames. A measurement, not a
// test: these machines are shared, so compare it as a ratio against the native headless frame.
//   web/build.sh && node web/measure_frame_time.mjs
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { launchBrowser, openGame, phone, playScriptByTouch, rootDir, sceneIndex, servePage, waitForSavedProgress } from './tests/page_helpers.mjs';

const level = Number(process.env.LEVEL_INDEX || 5);
const script = JSON.parse(readFileSync(join(rootDir, `tests/levels/level0${level}.win.json`), 'utf8'));

const server = await servePage();
const browser = await launchBrowser();
try {
  const context = await browser.newContext(phone);
  let page = await openGame(context, server.url);
  // Store the level as the one to play, as the level tests do, then start the page again on it.
  await page.waitForFunction(() => Module._runner_web_scene_index() >= 1, null, { timeout: 30_000 });
  await page.evaluate((n) => {
    for (const [k, v] of [['start', 1], ['CURRENTLEVEL', n], ['NEXTLEVEL', n + 1], ['SCENEX', n]])
      Module.ccall('runner_web_set_stored_int', 'number', ['string', 'number'], [k, v]);
  }, level);
  await waitForSavedProgress(page);
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.runnerReady, null, { timeout: 90_000 });
  await page.waitForFunction((n) => Module._runner_web_scene_index() === n, level, { timeout: 30_000 });
  await page.evaluate(() => Module._runner_web_frame_stats_reset());
  const stats = [];
  const sample = async () => stats.push(await page.evaluate(() => [0, 1, 2, 3, 4].map((i) => Module._runner_web_frame_stats(i))));
  const started = Date.now();
  const finger = await playScriptByTouch(page, script, sample);
  await sample();
  await finger.release();
  const seconds = (Date.now() - started) / 1000;
  const [half, end] = stats;
  console.log(`clock: ${(await page.evaluate(() => crossOriginIsolated)) ? "microseconds (cross-origin isolated)" : "0.1 ms steps"}`);
  console.log(`level index ${level} played ${seconds.toFixed(1)} s in the page (${phone.viewport.width}x${phone.viewport.height} CSS px at ${phone.deviceScaleFactor}x)`);
  for (const [name, s] of [['first half', half], ['last 600 frames', end]])
    console.log(`${name}: median frame ${s[0].toFixed(2)} ms (drawing ${s[1].toFixed(2)} ms, game without drawing ${s[2].toFixed(2)} ms) over ${s[3]} frames; ` +
      `game without drawing per 1/60 s of game time ${s[4].toFixed(3)} ms`);
  console.log('scene at the end:', await sceneIndex(page));
} finally {
  await browser.close();
  server.stop();
}
