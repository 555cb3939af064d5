// The live runs, one after another: a run asked for ends the one playing
// (awaiting its end), sets up its files and words, and plays; of several
// asked for while one is on its way, only the last plays. The end screen
// shows once a run has ended and no other follows.
import { stats } from './stats.js';

export class LiveRuns {
  // `page`: { show, host, runFiles, runner, messages, controls, screens,
  // videoBusy() }, where `screens`: { endText(text), showEnd(), hideEnd(),
  // offerVideo(offered) }.
  // No run starts while a video is being made.
  constructor(page) {
    this.page = page;
    this.asked = 0;       // runs asked for, counted
    this.playing = null;  // the run that plays (a promise of its exit code), until it has ended
  }

  get running() { return this.playing !== null; }

  // Ends the live run, if one plays; resolves once it has ended.
  async stop() {
    if (!this.playing) return;
    this.page.show.stop(0);
    await this.playing;
  }

  async play() {
    const { show, host, controls, screens } = this.page;
    if (this.page.videoBusy()) return;
    const asked = ++this.asked;
    await this.stop();
    await host.sound?.wake();  // it rests while a video is made
    screens.hideEnd();
    const words = await prepared(this.page, false);
    if (asked !== this.asked) return;
    screens.endText(words ? 'The show has ended.' : 'The show cannot play as asked.');
    // A video of a run that cannot play would be none.
    screens.offerVideo(words !== null);
    if (!words) {
      screens.showEnd();
      controls.showEnded();
      return;
    }
    host.startRun();
    stats.running = true;
    stats.runs += 1;
    controls.showStarted();
    this.playing = show.play(words, { check: false, sound: host.sound !== null, leadRefreshes: host.leadRefreshes() });
    const { exitCode, failures, digests } = await this.playing;
    this.playing = null;
    stats.exitCode = exitCode;
    stats.digests = digests;
    this.page.runner.say(failures);
    stats.running = false;
    if (asked !== this.asked) return;  // another starts: no end screen between
    if (stats.exitCode !== show.facts().exitCodes.success) {
      screens.endText('The show could not play as asked.');
      screens.offerVideo(false);
    }
    screens.showEnd();
    controls.showEnded();
  }
}

// The run's words with its files in place and its problems said, the
// runner's lines from now on this run's; null when it cannot play.
// `page`: { runFiles, runner, messages }.
export async function prepared({ runFiles, runner, messages }, check) {
  try {
    const { words, run, problems } = await runFiles.prepare({ check });
    for (const problem of problems) messages.add(problem);
    runner.beginRun(run);
    return words;
  } catch (error) {
    if (error.runnerLine) messages.runnerLine(error.runnerLine);
    messages.add(error.message);
    return null;
  }
}
