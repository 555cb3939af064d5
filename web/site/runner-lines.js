// The runner's lines (the module's standard error) of the run that plays,
// kept as they are for the check result and passed to the messages; and
// what went wrong in the run, said in the visitor's terms, with the names
// the run's set-up gave its paths.
import { failureWords } from './visitor-words.js';

export class RunnerLines {
  constructor(messages) {
    this.messages = messages;
    this.run = { names: new Map(), programs: [], program: null };
    this.lines = [];  // this run's
  }

  // A run starts: `run`: { names, programs, program } (visitor-words.js).
  beginRun(run) {
    this.run = run;
    this.lines = [];
  }

  line(text) {
    this.lines.push(text);
    this.messages.runnerLine(text);
  }

  // The run's failures (page_outcome.h), in words; those of another run
  // than the one begun (a video's) with its own `run`.
  say(failures, run = this.run) {
    for (const failure of failures) this.messages.add(failureWords(failure, run));
  }
}
