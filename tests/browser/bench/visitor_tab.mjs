// What a visitor's tab goes through on a large index, with the page's search functions as they
// are and as kept in fixtures/ from earlier versions, on the same page:
//
//   QUILL_PAGE_TOOL=build/rel/tests/generator/quill_make_page node tests/browser/bench/visitor_tab.mjs [pages] [rounds] [versions]
//
// `versions` is a comma-separated list of "now" and the kept functions: "grouped" (groups of
// entries left to the browser's judgement of what is on screen, texts decoded and folded for
// every search; fixtures/search-functions-grouped.js), "sliced" (the search in slices, results
// written as one flat document; fixtures/search-functions-sliced.js) and "before" (before
// searches ran in slices; fixtures/search-functions-before.js). Default: "grouped,now".
//
// The index (default 10,000 pages) is documentation-like: 2 to 30 KB of text a page, a common
// vocabulary, code samples with stored references on nine pages in ten, and rare words that stand
// on a few pages only. The first search of a visit to the default page is measured by
// first_tab.mjs. The page
// is the advanced search page (the functions kept from before are those of that page), results
// in the same window; after each search "Search Again" brings the form back, so the script and
// its heap stay for the visit. Reported per version, medians over alternating rounds:
//   - load: navigation until the search box works, beside the floor measured in the same tab
//     right after: the same text (every page line's four texts) as one JSON string, parsed with
//     JSON.parse;
//   - for each query: the search's total time (until the results document is written), the
//     time until the first result is shown (in the document, laid out and painted: the next
//     animation frame after it is found there; for a miss, the "No pages matched" line), the
//     longest main-thread task seen by a long-task observer from the search's start until the
//     results are shown, and the longest answer: the tab as the visitor feels it, measured from
//     outside the page. The driver has the tab run a trivial script every 5 ms (over the
//     DevTools protocol, as a click or a key would be handled: after whatever the tab is busy
//     with) from the search's start until the results are laid out and painted, and takes the
//     longest wait for an answer. Unlike the long-task observer it counts the layout, style and
//     paint of the results document and the garbage collection between tasks;
//   - the JS heap after ten searches (after a forced collection), against the page's size.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildPage, startServer, launchBrowser, withFunctions, here } from '../lib.mjs';
import { manualIndex as index, manualVocabulary as vocabulary } from './data.mjs';
import { probe, median } from './measure.mjs';

const pages = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 10000;
const ROUNDS = Number(process.argv[3]) > 0 ? Number(process.argv[3]) : 3;
const VERSIONS = (process.argv[4] || 'grouped,now').split(',');
const KEPT = { grouped: 'search-functions-grouped.js', sliced: 'search-functions-sliced.js', before: 'search-functions-before.js' };

const QUERIES = [
  { q: 'zanzibarite', what: 'rare word' },
  { q: vocabulary[17], what: 'vocabulary word' },
  { q: 'returns the value', what: 'common phrase' },
  { q: 'the', what: 'most common word' },
  { q: 'quillmazeabsent', what: 'word on no page' },
];

