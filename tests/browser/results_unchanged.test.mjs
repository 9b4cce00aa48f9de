// The search in slices gives the visitor exactly the results of the search as it ran before in
// one piece: the same pages in the same order, the same counts, quotes and highlights, the same
// results document to the byte. The functions of before are kept in fixtures/ (those of the
// advanced search page, whose form sets the search mode, the elements searched, case, quotes,
// match lines, sorting and the number of results); both run on one generated index, rare and
// common words, phrases, wildcards, references and accented text, with each of those settings.
// Texts full of references (code samples, and references that stand for letters, digits or a
// word's edge) are among them, and each set of settings starts in a fresh tab, with its first
// search. The new functions are made to yield after every millisecond, so every search and every
// larger results document runs over many tasks. They write more than 100 entries in groups of
// 25, each in a "div" of its own; without those the documents are equal.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { buildPage, openSuite, closeSuite, openPage, submitQuery, withFunctions, here } from './lib.mjs';
import { index, vocabulary } from './bench/data.mjs';

let server;
let browser;
let work;

before(async () => ({ work, server, browser } = await openSuite('quill-unchanged-')));
after(() => closeSuite({ work, server, browser }));

// The generated index (about 1 KB of content a page, "ß", accents and a few references) and a
// few pages that rank by element and count.
const PAGES = [
  ...index(400),
  ['Extra 1', 'zed.html', 'Zed title', 'zed zed', 'zed zed zed zed zed and a cat, the cat.'],
  ['Extra 2', 'p2.html', 'Two', '', 'zed zed zed zed zed zed zed zed zed; SEARCH the Search engine'],
  ['Extra 3', 'p3.html', 'Three', 'zed', 'concatenate, cat. bobcat catalogue say &quot;hi&quot; &lt;b&gt;now&lt;/b&gt;'],
  // Texts full of references, as documentation holds them in its code samples, and references
  // that stand for letters, digits or a word's edge (white space as a reference is matched by a
  // blank since the functions kept were replaced: the results test on large indexes has it).
  ...Array.from({ length: 30 }, (_, k) => [`Ref ${k}`, `ref${k}.html`, `if a &lt; b &amp;&amp; the &gt; d: &quot;zed&quot; #${k}`,
    k % 2 ? 'x &#8212; the&amp;zed &apos;cat&apos;' : '',
    `if a &lt; b &amp;&amp; c &gt; d: return &quot;the zed&quot; &#8212; &#x2014; the&lt;cat&gt; &#65;zed &#84;he ` +
    `&notthe; &fjlig;ord zed&#48; &THE; caf&eacute; Stra&szlig;e &#223; ıs ſearch &unknownname; AT&amp;T ` +
    `&ampzed; &#x1F600;zed &#0; ${k % 3 ? 'SEARCH &amp; the Search engine' : 'data'}`]),
];

// A group of entries as the page writes it (past the first hundred entries added once the
// document is complete, in place of a hidden mark), as one tag.
const plainGroups = (doc) => doc.replace(/<div style="[^"]*">/g, '<div>');

const QUERIES = [
  vocabulary[10], vocabulary[123], 'the', 'search engine', 'Search', 'data*', '*cat', '*ka*', 'ab*cd',
  'zed', 'zed cat', 'Straße', 'café', 'STRASSE', '"hi" <b>now</b>', 'AT&T', 'page site kalomi', 'zzzzzz',
  'Ahe', 'The', 'zed0', 'the zed', 'fjord', 'is', 'search', 'lt', 'quot', '*zed', 'the*', 'x', '—', 'a < b',
];

// Settings of the form: [search mode, case sensitive, display quotes, match information, sort,
// number of results, elements searched (title, description, URL, content)].
const SETTINGS = [
  [0, false, true, true, true, '-1', [1, 1, 1, 1]],
  [1, false, true, true, true, '-1', [1, 1, 1, 1]],
  [2, false, true, true, true, '-1', [1, 1, 1, 1]],
  [0, true, true, true, false, '25', [1, 1, 1, 1]],
  [1, true, false, false, false, '10', [0, 1, 0, 1]],
  [2, false, false, true, true, '5', [1, 0, 1, 1]],
];

async function setForm(page, [mode, caseSensitive, quotes, info, sort, max, searched]) {
  await page.evaluate(([mode, caseSensitive, quotes, info, sort, max, searched]) => {
    const f = document.forms.formSearch;
    // The form offers the phrase and any-word modes; the all-words mode is given as an option.
    if (![...f.FormSearchMode.options].some((o) => o.value === '2')) f.FormSearchMode.add(new Option('all', '2'));
    f.FormSearchMode.value = String(mode);
    f.FormCaseSensitive.checked = caseSensitive;
    f.FormDisplayQuotes.checked = quotes;
    f.FormDisplayQuoteCount.checked = info;
    f.FormSortResults.checked = sort;
    f.FormMaxResults.value = max;
    ['FormSearchTitle', 'FormSearchDescription', 'FormSearchURL', 'FormSearchContent']
      .forEach((name, k) => { f[name].checked = !!searched[k]; });
  }, [mode, caseSensitive, quotes, info, sort, max, searched]);
}

