// web/tests/serve.test.mjs - web/serve.py sends the files of its folder and nothing else: requests
// written byte for byte, as a hostile client would, for every way out of the folder.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { servePage } from './page_helpers.mjs';

let base;
let server;
before(async () => {
  base = mkdtempSync(join(tmpdir(), 'runner-serve-'));
  const page = join(base, 'out');
  mkdirSync(join(page, 'icons'), { recursive: true });
  writeFileSync(join(page, 'index.html'), '<!doctype html>the page');
  writeFileSync(join(page, 'icons', 'icon-192.png'), 'an icon');
  writeFileSync(join(page, '.hidden'), 'hidden');
  writeFileSync(join(base, 'secret.txt'), 'SECRET');   // beside the served folder
  symlinkSync(join(base, 'secret.txt'), join(page, 'link.txt'));
  symlinkSync(base, join(page, 'linked-dir'));
  server = await servePage(page);
});
after(async () => {
  await server?.stop();
  rmSync(base, { recursive: true, force: true });
});

// One raw request line; resolves to { status, body }.
function request(target) {
  const { hostname, port } = new URL(server.url);
  return new Promise((resolve, reject) => {
    const socket = connect(Number(port), hostname, () => {
      socket.write(`GET ${target} HTTP/1.0\r\nHost: ${hostname}\r\n\r\n`);
    });
    let text = '';
    socket.setEncoding('latin1');
    socket.on('data', (chunk) => { text += chunk; });
    socket.on('end', () => {
      const [head, ...rest] = text.split('\r\n\r\n');
      resolve({ status: Number(head.split(' ')[1]), body: rest.join('\r\n\r\n') });
    });
    socket.on('error', reject);
  });
}

test('the folder\'s files are served, the page at its root', async () => {
  for (const [target, body] of [['/', 'the page'], ['/index.html', 'the page'], ['/icons/icon-192.png', 'an icon'],
    ['/index.html?seed=1', 'the page'], ['/icons/%69con-192.png', 'an icon']]) {
    const r = await request(target);
    assert.equal(r.status, 200, target);
    assert.ok(r.body.includes(body), target);
  }
});

test('no path leads out of the folder, through a link, or into a listing', async () => {
  const refused = [
    '/../secret.txt', '/icons/../../secret.txt', '/%2e%2e/secret.txt', '/%2E%2E%2Fsecret.txt', '/icons/%2e%2e%2f%2e%2e%2fsecret.txt',
    '/..%5csecret.txt', '/%252e%252e/secret.txt', `/${base}/secret.txt`, `//${base.slice(1)}/secret.txt`, '//etc/passwd',
    `http://127.0.0.1/../secret.txt`, 'secret.txt', '/link.txt', '/linked-dir/secret.txt', '/icons/', '/icons',
    '/.hidden', '/index.html%00.png', '/%ff%fe', '/nothing-here.js',
  ];
  for (const target of refused) {
    const r = await request(target);
    assert.equal(r.status, 404, target);
    assert.ok(!r.body.includes('SECRET') && !r.body.includes('hidden'), target);
  }
});
