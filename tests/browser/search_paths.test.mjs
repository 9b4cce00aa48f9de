// The page finds a word in two ways: in the texts as stored, when the word and the text allow it,
// and in the texts decoded and upper-cased. Both must give the visitor the same answer. Here
// both run on the same page rows of one generated index, for many queries in every search mode,
// with and without case, and must find the same matches at the same positions with the same
// lengths in every element of every page.
//
// The characters most likely to tell the two apart are those whose case forms are ASCII letters
// or change length ("ı" is "I" in upper case, "ſ" is "S", "ß" is "SS", "ﬃ" is "FFI", the Kelvin
// sign is "k" in lower case). They are taken from the browser itself, so a character that a
// later browser adds to them is tested too; each one stands in its own page at a word's start,
// inside and at its end, beside the ASCII words the queries look for, at the start and end of
// the text, and as references of each kind. Random texts mix Turkish, German, Greek with its
// final sigma, Cyrillic, combining marks and references with ASCII words; the queries are
// fixed ones, the ASCII letters of those characters' case forms, and pieces of the texts as a
// reader sees them. The generator is seeded (QUILL_SEED repeats a run).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { buildPage, openSuite, closeSuite, openPage } from './lib.mjs';

const SEED = Number(process.env.QUILL_SEED) || 78001;

let server;
let browser;
let work;

before(async () => ({ work, server, browser } = await openSuite('quill-paths-')));
after(() => closeSuite({ work, server, browser }));

function generator(seed) {
  let s = seed >>> 0;
  const next = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  return { next, int, pick: (a) => a[int(a.length)] };
}

const ASCII = ['yap', 'kap', 'alt', 'kitap', 'me', 'the', 'i', 'n', 's', 'ss', 'a', 'ab', 'cd', 'x', 'y', 'xy',
  'is', 'ist', 'Messe', 'STRASSE', 'ff', 'fi', 'st', 'k', 'h', 'j', 'x1', '42', 'Search', 'ON'];
const WORDS = [
  // Turkish
  'yapı', 'kapı', 'Altın', 'tarım', 'yapılandırma', 'Bilgisayarı', 'açın', 'Kitapı', 'okuyun', 'İstanbul',
  'ılık', 'IŞIK', 'şişe', 'iı', 'Iİ', 'KAPI',
  // German, old German as transcribed
  'Straße', 'groß', 'Meſſe', 'iſt', 'Maße', 'ſein', 'daſs', 'Fuß', 'STRAẞE',
  // Greek, final sigma and letters whose capitals are longer
  'Σίσυφος', 'λόγος', 'ΌΣΟΣ', 'σοφός', 'ς', 'ΐ', 'ΰ', 'ᾳ', 'ὐ', 'ᾈ',
  // Cyrillic
  'Москва', 'ёлка', 'ЁЛКА', 'Ӏ', 'іІ',
  // combining marks
  'e\u0301', 'cafe\u0301', 'i\u0307', 'yap\u0131\u0307', 'n\u0303', 's\u0323\u0307', 'a\u0308b',
];
// References the index may keep: the five it writes itself, numeric ones in both forms, named
// ones, ones that stand for letters, digits, white space or the characters above, unknown ones.
const REFERENCES = ['&quot;', '&amp;', '&lt;', '&gt;', '&apos;', '&#305;', '&#x131;', '&imath;', '&#383;', '&#x17F;',
  '&#48;', '&#65;', '&#x61;', '&eacute;', '&szlig;', '&nbsp;', '&#160;', '&#9;', '&#10;', '&#32;', '&#8212;', '&mdash;',
  '&fflig;', '&filig;', '&THE;', '&unknownname;', '&#x1F600;', '&#0;', '&amp;amp;', '&ampzed;', '&Kopf;', '&#8490;',
  '&#223;', '&#x1E9E;', '&#329;', '&#496;', '&#x2028;'];
const GAPS = [' ', ' ', ' ', ' ', '  ', '\u00a0', ' \u00a0', '. ', ', ', '-', "'", '', '', ';', ' &nbsp; ', '&#32;', '\t', '*'];