// Every query of the table, each from the form brought back by "Search Again", under one set of
// settings; returns the results documents.
async function run(url, settings, sliced) {
  const { page, errors } = await openPage(browser.context, url);
  const documents = [];
  for (const query of QUERIES) {
    await page.waitForFunction(() => document.forms.formSearch);
    await setForm(page, settings);
    if (sliced) await page.evaluate(() => { SliceTime = 1; });
    await submitQuery(page, query);
    await page.waitForFunction(() => !document.forms.formSearch && document.readyState === 'complete' &&
      (typeof oSearchState === 'undefined' || oSearchState === null) &&
      ![...document.getElementsByTagName('div')].some((d) => d.style.display === 'none'));
    // The "Search Again" link names the page's own address.
    documents.push((await page.evaluate(() => document.documentElement.outerHTML)).split(url).join('PAGE'));
    await page.evaluate(() => SearchAgain());
  }
  await page.close();
  assert.deepEqual(errors, []);
  return documents;
}

for (const [name, fixture, functions] of [
  ['default order', {}, 'search-functions-before.js'],
  ['custom order', { sortMode: 2, sortPosition: [2, 0, 3, 1] }, 'search-functions-before-custom-order.js'],
]) {
  test(`results as before, ${name}: every mode, sorting, case, quotes and limit`, async () => {
    const html = buildPage({ pages: PAGES, advanced: { 41: 'No' }, advancedPage: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1], ...fixture }, work);
    const kept = fs.readFileSync(path.join(here, 'fixtures', functions), 'utf8');
    const slug = name.replace(' ', '-');
    const nowUrl = server.put(`now-${slug}.html`, html);
    const beforeUrl = server.put(`before-${slug}.html`, withFunctions(html, kept));
    let matched = 0;
    let grouped = 0;
    for (const settings of SETTINGS) {
      const was = await run(beforeUrl, settings, false);
      const now = await run(nowUrl, settings, true).then((docs) => docs.map((doc, k) => {
        // One link an entry, and the "Search Again" link.
        const entries = (doc.match(/<a href="[^"]*">/g) || []).length - 1;
        const plain = plainGroups(doc);
        const groups = (plain.match(/<div>/g) || []).length;
        assert.equal(groups, entries > 100 ? Math.ceil(entries / 25) : 0, `groups of ${JSON.stringify(QUERIES[k])}: ${entries} entries`);
        if (groups) assert.match(plain, /^(?:(?!<div>)[\s\S])*(?:<div>(?:<p>(?:(?!<\/?div>)[\s\S])*){1,25}<\/div>)+(?:(?!<\/?div>)[\s\S])*$/);
        grouped += groups;
        return plain.replace(/<\/?div>/g, '');
      }));
      QUERIES.forEach((query, k) => {
        let at = 0;
        while (at < was[k].length && now[k][at] === was[k][at]) at += 1;
        assert.ok(now[k] === was[k], `results of ${JSON.stringify(query)} with ${JSON.stringify(settings)} differ at ` +
          `${at}: before ${JSON.stringify(was[k].slice(at - 80, at + 80))}, now ${JSON.stringify(now[k].slice(at - 80, at + 80))}`);
        matched += (was[k].match(/<a href="[^"]*">/g) || []).length;
      });
    }
    // The table finds plenty: the comparison is not one of empty documents.
    assert.ok(matched > 2000, `${matched} entries compared`);
    assert.ok(grouped > 10, `${grouped} groups of entries`);
  });
}

// While a search runs the page says so, and the tab stays free: other tasks run between its
// slices, the button cannot start a second search, and all of it is gone when the results come.
test('a search under way shows it and leaves the tab free', async () => {
  const html = buildPage({ pages: PAGES, advanced: { 41: 'No' }, wizard: { resultsWindow: 'frame', frameName: 'results' } }, work);
  const url = server.put('busy.html', html);
  const frames = server.put('busy-frames.html', `<html><body><iframe name="search" src="${url}"></iframe><iframe name="results" src="about:blank"></iframe></body></html>`);
  const { page, errors } = await openPage(browser.context, frames);
  const frame = page.frame({ name: 'search' });
  await frame.waitForFunction(() => document.forms.formSearch && typeof startsearch === 'function');
  const seen = await frame.evaluate(async () => {
    SliceTime = 1;
    const f = document.forms.formSearch;
    f.txtSearch.value = 'the';
    let ticks = 0;
    let during = null;
    const timer = setInterval(() => {
      ticks += 1;
      if (!during && oSearchState) {
        during = { bar: !!f.querySelector('progress'), disabled: f.send.disabled,
          cursor: document.documentElement.style.cursor };
      }
    }, 0);
    startsearch();
    while (oSearchState !== null) await new Promise((resolve) => setTimeout(resolve, 1));
    clearInterval(timer);
    return { ticks, during, after: { bar: !!f.querySelector('progress'), disabled: f.send.disabled,
      cursor: document.documentElement.style.cursor } };
  });
  assert.ok(seen.ticks > 3, `other tasks ran during the search: ${seen.ticks}`);
  assert.deepEqual(seen.during, { bar: true, disabled: true, cursor: 'progress' });
  assert.deepEqual(seen.after, { bar: false, disabled: false, cursor: '' });
  const results = page.frame({ name: 'results' });
  const shown = /(\d+) pages shown/.exec(await results.evaluate(() => document.body.textContent));
  assert.ok(shown && Number(shown[1]) > 300, `results of "the": ${shown && shown[0]}`);
  assert.deepEqual(errors, []);
  await page.close();
});
