// The runner's lines (the module's standard error) of the run that plays:
// kept for the check result, passed to the messages as they are, and said
// in the visitor's terms, with the names the run's set-up gave its paths.
import { plainWords } from './visitor-words.js';

export class RunnerLines {
  constructor(messages) {
    this.messages = messages;
    this.names = new Map();  // page path -> what the visitor calls it
    this.lines = [];         // this run's
  }

  beginRun(names) {
    this.names = names;
    this.lines = [];
  }

  line(text) {
    this.lines.push(text);
    this.messages.runnerLine(text);
    if (text.startsWith('lanterns: ')) this.messages.add(plainWords(text, this.names));
  }
}
