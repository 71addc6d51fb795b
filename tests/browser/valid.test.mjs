// The single page, generated and published, checked by the W3C's Nu HTML Checker (vnu.jar, from
// npm) for errors. Run by ctest; the environment names the tools:
//   QUILLORY_CLI       quillory-cli to write the pages with
//   QUILLORY_DATA      the sample program directory
//   JAVA               the Java runtime the checker runs on
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { cli, data, copySample } from './support.mjs';

const java = process.env.JAVA || 'java';
const vnu = path.join(import.meta.dirname, 'node_modules', 'vnu-jar', 'build', 'dist', 'vnu.jar');
assert.ok(fs.existsSync(vnu), `the checker is missing: run "npm ci" in ${import.meta.dirname}`);

let tmp;

// A UTF-8 links file with texts in several scripts and HTML's special characters.
function writeWorld(dest) {
    copySample(dest);
    const lines = [
        [0, 'About', 0],
        [0, 'Русский & <знаки>', 0], [1, 'Привет "мир"', 1], [2, 'https://ru.example/?a=1&b=2', 2],
        [2, 'Описание «в кавычках»', 3],
        [0, '日本語', 0], [1, 'Emoji 😀 𝄞', 1], [2, 'https://emoji.example/', 2], [2, 'No Desc', 3],
        [0, 'Address Book', 6], [1, 'Анна', 9], [2, 'anna@example.org', 10], [2, 'Друг 🙂', 11],
    ];
    const dat = lines.map(([level, text]) => '\t'.repeat(level) + text + '\r\n').join('');
    const images = lines.map(([, , kind], i) => `Im${i}=${kind}\r\n`).join('');
    const ini = fs.readFileSync(path.join(dest, 'Data Files', 'Quillory.Ini'), 'latin1').replace(/\[Images\][\s\S]*$/, '');
    fs.writeFileSync(path.join(dest, 'Data Files', 'World.Dat'), dat, 'utf8');
    fs.writeFileSync(path.join(dest, 'Data Files', 'World.Ini'),
        ini + '[Text]\r\nCharset=UTF-8\r\n[Images]\r\n' + images, 'latin1');
    fs.writeFileSync(path.join(dest, 'Quillory.Cfg'), '[LnkFiles]\r\nn1=World\r\n', 'latin1');
}

// The checker's errors for these files, as "file: line: message".
function errors(files) {
    let out;
    try {
        out = execFileSync(java, ['-jar', vnu, '--errors-only', '--format', 'json', ...files],
            { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (e) {
        if (e.status !== 1) throw e;
        out = e.stderr || e.stdout;
    }
    const messages = out.trim() ? JSON.parse(out).messages : [];
    return messages.map((m) => `${path.basename(decodeURIComponent(m.url ?? ''))}: ${m.lastLine}: ${m.message}`);
}

before(() => {
    tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'quillory-valid-'));
    const run = (program, ...args) => execFileSync(cli, ['--program-dir', path.join(tmp, program), ...args],
        { stdio: 'pipe' });
    copySample(path.join(tmp, 'sample'));
    run('sample', 'generate', '--layout', 'single');
    run('sample', 'publish', 'Quillory', path.join(tmp, 'site'), '--layout', 'single', '--separate-window');
    writeWorld(path.join(tmp, 'world'));
    run('world', 'generate', '--layout', 'single', '--separate-window');
    run('world', 'publish', 'World', path.join(tmp, 'world-site'), '--layout', 'single');
});

after(() => {
    if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

test('the single page has no error, generated or published, of a Windows-1252 or a UTF-8 file', () => {
    const pages = [
        path.join(tmp, 'sample', 'BookMark Files', 'Quillory.html'),
        path.join(tmp, 'site', 'index.html'),
        path.join(tmp, 'world', 'BookMark Files', 'World.html'),
        path.join(tmp, 'world-site', 'index.html'),
    ];
    for (const page of pages) assert.ok(fs.existsSync(page), page);
    assert.deepEqual(errors(pages), []);
});

test('the checker finds the errors it is here for', () => {
    // The page as it was before it was always UTF-8: a legacy charset is two errors.
    const page = fs.readFileSync(path.join(tmp, 'site', 'index.html'), 'latin1')
        .replace('<meta charset="utf-8">', '<meta charset="windows-1252">');
    const legacy = path.join(tmp, 'legacy.html');
    fs.writeFileSync(legacy, page, 'latin1');
    assert.ok(errors([legacy]).some((e) => /charset/.test(e)));
});
