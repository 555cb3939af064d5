// "Save as video": the run as the visitor set it up (program, their files,
// key times) played by the module unpaced, as fast as the machine and the
// encoders go, into a file offered for download (video-file.js). The module
// paints each refresh at 1600x1200 as the native recorder does and times it
// at the show's exact rate, or at 60 frames a second by the native --fps rule.
//
// With the URL parameter `save-video` (`save-video=60` for 60 frames a second)
// the page makes the file at once and reports in window.lanternsVideo:
// { progress } while making it, then { mimeType, base64, exitCode, seconds },
// or { error }.
import { refreshesPerSecond } from './show-clock.js';
import { VideoFile, videoAbilities } from './video-file.js';

// The file of the run `words` on `show` (the ShowModule): { bytes, mimeType,
// exitCode }, or null once `signal` has cancelled it. `onProgress(share)`
// from 0 to 1; `onFailures(failures)` with what went wrong in the run
// (page_outcome.h).
export async function makeVideo(show, words, { sixty, onProgress, onFailures, signal }) {
  const facts = show.facts();
  const abilities = await videoAbilities(videoFormat(facts), sixty ? 60 : refreshesPerSecond);
  if (abilities.why) throw new Error(`no video: ${abilities.why}`);
  const file = new VideoFile(abilities);
  let begun = false;
  const stopped = () => signal.aborted || file.failure !== null;
  const host = {
    // The run's frame rate as the module has it.
    async begin(audible, rate) {
      begun = true;
      try { await file.open(audible, rate); } catch (error) { file.failure ??= error; }
    },
    picture: (planes) => file.setPicture(planes),
    frame: (timestampUs, durationUs) => file.addFrame(timestampUs, durationUs),
    sound: (stereo) => file.addSamples(stereo),
    busy: () => stopped() || file.busy(),
    async waitForRoom(progress) {
      onProgress(progress);
      try { await file.waitForRoom(stopped); } catch (error) { file.failure ??= error; }
      return !stopped();
    },
  };
  try {
    const { exitCode, failures } = await show.saveVideo(words, sixty ? '60' : '', host);
    onFailures(failures);
    if (file.failure) throw file.failure;
    // The exit code of a run the visitor cancelled (web/src/video_sink.h).
    if (signal.aborted || exitCode === facts.exitCodes.interrupted) { await file.cancel(); return null; }
    // Words the runner refuses: said by onFailures.
    if (!begun) throw new Error(`the run did not start (exit code ${exitCode})`);
    const made = await file.finish();
    onProgress(1);
    return { ...made, exitCode };
  } catch (error) {
    await file.cancel();
    throw error;
  }
}

// The video's size and its sound's rate, as the module makes them.
function videoFormat(facts) {
  return { ...facts.video, sampleRate: facts.sampleRate };
}

// The download's name: the run's, "lanterns-show.mp4", "lanterns-lenses-60fps.webm".
export function videoFileName(words, mimeType, sixty) {
  const run = words[0] === 'run' ? words[1] : 'show';
  const extension = mimeType.startsWith('video/webm') ? 'webm' : 'mp4';
  return `lanterns-${run}${sixty ? '-60fps' : ''}.${extension}`;
}

function base64Of(bytes) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result.slice(reader.result.indexOf(',') + 1));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(new Blob([bytes]));
  });
}

// The `save-video` parameter: the file made at once, for the tests.
// `sayFailures(failures, run)` says what went wrong in the run.
export async function saveVideoForTests(show, runFiles, params, say, sayFailures) {
  window.lanternsVideo = { progress: 0 };
  try {
    const { words, run, problems } = await runFiles.prepare({ check: false });
    problems.forEach(say);
    const started = performance.now();
    const made = await makeVideo(show, words, {
      sixty: params.get('save-video') === '60', onFailures: (failures) => sayFailures(failures, run),
      onProgress: (progress) => { window.lanternsVideo = { progress }; },
      signal: new AbortController().signal,
    });
    const seconds = (performance.now() - started) / 1000;
    window.lanternsVideo = { mimeType: made.mimeType, base64: await base64Of(made.bytes),
                             exitCode: made.exitCode, seconds };
  } catch (error) {
    window.lanternsVideo = { error: String(error.message ?? error) };
  }
}

// A sentence of the page's own words begins with a capital.
const sentence = (text) => text.charAt(0).toUpperCase() + text.slice(1);

// The buttons (on the bar and the end screen), the 60 fps choice, the
// progress bar and the cancel button. `page`: { moduleReady, show() and
// runFiles() (null until the module has loaded), stopLive() (ends a live
// run, resolves once it has), restSound() (stills the sound output until
// the next run), done() (after a file, or a cancel), say(text, kind) (kind
// as messages.js has them), sayFailures(failures, run), endText(text) and
// endTextNow() (the end screen's words) }.
export function setUpSaveVideo(page) {
  const buttons = [document.getElementById('save-video'), document.getElementById('save-video-end')];
  const sixtyBox = document.getElementById('video-sixty');
  const making = document.getElementById('video-making');
  const bar = document.getElementById('video-progress');
  let controller = null;

  // Whether the browser encodes the video at all, at an ordinary rate; the
  // 60 fps choice goes with the buttons.
  page.moduleReady.then(() => videoAbilities(videoFormat(page.show().facts()), 60)).then(({ why }) => {
    if (!why) return;
    for (const button of buttons) {
      button.disabled = true;
      button.textContent = `No video: ${why}`;
    }
    sixtyBox.disabled = true;
  }, () => {});  // a module that did not load is said where the page loads it

  async function save(event) {
    event.stopPropagation();
    const show = page.show();
    if (controller) return;
    if (!show) { page.say('The show is still loading; the video can be made once it is here.', 'note'); return; }
    controller = new AbortController();
    for (const button of buttons) button.disabled = true;
    sixtyBox.disabled = true;
    document.body.classList.add('making-video');
    making.classList.remove('hidden');
    bar.value = 0;
    const endWords = page.endTextNow();
    // The end screen, which the stopped run shows, says how far it is.
    const showProgress = (progress) => {
      bar.value = progress;
      page.endText(`Making the video, ${Math.floor(progress * 100)} %`);
    };
    try {
      await page.stopLive();
      await page.restSound();
      showProgress(0);
      const sixty = sixtyBox.checked;
      const { words, run, problems } = await page.runFiles().prepare({ check: false });
      problems.forEach((problem) => page.say(problem));
      page.say('Making the video…', 'progress');
      const made = await makeVideo(show, words, { sixty, signal: controller.signal, onProgress: showProgress,
                                                  onFailures: (failures) => page.sayFailures(failures, run) });
      if (made) {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([made.bytes], { type: made.mimeType }));
        link.download = videoFileName(words, made.mimeType, sixty);
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
        page.say(`Saved ${link.download} (${(made.bytes.length / 1e6).toFixed(1)} MB).`, 'note');
      } else {
        page.say('Video cancelled.', 'note');
      }
    } catch (error) {
      page.say(sentence(error.message));
    } finally {
      controller = null;
      for (const button of buttons) button.disabled = false;
      sixtyBox.disabled = false;
      making.classList.add('hidden');
      document.body.classList.remove('making-video');
      page.endText(endWords);
      page.done();
    }
  }
  for (const button of buttons) button.addEventListener('click', save);
  document.getElementById('video-cancel').addEventListener('click', (event) => {
    event.stopPropagation();
    controller?.abort();
  });
  return { busy: () => controller !== null };
}
