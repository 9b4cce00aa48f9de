// The page that the command-line run writes for the example site, searched in headless
// Chromium: quillapp /O site.qmc /S out.html run with no display, then a query typed into it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startServer, launchBrowser, searchOnce, openPage, submitQuery, here } from './lib.mjs';

const source = path.resolve(here, '..', '..');
let server;
let browser;
let work;
let pageUrl;
let env;

before(async () => {
  const app = process.env.QUILLAPP;
  if (!app || !fs.existsSync(app)) throw new Error('QUILLAPP must name the built quillapp program');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-app-'));
  // The shipped configuration names its site relative to examples/; point it at this checkout.
  const config = fs.readFileSync(path.join(source, 'examples', 'site.qmc'), 'utf8')
    .replace('\r\nsite/index.html\r\n', `\r\n${path.join(source, 'examples', 'site', 'index.html')}\r\n`);
  fs.writeFileSync(path.join(work, 'site.qmc'), config);
  env = { ...process.env, HOME: work, XDG_CONFIG_HOME: path.join(work, 'config'),
    XDG_DATA_HOME: path.join(work, 'data'), XDG_RUNTIME_DIR: work };
  for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM']) delete env[name];
  execFileSync(app, ['/O', path.join(work, 'site.qmc'), '/S', path.join(work, 'out.html')],
    { env, cwd: work, stdio: ['ignore', 'pipe', 'pipe'] });
  server = await startServer();
  pageUrl = server.put('search.html', fs.readFileSync(path.join(work, 'out.html'), 'utf8'));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

test('the example site page finds its pages', async () => {
  const cases = [
    ['caraway', ['menu.html']],
    ['ferry', ['visit/hours.html']],
    ['harbour', ['index.html', 'about.html', 'visit/hours.html']],
  ];
  for (const [query, expected] of cases) {
    const results = await searchOnce(browser.context, pageUrl, query);
    const links = results.entries.map((e) => /<([^>]*)>/.exec(e)?.[1]).sort();
    assert.deepEqual(links, [...expected].sort(), `results for ${query}: ${results.entries.join(' / ')}`);
  }
});

// The page of the first command, as run.sh writes it without a display: opened from its folder,
// each result link opens its page there.
test('the example page opens its results from where it is written', async () => {
  const folder = path.join(work, 'example');
  execFileSync(path.join(source, 'scripts', 'example.sh'), [process.env.QUILLAPP, folder, '/Q'],
    { env, cwd: work, stdio: ['ignore', 'pipe', 'pipe'] });
  const cases = [
    ['ferry', 'visit/hours.html', 'Opening hours'],
    ['caraway', 'menu.html', 'caraway'],
  ];
  for (const [query, link, text] of cases) {
    const { page, errors } = await openPage(browser.context, `file://${folder}/search.html`);
    await submitQuery(page, query);
    await page.waitForFunction(() => !document.forms.formSearch);
    await Promise.all([page.waitForLoadState('load'), page.click(`a[href="${link}"]`)]);
    await page.waitForURL(`file://${folder}/${link}`);
    assert.ok((await page.content()).includes(text), `${link} opened from ${query}`);
    assert.deepEqual(errors, []);
    await page.close();
  }
});
