// The generated search page in headless Chromium: one table of queries per search mode, the
// output windows, accented text and hostile queries. Pages are built by quill_make_page from
// fixtures and served from 127.0.0.1.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { buildPage, openSuite, closeSuite, launchBrowser, openPage, submitQuery, readResults, searchOnce } from './lib.mjs';

// The index in its stored form: quotes and angle brackets as references, "&" as found.
const PAGES = [
  ['Page 1', 'alpha.html', 'Alpha Cats', 'About cats', 'The cat sat on the mat. A concatenate word, cat. Another cat here.'],
  ['Page 2', 'beta.html', 'Beta', 'Red and blue things', 'Nothing about felines but red dogs and blue birds.'],
  ['Page 3', 'gamma.html', 'Gamma', '', 'bobcat and catalogue and cat cat cat cat cat'],
  ['Page 4', 'delta.html', 'Delta red', '', 'blue sky over the sea'],
  ['Page 5', 'epsilon.html', 'Epsilon', 'Search tips', 'Search the SEARCH engine; research is not search.'],
  ['Page 6', 'zeta.html', 'Zeta', '', 'say &quot;hi&quot; &lt;b&gt;now&lt;/b&gt; at AT&amp;T and AT&T'],
  ['Page 7', 'eta.html', 'Eta', '', 'Die Straße ist groß; café au lait costs 5€. STRASSE'],
];

let server;
let browser;
let work;
const built = new Map();

before(async () => ({ work, server, browser } = await openSuite('quill-browser-')));
after(() => closeSuite({ work, server, browser }));

// Serves the page of a fixture (built once per distinct fixture) and returns its address.
function servePage(fixture) {
  const key = JSON.stringify(fixture);
  if (!built.has(key)) {
    const name = `search${built.size}.html`;
    server.put(name, buildPage({ pages: PAGES, ...fixture }, work));
    built.set(key, server.base + name);
  }
  return built.get(key);
}

// Runs one query on a fresh tab of the page and returns the results document's content.
async function search(fixture, query) {
  return searchOnce(browser.context, servePage(fixture), query);
}

async function runTable(fixture, rows) {
  for (const row of rows) {
    const results = await search({ ...fixture, ...row.fixture }, row.query);
    assert.deepEqual(results.entries, row.entries, `entries for ${JSON.stringify(row.query)}`);
    if (row.end) assert.equal(results.end, row.end, `count line for ${row.query}`);
    if (row.top) assert.equal(results.top, row.top, `top line for ${row.query}`);
  }
}

const AGAIN = 'Search Again';
const shown = (n) => `${n} ${n === 1 ? 'page shown.' : 'pages shown.'} ${AGAIN}`;
const NONE = `No pages matched your search. ${AGAIN}`;
const GAMMA_CAT = [
  '1. Gamma <gamma.html> | ".. bobcat and catalogue and [cat] cat cat cat cat .." | ".. bobcat and catalogue and cat [cat] cat cat cat .." | ".. bobcat and catalogue and cat cat [cat] cat cat .." | gamma.html - 5 matches',
  '2. Alpha Cats <alpha.html> | ".. The [cat] sat on the mat. A concatenate .." | ".. sat on the mat. A concatenate word, [cat]. Another cat here. .." | ".. A concatenate word, cat. Another [cat] here. .." | Description: About cats | alpha.html - 3 matches',
];

test('phrase mode: matching, wildcards, entities and blanks', async () => {
  await runTable({}, [
    { query: 'cat', entries: GAMMA_CAT, end: shown(2) },
    { query: 'SEARCH', entries: ['1. Epsilon <epsilon.html> | Description: [Search] tips | epsilon.html - matched description'] },
    { query: '*cat', entries: [
      '1. Gamma <gamma.html> | ".. bob[cat] and catalogue and cat cat cat .." | ".. bobcat and catalogue and [cat] cat cat cat cat .." | ".. bobcat and catalogue and cat [cat] cat cat cat .." | gamma.html - 6 matches',
      '2. Alpha Cats <alpha.html> | ".. The [cat] sat on the mat. A concatenate .." | ".. sat on the mat. A concatenate word, [cat]. Another cat here. .." | ".. A concatenate word, cat. Another [cat] here. .." | Description: About cats | alpha.html - 3 matches',
    ] },
    // A title match outranks any number of content matches.
    { query: 'cat*', entries: [
      '1. Alpha Cats <alpha.html> | Description: About cats | alpha.html - matched title',
      '2. Gamma <gamma.html> | ".. bobcat and [cat]alogue and cat cat cat cat cat .." | ".. bobcat and catalogue and [cat] cat cat cat cat .." | ".. bobcat and catalogue and cat [cat] cat cat cat .." | gamma.html - 6 matches',
    ] },
    // One match per word that holds the text: the rest of a word is skipped.
    { query: '*cat*', fixture: { pages: [['Page 1', 'a.html', 'A', '', 'concatenate, cat.']] },
      entries: ['1. A <a.html> | ".. con[cat]enate, cat. .." | ".. concatenate, [cat]. .." | a.html - 2 matches'] },
    { query: 'ab*cd', entries: [], end: NONE,
      top: 'You searched for [ab*cd.]ERROR: The wildcard character (*) must be at the beginning or end of the text.' },
    // Without wildcards a star is an ordinary character.
    { query: 'cat*', fixture: { advanced: { 2: 'No' } }, entries: [], end: NONE },
    { query: '**', entries: [], end: NONE },
    { query: '  sat   on  the ', entries: ['1. Alpha Cats <alpha.html> | ".. The cat [sat on the] mat. A concatenate word, .." | Description: About cats | alpha.html - 1 match'] },
    // Stored references are the characters they stand for, never words of their own.
    { query: 'quot', entries: [], end: NONE },
    { query: 'lt', entries: [], end: NONE },
    { query: 'AT&T', entries: ['1. Zeta <zeta.html> | ".. say "hi" <b>now</b> at [AT&T] and AT&T .." | ".. say "hi" <b>now</b> at AT&T and [AT&T] .." | zeta.html - 2 matches'] },
    // A phrase must end on a word boundary: '"hi" <b>' is followed by "now".
    { query: '"hi" <b>', entries: [], end: NONE },
    { query: '"hi" <b>now</b>', entries: ['1. Zeta <zeta.html> | ".. say ["hi" <b>now</b>] at AT&T and AT&T .." | zeta.html - 1 match'] },
    { query: 'html', entries: [
      '1. Alpha Cats <alpha.html> | Description: About cats | alpha.[html] - matched URL',
      '2. Beta <beta.html> | Description: Red and blue things | beta.[html] - matched URL',
      '3. Gamma <gamma.html> | gamma.[html] - matched URL',
      '4. Delta red <delta.html> | delta.[html] - matched URL',
      '5. Epsilon <epsilon.html> | Description: Search tips | epsilon.[html] - matched URL',
      '6. Zeta <zeta.html> | zeta.[html] - matched URL',
      '7. Eta <eta.html> | eta.[html] - matched URL',
    ], end: shown(7) },
  ]);
});

