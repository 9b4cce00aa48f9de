// Every page a visitor can reach is a page the crawl indexed. Each site of the crawl tests is
// walked in headless Chromium from its start page, through every <a href>, <area href>, frame and
// refresh META as the browser resolves them (the elements' href and src, against the document's
// base), within the crawl's scope; the same site is crawled by quillapp with the configuration
// its crawl test gives it, and the pages the walk reached are compared with the pages the search
// page holds, each opened as its result link opens it. Every difference a site shows is listed
// below with its reason, one the README or docs/configuration.md names; any other fails the test,
// and so does a listed one that no longer shows.
//
// To walk another site, add one entry to SITES:
//   name     what the site shows
//   site     a folder, or a function that writes the site into the empty folder it is given
//   ways     'http': served by the indexer's fixture server (tests/indexer/http_fixture_server.py)
//            on 127.0.0.1, the crawl starting at its address; 'disk': read from the folder, the
//            browser opening file:// addresses
//   start    the start page, relative to the site's folder ('' for its top folder over HTTP)
//   config   what the crawl test sets (all optional): scope ('ThisDomain', 'ForwardOnly' or
//            'AllPages'), defaultFile ('void' for none), doNotIndex(top) (entries, `top` the
//            site's top folder as an address over HTTP and as a path on disk), advanced (settings
//            by number), fileTypes (lists by kind: html, text, office, image), ignoredTags (the
//            option's names, blank-separated)
//   differ   [side, page, reason, way]: a page only the walk reached ('walk') or only the crawl
//            indexed ('crawl'), relative to the site's folder (a folder's page over HTTP by its
//            folder, "./" for the top one; a file on disk by its path), its reason one of
//            BECAUSE, and the way it shows in when only one
// Pages are compared without their fragment, a folder's default file as the folder; over HTTP by
// address (escapes of unreserved characters read, empty segments and an empty query dropped, the
// spellings the README calls one page), on disk by the file read (the browser reads the file
// named before a "?").
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startFixtureServer, launchBrowser, here } from './lib.mjs';

const source = path.resolve(here, '..', '..');
const indexerTests = path.join(source, 'tests', 'indexer');

// The differences the README and docs/configuration.md name.
const BECAUSE = {
  type: 'its file type is in none of the file-type lists',
  doNotIndex: 'a [DoNotIndex] entry names it',
  noindex: 'its robots META says noindex (advanced setting 54)',
  nofollow: 'only a page whose robots META says nofollow links it (advanced setting 54)',
  searchPage: 'it is a search page Quillmaze wrote, never indexed',
  optionValue: 'the crawl follows addresses of <option value> (advanced setting 50); a visitor needs the page\'s script',
  eventAttribute: 'the crawl leaves an event attribute a loose tag leaked into a link out of the address',
  wholeName: 'on disk a "?" of a link names the file whose whole name it is, query and all (wget -m)',
  rootOnDisk: 'on disk a link beginning with "/" is read against the folder of the page that holds it; a browser reads it from the disk\'s root',
  emptyAnswer: 'an answer with an empty body is no page',
  answerType: 'its answer\'s Content-Type names an image, audio, video or archive, or bytes that are no text',
  // Pages: ignored elements, directory listings.
  ignored: 'its only link stands inside an element the Ignored Tags option leaves out, up to its own closing tag',
  listingSort: 'a column-sort link of a server\'s directory listing only reorders that listing, one page',
  answerBytes: 'its answer names no Content-Type, and its bytes are a picture, an archive or no text',
};

// The file-type lists of the indexer's tests, every kind indexed.
const FILE_TYPES = { html: 'html htm shtml php', text: 'txt text csv', office: 'pdf doc docx', image: 'jpg gif png' };

// Writes `files` ({name: text}) into `dir`.
const writeSite = (files) => (dir) => {
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), text);
  }
};
const page = (title, links = []) =>
  `<html><head><meta charset="utf-8"><title>${title}</title></head><body><p>${title} text</p>` +
  `${links.map((href) => `<a href="${href}">x</a>`).join(' ')}</body></html>`;

const fixtureSite = path.join(indexerTests, 'fixtures', 'site');
const httpSite = path.join(indexerTests, 'http_site');

