// The words of the run's command line, from the URL's parameters, as the
// runner would get them. Live, a bad optional parameter is said and left
// out, and the show plays; check mode passes them as they are.

// { words, problem }: the words, and the runner's line for what is wrong
// with them ('' when nothing is). A key-at left out goes to `problems`.
export function runWords(show, params, check, problems) {
  const wordsProblem = (words) => (check ? '' : show.wordsProblem(words));
  const words = params.has('program') ? ['run', params.get('program')] : ['show'];
  for (const seconds of params.getAll('key-at')) {
    if (wordsProblem(['show', '--key-at', seconds])) {
      problems.push(`key-at=${seconds}: not a time in seconds, so no key is pressed for it`);
    } else {
      words.push('--key-at', seconds);
    }
  }
  if (params.has('no-player')) words.push('--no-player');
  return { words, problem: wordsProblem(words) };
}
