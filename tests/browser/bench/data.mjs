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

// The documentation-like site of the visitor benchmark: its own seed, so it is the same site
// whatever else is generated.
let manualSeed = 20261215;
const manualRnd = () => ((manualSeed = (manualSeed * 1103515245 + 12345) % 2147483648) / 2147483648);
const manualSyllables = ['ka', 'lo', 'mi', 'ne', 'ro', 'sa', 'tu', 've', 'qui', 'dra', 'pel', 'zor', 'an', 'ex', 'ul'];
export const manualVocabulary = Array.from({ length: 6000 }, () => {
  let w = '';
  const n = 2 + Math.floor(manualRnd() * 3);
  for (let i = 0; i < n; i++) w += manualSyllables[Math.floor(manualRnd() * manualSyllables.length)];
  return w;
});
const manualStart = manualSeed;
const manualCommon = ['the', 'of', 'and', 'to', 'a', 'in', 'is', 'function', 'value', 'returns', 'module', 'the'];
const manualWord = () => (manualRnd() < 0.45 ? manualCommon[Math.floor(manualRnd() * manualCommon.length)] : manualVocabulary[Math.floor(manualRnd() * manualVocabulary.length)]);

// 2 to 30 KB of text per page, most pages near the short end as in a manual, code samples with
// "&lt;", "&gt;", "&amp;" and "&quot;" on nine pages in ten. The same pages on every call.
export function manualIndex(n) {
  manualSeed = manualStart;
  const rows = [];
  for (let i = 1; i <= n; i++) {
    const kb = 2 + Math.floor(28 * manualRnd() * manualRnd());
    const parts = [];
    let size = 0;
    while (size < kb * 1024) {
      const sentence = Array.from({ length: 8 + Math.floor(manualRnd() * 12) }, manualWord).join(' ') + '. ';
      parts.push(sentence);
      size += sentence.length;
    }
    if (i % 97 === 0) parts.push('say &quot;hi&quot; to AT&amp;T &lt;b&gt; ');
    // Code samples, as documentation has on nearly every page: the index keeps their "<", ">"
    // and double quotes as references, and a few pages hold a dash written as a reference.
    if (i % 10 !== 0) {
      const lines = 1 + Math.floor(manualRnd() * 4);
      for (let k = 0; k < lines; k++) {
        const a = manualVocabulary[Math.floor(manualRnd() * manualVocabulary.length)];
        const b = manualVocabulary[Math.floor(manualRnd() * manualVocabulary.length)];
        parts.push(`if ${a} &lt; ${b} &amp;&amp; ${b} &gt; 0: return &quot;${a}&quot;${k % 2 ? ' &#8212; ' : ' '}`);
      }
    }
    if (i % 500 === 7) parts.push('zanzibarite ');
    rows.push([`Page ${i}`, `manual/section${i}.html`, `Section ${i}: ${manualWord()} ${manualWord()}`,
      i % 3 ? `${manualWord()} ${manualWord()} ${manualWord()} ${manualWord()}` : '', parts.join('')]);
  }
  return rows;
}