const SITES = [
  { name: 'the example site', site: path.join(source, 'examples', 'site'), ways: ['disk', 'http'], start: 'index.html' },
  {
    // The crawl tests' site on disk: frames, refresh, option values, robots, a base, "\" and
    // "/" links, a text file and an image, two pages left out by name.
    name: 'the indexer fixture site from its home page',
    site: fixtureSite, ways: ['disk', 'http'], start: 'index.html',
    config: { doNotIndex: (top) => ['*private*', `${top}skip.html`] },
    differ: [
      ['walk', 'private/secret.html', BECAUSE.doNotIndex],
      ['walk', 'skip.html', BECAUSE.doNotIndex],
      ['walk', 'noindex.html', BECAUSE.noindex],
      ['walk', 'unfollowed.html', BECAUSE.nofollow],
      ['crawl', 'chosen.html', BECAUSE.optionValue],
      ['crawl', 'contact.html', BECAUSE.rootOnDisk, 'disk'],
    ],
  },
  {
    name: 'the indexer fixture site from a folder, that folder and below',
    site: fixtureSite, ways: ['disk', 'http'], start: 'docs/guide.html', config: { scope: 'ForwardOnly' },
  },
  {
    name: 'the indexer fixture site, every page found',
    site: fixtureSite, ways: ['disk'], start: 'index.html', config: { scope: 'AllPages', doNotIndex: (top) => ['*private*', `${top}skip.html`] },
    differ: [
      ['walk', 'private/secret.html', BECAUSE.doNotIndex],
      ['walk', 'skip.html', BECAUSE.doNotIndex],
      ['walk', 'noindex.html', BECAUSE.noindex],
      ['walk', 'unfollowed.html', BECAUSE.nofollow],
      ['crawl', 'chosen.html', BECAUSE.optionValue],
      ['crawl', 'contact.html', BECAUSE.rootOnDisk],
    ],
  },
  {
    // Error answers, redirects, a PDF with a query, page encodings.
    name: 'the served fixture site', site: httpSite, ways: ['http'], start: 'index.html',
    differ: [['walk', 'empty', BECAUSE.emptyAnswer]],
  },
  {
    name: 'the served fixture site from its top folder', site: httpSite, ways: ['http'], start: '',
    differ: [['walk', 'empty', BECAUSE.emptyAnswer]],
  },
  { name: 'a start that answers from another host name', site: httpSite, ways: ['http'], start: 'elsewhere/relocated/' },
  { name: 'links as a browser reads them', site: httpSite, ways: ['http'], start: 'browser/index.html' },
  { name: 'one page in many spellings', site: httpSite, ways: ['http'], start: 'forms/index.html' },
  { name: 'links that redirect to one page', site: httpSite, ways: ['http'], start: 'twice/index.html' },
  { name: 'redirects to a fragment and a blank', site: httpSite, ways: ['http'], start: 'spellings/index.html' },
  { name: 'redirects out of the folder and to another host', site: httpSite, ways: ['http'], start: 'redir/start.html' },
  {
    name: 'redirects held to the folder', site: httpSite, ways: ['http'], start: 'redir/start.html',
    config: { scope: 'ForwardOnly' },
  },
  { name: 'links climbing over the host', site: httpSite, ways: ['http'], start: 'climb/a/b/p.html' },
  { name: 'names told apart by letter case', site: httpSite, ways: ['http', 'disk'], start: 'case/index.html' },
  { name: 'wiki names with a colon', site: httpSite, ways: ['http'], start: 'wiki/index.html' },
  { name: 'web pages naming local files', site: httpSite, ways: ['http'], start: 'local-links.html' },
  {
    // Documents, pictures and archives served at addresses that name no type: the answer's
    // Content-Type says how each is read.
    name: 'answers known by their type', site: httpSite, ways: ['http'], start: 'typed/index.html',
    differ: [
      ['walk', 'typed/img?id=1', BECAUSE.answerType], ['walk', 'typed/attachment.php?id=12', BECAUSE.answerType],
      ['walk', 'typed/blob/data', BECAUSE.answerType], ['walk', 'typed/blob/paper', BECAUSE.answerType],
    ],
  },
  // ---- Answers read by their bytes or by a name ----
  {
    // Files sent with no Content-Type, as Apache sends a file whose extension it does not know:
    // documents are read by their bytes; a picture, an archive and a program are not.
    name: 'answers of no type', site: httpSite, ways: ['http'], start: 'untyped/index.html',
    config: { fileTypes: { office: 'pdf doc docx xls rtf' } },
    differ: [
      ['walk', 'untyped/files/photo', BECAUSE.answerBytes], ['walk', 'untyped/files/bundle', BECAUSE.answerBytes],
      ['walk', 'untyped/files/program', BECAUSE.answerBytes], ['walk', 'untyped/files/draft', BECAUSE.type],
    ],
  },
  {
    // A .csv typed as a spreadsheet is text; a download script's attachments are read by the
    // file names they give.
    name: 'answers read by their name', site: httpSite, ways: ['http'], start: 'named/index.html',
    differ: [['walk', 'named/download.php?id=6', BECAUSE.answerType]],
  },
  // ---- end of answers read by their bytes or by a name ----
  {
    // A servlet container's first answer: every link carries the visitor's session.
    name: 'links that carry a session', site: httpSite, ways: ['http'], start: 'shop/index.jsp',
    config: { fileTypes: { html: 'html htm shtml php jsp' } },
  },
  {
    name: 'a site that links its own search page', site: httpSite, ways: ['http'], start: 'own/index.html',
    differ: [['walk', 'own/search.html', BECAUSE.searchPage]],
  },
  // Small sites of the crawl tests, written by the test.
  {
    // A link is read with its character references decoded; a name on disk is its own.
    name: 'names holding references',
    site: writeSite({
      'index.html': page('Home', ['a&amp;lt;b.html', 'x&amp;amp;y.html', 'c&lt;d.html', 'e&#38;f.html', 'g&amp;h.html']),
      'a&lt;b.html': page('A'), 'x&amp;y.html': page('X'), 'c<d.html': page('C'), 'e&f.html': page('E'), 'g&h.html': page('G'),
    }),
    ways: ['disk', 'http'], start: 'index.html',
  },
  {
    // A "?" of a link on disk begins the page's query, unless a file has the whole name.
    name: 'queries of links on disk',
    site: writeSite({
      'index.html': page('Home', ['second.html?q=1', 'second.html?q=2', 'second.html', 'index.html?path/Class.html',
        'docs/?lang=en', 'why%3F.html', 'my%20photo.jpg?v=2', 'forum.php?t=1&amp;s=1', 'index.php?page=2', 'index.php',
        'index.php?page=3']),
      'second.html': page('Second'), 'docs/index.html': page('Docs'), 'why?.html': page('Why'), 'my photo.jpg': '\xFF\xD8\xFF',
      'forum.php?t=1&s=1': page('Forum one'), 'index.php?page=2': page('Page two'), 'index.php': page('Page one'),
    }),
    ways: ['disk'], start: 'index.html',
    differ: [
      ['crawl', 'forum.php?t=1&s=1', BECAUSE.wholeName],
      ['crawl', 'index.php?page=2', BECAUSE.wholeName],
    ],
  },
  {
    // A folder named with a literal "%XX", and folders below it reached by their escapes.
    name: 'folders named with a literal escape',
    site: writeSite({
      'Site%20Backup/index.html': page('Home', ['about.html', 'pct%2541/', 'lit%25E9/page.html']),
      'Site%20Backup/about.html': page('About'),
      'Site%20Backup/pct%41/index.html': page('Pct', ['deep.html']),
      'Site%20Backup/pct%41/deep.html': page('Deep', ['../about.html']),
      'Site%20Backup/lit%E9/page.html': page('Lit'),
    }),
    ways: ['disk'], start: 'Site%20Backup/index.html',
  },
  {
    // Names with a colon, as wget -m -k -E saves a wiki: a link has a scheme only where letters
    // lead to its first ":".
    name: 'names with a colon',
    site: writeSite({
      'index.html': page('Home', ['./Category:Birds.html', 'sub/e:f.html', 'Talk:x.html', 'mailto:ann@site', 'javascript:go()',
        'page.html?at=10:30', '1st:part.html', 'a_b:c.html', './Talk:x.html#top', '#sec:2', 'Category:Birds', 'a+b-c.d:e.html']),
      'Category:Birds.html': page('Birds', ['./Help:Contents.html']), 'Help:Contents.html': page('Help'),
      'sub/e:f.html': page('EF', ['../Category:Birds.html#top', './g:h.html']), 'sub/g:h.html': page('GH'),
      'Talk:x.html': page('Talk'), 'page.html': page('At'), '1st:part.html': page('First'), 'a_b:c.html': page('Underscore'),
      'Category:Birds': page('Bare'), 'a+b-c.d:e.html': page('Scheme'),
    }),
    ways: ['disk', 'http'], start: 'index.html',
  },
  {
    // Event names inside file names; a loose onclick leaked into a link.
    name: 'names holding an event\'s name',
    site: writeSite({
      'index.html': page('Home', ['IntrospectionHelper.html', 'api/ButtonClick.html', 'onkeyup-event.html'])
        .replace('</body>', '<a href=\'loose.html onclick="go()"\'>x</a></body>'),
      'IntrospectionHelper.html': page('Helper'), 'api/ButtonClick.html': page('Click'),
      'onkeyup-event.html': page('Key'), 'loose.html': page('Loose'),
    }),
    ways: ['disk', 'http'], start: 'index.html',
    differ: [['crawl', 'loose.html', BECAUSE.eventAttribute]],
  },
  {
    // Extensions that are also countries' domains: the lists decide.
    name: 'extensions that are domains',
    site: writeSite({
      'index.html': page('Home', ['notes.md', 'form.pl', 'cgi/run.py', 'save.do', 'page.php']),
      'notes.md': 'notes', 'form.pl': page('Form'), 'cgi/run.py': page('Run'), 'save.do': page('Save'), 'page.php': page('Php'),
    }),
    ways: ['disk', 'http'], start: 'index.html',
    config: { fileTypes: { html: 'html php pl py do' } },
    differ: [['walk', 'notes.md', BECAUSE.type]],
  },
  {
    // Names a link must escape, or whose "&" or "%" a link could read otherwise.
    name: 'names with "&", "%", "?", "#" and blanks',
    site: (dir) => {
      writeSite({
        'index.html': page('Home', ['x&amp;copy.html', 'page.html?a=1&amp;section=2', 'café.html', '100%.html',
          'why%3F.html', 'caf%E9.html', 'pct%2541.html', 'lit%25E9.html', 'C%23%20x.html', 'a%20b.html', 'a%2520b.html',
          'q.html?x=1&amp;y=a%20b']),
        'x&copy.html': page('Copy'), 'page.html': page('Section'), 'café.html': page('Cafe'), '100%.html': page('Percent'),
        'why?.html': page('Why'), 'pct%41.html': page('Pct'), 'lit%E9.html': page('Lit'), 'C# x.html': page('Sharp'),
        'a b.html': page('Blank'), 'a%20b.html': page('Literal'), 'q.html': page('Query'),
      })(dir);
      fs.writeFileSync(Buffer.from(`${dir}/caf\xe9.html`, 'latin1'), page('Latin'));
    },
    ways: ['disk', 'http'], start: 'index.html',
  },
  {
    // Pagination, sorting and print links written as a query alone: the page's own path with it.
    name: 'pagination as a bare query',
    site: writeSite({
      'index.html': page('Home', ['?page=2', 'list/', 'news.html']), 'list/index.html': page('List', ['?page=2']),
      'news.html': page('News', ['?page=2', '#top']),
    }),
    ways: ['http', 'disk'], start: 'index.html',
  },
  {
    // wget -m -k links a file saved under its query, with its "?" escaped.
    name: 'links to files named with their query',
    site: writeSite({
      'index.html': page('Home', ['news.php%3Fpage=2', 'list.html%3Fpage=2', 'forum.php%3Ft=12&amp;s=1']),
      'news.php?page=2': page('News two'), 'list.html?page=2': page('List two'), 'forum.php?t=12&s=1': page('Forum'),
    }),
    ways: ['disk'], start: 'index.html',
  },
  {
    // A blog as wget -m saves it: page two of a folder beside the folder's default file.
    name: 'folder pages with a query on disk',
    site: writeSite({
      'index.html': page('Home', ['blog/', 'blog/?paged=2']), 'blog/index.html': page('Blog', ['./?paged=2']),
      'blog/index.html?paged=2': page('Blog two'),
    }),
    ways: ['disk'], start: 'index.html',
    differ: [['crawl', 'blog/index.html?paged=2', BECAUSE.wholeName]],
  },
  {
    // A <base href> that is no whole address is read against the page's own address, on disk too.
    name: 'relative bases',
    site: writeSite({
      'index.html': page('Home', ['a/one.html', 'b/two.html', 'c/three.html', 'd/four.html', 'e/f/five.html']),
      'a/one.html': page('One', ['x.html']).replace('<head>', '<head><base href="./">'), 'a/x.html': page('X'),
      'b/two.html': page('Two', ['y.html']).replace('<head>', '<head><base href="sub/">'), 'b/sub/y.html': page('Y'),
      'c/three.html': page('Three', ['z.html']).replace('<head>', '<head><base href="sub2/">'), 'c/sub2/z.html': page('Z'),
      'd/four.html': page('Four', ['w.html']).replace('<head>', '<head><base href="./sub3/index.htm">'),
      'd/sub3/w.html': page('W'),
      'e/f/five.html': page('Five', ['v.html']).replace('<head>', '<head><base href="../">'), 'e/v.html': page('V'),
    }),
    ways: ['disk', 'http'], start: 'index.html',
  },
  {
    // On disk a link beginning with "/" is read against the folder of the page that holds it.
    name: 'links from the top folder on disk',
    site: writeSite({
      'index.html': page('Home', ['sub/page.html', '/top.html']), 'top.html': page('Top'),
      'sub/page.html': page('Sub', ['/other.html', '/sub/deeper.html']), 'other.html': page('Other'),
      'sub/other.html': page('Sub other'), 'sub/deeper.html': page('Deeper'), 'sub/sub/deeper.html': page('Sub sub deeper'),
    }),
    ways: ['disk', 'http'], start: 'index.html',
    differ: [
      ['crawl', 'top.html', BECAUSE.rootOnDisk, 'disk'],
      ['crawl', 'sub/other.html', BECAUSE.rootOnDisk, 'disk'],
      ['crawl', 'sub/sub/deeper.html', BECAUSE.rootOnDisk, 'disk'],
    ],
  },
  // ---- Pages: ignored elements, directory listings ----
  {
    // With div, span and table ignored, an element holding others of its name is left out up to
    // its own closing tag, links and all; the links after it are followed.
    name: 'ignored elements holding others of their name',
    site: writeSite({
      'index.html': '<html><head><title>Home</title></head><body><p>Home text</p>' +
        '<div class="menu">menu <div>inner</div> <a href="in-div.html">x</a> <div><div></div></div></div>' +
        '<span>a <span>b</span> <a href="in-span.html">x</a></span>' +
        '<table><tr><td><table><tr><td>cell</td></tr></table> <a href="in-table.html">x</a></td></tr></table>' +
        '<a href="shown.html">x</a></body></html>',
      'in-div.html': page('In div'), 'in-span.html': page('In span'), 'in-table.html': page('In table'),
      'shown.html': page('Shown'),
    }),
    ways: ['disk', 'http'], start: 'index.html',
    config: { ignoredTags: 'script style div span table' },
    differ: [
      ['walk', 'in-div.html', BECAUSE.ignored], ['walk', 'in-span.html', BECAUSE.ignored],
      ['walk', 'in-table.html', BECAUSE.ignored],
    ],
  },
  {
    // Folders listed as Apache lists them: each column header links the listing sorted by it.
    name: 'directory listings with column-sort links',
    site: writeSite(Object.fromEntries([['', ['docs/', 'news.html']], ['docs/', ['/', 'guide.html']]].map(([folder, entries]) => [
      `${folder}index.html`,
      `<html><head><title>Index of /${folder}</title></head><body><h1>Index of /${folder}</h1><pre>` +
        ['?C=N;O=D', '?C=M;O=A', '?C=S;O=A', '?C=D;O=A'].map((q) => `<a href="${q}">${q}</a>`).join(' ') + '<hr>' +
        entries.map((e) => `<a href="${e}">${e}</a>`).join('\n') + '</pre></body></html>',
    ]).concat([['docs/guide.html', page('Guide')], ['news.html', page('News', ['?page=2'])]]))),
    ways: ['http'], start: '',
    differ: ['./', 'docs/'].flatMap((folder) => ['?C=N;O=D', '?C=M;O=A', '?C=S;O=A', '?C=D;O=A']
      .map((q) => ['walk', `${folder}${q}`, BECAUSE.listingSort])),
  },
];

