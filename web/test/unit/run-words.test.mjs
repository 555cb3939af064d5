// The run's command line from the URL's parameters: live, a bad key-at is
// said and left out; check mode passes everything as the runner would get it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { runWords } from '../../site/run-words.js';

// The runner's parser, as far as these words go: a key-at must be a number.
const show = {
  asked: [],
  wordsProblem(words) {
    this.asked.push(words);
    const at = words.indexOf('--key-at');
    return at >= 0 && !/^\d+(\.\d+)?$/.test(words[at + 1]) ? `--key-at ${words[at + 1]}: not a time` : '';
  },
};
const params = (query) => new URLSearchParams(query);

test('live: a bad key-at is left out and said; the good ones and the program stay', () => {
  const problems = [];
  const { words, problem } = runWords(show, params('program=lenses&key-at=soon&key-at=1.5&no-player'), false, problems);
  assert.deepEqual(words, ['run', 'lenses', '--key-at', '1.5', '--no-player']);
  assert.equal(problem, '');
  assert.deepEqual(problems, ['key-at=soon: not a time in seconds, so no key is pressed for it']);
});

test('check mode: every word as given, none asked about', () => {
  show.asked = [];
  const problems = [];
  const { words, problem } = runWords(show, params('key-at=soon'), true, problems);
  assert.deepEqual(words, ['show', '--key-at', 'soon']);
  assert.equal(problem, '');
  assert.deepEqual(problems, []);
  assert.deepEqual(show.asked, []);
});

test('a word kept as one word whatever it holds', () => {
  const { words } = runWords(show, params('program=a b --data /etc'), true, []);
  assert.deepEqual(words, ['run', 'a b --data /etc']);
});
