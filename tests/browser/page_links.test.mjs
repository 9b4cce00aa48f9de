// Result links as the pages that quillapp writes hold them, followed in headless Chromium: the
// page of the start folder itself, and addresses whose "&" a browser could read as the start of
// a reference, with or without a ";" after it ("&copy", "&sect" in "&section"), and names past
// ASCII or with a bare "%", written with their escapes ("caf%C3%A9.html"). Each result
// shows its address as stored, and its link opens that page: over the web (the indexer's fixture
// server on 127.0.0.1) and from disk, with the documented defaults (relative links, no default
// file).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startFixtureServer, launchBrowser, openPage, submitQuery, readResults, here } from './lib.mjs';

const source = path.resolve(here, '..', '..');
let browser;
let work;
let env;

const page = (title, word, body = '') =>
  `<html><head>${title ? `<title>${title}</title>` : ''}</head><body><p>${word} here</p>${body}</body></html>`;

before(async () => {
  const app = process.env.QUILLAPP;
  if (!app || !fs.existsSync(app)) throw new Error('QUILLAPP must name the built quillapp program');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-page-links-'));
  env = { ...process.env, HOME: work, XDG_CONFIG_HOME: path.join(work, 'config'),
    XDG_DATA_HOME: path.join(work, 'data'), XDG_RUNTIME_DIR: work };
  for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM']) delete env[name];
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// Writes the search page of a crawl from `start` to `output`: the example configuration with
// relative links and no default file.
function writeSearchPage(start, output) {
  const config = fs.readFileSync(path.join(source, 'examples', 'site.qmc'), 'utf8')
    .replace('\r\nsite/index.html\r\n', `\r\n${start}\r\n`)
    .replace('[DefaultFile]\r\nindex.html\r\n', '[DefaultFile]\r\nvoid\r\n');
  assert.ok(config.includes(start) && config.includes('[DefaultFile]\r\nvoid\r\n'));
  const qmc = path.join(work, `site-${Math.random().toString(36).slice(2)}.qmc`);
  fs.writeFileSync(qmc, config);
  execFileSync(process.env.QUILLAPP, ['/O', qmc, '/S', output], { env, cwd: work, stdio: ['ignore', 'pipe', 'pipe'] });
}

// Searches `query` on the page at `url`, checks the one result's shown address and link (the
// same unless given), then clicks the link and returns where it led and the title found there.
async function followResult(url, query, shown, link = shown) {
  const { page: tab, errors } = await openPage(browser.context, url);
  await submitQuery(tab, query);
  await tab.waitForFunction(() => !document.forms.formSearch);
  const { entries } = await readResults(tab);
  assert.equal(entries.length, 1, `one result for ${query}: ${entries.join(' / ')}`);
  const href = await tab.getAttribute('p a[href]', 'href');
  assert.equal(href, link, `the link of ${query}: ${entries[0]}`);
  assert.ok(entries[0].includes(`| ${shown} -`), `the address shown for ${query}: ${entries[0]}`);
  await Promise.all([tab.waitForNavigation({ waitUntil: 'load' }), tab.click('p a[href]')]);
  const landed = { url: tab.url(), title: await tab.title() };
  assert.deepEqual(errors, []);
  await tab.close();
  return landed;
}

test('over the web: the start folder\'s page and addresses with "&" open from their results', async (t) => {
  const root = path.join(work, 'web');
  fs.mkdirSync(path.join(root, 'sec'), { recursive: true });
  fs.writeFileSync(path.join(root, 'index.html'), page('Root home', 'rootword', '<a href="sec/">sec</a>'));
  fs.writeFileSync(path.join(root, 'sec', 'index.html'), page('Sec home', 'secword',
    '<a href="x&amp;copy.html">c</a> <a href="page.html?a=1&amp;section=2">s</a> ' +
    '<a href="list.html?lang=en&amp;region=us">r</a> <a href="n&amp;ltm.html">l</a> ' +
    '<a href="café.html">e</a> <a href="100%.html">p</a>'));
  fs.writeFileSync(path.join(root, 'sec', 'x&copy.html'), page('Copy page', 'copyword'));
  fs.writeFileSync(path.join(root, 'sec', 'page.html'), page('Section page', 'sectionword'));
  fs.writeFileSync(path.join(root, 'sec', 'list.html'), page('', 'regionword'));
  fs.writeFileSync(path.join(root, 'sec', 'n&ltm.html'), page('Lt page', 'ltword'));
  fs.writeFileSync(path.join(root, 'sec', 'café.html'), page('Cafe page', 'cafeword'));
  fs.writeFileSync(path.join(root, 'sec', '100%.html'), page('Percent page', 'percentword'));
  const server = await startFixtureServer(root, work);
  t.after(() => server.close());
  // Each page is written first and put where the site's search page belongs afterwards, so no
  // crawl meets another's page.
  const starts = [['/', 'root.html'], ['', 'bare.html'], ['/sec/', 'sec.html']];
  for (const [start, name] of starts) writeSearchPage(server.base + start, path.join(work, name));
  fs.copyFileSync(path.join(work, 'root.html'), path.join(root, 'search.html'));
  fs.copyFileSync(path.join(work, 'bare.html'), path.join(root, 'bare-search.html'));
  fs.copyFileSync(path.join(work, 'sec.html'), path.join(root, 'sec', 'search.html'));
  const cases = [
    // The start folder's own page: linked as the folder the search page stands in.
    ['search.html', 'rootword', './', '/', 'Root home'],
    ['bare-search.html', 'rootword', './', '/', 'Root home'],
    ['sec/search.html', 'secword', './', '/sec/', 'Sec home'],
    // From the top folder the folder's page keeps its folder's address.
    ['search.html', 'secword', 'sec/', '/sec/', 'Sec home'],
    ['search.html', 'copyword', 'sec/x&copy.html', '/sec/x&copy.html', 'Copy page'],
    ['sec/search.html', 'copyword', 'x&copy.html', '/sec/x&copy.html', 'Copy page'],
    ['sec/search.html', 'sectionword', 'page.html?a=1&section=2', '/sec/page.html?a=1&section=2', 'Section page'],
    ['sec/search.html', 'ltword', 'n&ltm.html', '/sec/n&ltm.html', 'Lt page'],
    // A name past ASCII, or with a "%" that begins no escape, is written as it is asked for.
    ['sec/search.html', 'cafeword', 'caf%C3%A9.html', '/sec/café.html', 'Cafe page'],
    ['sec/search.html', 'percentword', '100%25.html', '/sec/100%.html', 'Percent page'],
    // An untitled page is titled by its address.
    ['sec/search.html', 'regionword', 'list.html?lang=en&region=us', '/sec/list.html?lang=en&region=us',
      'list.html?lang=en&region=us'],
  ];
  for (const [searchPage, query, shown, opened, title] of cases) {
    await t.test(`${searchPage}: ${query}`, async () => {
      const landed = await followResult(`${server.base}/${searchPage}`, query, shown);
      assert.equal(decodeURI(landed.url), server.base + opened, `where the link of ${query} led`);
      if (title.startsWith('list.html')) {
        const { page: tab } = await openPage(browser.context, `${server.base}/${searchPage}`);
        await submitQuery(tab, query);
        await tab.waitForFunction(() => !document.forms.formSearch);
        assert.equal(await tab.locator('p a[href]').first().textContent(), title, 'the fill-in title');
        await tab.close();
      } else {
        assert.equal(landed.title, title, `the page the link of ${query} opened`);
      }
    });
  }
});

// Pagination written as a query alone ("?page=2"), on the page of the site's top folder, on a
// folder's page and on news.php: each page two is indexed, and its result opens it from the
// search page in the top folder ("./?page=2"; a bare "?page=2" would open the search page itself).
test('over the web: pages linked by a query alone open from their results', async (t) => {
  const root = path.join(work, 'paged');
  fs.mkdirSync(path.join(root, 'list'), { recursive: true });
  // The pages two as a server answers them: the fixture server serves a file named with the
  // request's query where one is there.
  const files = [
    ['index.html', page('Home', 'homeword', '<a href="?page=2">2</a> <a href="list/">l</a> <a href="news.php">n</a>')],
    ['index.html?page=2', page('Home two', 'hometwo')],
    ['list/index.html', page('List', 'listword', '<a href="?page=2">2</a>')],
    ['list/index.html?page=2', page('List two', 'listtwo')],
    ['news.php', page('News', 'newsword', '<a href="?page=2">2</a>')],
    ['news.php?page=2', page('News two', 'newstwo')],
  ];
  for (const [name, text] of files) fs.writeFileSync(path.join(root, name), text);
  const server = await startFixtureServer(root, work);
  t.after(() => server.close());
  writeSearchPage(`${server.base}/`, path.join(work, 'paged.html'));
  fs.copyFileSync(path.join(work, 'paged.html'), path.join(root, 'search.html'));
  const cases = [
    ['hometwo', './?page=2', '/?page=2', 'Home two'],
    ['listtwo', 'list/?page=2', '/list/?page=2', 'List two'],
    ['newstwo', 'news.php?page=2', '/news.php?page=2', 'News two'],
    ['newsword', 'news.php', '/news.php', 'News'],
  ];
  for (const [query, shown, opened, title] of cases) {
    await t.test(query, async () => {
      const landed = await followResult(`${server.base}/search.html`, query, shown);
      assert.equal(landed.url, server.base + opened, `where the link of ${query} led`);
      assert.equal(landed.title, title);
    });
  }
});

test('from disk: addresses with "&", names with "%" and a name that is no UTF-8 open from their results', async (t) => {
  // [name on disk (bytes), its link in the home page, the address the result shows, a word,
  // the result's link where it differs]
  const files = [
    [Buffer.from('k&copy.html'), 'k&amp;copy.html', 'k&copy.html', 'kword'],
    [Buffer.from('m&ltn.html'), 'm&amp;ltn.html', 'm&ltn.html', 'mword'],
    [Buffer.from('p&section=2.html'), 'p&amp;section=2.html', 'p&section=2.html', 'pword'],
    [Buffer.from('caf\xe9.html', 'latin1'), 'caf%E9.html', 'caf%E9.html', 'latinword'],
    // Beside that name a "%" of a name is still the name's own: one that would read as the
    // escape of a byte, or as "%25", is shown and linked as "%25", any other as it is. Each
    // file keeps its own spelling, the Latin-1 "café" and a file named "caf%E9.html" alike.
    [Buffer.from('caf%E9.html'), 'caf%25E9.html', 'caf%25E9.html', 'literalword'],
    [Buffer.from('lit%E9.html'), 'lit%25E9.html', 'lit%25E9.html', 'litword'],
    [Buffer.from('lit%25E9.html'), 'lit%2525E9.html', 'lit%2525E9.html', 'twiceword'],
    [Buffer.from('100%A0off.html'), '100%25A0off.html', '100%25A0off.html', 'offword'],
    [Buffer.from('pct%41.html'), 'pct%2541.html', 'pct%41.html', 'pctword', 'pct%2541.html'],
    // A "?" of a name is escaped; one written in a link begins the query the page gets, which
    // the result's link keeps as written.
    [Buffer.from('why?.html'), 'why%3F.html', 'why%3F.html', 'whyword'],
    [Buffer.from('q.html'), 'q.html?x=1&amp;y=a%20b', 'q.html?x=1&y=a%20b', 'queryword'],
  ];
  // The same names without the one that is no UTF-8: their links do not depend on it. And a
  // query where no name holds an escape.
  const sites = [['disk', files], ['utf8', files.filter(([, , , word]) => word !== 'latinword')],
    ['query', files.filter(([, , , word]) => word === 'queryword')]];
  for (const [folder, names] of sites) {
    const site = path.join(work, folder);
    fs.mkdirSync(site);
    for (const [bytes, , , word] of names) {
      fs.writeFileSync(Buffer.concat([Buffer.from(`${site}/`), bytes]), page(`Page ${word}`, word));
    }
    fs.writeFileSync(path.join(site, 'index.html'), page('Disk home', 'homeword',
      names.map(([, link], k) => `<a href="${link}">f${k}</a>`).join(' ')));
    writeSearchPage(path.join(site, 'index.html'), path.join(work, `${folder}.html`));
    fs.copyFileSync(path.join(work, `${folder}.html`), path.join(site, 'search.html'));
    const cases = [
      ...names.map(([bytes, , shown, word, link]) => ['search.html', word, shown, bytes, `Page ${word}`, link]),
      ['search.html', 'homeword', 'index.html', Buffer.from('index.html'), 'Disk home'],
    ];
    for (const [searchPage, query, shown, bytes, title, link] of cases) {
      await t.test(`${folder}/${searchPage}: ${query}`, async () => {
        const landed = await followResult(`file://${site}/${searchPage}`, query, shown, link);
        const wanted = Buffer.concat([Buffer.from(`${site}/`), bytes]);
        const got = Buffer.from(unescape(new URL(landed.url).pathname), 'latin1');
        assert.ok(got.equals(wanted), `the link of ${query} led to ${landed.url}`);
        const asked = (link ?? shown).split('?')[1];
        assert.equal(new URL(landed.url).search, asked === undefined ? '' : `?${asked}`, `the query ${query} gave`);
        assert.equal(landed.title, title);
      });
    }
  }
});

// A page list names each file by its file URL, spelled as a crawl from disk spells it: a name
// holding a "#", a "?" or a literal "%20" (beside the "a b.html" that "%20" would read as) opens
// its own file from its result.
test('a page list: names with "#", "?", a blank or a literal "%20" open their own files', async (t) => {
  const site = path.join(work, 'list');
  fs.mkdirSync(site);
  // [the name on disk and in the page list, a word, the address the result shows and its link,
  // from the folder on]
  const files = [
    ['a b.html', 'blankword', 'a b.html', 'a%20b.html'],
    ['a%20b.html', 'literalword', 'a%20b.html', 'a%2520b.html'],
    ['C# x.html', 'sharpword', 'C# x.html', 'C%23%20x.html'],
    ['why?.html', 'whyword', 'why%3F.html', 'why%3F.html'],
  ];
  for (const [name, word] of files) fs.writeFileSync(path.join(site, name), page(`Page ${word}`, word));
  const config = fs.readFileSync(path.join(source, 'examples', 'site.qmc'), 'utf8')
    .replace('[IndexType]\r\nWholeSite\r\n', '[IndexType]\r\nPagesSpecified\r\n') +
    `[PagesToIndex]\r\n${files.map(([name]) => `${name}\r\n`).join('')}`;
  assert.ok(config.includes('PagesSpecified'));
  fs.writeFileSync(path.join(site, 'list.qmc'), config);
  execFileSync(process.env.QUILLAPP, ['/O', path.join(site, 'list.qmc'), '/S', path.join(site, 'search.html')],
    { env, cwd: work, stdio: ['ignore', 'pipe', 'pipe'] });
  for (const [name, word, shown, link] of files) {
    await t.test(`${name}: ${word}`, async () => {
      const landed = await followResult(`file://${site}/search.html`, word, `file://${site}/${shown}`,
        `file://${site}/${link}`);
      assert.equal(decodeURIComponent(new URL(landed.url).pathname), `${site}/${name}`, `where ${word} led`);
      assert.equal(landed.title, `Page ${word}`);
    });
  }
});
