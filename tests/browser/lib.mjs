// Shared pieces of the browser tests and the benchmark: build a search page with the page tool,
// serve it from 127.0.0.1, drive it in headless Chromium and read the results back.
import { chromium } from 'playwright-core';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);

// The page tool is built by CMake; ctest passes its path. A developer running `npm test` by hand
// gets the one of their own build folder through the same variable.
export function pageTool() {
  const tool = process.env.QUILL_PAGE_TOOL;
  if (!tool || !fs.existsSync(tool)) {
    throw new Error('QUILL_PAGE_TOOL must name the built quill_test_page program');
  }
  return tool;
}

// Builds a search page from a fixture object (see make_page.cpp for its fields) and returns
// the page text.
export function buildPage(fixture, dir) {
  const fixtureFile = path.join(dir, `fixture-${process.pid}-${Date.now()}-${Math.random().toString(36).slice(2)}.json`);
  const outFile = fixtureFile.replace(/\.json$/, '.html');
  fs.writeFileSync(fixtureFile, JSON.stringify(fixture));
  execFileSync(pageTool(), [fixtureFile, outFile], { stdio: ['ignore', 'pipe', 'pipe'] });
  const text = fs.readFileSync(outFile, 'utf8');
  fs.rmSync(fixtureFile);
  fs.rmSync(outFile);
  return text;
}

