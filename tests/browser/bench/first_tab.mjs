// The first search of a visit, as a visitor of the default search page makes it: its "Search
// Again" link loads the page anew, so every search there is the first after a load. In headless
// Chromium, on the documentation-like index of the visitor benchmark (data.mjs: 2 to 30 KB of
// text a page, code samples with references on nine pages in ten), results in the same window:
//
//   QUILL_PAGE_TOOL=build/rel/tests/generator/quill_make_page node tests/browser/bench/first_tab.mjs [pages] [rounds] [versions]
//
// `versions`: "now" and the functions kept in fixtures/ for the default page, by default
// "grouped,now" ("grouped": the page before the groups were laid out once written and before the
// search read the stored texts; fixtures/search-functions-grouped-default.js). A version given as
// NAME=FILE takes its functions from FILE (what a page of another build holds from "var iMatched;"
// to the end of its script) and is measured as "now" is, to compare two builds. Each search runs
// in a fresh tab: open the page, type the query, press Enter. Reported per version and query,
// medians over alternating rounds: the time from Enter until the results show their count (the
// count line is in the document and a frame has been painted after it), until every entry is laid
// out (no group is left to add or to the browser's judgement of what is on screen), the longest
// main-thread task and the number of tasks over 50 ms (long-task observer), and the tab's longest
// answer to a trivial script the driver runs every 5 ms (it counts layout, paint and garbage
// collection too), all from Enter until every entry is laid out.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildPage, startServer, launchBrowser, withFunctions, here, sleep } from '../lib.mjs';
import { manualIndex } from './data.mjs';
import { probe, median } from './measure.mjs';

const pages = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 10000;
const ROUNDS = Number(process.argv[3]) > 0 ? Number(process.argv[3]) : 3;
const KEPT = { grouped: 'search-functions-grouped-default.js' };
const FILES = {};
const VERSIONS = (process.argv[4] || 'grouped,now').split(',').map((v) => {
  const k = v.indexOf('=');
  if (k < 0) return v;
  FILES[v.slice(0, k)] = path.resolve(v.slice(k + 1));
  return v.slice(0, k);
});
// The versions whose groups are all laid out in the end.
const laysOut = (name) => name === 'now' || name in FILES;
const QUERIES = ['the', 'quillmazeabsent', 'zanzibarite'];

const load = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-first-'));
const server = await startServer();
const browser = await launchBrowser();
try {
  const html = buildPage({ pages: manualIndex(pages), advanced: { 41: 'No' } }, work);
  for (const name of VERSIONS) {
    server.put(`${name}.html`, name === 'now' ? html : withFunctions(html, fs.readFileSync(FILES[name] || path.join(here, 'fixtures', KEPT[name]), 'utf8')));
  }
  console.log(`${pages} pages: page ${(Buffer.byteLength(html) / 1048576).toFixed(1)} MB; load average ${load()}`);
  const stats = {};
  for (const name of VERSIONS) stats[name] = QUERIES.map(() => ({ shown: [], laid: [], longest: [], over: [], answer: [], count: '' }));
  for (let round = 0; round < ROUNDS; round++) {
    for (const name of round % 2 ? [...VERSIONS].reverse() : VERSIONS) {
      for (const [k, query] of QUERIES.entries()) {
        const tab = await browser.context.newPage();
        await tab.addInitScript(() => {
          window.__longTasks = [];
          try {
            new PerformanceObserver((list) => { for (const e of list.getEntries()) window.__longTasks.push([e.startTime, e.duration]); })
              .observe({ type: 'longtask', buffered: true });
          } catch { /* no long-task timing */ }
        });
        const cdp = await browser.context.newCDPSession(tab);
        await tab.goto(server.base + `${name}.html`, { timeout: 600000 });
        await tab.waitForFunction(() => document.forms.formSearch && typeof startsearch === 'function', null, { timeout: 600000, polling: 20 });
        await tab.fill('input[name=txtSearch]', query);
        await sleep(300);
        const start = await tab.evaluate(() => performance.now());
        const answers = probe(cdp);
        const t0 = Date.now();
        await tab.press('input[name=txtSearch]', 'Enter');
        // The count line stands near the end of the document (an empty paragraph may follow it).
        const count = await tab.waitForFunction(() => {
          const b = !document.forms.formSearch && document.body;
          for (let e = b && b.lastElementChild, n = 0; e && n < 3; e = e.previousElementSibling, n++) {
            const m = /\d+ pages? shown|No pages matched/.exec(e.textContent);
            if (m) return m[0];
          }
          return false;
        }, null, { timeout: 600000, polling: 'raf' }).then((h) => h.jsonValue());
        await tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
        const shown = Date.now() - t0;
        // The functions kept leave groups off screen unrendered for good: the rest of their
        // figures are taken when the search is done.
        await tab.waitForFunction((kept) => document.readyState === 'complete' && oSearchState === null &&
          (kept || ![...document.getElementsByTagName('div')].some((d) => d.style.contentVisibility === 'auto' || d.style.display === 'none')),
        !laysOut(name), { timeout: 600000, polling: 50 });
        const laid = laysOut(name) ? Date.now() - t0 : NaN;
        const tasks = await tab.evaluate((s) => window.__longTasks.filter(([t]) => t >= s).map(([, d]) => d), start);
        const longest = tasks.reduce((a, d) => Math.max(a, d), 0);
        const s = stats[name][k];
        s.answer.push(await answers.stop());
        s.shown.push(shown);
        s.laid.push(laid);
        s.longest.push(longest);
        s.over.push(tasks.length);
        s.count = count;
        await cdp.detach();
        await tab.close();
      }
    }
  }
  for (const name of VERSIONS) {
    console.log(`\nsearch functions ${name === 'now' ? 'now' : `kept as "${name}" (${FILES[name] || KEPT[name]})`}:`);
    QUERIES.forEach((q, k) => {
      const s = stats[name][k];
      console.log(`  ${JSON.stringify(q).padEnd(18)} count shown ${String(median(s.shown)).padStart(6)} ms (${s.shown.join(', ')}), ` +
        `all laid out ${laysOut(name) ? `${String(median(s.laid)).padStart(6)} ms (${s.laid.join(', ')})` : '   never'}, longest task ${median(s.longest).toFixed(0).padStart(4)} ms ` +
        `(worst ${Math.max(...s.longest).toFixed(0)}; tasks over 50 ms ${s.over.join(', ')}), longest answer ${median(s.answer).toFixed(0).padStart(4)} ms (worst ${Math.max(...s.answer).toFixed(0)}); ${s.count}`);
    });
  }
  console.log(`\nload average at the end ${load()}`);
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
