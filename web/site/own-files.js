// The visitor's own files (dropped or picked), as the next runs take them:
// the data files by their names, and the music. One object holds them; the
// kinds of file put what they take here, and the run's set-up reads them.
export class OwnFiles {
  constructor() {
    this.data = new Map();   // data file name -> bytes
    this.music = null;       // { path, bytes }
    this.names = new Map();  // data file name, or 'music' -> what the visitor calls it
  }

  // `fileName` (a data file's name) is now `bytes`, called `shownAs`.
  setData(fileName, bytes, shownAs) {
    this.data.set(fileName, bytes);
    this.names.set(fileName, shownAs);
  }

  // The music is now the module in `bytes`, at `path` in the page's folders.
  setMusic(path, bytes, shownAs) {
    this.music = { path, bytes };
    this.names.set('music', shownAs);
  }

  // page path -> what the visitor calls it, for the data files in `dataFolder`.
  pathNames(dataFolder) {
    const names = new Map();
    for (const [name, shown] of this.names) names.set(name === 'music' ? this.music.path : `${dataFolder}/${name}`, shown);
    return names;
  }
}
