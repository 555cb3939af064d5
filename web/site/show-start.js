// The start of the show: once, by the visitor's click, tap or key on the
// start screen (which asks the browser for sound in that event, as a
// phone's browser starts sound only there), or at once with `autoplay`
// (without sound). A start while the page loads waits for the module.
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

  async start(event) {
    if (this.started) return;
    this.started = true;
    const { moduleReady, host, liveRuns, messages } = this.page;
    if (event) event.preventDefault();
    if (!this.loaded) this.page.startText('starting as soon as it has loaded…');
    const sound = this.page.withSound
      ? await startSound({ muted: host.muted, keepSeconds: this.page.keepSeconds,
                           onProblem: (text) => messages.add(text), moduleReady })
      : null;
    await moduleReady;
    this.page.hideStart();
    host.useSound(sound);
    await liveRuns.play();
  }
}
