// End-to-end benchmark of the window at scale (not a test; it never fails a build):
//   node tests/e2e/scale-bench.mjs BUILD_BIN [SIZES]      (SIZES default 10,10000,100000)
// For each size a store of that many identities of 10 fields is built with qbstore,
// the program is installed into a temporary prefix and hive and started offscreen, and
// over the DevTools protocol (lib/devtools.mjs) it measures:
//   list    from the start of the program until the list is complete
//   click   from a click on an identity until its fields are shown (median of 3)
//   search  from one keystroke in the search box until the filtered list is drawn
//           (median of 3; skipped with a note while the page has no search box)
// and prints each figure with its ratio to the one with 10 identities. The first size
// is the baseline; times are wall clock on this machine, shared as it may be.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { openSession, prepareDevTools, sleep, waitFor } from './lib/devtools.mjs';
import { temporaryHome } from './lib/home.mjs';

const [bin, sizeList = '10,10000,100000'] = process.argv.slice(2);
if (!bin) {
    console.error('usage: scale-bench.mjs BUILD_BIN [SIZES]');
    process.exit(2);
}
const sizes = sizeList.split(',').map(Number);
const FIELDS = ['First name', 'Last name', 'Street', 'Zip', 'City', 'Country', 'Email', 'Phone',
                'Company', 'Birthday'];
const GIVEN = ['Anna', 'Émile', 'Jörg', 'Zoë', 'Lucía', 'Ørjan', 'Chloé', 'Ian', 'Mia', 'Ömer'];
const FAMILY = ['Müller', 'Dubois', 'García', 'Novák', 'Smith', 'Åberg', 'Rossi', 'Nguyen'];

