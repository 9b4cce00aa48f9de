// What a visitor reads on a page is what the search page finds, and every result link opens the
// page that was indexed: phrases around no-break spaces, file names that an address would read
// otherwise, and text holding a "<" that starts no tag. First on indexes built by the page tool,
// then on a site crawled from disk by quillapp.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { buildPage, openSuite, closeSuite, openPage, submitQuery, readResults, searchOnce,
  withFunctions, openResult, here } from './lib.mjs';

let server;
let browser;
let work;

before(async () => ({ work, server, browser } = await openSuite('quill-site-text-')));
after(() => closeSuite({ work, server, browser }));

// File names that hold a character an address reads as syntax, or cannot hold as it stands.
const ODD_NAMES = ['hash#tag.html', 'per%cent.html', 'what?.html', 'back\\slash.html', 'a blank.html',
  'line\nbreak.html', 'sep\u2028line.html', 'amp&and.html', '100%25.html'];
// A crawl from disk stores a "%" that would read as an escape (upper-case hex from 80, 25 or 3F)
// as "%25" and a "?", which would begin a query, as "%3F", so each file name has a spelling of
// its own.
const storedName = (name) => name.replace(/%(?=[89A-F][0-9A-F]|25|3F)/g, '%25').replace(/\?/g, '%3F');
const oddPage = (k) => `<html><head><title>Odd ${k}</title></head><body><p>oddword${k} here</p></body></html>`;

// The index keeps two blanks for a no-break space beside a blank (stored form below); a page may
// also hold the no-break space itself.
const BLANK_PAGES = [
  ['Page 1', 'syntax.html', 'Syntax', 'two  spaces here', 'References:  column-def, on every syntax page.'],
  ['Page 2', 'raw.html', 'Raw', '', 'a raw\u00a0nbsp phrase and a  b'],
  ['Page 3', 'plain.html', 'Plain', '', 'References: column-def in plain text.'],
];

test('a phrase typed with single blanks finds the blank runs a reader sees as one', async () => {
  const url = server.put('blanks.html', buildPage({ pages: BLANK_PAGES }, work));
  const rows = [
    { query: 'References: column-def', entries: [
      '1. Syntax <syntax.html> | ".. [References: column-def], on every .." | Description: two spaces here | syntax.html - 1 match',
      '2. Plain <plain.html> | ".. [References: column-def] in plain .." | plain.html - 1 match',
    ] },
    // The highlight covers the whole run, in the description too.
    { query: 'two spaces', entries: ['1. Syntax <syntax.html> | Description: [two spaces] here | syntax.html - matched description'] },
    { query: 'raw nbsp phrase', entries: ['1. Raw <raw.html> | ".. a [raw nbsp phrase] and a b .." | raw.html - 1 match'] },
    // A no-break space typed or pasted into the box is a blank too.
    { query: 'raw\u00a0nbsp', entries: ['1. Raw <raw.html> | ".. a [raw nbsp] phrase and a b .." | raw.html - 1 match'] },
    { query: 'and a b', entries: ['1. Raw <raw.html> | ".. a raw nbsp phrase [and a b] .." | raw.html - 1 match'] },
    // Word edges still hold around the run.
    { query: 'References: colum', entries: [] },
  ];
  for (const row of rows) {
    const results = await searchOnce(browser.context, url, row.query);
    assert.deepEqual(results.entries, row.entries, `entries for ${JSON.stringify(row.query)}`);
  }
  // The raw highlight keeps both blanks of the run: the match is as long as the text it covers.
  const { page } = await openPage(browser.context, url);
  await submitQuery(page, 'References: column-def');
  await page.waitForFunction(() => !document.forms.formSearch);
  assert.match(await page.content(), /<b>References: {2}column-def<\/b>/i);
  await page.close();
});

