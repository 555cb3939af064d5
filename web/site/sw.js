// The service worker: keeps the whole site (the files build.json lists) after
// the first visit, so that the show plays with the server gone, and answers
// from what it kept. Each build names itself here (the build writes its name
// in place of the placeholder), so a new build is a new worker, which fetches
// the new files and, once it has them all, takes over from the old one and
// drops its files.
const kBuild = '@BUILD@';
const kCache = `lanterns-site-${kBuild}`;

async function keepSite() {
  const cache = await caches.open(kCache);
  const build = await (await fetch('build.json', { cache: 'no-store' })).json();
  if (build.build !== kBuild) throw new Error(`build.json is of build ${build.build}, not ${kBuild}`);
  const names = Object.keys(build.files).filter((name) => !/\.(br|gz)$/.test(name) && name !== 'sw.js');
  await cache.addAll(['./', 'build.json', ...names].map((name) => new Request(name, { cache: 'no-store' })));
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepSite().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('lanterns-site-') && name !== kCache) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The site's own files from what was kept, anything else (the person's data
// URL, a module named in the address) from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    const kept = await cache.match(request, { ignoreSearch: true });
    return kept || fetch(request);
  })());
});