// The identities of one store: names spread over the alphabet, with accents.
function identities(count) {
    const entries = [];
    for (let i = 0; i < count; i++) {
        const given = GIVEN[i % GIVEN.length];
        const family = FAMILY[Math.floor(i / GIVEN.length) % FAMILY.length];
        entries.push({
            name: `${family} ${given} ${String(i).padStart(6, '0')}`,
            fields: FIELDS.map((key, k) => [key, `${key} value ${i}.${k}`]),
        });
    }
    return { entries };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// A temporary home with the program installed and a store of `count` identities.
function install(count) {
    const { home, env } = temporaryHome('quenby-bench-');
    const prefix = path.join(home, 'Quenby');
    const run = (program, args) => {
        const result = spawnSync(program, args, { env, encoding: 'utf8', maxBuffer: 1 << 26 });
        if (result.status !== 0) throw new Error(`${path.basename(program)} failed: ${result.stderr}`);
    };
    run(path.join(bin, 'quenby-install'), ['--bin', bin, '--prefix', prefix]);
    // No first-start password dialog: the DevTools protocol cannot answer a Qt dialog.
    spawnSync(path.join(bin, 'qbreg'), ['delete', 'HKLM\\SOFTWARE\\Quenby', '/v', 'FIRSTRUN', '/f'],
              { env });
    const seed = path.join(home, 'identities.json');
    fs.writeFileSync(seed, JSON.stringify(identities(count)));
    run(path.join(bin, 'qbstore'), ['build', seed, path.join(prefix, 'Data', 'QbIDStorage.cfg')]);
    return { home, prefix, env };
}

// In the main frame: the list is complete once the page says it is ready and idle.
const LIST_READY = `(() => { const d = frames['main'] && frames['main'].document;
    return !!d && d.readyState === 'complete' && d.body.dataset.state === 'ready' &&
           !('busy' in d.body.dataset); })()`;

// Clicks the index-th row of the list and waits until the editor shows that identity and
// the page is idle; the milliseconds in between, measured in the page.
const CLICK = (index) => `new Promise((resolve) => {
    const d = frames['main'].document;
    const rows = d.querySelectorAll('#list li, #list [role="option"]');
    const row = rows[Math.min(${index}, rows.length - 1)];
    if (!row) { resolve({error: 'no rows in the list'}); return; }
    const name = row.dataset.name || row.textContent;
    const start = performance.now();
    row.click();
    (function look() {
        const shown = !d.getElementById('editor').hidden &&
            d.getElementById('identity-name').textContent === name &&
            d.querySelectorAll('#field-rows tr').length > 0 && !('busy' in d.body.dataset);
        if (shown) resolve({ms: performance.now() - start, name});
        else if (performance.now() - start > 60000) resolve({error: 'fields never shown'});
        else setTimeout(look, 1);
    })();
})`;

// Watches the list after the next key in the search box: resolves with the time from
// the key to the list's last change, once it has been still for 300 ms.
const WATCH_SEARCH = `new Promise((resolve) => {
    const d = frames['main'].document;
    const box = d.querySelector('#search, input[type="search"]');
    if (!box) { resolve({skipped: true}); return; }
    let start = 0, last = 0;
    const list = d.getElementById('list');
    const observer = new frames['main'].MutationObserver(() => { last = performance.now(); });
    observer.observe(list, {childList: true, subtree: true, characterData: true, attributes: true});
    box.addEventListener('keydown', () => { start = performance.now(); }, {once: true, capture: true});
    box.focus();
    window.__benchSearchReady = true;
    (function look() {
        const now = performance.now();
        if (start && last && now - last > 300 && !('busy' in d.body.dataset)) {
            observer.disconnect();
            resolve({ms: last - start, rows: list.querySelectorAll('li, [role="option"]').length});
        } else if (start && now - start > 60000) {
            observer.disconnect();
            resolve({error: 'the list never changed'});
        } else {
            setTimeout(look, 5);
        }
    })();
})`;

async function measure(count) {
    const installation = install(count);
    const devtools = await prepareDevTools();
    const started = performance.now();
    const program = spawn(path.join(installation.prefix, 'Quenby'), [],
                          { env: { ...installation.env, ...devtools.env }, stdio: 'ignore' });
    const result = { count };
    try {
        const target = await devtools.target((t) => t.url.endsWith('/Resources/frameset.htm'), 120000);
        const session = await openSession(target);
        while (!(await session.evaluate(LIST_READY))) {
            if (performance.now() - started > 600000) throw new Error('the list never completed');
            await sleep(2);
        }
        result.list = performance.now() - started;
        result.rows = await session.evaluate(
            `frames['main'].document.querySelectorAll('#list li, #list [role="option"]').length`);

        const clicks = [];
        for (const index of [1, 2, 3]) {
            const click = await session.evaluate(CLICK(index));
            if (click.error) throw new Error(click.error);
            clicks.push(click.ms);
        }
        result.click = median(clicks);

        const searches = [];
        for (const key of ['m', 'ü', 'l']) {
            const watching = session.evaluate(WATCH_SEARCH);
            const ready = await Promise.race([
                waitFor('the search watch', () => session.evaluate('window.__benchSearchReady === true'), 5000)
                    .then(() => true),
                watching.then(() => false),
            ]);
            if (!ready) {
                result.search = 'skipped: the page has no search box (#search)';
                break;
            }
            await session.evaluate('delete window.__benchSearchReady');
            await session.call('Input.dispatchKeyEvent', { type: 'keyDown', key: key, text: key });
            await session.call('Input.dispatchKeyEvent', { type: 'keyUp', key: key });
            const search = await watching;
            if (search.error) throw new Error(search.error);
            searches.push(search.ms);
        }
        if (searches.length > 0) result.search = median(searches);
        session.close();
    } catch (error) {
        result.error = error.message;
    } finally {
        program.kill('SIGTERM');
        await Promise.race([new Promise((done) => program.on('exit', done)), sleep(10000)]);
        if (program.exitCode === null && program.signalCode === null) program.kill('SIGKILL');
        fs.rmSync(installation.home, { recursive: true, force: true });
    }
    return result;
}

const format = (value) => (typeof value === 'number' ? `${value.toFixed(1)} ms` : String(value));
const results = [];
for (const count of sizes) {
    const result = await measure(count);
    results.push(result);
    console.log(`${count} identities: ` + (result.error ? `ERROR ${result.error}` :
        `list ${format(result.list)} (${result.rows} rows drawn), click ${format(result.click)}, ` +
        `search ${format(result.search)}`));
}
const base = results[0];
console.log(`\nratios against ${base.count} identities (goals: list <= 2x at 10,000 and <= 5x at ` +
            '100,000; click <= 2x; search under 50 ms at 100,000):');
for (const result of results.slice(1)) {
    const ratio = (key) => (typeof result[key] === 'number' && typeof base[key] === 'number'
        ? `${(result[key] / base[key]).toFixed(2)}x` : 'n/a');
    console.log(`  ${result.count}: list ${ratio('list')}, click ${ratio('click')}, ` +
                `search ${format(result.search)}`);
}