// Case folding stands a control character in for "ß"; a blank of the query never matches it.
// The second page holds a no-break space too, so its phrases go through the blank-run pattern.
test('a blank in a phrase matches white space only, never an "ß"', async () => {
  const url = server.put('sharp-s.html', buildPage({ pages: [
    ['Page 1', 'strasse.html', 'Strasse', '', 'Die Straße, Fuß und Maß'],
    ['Page 2', 'fuss.html', 'Fuss', '', 'Ein Fuß\u00a0und eine Straße'],
  ] }, work));
  const found = (...names) => names.map((name) => new RegExp(`^\\d+\\. \\S+ <${name}>`));
  const rows = [
    { query: 'stra e', entries: [] },
    { query: 'fu und', entries: [] },
    { query: 'straße', entries: found('strasse.html', 'fuss.html') },
    { query: 'fuß und', entries: found('strasse.html', 'fuss.html') },
  ];
  for (const row of rows) {
    const { entries } = await searchOnce(browser.context, url, row.query);
    assert.equal(entries.length, row.entries.length, `entries for ${JSON.stringify(row.query)}: ${entries}`);
    row.entries.forEach((re, k) => assert.match(entries[k], re, JSON.stringify(row.query)));
  }
});

test('a result link opens the file whose name holds "#", "%", "?", "\\", a blank or a line break', async () => {
  const pages = ODD_NAMES.map((name, k) => [`Page ${k + 1}`, storedName(name), `Odd ${k}`, '', `oddword${k} here`]);
  // Pages stored with their file names, as a crawl from disk stores them.
  const disk = buildPage({ pages, wizard: { startAddress: '/site/index.html' } }, work);
  ODD_NAMES.forEach((name, k) => server.put(name, oddPage(k)));
  const url = server.put('odd-search.html', disk);
  for (let k = 0; k < ODD_NAMES.length; k += 1) {
    const { page, errors } = await openPage(browser.context, url);
    await submitQuery(page, `oddword${k}`);
    await page.waitForFunction(() => !document.forms.formSearch);
    // The address shown keeps its form.
    const { entries } = await readResults(page);
    assert.equal(entries.length, 1, `one result for ${JSON.stringify(ODD_NAMES[k])}`);
    assert.ok(entries[0].includes(`| ${storedName(ODD_NAMES[k]).replace(/[\n\u2028]/g, ' ')} -`), entries[0]);
    assert.equal(await openResult(page, `Odd ${k}`), `Odd ${k}`, `link of ${JSON.stringify(ODD_NAMES[k])}`);
    assert.deepEqual(errors, []);
    await page.close();
  }
  // A file address, and a web address made of a file's path (setting 43): the path is encoded,
  // the scheme and host are not, and the query a link gave the file stays a query; another
  // site's address stays as it is.
  const made = buildPage({ pages: [
    ['Page 1', 'file:///site/a#b.html', 'File', '', 'madeword'],
    ['Page 2', 'http://www.example.test/c d%3F.html', 'Made', '', 'madeword'],
    ['Page 3', 'file:///site/e f.html?x=1 y', 'Query', '', 'madeword'],
  ], advanced: { 43: 'Yes', 44: 'http://www.example.test/' }, wizard: { startAddress: '/site/index.html' } }, work);
  const { page: madePage } = await openPage(browser.context, server.put('made-search.html', made));
  await submitQuery(madePage, 'madeword');
  await madePage.waitForFunction(() => !document.forms.formSearch);
  assert.deepEqual(await madePage.$$eval('p a[href]', (as) => as.slice(0, 3).map((a) => a.getAttribute('href'))),
    ['file:///site/a%23b.html', 'http://www.example.test/c%20d%3F.html', 'file:///site/e%20f.html?x=1%20y']);
  await madePage.close();
  // A crawl on the web stores addresses: a query and a fragment stay what they are.
  const web = buildPage({ pages: [['Page 1', 'page.php?id=3#part', 'Web', '', 'webword']],
    wizard: { startAddress: 'http://example.test/' } }, work);
  const { page } = await openPage(browser.context, server.put('web-search.html', web));
  await submitQuery(page, 'webword');
  await page.waitForFunction(() => !document.forms.formSearch);
  assert.equal(await page.getAttribute('p a[href]', 'href'), 'page.php?id=3#part');
  await page.close();
});