test('phrase mode: case sensitivity, sorting, element order and the results limit', async () => {
  await runTable({}, [
    { query: 'SEARCH', fixture: { advanced: { 48: 'Yes' } },
      entries: ['1. Epsilon <epsilon.html> | ".. Search the [SEARCH] engine; research is not .." | Description: Search tips | epsilon.html - 1 match'] },
    { query: 'Search', fixture: { advanced: { 48: 'Yes' } },
      entries: ['1. Epsilon <epsilon.html> | Description: [Search] tips | epsilon.html - matched description'] },
    // No sorting: index order.
    { query: 'cat', fixture: { sortMode: 1 }, entries: [
      GAMMA_CAT[1].replace('2.', '1.'), GAMMA_CAT[0].replace('1.', '2.')] },
    // Custom order, content first: the content is searched first and ranks first.
    { query: 'cat*', fixture: { sortMode: 2, sortPosition: [3, 2, 1, 0] }, entries: [
      '1. Gamma <gamma.html> | ".. bobcat and [cat]alogue and cat cat cat cat cat .." | ".. bobcat and catalogue and [cat] cat cat cat cat .." | ".. bobcat and catalogue and cat [cat] cat cat cat .." | gamma.html - 6 matches',
      '2. Alpha Cats <alpha.html> | ".. The [cat] sat on the mat. A concatenate .." | ".. sat on the mat. A concatenate word, [cat]. Another cat here. .." | ".. A concatenate word, cat. Another [cat] here. .." | Description: About cats | alpha.html - 3 matches',
    ] },
    // Elements not searched are skipped.
    { query: 'html', fixture: { wizard: { searched: [true, true, false, true] } }, entries: [], end: NONE },
    { query: 'html', fixture: { advanced: { 49: '3' } }, entries: [
      '1. Alpha Cats <alpha.html> | Description: About cats | alpha.[html] - matched URL',
      '2. Beta <beta.html> | Description: Red and blue things | beta.[html] - matched URL',
      '3. Gamma <gamma.html> | gamma.[html] - matched URL',
    ], end: shown(3) },
    { query: 'cat', fixture: { advanced: { 49: '1' } }, entries: [GAMMA_CAT[0]], end: shown(1) },
  ]);
});

// The ranking: one band per element in the owner's order, content matches by their count, ties
// (and every title, description or URL match) in index order. Each page matches "zed" in the
// elements noted; the first element searched that holds it is the one that ranks the page.
const RANKED = [
  ['Page 1', 'p1.html', 'One', '', 'zed'],                            // content 1
  ['Page 2', 'p2.html', 'Two zed', '', 'zed zed zed zed zed zed zed zed zed'], // title 1, content 9
  ['Page 3', 'p3.html', 'Three', 'zed zed', 'zed zed zed zed zed'],   // description 2, content 5
  ['Page 4', 'zed.html', 'Four', '', 'zed zed zed zed zed zed zed zed zed'], // URL 1, content 9
  ['Page 5', 'p5.html', 'Five', '', 'zed zed zed zed zed'],           // content 5
  ['Page 6', 'p6.html', 'Six', '', 'zed zed zed zed zed zed zed zed zed'], // content 9
  ['Page 7', 'p7.html', 'Seven', '', 'zed zed zed zed zed'],          // content 5
  ['Page 8', 'p8.html', 'Eight zed zed', 'zed', ''],                  // title 2, description 1
  ['Page 9', 'p9.html', 'Nine', 'zed', ''],                           // description 1
  ['Page 10', 'p10.html', 'Ten', '', 'nothing here'],
];

test('ranking: element bands in the owner\'s order, content by count, ties in index order', async () => {
  const rows = [
    // Default: title, description, URL, content.
    [{}, [2, 8, 3, 9, 4, 6, 5, 7, 1]],
    [{ sortMode: 1 }, [1, 2, 3, 4, 5, 6, 7, 8, 9]],
    // Custom order description, content, title, URL: content is searched before the title and
    // the URL, so pages 2 and 4 rank by their content counts.
    [{ sortMode: 2, sortPosition: [2, 0, 3, 1] }, [3, 8, 9, 2, 4, 6, 5, 7, 1]],
    // Custom order URL, title, content, description: a description match ranks last.
    [{ sortMode: 2, sortPosition: [1, 3, 0, 2] }, [4, 2, 8, 6, 3, 5, 7, 1, 9]],
    // The search order follows the custom positions even when the ranking keeps its default
    // bands: content is searched first, a description match still outranks every content match.
    [{ sortMode: 0, sortPosition: [3, 2, 1, 0] }, [8, 9, 2, 4, 6, 3, 5, 7, 1]],
    // Any of the words: the counts add up, the bands stay.
    [{ searchMode: 1, query: 'zed nothing' }, [2, 8, 3, 9, 4, 6, 5, 7, 1, 10]],
  ];
  for (const [fixture, order] of rows) {
    const { query = 'zed', ...rest } = fixture;
    const results = await search({ pages: RANKED, ...rest }, query);
    const ranked = results.entries.map((e) => Number(/<p?(\d+|zed)\.html>/.exec(e)[1].replace('zed', '4')));
    assert.deepEqual(ranked, order, JSON.stringify(fixture));
  }
  // The advanced page's "Sort Results" box, cleared, keeps the index order.
  const { page, errors } = await openPage(browser.context, servePage({ pages: RANKED, advancedPage: [0, 0, 0, 0, 0, 0, 0, 0, 1, 0] }));
  await page.uncheck('input[name=FormSortResults]');
  await submitQuery(page, 'zed');
  await page.waitForFunction(() => !document.forms.formSearch);
  const unsorted = (await readResults(page)).entries.map((e) => /<(\w+)\.html>/.exec(e)[1]);
  assert.deepEqual(unsorted, ['p1', 'p2', 'p3', 'zed', 'p5', 'p6', 'p7', 'p8', 'p9']);
  assert.deepEqual(errors, []);
  await page.close();
});

