// What the benchmarks measure of a tab besides their own clocks.
import { sleep } from '../lib.mjs';

// The tab's answers from outside: a trivial script run in the page every 5 ms (or as soon as the
// last one answered, when that took longer) until stop(), which gives the longest wait.
export function probe(cdp) {
  let running = true;
  let longest = 0;
  const loop = (async () => {
    while (running) {
      const t = performance.now();
      await cdp.send('Runtime.evaluate', { expression: '0' });
      longest = Math.max(longest, performance.now() - t);
      const rest = 5 - (performance.now() - t);
      if (rest > 0) await sleep(rest);
    }
  })();
  return { async stop() { running = false; await loop; return longest; } };
}

export const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };
