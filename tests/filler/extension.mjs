// The form filler's browser extension end to end in a headless Chromium:
//   node extension.mjs BUILD_BIN SCREENSHOT_DIR
//
// A temporary installation (own registry hive, Data folder, runtime folder) holds the
// stores; the built quenby-fill is the native host, named in the profile's own
// NativeMessagingHosts/; the built extension (BUILD_BIN/extension) is loaded
// unpacked. Forms are served by this script from 127.0.0.1 on two ports (two
// origins). The popup is opened with Extensions.triggerAction and pressed through its
// own document; typing, submitting and shortcuts are real input events.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createChecks } from '../e2e/lib/checks.mjs';
import { launchChromium, sleep, waitFor } from './lib/chromium.mjs';
import { createInstallation, writeHostManifest } from './lib/installation.mjs';
import { servePages } from './lib/pages.mjs';

const [binArgument, screenshots] = process.argv.slice(2);
if (!binArgument || !screenshots) {
    console.error('usage: extension.mjs BUILD_BIN SCREENSHOT_DIR');
    process.exit(2);
}
const bin = path.resolve(binArgument);
const EXTENSION_ID = 'imfadlflfleedggoniophnichgkohfjn';
const chromium = process.env.QUENBY_CHROMIUM || 'chromium';

const checks = createChecks();
const { check } = checks;
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

const quenby = createInstallation(bin);
const { home, prefix, tool } = quenby;
const profile = path.join(home, 'profile');

function registerHost(hostPath) {
    writeHostManifest(path.join(profile, 'NativeMessagingHosts'), hostPath,
        { allowed_origins: [`chrome-extension://${EXTENSION_ID}/`] });
}

let browser = null;
let pages = null;
const timings = {};

// ---- the popup ----

async function openPopup(page) {
    const before = new Set((await browser.targets()).map((t) => t.targetId));
    await browser.call('Extensions.triggerAction', { id: EXTENSION_ID, targetId: await browser.tabOf(page) });
    const popup = await browser.attachTo('the popup', (t) =>
        !before.has(t.targetId) && t.url.startsWith(`chrome-extension://${EXTENSION_ID}/popup.html`));
    await popup.call('Runtime.enable');
    await waitFor('the popup to settle', async () =>
        (await popup.evaluate(`!!document.body && document.body.dataset.state !== 'loading'`).catch(() => false)));
    return popup;
}

// Types text into the popup's search box (as one input) and waits for its list.
async function searchFor(popup, text) {
    await popup.evaluate(`(() => { const s = document.getElementById('search'); s.value = ${JSON.stringify(text)};
        s.dispatchEvent(new Event('input')); return true; })()`);
    await waitFor('the list for the search', async () =>
        (await popup.evaluate('document.body.dataset.listed')) === text, 5000);
}

async function popupState(popup) {
    return popup.evaluate('document.body.dataset.state');
}

async function closePopup(popup) {
    await popup.evaluate('window.close()').catch(() => {});
}

// Clicks the identity's row in the popup; resolves with the milliseconds from the
// click to the last value's change event in the page (both clocks of this machine).
async function fillFromPopup(popup, page, name, lastField) {
    await page.evaluate(`window.lastChangeAt = new Promise((done) => {
        const watch = (doc) => doc.addEventListener('change', (e) => {
            const key = e.target.id || e.target.name || e.target.dataset.key;
            if (key === ${JSON.stringify(lastField)}) done(Date.now());
        }, true);
        watch(document);
        for (const f of document.querySelectorAll('iframe')) watch(f.contentDocument);
        for (const host of document.querySelectorAll('*')) if (host.shadowRoot) watch(host.shadowRoot);
    }); true`);
    const clickedAt = await popup.evaluate(`(() => {
        const row = Array.from(document.querySelectorAll('#list li .fill'))
            .find((b) => b.lastChild.textContent === ${JSON.stringify(name)});
        const at = Date.now();
        row.click();
        return at;
    })()`);
    const doneAt = await page.evaluate('Promise.race([window.lastChangeAt, new Promise((r) => setTimeout(() => r(0), 10000))])');
    return doneAt ? doneAt - clickedAt : -1;
}

