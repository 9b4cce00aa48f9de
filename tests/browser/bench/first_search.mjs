// What a visitor waits for on a large index, in headless Chromium, beside a plain scan of the
// same data measured in the same page:
//
//   QUILL_PAGE_TOOL=build/tests/generator/quill_make_page node bench/first_search.mjs [pages]
//
// The page (default 10,000 pages of about 1 KB each, results in the same window) is visited
// three times; each visit runs its first search, then the plain scan (upper-case every text and
// look for the query with indexOf) seven times. Reported are the medians over the visits, then,
// on the last visit, further searches started from the results, "Search Again" (click to a
// usable form) and the search after it. A search is given as its total and as the script's
// share (the rest is the browser writing the results document).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildPage, startServer, launchBrowser, openPage } from '../lib.mjs';
import { index, vocabulary } from './data.mjs';

const pages = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 10000;
const REPEAT = 7;
const ROUNDS = 3;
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

  // One search started as the form does it; the writing of the results is timed apart.
  // From a results document a stand-in form holds the query.
  const search = (page, q) => page.evaluate(async (query) => {
    if (!document.forms.formSearch) {
      document.body.insertAdjacentHTML('beforeend', '<form name=formSearch><input name=txtSearch></form>');
    }
    document.forms.formSearch.txtSearch.value = query;
    const writeHTML = WriteHTML;
    let write = 0;
    WriteHTML = function () { const w = performance.now(); writeHTML(); write = performance.now() - w; };
    const t = performance.now();
    startsearch();
    // The search runs in slices; it is done when nothing is under way.
    while (oSearchState !== null) await new Promise((resolve) => setTimeout(resolve, 1));
    const total = performance.now() - t;
    WriteHTML = writeHTML;
    return { total, script: total - write, matched: iMatched };
  }, q);
  // "Search Again" clicked; done when the form can take the next query.
  const again = async (page) => {
    const t = Date.now();
    await page.click('text=Search Again');
    await page.waitForFunction(() => document.readyState === 'complete' && document.forms.formSearch &&
      typeof startsearch === 'function');
    return Date.now() - t;
  };
  const scan = (page, q) => page.evaluate((query) => {
    const t = performance.now();
    const target = query.toUpperCase();
    let hits = 0;
    for (let i = 1; i < page.length; i++) {
      const p = page[i];
      for (let j = 0; j < 4; j++) if (String(p[j]).toUpperCase().indexOf(target) >= 0) hits++;
    }
    return { total: performance.now() - t, hits };
  }, q);
  const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };
  const firsts = [];
  const firstScripts = [];
  const scanFirsts = [];
  const scanMedians = [];
  const loads = [];
  let page;
  let errors;
  // Every round is a fresh visit: the first search, then the plain scan in the same page.
  for (let round = 0; round < ROUNDS; round++) {
    if (page) await page.close();
    const loadStart = Date.now();
    ({ page, errors } = await openPage(browser.context, url));
    await page.waitForFunction(() => document.readyState === 'complete' && document.forms.formSearch);
    loads.push(Date.now() - loadStart);
    const first = await search(page, queries[0]);
    firsts.push(first.total);
    firstScripts.push(first.script);
    const scans = [];
    for (let r = 0; r < REPEAT; r++) scans.push((await scan(page, queries[r % queries.length])).total);
    scanFirsts.push(scans[0]);
    scanMedians.push(median(scans));
  }
  console.log(`${pages} pages: page ${(Buffer.byteLength(html) / 1024 / 1024).toFixed(1)} MB, loaded in ${ms(median(loads))} (median of ${ROUNDS} visits)`);

  // Further searches straight from the results: the page's script and its caches stay.
  const warm = [];
  const warmScript = [];
  for (let r = 1; r <= REPEAT; r++) {
    const m = await search(page, queries[r % queries.length]);
    warm.push(m.total);
    warmScript.push(m.script);
  }
  const agains = [];
  const afterAgain = [];
  for (let r = 0; r < 3; r++) {
    agains.push(await again(page));
    afterAgain.push((await search(page, queries[r % queries.length])).total);
  }

  const list = (a) => a.map((x) => x.toFixed(0)).join(', ');
  console.log(`  first search          ${ms(median(firsts))} median (script ${ms(median(firstScripts))}); visits: ${list(firsts)} ms (script ${list(firstScripts)})`);
  console.log(`  plain scan            ${ms(median(scanFirsts))} median of the first runs, ${ms(median(scanMedians))} median of the repeated runs`);
  console.log(`  first search / scan   ${(median(firsts) / median(scanFirsts)).toFixed(2)} (script ${(median(firstScripts) / median(scanFirsts)).toFixed(2)}) against the scan's first run`);
  console.log(`  further searches      ${ms(median(warm))} median (script ${ms(median(warmScript))})`);
  console.log(`  Search Again          ${ms(median(agains))} median (${list(agains)} ms)`);
  console.log(`  search after it       ${ms(median(afterAgain))} median (${list(afterAgain)} ms)`);
  if (errors.length) console.log('  script errors:', errors);
  await page.close();
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
