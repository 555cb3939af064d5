// The site kept for playing offline, by the service worker (sw.js), which
// fetches it all again: registered a while after the show is here, so that
// it competes neither with the loading nor with the start of the show.
const kKeepSiteAfterMs = 5000;

export function keepSiteLater() {
  if (!('serviceWorker' in navigator) || !location.protocol.startsWith('http')) return;
  setTimeout(() => navigator.serviceWorker.register('sw.js')
    .catch((error) => console.warn(`service worker: ${error.message}`)), kKeepSiteAfterMs);
}