async function values(page, selector = 'input, select, textarea', docExpr = 'document') {
    return page.evaluate(`Object.fromEntries(Array.from(${docExpr}.querySelectorAll(${JSON.stringify(selector)}))
        .map((el) => [el.id || el.name || el.dataset.key, el.value]))`);
}

async function saveShot(session, name) {
    fs.mkdirSync(screenshots, { recursive: true });
    const file = path.join(screenshots, name);
    fs.writeFileSync(file, await session.screenshot());
    check(fs.statSync(file).size > 1000, `screenshot saved: ${file}`);
}

// ---- scenarios ----

async function identityForms() {
    const page = await browser.newPage(pages.url('a', '/address.html'));

    let popup = await openPopup(page);
    check((await popupState(popup)) === 'ready', 'with no master password the popup lists the identities at once');
    const listed = await popup.evaluate(`Array.from(document.querySelectorAll('#list li .fill span:last-child')).map((b) => b.textContent)`);
    check(listed[0] === 'Anna Example' && listed.length === 10 && listed.includes('Chloé Travel'),
        'the popup lists the identities sorted', listed.join(', '));
    check(/No master password is set/.test(await popup.evaluate(`document.getElementById('note').textContent`)),
        'the popup says that no master password is set');
    await saveShot(popup, 'popup.png');
    await searchFor(popup, 'chloe');
    const filtered = await popup.evaluate(`Array.from(document.querySelectorAll('#list li .fill span:last-child')).map((b) => b.textContent)`);
    check(same(filtered, ['Chloé Travel']), 'typing filters the list (accents ignored)', filtered.join(', '));
    await searchFor(popup, 'anna');
    await saveShot(popup, 'popup-search.png');

    // Enter fills the first match.
    // The page notes when the first field shows the mark and when it loses it.
    await page.evaluate(`window.lastChangeAt = new Promise((done) => document.getElementById('tel')
        .addEventListener('change', () => done(Date.now())));
        window.markSeen = false;
        window.markGone = new Promise((gone) => new MutationObserver(() => {
            const solid = getComputedStyle(document.getElementById('fname')).outlineStyle === 'solid';
            if (solid) window.markSeen = true;
            else if (window.markSeen) gone(true);
        }).observe(document.getElementById('fname'), { attributes: true, attributeFilter: ['style'] })); true`);
    await popup.call('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Enter', code: 'Enter',
        windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 });
    await popup.call('Input.dispatchKeyEvent', { type: 'char', key: 'Enter', text: '\r' }).catch(() => {});
    await page.evaluate('Promise.race([window.lastChangeAt, new Promise((r) => setTimeout(r, 8000))])');
    const address = await values(page);
    check(same(address, { fname: 'Anna', lname: 'Example', street: 'Hauptstrasse 5', zip: '3011', city: 'Bern',
        country: 'CH', email: 'anna@example.org', tel: '+41 31 555 12 34', note: '', q: '' }),
    'Enter in the search box fills the address form, and no other form', JSON.stringify(address));
    const events = await page.evaluate('window.seen');
    check(events.fname === 'focus,input,change,blur' && events.country === 'focus,input,change,blur',
        'each field gets focus, input, change and blur like typing', JSON.stringify(events));
    await saveShot(page, 'filled-address-form.png');
    check(await page.evaluate('window.markSeen'), 'the filled fields are marked');
    check(await page.evaluate('Promise.race([window.markGone, new Promise((r) => setTimeout(() => r(false), 5000))])'),
        'the mark goes away again');

    // The label-only form, the form in a frame, the framework's form, the fields of a
    // web component: a click each.
    const cases = [
        { page: '/labels.html', last: 'mail', doc: 'document',
            expected: { first: 'Anna', last: 'Example', town: 'Bern', mail: 'anna@example.org' } },
        { page: '/frame.html', last: 'email', doc: `document.querySelector('iframe').contentDocument`,
            expected: { given: 'Anna', family: 'Example', email: 'anna@example.org' } },
        { page: '/framework.html', last: 'email', doc: 'document',
            expected: { firstName: 'Anna', lastName: 'Example', city: 'Bern', email: 'anna@example.org' } },
        { page: '/components.html', last: 'mail', doc: `document.querySelector('profile-fields').shadowRoot`,
            selector: 'input:not([type=radio])', checked: 'ms',
            expected: { first: 'Anna', last: 'Example', town: 'Bern', mail: 'anna@example.org' } },
    ];
    for (const c of cases) {
        await browser.navigate(page, pages.url('a', c.page));
        popup = await openPopup(page);
        const ms = await fillFromPopup(popup, page, 'Anna Example', c.last);
        check(ms >= 0, `${c.page}: a click fills the form`);
        const got = await values(page, c.selector ?? 'input, select, textarea', c.doc);
        check(same(got, c.expected), `${c.page}: the values are where they belong`, JSON.stringify(got));
        if (c.checked) {
            const checked = await page.evaluate(`${c.doc}.querySelector('[type=radio]:checked')?.value ?? ''`);
            check(checked === c.checked, `${c.page}: the radio button of the answer is checked`, checked);
        }
        if (c.page === '/framework.html') {
            const state = await page.evaluate('JSON.stringify(window.appState)');
            check(same(JSON.parse(state), c.expected), 'the framework saw every value through its input events', state);
        }
    }
    // The identity used last is remembered for the site: the shortcut fills with it.
    await browser.navigate(page, pages.url('a', '/labels.html'));
    await page.evaluate(`document.querySelector('[data-key=first]').focus(); true`);
    await pressShortcut(page);
    const byShortcut = await waitFor('the shortcut to fill', async () =>
        ((await values(page)).mail === 'anna@example.org' ? true : undefined), 8000).catch(() => false);
    check(byShortcut, 'Alt+Shift+Q fills the page with the identity used last on the site');

    // Edit in Quenby: the identity is handed over and the installed program started
    // (here a stand-in that notes its start).
    const started = path.join(home, 'quenby-started');
    fs.writeFileSync(path.join(prefix, 'Quenby'), `#!/bin/sh\ntouch '${started}'\n`, { mode: 0o755 });
    popup = await openPopup(page);
    await searchFor(popup, 'chlo');
    await popup.evaluate(`document.querySelector('#list .edit').click(); true`);
    const shown = await waitFor('Quenby to be started', async () => fs.existsSync(started), 8000).catch(() => false);
    const handedOver = tool('qbreg', ['query', 'HKLM\\SOFTWARE\\Quenby\\AppPath', '/v', 'Identity']);
    check(shown && handedOver.includes('Chloé Travel'), '"Edit in Quenby" hands the identity over and starts Quenby',
        handedOver);
    check(/Quenby shows/.test(await popup.evaluate(`document.getElementById('note').textContent`)),
        'and the popup says so');
    await closePopup(popup);

    // The context menu's fill: the right-clicked form, not the largest one.
    await browser.navigate(page, pages.url('a', '/address.html'));
    const q = await page.evaluate(`(() => { const r = document.querySelector('[name=q]').getBoundingClientRect();
        return [r.x + 5, r.y + 5]; })()`);
    await page.call('Input.dispatchMouseEvent', { type: 'mousePressed', x: q[0], y: q[1], button: 'right', clickCount: 1 });
    await page.call('Input.dispatchMouseEvent', { type: 'mouseReleased', x: q[0], y: q[1], button: 'right', clickCount: 1 });
    await page.call('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Escape', code: 'Escape',
        windowsVirtualKeyCode: 27, nativeVirtualKeyCode: 27 });
    const worker = await serviceWorker();
    const context = await worker.evaluate(`(async () => {
        const [tab] = await chrome.tabs.query({ url: ${JSON.stringify(pages.url('a', '/address.html'))} });
        const form = await collect(tab.id, 0, 'context');
        return form.fields.map((f) => f.name);
    })()`);
    check(same(context, ['q']), 'the context menu works on the right-clicked form', JSON.stringify(context));

    // What leaves the page is descriptions only: values the page holds are not sent.
    await page.evaluate(`document.getElementById('fname').value = 'typed by me';
        document.getElementById('note').value = 'a private note'; document.getElementById('fname').focus(); true`);
    const described = await worker.evaluate(`(async () => {
        const [tab] = await chrome.tabs.query({ url: ${JSON.stringify(pages.url('a', '/address.html'))} });
        return JSON.stringify(await collect(tab.id));
    })()`);
    check(described.includes('"fname"') && !described.includes('typed by me') && !described.includes('private note'),
        'the fields are described without the values the page holds', described.slice(0, 300));
    return page;
}

