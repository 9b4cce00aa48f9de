// What a visitor waits for on a large index, in headless Chromium, beside a plain scan of the
// same data measured in the same page:
//
//   QUILL_PAGE_TOOL=build/tests/generator/quill_make_page node bench/first_search.mjs [pages]
//
// The page (default 10,000 pages of about 1 KB each, results in the same window) is loaded once.
// Reported: the first search of the visit, the median of further searches started from the
// results, "Search Again" (click to a usable form) and the search after it, and the plain scan
// (upper-case every text and look for the query with indexOf), first run and median. Each search is given as its total and as
// the script's share (the rest is the browser writing the results document).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildPage, startServer, launchBrowser, openPage } from '../lib.mjs';
import { index, vocabulary } from './data.mjs';

const pages = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 10000;
const REPEAT = 7;
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };
const ms = (x) => `${x.toFixed(0).padStart(5)} ms`;

// Queries that match a few dozen pages, so the results document stays small.
const queries = [vocabulary[10], vocabulary[20], vocabulary[30], vocabulary[40], vocabulary[50]];

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-bench-'));
const server = await startServer();
const browser = await launchBrowser();
try {
  const fixture = { pages: index(pages), advanced: { 41: 'No' }, wizard: { resultsWindow: 'same' } };
  const html = buildPage(fixture, work);
  const url = server.put('first.html', html);
  const loadStart = Date.now();
  const { page, errors } = await openPage(browser.context, url);
  await page.waitForFunction(() => document.readyState === 'complete' && document.forms.formSearch);
  console.log(`${pages} pages: page ${(Buffer.byteLength(html) / 1024 / 1024).toFixed(1)} MB, loaded in ${Date.now() - loadStart} ms`);

  // One search started as the form does it; the writing of the results is timed apart.
  // From a results document a stand-in form holds the query.
  const search = (q) => page.evaluate((query) => {
    if (!document.forms.formSearch) {
      document.body.insertAdjacentHTML('beforeend', '<form name=formSearch><input name=txtSearch></form>');
    }
    document.forms.formSearch.txtSearch.value = query;
    const writeHTML = WriteHTML;
    let write = 0;
    WriteHTML = function () { const w = performance.now(); writeHTML(); write = performance.now() - w; };
    const t = performance.now();
    startsearch();
    const total = performance.now() - t;
    WriteHTML = writeHTML;
    return { total, script: total - write, matched: iMatched };
  }, q);
  // "Search Again" clicked; done when the form can take the next query.
  const again = async () => {
    const t = Date.now();
    await page.click('text=Search Again');
    await page.waitForFunction(() => document.readyState === 'complete' && document.forms.formSearch &&
      typeof startsearch === 'function');
    return Date.now() - t;
  };
  const scan = (q) => page.evaluate((query) => {
    const t = performance.now();
    const target = query.toUpperCase();
    let hits = 0;
    for (let i = 1; i < page.length; i++) {
      const p = page[i];
      for (let j = 0; j < 4; j++) if (String(p[j]).toUpperCase().indexOf(target) >= 0) hits++;
    }
    return { total: performance.now() - t, hits };
  }, q);

  const first = await search(queries[0]);
  // Further searches straight from the results: the page's script and its caches stay.
  const warm = [];
  const warmScript = [];
  for (let r = 1; r <= REPEAT; r++) {
    const m = await search(queries[r % queries.length]);
    warm.push(m.total);
    warmScript.push(m.script);
  }
  const agains = [];
  const afterAgain = [];
  for (let r = 0; r < 3; r++) {
    agains.push(await again());
    afterAgain.push((await search(queries[r % queries.length])).total);
  }
  const scans = [];
  for (let r = 0; r < REPEAT; r++) scans.push((await scan(queries[r % queries.length])).total);

  console.log(`  first search          ${ms(first.total)} (script ${ms(first.script)}, ${first.matched} shown)`);
  console.log(`  further searches      ${ms(median(warm))} median (script ${ms(median(warmScript))})`);
  console.log(`  Search Again          ${ms(median(agains))} median of ${agains.length} (${agains.map(ms).join(',')})`);
  console.log(`  search after it       ${ms(median(afterAgain))} median (${afterAgain.map(ms).join(',')})`);
  console.log(`  plain scan            ${ms(scans[0])} first, ${ms(median(scans))} median`);
  console.log(`  first search / scan   ${(first.total / median(scans)).toFixed(2)} (script ${(first.script / median(scans)).toFixed(2)})`);
  if (errors.length) console.log('  script errors:', errors);
  await page.close();
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
