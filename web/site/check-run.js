// Check mode (`check`): the run played headless as fast as it goes, its
// result in window.lanternsResult = { exitCode, digests, seconds, messages }
// for the tests, as the native runner's --digests has it.
import { prepared } from './live-runs.js';

// `page`: { show, runFiles, runner, messages }.
export async function runCheck(page) {
  const words = await prepared(page, true);
  const started = performance.now();
  // Words the runner refuses end as its usage error does.
  const outcome = words ? await page.show.play(words, { check: true, sound: false, leadRefreshes: 0 })
    : { exitCode: page.show.facts().exitCodes.usage, failures: [], digests: [] };
  page.runner.say(outcome.failures);
  window.lanternsResult = { exitCode: outcome.exitCode, digests: outcome.digests,
                            seconds: (performance.now() - started) / 1000, messages: page.runner.lines };
}
