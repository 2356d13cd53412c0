// web/tests/page.test.mjs - the built page in a real browser: a crowd level played by touch to the
// win panel, its button, and the progress still there after a reload; screenshots on the way.
// The touches land on the frames of the headless game's winning script, however slow the machine.
// Run: web/build.sh && (cd web && npm test). Screenshots go to web/build/screenshots/.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import {
  launchBrowser, openGame, phone, playScriptByTouch, release, rootDir, runFrames, servePage, shotsDir as shots,
  storedInt, waitForGame, waitForSavedProgress, widgetCentre,
} from './page_helpers.mjs';

const winScript = JSON.parse(readFileSync(join(rootDir, 'tests/levels/level01.win.json'), 'utf8'));
const nextButton = 'commonLevel/WinPanel/NextButton';

let server;
let browser;
before(async () => {
  mkdirSync(shots, { recursive: true });
  server = await servePage();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

test('a crowd level won by touch advances CURRENTLEVEL, and a reload finds it stored', { timeout: 900_000 }, async () => {
  const context = await browser.newContext(phone);  // a fresh profile: nothing stored yet
  try {
    // Seeded as the headless level tests are, and held before the first frame.
    const page = await openGame(context, server.url, '?seed=1&hold=0');
    assert.equal(await page.evaluate(() => Module.runnerPersistent), true, 'IndexedDB should back the store');
    await runFrames(page, 30);
    assert.equal(await page.evaluate(() => Module._runner_web_scene_index()), 1, 'the loader has opened level 1');
    const levelBefore = await storedInt(page, 'CURRENTLEVEL');
    assert.equal(levelBefore, 1, 'a first visit starts at level 1');
    await page.screenshot({ path: join(shots, 'level-start.png') });

    // Hold and steer with one finger, as the level's winning play does.
    const finger = await playScriptByTouch(page, winScript, () => page.screenshot({ path: join(shots, 'level-running.png') }));
    // Touches on the canvas move neither the page nor its zoom.
    const view = await page.evaluate(() => ({ x: scrollX, y: scrollY, scale: visualViewport ? visualViewport.scale : 1 }));
    assert.deepEqual(view, { x: 0, y: 0, scale: 1 });

    await release(page);   // no more touches are due: the level ends at the game's own pace
    await page.waitForFunction((p) => {
      const out = Module._malloc(8);
      const shown = Module.ccall('runner_web_widget_centre', 'number', ['string', 'number'], [p, out]);
      Module._free(out);
      return shown === 1;
    }, nextButton, { timeout: 300_000, polling: 200 });
    await finger.release();
    await runFrames(page, 90);  // the panel's own entrance
    await release(page);
    await page.screenshot({ path: join(shots, 'win-panel.png') });

    // Hidden, shown again and left at the win panel: each settles the level (a crowd level pays
    // nothing, and its progress moved on with the panel), and nothing is advanced twice.
    const settles = await page.evaluate(() => {
      let calls = 0;
      const settle = Module._runner_web_settle;
      // The runtime replaces an export's entry with the wasm function at its first call: put ours back.
      const counted = () => { calls++; settle(); Module._runner_web_settle = counted; };
      Module._runner_web_settle = counted;
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));   // shown again: nothing to settle
      dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true }));
      Module._runner_web_settle = settle;
      return calls;
    });
    assert.equal(settles, 2, 'the page hidden and the page left each settle the level');
    assert.equal(await storedInt(page, 'CURRENTLEVEL'), levelBefore + 1);

    const button = await widgetCentre(page, nextButton);
    assert.ok(button, 'the win panel shows its button');
    await page.touchscreen.tap(button.x, button.y);
    await page.waitForFunction((level) => Module.ccall('runner_web_stored_int', 'number', ['string', 'number'],
      ['CURRENTLEVEL', -1]) > level, levelBefore, { timeout: 120_000 });
    const levelAfter = await storedInt(page, 'CURRENTLEVEL');
    assert.equal(levelAfter, levelBefore + 1);
    await waitForSavedProgress(page);

    await page.reload();
    await waitForGame(page);
    assert.equal(await storedInt(page, 'CURRENTLEVEL'), levelAfter, 'the advance survives a reload');
    await runFrames(page, 60);
    assert.ok((await page.evaluate(() => Module._runner_web_scene_index())) >= 1);
    await page.screenshot({ path: join(shots, 'after-reload.png') });
    const errors = page.consoleLines.filter((l) => /pageerror|GL_INVALID|\[error\]/.test(l));
    assert.deepEqual(errors, []);
    // The analytics reports went to the console, the win among them (it names the level that
    // comes next: the number has moved on by then).
    const reports = page.consoleLines.filter((l) => l.startsWith('analytics ')).map((l) => JSON.parse(l.slice(10)));
    assert.ok(reports.some((r) => r.event === 'started' && r.level === 'Level1'));
    assert.ok(reports.some((r) => r.event === 'finished' && r.level === 'Level2' && r.completed === true));
  } finally {
    await context.close();
  }
});

test('a mouse click within one frame starts the run, as a tap does', { timeout: 300_000 }, async () => {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });  // a mouse, no touch screen
  try {
    const page = await openGame(context, server.url, '?seed=1&hold=0');
    await runFrames(page, 30);
    const hint = 'commonLevel/StartScreen/Hint';
    assert.ok(await widgetCentre(page, hint), 'the start screen waits for the first press');
    const box = await page.evaluate(() => {
      const r = Module.canvas.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    // The game is held: the press and the release both reach one game frame.
    await page.mouse.click(box.left + box.width / 2, box.top + (700 / 960) * box.height);
    await runFrames(page, 5);
    assert.equal(await widgetCentre(page, hint), null, 'the click started the run and hid the start screen');
  } finally {
    await context.close();
  }
});
