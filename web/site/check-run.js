// Check mode (`check`): the run played headless as fast as it goes, its
// result in window.lanternsResult = { exitCode, digests, seconds, messages }
// for the tests, as the native runner's --digests has it.
import { prepared } from './live-runs.js';

// `page`: { show, runFiles, runner, messages }.
export async function runCheck(page) {
  const words = await prepared(page, true);
  const started = performance.now();
  // Words the runner refuses end as its usage error does.
  const exitCode = words ? await page.show.play(words, { check: true, sound: false, leadRefreshes: 0 })
    : page.show.facts().exitCodes.usage;
  window.lanternsResult = { exitCode, digests: words ? page.show.digests() : [],
                            seconds: (performance.now() - started) / 1000, messages: page.runner.lines };
}
