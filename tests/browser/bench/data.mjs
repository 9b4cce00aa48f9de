// The generated index of the benchmarks: a deterministic vocabulary and page texts of typical
// size (about 1 KB of content per page), with accented words, "ß" and a few stored references.
let seed = 12345;
const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const syllables = ['ka', 'lo', 'mi', 'ne', 'ro', 'sa', 'tu', 've', 'qui', 'dra', 'pel', 'zor', 'an', 'ex', 'ul'];
export const vocabulary = Array.from({ length: 3000 }, () => {
  let w = '';
  const n = 2 + Math.floor(rnd() * 3);
  for (let i = 0; i < n; i++) w += syllables[Math.floor(rnd() * syllables.length)];
  return w;
});
const common = ['the', 'search', 'engine', 'page', 'site', 'data', 'and', 'of', 'caf&eacute;', 'Stra&szlig;e'];
const word = () => (rnd() < 0.3 ? common[Math.floor(rnd() * common.length)] : vocabulary[Math.floor(rnd() * vocabulary.length)]);
const words = (n) => Array.from({ length: n }, word).join(' ');

export function index(pages) {
  const rows = [];
  for (let i = 1; i <= pages; i++) {
    const content = words(150).replace(/caf&eacute;/g, 'café').replace(/Stra&szlig;e/g, 'Straße') +
      (i % 50 === 0 ? ' say &quot;hi&quot; to AT&amp;T' : '');
    rows.push([`Page ${i}: page${i}.html`, `page${i}.html`, words(4), i % 3 ? words(12) : '', content]);
  }
  return rows;
}