// Types a login into the login page of site as a person does and submits it with
// Enter or a click; true when the page that follows shows the save bar (waited for
// longer when the bar is expected).
async function submitLogin(page, site, user, password, submit, expectBar = true) {
    await browser.navigate(page, pages.url(site, '/login.html'));
    for (const [id, text] of [['user', user], ['pass', password]]) {
        await page.evaluate(`document.getElementById('${id}').focus(); true`);
        await page.call('Input.insertText', { text });
    }
    if (submit === 'enter') {
        await page.call('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Enter', code: 'Enter',
            windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 });
        await page.call('Input.dispatchKeyEvent', { type: 'char', key: 'Enter', text: '\r' });
    } else {
        await clickAt(page, '#go');
    }
    await waitFor('the page after the login', async () =>
        (await page.evaluate('location.pathname').catch(() => '')) === '/welcome.html');
    return waitFor('the save bar', async () =>
        page.evaluate(`document.querySelector('quenby-save-bar') !== null`).catch(() => false),
    expectBar ? 10000 : 2000).catch(() => false);
}

const { passcardStore } = quenby;
const storedPasscards = quenby.passcards;

async function logins(page) {
    const origin = pages.origin('a');
    check(await submitLogin(page, 'a', 'anna', 'correct horse', 'enter'),
        'after a submit and navigation the page shows the save bar');
    await saveShot(page, 'save-bar.png');
    check(await page.evaluate(`document.querySelector('quenby-save-bar').shadowRoot === null`),
        'the page cannot open the save bar (closed shadow root)');
    // A click made by the page's script does not save.
    await page.evaluate(`document.querySelector('quenby-save-bar').click(); true`);
    await sleep(300);
    check(!fs.existsSync(passcardStore), 'nothing is saved before the person says so');
    await shadowClick(page, 'Save');
    const saved = await waitFor('the passcard', async () => storedPasscards().includes('correct horse'), 8000)
        .catch(() => false);
    check(saved, 'Save stores the login as a passcard', saved ? '' : 'no passcard');
    const dump = storedPasscards();
    check(dump.includes('"127.0.0.1 (anna)"') && dump.includes(origin),
        'the passcard is named HOST (USERNAME) and holds the origin', dump.slice(0, 400));

    // The next visit: the popup lists the login of the site and fills it (plain http
    // asks first).
    await browser.navigate(page, pages.url('a', '/login.html'));
    let popup = await openPopup(page);
    const listed = await waitFor('the site\'s logins', async () =>
        popup.evaluate(`document.querySelectorAll('#login-list li').length > 0 &&
            Array.from(document.querySelectorAll('#login-list li .fill span:last-child')).map((s) => s.textContent)`), 8000)
        .catch(() => false);
    check(same(listed, ['anna']), 'the popup lists the site\'s login', JSON.stringify(listed));
    await popup.evaluate(`document.querySelector('#login-list .fill').click(); true`);
    const warned = await waitFor('the http warning', async () =>
        popup.evaluate(`!document.getElementById('plain-warning').hidden`), 5000).catch(() => false);
    check(warned && (await values(page)).pass === '', 'on plain http the popup asks before filling a password');
    await popup.evaluate(`document.getElementById('plain-fill').click(); true`);
    const filled = await waitFor('the login filled', async () => {
        const v = await values(page);
        return v.pass === 'correct horse' && v.user === 'anna' ? v : undefined;
    }, 8000).catch(() => null);
    check(filled !== null, '"Fill anyway" fills the saved login on its site');
    await clickAt(page, '#go');
    await waitFor('the welcome page', async () => (await page.evaluate('location.pathname').catch(() => '')) === '/welcome.html');
    await sleep(1000);
    check(!(await page.evaluate(`document.querySelector('quenby-save-bar') !== null`)),
        'a login filled from Quenby is not offered for saving again');

    // The shortcut fills no password into a plain-http page: it opens the popup.
    await browser.navigate(page, pages.url('a', '/login.html'));
    const before = new Set((await browser.targets()).map((t) => t.targetId));
    await pressShortcut(page);
    const opened = await waitFor('the popup', async () => (await browser.targets()).find((t) =>
        !before.has(t.targetId) && t.url.includes('/popup.html')), 5000).catch(() => null);
    check(opened !== null && (await values(page)).pass === '', 'on plain http the shortcut opens the popup instead of filling the login');
    if (opened) await closePopup(await browser.attach(opened.targetId));

    // A page of the site without a login form lists no login.
    await browser.navigate(page, pages.url('a', '/address.html'));
    popup = await openPopup(page);
    await waitFor('the popup to settle', async () => (await popup.evaluate('document.body.dataset.settled')) === 'true');
    check(await popup.evaluate(`document.getElementById('logins').hidden`),
        'a page of the site without a login form lists no login');
    await closePopup(popup);

    // Another origin (another port): no login is listed or filled.
    await browser.navigate(page, pages.url('b', '/login.html'));
    popup = await openPopup(page);
    await waitFor('the popup to settle', async () => (await popup.evaluate('document.body.dataset.settled')) === 'true');
    check(await popup.evaluate(`document.getElementById('logins').hidden`),
        'on another origin the popup lists no login');
    const refused = await popup.evaluate(`chrome.runtime.sendMessage({ type: 'fillLogin',
        tabId: Number(${JSON.stringify(await tabIdOf(page))}), passcard: '127.0.0.1 (anna)',
        allowPlain: true })`);
    check(refused?.error === 'not this site' && (await values(page)).pass === '',
        'a passcard asked for on another origin is refused', JSON.stringify(refused));
    await closePopup(popup);

    // "Never for this site" is remembered.
    check(await submitLogin(page, 'b', 'bob', 'hunter2', 'click'), 'a click on the login button offers saving too');
    await shadowClick(page, 'Never for this site');
    await sleep(300);
    check(!(await submitLogin(page, 'b', 'bob', 'hunter3', 'click', false)), '"Never for this site" is remembered');
    check(!storedPasscards().includes('bob'), 'and nothing of it was saved');
}