test('any-word mode', async () => {
  const any = { searchMode: 1 };
  await runTable(any, [
    { query: 'red blue', entries: [
      '1. Delta red <delta.html> | delta.html - matched title',
      '2. Beta <beta.html> | Description: Red and blue things | beta.html - matched description',
    ], end: shown(2) },
    { query: 'red  blue ', entries: [
      '1. Delta red <delta.html> | delta.html - matched title',
      '2. Beta <beta.html> | Description: Red and blue things | beta.html - matched description',
    ] },
    // The count is the sum over the words; no quotes outside the phrase mode.
    { query: 'felines cat', entries: [
      '1. Gamma <gamma.html> | gamma.html - 5 matches',
      '2. Alpha Cats <alpha.html> | Description: About cats | alpha.html - 3 matches',
      '3. Beta <beta.html> | Description: Red and blue things | beta.html - 1 match',
    ] },
    { query: 'felines *cat', entries: [] },
    { query: '*cat felines', fixture: { advanced: { 48: 'Yes' } }, entries: [
      '1. Gamma <gamma.html> | gamma.html - 6 matches',
      '2. Alpha Cats <alpha.html> | Description: About cats | alpha.html - 3 matches',
      '3. Beta <beta.html> | Description: Red and blue things | beta.html - 1 match',
    ] },
    { query: 'zzz yyy', entries: [], end: NONE },
  ]);
});

test('all-words mode', async () => {
  const all = { searchMode: 2 };
  await runTable(all, [
    // Every word must stand in one element: "Delta red" has red in its title, blue in its content.
    { query: 'red blue', entries: ['1. Beta <beta.html> | Description: Red and blue things | beta.html - matched description'], end: shown(1) },
    { query: 'mat cat', entries: ['1. Alpha Cats <alpha.html> | Description: About cats | alpha.html - 4 matches'] },
    { query: 'cat zzz', entries: [], end: NONE },
    { query: 'SEARCH research', fixture: { advanced: { 48: 'Yes' } }, entries: ['1. Epsilon <epsilon.html> | Description: Search tips | epsilon.html - 2 matches'] },
  ]);
});

test('accented text keeps its highlights', async () => {
  await runTable({}, [
    { query: 'straße', entries: ['1. Eta <eta.html> | ".. Die [Straße] ist groß; café au lait costs .." | eta.html - 1 match'] },
    { query: 'GROSS', entries: [], end: NONE },
    { query: 'groß; CAFÉ', entries: ['1. Eta <eta.html> | ".. Die Straße ist [groß; café] au lait costs 5€. .." | eta.html - 1 match'] },
    { query: '5€', entries: ['1. Eta <eta.html> | ".. Straße ist groß; café au lait costs [5€]. STRASSE .." | eta.html - 1 match'] },
    // "é" is no word character, so "caf" is a whole word of "café".
    { query: 'caf', entries: ['1. Eta <eta.html> | ".. Die Straße ist groß; [caf]é au lait costs 5€. STRASSE .." | eta.html - 1 match'] },
    // Letters whose capitals are longer (a ligature, "ß") keep every later highlight in place.
    { query: 'ärger', fixture: { pages: [['Page 1', 'l.html', 'L', '', 'Eine ﬁne Straße, Ärger']] },
      entries: ['1. L <l.html> | ".. Eine ﬁne Straße, [Ärger] .." | l.html - 1 match'] },
    // "ß" is no word character either, so the quote's start may fall right after it.
    { query: 'strasse', entries: ['1. Eta <eta.html> | ".. e ist groß; café au lait costs 5€. [STRASSE] .." | eta.html - 1 match'] },
  ]);
});

// The dotless "i" of Turkish and the long "s" of old German are letters of their words, as their
// capitals "I" and "S" are: a word is whole only where they end too. A page that also holds a
// reference standing for a letter or a digit (Page 6) answers as one without.
const DOTLESS = [
  ['Page 1', 'd1.html', 'One', '', 'Yeni yapı ve kapı.'],
  ['Page 2', 'd2.html', 'Two', '', 'Bunu yap ve kap.'],
  ['Page 3', 'd3.html', 'Three', '', 'Altın tarım yapılandırma.'],
  ['Page 4', 'd4.html', 'Four', '', 'Bilgisayarı açın. Kitapı okuyun.'],
  ['Page 5', 'd5.html', 'Five', '', 'Die Meſſe iſt groß.'],
  ['Page 6', 'd6.html', 'Six', '', 'Yeni yapı ve kapı, &#48; yap&#305;.'],
];