// A static server on 127.0.0.1 whose files are set from the test (name -> text). A file is
// served as UTF-8 HTML unless put with another content type (a bare "text/html" names no
// charset, as many servers do).
export async function startServer() {
  const files = new Map();
  const types = new Map();
  const server = http.createServer((req, res) => {
    let name = null;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\//, '');
    } catch {
      // A stray "%" in the address names no file.
    }
    if (!files.has(name)) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': types.get(name), 'Cache-Control': 'no-store' });
    res.end(files.get(name));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}/`;
  return {
    base,
    put(name, text, type = 'text/html; charset=utf-8') { files.set(name, text); types.set(name, type); return base + name; },
    close() { return new Promise((resolve) => server.close(resolve)); },
  };
}

// Debian's Chromium, kept off the network and away from the user's profile. `device` adds
// context options (a phone's viewport and touch screen), `args` switches of the browser's own.
export async function launchBrowser(device = {}, args = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    ...device,
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic', ...args],
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// What most browser test files share: a work folder named from `prefix`, the static server and
// Chromium, opened before the file's tests (`before(async () => ({ work, server, browser } =
// await openSuite('quill-x-')))`) and closed after them with the folder removed. Whatever was
// opened is closed again when a later step fails.
export async function openSuite(prefix) {
  const suite = { work: fs.mkdtempSync(path.join(os.tmpdir(), prefix)) };
  try {
    suite.server = await startServer();
    suite.browser = await launchBrowser();
  } catch (e) {
    await closeSuite(suite);
    throw e;
  }
  return suite;
}

export async function closeSuite({ work, server, browser } = {}) {
  await browser?.close();
  await server?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
}

// Opens a page and records every script error and dialog on it.
export async function openPage(context, url, { blockPopups = null } = {}) {
  const page = await context.newPage();
  const errors = [];
  const dialogs = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss().catch(() => {}); });
  if (blockPopups === 'null') {
    await page.addInitScript(() => { window.open = () => null; });
  } else if (blockPopups === 'closed') {
    // Some blockers hand back a window that is already closed.
    await page.addInitScript(() => {
      const open = window.open;
      window.open = (...args) => { const w = open.apply(window, args); if (w) w.close(); return w; };
    });
  } else if (blockPopups === 'throw') {
    await page.addInitScript(() => { window.open = () => { throw new Error('blocked'); }; });
  }
  await page.goto(url, { timeout: 120000 });
  return { page, errors, dialogs };
}

// Types a query into the search box of `frame` (a page or a frame) and presses the button.
export async function submitQuery(frame, query) {
  await frame.fill('input[name=txtSearch]', query);
  await frame.click('input[name=send]');
}

// Reads a results document. Every "<p>" that holds a link, between the top line and the
// closing paragraph, is an entry; it is returned as one line of text: the parts between its
// line breaks joined by " | ", bold text in [brackets], the link's address in <angle brackets>
// after the title. The closing paragraph (count line and back or close link) is `end`.
export async function readResults(frame) {
  return frame.evaluate(() => {
    const flat = (html) => {
      const d = document.createElement('div');
      d.innerHTML = html.replace(/<b>/gi, '[').replace(/<\/b>/gi, ']');
      return d.textContent.replace(/\s+/g, ' ').trim();
    };
    // "</p>" after the closing paragraph makes an empty one; it is not part of the document.
    const ps = [...document.querySelectorAll('p')]
      .filter((p) => p.textContent.trim() !== '' || p.querySelector('a[href]'));
    const last = ps.pop();
    const entries = ps.filter((p) => p.querySelector('a[href]')).map((p) => {
      const a = p.querySelector('a[href]');
      const marker = document.createTextNode(` <${a.getAttribute('href')}>`);
      a.after(marker);
      const text = p.innerHTML.split(/<br>/i).map(flat).filter((s) => s !== '').join(' | ');
      marker.remove();
      return text;
    });
    const endLinks = last ? [...last.querySelectorAll('a[href]')].map((a) => a.getAttribute('href')) : [];
    return {
      title: document.title,
      top: ps.length && !ps[0].querySelector('a[href]') ? flat(ps[0].innerHTML) : '',
      entries,
      end: last ? flat(last.innerHTML) : '',
      endLinks,
    };
  });
}

// Runs one query on a fresh tab of the page at url, checks that it raised no script error and
// no dialog, and returns the results document's content.
export async function searchOnce(context, url, query) {
  const { page, errors, dialogs } = await openPage(context, url);
  await submitQuery(page, query);
  await page.waitForFunction(() => !document.forms.formSearch);
  const results = await readResults(page);
  await page.close();
  assert.deepEqual(errors, [], `script errors for ${query}`);
  assert.deepEqual(dialogs, [], `dialogs for ${query}`);
  return results;
}

// The indexer's fixture server (tests/indexer/http_fixture_server.py) serving `root` on 127.0.0.1
// and a free port, its request log in `logDir`; resolves once it has printed "PORT <n>".
export function startFixtureServer(root, logDir) {
  const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
  const log = path.join(logDir, 'requests.log');
  const child = spawn(python, [path.join(here, '..', 'indexer', 'http_fixture_server.py'),
    '--root', root, '--log', log, '--slow-seconds', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`fixture server ended (${code}) before its port`)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /^PORT (\d+)$/m.exec(out);
      if (m) {
        child.removeAllListeners('exit');
        const base = `http://127.0.0.1:${m[1]}`;
        resolve({
          base,
          url: (p) => base + p,
          requests: () => fs.readFileSync(log, 'utf8')
            .split('\n').filter(Boolean).map((line) => line.split('\t')[0]),
          close: () => new Promise((done) => { child.on('exit', done); child.kill(); }),
        });
      }
    });
  });
}

export function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }
export { here };

// The page with its search functions replaced by `functions` (the text between the last
// declaration, "var iMatched;", and the script's end banner, as a page built with plain names
// holds it), so two versions of the functions can be run on the same index.
export function withFunctions(html, functions) {
  const start = html.indexOf('var iMatched;') + 'var iMatched;'.length;
  const end = html.indexOf('\r\n\r\n//  End of Quillmaze script.');
  if (start < 'var iMatched;'.length || end < start) throw new Error('not a page with plain names');
  return html.slice(0, start) + functions + html.slice(end);
}

// Opens the result link whose title is `title` on a results document and returns the title of
// the page it leads to (empty when it led nowhere).
export async function openResult(page, title) {
  await Promise.all([
    page.waitForNavigation({ waitUntil: 'load' }),
    page.locator('p a[href]', { hasText: title }).first().click(),
  ]);
  return page.title();
}
