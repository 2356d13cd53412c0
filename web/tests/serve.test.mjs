// web/tests/serve.test.mjs - web/serve.py sends the files of its folder and nothing else: requests
// written byte for byte, as a hostile client would, for every way out of the folder; its
// compressed copies; and a crowd of idle connections that must not stop it serving.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

import { servePage } from './page_helpers.mjs';

let base;
let server;
// Compressible, and large enough that brotli's copy beats gzip's.
const big = Array.from({ length: 20000 }, (_, i) => `const value${i} = ${(i * 7919) % 1000};`).join('\n');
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
  writeFileSync(join(page, 'index.js'), big);
  server = await servePage(page, 0, ['--descriptors', '1024']);   // Debian's usual limit
});
after(async () => {
  await server?.stop();
  rmSync(base, { recursive: true, force: true });
});

// One raw request line (and header lines); resolves to { status, headers, body, bytes }.
function request(target, headerLines = []) {
  const { hostname, port } = new URL(server.url);
  return new Promise((resolve, reject) => {
    const socket = connect(Number(port), hostname, () => {
      socket.write(`GET ${target} HTTP/1.0\r\nHost: ${hostname}\r\n${headerLines.map((h) => h + '\r\n').join('')}\r\n`);
    });
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('end', () => {
      const all = Buffer.concat(chunks);
      const split = all.indexOf('\r\n\r\n');
      const head = all.subarray(0, split).toString('latin1').split('\r\n');
      const headers = Object.fromEntries(head.slice(1).map((l) => [l.split(':')[0].toLowerCase(), l.slice(l.indexOf(':') + 1).trim()]));
      const bytes = all.subarray(split + 4);
      resolve({ status: Number(head[0].split(' ')[1]), headers, bytes, body: bytes.toString('latin1') });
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

test('copies compressed once per file: gzip at once, brotli where it helps, none where nothing would be gained', async () => {
  const gz = await request('/index.js', ['Accept-Encoding: gzip, deflate']);
  assert.equal(gz.headers['content-encoding'], 'gzip');
  assert.equal(gz.headers['content-type'], 'text/javascript; charset=utf-8');
  assert.equal(gz.headers.vary, 'Accept-Encoding');
  assert.equal(gunzipSync(gz.bytes).toString(), big);
  // Brotli's copy is made aside; until it is there gzip goes out.
  let br;
  for (let i = 0; i < 200; i++) {
    br = await request('/index.js', ['Accept-Encoding: gzip, br']);
    if (br.headers['content-encoding'] === 'br') break;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.equal(br.headers['content-encoding'], 'br');
  assert.ok(br.bytes.length < gz.bytes.length);
  assert.equal(brotliDecompressSync(br.bytes).toString(), big);
  assert.equal((await request('/index.js', ['Accept-Encoding: br;q=0, gzip'])).headers['content-encoding'], 'gzip');
  assert.equal((await request('/index.js', ['Accept-Encoding: identity'])).body, big);
  const page = await request('/', ['Accept-Encoding: gzip']);   // too small for gzip to gain anything
  assert.equal(page.headers['content-encoding'], undefined);
  assert.equal(page.body, '<!doctype html>the page');
  // Kept by the browser and asked about again: unchanged is 304, with no body.
  const again = await request('/index.js', ['Accept-Encoding: gzip, br', `If-None-Match: ${br.headers.etag}`]);
  assert.equal(again.status, 304);
  assert.equal(again.bytes.length, 0);
  assert.equal(again.headers['cache-control'], 'no-cache');
});

test('1,024 idle connections do not stop it serving', { timeout: 60_000 }, async () => {
  const { hostname, port } = new URL(server.url);
  const idle = [];
  await Promise.all(Array.from({ length: 1024 }, () => new Promise((resolve) => {
    const socket = connect(Number(port), hostname, () => {
      socket.write('GET /index.html HTTP/1.0\r\n');   // and then nothing more
      resolve();
    });
    socket.on('error', resolve);
    socket.on('close', resolve);
    idle.push(socket);
  })));
  try {
    const r = await request('/icons/icon-192.png');
    assert.equal(r.status, 200);
    assert.equal(r.body, 'an icon');
  } finally {
    for (const socket of idle) socket.destroy();
  }
});
