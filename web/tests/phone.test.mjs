// web/tests/phone.test.mjs - what a phone asks of the page: sound from the first gesture the
// browser accepts (and no effect saved up from before it; the music starts then), 60 game updates
// a second whatever the screen's refresh, a pause while the page is hidden, and a clear word when
// it is turned on its side.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { frameCount, launchBrowser, openGame, phone, runFrames, servePage, shotsDir } from './page_helpers.mjs';

let server;
let browser;
before(async () => {
  server = await servePage();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

const audioState = (page) =>
  page.evaluate(() => {
    const a = Module.runnerAudio;
    return { state: a.context.state, asked: a.asked, dropped: a.dropped, started: a.started };
  });
const musicState = (page) =>
  page.evaluate(() => {
    const m = Module.runnerAudio.music;
    return { wanted: m.id, started: m.startedId, looping: !!(m.source && m.source.loop) };
  });
const playSound = (page, clip) => page.evaluate((c) => Module.ccall('runner_web_play_sound', 'number', ['string'], [c]), clip);

// A browser's audio lock, stood in for: the context starts suspended, and resume() succeeds only
// inside a trusted event of the `accepted` types (what a browser counts as a gesture differs).
function lockAudioUntil(accepted) {
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(options) {
      super(options);
      this.locked = true;
      super.suspend();
    }
    get state() { return this.locked ? 'suspended' : super.state; }
    resume() {
      const e = window.event;
      if (this.locked && !(e && e.isTrusted && accepted.includes(e.type))) return new Promise(() => {});  // as browsers: never settles
      if (this.locked) window.runnerAudioUnlockedBy = e.type;
      this.locked = false;
      return super.resume();
    }
  };
}

for (const accepted of [['touchend', 'pointerup', 'click'], ['touchstart', 'pointerdown']]) {
  test(`audio starts at the first gesture accepted (${accepted.join(', ')}), with none of the sounds asked for before`, { timeout: 300_000 }, async () => {
    const context = await browser.newContext(phone);
    try {
      await context.addInitScript(lockAudioUntil, accepted);
      const page = await openGame(context, server.url, '?hold=0');
      assert.equal(await playSound(page, 'button'), 1, 'the button clip is known');
      await page.waitForFunction(() => Module.runnerAudio.buffers.length > 0, null, { timeout: 60_000 });   // decoded
      assert.equal((await audioState(page)).state, 'suspended', 'no gesture yet: audio is locked');
      for (let i = 0; i < 5; ++i) assert.equal(await playSound(page, 'button'), 1);
      const locked = await audioState(page);
      assert.equal(locked.started, 0, 'nothing sounds while locked');
      assert.equal(locked.dropped, locked.asked, 'what is asked for while locked is dropped');
      await runFrames(page, 5);   // the start screen asks for its music
      const lockedMusic = await musicState(page);
      assert.ok(lockedMusic.wanted >= 0, 'the start screen asks for a loop');
      assert.equal(lockedMusic.started, -1, 'no music while locked');

      // A finger on the start screen: down, then up.
      const cdp = await context.newCDPSession(page);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 195, y: 600, id: 0 }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await page.waitForFunction(() => Module.runnerAudio.context.state === 'running', null, { timeout: 30_000 });
      assert.ok(accepted.includes(await page.evaluate(() => window.runnerAudioUnlockedBy)));
      await runFrames(page, 10);
      const unlocked = await audioState(page);
      assert.equal(unlocked.started, 0, 'the sounds asked for while locked do not come out afterwards');
      assert.equal(await page.evaluate(() => Module.runnerAudio.playing), 0);
      const music = await musicState(page);
      // (the loop wanted then: a touch that starts the run asks for the level's own)
      assert.ok(music.started >= 0 && music.started === music.wanted, 'the music starts at the gesture');
      assert.ok(music.looping);

      assert.equal(await playSound(page, 'button'), 1);
      assert.equal((await audioState(page)).started, 1, 'a sound asked for after the gesture plays');

      // A shower of one clip: each copy started while others still sound is quieter (1/n), as natively.
      await page.waitForFunction(() => {   // until the diamond clip is decoded and one play sounds
        const a = Module.runnerAudio;
        const before = a.started;
        Module.ccall('runner_web_play_sound', 'number', ['string'], ['diamond']);
        return a.started > before;
      }, null, { timeout: 30_000, polling: 100 });
      await page.waitForFunction(() => Module.runnerAudio.playing === 0, null, { timeout: 30_000 });
      const shower = await page.evaluate(() => {
        const a = Module.runnerAudio;
        a.gains.length = 0;
        for (let i = 0; i < 3; ++i) Module.ccall('runner_web_play_sound', 'number', ['string'], ['diamond']);
        return a.gains.map((g) => Math.round(g * 1000) / 1000);
      });
      assert.deepEqual(shower, [1, 0.5, 0.333]);
    } finally {
      await context.close();
    }
  });
}

