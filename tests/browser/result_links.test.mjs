// Result links of a generated page whose index holds addresses a browser would run as script
// (as an edited or imported index may): every link the visitor can click is a web link, and
// clicking one runs nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { buildPage, openSuite, closeSuite, openPage, submitQuery } from './lib.mjs';

let server;
let browser;
let work;

const ADDRESSES = [
  "javascript&colon;alert('colon')",
  'JaVaScRiPt&#58;alert(&quot;numeric&quot;)',
  'jav&#x09;ascript:alert(1)',
  ' javascript:alert(2)',
  'data:text/html,&lt;script&gt;alert(3)&lt;/script&gt;',
  'safe.html',
];

before(async () => ({ work, server, browser } = await openSuite('quill-links-')));
after(() => closeSuite({ work, server, browser }));

test('no result link runs script', async () => {
  const pages = ADDRESSES.map((a, i) => [`Page ${i + 1}`, a, `Cat ${i + 1}`, '', 'a cat page']);
  const url = server.put('links.html', buildPage({ pages }, work));
  for (let i = 0; i < ADDRESSES.length; i += 1) {
    const { page, errors, dialogs } = await openPage(browser.context, url);
    await submitQuery(page, 'cat');
    await page.waitForFunction(() => !document.forms.formSearch);
    const protocols = await page.evaluate(() => [...document.querySelectorAll('p a[href]')].map((a) => a.protocol));
    assert.ok(protocols.length > ADDRESSES.length, 'a link per page and the back link');
    assert.deepEqual([...new Set(protocols)], ['http:'], `result link protocols: ${protocols}`);
    // Clicked, each goes to a page of the site (missing here), never into script.
    await page.locator('p a[href]').nth(i).click();
    await page.waitForLoadState();
    assert.deepEqual(dialogs, [], `dialogs after clicking result ${i + 1}`);
    assert.deepEqual(errors, [], `script errors after clicking result ${i + 1}`);
    await page.close();
  }
});