// ---- Addresses and keys ----

const LOOPBACK = new Set(['127.0.0.1', 'localhost']);

// An escape of an unreserved character read, the others in upper-case hex, a "%" that begins no
// escape as "%25".
const evenEscapes = (text) => text.replace(/%([0-9A-Fa-f]{2})?/g, (all, hex) => {
  if (!hex) return '%25';
  const c = String.fromCharCode(parseInt(hex, 16));
  return /[A-Za-z0-9._~-]/.test(c) ? c : `%${hex.toUpperCase()}`;
});

// The one form of a web address: no fragment, no empty query, no empty segment, no session
// (";jsessionid="), a folder's default file as the folder.
function webForm(href, defaultFile) {
  const u = new URL(href);
  let p = u.pathname.replace(/\/{2,}/g, '/').replace(/;jsessionid=[^;/]*/gi, '');
  if (defaultFile && p.endsWith(`/${defaultFile}`)) p = p.slice(0, -defaultFile.length);
  const query = u.search === '?' ? '' : u.search;
  return `${u.protocol}//${u.host}${evenEscapes(p)}${evenEscapes(query)}`;
}

// The bytes a file URL's path names.
function pathBytes(pathname) {
  return Buffer.concat(pathname.split(/(%[0-9A-Fa-f]{2})/).map((piece) =>
    (/^%[0-9A-Fa-f]{2}$/.test(piece) ? Buffer.from([parseInt(piece.slice(1), 16)]) : Buffer.from(piece, 'utf8'))));
}

