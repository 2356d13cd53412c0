// web/tests/page_helpers.mjs - the page served from web/out and Debian's chromium driving it, for the
// page tests and the frame-time measurement.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const webDir = join(dirname(fileURLToPath(import.meta.url)), '..');
export const rootDir = join(webDir, '..');
const outDir = process.env.RUNNER_WEB_OUT || join(webDir, 'out');

// A phone held upright: the size of a common one, in CSS pixels, at twice the density.
export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };

// Starts web/serve.py on a free port of 127.0.0.1; resolves to { url, stop }.
export async function servePage() {
  if (!existsSync(join(outDir, 'index.html'))) throw new Error(`no page in ${outDir}: build it with web/build.sh`);
  const server = spawn('python3', [join(webDir, 'serve.py'), '--port', '0', '--quiet', '--dir', outDir],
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
  return { url, stop: () => server.kill() };
}

// Headless chromium with WebGL 2 on SwiftShader (no GPU here).
export function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--no-sandbox'],
  });
}

// Opens the page and waits until the game runs (or says why it cannot). Console lines are kept.
export async function openGame(context, url) {
  const page = await context.newPage();
  page.consoleLines = [];
  page.on('console', (m) => page.consoleLines.push(m.text()));
  page.on('pageerror', (e) => page.consoleLines.push('pageerror: ' + e.message));
  await page.goto(url);
  await page.waitForFunction(() => window.Module && (Module.runnerReady || Module.runnerError), null, { timeout: 90_000 });
  const error = await page.evaluate(() => Module.runnerError);
  if (error) throw new Error('the page reports: ' + error + '\n' + page.consoleLines.join('\n'));
  return page;
}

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
  }, null, { timeout: 10_000 });

// Plays an input script of the headless game (tests/levels/*.json: frames at 60 a second, pointer
// positions in the 540x960 window) as one finger on the touch screen, in real time. `midway` runs
// (awaited) when half of the script's time has passed.
export async function playScriptByTouch(page, script, midway = null) {
  const cdp = await page.context().newCDPSession(page);
  const box = await page.evaluate(() => {
    const r = Module.canvas.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const at = (e) => ({ x: box.left + (e.x / 540) * box.width, y: box.top + (e.y / 960) * box.height, id: 0 });
  const events = script.filter((e) => e.pointer).sort((a, b) => a.frame - b.frame);
  const first = events[0].frame;
  const start = Date.now();
  const half = first + (events[events.length - 1].frame - first) / 2;
  let last = null;
  const sent = [];
  for (const e of events) {
    if (midway && e.frame >= half) {
      await midway();
      midway = null;
    }
    const due = start + ((e.frame - first) * 1000) / 60;
    const wait = due - Date.now();
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
    // Sent in order without waiting for each: the browser answers a touch only after its next
    // frame, and a slow software-rendered frame must not stretch the script's timing.
    if (e.pointer === 'down') {
      last = at(e);
      sent.push(cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [last] }));
    } else if (e.pointer === 'move') {
      last = at(e);
      sent.push(cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [last] }));
    } else if (e.pointer === 'up') {
      sent.push(cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }));
      last = null;
    }
  }
  await Promise.all(sent);
  return { cdp, release: () => (last ? cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }) : null) };
}