// A certificate for 127.0.0.1, made for this run.
function makeCertificate() {
    const key = path.join(home, 'tls.key');
    const cert = path.join(home, 'tls.crt');
    const made = spawnSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert,
        '-days', '1', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'], { encoding: 'utf8' });
    if (made.status !== 0) throw new Error(`openssl: ${made.stderr}`);
    return { key: fs.readFileSync(key), cert: fs.readFileSync(cert) };
}

// On https the site's one login is filled by the shortcut straight away.
async function secureLogin(page) {
    check(await submitLogin(page, 's', 'dora', 'secret of dora', 'enter'), 'on https a submitted login is offered too');
    await shadowClick(page, 'Save');
    const saved = await waitFor('the https passcard', async () =>
        quenby.passcards().includes(pages.origin('s')), 8000).catch(() => false);
    check(saved, 'the login is saved with its https origin');
    await browser.navigate(page, pages.url('s', '/login.html'));
    await page.evaluate(`document.getElementById('user').focus(); true`);
    await pressShortcut(page);
    const filled = await waitFor('the login from the shortcut', async () => {
        const v = await values(page);
        return v.user === 'dora' && v.pass === 'secret of dora' ? v : undefined;
    }, 8000).catch(() => null);
    check(filled !== null, 'on the https site Alt+Shift+Q fills its login');
}

