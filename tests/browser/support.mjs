// What the browser tests share: the tools the environment names, Chromium through
// playwright-core, the sample program directory copied, and axe's verdict on a page.
//   QUILLORY_CLI       quillory-cli to write the pages with
//   QUILLORY_DATA      the sample program directory
//   CHROMIUM           the browser binary (Debian's, never a downloaded one)
//   ARTEFACT_DIR       where the screenshots are kept
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

export const cli = process.env.QUILLORY_CLI;
export const data = process.env.QUILLORY_DATA;
export const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
export const artefactDir = process.env.ARTEFACT_DIR || process.cwd();
assert.ok(cli && data, 'QUILLORY_CLI and QUILLORY_DATA must be set');

// playwright-core's Chromium, to be launched with executablePath: chromiumPath.
export async function loadChromium() {
    assert.ok(fs.existsSync(chromiumPath), `no browser at ${chromiumPath}: make test installs chromium`);
    try {
        return (await import('playwright-core')).chromium;
    } catch (e) {
        throw new Error(`playwright-core is missing: run "npm ci" in ${import.meta.dirname} (${e.message})`);
    }
}

// The sample's links file, images and list of links files into dest, the settings file's text
// passed through changeIni on the way.
export function copySample(dest, changeIni = (ini) => ini) {
    fs.mkdirSync(path.join(dest, 'Data Files'), { recursive: true });
    for (const f of ['Quillory.Dat', 'Quillory.Ini']) {
        const bytes = fs.readFileSync(path.join(data, 'Data Files', f), 'latin1');
        fs.writeFileSync(path.join(dest, 'Data Files', f), f.endsWith('.Ini') ? changeIni(bytes) : bytes, 'latin1');
    }
    fs.cpSync(path.join(data, 'Gfx'), path.join(dest, 'Gfx'), { recursive: true });
    fs.copyFileSync(path.join(data, 'Quillory.Cfg'), path.join(dest, 'Quillory.Cfg'));
}

let axeSource;

// axe's serious and critical findings on the page, WCAG 2.2 AA and best practice, one text each.
export async function axeViolations(page) {
    axeSource ??= fs.readFileSync(path.join(import.meta.dirname, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
    await page.evaluate(axeSource);
    const result = await page.evaluate(() => window.axe.run(document, {
        runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
    }));
    return result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
        .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}