const mb = (bytes) => `${(bytes / 1024 / 1024).toFixed(1)} MB`;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-visitor-'));
const server = await startServer();
const browser = await launchBrowser();
try {
  const rows = index(pages);
  const html = buildPage({ pages: rows, advanced: { 41: 'No' }, advancedPage: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1] }, work);
  const size = Buffer.byteLength(html);
  // The floor's text: the page lines' four texts, as one JSON string.
  const floorText = JSON.stringify(rows.map((r) => r.slice(1)));
  const versions = {};
  for (const name of VERSIONS) {
    versions[name] = name === 'now' ? html : withFunctions(html, fs.readFileSync(path.join(here, 'fixtures', KEPT[name]), 'utf8'));
  }
  server.put('floor.json', floorText, 'application/json');
  for (const [name, text] of Object.entries(versions)) server.put(`${name}.html`, text);
  console.log(`${pages} pages: page ${mb(size)}, text of the floor ${mb(Buffer.byteLength(floorText))}; load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);

  const stats = {};
  for (const name of Object.keys(versions)) stats[name] = { load: [], floor: [], heap: [], queries: QUERIES.map(() => ({ total: [], shown: [], longest: [], answer: [] })) };

  for (let round = 0; round < ROUNDS; round++) {
    const order = round % 2 ? [...VERSIONS].reverse() : VERSIONS;
    for (const name of order) {
      const s = stats[name];
      const tab = await browser.context.newPage();
      await tab.addInitScript(() => {
        window.__longTasks = [];
        try {
          new PerformanceObserver((list) => { for (const e of list.getEntries()) window.__longTasks.push([e.startTime, e.duration]); })
            .observe({ type: 'longtask', buffered: true });
        } catch { /* no long-task timing */ }
      });
      const cdp = await browser.context.newCDPSession(tab);
      const t0 = Date.now();
      await tab.goto(server.base + `${name}.html`, { timeout: 600000 });
      const frame = tab;
      await frame.waitForFunction(() => document.forms.formSearch && typeof startsearch === 'function', null, { timeout: 600000, polling: 20 });
      s.load.push(Date.now() - t0);
      // The floor, in the same tab: fetch the text, then time JSON.parse alone and with the fetch.
      s.floor.push(await frame.evaluate(async () => {
        const t = performance.now();
        const text = await (await fetch('floor.json')).text();
        const p = performance.now();
        const parsed = JSON.parse(text);
        return { total: performance.now() - t, parse: performance.now() - p, n: parsed.length };
      }));
      for (let r = 0; r < 10; r++) {
        const k = r % QUERIES.length;
        const answers = probe(cdp);
        const m = await frame.evaluate(async (query) => {
          document.forms.formSearch.txtSearch.value = query;
          const write = WriteHTML;
          let done;
          const finished = new Promise((resolve) => { done = resolve; });
          WriteHTML = function () { write(); WriteHTML = write; done(); };
          // The first result (or the closing line of a miss) in the document, then the next
          // frame, when it has been laid out and painted.
          let shown = null;
          const look = () => {
            if (!document.forms.formSearch && document.body && document.body.querySelector('a[href]')) {
              requestAnimationFrame(() => setTimeout(() => { shown = performance.now() - t; }, 0));
              return;
            }
            requestAnimationFrame(look);
          };
          const t = performance.now();
          requestAnimationFrame(look);
          startsearch();
          await finished;
          // A large results document is written in pieces after that: the search is done when
          // nothing is under way any more.
          while (typeof oSearchState !== 'undefined' && oSearchState !== null) {
            await new Promise((resolve) => setTimeout(resolve, 5));
          }
          const end = performance.now();
          // Let the results lay out and paint, then bring the form back.
          await new Promise((resolve) => setTimeout(resolve, 300));
          const longest = window.__longTasks.filter(([start]) => start >= t - 1).reduce((a, [, d]) => Math.max(a, d), 0);
          return { total: end - t, shown, longest };
        }, QUERIES[k].q);
        s.queries[k].answer.push(await answers.stop());
        await frame.evaluate(() => SearchAgain());
        s.queries[k].total.push(m.total);
        s.queries[k].shown.push(m.shown === null ? m.total : m.shown);
        s.queries[k].longest.push(m.longest);
      }
      await cdp.send('HeapProfiler.collectGarbage');
      s.heap.push((await cdp.send('Runtime.getHeapUsage')).usedSize);
      await cdp.detach();
      await tab.close();
    }
  }
  for (const [name, s] of Object.entries(stats)) {
    const floorParse = median(s.floor.map((f) => f.parse));
    const floorTotal = median(s.floor.map((f) => f.total));
    console.log(`\nsearch functions ${name === 'now' ? 'now' : `kept as "${name}" (${KEPT[name]})`}:`);
    console.log(`  load until the search box works ${median(s.load).toFixed(0)} ms; floor: JSON.parse ${floorParse.toFixed(0)} ms ` +
      `(fetch and parse ${floorTotal.toFixed(0)} ms); load / floor ${(median(s.load) / floorTotal).toFixed(2)}`);
    QUERIES.forEach(({ q, what }, k) => {
      console.log(`  ${what.padEnd(17)} ${JSON.stringify(q).padEnd(20)} search ${median(s.queries[k].total).toFixed(0).padStart(6)} ms, ` +
        `first shown ${median(s.queries[k].shown).toFixed(0).padStart(6)} ms, ` +
        `longest task ${median(s.queries[k].longest).toFixed(0).padStart(5)} ms (worst ${Math.max(...s.queries[k].longest).toFixed(0).padStart(4)}), ` +
        `longest answer ${median(s.queries[k].answer).toFixed(0).padStart(5)} ms (worst ${Math.max(...s.queries[k].answer).toFixed(0)})`);
    });
    console.log(`  JS heap after ten searches ${mb(median(s.heap))} = ${(median(s.heap) / size).toFixed(2)} x the page's size`);
  }
  console.log(`\nload average at the end ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
