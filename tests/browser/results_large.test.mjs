// Results of thousands of entries: the page's search functions give exactly the results of the
// search in slices as pages carried it before its results document was made to lay out fast
// (kept in fixtures/search-functions-sliced*.js): the same pages in the same order, the same
// counts, quotes, highlights and links, the same "No pages matched". Only the groups of entries
// differ (25 to a group, those past the first hundred added once the document is written).
// Both versions run on one generated index of 400 pages (rare and common words, phrases,
// wildcards, texts full of references, accented text, every setting of the advanced form) and on
// the documentation-like site of 10,000 pages of the visitor benchmark (2 to 30 KB of text a page,
// code samples with references on most pages, "the" on every page) in each search mode, and on
// the index quillapp makes of the Python manual; the first search of each tab is among them.
// The new functions are made to yield after every millisecond on the small index, so every
// search runs over many tasks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { buildPage, openSuite, closeSuite, openPage, submitQuery, withFunctions, here } from './lib.mjs';
import { index, vocabulary, manualIndex, manualVocabulary } from './bench/data.mjs';

let server;
let browser;
let work;

before(async () => ({ work, server, browser } = await openSuite('quill-large-')));
after(() => closeSuite({ work, server, browser }));

// A group of entries as the functions kept write it, and as they are written now.
const KEPT_GROUP = '<div>';
const GROUP = /<div style="[^"]*">/g;

const ADVANCED_PAGE = { advanced: { 41: 'No' }, advancedPage: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1] };

// Settings of the form: [search mode, case sensitive, display quotes, match information, sort,
// number of results, elements searched (title, description, URL, content)].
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

// Every query, each from the form brought back by "Search Again", under each set of settings, in
// one tab; returns the results documents (settings by settings, query by query).
async function run(url, queries, settingsList, sliced) {
  const { page, errors } = await openPage(browser.context, url);
  const documents = [];
  for (const settings of settingsList) {
    for (const query of queries) {
      await page.waitForFunction(() => document.forms.formSearch, null, { timeout: 120000 });
      await setForm(page, settings);
      if (sliced) await page.evaluate(() => { SliceTime = 1; });
      await submitQuery(page, query);
      await page.waitForFunction(() => !document.forms.formSearch && document.readyState === 'complete' &&
        (typeof oSearchState === 'undefined' || oSearchState === null) &&
        ![...document.getElementsByTagName('div')].some((d) => d.style.display === 'none'), null, { timeout: 120000, polling: 50 });
      // The "Search Again" link names the page's own address.
      documents.push((await page.evaluate(() => document.documentElement.outerHTML)).split(url).join('PAGE'));
      await page.evaluate(() => SearchAgain());
    }
  }
  await page.close();
  assert.deepEqual(errors, []);
  return documents;
}

