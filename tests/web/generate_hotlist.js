// Writes a large hotlist, the same bytes on every run: folders nested up to
// eight deep, links with extra fields, values that need escaping, non-ASCII
// text, some lines ending in CR LF, and lines of free text between records.
'use strict';

const fs = require('fs');

// A small linear congruential generator: the same sequence everywhere.
function generator(seed) {
  let state = seed >>> 0;
  return (n) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % n;
  };
}

const kWords = ['notes', 'Kitchen & garden', 'travel', 'Reading <list>', 'music', 'Café', 'say "hi"', 'archive',
  'Straße', 'tools', 'work', '日本語', 'a/b', 'photos', 'recipes'];

function writeHotlist(file, bytes, seed = 20241215) {
  const next = generator(seed);
  const fd = fs.openSync(file, 'w');
  let chunk = [];
  let chunkBytes = 0;
  let written = 0;
  let depth = 0;
  let id = 0;
  const line = (text) => {
    const end = next(4) === 0 ? '\r\n' : '\n';
    chunk.push(text + end);
    chunkBytes += text.length + end.length; // close enough for sizing
  };
  line('Bookmarks kept since 2004');
  line('');
  while (written + chunkBytes < bytes) {
    const word = kWords[next(kWords.length)];
    const roll = next(100);
    id += 1;
    if (roll < 12 && depth < 8) {
      line('#FOLDER');
      line(`\tID=${id}`);
      line(`\tNAME=${word} ${id}`);
      line(`\tCREATED=${1000000000 + id}`);
      depth += 1;
    } else if (roll < 22 && depth > 0) {
      line('-');
      depth -= 1;
    } else if (roll < 24) {
      line(`free text about ${word}`);
    } else {
      line('#URL');
      line(`\tID=${id}`);
      line(`\tNAME=${word} number ${id}`);
      line(`\tURL=https://example.com/${encodeURIComponent(word)}/${id}?a=1&b=${next(1000)}`);
      line(`\tCREATED=${1000000000 + id}`);
    }
    line('');
    if (chunkBytes > 1 << 20) {
      written += fs.writeSync(fd, chunk.join(''));
      chunk = [];
      chunkBytes = 0;
    }
  }
  while (depth-- > 0) line('-');
  fs.writeSync(fd, chunk.join(''));
  fs.closeSync(fd);
}

module.exports = { writeHotlist };
