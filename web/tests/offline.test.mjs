// web/tests/offline.test.mjs - the page as an installed app: its manifest, and its service worker,
// which keeps the page so that a second visit starts with the server gone, and replaces what it
// keeps when the page is rebuilt.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { launchBrowser, openGame, outDir, phone, servePage, waitForGame, webDir } from './page_helpers.mjs';

let copy;
let browser;
before(async () => {
  copy = mkdtempSync(join(tmpdir(), 'runner-offline-'));   // a page this test may rebuild
  cpSync(outDir, copy, { recursive: true });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  rmSync(copy, { recursive: true, force: true });
});

const keptFiles = (page) =>
  page.evaluate(async () => (await (await caches.open('runner-page')).keys()).map((r) => new URL(r.url).pathname + new URL(r.url).search));
const workerFiles = () => JSON.parse(readFileSync(join(copy, 'sw.js'), 'utf8').match(/const FILES = (\{[^}]*\})/)[1]);
const expectedKeys = () => Object.entries(workerFiles()).map(([name, sha]) => `/${name}?sha=${sha}`).sort();

test('the manifest makes a full-screen portrait app with our icons', () => {
  const manifest = JSON.parse(readFileSync(join(outDir, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.display, 'fullscreen');
  assert.equal(manifest.orientation, 'portrait');
  assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
  assert.ok(manifest.name);
  for (const icon of manifest.icons) {
    const png = readFileSync(join(outDir, icon.src));
    const [w, h] = [png.readUInt32BE(16), png.readUInt32BE(20)];
    assert.equal(`${w}x${h}`, icon.sizes, icon.src);
  }
  assert.ok(manifest.icons.some((i) => i.purpose === 'maskable'));
});

test('a second visit starts with no network, and a rebuilt page replaces what is kept', { timeout: 600_000 }, async () => {
  let server = await servePage(copy);
  const port = Number(new URL(server.url).port);
  const context = await browser.newContext(phone);
  try {
    const page = await openGame(context, server.url);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 120_000 });
    assert.deepEqual((await keptFiles(page)).sort(), expectedKeys());

    // The network cut: no server at all, and the browser offline.
    await server.stop();
    await context.setOffline(true);
    await page.reload();
    await waitForGame(page);
    await page.waitForFunction(() => Module._runner_web_frame_count() > 10, null, { timeout: 120_000 });

    // A rebuilt page: one file changed, the worker written again with its new hash.
    const oldKeys = expectedKeys();
    appendFileSync(join(copy, 'index.html'), '\n<!-- the second build -->\n');
    execFileSync('python3', [join(webDir, 'assemble.py'), '--worker', copy]);
    const newKeys = expectedKeys();
    assert.notDeepEqual(newKeys, oldKeys);
    server = await servePage(copy, port);
    await context.setOffline(false);
    await page.reload();   // the browser checks the worker on a visit and installs the new one
    await waitForGame(page);
    for (let tries = 0; JSON.stringify((await keptFiles(page)).sort()) !== JSON.stringify(newKeys); ++tries) {
      assert.ok(tries < 600, 'the new worker replaces the kept files');
      await page.waitForTimeout(200);   // polling the browser's own install; nothing of the game waits on it
    }

    await server.stop();
    await context.setOffline(true);
    await page.reload();
    await waitForGame(page);
    const html = await page.evaluate(() => new XMLSerializer().serializeToString(document));
    assert.ok(html.includes('the second build'), 'the offline visit gets the rebuilt page');
    const errors = page.consoleLines.filter((l) => /pageerror|\[error\]/.test(l));
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    await server.stop();
  }
});
