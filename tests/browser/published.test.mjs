// The sample links file's site as Publish writes it (quillory-cli publish), opened from file:// in
// headless Chromium as a visitor opens a folder copied anywhere. Run by ctest; the environment
// names the tools:
//   QUILLORY_CLI       quillory-cli to publish with
//   QUILLORY_DATA      the sample program directory
//   CHROMIUM           the browser binary (Debian's, never a downloaded one)
//   ARTEFACT_DIR       where the screenshots are kept
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { cli, data, chromiumPath, artefactDir, copySample, axeViolations, loadChromium } from './support.mjs';


const FRAMES = 'frames';  // the sample as it is: the frames layout
const SINGLE = 'single';  // its single page
const THEMED = 'themed';  // the single page without the sample's colours: it follows light and dark

let tmp;
let browser;

// The site's folder, away from the program directory, so that a reference back into it fails.
const siteOf = (name) => path.join(tmp, 'sites', name);

// Opens the site's index.html from file://, every request kept: those off the machine get a stub,
// and whatever fails to load is kept too.
async function openSite(name, options = {}) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, ...options });
    context.setDefaultTimeout(10000);
    const requests = [];
    const failed = [];
    await context.route(/^https?:/, (route) =>
        route.fulfill({ status: 200, contentType: 'text/html', body: '<title>stub</title>' }));
    const page = await context.newPage();
    page.on('request', (r) => requests.push(r.url()));
    page.on('requestfailed', (r) => failed.push(r.url()));
    await page.goto(pathToFileURL(path.join(siteOf(name), 'index.html')).href, { waitUntil: 'load' });
    return { context, page, requests, failed };
}

// Every image of every frame, with whether it came in whole.
const images = (page) => Promise.all(page.frames().map((frame) => frame.$$eval('img',
    (imgs) => imgs.map((img) => ({ src: img.src, loaded: img.complete && img.naturalWidth > 0 })))))
    .then((lists) => lists.flat());

before(async () => {
    tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'quillory-published-'));
    process.env.TMPDIR = path.join(tmp, 'tmp');
    fs.mkdirSync(process.env.TMPDIR);
    const publish = (program, site, ...args) => execFileSync(cli,
        ['--program-dir', path.join(tmp, program), 'publish', 'Quillory', siteOf(site), ...args],
        { encoding: 'utf8' });
    copySample(path.join(tmp, 'program'));
    publish('program', FRAMES);
    publish('program', SINGLE, '--layout', 'single');
    // Without its colour keys a links file has every colour at the window colour.
    copySample(path.join(tmp, 'themed'),
        (ini) => ini.replace(/^\w*Col=.*\r\n/gm, '').replace(/^\w*(TC|DC)=.*\r\n/gm, ''));
    publish('themed', THEMED, '--layout', 'single');
    browser = await (await loadChromium()).launch({
        executablePath: chromiumPath,
        headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
});

after(async () => {
    await browser?.close();
    if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

for (const name of [FRAMES, SINGLE]) {
    test(`the ${name} site opens from file:// and asks for nothing outside its folder`, async () => {
        const { context, page, requests, failed } = await openSite(name);
        try {
            const inside = pathToFileURL(siteOf(name)).href + '/';
            assert.ok(requests.length >= 4, `only ${requests.length} requests`);
            for (const url of requests) assert.ok(url.startsWith(inside), `a request outside the site: ${url}`);
            assert.deepEqual(failed, []);
            const shown = await images(page);
            if (name === FRAMES) assert.ok(shown.length >= 3);
            for (const img of shown) assert.ok(img.loaded, `${img.src} did not load`);
            // Every link of the pages stays in the site or leads to an address of the links file.
            for (const frame of page.frames()) {
                for (const href of await frame.$$eval('a[href]', (as) => as.map((a) => a.href))) {
                    assert.ok(href.startsWith(inside) || /^(https?|mailto):/.test(href), `${href}`);
                }
            }
            await page.screenshot({ path: path.join(artefactDir, `published-${name}.png`) });
        } finally {
            await context.close();
        }
    });
}

test('the published single page is UTF-8, has a description and an icon of its own', async () => {
    const { context, page } = await openSite(SINGLE);
    try {
        assert.equal(await page.evaluate(() => document.characterSet), 'UTF-8');
        assert.ok((await page.getAttribute('meta[name="description"]', 'content')).length > 10);
        const icon = await page.evaluate(() => document.querySelector('link[rel="icon"]').href);
        assert.equal(icon, pathToFileURL(path.join(siteOf(SINGLE), 'favicon.ico')).href);
        assert.ok(fs.statSync(path.join(siteOf(SINGLE), 'favicon.ico')).size > 0);
    } finally {
        await context.close();
    }
});

test('the published single page stays axe-clean in light and dark', async () => {
    for (const site of [SINGLE, THEMED]) {
        for (const colorScheme of ['light', 'dark']) {
            const { context, page } = await openSite(site, { colorScheme });
            try {
                assert.deepEqual(await axeViolations(page), [], `${site} in ${colorScheme}`);
            } finally {
                await context.close();
            }
        }
    }
});