async function tabIdOf(page) {
    const worker = await serviceWorker();
    const url = await page.evaluate('location.href');
    return worker.evaluate(`chrome.tabs.query({}).then((tabs) => tabs.find((t) => t.url === ${JSON.stringify(url)}).id)`);
}

let workerSession = null;
async function serviceWorker() {
    if (!workerSession) {
        workerSession = await browser.attachTo('the service worker', (t) =>
            t.type === 'service_worker' && t.url.startsWith(`chrome-extension://${EXTENSION_ID}/`));
    }
    return workerSession;
}

// Alt+Shift+Q, the extension's shortcut, as the keyboard sends it.
async function pressShortcut(page) {
    for (const type of ['rawKeyDown', 'keyUp']) {
        await page.call('Input.dispatchKeyEvent', { type, key: 'Q', code: 'KeyQ', modifiers: 1 | 8,
            windowsVirtualKeyCode: 81, nativeVirtualKeyCode: 81 });
    }
}

// A real mouse click in the middle of the element (selector in the page).
async function clickAt(page, selector) {
    const box = await page.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)})
        .getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
    await mouseClick(page, box[0], box[1]);
}

async function mouseClick(page, x, y) {
    for (const type of ['mousePressed', 'mouseReleased']) {
        await page.call('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
    }
}

// Presses a button of the save bar as a person does: the page cannot reach into the
// closed shadow root, so the button is found through the protocol's DOM (which sees
// closed roots) and clicked at its place.
async function shadowClick(page, label) {
    const { root } = await page.call('DOM.getDocument', { depth: -1, pierce: true });
    let found = null;
    const walk = (node) => {
        if (found) return;
        if (node.nodeName === 'BUTTON' && (node.children ?? []).some((c) => c.nodeValue === label)) found = node;
        for (const child of [...(node.children ?? []), ...(node.shadowRoots ?? [])]) walk(child);
    };
    walk(root);
    if (!found) throw new Error(`no button ${label} in the save bar`);
    const { model } = await page.call('DOM.getBoxModel', { nodeId: found.nodeId });
    const q = model.content;
    await mouseClick(page, (q[0] + q[4]) / 2, (q[1] + q[5]) / 2);
}

// The text of the save bar, read through the protocol's DOM (the page cannot).
async function shadowText(page) {
    const { root } = await page.call('DOM.getDocument', { depth: -1, pierce: true });
    const texts = [];
    const walk = (node, inBar) => {
        if (node.nodeName === 'STYLE') return;
        const here = inBar || node.nodeName === 'QUENBY-SAVE-BAR';
        if (here && node.nodeType === 3) texts.push(node.nodeValue);
        for (const child of [...(node.children ?? []), ...(node.shadowRoots ?? [])]) walk(child, here);
    };
    walk(root, false);
    return texts.join(' ');
}

async function lockedFlow(page) {
    tool('filler-e2e-password', ['Secret one', 'prompt']);
    await browser.call('Target.activateTarget', { targetId: page.targetId });
    // A login submitted while Quenby is locked waits for the password.
    check(await submitLogin(page, 'a', 'carl', 'pass of carl', 'click'), 'while locked a login is offered for saving');
    await shadowClick(page, 'Save');
    const told = await waitFor('the locked answer', async () => /locked/.test(await shadowText(page)), 8000)
        .catch(() => false);
    check(told, 'the save bar says Quenby is locked and where to unlock it', await shadowText(page));
    let popup = await openPopup(page);
    check((await popupState(popup)) === 'locked', 'with a master password the popup asks for it first');
    const typePassword = (text) => enterPassword(popup, text);
    await typePassword('wrong one');
    const wrong = await waitFor('the wrong password answer', async () =>
        popup.evaluate(`!document.getElementById('unlock-error').hidden &&
            document.getElementById('unlock-error').textContent`), 8000).catch(() => '');
    check(wrong === 'Invalid Password!', 'a wrong password is refused with "Invalid Password!"', wrong);
    const selection = await popup.evaluate(`(() => { const p = document.getElementById('password');
        return [document.activeElement === p, p.selectionStart, p.selectionEnd, p.value.length]; })()`);
    check(selection[0] && selection[1] === 0 && selection[2] === selection[3] && selection[3] > 0,
        'the password field stays focused with its text selected', JSON.stringify(selection));
    await saveShot(popup, 'popup-locked.png');
    await typePassword('secret ONE');  // compared ignoring case, as the program does
    const ready = await waitFor('the list after unlocking', async () =>
        (await popupState(popup)) === 'ready', 8000).catch(() => false);
    check(ready, 'the right password (any case) unlocks and the identities are listed');
    check(/carl/.test(await popup.evaluate(`!document.getElementById('save').hidden &&
        document.getElementById('save-text').textContent`)), 'the popup offers the waiting login');
    await popup.evaluate(`document.getElementById('save-yes').click(); true`);
    const saved = await waitFor('the passcard of carl', async () => storedPasscards().includes('"127.0.0.1 (carl)"'), 8000)
        .catch(() => false);
    check(saved, 'after unlocking the login is saved from the popup');
    await closePopup(popup);
    await browser.navigate(page, pages.url('a', '/address.html'));
    popup = await openPopup(page);
    const ms = await fillFromPopup(popup, page, 'Anna Example', 'tel');
    check(ms >= 0 && (await values(page)).fname === 'Anna', 'after unlocking a click fills the page');

    // Locked again, wrong password after wrong password: the host makes the popup wait.
    await (await serviceWorker()).evaluate(`host.request('lock')`);
    await waitFor('the popup to close after filling', async () =>
        !(await browser.targets()).some((t) => t.targetId === popup.targetId), 5000);
    popup = await openPopup(page);
    let answer = '';
    for (let attempt = 0; attempt < 6 && !/Try again in/.test(answer); attempt++) {
        await popup.evaluate(`document.getElementById('unlock-error').textContent = ''; true`);
        await enterPassword(popup, `wrong ${attempt}`);
        answer = await waitFor('the answer', async () =>
            popup.evaluate(`document.getElementById('unlock-error').textContent`), 8000);
    }
    const disabled = await popup.evaluate(`document.getElementById('unlock-button').disabled`);
    check(/^Too many wrong passwords\. Try again in \d+ seconds\.$/.test(answer) && disabled,
        'after five wrong passwords the popup says how long to wait and holds its button', answer);
    await closePopup(popup);
}

// Types a password into the popup's prompt (its text selected first) and presses Enter.
async function enterPassword(popup, text) {
    await popup.evaluate(`document.getElementById('password').focus(); document.getElementById('password').select(); true`);
    await popup.call('Input.insertText', { text });
    await popup.call('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Enter', code: 'Enter',
        windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 });
    await popup.call('Input.dispatchKeyEvent', { type: 'char', key: 'Enter', text: '\r' });
}