// Page frames (animation frames), not the wall clock: the game is paced by them.
const pageFrames = (page, n) =>
  page.evaluate((count) => new Promise((done) => {
    let seen = 0;
    const next = () => (++seen >= count ? done() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }), n);

test('a hidden page stops the game\'s clock and its sound, and both go on from there', { timeout: 300_000 }, async () => {
  const context = await browser.newContext(phone);
  try {
    const page = await openGame(context, server.url, '?seed=1');
    const cdp = await context.newCDPSession(page);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 195, y: 600, id: 0 }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForFunction(() => Module.runnerAudio.context.state === 'running' && Module.runnerAudio.music.source, null, { timeout: 60_000 });
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { get: () => h, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);

    await setHidden(true);
    const stoppedAt = await frameCount(page);
    await pageFrames(page, 30);
    assert.equal(await frameCount(page), stoppedAt, 'no game frame while hidden');
    await page.waitForFunction(() => Module.runnerAudio.context.state === 'suspended', null, { timeout: 30_000 });

    // Shown again: the first page frame plays a few game frames at most (the engine's limit for
    // one shown frame), not the time the page was away.
    const firstAfter = await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { get: () => false, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(Module._runner_web_frame_count()))));
    });
    assert.ok(firstAfter - stoppedAt <= 2 * 8, `the game goes on from frame ${stoppedAt}, not ahead of it (${firstAfter})`);
    await page.waitForFunction(() => Module.runnerAudio.context.state === 'running', null, { timeout: 30_000 });
    await pageFrames(page, 30);
    assert.ok((await frameCount(page)) > firstAfter, 'the game plays on');
    assert.equal((await musicState(page)).looping, true, 'the music goes on');
  } finally {
    await context.close();
  }
});

// The crowd group's sideways position after the same drag with the page's clock at `hz`: the
// finger goes down, the run starts, then it travels 100 window pixels in half a second with one
// move per screen refresh, as a phone reports them, and stays for another half.
async function dragAtRefreshRate(hz) {
  const context = await browser.newContext(phone);
  try {
    const page = await openGame(context, server.url, '?seed=1&clock=driven');
    return await page.evaluate((rate) => {
      const period = 1000 / rate;
      let now = 1000;
      let ticks = 0;
      const tick = () => { Module._runner_web_tick(now); now += period; ++ticks; };
      const r = Module.canvas.getBoundingClientRect();
      const touch = (type, x) => {
        const t = new Touch({ identifier: 1, target: Module.canvas, clientX: r.left + (x / 540) * r.width, clientY: r.top + (700 / 960) * r.height });
        const list = type === 'touchend' ? [] : [t];
        Module.canvas.dispatchEvent(new TouchEvent(type, { touches: list, targetTouches: list, changedTouches: [t], bubbles: true, cancelable: true }));
      };
      const seconds = (s, each = () => {}) => { for (let i = 0, n = Math.round(s * rate); i < n; ++i) { each(i, n); tick(); } };
      seconds(1);
      const framesInASecond = Module._runner_web_frame_count();
      touch('touchstart', 270);
      seconds(1.5);
      const position = () => {
        const out = Module._malloc(12);
        Module.ccall('runner_web_object_position', 'number', ['string', 'number'], ['Group', out]);
        const x = Module.HEAPF32[out >> 2];
        Module._free(out);
        return x;
      };
      const start = position();
      seconds(0.5, (i, n) => touch('touchmove', 270 + (100 * (i + 1)) / n));
      seconds(0.5);
      return { framesInASecond, frames: Module._runner_web_frame_count(), moved: position() - start, ticks };
    }, hz);
  } finally {
    await context.close();
  }
}

test('a drag steers the same at 10 to 144 Hz: the game steps 60 times a second on any screen', { timeout: 300_000 }, async () => {
  const rates = [10, 30, 60, 120, 144];
  const runs = {};
  for (const hz of rates) runs[hz] = await dragAtRefreshRate(hz);
  for (const hz of rates) {
    // The page's first frame plays one game frame, whatever time came before it.
    const slack = Math.max(1, Math.ceil(60 / hz));
    assert.ok(Math.abs(runs[hz].framesInASecond - 60) <= slack, `${hz} Hz: ${runs[hz].framesInASecond} frames in a second`);
    assert.ok(Math.abs(runs[hz].frames - runs[60].frames) <= slack, `${hz} Hz: ${runs[hz].frames} frames in all`);
  }
  const reference = runs[60].moved;
  assert.ok(Math.abs(reference) > 0.3, `the drag steers the group (${reference})`);
  // The finger's path is the same in time; only where a screen refresh samples it differs.
  for (const hz of rates)
    assert.ok(Math.abs(runs[hz].moved - reference) <= 0.01 * Math.abs(reference), `${hz} Hz steers ${runs[hz].moved}, 60 Hz ${reference}`);
});

test('turned on its side the page asks for the phone upright and the game waits', { timeout: 300_000 }, async () => {
  const context = await browser.newContext({ ...phone, viewport: { width: 844, height: 390 } });
  try {
    const page = await openGame(context, server.url);
    const shown = () => page.evaluate(() => getComputedStyle(document.getElementById('turn')).display !== 'none');
    assert.equal(await shown(), true);
    assert.match(await page.textContent('#turn'), /Turn your phone upright/);
    mkdirSync(shotsDir, { recursive: true });
    await page.screenshot({ path: join(shotsDir, 'turned.png') });
    const frames = await page.evaluate(() => Module._runner_web_frame_count());
    await page.evaluate(() => new Promise((r) => { let n = 30; const f = () => (--n ? requestAnimationFrame(f) : r()); requestAnimationFrame(f); }));
    assert.equal(await page.evaluate(() => Module._runner_web_frame_count()), frames, 'no game frames while turned');

    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForFunction((f) => Module._runner_web_frame_count() > f + 5, frames, { timeout: 60_000 });
    assert.equal(await shown(), false);
  } finally {
    await context.close();
  }
});
