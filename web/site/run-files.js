// What a run reads, laid out in the module's folders before it starts: the
// visitor's own files (dropped or picked) over the URL's (data, music,
// picture), with the bundled sample for whatever they lack; and the run's
// words and what the visitor calls each of the page's paths.
import { fetchUrlFiles } from './fetched-files.js';
import { runWords } from './run-words.js';
import { failureWords } from './visitor-words.js';

export class RunFiles {
  constructor(show, params, ownFiles) {
    this.show = show;
    this.params = params;
    this.ownFiles = ownFiles;
    this.urlFiles = null;  // fetched once, by the first run
  }

  // Fills the data and music folders; returns { words, run, problems }
  // with the words of the run's command line, what the run's failures are
  // said with (`run`: { names, programs, program }, visitor-words.js: what
  // the visitor calls the page's paths, the longest first), and what went
  // wrong, in words. Throws
  // an Error in words when the show cannot play at all (with the runner's
  // line for it).
  async prepare({ check }) {
    const { show, params, ownFiles } = this;
    const facts = show.facts();
    const { data: dataFolder, music: musicFolder, sample: sampleFolder } = facts.folders;
    this.urlFiles ??= fetchUrlFiles(show, params, check);
    const got = await this.urlFiles;
    show.emptyFolder(dataFolder);
    show.emptyFolder(musicFolder);
    const write = (path, bytes) => { if (bytes) show.writeFile(path, bytes); };
    for (const [name, bytes] of got.data) write(`${dataFolder}/${name}`, bytes);
    if (got.picture) write(`${dataFolder}/${facts.pictureFile}`, got.picture);
    for (const [name, bytes] of ownFiles.data) write(`${dataFolder}/${name}`, bytes);
    const music = ownFiles.music || got.music;
    if (music) write(music.path, music.bytes);
    const problems = [...got.problems];
    const { words, problem } = runWords(show, params, check, problems);
    if (params.has('data')) words.push('--data', dataFolder);
    if (music) words.push('--music', music.path);
    const names = new Map([[dataFolder, 'your files'], ...got.names, ...ownFiles.pathNames(dataFolder)]);
    for (const name of [facts.pictureFile, facts.scriptFile]) names.set(`${sampleFolder}/${name}`, `the sample's ${name}`);
    const run = { names: new Map([...names].sort((a, b) => b[0].length - a[0].length)),
                  programs: facts.programs, program: params.get('program') };
    if (problem) {
      throw Object.assign(new Error(failureWords({ kind: 'words', detail: problem }, run)),
                          { runnerLine: `lanterns: ${problem}` });
    }
    return { words, run, problems };
  }
}
