// A headless Firefox driven over WebDriver BiDi, with a temporary add-on installed
// from a folder (webExtension.install). The add-on gets a fixed internal UUID, so its
// pages have known addresses (moz-extension://UUID/...).
//
//   const firefox = await launchFirefox({ binary, profile, env, addonId, addonUuid });
//   await firefox.installAddon(folder);
//   const tab = await firefox.newTab(url);
//   await firefox.evaluate(tab, 'document.title');
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { sleep, waitFor } from '../../e2e/lib/devtools.mjs';

// The npm package ws as tests/e2e installs it.
const WebSocket = createRequire(new URL('../../e2e/package.json', import.meta.url))('ws');

export async function launchFirefox({ binary, profile, env, addonId, addonUuid }) {
    fs.mkdirSync(profile, { recursive: true });
    const prefs = {
        'extensions.webextensions.uuids': JSON.stringify({ [addonId]: addonUuid }),
        // The add-on's host permissions are granted when it is installed.
        'extensions.originControls.grantByDefault': true,
        'browser.shell.checkDefaultBrowser': false,
        'browser.aboutwelcome.enabled': false,
        'datareporting.policy.dataSubmissionEnabled': false,
        'toolkit.telemetry.reportingpolicy.firstRun': false,
        'app.update.disabledForTesting': true,
        'signon.rememberSignons': false,
    };
    fs.writeFileSync(path.join(profile, 'user.js'), Object.entries(prefs)
        .map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});\n`).join(''));
    // Port 0: Firefox picks a free one and names it on standard error. System access
    // lets the protocol open the add-on's own pages (moz-extension://) in a tab.
    const child = spawn(binary, ['--headless', '--no-remote', '--profile', profile,
        '--remote-debugging-port=0', '-remote-allow-system-access', 'about:blank'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => {
        stderr = (stderr + chunk.toString()).slice(-20000);
    });
    const address = await waitFor('Firefox to listen for WebDriver BiDi', async () => {
        if (child.exitCode !== null) throw new Error(`Firefox ended: ${stderr.slice(-2000)}`);
        return /WebDriver BiDi listening on (ws:\/\/[0-9.:]+)/.exec(stderr)?.[1];
    }, 60000);

    const socket = new WebSocket(`${address}/session`, { maxPayload: 64 * 1024 * 1024 });
    await new Promise((resolve, reject) => {
        socket.once('open', resolve);
        socket.once('error', reject);
    });
    let nextId = 1;
    const waiting = new Map();
    socket.on('message', (data) => {
        const message = JSON.parse(data.toString());
        if (message.id && waiting.has(message.id)) {
            waiting.get(message.id)(message);
            waiting.delete(message.id);
        }
    });
    // The result of one command; an error answer throws.
    const call = (method, params = {}) =>
        new Promise((resolve, reject) => {
            const id = nextId++;
            waiting.set(id, (message) => (message.type === 'error'
                ? reject(new Error(`${method}: ${message.error}: ${message.message}`))
                : resolve(message.result)));
            socket.send(JSON.stringify({ id, method, params }));
        });
    await call('session.new', { capabilities: {} });

    const firefox = {
        call,
        stderr: () => stderr,
        async installAddon(folder) {
            return (await call('webExtension.install', { extensionData: { type: 'path', path: folder } })).extension;
        },
        // The value of an expression in a tab (awaited when a promise), passed as JSON.
        async evaluate(context, expression) {
            const reply = await call('script.evaluate', {
                expression: `(async () => JSON.stringify(await (${expression})))()`,
                target: { context },
                awaitPromise: true,
            });
            if (reply.type === 'exception') throw new Error(`evaluate: ${reply.exceptionDetails.text}`);
            return reply.result.value === undefined ? undefined : JSON.parse(reply.result.value);
        },
        async newTab(url) {
            const { context } = await call('browsingContext.create', { type: 'tab' });
            await firefox.navigate(context, url);
            return context;
        },
        async navigate(context, url) {
            await call('browsingContext.navigate', { context, url, wait: 'complete' });
        },
        async screenshot(context) {
            const { data } = await call('browsingContext.captureScreenshot', { context });
            return Buffer.from(data, 'base64');
        },
        // Types text into the focused element and presses keys, as a keyboard does.
        async type(context, text) {
            const actions = [];
            for (const key of text) actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key });
            await call('input.performActions', { context, actions: [{ type: 'key', id: 'keyboard', actions }] });
        },
        async close() {
            await Promise.race([call('browser.close').catch(() => {}), sleep(3000)]);
            socket.terminate();
            if (child.exitCode === null) {
                await Promise.race([new Promise((resolve) => child.once('exit', resolve)), sleep(5000)]);
            }
            if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
        },
    };
    return firefox;
}