test('the dotless i and the long s are letters of their words', async () => {
  await runTable({ pages: DOTLESS }, [
    { query: 'yap', entries: ['1. Two <d2.html> | ".. Bunu [yap] ve kap. .." | d2.html - 1 match'], end: shown(1) },
    { query: 'kap', entries: ['1. Two <d2.html> | ".. Bunu yap ve [kap]. .." | d2.html - 1 match'], end: shown(1) },
    ...['alt', 'kitap', 'n', 'i', 'me', 'ss'].map((query) => ({ query, entries: [], end: NONE })),
    { query: 'kapi', entries: [
      '1. One <d1.html> | ".. Yeni yapı ve [kapı]. .." | d1.html - 1 match',
      '2. Six <d6.html> | ".. Yeni yapı ve [kapı], 0 yapı. .." | d6.html - 1 match',
    ] },
    { query: 'YAPI', entries: [
      '1. Six <d6.html> | ".. Yeni [yapı] ve kapı, 0 yapı. .." | ".. Yeni yapı ve kapı, 0 [yapı]. .." | d6.html - 2 matches',
      '2. One <d1.html> | ".. Yeni [yapı] ve kapı. .." | d1.html - 1 match',
    ] },
    { query: 'bilgisayari', entries: ['1. Four <d4.html> | ".. [Bilgisayarı] açın. Kitapı okuyun. .." | d4.html - 1 match'] },
    { query: 'messe ist', entries: ['1. Five <d5.html> | ".. Die [Meſſe iſt] groß. .." | d5.html - 1 match'] },
    { query: 'yap*', entries: [
      '1. Six <d6.html> | ".. Yeni [yap]ı ve kapı, 0 yapı. .." | ".. Yeni yapı ve kapı, 0 [yap]ı. .." | d6.html - 2 matches',
      '2. One <d1.html> | ".. Yeni [yap]ı ve kapı. .." | d1.html - 1 match',
      '3. Two <d2.html> | ".. Bunu [yap] ve kap. .." | d2.html - 1 match',
      '4. Three <d3.html> | ".. Altın tarım [yap]ılandırma. .." | d3.html - 1 match',
    ] },
  ]);
});

