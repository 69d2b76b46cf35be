// The form filler's browser extension in a headless Firefox (ESR):
//   node firefox.mjs BUILD_BIN SCREENSHOT_DIR
//
// The same installation as the Chromium test, the host manifest where Firefox looks
// for it ($HOME/.mozilla/native-messaging-hosts), the built extension installed as a
// temporary add-on over WebDriver BiDi. Firefox offers no protocol command to open
// a toolbar popup, so the popup page is opened as a tab of its own for the form's
// tab (popup.html?tab=ID), as the popup does when it is opened that way.
import fs from 'node:fs';
import path from 'node:path';
import { createChecks } from '../e2e/lib/checks.mjs';
import { launchFirefox } from './lib/firefox.mjs';
import { createInstallation, writeHostManifest } from './lib/installation.mjs';
import { servePages } from './lib/pages.mjs';
import { sleep, waitFor } from '../e2e/lib/devtools.mjs';

const [binArgument, screenshots] = process.argv.slice(2);
if (!binArgument || !screenshots) {
    console.error('usage: firefox.mjs BUILD_BIN SCREENSHOT_DIR');
    process.exit(2);
}
const bin = path.resolve(binArgument);
const ADDON_ID = 'form-filler@quenby';
const ADDON_UUID = '3d7e5c1a-5b0e-4c59-9d7a-2f1d6a0e9b11';
const checks = createChecks();
const { check } = checks;

const quenby = createInstallation(bin);
let firefox = null;
let pages = null;

async function values(tab) {
    return firefox.evaluate(tab, `Object.fromEntries(Array.from(document.querySelectorAll('input, select, textarea'))
        .map((el) => [el.id || el.name || el.dataset.key, el.value]))`);
}

// The popup for the tab showing url, opened as a page of its own.
async function openPopup(url) {
    const popup = await firefox.newTab(`moz-extension://${ADDON_UUID}/popup.html`);
    const tabId = await firefox.evaluate(popup, `browser.tabs.query({}).then((tabs) =>
        tabs.find((t) => t.url === ${JSON.stringify(url)}).id)`);
    await firefox.navigate(popup, `moz-extension://${ADDON_UUID}/popup.html?tab=${tabId}`);
    await waitFor('the popup to settle', async () =>
        (await firefox.evaluate(popup, `document.body.dataset.state`).catch(() => 'loading')) !== 'loading');
    return popup;
}

async function fillWith(url, name) {
    const popup = await openPopup(url);
    const state = await firefox.evaluate(popup, 'document.body.dataset.state');
    await firefox.evaluate(popup, `Array.from(document.querySelectorAll('#list .fill'))
        .find((b) => b.lastChild.textContent === ${JSON.stringify(name)}).click()`);
    await waitFor('the fill', async () =>
        (await firefox.evaluate(popup, 'document.body.dataset.filled').catch(() => name)) === name, 8000)
        .catch(() => {});
    await firefox.call('browsingContext.close', { context: popup }).catch(() => {});
    return state;
}

async function main() {
    pages = await servePages();
    quenby.buildIdentities(10);
    writeHostManifest(path.join(quenby.home, '.mozilla', 'native-messaging-hosts'), path.join(bin, 'quenby-fill'),
        { allowed_extensions: [ADDON_ID] });
    firefox = await launchFirefox({ binary: process.env.QUENBY_FIREFOX || 'firefox-esr',
        profile: path.join(quenby.home, 'firefox'), env: quenby.env, addonId: ADDON_ID, addonUuid: ADDON_UUID });
    check((await firefox.installAddon(path.join(bin, 'extension'))) === ADDON_ID,
        'Firefox installs the extension with its add-on id');

    // Identities: the popup lists them, a click fills the form as typed.
    const address = pages.url('a', '/address.html');
    const tab = await firefox.newTab(address);
    check((await fillWith(address, 'Anna Example')) === 'ready', 'the popup reaches quenby-fill and lists the identities');
    const got = await values(tab);
    check(got.fname === 'Anna' && got.city === 'Bern' && got.country === 'CH' && got.tel === '+41 31 555 12 34',
        'a click fills the address form', JSON.stringify(got));
    const events = await firefox.evaluate(tab, 'window.seen.fname');
    check(events === 'focus,input,change,blur', 'each field gets focus, input, change and blur', events);
    fs.mkdirSync(screenshots, { recursive: true });
    fs.writeFileSync(path.join(screenshots, 'firefox-filled-address-form.png'), await firefox.screenshot(tab));

    const framework = pages.url('a', '/framework.html');
    await firefox.navigate(tab, framework);
    await fillWith(framework, 'Anna Example');
    const state = await firefox.evaluate(tab, 'window.appState');
    check(state.firstName === 'Anna' && state.email === 'anna@example.org',
        'the framework form saw the values through its input events', JSON.stringify(state));

    // A typed login, submitted: the save bar, answered from the keyboard (Tab to its
    // buttons: close, "Never for this site", Save), stores the passcard.
    await firefox.call('browsingContext.activate', { context: tab });
    await firefox.navigate(tab, pages.url('a', '/login.html'));
    await firefox.evaluate(tab, `document.getElementById('user').focus()`);
    await firefox.type(tab, 'anna');
    await firefox.evaluate(tab, `document.getElementById('pass').focus()`);
    await firefox.type(tab, 'correct horse\uE007');
    const bar = await waitFor('the save bar', async () => firefox.evaluate(tab,
        `location.pathname === '/welcome.html' && document.querySelector('quenby-save-bar') !== null`)
        .catch(() => false), 8000).catch(() => false);
    check(bar, 'a submitted login is offered for saving in the page');
    for (const key of ['\uE004', '\uE004', '\uE004', '\uE007']) {
        await firefox.type(tab, key);
        await sleep(200);  // each key handled before the next, as a person types
    }
    const saved = await waitFor('the passcard', async () => quenby.passcards().includes('"127.0.0.1 (anna)"'), 8000)
        .catch(() => false);
    check(saved, 'Save stores the login as a passcard through quenby-fill', quenby.passcards());
    await sleep(100);
}

try {
    await main();
} catch (error) {
    check(false, error.stack);
    if (firefox) console.log(firefox.stderr().split('\n').slice(-20).join('\n'));
} finally {
    if (firefox) await firefox.close();
    pages?.close();
    quenby.remove();
}
checks.finish();
