// The page case of the benchmark: a generated single page and the bare list of the same links,
// each opened from file:// in headless Chromium, alternately, in fresh tabs of one browser.
// Prints, a line each, "load PAGE|BARE SECONDS" and "key PAGE|BARE KEY SECONDS" for every run.
//
//   node page.mjs MODULES CHROMIUM SINGLE_PAGE BARE_LIST REPEATS
//
// MODULES is the folder holding playwright-core (the browser tests' node_modules).
// Load: from the start of the navigation to the first frame after the load event. A keystroke:
// from the key's event to the end of the frame that shows what it did. The keys type "kitchen"
// into the page's search field (the bare list's text field) and take it away again.
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [modules, chromiumPath, singlePage, bareList, repeatsText] = process.argv.slice(2);
const repeats = Number(repeatsText);
if (!modules || !chromiumPath || !singlePage || !bareList || !(repeats > 0)) {
    console.error('usage: node page.mjs MODULES CHROMIUM SINGLE_PAGE BARE_LIST REPEATS');
    process.exit(2);
}
const { chromium } = await import(pathToFileURL(path.join(modules, 'playwright-core', 'index.mjs')).href);

const KEYS = [...'kitchen', ...Array(7).fill('Backspace')];
const browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
});

async function run(kind, file) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    context.setDefaultTimeout(600000);
    const page = await context.newPage();
    await page.goto(pathToFileURL(file).href, { waitUntil: 'load', timeout: 600000 });
    const load = await page.evaluate(() => new Promise((resolve) =>
        requestAnimationFrame(() => setTimeout(() => resolve(performance.now())))));
    console.log(`load ${kind} ${(load / 1000).toFixed(6)}`);

    await page.evaluate(() => {
        window.benchKeys = [];
        addEventListener('keydown', (e) => {
            const start = e.timeStamp;
            requestAnimationFrame(() => setTimeout(() => window.benchKeys.push(performance.now() - start)));
        }, true);
    });
    await page.focus('#q');
    // A reader does not type in the first moments: what the page does when idle is done.
    await page.waitForTimeout(1000);
    for (let k = 0; k < KEYS.length; ++k) {
        await page.keyboard.press(KEYS[k]);
        await page.waitForFunction((n) => window.benchKeys.length > n, k);
    }
    const times = await page.evaluate(() => window.benchKeys);
    times.forEach((t, k) => console.log(`key ${kind} ${k}:${KEYS[k]} ${(t / 1000).toFixed(6)}`));
    await context.close();
}

try {
    for (let r = 0; r < repeats; ++r) {
        await run('bare', bareList);
        await run('page', singlePage);
    }
} finally {
    await browser.close();
}