// The search functions as pages carried them before these faults were mended find none of the
// no-break phrases and open none of the odd names: the tests above are shown to tell.
test('the functions before the mend fail the cases above', async () => {
  const before = fs.readFileSync(path.join(here, 'fixtures', 'search-functions-before.js'), 'utf8');
  const html = withFunctions(buildPage({ pages: BLANK_PAGES, advanced: { 41: 'No' },
    advancedPage: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1] }, work), before);
  const results = await searchOnce(browser.context, server.put('blanks-before.html', html), 'References: column-def');
  assert.deepEqual(results.entries.map((e) => /<([^>]*)>/.exec(e)[1]), ['plain.html']);
  const pages = ODD_NAMES.map((name, k) => [`Page ${k + 1}`, name, `Odd ${k}`, '', `oddword${k} here`]);
  ODD_NAMES.forEach((name, k) => server.put(name, oddPage(k)));
  const odd = withFunctions(buildPage({ pages, advanced: { 41: 'No' }, advancedPage: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1],
    wizard: { startAddress: '/site/index.html' } }, work), before);
  const oddUrl = server.put('odd-before.html', odd);
  for (const k of [0, 1, 2, 3, 5]) {
    const { page } = await openPage(browser.context, oddUrl);
    await submitQuery(page, `oddword${k}`);
    await page.waitForFunction(() => !document.forms.formSearch);
    assert.notEqual(await openResult(page, `Odd ${k}`), `Odd ${k}`, JSON.stringify(ODD_NAMES[k]));
    await page.close();
  }
});

// The whole way: a site on disk crawled by quillapp, its page searched and its links followed;
// with the start address written as users write it, relative to the configuration, and absolute.
test('a crawled site: no-break phrases, odd file names and "<" text are found and open', async (t) => {
  const app = process.env.QUILLAPP;
  if (!app || !fs.existsSync(app)) throw new Error('QUILLAPP must name the built quillapp program');
  const site = path.join(work, 'site');
  fs.mkdirSync(site);
  const files = new Map();
  const put = (name, text) => { fs.writeFileSync(path.join(site, name), text); files.set(name, text); };
  let links = '';
  ODD_NAMES.forEach((name, k) => {
    put(name, oddPage(k));
    links += `<a href="${encodeURIComponent(name)}">odd ${k}</a>\n`;
  });
  put('index.html', '<html><head><title>Home</title></head><body><p>References: &nbsp;column-def, ' +
    `two&nbsp;&nbsp;spaces here and a raw\u00a0nbsp phrase.</p>${links}<a href="text.html">text</a></body></html>`);
  put('text.html', '<html><head><title>Text</title></head><body><p>It holds when a < b, as ' +
    'docid<$limit AND x says, and b<>0 too.</p></body></html>');
  const env = { ...process.env, HOME: work, XDG_CONFIG_HOME: path.join(work, 'config'),
    XDG_DATA_HOME: path.join(work, 'data'), XDG_RUNTIME_DIR: work };
  for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM']) delete env[name];
  const starts = [['absolute', path.join(site, 'index.html')], ['relative', 'site/index.html']];
  for (const [form, start] of starts) {
    const config = fs.readFileSync(path.join(here, '..', '..', 'examples', 'site.qmc'), 'utf8')
      .replace('\r\nsite/index.html\r\n', `\r\n${start}\r\n`);
    fs.writeFileSync(path.join(work, `site-${form}.qmc`), config);
    const output = path.join(work, `out-${form}.html`);
    execFileSync(app, ['/O', path.join(work, `site-${form}.qmc`), '/S', output],
      { env, cwd: work, stdio: ['ignore', 'pipe', 'pipe'] });
    // Served in a folder of its own: the page's links are relative to it.
    for (const [name, text] of files) server.put(`crawl-${form}/${name}`, text);
    const url = server.put(`crawl-${form}/search.html`, fs.readFileSync(output, 'utf8'));
    const cases = [
      { query: 'References: column-def', title: 'Home' },
      { query: 'two spaces here', title: 'Home' },
      { query: 'raw nbsp phrase', title: 'Home' },
      ...ODD_NAMES.map((name, k) => ({ query: `oddword${k}`, title: `Odd ${k}`, name })),
      { query: 'a < b', title: 'Text' },
      { query: 'docid<$limit AND x', title: 'Text' },
      { query: 'b<>0', title: 'Text' },
    ];
    // The start address's form bears only on the file names' links.
    for (const c of form === 'absolute' ? cases : cases.filter((k) => k.name)) {
      await t.test(`${form} start address: ${JSON.stringify(c.query)}`, async () => {
        const { page, errors } = await openPage(browser.context, url);
        await submitQuery(page, c.query);
        await page.waitForFunction(() => !document.forms.formSearch);
        const found = (await readResults(page)).entries.map((e) => /^\d+\. (.*?) <([^>]*)>/.exec(e));
        assert.deepEqual(found.map((m) => m?.[1]), [c.title], `results for ${c.query}`);
        // A "\" is a character of the file's name: kept, and encoded in the link.
        if (c.name?.includes('\\')) assert.equal(found[0][2], c.name.replace(/\\/g, '%5C'));
        assert.equal(await openResult(page, c.title), c.title, `the link of ${c.query}`);
        assert.deepEqual(errors, []);
        await page.close();
      });
    }
  }
});

