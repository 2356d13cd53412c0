// The page's service worker: keeps the page's files so that a second visit starts with no
// network. web/assemble.py writes the list below, each file with the hash of its content; a
// rebuilt page changes this file, the browser installs it, and the install fetches only the
// files whose hash changed (checked against the hash before it is kept) and drops the rest.
const FILES = /*FILES*/{};
const CACHE = 'runner-page';

// A file is kept under its name and hash: "index.wasm?sha=1f2e...".
const keyOf = (name) => new URL(name + '?sha=' + FILES[name], self.registration.scope).href;

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('').slice(0, 16);
}

async function fetchChecked(name) {
  const response = await fetch(new URL(name, self.registration.scope), { cache: 'no-store' });
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  const bytes = await response.arrayBuffer();
  if ((await sha256(bytes)) !== FILES[name]) throw new Error(`${name}: not the file this worker was built for`);
  // The body is kept decoded: only the headers that still describe it go with it.
  const headers = new Headers();
  for (const h of ['Content-Type', 'Cross-Origin-Opener-Policy', 'Cross-Origin-Embedder-Policy'])
    if (response.headers.has(h)) headers.set(h, response.headers.get(h));
  return new Response(bytes, { headers });
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const name of Object.keys(FILES))
      if (!(await cache.match(keyOf(name)))) await cache.put(keyOf(name), await fetchChecked(name));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const wanted = new Set(Object.keys(FILES).map(keyOf));
    const cache = await caches.open(CACHE);
    for (const request of await cache.keys()) if (!wanted.has(request.url)) await cache.delete(request);
    for (const name of await caches.keys()) if (name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  let name = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
  if (name === '' && event.request.mode === 'navigate') name = 'index.html';
  if (name === null || !(name in FILES)) return;   // not the page's: the network as usual
  event.respondWith((async () => {
    const kept = await caches.match(keyOf(name), { cacheName: CACHE });
    return kept || fetch(event.request);
  })());
});
