// What the page says: sizes, refusals, and a run's failures by their kinds.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { failureWords, inBytes, refusal } from '../../site/visitor-words.js';

test('sizes in bytes, or in MiB from one MiB on', () => {
  assert.equal(inBytes(64768), '64,768 bytes');
  assert.equal(inBytes((1 << 20) - 1), '1,048,575 bytes');
  assert.equal(inBytes(1 << 20), '1 MiB');
  assert.equal(inBytes(1.5 * (1 << 20)), '1.5 MiB');
  assert.equal(inBytes(64 << 20), '64 MiB');
});

test('a file no kind takes: a data file\'s name of the wrong size is told its size', () => {
  const facts = { pictureFile: 'LANTERNS.05H', scriptFile: 'LANTERNS.04H', pictureBytes: 64768, scriptBytes: 324104 };
  assert.equal(refusal('lanterns.05h', 10, facts), 'lanterns.05h: 10 bytes; a picture file has 64,768 bytes');
  assert.equal(refusal('LANTERNS.04H', 10, facts), 'LANTERNS.04H: 10 bytes; a stroke script has 324,104 bytes');
  assert.match(refusal('notes.txt', 10, facts), /^notes\.txt: not an image, a module, a picture file \(64,768 bytes\)/);
});

test('a run\'s failures in the visitor\'s terms, by their kinds', () => {
  const programs = ['opening', 'lenses', 'vectors', 'strokes', 'closing'];
  // Longest first, as the run's set-up orders them: /data/LANTERNS.05H before /data.
  const names = new Map([['/data/LANTERNS.05H', 'LANTERNS.05H of data=mine/'], ['/music/x.xm', 'music=x.xm'],
                         ['/data', 'data=mine/']]);
  const run = { names, programs, program: 'lenses' };
  const cases = [
    [{ kind: 'part', program: 'lenses', detail: 'Cannot open file', cause: 'LANTERNS.05H: no such file in /data' }, run,
     'The lenses part stopped: Cannot open file (LANTERNS.05H: no such file in data=mine/)'],
    [{ kind: 'part', program: 'strokes', detail: 'Cannot open file', cause: '/data/LANTERNS.05H: cannot be read' }, run,
     'The strokes part stopped: Cannot open file (LANTERNS.05H of data=mine/: cannot be read)'],
    [{ kind: 'part', program: 'vectors', detail: 'Out of memory', cause: '' }, run, 'The vectors part stopped: Out of memory'],
    [{ kind: 'fault', detail: 'a write past the end of memory' }, run,
     'The show stopped on a fault: a write past the end of memory'],
    // The program is among the facts' or not: the words say which, whatever the runner's line.
    [{ kind: 'words', detail: 'unknown program bogus (the programs: ...)' }, { ...run, program: 'bogus' },
     'program=bogus: there is no such part; the parts are opening, lenses, vectors, strokes, closing'],
    [{ kind: 'words', detail: '--music: the player plays it, and --no-player leaves the player out' }, run,
     'music: the player plays it, and --no-player leaves the player out'],
    [{ kind: 'words', detail: '--key-at soon: not a time' }, { ...run, program: null }, 'key-at: soon: not a time'],
    [{ kind: 'files', detail: '--music /music/x.xm: not a module the player can play (bad header)' }, run,
     'music=x.xm: not a module the player can play (bad header)'],
  ];
  for (const [failure, context, words] of cases) assert.equal(failureWords(failure, context), words);
});
