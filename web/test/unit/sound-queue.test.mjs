// The sound output's queue: a cushion first, then the blocks in order;
// underruns counted while the run goes on, silence counted as played after
// its end.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { SoundQueue } from '../../site/sound-queue.js';

// `frames` stereo frames numbered from `first`: left first + i, right -(first + i).
function block(first, frames) {
  const samples = new Float32Array(frames * 2);
  for (let i = 0; i < frames; ++i) { samples[2 * i] = first + i; samples[2 * i + 1] = -(first + i); }
  return samples;
}

function pull(queue, frames) {
  const left = new Float32Array(frames), right = new Float32Array(frames);
  const short = queue.fill(left, right);
  return { left: [...left], right: [...right], short };
}

test('nothing plays until the cushion is queued; then the blocks play in order across their ends', () => {
  const queue = new SoundQueue(6);
  queue.take({ samples: block(1, 4) });
  assert.deepEqual(pull(queue, 3).left, [0, 0, 0], 'short of the cushion: silence, not played');
  assert.equal(queue.report(0).started, false);
  assert.equal(queue.underruns, 0, 'waiting for the cushion is no underrun');
  queue.take({ samples: block(5, 4) });
  assert.deepEqual(pull(queue, 3), { left: [1, 2, 3], right: [-1, -2, -3], short: false });
  assert.deepEqual(pull(queue, 3).left, [4, 5, 6], 'on from the middle of the first block into the second');
  assert.deepEqual(queue.report(0.5), { played: 6, underruns: 0, time: 0.5, started: true });
});

test('running dry during the run is an underrun; after its end the silence counts as played', () => {
  const queue = new SoundQueue(2);
  queue.take({ samples: block(1, 3) });
  assert.deepEqual(pull(queue, 4), { left: [1, 2, 3, 0], right: [-1, -2, -3, 0], short: true });
  assert.equal(queue.underruns, 1);
  assert.equal(queue.played, 3);
  queue.take({ samples: block(4, 1) });
  queue.take({ end: true });
  assert.deepEqual(pull(queue, 4).left, [4, 0, 0, 0]);
  assert.equal(queue.underruns, 1, 'the run has ended: no underrun');
  assert.equal(queue.played, 3 + 4, 'the clock goes on to the last picture');
});

test('a run shorter than the cushion starts at its end; a reset starts over', () => {
  const queue = new SoundQueue(100);
  queue.take({ samples: block(1, 2) });
  queue.take({ end: true });
  assert.deepEqual(pull(queue, 2).left, [1, 2]);
  queue.take({ reset: true });
  assert.deepEqual(queue.report(0), { played: 0, underruns: 0, time: 0, started: false });
  queue.take({ samples: block(7, 2) });
  assert.deepEqual(pull(queue, 2).left, [0, 0], 'a new run waits for its own cushion');
});

test('the first frames played are kept, left and right in turn, from the start of play', () => {
  const queue = new SoundQueue(2, 3);
  queue.take({ samples: block(1, 2) });
  pull(queue, 1);
  queue.take({ samples: block(3, 4) });
  pull(queue, 4);
  assert.deepEqual([...queue.kept.slice(0, queue.keptFrames * 2)], [1, -1, 2, -2, 3, -3]);
});
