// Query time of the generated search page in headless Chromium on generated indexes.
//
//   QUILL_PAGE_TOOL=build/tests/generator/quill_make_page node bench/bench.mjs [pages ...]
//
// For each index size (default 1000 and 10000 pages) it builds the page, serves it from
// 127.0.0.1 inside a frameset (results go to a named frame, so the search page and its caches
// stay loaded between queries), and reports the page size, the first query after loading (which
// decodes and folds the page texts once) and the median of repeated runs of each query, with the
// script's own share (search, ranking, entries; the rest is the browser writing the results)
// and the ranking alone, beside a plain insertion sort of the same keys.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildPage, startServer, launchBrowser } from '../lib.mjs';
import { index } from './data.mjs';
import { median } from './measure.mjs';

const sizes = process.argv.slice(2).map(Number).filter((n) => n > 0);
if (sizes.length === 0) sizes.push(1000, 10000);
const REPEAT = 7;

// A query longer than the page searches is cut to its first 1,000 characters: what a pasted
// text of 5,000 characters costs in each mode, beside the short queries.
const pasted = Array.from({ length: 1000 }, (_, i) => ['the', 'search', 'engine', 'page', 'site', 'data', 'and', 'of'][i % 8])
  .join(' ').slice(0, 5000);
const QUERIES = [
  { mode: 0, q: 'search engine' },
  { mode: 0, q: 'the' },
  { mode: 0, q: 'data*' },
  { mode: 1, q: 'site page kalomi' },
  { mode: 2, q: 'search data' },
  { mode: 0, q: 'Straße' },
  { mode: 0, q: 'zzzzzz' },
  { mode: 0, q: pasted },
  { mode: 1, q: pasted },
  { mode: 2, q: pasted },
];
const label = (q) => JSON.stringify(q.length > 20 ? `${q.slice(0, 8)}... (${q.length})` : q);


const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-bench-'));
const server = await startServer();
const browser = await launchBrowser();
try {
  for (const pages of sizes) {
    const rows = index(pages);
    for (const mode of [0, 1, 2]) {
      const fixture = { pages: rows, searchMode: mode, advanced: { 41: 'No' },
        wizard: { resultsWindow: 'frame', frameName: 'results' } };
      const t0 = Date.now();
      const html = buildPage(fixture, work);
      const buildMs = Date.now() - t0;
      const name = `bench-${pages}-${mode}.html`;
      const url = server.put(name, html);
      server.put('blank.html', '<html><body></body></html>');
      server.put(`frames-${name}`, `<html><body><iframe name="search" src="${url}"></iframe><iframe name="results" src="blank.html"></iframe></body></html>`);
      const page = await browser.context.newPage();
      const loadStart = Date.now();
      await page.goto(server.base + `frames-${name}`);
      const frame = page.frame({ name: 'search' });
      await frame.waitForSelector('input[name=txtSearch]');
      const loadMs = Date.now() - loadStart;
      if (mode === 0) {
        console.log(`\n${pages} pages: page ${(Buffer.byteLength(html) / 1024 / 1024).toFixed(2)} MB ` +
          `(${Math.round(html.length / 1024)} K characters), built in ${buildMs} ms, loaded in ${loadMs} ms`);
      }
      for (const { q } of QUERIES.filter((x) => x.mode === mode)) {
        const run = () => frame.evaluate(async (query) => {
          document.forms.formSearch.txtSearch.value = query;
          // The browser's writing of the results document is timed apart from the script's work.
          const writeHTML = WriteHTML;
          let write = 0;
          WriteHTML = function () { const w = performance.now(); writeHTML(); write = performance.now() - w; };
          const t = performance.now();
          startsearch();
          // The search runs in slices; it is done when nothing is under way.
          while (oSearchState !== null) await new Promise((resolve) => setTimeout(resolve, 1));
          const total = performance.now() - t;
          WriteHTML = writeHTML;
          const s = performance.now();
          DoSortResults();
          const sort = performance.now() - s;
          // For comparison: the plain insertion sort over the same keys.
          const key = [0];
          const ptr = [0];
          for (let i = 1; i < page.length; i++) { key.push(SortKeys[i] || 0); ptr.push(i); }
          const u = performance.now();
          for (let i = 2; i < key.length; i++) {
            const k = key[i];
            const p = ptr[i];
            let j = i - 1;
            while (j >= 1 && key[j] < k) { key[j + 1] = key[j]; ptr[j + 1] = ptr[j]; j--; }
            key[j + 1] = k;
            ptr[j + 1] = p;
          }
          return { total, write, sort, insertion: performance.now() - u, matched: iMatched };
        }, q);
        const first = await run();
        const times = [];
        const scripts = [];
        const sorts = [];
        const insertions = [];
        for (let r = 0; r < REPEAT; r++) {
          const m = await run();
          times.push(m.total);
          scripts.push(m.total - m.write);
          sorts.push(m.sort);
          insertions.push(m.insertion);
        }
        const modeName = ['phrase', 'any', 'all'][mode];
        console.log(`  ${modeName.padEnd(6)} ${label(q).padEnd(20)} ${String(first.matched).padStart(6)} shown  ` +
          `first ${first.total.toFixed(1).padStart(7)} ms (script ${(first.total - first.write).toFixed(1)} ms)  median ${median(times).toFixed(1).padStart(7)} ms  ` +
          `(script ${median(scripts).toFixed(1)} ms, of it ranking ${median(sorts).toFixed(1)} ms, an insertion sort would take ${median(insertions).toFixed(1)} ms)`);
      }
      await page.close();
    }
  }
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