// Every character whose case forms hold an ASCII letter or digit, or differ in length from it.
async function foldingCharacters(context) {
  const tab = await context.newPage();
  const found = await tab.evaluate(() => {
    const out = [];
    for (let cp = 0x80; cp <= 0x10ffff; cp++) {
      if (cp >= 0xd800 && cp <= 0xdfff) continue;
      const c = String.fromCodePoint(cp);
      const upper = c.toUpperCase();
      const lower = c.toLowerCase();
      if (/[A-Za-z0-9]/.test(upper + lower) || upper.length !== c.length || lower.length !== c.length) out.push(cp);
    }
    return out;
  });
  await tab.close();
  return found;
}

// The page rows: one page for each folding character, then random texts. A row is
// [key, URL, title, description, content] in the stored form.
function pagesFor(folding, rnd) {
  const rows = [];
  for (const cp of folding) {
    const c = String.fromCodePoint(cp);
    const hex = cp.toString(16);
    rows.push([`F${cp}`, `f${hex}${c}.html`, `${c}${c} a${c} ${c}`, `yap&#${cp}; ab&#x${hex};cd &#${cp};kap x&#x${hex.toUpperCase()};y`,
      `${c}ab yap${c} ${c} kap${c}${c} x${c}y ${c}${c}ab, ab${c}cd. ${c}I yap${c}ı ı${c}s n${c}${c}n ${c}`]);
  }
  const token = () => {
    const r = rnd.next();
    if (r < 0.35) return rnd.pick(ASCII);
    if (r < 0.7) return rnd.pick(WORDS);
    if (r < 0.8) return rnd.pick(REFERENCES);
    const c = String.fromCodePoint(rnd.pick(folding));
    return rnd.pick([c, `yap${c}`, `${c}ab`, `x${c}y`, `${rnd.pick(ASCII)}${c}${rnd.pick(ASCII)}`]);
  };
  const text = (n) => {
    let t = '';
    for (let k = 0; k < n; k++) t += (k ? rnd.pick(GAPS) : '') + token();
    return t;
  };
  for (let i = 0; i < 260; i++) rows.push([`R${i}`, i % 5 ? `r${i}.html` : `r${i}/${text(2)}.html`, text(1 + rnd.int(5)),
    i % 3 ? text(2 + rnd.int(8)) : '', text(5 + rnd.int(40))]);
  return rows;
}

// Runs each query with its settings on the page, every element of every page searched once
// with the stored texts allowed and once in the decoded texts only; returns what differs and
// how much the search of stored texts took on.
function compareSearches(queries) {
  const searchRun = window.SearchRun;
  const rawSearch = window.RawSearch;
  let stored = 0;
  window.SearchRun = () => {};
  window.RawSearch = (i, j) => {
    const took = rawSearch(i, j);
    if (took) stored = 1;
    return took;
  };
  const found = (i) => {
    const row = page[i];
    const n = row[MatchCount];
    const lengths = MatchLengths[i];
    return JSON.stringify([n, row.slice(MatchPosition, MatchPosition + n), Array.from({ length: n }, (_, k) => (lengths && lengths[k]) || 0)]);
  };
  const diffs = [];
  const covered = {};
  let compared = 0;
  let storedMatches = 0;
  try {
    for (const [query, mode, caseSensitive] of queries) {
      SearchMode = mode;
      CaseSensitive = caseSensitive;
      document.forms.formSearch.txtSearch.value = query;
      startsearch();
      const patterns = RawPatterns;
      for (let i = 1; i < page.length; i++) {
        for (const j of [URL, Title, Description, Content]) {
          stored = 0;
          RawPatterns = patterns;
          SearchElement(i, j, '');
          const asStored = found(i);
          const tookIt = stored;
          RawPatterns = null;
          SearchElement(i, j, '');
          const decoded = found(i);
          RawPatterns = patterns;
          compared++;
          if (asStored !== decoded) {
            if (diffs.length < 8) diffs.push({ query, mode, caseSensitive, page: i, element: j, text: String(page[i][j]), stored: asStored, decoded });
            continue;
          }
          if (tookIt && page[i][MatchCount] > 0) {
            storedMatches++;
            for (const ch of new Set(String(page[i][j]))) if (ch > '~') covered[ch] = (covered[ch] || 0) + 1;
          }
        }
      }
    }
  } finally {
    window.SearchRun = searchRun;
    window.RawSearch = rawSearch;
  }
  return { diffs, covered, compared, storedMatches };
}

