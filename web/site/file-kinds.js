// The visitor's files (dropped or picked) taken for what their content is:
// the sniffer names the kind, and the kind's entry below takes the file, or
// refuses it in words. A file beyond what its kind can be is refused before
// it is read. A file no kind takes is refused in words, and what was there
// stays: a bad file never sticks.
import { clipKind } from './clip-script.js';
import { sniff } from './file-sniffer.js';
import { offerMade } from './made-files.js';
import { makePictureFile } from './picture-maker.js';
import { imageWords, kSavePicture, refusal, tooLarge } from './visitor-words.js';

// Each kind: `what` it is in words, `limitBytes(facts)`, the most a file of
// the kind can be, and `take(bytes, name, show, facts, ownFiles)`, which
// takes it (or throws an Error in words) and returns what became of it.
const imageKind = {
  what: 'an image',
  limitBytes: (facts) => facts.limits.imageBytes,
  async take(bytes, name, show, facts, ownFiles) {
    const picture = await makePictureFile(show, bytes, name, facts.pictureBytes);
    ownFiles.setData(facts.pictureFile, picture, `the picture made from ${name}`);
    offerMade(facts.pictureFile, picture, name, kSavePicture);
    return `${name}: your photo is in the show now (the globes and the rolling picture)`;
  },
};

// A data file the programs read, known by its exact size.
function dataFileKind(what, fileOf, bytesOf) {
  return {
    what,
    limitBytes: bytesOf,
    async take(bytes, name, show, facts, ownFiles) {
      ownFiles.setData(fileOf(facts), bytes, name);
      return `${name}: taken as ${what.replace(/^a /, 'the ')}`;
    },
  };
}

// The page path of a module the visitor gave, by its name.
export function musicPath(facts, name) {
  return `${facts.folders.music}/${name.replace(/[^A-Za-z0-9._-]/g, '_')}`;
}

const kinds = {
  clip: clipKind(imageKind),
  image: imageKind,
  picture: dataFileKind('a picture file', (facts) => facts.pictureFile, (facts) => facts.pictureBytes),
  script: dataFileKind('a stroke script', (facts) => facts.scriptFile, (facts) => facts.scriptBytes),
  module: {
    what: 'a module',
    limitBytes: (facts) => facts.limits.moduleBytes,
    async take(bytes, name, show, facts, ownFiles) {
      const problem = show.moduleProblem(bytes, name);
      if (problem) throw new Error(problem);
      ownFiles.setMusic(musicPath(facts, name), bytes, name);
      return `${name}: the music now`;
    },
  },
};

// Takes the files given, one batch after another: files given while others
// are being taken wait for them. Each batch is a new matter for the messages.
export class FileTaker {
  constructor(show, ownFiles, messages) {
    this.show = show;
    this.ownFiles = ownFiles;
    this.messages = messages;
    this.giving = Promise.resolve();
  }

  // Resolves once `files` have been taken or refused, aloud; to how many
  // were taken.
  give(files) {
    const batch = this.giving.then(() => this.take(files));
    this.giving = batch.catch(() => {});
    return batch;
  }

  async take(files) {
    const { show, messages } = this;
    messages.replace();
    const facts = show.facts();
    let taken = 0;
    for (const file of files) {
      const head = new Uint8Array(await file.slice(0, facts.moduleHeaderBytes).arrayBuffer());
      const kind = kinds[sniff(head, file.size, facts, (bytes, size) => show.mayBeModule(bytes, size))];
      try {
        if (!kind) throw new Error(refusal(file.name, file.size, facts));
        const limit = kind.limitBytes(facts);
        if (file.size > limit) throw new Error(tooLarge(file.name, file.size, kind.what, limit));
        messages.note(await kind.take(new Uint8Array(await file.arrayBuffer()), file.name, show, facts, this.ownFiles));
        taken += 1;
      } catch (error) {
        messages.add(imageWords(error.message));
      }
    }
    return taken;
  }
}