// The quenby-fill that this test's browser started (its environment names the
// test's own registry hive), or 0.
function runningHost() {
    for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
        try {
            const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
            const environment = fs.readFileSync(`/proc/${pid}/environ`, 'utf8');
            if (command === path.join(bin, 'quenby-fill') && environment.includes(`QUENBY_REGISTRY=${quenby.env.QUENBY_REGISTRY}\0`)) {
                return Number(pid);
            }
        } catch {
            // gone meanwhile, or not ours to read
        }
    }
    return 0;
}

// The host ends unexpectedly: the next popup starts a new one and works with it.
async function hostCrash() {
    const pid = runningHost();
    check(pid > 0, 'the browser runs quenby-fill');
    if (pid > 0) process.kill(pid, 'SIGKILL');
    await waitFor('the host to be gone', async () => runningHost() !== pid, 5000);
    const page = await browser.newPage(pages.url('a', '/labels.html'));
    const popup = await openPopup(page);
    const state = await popupState(popup);
    check(state === 'locked' && runningHost() > 0,
        'after the host was killed the next popup starts a new one, which asks for the master password again', state);
    await closePopup(popup);
    await browser.call('Target.closeTarget', { targetId: page.targetId });
}

async function hostMissing() {
    registerHost(path.join(home, 'no-such-host'));
    // A new browser reads the manifest afresh.
    await browser.close();
    browser = await launchChromium({ binary: chromium, profile, extension: path.join(bin, 'extension'), env: quenby.env });
    const page = await browser.newPage(pages.url('a', '/address.html'));
    const popup = await openPopup(page);
    check((await popupState(popup)) === 'unreachable', 'without the host the popup says Quenby cannot be reached',
        await popupState(popup));
    const text = await popup.evaluate(`document.getElementById('message').textContent`);
    check(/quenby-install/.test(text) && /restart the browser/.test(text), 'and what to do', text);
    await saveShot(popup, 'popup-unreachable.png');
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

// The popup's list shown (milliseconds from the popup's start to its list) and the
// click on an identity to the last value in the page, with count identities: the
// first popup after the store changed (the host reads it anew), and the median of
// the popups after it. Printed, never asserted: the machine is shared.
async function measure(count) {
    quenby.buildIdentities(count);
    const page = await browser.newPage(pages.url('a', '/labels.html'));
    const shown = [];
    const fills = [];
    for (let round = 0; round < 9; round++) {
        await browser.navigate(page, pages.url('a', '/labels.html'));
        const popup = await openPopup(page);
        shown.push(Number(await popup.evaluate('document.body.dataset.shownAt')));
        if (round === 0) {
            check((await popupState(popup)) === 'ready', `the popup lists ${count} identities`);
            const rows = await waitFor('the whole first part of the list', async () => {
                const n = await popup.evaluate(`document.querySelectorAll('#list li').length`);
                return n === Math.min(count, 200) ? n : undefined;
            }, 3000).catch(() => popup.evaluate(`document.querySelectorAll('#list li').length`));
            const more = await popup.evaluate(`document.getElementById('more').hidden ||
                document.getElementById('more').textContent`);
            const expected = count > 200 ? [200, `${(count - 200).toLocaleString('en')} more`] : [count, true];
            check(rows === expected[0] && (more === true || more.startsWith(expected[1])),
                'a long list shows its first rows and how many more', `${rows} ${more}`);
        }
        fills.push(await fillFromPopup(popup, page, 'Anna Example', 'mail'));
        await waitFor('the popup to close after filling', async () =>
            !(await browser.targets()).some((t) => t.targetId === popup.targetId), 5000);
    }
    check(fills.every((ms) => ms >= 0), `each click fills the page at ${count} identities`);
    await browser.call('Target.closeTarget', { targetId: page.targetId });
    timings[count] = { firstShown: shown[0], shown: median(shown.slice(1)), fill: median(fills.slice(1)) };
}

async function main() {
    pages = await servePages(makeCertificate());
    quenby.buildIdentities(10);
    registerHost(path.join(bin, 'quenby-fill'));
    browser = await launchChromium({ binary: chromium, profile, extension: path.join(bin, 'extension'), env: quenby.env });
    await serviceWorker();
    const page = await identityForms();
    await logins(page);
    await secureLogin(page);
    await measure(10);
    await measure(10000);
    await lockedFlow(page);
    await hostCrash();
    await hostMissing();
    for (const count of [10, 10000]) {
        const t = timings[count];
        console.log(`timing at ${count.toLocaleString('en')} identities: popup list shown ${t.shown} ms ` +
            `(${t.firstShown} ms right after the store changed), click to the last value ${t.fill} ms`);
    }
}

try {
    await main();
} catch (error) {
    check(false, error.stack);
    if (browser) console.log(browser.stderr().split('\n').filter((l) => !/dbus|zygote/i.test(l)).slice(-20).join('\n'));
} finally {
    if (browser) await browser.close();
    pages?.close();
    quenby.remove();
}
checks.finish();
