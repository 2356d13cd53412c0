// web/tests/store.test.mjs - the page's progress against what a browser does to it: two tabs on
// one store, the site's data cleared mid-visit, a quota too small to save in, a reload straight
// after a save; and the test links, which do nothing on the page as it ships.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser, openGame, phone, servePage, storedInt, waitForGame, waitForSavedProgress } from './page_helpers.mjs';

let server;
let browser;
before(async () => {
  server = await servePage();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

const setStored = (page, key, value) =>
  page.evaluate(([k, v]) => Module.ccall('runner_web_set_stored_int', 'number', ['string', 'number'], [k, v]), [key, value]);
const notices = (page) => page.evaluate(() => Module.runnerNotices.slice());

// A fresh profile, a page held before its first frame (nothing the game does writes meanwhile).
async function freshVisit(fn) {
  const context = await browser.newContext(phone);
  try {
    await fn(context);
  } finally {
    await context.close();
  }
}

test('two tabs: the first one writes, the second is told and never writes back what it read', { timeout: 300_000 }, () =>
  freshVisit(async (context) => {
    const first = await openGame(context, server.url, '?hold=0');
    const second = await openGame(context, server.url, '?hold=0');
    assert.equal(await first.evaluate(() => Module.runnerReadOnly), false);
    assert.equal(await second.evaluate(() => Module.runnerReadOnly), true);
    assert.equal((await notices(second)).length, 1, 'the second tab says once that it does not save');
    assert.match((await notices(second))[0], /another tab/);

    await setStored(first, 'DIAMONDS', 500);
    await setStored(first, 'CURRENTLEVEL', 4);
    await waitForSavedProgress(first);
    await setStored(second, 'SOUND', 0);   // kept by that tab alone
    await second.close();
    await first.close();

    const later = await openGame(context, server.url, '?hold=0');
    assert.equal(await later.evaluate(() => Module.runnerReadOnly), false, 'the lock went with the tabs');
    assert.equal(await storedInt(later, 'DIAMONDS'), 500);
    assert.equal(await storedInt(later, 'CURRENTLEVEL'), 4);
  }));

test('the site\'s data cleared mid-visit, then a quota too small: said once, retried, and saved when it can be', { timeout: 300_000 }, () =>
  freshVisit(async (context) => {
    const page = await openGame(context, server.url, '?hold=0');
    await setStored(page, 'DIAMONDS', 120);
    await waitForSavedProgress(page);
    const origin = new URL(server.url).origin;
    const cdp = await context.newCDPSession(page);

    await cdp.send('Storage.clearDataForOrigin', { origin, storageTypes: 'indexeddb,local_storage' });
    await setStored(page, 'DIAMONDS', 130);
    await waitForSavedProgress(page);

    // A quota smaller than the store: the copy is refused, the player told once, and the next
    // save after the quota is back goes through.
    await cdp.send('Storage.clearDataForOrigin', { origin, storageTypes: 'indexeddb' });
    await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1024 });
    await setStored(page, 'DIAMONDS', 140);
    await page.waitForFunction(() => Module.runnerFlush.failed > 0, null, { timeout: 60_000 });
    await setStored(page, 'DIAMONDS', 150);
    await page.waitForFunction(() => Module.runnerFlush.failed > 1 || !Module.runnerFlush.busy, null, { timeout: 60_000 });
    const told = (await notices(page)).filter((n) => /cannot be saved/.test(n));
    assert.equal(told.length, 1, (await notices(page)).join(' | '));
    await cdp.send('Storage.overrideQuotaForOrigin', { origin });
    await setStored(page, 'DIAMONDS', 160);
    await page.waitForFunction(() => !Module.runnerFlush.inTrouble && !Module.runnerFlush.busy, null, { timeout: 90_000 });
    await page.close();

    const later = await openGame(context, server.url, '?hold=0');
    assert.equal(await storedInt(later, 'DIAMONDS'), 160);
  }));

test('a save followed by a reload in the same task is kept', { timeout: 300_000 }, () =>
  freshVisit(async (context) => {
    const page = await openGame(context, server.url, '?hold=0');
    await waitForSavedProgress(page);
    for (let round = 1; round <= 5; round++) {
      const reloaded = page.waitForEvent('load');
      await page.evaluate((n) => {
        Module.ccall('runner_web_set_stored_int', 'number', ['string', 'number'], ['DIAMONDS', n * 100]);
        location.reload();
      }, round).catch(() => {});   // the page it ran in is gone
      await reloaded;
      await waitForGame(page);
      assert.equal(await storedInt(page, 'DIAMONDS'), round * 100, `reload ${round}`);
    }
  }));

test('the test links do nothing on the page as it ships', { timeout: 300_000 }, () =>
  freshVisit(async (context) => {
    const page = await context.newPage();
    await page.goto(server.url + '?hold=0&clock=driven');
    await waitForGame(page);
    await page.waitForFunction(() => Module._runner_web_frame_count() > 30, null, { timeout: 120_000 });
    assert.equal(await page.evaluate(() => Module.runnerTestHooks), undefined);
  }));