test('the naming schemes give the same results', async () => {
  for (const advanced of [{ 41: 'No' }, { 41: 'Yes', 42: 'quillsearch' }]) {
    const url = servePage({ advanced, seed: 7 });
    const text = await (await fetch(url)).text();
    if (advanced[41] === 'No') assert.match(text, /function SearchElement\(/);
    else assert.doesNotMatch(text, /SearchElement|sQr\(/);
    await runTable({ advanced, seed: 7 }, [{ query: 'cat', entries: GAMMA_CAT, end: shown(2) }]);
  }
});

test('the advanced search page takes its settings from the form', async () => {
  const fixture = { advancedPage: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1] };
  const { page, errors } = await openPage(browser.context, servePage(fixture));
  await page.selectOption('select[name=FormSearchMode]', '1');
  await page.selectOption('select[name=FormMaxResults]', '5');
  await page.uncheck('input[name=FormSearchURL]');
  await page.uncheck('input[name=FormDisplayQuoteCount]');
  await submitQuery(page, 'felines cat');
  await page.waitForFunction(() => !document.forms.formSearch);
  const results = await readResults(page);
  assert.deepEqual(results.entries, [
    '1. Gamma <gamma.html> | gamma.html',
    '2. Alpha Cats <alpha.html> | Description: About cats | alpha.html',
    '3. Beta <beta.html> | Description: Red and blue things | beta.html',
  ]);
  assert.deepEqual(errors, []);
  await page.close();
});

// One page, one content match, the entry written under different settings.
test('entry options: numbering, quotes, labels, links and match lines', async () => {
  const one = { pages: [['Page 1', 'a.html', 'Page &quot;One&quot;', 'Felines', 'A cat, a cat and one more cat.']] };
  const rows = [
    [{}, '1. Page "One" <a.html> | ".. A [cat], a cat and one more cat. .." | ".. A cat, a [cat] and one more cat. .." | ".. A cat, a cat and one more [cat]. .." | Description: Felines | a.html - 3 matches'],
    [{ advanced: { 1: 'No', 4: 'No', 5: 'No', 34: 'No' }, wizard: { quoteCount: '1' } },
      'Page "One" <a.html> | A [cat], a cat and one more cat. | Felines | a.html - 3 matches'],
    [{ wizard: { limitQuotes: false, showMatchDetails: false, indexed: [true, true, false, true] } }, '1. Page "One" <a.html> | Description: Felines'],
    [{ advanced: { 3: '4' }, wizard: { quoteCount: '1' } }, '1. Page "One" <a.html> | ".. A [cat], .." | Description: Felines | a.html - 3 matches'],
    // The window's edges fall between references, never inside one.
    [{ advanced: { 3: '4' }, pages: [['Page 1', 'a.html', 'A', '', 'a &lt;&lt;&lt;&lt; cat &gt;&gt;&gt;&gt; b']] }, '1. A <a.html> | ".. << [cat] .." | a.html - 1 match'],
  ];
  for (const [fixture, entry] of rows) {
    const results = await search({ ...one, ...fixture }, 'cat');
    assert.deepEqual(results.entries, [entry], JSON.stringify(fixture));
  }
  const targets = [['default', null], ['breakout', '_top'], ['new', '_blank'], ['named', 'main']];
  for (const [clickAction, target] of targets) {
    const { page } = await openPage(browser.context, servePage({ ...one, wizard: { clickAction, newWindowName: 'main' } }));
    await submitQuery(page, 'cat');
    await resultsOf(page);
    assert.equal(await page.$eval('a[href="a.html"]', (a) => a.getAttribute('target')), target, clickAction);
    await page.close();
  }
});

test('results document: template, top and count lines, document type', async () => {
  fs.writeFileSync(path.join(work, 'results.html'),
    '<html><head><title>Found</title><SCRIPT>var fromTemplate = 1;</SCRIPT></head><body><h1 id=banner>Our site &eacute;t&eacute;</h1><!--QMZ--><div id=footer>end</div></body></html>');
  const templated = await search({ wizard: { resultsTemplate: 'results.html' } }, 'search');
  assert.equal(templated.title, 'Found');
  assert.equal(templated.top, 'You searched for [search.]');
  assert.equal(templated.entries.length, 1);
  const { page } = await openPage(browser.context, servePage({ wizard: { resultsTemplate: 'results.html' } }));
  await submitQuery(page, 'search');
  await resultsOf(page);
  assert.equal(await page.evaluate(() => window.fromTemplate), 1, 'the template script runs');
  assert.equal(await page.textContent('#banner'), 'Our site été');
  assert.equal(await page.textContent('#footer'), 'end');
  await page.close();

  // Quotes and backslashes of translated texts reach the document as typed.
  const translated = await search({ translations: { 16: 'page "shown" \\ ok', 12: 'Back </script> "again"' } }, 'search');
  assert.equal(translated.end, '1 page "shown" \\ ok Back "again"');

  const bare = await search({ advanced: { 39: 'No', 40: 'No', 45: 'Yes' } }, 'search');
  assert.equal(bare.top, '');
  assert.equal(bare.end, AGAIN);
  const doctype = await (async () => {
    const { page: p } = await openPage(browser.context, servePage({ advanced: { 45: 'Yes', 46: '<!DOCTYPE html>' } }));
    await submitQuery(p, 'search');
    await resultsOf(p);
    const name = await p.evaluate(() => document.doctype && document.doctype.name);
    await p.close();
    return name;
  })();
  assert.equal(doctype, 'html');
});

// "Watermark" keeps the background picture still while the page scrolls, on the search page and
// on the results document it writes; without it the picture scrolls with the page.
test('a watermark background does not scroll, on the search page and on the results', async () => {
  server.put('back.gif', 'GIF89a', 'image/gif');
  for (const [details, attachment] of [
    ['Image=back.gif,Watermark,Color=#FFFFCC', 'fixed'],
    ['Image=back.gif,Color=#FFFFCC', 'scroll'],
  ]) {
    const { page, errors } = await openPage(browser.context, servePage({ formatting: { 9: ['Specify', details] } }));
    const seen = [];
    seen.push(await page.evaluate(() => getComputedStyle(document.body).backgroundAttachment));
    await submitQuery(page, 'search');
    await resultsOf(page);
    seen.push(await page.evaluate(() => getComputedStyle(document.body).backgroundAttachment));
    assert.deepEqual(seen, [attachment, attachment], details);
    assert.deepEqual(errors, [], details);
    await page.close();
  }
});

// Browsers look for the encoding declaration only in the first 1024 bytes of a page; a server
// that names no charset would otherwise have the UTF-8 page read as Windows-1252.
test('a template page is read as UTF-8 from a server that names no charset', async () => {
  const welcome = `<p>${'Welcome to our café. '.repeat(60)}</p>`;
  const templates = {
    'nohead.html': `<html><body><h1 id=title>Café</h1>${welcome}<!--QMZ--></body></html>`,
    'latehead.html': `<!DOCTYPE html>\n<!--${' '.repeat(1100)}-->\n<html><head><title>Café</title></head><body><h1 id=title>Café</h1><!--QMZ--></body></html>`,
  };
  for (const [name, text] of Object.entries(templates)) {
    fs.writeFileSync(path.join(work, name), text);
    const url = server.put(`bare-${name}`, buildPage({ pages: PAGES, wizard: { searchTemplate: name } }, work), 'text/html');
    const { page, errors } = await openPage(browser.context, url);
    assert.equal(await page.evaluate(() => document.characterSet), 'UTF-8', name);
    assert.equal(await page.textContent('#title'), 'Café', name);
    // The document type still comes first: the page keeps its standards mode.
    if (name === 'latehead.html') assert.equal(await page.evaluate(() => document.compatMode), 'CSS1Compat');
    await submitQuery(page, 'café');
    const results = await resultsOf(page);
    assert.deepEqual(results.entries.map((e) => /<(\w+)\.html>/.exec(e)[1]), ['eta'], name);
    assert.deepEqual(errors, [], name);
    await page.close();
  }
});

test('a results template keeps its line breaks: a script comment ends at its line, preformatted text keeps its lines', async () => {
  fs.writeFileSync(path.join(work, 'lines.html'),
    '<html><head><title>Lines</title><script>// a comment\r\nwindow.afterComment = 1;\n</script></head>' +
    '<body><pre id=pre>one\r\n  two\n\tthree</pre><!--QMZ--></body></html>');
  const { page, errors } = await openPage(browser.context, servePage({ wizard: { resultsTemplate: 'lines.html' } }));
  await submitQuery(page, 'search');
  await resultsOf(page);
  assert.equal(await page.evaluate(() => window.afterComment), 1);
  assert.equal(await page.textContent('#pre'), 'one\n  two\n\tthree');
  assert.deepEqual(errors, []);
  await page.close();
});

test('on a phone the form and the results fit the screen, and the search box is named', async () => {
  const phone = await launchBrowser({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
  fs.writeFileSync(path.join(work, 'phone.html'), '<html><head><title>Site</title></head><body><h1>Our site</h1><!--QMZ--></body></html>');
  const long = [['Page 1', 'a-rather-long-address/of-a-page/deep-in-the-site/with-many-parts.html', 'A cat page with a long title about cats and more cats',
    'A description of the cat page', `${'The cat sat on the mat. '.repeat(20)}`]];
  try {
    for (const fixture of [{ pages: long }, { pages: long, wizard: { searchTemplate: 'phone.html' } }]) {
      const { page, errors } = await openPage(phone.context, servePage(fixture));
      const fits = () => page.evaluate(() => ({ width: window.innerWidth, scroll: document.documentElement.scrollWidth }));
      assert.deepEqual(await fits(), { width: 390, scroll: 390 }, `form ${JSON.stringify(fixture.wizard)}`);
      assert.equal(await page.getByRole('textbox', { name: 'Search this site:' }).count(), 1);
      await submitQuery(page, 'cat');
      assert.equal((await resultsOf(page)).entries.length, 1);
      assert.deepEqual(await fits(), { width: 390, scroll: 390 }, `results ${JSON.stringify(fixture.wizard)}`);
      assert.deepEqual(errors, []);
      await page.close();
    }
  } finally {
    await phone.close();
  }
});

// Waits until `frame` shows a results document and returns it read.
async function resultsOf(frame) {
  await frame.waitForFunction(() => !document.forms.formSearch && /You searched for/.test(document.body?.textContent || ''));
  return readResults(frame);
}

test('same window: results replace the form and "Search Again" brings it back', async () => {
  const url = servePage({});
  const { page, errors } = await openPage(browser.context, url);
  await page.evaluate(() => { window.visitMarker = 1; });
  await submitQuery(page, 'search');
  const results = await resultsOf(page);
  assert.equal(results.end, shown(1));
  assert.deepEqual(results.endLinks, [url]);
  await page.click(`text=${AGAIN}`);
  await page.waitForSelector('input[name=txtSearch]');
  // The form is back without the page being loaded and parsed again, ready for typing.
  assert.equal(await page.evaluate(() => window.visitMarker), 1);
  assert.equal(await page.evaluate(() => document.activeElement?.name), 'txtSearch');
  // A second search from the returned form works as the first.
  await submitQuery(page, 'search');
  assert.equal((await resultsOf(page)).entries.length, 1);
  assert.deepEqual(errors, []);
  await page.close();
});

// The texts decoded and folded by the first search serve the later ones: each search of one
// visit, the case-sensitive box switched between them, finds what a search on a fresh page finds.
test('later searches of a visit find what a first search finds', async () => {
  const url = servePage({ advancedPage: [0, 0, 0, 0, 0, 1, 0, 0, 0, 0] });
  const run = async (page, query, caseSensitive) => {
    await page.setChecked('input[name=FormCaseSensitive]', caseSensitive);
    await submitQuery(page, query);
    return resultsOf(page);
  };
  const { page, errors } = await openPage(browser.context, url);
  await page.evaluate(() => { window.visitMarker = 1; });
  const steps = [['cat', false], ['SEARCH', true], ['SEARCH', false], ['straße', false], ['AT&T', true],
    ['*cat', false], ['html', false], ['Search', true], ['zzz', false]];
  for (const [query, caseSensitive] of steps) {
    const later = await run(page, query, caseSensitive);
    const { page: fresh } = await openPage(browser.context, url);
    const first = await run(fresh, query, caseSensitive);
    await fresh.close();
    assert.deepEqual(later.entries, first.entries, `${query} ${caseSensitive}`);
    assert.equal(later.end, first.end, `${query} ${caseSensitive}`);
    await page.click(`text=${AGAIN}`);
    await page.waitForSelector('input[name=txtSearch]');
  }
  assert.equal(await page.evaluate(() => window.visitMarker), 1, 'one visit');
  assert.deepEqual(errors, []);
  await page.close();
});

test('going back from a result shows the form', async () => {
  server.put('epsilon.html', '<html><body>The result</body></html>');
  const { page, errors } = await openPage(browser.context, servePage({}));
  await submitQuery(page, 'search');
  await resultsOf(page);
  await Promise.all([page.waitForURL(/epsilon\.html$/), page.click('a[href="epsilon.html"]')]);
  await page.goBack();
  await page.waitForSelector('input[name=txtSearch]');
  await submitQuery(page, 'search');
  assert.equal((await resultsOf(page)).entries.length, 1);
  assert.deepEqual(errors, []);
  await page.close();
});

test('new window: results in a pop-up with a working close link', async () => {
  const { page, errors } = await openPage(browser.context, servePage({ wizard: { resultsWindow: 'new' } }));
  const popupPromise = page.waitForEvent('popup');
  await submitQuery(page, 'cat');
  const popup = await popupPromise;
  const results = await resultsOf(popup);
  assert.deepEqual(results.entries, GAMMA_CAT);
  assert.equal(results.end, '2 pages shown. Close Window');
  // Relative result links resolve against the search page's address.
  assert.equal(await popup.evaluate(() => document.querySelector('a[href="gamma.html"]').href), `${server.base}gamma.html`);
  assert.ok(await page.$('input[name=txtSearch]'), 'the search page stays');
  const closed = popup.waitForEvent('close');
  await popup.click('text=Close Window');
  await closed;
  assert.deepEqual(errors, []);
  await page.close();
});

test('new window blocked: the results replace the search page instead', async () => {
  for (const blockPopups of ['null', 'throw', 'closed']) {
    const { page, errors } = await openPage(browser.context, servePage({ wizard: { resultsWindow: 'new' } }), { blockPopups });
    await submitQuery(page, 'search');
    const results = await resultsOf(page);
    assert.equal(results.entries.length, 1, blockPopups);
    assert.equal(results.end, shown(1), blockPopups);
    await page.click(`text=${AGAIN}`);
    await page.waitForSelector('input[name=txtSearch]');
    assert.deepEqual(errors, [], blockPopups);
    await page.close();
  }
});

test('named frame: results go to the frame, or to the search frame when it is missing', async () => {
  server.put('blank.html', '<html><body>results appear here</body></html>');
  for (const frameName of [' results ', 'nowhere']) {
    const search = servePage({ wizard: { resultsWindow: 'frame', frameName } });
    const frameset = server.put('frames.html',
      `<html><body><iframe name="search" src="${search}"></iframe><iframe name="results" src="blank.html"></iframe></body></html>`);
    const { page, errors } = await openPage(browser.context, frameset);
    const searchFrame = page.frame({ name: 'search' });
    await searchFrame.waitForSelector('input[name=txtSearch]');
    await submitQuery(searchFrame, 'search');
    const target = frameName === 'nowhere' ? searchFrame : page.frame({ name: 'results' });
    const results = await resultsOf(target);
    assert.equal(results.entries.length, 1, frameName);
    assert.equal(results.end, '1 page shown.', frameName);
    if (frameName !== 'nowhere') assert.ok(await searchFrame.$('input[name=txtSearch]'), 'the form stays');
    assert.deepEqual(errors, [], frameName);
    await page.close();
  }
});

// More than 100 results in a window or frame of their own: the groups past the first hundred
// are added to the results document there, every entry once and in order, and the search page
// is left as it was.
test('a long list in a new window or a frame: every group goes into the results document', async () => {
  const many = Array.from({ length: 180 }, (_, k) => [`Many ${k}`, `many${k}.html`, `Many ${k}`, '', `manyword text ${k}`]);
  server.put('blank.html', '<html><body>results appear here</body></html>');
  for (const resultsWindow of ['new', 'frame']) {
    const search = server.put(`many-${resultsWindow}.html`,
      buildPage({ pages: many, advanced: { 41: 'No' }, wizard: { resultsWindow, frameName: 'results' } }, work));
    const url = resultsWindow === 'new' ? search : server.put('many-frames.html',
      `<html><body><iframe name="search" src="${search}"></iframe><iframe name="results" src="blank.html"></iframe></body></html>`);
    const { page, errors } = await openPage(browser.context, url);
    const searchFrame = resultsWindow === 'frame' ? page.frame({ name: 'search' }) : page;
    await searchFrame.waitForSelector('input[name=txtSearch]');
    await searchFrame.evaluate(() => { SliceTime = 1; });
    const popup = resultsWindow === 'new' ? page.waitForEvent('popup') : null;
    await submitQuery(searchFrame, 'manyword');
    const target = resultsWindow === 'new' ? await popup : page.frame({ name: 'results' });
    await target.waitForFunction(() => document.readyState === 'complete' && /180 pages shown/.test(document.body.innerText) &&
      ![...document.getElementsByTagName('div')].some((d) => d.style.display === 'none'), null, { timeout: 30000, polling: 20 });
    const seen = await target.evaluate(() => ({
      numbers: (document.body.innerText.match(/^\d+\. /gm) || []).map((n) => parseInt(n, 10)),
      groups: document.getElementsByTagName('div').length,
    }));
    assert.deepEqual(seen.numbers, Array.from({ length: 180 }, (_, k) => k + 1), resultsWindow);
    assert.equal(seen.groups, 8, resultsWindow);
    assert.ok(await searchFrame.$('input[name=txtSearch]'), 'the form stays');
    assert.equal(await searchFrame.evaluate(() => document.getElementsByTagName('div').length), 0, resultsWindow);
    assert.deepEqual(errors, [], resultsWindow);
    await page.close();
  }
});

// The entries past the first hundred are written as they go into the results document, from
// what the search left. In a window of its own the search page stays, and a new search there ends
// the adding of the old list at once, even one that fails at its first page: no entry is then
// written from the new query (here it would bold one letter of "manyword").
test('a new search stops the groups of the old list, even one that fails at once', async () => {
  const many = Array.from({ length: 180 }, (_, k) => [`Many ${k}`, `many${k}.html`, `Many ${k}`, '', `manyword text ${k}`]);
  const { page, errors } = await openPage(browser.context, server.put('many-stop.html',
    buildPage({ pages: many, advanced: { 41: 'No' }, wizard: { resultsWindow: 'new' } }, work)));
  await page.waitForSelector('input[name=txtSearch]');
  await page.evaluate(() => { SliceTime = 1; });
  const popup = page.waitForEvent('popup');
  await submitQuery(page, 'manyword');
  const results = await popup;
  // As soon as the results document is complete with groups still to add, in the same task.
  const shownThen = await page.evaluate(() => new Promise((resolve) => {
    const check = () => {
      const doc = hndlWindow && hndlWindow.document;
      const mark = doc && doc.readyState === 'complete' && [...doc.getElementsByTagName('div')].some((d) => d.style.display === 'none');
      if (!mark) { setTimeout(check, 0); return; }
      const shown = (doc.body.innerText.match(/^\d+\. /gm) || []).length;
      SearchPage = () => { throw new Error('a search that fails'); };
      document.forms.formSearch.txtSearch.value = 'x';
      startsearch();
      resolve(shown);
    };
    check();
  }));
  assert.ok(shownThen >= 100 && shownThen < 180, `${shownThen} entries when the new search began`);
  await page.waitForTimeout(500);
  const after = await results.evaluate(() => ({
    shown: (document.body.innerText.match(/^\d+\. /gm) || []).length,
    bold: [...document.getElementsByTagName('b')].map((b) => b.textContent).filter((t) => !/^manyword\.?$/i.test(t)),
  }));
  assert.equal(after.shown, shownThen, 'no entry is added once the new search began');
  assert.deepEqual(after.bold, []);
  assert.equal(await page.evaluate(() => oSearchState), null, 'the failed search is over');
  assert.deepEqual(errors, []);
  await page.close();
});

test('hostile queries are shown as text and run nothing', async () => {
  for (const query of ['<img src=x onerror=alert(1)>', '"></b><script>alert(2)</script>', '</title><svg onload=alert(3)>', '&lt;i&gt; &amp;']) {
    const { page, errors, dialogs } = await openPage(browser.context, servePage({}));
    await submitQuery(page, query);
    const results = await resultsOf(page);
    await page.waitForTimeout(100);
    assert.equal(results.title, `Search results for "${query}"`);
    assert.equal(results.top, `You searched for [${query}.]`);
    assert.equal(await page.$$eval('img, script, svg, i', (e) => e.length), 0, query);
    assert.deepEqual(errors, [], query);
    assert.deepEqual(dialogs, [], query);
    await page.close();
  }
});

// A query longer than the page searches (1,000 characters) is cut at its last blank within
// that length, or at the length itself when it holds none, and the results show it so cut, with
// an ellipsis. A phrase of 20,000 words on a page whose text parts its words with tabs, line
// breaks and no-break spaces: its leading words are found across them. A megabyte typed without
// a blank. Each time the form, brought back, runs the next search at once.
test('an over-long query is searched cut, shown so, and the next search works', async () => {
  const words = Array.from({ length: 20000 }, (_, i) => `w${i}`);
  const gaps = ['\t', ' ', '\r\n', '\u00a0', '\u2028'];
  const spaced = words.slice(0, 400).map((w, i) => (i ? gaps[i % gaps.length] : '') + w).join('');
  const { page, errors, dialogs } = await openPage(browser.context, servePage({
    pages: [...PAGES, ['Page 8', 'theta.html', 'Theta', '', spaced]] }));
  const exact = `${'cat '.repeat(249)}cats`;
  const rows = [
    [words.join(' '), ['theta'], `${words.slice(0, 222).join(' ')} \u2026`],
    ['x'.repeat(1 << 20), [], `${'x'.repeat(1000)} \u2026`],
    // The cut never splits a character outside the Basic Multilingual Plane.
    [`x${'\u{1f600}'.repeat(600)}`, [], `x${'\u{1f600}'.repeat(499)} \u2026`],
    [`${'cat '.repeat(250)}x`, [], `${'cat '.repeat(249)}cat \u2026`],
    [exact, [], exact],
  ];
  for (const [query, found, shownQuery] of rows) {
    await submitQuery(page, query);
    const results = await resultsOf(page);
    assert.deepEqual(results.entries.map((e) => /<(\w+)\.html>/.exec(e)[1]), found, shownQuery.slice(0, 20));
    assert.equal(results.title, `Search results for "${shownQuery}"`);
    assert.equal(results.top, `You searched for [${shownQuery}.]`);
    await page.click(`text=${AGAIN}`);
    await submitQuery(page, 'cat');
    assert.deepEqual((await resultsOf(page)).entries, GAMMA_CAT);
    await page.click(`text=${AGAIN}`);
  }
  assert.deepEqual(errors, []);
  assert.deepEqual(dialogs, []);
  await page.close();
});

// Should a search fail all the same, it ends there: no progress bar, the button enabled, and the
// next search shows its results.
test('a search that fails leaves the form ready for the next one', async () => {
  const { page, errors } = await openPage(browser.context, servePage({ advanced: { 41: 'No' } }));
  await page.evaluate(() => {
    const searchPage = window.SearchPage;
    window.SearchPage = () => { window.SearchPage = searchPage; throw new Error('no search'); };
  });
  await submitQuery(page, 'cat');
  await page.waitForFunction(() => !document.querySelector('progress') && !document.forms.formSearch.send.disabled &&
    document.documentElement.style.cursor === '');
  assert.ok(await page.$('input[name=txtSearch]'));
  await submitQuery(page, 'cat');
  assert.deepEqual((await resultsOf(page)).entries, GAMMA_CAT);
  assert.deepEqual(errors, []);
  await page.close();
});

test('an empty query, blanks or a lone star leave the page as it is', async () => {
  const { page, errors } = await openPage(browser.context, servePage({}));
  for (const query of ['', '   ', '*']) {
    await submitQuery(page, query);
    await page.waitForTimeout(100);
    assert.ok(await page.$('input[name=txtSearch]'), JSON.stringify(query));
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// The generator's hostile fixture: quotes, angle brackets and script end tags in the index and
// in every value the owner types. Results are shown in each window mode; the values that land
// in attributes of the results document (link target name, stylesheet, background image and
// colour, style class) stay attribute values, read back as typed, and nothing injected runs.
test('hostile owner values stay inside their attributes in every window mode', async () => {
  const hostile = JSON.parse(fs.readFileSync(new URL('../generator/fixtures/hostile.json', import.meta.url), 'utf8'));
  // Translated texts are the owner's markup, like the templates (the default hint holds <br>):
  // the hostile top line would run by design, so the default stands in for it here.
  delete hostile.translations['05'];
  const w = hostile.wizard;
  const [image, colour] = hostile.formatting['9'][1].replace(/^Image=/, '').split(',Color=');
  server.put('blank.html', '<html><body>results appear here</body></html>');
  for (const resultsWindow of ['same', 'new', 'frame']) {
    const search = servePage({ ...hostile, wizard: { ...w, resultsWindow } });
    let url = search;
    if (resultsWindow === 'frame') {
      const name = w.frameName.replace(/&/g, '&amp;').replace(/"/g, '&quot;');
      url = server.put('hostile-frames.html',
        `<html><body><iframe name="search" src="${search}"></iframe><iframe name="${name}" src="blank.html"></iframe></body></html>`);
    }
    const { page, errors, dialogs } = await openPage(browser.context, url);
    const searchFrame = resultsWindow === 'frame' ? page.frame({ name: 'search' }) : page;
    await searchFrame.waitForSelector('input[name=txtSearch]');
    const popup = resultsWindow === 'new' ? page.waitForEvent('popup') : null;
    await submitQuery(searchFrame, 'x');
    const target = resultsWindow === 'new' ? await popup
      : resultsWindow === 'frame' ? page.frame({ name: w.frameName }) : page;
    await resultsOf(target);
    const seen = await target.evaluate(() => ({
      targets: [...document.querySelectorAll('a[href]')].filter((a) => a.hasAttribute('target')).map((a) => a.getAttribute('target')),
      stylesheets: [...document.querySelectorAll('link')].map((l) => l.getAttribute('href')),
      background: document.body.getAttribute('background'),
      bgcolor: document.body.getAttribute('bgcolor'),
      classes: [...document.querySelectorAll('span[class]')].map((s) => s.getAttribute('class')),
      handlers: document.querySelectorAll('[onclick], [onerror], [onload], [onmouseover]').length,
      injected: document.querySelectorAll('img, svg, script').length,
    }));
    await page.waitForTimeout(100);
    assert.deepEqual(seen.targets, [w.newWindowName, w.newWindowName], resultsWindow);
    assert.deepEqual(seen.stylesheets, [w.resultsStylesheet], resultsWindow);
    assert.equal(seen.background, image, resultsWindow);
    assert.equal(seen.bgcolor, colour, resultsWindow);
    assert.ok(seen.classes.length > 0 && seen.classes.every((c) => c === hostile.formatting['3'][1]), resultsWindow);
    assert.equal(seen.handlers, 0, resultsWindow);
    assert.equal(seen.injected, 0, resultsWindow);
    assert.deepEqual(errors, [], resultsWindow);
    assert.deepEqual(dialogs, [], resultsWindow);
    await page.close();
  }
});