// Compares the documents of the kept functions with those of the new ones, query by query;
// returns the count of entries compared and of groups seen.
function compare(was, now, queries, settingsList) {
  let entries = 0;
  let groups = 0;
  now.forEach((doc, k) => {
    const query = queries[k % queries.length];
    const settings = settingsList[Math.floor(k / queries.length)];
    const count = (doc.match(/<a href="[^"]*">/g) || []).length - 1;
    const opened = (doc.match(GROUP) || []).length;
    assert.equal(opened, count > 100 ? Math.ceil(count / 25) : 0, `groups of ${JSON.stringify(query)}: ${count} entries`);
    assert.equal(doc.split('<div').length - 1, opened, `every group of ${JSON.stringify(query)} is one`);
    groups += opened;
    // The kept functions wrote groups of 100 in a plain "div".
    const same = doc.replace(GROUP, '').replace(/<\/div>/g, '');
    const kept = was[k].split(KEPT_GROUP).join('').replace(/<\/div>/g, '');
    let at = 0;
    while (at < kept.length && same[at] === kept[at]) at += 1;
    assert.ok(same === kept, `results of ${JSON.stringify(query)} with ${JSON.stringify(settings)} differ at ` +
      `${at}: before ${JSON.stringify(kept.slice(at - 80, at + 80))}, now ${JSON.stringify(same.slice(at - 80, at + 80))}`);
    entries += count;
  });
  return { entries, groups };
}

// The small index: about 1 KB of content a page, "ß", accents and a few references, and a few
// pages that rank by element and count.
const PAGES = [
  ...index(400),
  ['Extra 1', 'zed.html', 'Zed title', 'zed zed', 'zed zed zed zed zed and a cat, the cat.'],
  ['Extra 2', 'p2.html', 'Two', '', 'zed zed zed zed zed zed zed zed zed; SEARCH the Search engine'],
  ['Extra 3', 'p3.html', 'Three', 'zed', 'concatenate, cat. bobcat catalogue say &quot;hi&quot; &lt;b&gt;now&lt;/b&gt;'],
  // Texts full of references, as documentation holds them in its code samples, and references
  // that stand for letters, digits, white space or a word's edge.
  ...Array.from({ length: 30 }, (_, k) => [`Ref ${k}`, `ref${k}.html`, `if a &lt; b &amp;&amp; the &gt; d: &quot;zed&quot; #${k}`,
    k % 2 ? 'x &#8212; the&amp;zed &apos;cat&apos;' : '',
    `if a &lt; b &amp;&amp; c &gt; d: return &quot;the zed&quot; &#8212; &#x2014; the&lt;cat&gt; &#65;zed &#84;he ` +
    `&notthe; &fjlig;ord zed&#48; the&nbsp;zed &THE; caf&eacute; Stra&szlig;e &#223; ıs ſearch &unknownname; AT&amp;T ` +
    `&ampzed; &#x1F600;zed &#0; the&#32;zed  the\tzed ${k % 3 ? 'SEARCH &amp; the Search engine' : 'data'}`]),
];
const QUERIES = [
  vocabulary[10], vocabulary[123], 'the', 'search engine', 'Search', 'data*', '*cat', '*ka*', 'ab*cd',
  'zed', 'zed cat', 'Straße', 'café', 'STRASSE', '"hi" <b>now</b>', 'AT&T', 'page site kalomi', 'zzzzzz',
  'Ahe', 'The', 'zed0', 'the zed', 'fjord', 'is', 'search', 'lt', 'quot', '*zed', 'the*', 'x', '—', 'a < b',
];
const SETTINGS = [
  [0, false, true, true, true, '-1', [1, 1, 1, 1]],
  [1, false, true, true, true, '-1', [1, 1, 1, 1]],
  [2, false, true, true, true, '-1', [1, 1, 1, 1]],
  [0, true, true, true, false, '25', [1, 1, 1, 1]],
  [1, true, false, false, false, '10', [0, 1, 0, 1]],
  [2, false, false, true, true, '5', [1, 0, 1, 1]],
];

for (const [name, fixture, functions] of [
  ['default order', {}, 'search-functions-sliced.js'],
  ['custom order', { sortMode: 2, sortPosition: [2, 0, 3, 1] }, 'search-functions-sliced-custom-order.js'],
]) {
  test(`results as the search in slices gave them, ${name}: every mode, sorting, case, quotes and limit`, async () => {
    const html = buildPage({ pages: PAGES, ...ADVANCED_PAGE, ...fixture }, work);
    const kept = fs.readFileSync(path.join(here, 'fixtures', functions), 'utf8');
    const slug = name.replace(' ', '-');
    const nowUrl = server.put(`now-${slug}.html`, html);
    const keptUrl = server.put(`kept-${slug}.html`, withFunctions(html, kept));
    const was = await run(keptUrl, QUERIES, SETTINGS, false);
    const now = await run(nowUrl, QUERIES, SETTINGS, true);
    const { entries, groups } = compare(was, now, QUERIES, SETTINGS);
    // The table finds plenty: the comparison is not one of empty documents.
    assert.ok(entries > 2000, `${entries} entries compared`);
    assert.ok(groups > 10, `${groups} groups of entries`);
  });
}

// The benchmark's site: "the" and other common words on every one of 10,000 pages, a rare word
// on 20, a word of the vocabulary, a word on no page, a phrase and wildcards, in each mode.
test('results as the search in slices gave them on 10,000 pages of 2 to 30 KB', { timeout: 1200000 }, async () => {
  const html = buildPage({ pages: manualIndex(10000), ...ADVANCED_PAGE }, work);
  const kept = fs.readFileSync(path.join(here, 'fixtures', 'search-functions-sliced.js'), 'utf8');
  const nowUrl = server.put('now-large.html', html);
  const keptUrl = server.put('kept-large.html', withFunctions(html, kept));
  const queries = ['the', 'zanzibarite', manualVocabulary[17], 'quillmazeabsent', 'returns the value',
    'zanzibarite module', 'kaka*', '*pel', '*qui*'];
  const settings = [
    [0, false, true, true, true, '-1', [1, 1, 1, 1]],
    [1, false, true, true, true, '-1', [1, 1, 1, 1]],
    [2, false, true, true, true, '-1', [1, 1, 1, 1]],
  ];
  const was = await run(keptUrl, queries, settings, false);
  const now = await run(nowUrl, queries, settings, false);
  const { entries, groups } = compare(was, now, queries, settings);
  assert.ok(entries > 60000, `${entries} entries compared`);
  assert.ok(groups > 600, `${groups} groups of entries`);
  // "the" gives every page, a miss none.
  assert.match(now[0], /10000 pages shown/);
  assert.match(now[3], /No pages matched/);
});

// The Python 3.11 manual (Debian's python3.11-doc, 527 pages), crawled from disk by quillapp with
// the example's configuration. Its page offers no advanced form, whose functions are the ones
// kept; the index it holds, read back from it in the browser, is built into the advanced page.
// A word on nearly every page, a rare one, a word on no page, wildcards and a phrase of two
// words, in each mode and with case, quotes and a limit changed.
const MANUAL = '/usr/share/doc/python3.11/html';
test('results as the search in slices gave them on the Python manual\'s index', {
  timeout: 900000,
  skip: !fs.existsSync(path.join(MANUAL, 'index.html')) && `no Python manual in ${MANUAL} (Debian's python3.11-doc)`,
}, async () => {
  const app = process.env.QUILLAPP;
  if (!app || !fs.existsSync(app)) throw new Error('QUILLAPP must name the built quillapp program');
  const dir = fs.mkdtempSync(path.join(work, 'manual-'));
  // The example's configuration pointed at the manual, its script written with plain names so
  // that the index is read by its name.
  const config = fs.readFileSync(path.join(here, '..', '..', 'examples', 'site.qmc'), 'utf8')
    .replace('\r\nsite/index.html\r\n', `\r\n${path.join(MANUAL, 'index.html')}\r\n`)
    .replace('[AdvancedSetting:41]\r\nYes\r\n', '[AdvancedSetting:41]\r\nNo\r\n');
  assert.match(config, /\[AdvancedSetting:41\]\r\nNo\r\n/);
  fs.writeFileSync(path.join(dir, 'manual.qmc'), config);
  const env = { ...process.env, HOME: dir, XDG_CONFIG_HOME: path.join(dir, 'config'),
    XDG_DATA_HOME: path.join(dir, 'data'), XDG_RUNTIME_DIR: dir };
  for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM']) delete env[name];
  const output = path.join(dir, 'search.html');
  execFileSync(app, ['/O', path.join(dir, 'manual.qmc'), '/S', output],
    { env, cwd: dir, stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 64 * 1024 * 1024 });
  const { page: appPage, errors } = await openPage(browser.context,
    server.put('manual-app.html', fs.readFileSync(output, 'utf8')));
  // Each entry of the index: URL, title, description and content as stored.
  const pages = await appPage.evaluate(() => page.filter(Boolean).map((p, k) => [`Manual ${k}`, ...p]));
  await appPage.close();
  assert.deepEqual(errors, []);
  assert.equal(pages.length, 527);
  assert.ok(pages.every((p) => p.length === 5 && p.every((field) => typeof field === 'string')));

  const html = buildPage({ pages, ...ADVANCED_PAGE }, work);
  const kept = fs.readFileSync(path.join(here, 'fixtures', 'search-functions-sliced.js'), 'utf8');
  const nowUrl = server.put('now-manual.html', html);
  const keptUrl = server.put('kept-manual.html', withFunctions(html, kept));
  const queries = ['the', 'Mersenne', 'quillmazeabsent', 'pickl*', '*lib', '*sync*', 'context manager'];
  const settings = [
    [0, false, true, true, true, '-1', [1, 1, 1, 1]],
    [1, false, true, true, true, '-1', [1, 1, 1, 1]],
    [2, false, true, true, true, '-1', [1, 1, 1, 1]],
    [1, true, false, false, false, '25', [1, 0, 1, 1]],
  ];
  const was = await run(keptUrl, queries, settings, false);
  const now = await run(nowUrl, queries, settings, false);
  const { entries, groups } = compare(was, now, queries, settings);
  // "the" is on nearly every page, the rare word on a few, the miss on none; the phrase is on
  // fewer pages than both its words, and they on fewer than either.
  const shown = (doc) => Number(/(\d+) pages? shown/.exec(doc)?.[1] ?? 0);
  assert.ok(shown(now[0]) > 500, `"the": ${shown(now[0])} pages`);
  assert.ok(shown(now[1]) >= 1 && shown(now[1]) <= 10, `"Mersenne": ${shown(now[1])} pages`);
  assert.match(now[2], /No pages matched/);
  const [phrase, any, all] = [0, 1, 2].map((m) => shown(now[m * queries.length + 6]));
  assert.ok(phrase > 0 && phrase <= all && all < any, `"context manager": ${phrase}, ${any}, ${all} pages`);
  assert.ok(entries > 3000, `${entries} entries compared`);
  assert.ok(groups > 20, `${groups} groups of entries`);
});

// Once written, every entry is rendered (no group is left hidden or to the browser's judgement
// of what is on screen): the accessibility tree holds every result link, the
// page's text every entry, and a title of 200 characters without a blank stays within a window
// 800 pixels wide, broken at its edge, instead of being cut off there.
test('every entry reaches the accessibility tree and the page\'s text, none cut at 800 px', async () => {
  const long = 'W'.repeat(200);
  const pages = index(400).map(([title, , ...rest], k) => [title, `target${k + 1}.html`, ...rest]);
  pages[250][2] = long;
  const html = buildPage({ pages, advanced: { 41: 'No' } }, work);
  const url = server.put('readers.html', html);
  const { page, errors } = await openPage(browser.context, url);
  await page.setViewportSize({ width: 800, height: 600 });
  await submitQuery(page, 'the');
  await page.waitForFunction(() => !document.forms.formSearch && document.readyState === 'complete' && oSearchState === null &&
    ![...document.getElementsByTagName('div')].some((d) => d.style.contentVisibility || d.style.display === 'none'), null, { timeout: 60000, polling: 50 });
  const seen = await page.evaluate((long) => {
    const links = [...document.querySelectorAll('p a[href]')];
    const text = document.body.innerText;
    const title = links.find((a) => a.textContent === long);
    const rects = title ? [...title.getClientRects()] : [];
    return {
      groups: document.getElementsByTagName('div').length,
      entries: links.length - 1,
      numbered: (text.match(/^\d+\. /gm) || []).length,
      lastTitle: text.includes(links[links.length - 2].textContent),
      longInText: text.includes(long),
      width: document.documentElement.scrollWidth,
      titleLines: rects.length,
      titleRight: Math.max(...rects.map((r) => r.right)),
    };
  }, long);
  assert.ok(seen.entries > 250 && seen.groups >= 10, `${seen.entries} entries in ${seen.groups} groups`);
  assert.equal(seen.numbered, seen.entries, 'every entry in the page\'s text');
  assert.ok(seen.lastTitle && seen.longInText);
  assert.ok(seen.width <= 800 && seen.titleLines > 1 && seen.titleRight <= 800, JSON.stringify(seen));
  const cdp = await browser.context.newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const linkNodes = nodes.filter((n) => !n.ignored && n.role?.value === 'link');
  assert.equal(linkNodes.length, seen.entries + 1, 'every result link and "Search Again" in the accessibility tree');
  await cdp.detach();
  assert.deepEqual(errors, []);
  await page.close();
});
