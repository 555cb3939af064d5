// What the page made for the visitor (the picture file from their photo,
// the stroke script from their clip), offered to keep: a link among the
// controls that saves the file, to play natively or drop here again another
// day, named for what it is to the visitor; its title names the file and
// what it was made from.
const offered = new Map();  // file name -> its link

export function offerMade(fileName, bytes, madeFrom, label, detail = '') {
  const area = document.getElementById('made');
  let link = offered.get(fileName);
  if (!link) {
    link = document.createElement('a');
    link.className = 'control';
    link.download = fileName;
    area.append(link);
    offered.set(fileName, link);
  } else {
    URL.revokeObjectURL(link.href);
  }
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.textContent = label;
  link.title = `${fileName}, made from ${madeFrom}${detail ? `: ${detail}` : ''}`;
  area.classList.remove('hidden');
}
