// quillapp run with no display on a site served over HTTP: the indexer's fixture server on
// 127.0.0.1 and a free port, a configuration whose start address is on it, then the page that
// quillapp wrote searched in headless Chromium.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startServer, startFixtureServer, launchBrowser, searchOnce, here } from './lib.mjs';

const source = path.resolve(here, '..', '..');
const fixtures = path.join(source, 'tests', 'indexer');
let site;
let server;
let browser;
let work;
let pageUrl;

before(async () => {
  const app = process.env.QUILLAPP;
  if (!app || !fs.existsSync(app)) throw new Error('QUILLAPP must name the built quillapp program');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-app-http-'));
  site = await startFixtureServer(path.join(fixtures, 'http_site'), work);
  const config = fs.readFileSync(path.join(source, 'examples', 'site.qmc'), 'utf8')
    .replace('\r\nsite/index.html\r\n', `\r\n${site.url('/index.html')}\r\n`);
  assert.ok(config.includes(site.url('/index.html')), 'the example configuration names its site');
  fs.writeFileSync(path.join(work, 'site.qmc'), config);
  const env = { ...process.env, HOME: work, XDG_CONFIG_HOME: path.join(work, 'config'),
    XDG_DATA_HOME: path.join(work, 'data'), XDG_RUNTIME_DIR: work };
  for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM']) delete env[name];
  const said = execFileSync(app, ['/O', path.join(work, 'site.qmc'), '/S', path.join(work, 'out.html')],
    { env, cwd: work, stdio: ['ignore', 'pipe', 'pipe'], encoding: 'utf8' });
  assert.match(said, /out\.html/, 'quillapp says where the page went');
  server = await startServer();
  pageUrl = server.put('search.html', fs.readFileSync(path.join(work, 'out.html'), 'utf8'));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  await site?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

test('quillapp fetched the site from the server', () => {
  const paths = site.requests();
  for (const p of ['/', '/about.html', '/moved/target.html']) assert.ok(paths.includes(p), `${p} in ${paths}`);
});

test('the page of the served site finds its pages', async () => {
  const cases = [
    // The home page, asked for as the site's top folder, is linked as that folder.
    ['welcome', ['./']],
    ['fixture', ['./', 'about.html', 'report.pdf?x=1']],
    ['quarterly', ['report.pdf?x=1']],
    ['moved', ['./', 'moved/target.html', 'moved/sibling.html']],
    ['köln', ['charset/none/utf-8.html']],
  ];
  for (const [query, expected] of cases) {
    const results = await searchOnce(browser.context, pageUrl, query);
    const links = results.entries.map((e) => /<([^>]*)>/.exec(e)?.[1]).sort();
    assert.deepEqual(links, [...expected].sort(), `results for ${query}: ${results.entries.join(' / ')}`);
  }
});
