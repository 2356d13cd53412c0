// web/tests/page_helpers.mjs - the page served from web/out and Debian's chromium driving it, for the
// page tests and web/measure.mjs. The game is paced by its own frames: a test holds it at a frame
// number (?hold=N, Module.runnerHoldAt), sends what is due there, and lets it go on, so a slow or
// loaded machine plays the same game as a fast one, only slower.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const webDir = join(dirname(fileURLToPath(import.meta.url)), '..');
export const rootDir = join(webDir, '..');
export const outDir = process.env.RUNNER_WEB_OUT || join(webDir, 'out');
export const shotsDir = join(webDir, 'build', 'screenshots');   // not in the served folder

// A phone held upright: the size of a common one, in CSS pixels, at twice the density.
export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };

// Starts web/serve.py for `dir` on 127.0.0.1 (on `port`, or a free one); resolves to { url, stop }.
export async function servePage(dir = outDir, port = 0, extraArgs = []) {
  if (!existsSync(join(dir, 'index.html'))) throw new Error(`no page in ${dir}: build it with web/build.sh`);
  const server = spawn('python3', [join(webDir, 'serve.py'), '--port', String(port), '--quiet', '--dir', dir, ...extraArgs],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = text.match(/on (http:\/\/[^\s]+)/);
      if (m) resolve(m[1]);
    });
    server.on('exit', (code) => reject(new Error(`serve.py exited (${code}) before serving`)));
  });
  const exited = new Promise((resolve) => server.on('exit', resolve));
  return { url, stop: () => { server.kill(); return exited; } };
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error('no chromium on PATH: run scripts/setup-web (or set CHROMIUM)');
  }
}

// Headless chromium with WebGL 2 on SwiftShader (no GPU here). Its sandbox cannot start as root.
export function launchBrowser(extraArgs = []) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', ...extraArgs];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args });
}

// Opens the page (with `query`, e.g. '?seed=1&hold=0') and waits until the game runs (or says
// why it cannot). Console lines are kept, and the touches the page has seen are counted.
export async function openGame(context, url, query = '') {
  const page = await context.newPage();
  page.consoleLines = [];
  page.on('console', (m) => page.consoleLines.push(m.text()));
  page.on('pageerror', (e) => page.consoleLines.push('pageerror: ' + e.message));
  await page.addInitScript(() => {
    window.runnerTestHooks = true;   // ?hold=N, ?clock=driven and the key N work only when asked for
    window.runnerTouchesSeen = 0;
    for (const type of ['touchstart', 'touchmove', 'touchend'])
      window.addEventListener(type, () => { window.runnerTouchesSeen++; }, { capture: true, passive: true });
  });
  await page.goto(url + query);
  await waitForGame(page);
  return page;
}

export async function waitForGame(page) {
  await page.waitForFunction(() => window.Module && (Module.runnerReady || Module.runnerError), null, { timeout: 180_000 });
  const error = await page.evaluate(() => Module.runnerError);
  if (error) throw new Error('the page reports: ' + error + '\n' + page.consoleLines.join('\n'));
}

export const frameCount = (page) => page.evaluate(() => Module._runner_web_frame_count());

// Lets a held game run to frame `n` and holds it there.
export async function runToFrame(page, n) {
  await page.evaluate((f) => { Module.runnerHoldAt = f; }, n);
  await page.waitForFunction((f) => Module._runner_web_frame_count() >= f, n, { timeout: 300_000, polling: 'raf' });
}

export const runFrames = async (page, n) => runToFrame(page, (await frameCount(page)) + n);

// Lets the game run at its own pace again.
export const release = (page) => page.evaluate(() => { Module.runnerHoldAt = undefined; });

export const storedInt = (page, key, fallback = -1) =>
  page.evaluate(([k, f]) => Module.ccall('runner_web_stored_int', 'number', ['string', 'number'], [k, f]), [key, fallback]);

export const sceneIndex = (page) => page.evaluate(() => Module._runner_web_scene_index());

// The centre of a shown widget in page CSS pixels, or null while it is hidden.
export async function widgetCentre(page, path) {
  return page.evaluate((p) => {
    const out = Module._malloc(8);
    try {
      if (!Module.ccall('runner_web_widget_centre', 'number', ['string', 'number'], [p, out])) return null;
      const r = Module.canvas.getBoundingClientRect();
      return { x: r.left + Module.HEAPF32[out >> 2], y: r.top + Module.HEAPF32[(out >> 2) + 1] };
    } finally {
      Module._free(out);
    }
  }, path);
}

// Every copy of the store's folder to IndexedDB that was asked for has finished.
export const waitForSavedProgress = (page) =>
  page.waitForFunction(() => {
    const f = Module.runnerFlush;
    return f && !f.busy && !f.scheduled && !f.pending && f.finished === f.started && f.started > 0;
  }, null, { timeout: 60_000 });

// Plays an input script of the headless game (tests/levels/*.json: pointer positions in the
// 540x960 window, on the game's frame numbers) as one finger on the touch screen of a page opened
// with ?hold=0: each touch is sent while the game is held just before its frame, and the game
// goes on once the page has seen it. `midway` runs (awaited) halfway through. The game is held
// after the last event.
export async function playScriptByTouch(page, script, midway = null) {
  const cdp = await page.context().newCDPSession(page);
  const box = await page.evaluate(() => {
    const r = Module.canvas.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const at = (e) => ({ x: box.left + (e.x / 540) * box.width, y: box.top + (e.y / 960) * box.height, id: 0 });
  const events = script.filter((e) => e.pointer).sort((a, b) => a.frame - b.frame);
  const half = events[Math.floor(events.length / 2)].frame;
  let down = false;
  let sent = await page.evaluate(() => window.runnerTouchesSeen);
  for (const e of events) {
    if (midway && e.frame >= half) {
      await midway();
      midway = null;
    }
    await runToFrame(page, e.frame - 1);   // the event is read at the start of frame e.frame
    const type = { down: 'touchStart', move: 'touchMove', up: 'touchEnd' }[e.pointer];
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: e.pointer === 'up' ? [] : [at(e)] });
    down = e.pointer !== 'up';
    sent++;
    await page.waitForFunction((n) => window.runnerTouchesSeen >= n, sent, { timeout: 60_000, polling: 'raf' });
    // One game frame, so the touch lands on its own: a page frame that plays several gives its
    // touches to the last of them.
    await runToFrame(page, e.frame);
  }
  return { cdp, release: () => (down ? cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }) : null) };
}