// A file's path as text: UTF-8 where it is, any other byte past ASCII as "%XX".
function shownPath(bytes) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return [...bytes].map((b) => (b < 0x80 ? String.fromCharCode(b) : `%${b.toString(16).toUpperCase()}`)).join('');
  }
}

// The file a file URL opens (a folder by its default file), as {bytes, viaFolder, what: 'file' |
// 'folder' | 'missing' | 'other'}.
function fileOf(href, defaultFile) {
  let bytes = pathBytes(new URL(href).pathname);
  let st = fs.statSync(bytes, { throwIfNoEntry: false });
  const viaFolder = Boolean(st?.isDirectory());
  if (viaFolder) {
    if (!defaultFile) return { bytes, what: 'folder' };
    bytes = Buffer.concat([bytes, Buffer.from((bytes.at(-1) === 0x2f ? '' : '/') + defaultFile)]);
    st = fs.statSync(bytes, { throwIfNoEntry: false });
  }
  return { bytes, viaFolder, what: !st ? 'missing' : st.isFile() ? 'file' : 'other' };
}

// ---- The walk ----

// Fetches a web address as a browser asks for it, following redirects (loopback only): the
// final address, its status and content type; null where nothing answered.
function answerOf(href, hops = 0) {
  const u = new URL(href);
  if (u.protocol !== 'http:' || !LOOPBACK.has(u.hostname) || hops > 10) return Promise.resolve(null);
  return new Promise((resolve) => {
    const req = http.get(u, { family: 4, timeout: 15000 }, (res) => {
      res.resume();
      const location = res.headers.location;
      if (res.statusCode >= 300 && res.statusCode < 400 && location) {
        let next;
        try { next = new URL(location, u).href; } catch { resolve(null); return; }
        resolve(answerOf(next, hops + 1));
        return;
      }
      res.on('end', () => resolve({ url: u.href, status: res.statusCode, type: res.headers['content-type'] ?? '' }));
      res.on('error', () => resolve(null));
    });
    req.on('timeout', () => req.destroy());
    req.on('error', () => resolve(null));
  });
}