// File names that hold the text of a character reference are the files' own names: the home
// page links them with their "&" escaped, and links with a reference name the file that holds
// its character. Crawled with relative links and without, every result shows the file's name
// and its link opens that file.
test('a crawled site: file names holding a reference\'s text are found and open', async (t) => {
  const app = process.env.QUILLAPP;
  if (!app || !fs.existsSync(app)) throw new Error('QUILLAPP must name the built quillapp program');
  const site = path.join(work, 'reference-names');
  fs.mkdirSync(site);
  // [name on disk, link in the home page]
  const names = [['a&lt;b.html', 'a&amp;lt;b.html'], ['x&amp;y.html', 'x&amp;amp;y.html'],
    ['c<d.html', 'c&lt;d.html'], ['e&f.html', 'e&#38;f.html']];
  const files = new Map();
  const put = (name, text) => { fs.writeFileSync(path.join(site, name), text); files.set(name, text); };
  names.forEach(([name], k) => put(name, `<html><head><title>Named ${k}</title></head><body><p>namedword${k}</p></body></html>`));
  put('index.html', `<html><head><title>Home</title></head><body>${names.map(([, link], k) => `<a href="${link}">n${k}</a>`).join('\n')}</body></html>`);
  const env = { ...process.env, HOME: work, XDG_CONFIG_HOME: path.join(work, 'config'),
    XDG_DATA_HOME: path.join(work, 'data'), XDG_RUNTIME_DIR: work };
  for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM']) delete env[name];
  for (const relative of [true, false]) {
    const form = relative ? 'relative' : 'absolute';
    const config = fs.readFileSync(path.join(here, '..', '..', 'examples', 'site.qmc'), 'utf8')
      .replace('\r\nsite/index.html\r\n', `\r\n${path.join(site, 'index.html')}\r\n`)
      .replace('[UseRelativeLinks]\r\ntrue\r\n', `[UseRelativeLinks]\r\n${relative}\r\n`);
    const qmc = path.join(work, `names-${form}.qmc`);
    fs.writeFileSync(qmc, config);
    const output = path.join(work, `names-${form}.html`);
    execFileSync(app, ['/O', qmc, '/S', output], { env, cwd: work, stdio: ['ignore', 'pipe', 'pipe'] });
    // Relative links open beside the search page; absolute ones are file addresses, which a
    // page served over HTTP cannot open: their paths are read instead.
    for (const [name, text] of files) server.put(`names-${form}/${name}`, text);
    const url = server.put(`names-${form}/search.html`, fs.readFileSync(output, 'utf8'));
    for (const [k, [name]] of names.entries()) {
      await t.test(`${form} links: ${name}`, async () => {
        const { page, errors } = await openPage(browser.context, url);
        await submitQuery(page, `namedword${k}`);
        await page.waitForFunction(() => !document.forms.formSearch);
        const { entries } = await readResults(page);
        assert.equal(entries.length, 1, `one result for ${name}: ${entries}`);
        const address = relative ? name : `file://${path.join(site, name)}`;
        assert.ok(entries[0].includes(`| ${address} -`), entries[0]);
        if (relative) {
          assert.equal(await openResult(page, `Named ${k}`), `Named ${k}`, `the link of ${name}`);
        } else {
          const href = await page.getAttribute('p a[href]', 'href');
          assert.equal(decodeURIComponent(new URL(href).pathname), path.join(site, name), href);
        }
        assert.deepEqual(errors, []);
        await page.close();
      });
    }
  }
});