// Pieces of the texts as a reader sees them: what a visitor would copy from a page and search.
function textPieces([n, seed]) {
  let s = seed >>> 0;
  const rnd = () => { s = (Math.imul(s, 1103515245) + 12345) >>> 0; return s / 4294967296; };
  const out = [];
  while (out.length < n) {
    const i = 1 + Math.floor(rnd() * (page.length - 1));
    const text = HTMLDecode(String(page[i][[Title, Description, Content][Math.floor(rnd() * 3)]]));
    if (!text) continue;
    const at = Math.floor(rnd() * text.length);
    const piece = text.substr(at, 1 + Math.floor(rnd() * 14)).replace(/^\s+|\s+$/g, '');
    if (piece && !/[&"<>'*]/.test(piece)) out.push(piece);
  }
  return out;
}

test('the search of stored texts finds what the decoding search finds, on every text', async () => {
  const folding = await foldingCharacters(browser.context);
  // The characters the page is known to meet among them: a browser that loses one of them
  // no longer tests what this test is for.
  for (const c of 'ıſßﬀﬁﬂﬃﬄﬅﬆŉǰİ\u212a') assert.ok(folding.includes(c.codePointAt(0)), `${c} folds to ASCII or changes length`);
  const rnd = generator(SEED);
  const rows = pagesFor(folding, rnd);
  const url = server.put('paths.html', buildPage({ pages: rows, advanced: { 41: 'No' } }, work));
  const { page, errors } = await openPage(browser.context, url);

  // The ASCII letters of each folding character's case forms, alone and beside the words its page
  // holds them with.
  const letters = [...new Set(folding.map((cp) => {
    const c = String.fromCodePoint(cp);
    return (c.toUpperCase() + c.toLowerCase()).replace(/[^A-Za-z0-9]/g, '');
  }).filter(Boolean).flatMap((l) => [l, l.toLowerCase(), l[0]]))];
  const fixed = ['yap', 'kap', 'alt', 'kitap', 'n', 'i', 'me', 'messe', 'ist', 'is', 's', 'ss', 'strasse', 'yapi', 'YAPI',
    'kapi', 'altin', 'bilgisayari', 'acin', 'ab', 'cd', 'x', 'y', 'xy', 'a', 'yap ve', 'ab cd', 'the', '42', 'x1', 'on',
    '*ap', 'yap*', '*a*', '*i', 'i*', 'k', 'ff', 'fi', 'st', 'h', 'j', 'yap kap', 'ka', 'sa', 'ı', 'ſ', 'yapı', 'meſſe', 'iſt'];
  const derived = letters.flatMap((l) => [l, `yap${l}`, `${l}ab`, `x${l}y`, `kap${l}`]);
  const pieces = await page.evaluate(textPieces, [400, SEED]);
  const queries = [];
  for (const q of fixed) for (let mode = 0; mode < 3; mode++) for (const cs of [false, true]) queries.push([q, mode, cs]);
  for (const q of derived) queries.push([q, rnd.int(3), rnd.next() < 0.3]);
  for (const q of pieces) {
    const star = rnd.next();
    const query = star < 0.1 ? `*${q}` : star < 0.2 ? `${q}*` : star < 0.25 ? `*${q}*` : q;
    queries.push([query, rnd.int(3), rnd.next() < 0.4]);
  }

  const seen = await page.evaluate(compareSearches, queries);
  await page.close();
  assert.deepEqual(errors, []);
  assert.deepEqual(seen.diffs, [], `seed ${SEED}: the two searches differ (stored / decoded: [count, positions, lengths])`);
  // The comparison is not one of texts the stored search passed on or found nothing in.
  assert.ok(seen.storedMatches > 5000, `${seen.storedMatches} elements with matches found in the stored texts, of ${seen.compared}`);
  const missed = folding.map((cp) => String.fromCodePoint(cp)).filter((c) => !seen.covered[c]);
  assert.deepEqual(missed, [], 'folding characters never in a stored text the search found something in');
});