// The browser's reading of each document: its links, frames and refresh targets, resolved
// against its base, sent once its parsing is done.
function reportLinks() {
  document.addEventListener('DOMContentLoaded', () => {
    const resolved = (text) => { try { return new URL(text, document.baseURI).href; } catch { return null; } };
    // The target of a refresh META, read as the HTML standard reads its content.
    const refresh = (content) => {
      const time = /^[\t\n\f\r ]*(?:[0-9]+[0-9.]*|\.[0-9.]*)([\s\S]*)$/.exec(content);
      if (!time) return null;
      let s = time[1];
      if (s === '') return document.URL;
      if (!/^[;,\t\n\f\r ]/.test(s)) return null;
      s = s.replace(/^[\t\n\f\r ]*[;,]?[\t\n\f\r ]*/, '');
      const named = /^url[\t\n\f\r ]*=[\t\n\f\r ]*/i.exec(s);
      if (named) s = s.slice(named[0].length);
      if (/^["']/.test(s)) {
        const end = s.indexOf(s[0], 1);
        s = end < 0 ? s.slice(1) : s.slice(1, end);
      }
      return s === '' ? document.URL : resolved(s);
    };
    const links = [...document.querySelectorAll('a[href], area[href]')].map((a) => a.href);
    const frames = [...document.querySelectorAll('frame[src], iframe[src]')].map((f) => f.src);
    const refreshes = [...document.querySelectorAll('meta[http-equiv]')]
      .filter((m) => m.httpEquiv.toLowerCase() === 'refresh').map((m) => refresh(m.content));
    window.quillWalkReport({ url: document.URL, type: document.contentType,
      links: [...links, ...frames, ...refreshes].filter((l) => l) });
  });
}

let browser;
const reports = new Map();  // tab -> the reports of its documents

// Opens `href` in a tab of its own and returns the links of the document it shows (none for a
// document that is no HTML or a file the browser downloads). A tab of its own: nothing a page
// left running (a refresh, a failed navigation) reaches the next.
async function linksOf(href) {
  const tab = await browser.context.newPage();
  const mine = [];
  reports.set(tab, mine);
  try {
    let response = null;
    try {
      response = await tab.goto(href, { waitUntil: 'domcontentloaded', timeout: 15000 });
    } catch (e) {
      // An answer the browser does not show (a download, a login asked for) has no links.
      return [];
    }
    const url = (response?.url() ?? tab.url()).replace(/#.*/, '');
    // The report of this document, not of one a refresh opened after it.
    for (let waited = 0; waited < 10000; waited += 20) {
      const report = mine.find((r) => r.url.replace(/#.*/, '') === url);
      if (report) return /^(text\/html|application\/xhtml\+xml)$/.test(report.type) ? report.links : [];
      await new Promise((r) => setTimeout(r, 20));
    }
    throw new Error(`no report of the document at ${url} (asked for ${href})`);
  } finally {
    reports.delete(tab);
    await tab.close();
  }
}

// Walks the site from `startHref` within `scope` (made from the start's final address) and
// returns the pages reached as {key: the page it was first linked from}.
async function walk(run) {
  const reached = new Map();
  const queue = [{ href: run.startHref, from: '(start)' }];
  const asked = new Set([run.startHref]);
  let inScope = null;
  while (queue.length) {
    const { href, from } = queue.shift();
    assert.ok(asked.size < 600, `the walk of ${run.name} ran past 600 addresses`);
    let links = [];
    let final = href;
    if (run.way === 'disk' && href.startsWith('file:')) {
      const file = fileOf(href, run.defaultFile);
      if (file.what !== 'file') continue;
      if (file.viaFolder) {
        const u = new URL(href);
        u.pathname = u.pathname.replace(/\/?$/, '/') + run.defaultFile;
        final = u.href;
      }
      if (!inScope) inScope = run.scopeFrom(final);
      if (!inScope(final)) continue;
      reached.set(run.key(final), from);
      links = await linksOf(final);
    } else {
      const answer = await answerOf(href);
      if (!answer) continue;
      final = answer.url;
      if (!inScope) inScope = run.scopeFrom(final);
      // A redirect is held to the scope as a link is.
      if (!inScope(final)) continue;
      if (answer.status >= 200 && answer.status < 300) reached.set(run.key(final), from);
      // A visitor follows the links of an error page too.
      if (/^(text\/html|application\/xhtml\+xml)?(;|$)/i.test(answer.type)) links = await linksOf(final);
    }
    for (const link of links) {
      const next = link.replace(/#.*/, '');
      if (asked.has(next) || !inScope(next)) continue;
      asked.add(next);
      queue.push({ href: next, from: run.key(final) });
    }
  }
  return reached;
}

// ---- The crawl ----

let work;
let runs = 0;

// Crawls the site with quillapp, the configuration made from the example's, and returns the
// address each result link of the search page opens.
async function crawl(run) {
  const dir = path.join(work, `crawl-${++runs}`);
  fs.mkdirSync(path.join(dir, 'config', 'Quillmaze'), { recursive: true });
  const types = { ...FILE_TYPES, ...run.config.fileTypes };
  const kinds = [['HTML', types.html], ['Text', types.text], ['Office', types.office], ['Image', types.image]];
  fs.writeFileSync(path.join(dir, 'config', 'Quillmaze', 'Quillmaze.ini'), `[Options]\n${kinds.map(([kind, list]) =>
    `Index%20${kind}%20Files=Yes\n${kind}%20Files=${list}\n`).join('')}` +
    (run.config.ignoredTags ? `Ignored%20Tags=${run.config.ignoredTags}\n` : ''));
  const replace = (text, from, to) => {
    assert.ok(text.includes(from), `the example configuration holds ${JSON.stringify(from)}`);
    return text.replace(from, to);
  };
  let config = fs.readFileSync(path.join(source, 'examples', 'site.qmc'), 'utf8');
  config = replace(config, '[SiteToIndex]\r\nsite/index.html\r\n', `[SiteToIndex]\r\n${run.startAddress}\r\n`);
  config = replace(config, '[DefaultFile]\r\nindex.html\r\n', `[DefaultFile]\r\n${run.defaultFile || 'void'}\r\n`);
  config = replace(config, '[HowManyPages]\r\nThisDomain\r\n', `[HowManyPages]\r\n${run.config.scope ?? 'ThisDomain'}\r\n`);
  // The script's own names, so the test can read the index.
  for (const [n, value] of Object.entries({ 41: 'No', ...run.config.advanced })) {
    assert.ok(config.includes(`[AdvancedSetting:${n}]\r\n`), `the example configuration holds setting ${n}`);
    config = config.replace(new RegExp(`\\[AdvancedSetting:${n}\\]\\r\\n[^\\r]*\\r\\n`), `[AdvancedSetting:${n}]\r\n${value}\r\n`);
  }
  const excluded = run.config.doNotIndex?.(run.top) ?? [];
  if (excluded.length) config += `[DoNotIndex]\r\n${excluded.map((e) => `${e}\r\n`).join('')}`;
  fs.writeFileSync(path.join(dir, 'site.qmc'), config);
  const env = { ...process.env, HOME: dir, XDG_CONFIG_HOME: path.join(dir, 'config'),
    XDG_DATA_HOME: path.join(dir, 'data'), XDG_RUNTIME_DIR: dir };
  for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM']) delete env[name];
  fs.chmodSync(dir, 0o700);
  try {
    execFileSync(process.env.QUILLAPP, ['/O', path.join(dir, 'site.qmc'), '/S', path.join(dir, 'search.html'), '/Q'],
      { env, cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (e) {
    throw new Error(`quillapp ended with ${e.status}: ${e.stderr}`);
  }
  const html = fs.readFileSync(path.join(dir, 'search.html'), 'utf8');
  const array = /Script generated by Quillmaze:\s*([A-Za-z_$][\w$]*)=new Array\(\);/.exec(html)?.[1];
  assert.ok(array, 'the search page names its index');
  const tab = await browser.context.newPage();
  try {
    await tab.setContent(html);
    // Each result's link as the results document writes it, opened from the start folder where
    // the search page belongs (resolved by a base element: the page's script has a variable
    // named URL).
    return await tab.evaluate(([name, folder]) => {
      const base = document.createElement('base');
      base.href = folder;
      document.head.prepend(base);
      const pages = window[name];
      const out = [];
      for (let n = 1; n < pages.length; n++) {
        const holder = document.createElement('div');
        holder.innerHTML = `<a href="${window.LinkHref(pages[n][0])}"></a>`;
        out.push(holder.firstChild.href);
      }
      return out;
    }, [array, run.linkFolder]);
  } finally {
    await tab.close();
  }
}

// ---- The comparison ----

before(async () => {
  const app = process.env.QUILLAPP;
  if (!app || !fs.existsSync(app)) throw new Error('QUILLAPP must name the built quillapp program');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-site-walk-'));
  // No name but the loopback's resolves: the walk never leaves this machine.
  browser = await launchBrowser({}, ['--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1, EXCLUDE localhost']);
  await browser.context.exposeBinding('quillWalkReport', (from, report) => {
    if (from.frame === from.page.mainFrame()) reports.get(from.page)?.push(report);
  });
  await browser.context.addInitScript(reportLinks);
  await browser.context.route('**/*', (route) => {
    const { protocol, hostname } = new URL(route.request().url());
    return protocol === 'file:' || LOOPBACK.has(hostname) ? route.continue() : route.abort();
  });
});

after(async () => {
  await browser?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

for (const entry of SITES) {
  for (const way of entry.ways) {
    test(`${entry.name} (${way})`, async (t) => {
      let root = entry.site;
      if (typeof entry.site === 'function') {
        root = fs.mkdtempSync(path.join(work, 'site-'));
        entry.site(root);
      }
      const config = entry.config ?? {};
      const defaultFile = config.defaultFile === 'void' ? '' : config.defaultFile ?? 'index.html';
      let server = null;
      if (way === 'http') {
        server = await startFixtureServer(root, fs.mkdtempSync(path.join(work, 'log-')));
        t.after(() => server.close());
      }
      const top = way === 'http' ? `${server.base}/` : `${root}/`;
      const topUrl = way === 'http' ? `${server.base}/` : pathToFileURL(`${root}/`).href;
      const startHref = way === 'http' ? new URL(entry.start, topUrl).href : pathToFileURL(path.join(root, entry.start)).href;
      const scope = config.scope ?? 'ThisDomain';
      // The key of a page: over HTTP its address in one form, past the site's top folder; on
      // disk the file read, from the site's folder.
      const key = (href) => {
        if (way === 'disk' && href.startsWith('file:')) {
          const file = fileOf(href, defaultFile);
          const rootBytes = Buffer.from(`${root}/`);
          const bytes = file.bytes.subarray(0, rootBytes.length).equals(rootBytes) ? file.bytes.subarray(rootBytes.length) : file.bytes;
          return shownPath(bytes);
        }
        const form = webForm(href, defaultFile);
        const topForm = webForm(topUrl, defaultFile);
        if (!form.startsWith(topForm)) return form;
        const rest = form.slice(topForm.length);
        return rest === '' || rest.startsWith('?') ? `./${rest}` : rest;
      };
      const run = {
        name: `${entry.name} (${way})`, way, config, defaultFile, top, startHref, key,
        startAddress: way === 'http' ? startHref : path.join(root, entry.start),
        // The scope, from the start's final address: the crawl moves with a redirected start, and
        // the result links are written for its folder.
        scopeFrom(startFinal) {
          const start = new URL(startFinal);
          run.linkFolder = new URL('.', start).href;
          const folderForm = webForm(run.linkFolder, '');
          const bare = (host) => host.replace(/^www\./i, '');
          return (href) => {
            let u;
            try { u = new URL(href); } catch { return false; }
            const web = u.protocol === 'http:' || u.protocol === 'https:';
            if (!web && u.protocol !== 'file:') return false;
            // A crawl that starts on the web never reads the disk.
            if (way === 'http' && !web) return false;
            if (scope === 'AllPages') return true;
            if (scope === 'ForwardOnly') return webForm(new URL('.', u).href, '').startsWith(folderForm);
            if (way === 'disk') return !web;
            return bare(u.host) === bare(start.host);
          };
        },
      };
      const reached = await walk(run);
      const indexed = new Set((await crawl(run)).map(key));
      assert.ok(reached.size > 0 && indexed.size > 0, `pages reached: ${reached.size}, indexed: ${indexed.size}`);
      const found = [];
      for (const [page, from] of reached) if (!indexed.has(page)) found.push(`walk ${page} (linked from ${from})`);
      for (const page of indexed) if (!reached.has(page)) found.push(`crawl ${page}`);
      const accepted = (entry.differ ?? []).filter(([, , , only]) => !only || only === way)
        .map(([side, page]) => `${side} ${page}`);
      const shown = found.map((line) => line.replace(/ \(linked from .*\)$/, ''));
      assert.deepEqual(shown.sort(), accepted.sort(),
        `pages only the walk reached or only the crawl indexed:\n  ${found.join('\n  ')}\n` +
        `walk: ${[...reached.keys()].join(' ')}\ncrawl: ${[...indexed].join(' ')}`);
    });
  }
}
