// Where a visitor's search spends its time on the visitor benchmark's site: one search at a time
// in a fresh tab, under Chromium's sampling profiler and its timeline trace (over the DevTools
// protocol), with the page's search functions as they are or as kept in a fixture:
//
//   QUILL_PAGE_TOOL=build/rel/tests/generator/quill_make_page node tests/browser/bench/profile_search.mjs \
//     [pages] [query ...] [--functions fixtures/NAME.js] [--warm]
//
// For each query it prints the search's total time (until the results document is closed), the
// main thread's time by kind from the trace (script, HTML parsing, style, layout, paint, garbage
// collection) with the longest task, and the script functions that took most of the samples.
// With --warm a first search for another word runs before the one profiled. Starting the
// profiler costs the tab one long task of its own at the search's start.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildPage, startServer, launchBrowser, withFunctions, here } from '../lib.mjs';
import { manualIndex } from './data.mjs';

const args = process.argv.slice(2);
const option = (name) => { const k = args.indexOf(name); if (k < 0) return null; const v = args[k + 1]; args.splice(k, 2); return v; };
const functions = option('--functions');
const warm = args.includes('--warm');
if (warm) args.splice(args.indexOf('--warm'), 1);
const pages = Number(args[0]) > 0 ? Number(args.shift()) : 10000;
const queries = args.length ? args : ['the', 'quillmazeabsent'];

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-profile-'));
const server = await startServer();
const browser = await launchBrowser();
try {
  let html = buildPage({ pages: manualIndex(pages), advanced: { 41: 'No' }, advancedPage: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1] }, work);
  if (functions) html = withFunctions(html, fs.readFileSync(path.resolve(here, functions), 'utf8'));
  const url = server.put('profile.html', html);
  console.log(`${pages} pages, page ${(Buffer.byteLength(html) / 1048576).toFixed(1)} MB, functions ${functions || 'now'}, load ${os.loadavg()[0].toFixed(1)}`);
  for (const query of queries) {
    const tab = await browser.context.newPage();
    const cdp = await browser.context.newCDPSession(tab);
    await tab.goto(url, { timeout: 600000 });
    await tab.waitForFunction(() => document.forms.formSearch && typeof startsearch === 'function', null, { timeout: 600000, polling: 20 });
    const search = (q) => tab.evaluate(async (q) => {
      document.forms.formSearch.txtSearch.value = q;
      const t = performance.now();
      startsearch();
      while (oSearchState !== null) await new Promise((resolve) => setTimeout(resolve, 5));
      const total = performance.now() - t;
      await new Promise((resolve) => setTimeout(resolve, 300));
      return total;
    }, q);
    if (warm) {
      await search('warmupword');
      await tab.evaluate(() => SearchAgain());
    }
    await new Promise((resolve) => setTimeout(resolve, 500));
    const events = [];
    cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
    const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    await cdp.send('Tracing.start', { categories: 'toplevel,devtools.timeline,disabled-by-default-devtools.timeline', transferMode: 'ReportEvents' });
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
    const total = await search(query);
    const { profile } = await cdp.send('Profiler.stop');
    await cdp.send('Tracing.end');
    await complete;

    // The renderer's main thread: the one that ran the most of the timeline's events.
    const names = new Map();
    for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name);
    const main = [...names].filter(([, n]) => n === 'CrRendererMain').map(([k]) => k);
    const onMain = events.filter((e) => main.includes(`${e.pid}:${e.tid}`) && e.ph === 'X');
    const kinds = {};
    let longest = 0;
    for (const e of onMain) {
      const d = (e.dur || 0) / 1000;
      if (e.name === 'ThreadControllerImpl::RunTask') longest = Math.max(longest, d);
      if (['FunctionCall', 'EvaluateScript', 'ParseHTML', 'UpdateLayoutTree', 'Layout', 'Paint', 'PrePaint',
        'Layerize', 'MajorGC', 'MinorGC', 'UpdateLayerTree', 'HitTest', 'ThreadControllerImpl::RunTask'].includes(e.name)) {
        kinds[e.name] = (kinds[e.name] || 0) + d;
      }
    }
    console.log(`\n"${query}": search ${total.toFixed(0)} ms, longest task ${longest.toFixed(0)} ms`);
    // The longest tasks, each with what ran in it.
    const tasks = onMain.filter((e) => e.name === 'ThreadControllerImpl::RunTask').sort((a, b) => b.dur - a.dur).slice(0, 4);
    for (const t of tasks) {
      const inner = {};
      for (const e of onMain) {
        if (e !== t && e.ts >= t.ts && e.ts + (e.dur || 0) <= t.ts + t.dur && !/RunTask/.test(e.name)) inner[e.name] = (inner[e.name] || 0) + (e.dur || 0) / 1000;
      }
      console.log(`  task ${(t.dur / 1000).toFixed(0)} ms at ${((t.ts - onMain[0].ts) / 1000).toFixed(0)}: ` +
        Object.entries(inner).sort((a, b) => b[1] - a[1]).slice(0, 6).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', '));
    }
    console.log('  main thread: ' + Object.entries(kinds).sort((a, b) => b[1] - a[1]).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', '));

    // Self time by function from the samples.
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const self = new Map();
    profile.samples.forEach((id, k) => {
      const n = byId.get(id);
      const f = n.callFrame;
      const key = `${f.functionName || '(anonymous)'}${f.url ? ':' + (f.lineNumber + 1) : ''}`;
      self.set(key, (self.get(key) || 0) + (profile.timeDeltas[k] || 0) / 1000);
    });
    const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, 14);
    for (const [k, v] of top) console.log(`  ${v.toFixed(0).padStart(6)} ms  ${k}`);
    await cdp.detach();
    await tab.close();
  }
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
