// The start of the show: once, by the visitor's click, tap or key on the
// start screen (which asks the browser for sound in that event, as a
// phone's browser starts sound only there), or at once with `autoplay`
// (without sound, which the visitor's first gesture on the sound button, or
// on Play it again, then brings: browsers start sound only in one). A start
// while the page loads waits for the module.
import { startSound } from './sound.js';

export class ShowStart {
  // `page`: { moduleReady, host, liveRuns, messages, keepSeconds, withSound,
  // startText(text), hideStart() }.
  constructor(page) {
    this.page = page;
    this.started = false;
    this.loaded = false;  // whether the module is there
    page.moduleReady.then(() => { this.loaded = true; }, () => {});
  }

  // `audio`: a sound context asked for in the starting event, where that
  // came before the page's scripts (index.html); else one is asked for now.
  async start(event, audio = null) {
    if (this.started) { audio?.close().catch(() => {}); return; }
    this.started = true;
    const { moduleReady, host, liveRuns, messages } = this.page;
    if (event) event.preventDefault();
    if (!this.loaded) this.page.startText('Starting as soon as it has loaded…');
    if (!this.page.withSound) audio?.close().catch(() => {});
    const sound = this.page.withSound
      ? await startSound({ muted: host.muted, keepSeconds: this.page.keepSeconds, audio,
                           onProblem: (text) => messages.warn(text), moduleReady })
      : null;
    await moduleReady;
    this.page.hideStart();
    host.useSound(sound);
    await liveRuns.play();
  }

  // In a gesture's event (a click or tap): the sound, where the show has
  // none yet; whether it is on now. The run that plays has none: the next
  // run (the caller's) plays with it.
  async addSound() {
    const { moduleReady, host, messages } = this.page;
    if (host.sound) return true;
    if (this.asking) return false;
    this.asking = true;
    const sound = await startSound({ muted: host.muted, keepSeconds: this.page.keepSeconds,
                                     onProblem: (text) => messages.warn(text), moduleReady });
    this.asking = false;
    if (sound) host.useSound(sound);
    return sound !== null;
  }
}
