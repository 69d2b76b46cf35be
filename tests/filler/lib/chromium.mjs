// A headless Chromium with an unpacked extension, driven over the DevTools protocol
// through --remote-debugging-pipe (the Extensions domain, triggerAction among it, is
// offered only there). One connection to the browser; every target is reached as a
// flat session on it.
//
//   const browser = await launchChromium({ binary, profile, extension, env });
//   const page = await browser.newPage('http://127.0.0.1:.../form.html');
//   await page.evaluate('document.title');
//   await browser.close();
import { spawn } from 'node:child_process';
import { sleep, waitFor } from '../../e2e/lib/devtools.mjs';

export { sleep, waitFor };

export async function launchChromium({ binary, profile, extension, env, windowSize = '1000,760' }) {
    const args = [
        '--headless=new',
        '--no-sandbox',
        `--user-data-dir=${profile}`,
        `--load-extension=${extension}`,
        `--disable-extensions-except=${extension}`,
        '--enable-unsafe-extension-debugging',
        '--remote-debugging-pipe',
        '--no-first-run',
        '--no-default-browser-check',
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--password-store=basic',
        // The test's https server has a certificate made for the run.
        '--ignore-certificate-errors',
        `--window-size=${windowSize}`,
        'about:blank',
    ];
    const child = spawn(binary, args, { env, stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => {
        stderr = (stderr + chunk.toString()).slice(-20000);
    });
    const toBrowser = child.stdio[3];
    const fromBrowser = child.stdio[4];

    let nextId = 1;
    const waiting = new Map();
    const listeners = new Set();
    let pending = Buffer.alloc(0);
    fromBrowser.on('data', (chunk) => {
        pending = Buffer.concat([pending, chunk]);
        for (let end = pending.indexOf(0); end >= 0; end = pending.indexOf(0)) {
            const message = JSON.parse(pending.subarray(0, end).toString());
            pending = pending.subarray(end + 1);
            if (message.id && waiting.has(message.id)) {
                waiting.get(message.id)(message);
                waiting.delete(message.id);
            } else if (message.method) {
                for (const listener of listeners) listener(message);
            }
        }
    });
    const exited = new Promise((resolve) => child.on('exit', resolve));

    // The whole reply ({result} or {error}) of one command.
    const send = (method, params = {}, sessionId = undefined) =>
        new Promise((resolve) => {
            const id = nextId++;
            waiting.set(id, resolve);
            toBrowser.write(JSON.stringify({ id, method, params, sessionId }) + '\0');
        });
    // The result of one command; a protocol error throws.
    const call = async (method, params = {}, sessionId = undefined) => {
        const reply = await send(method, params, sessionId);
        if (reply.error) throw new Error(`${method}: ${reply.error.message}`);
        return reply.result;
    };

    function session(sessionId, targetId) {
        return {
            sessionId,
            targetId,
            call: (method, params) => call(method, params, sessionId),
            // The value of an expression (awaited when it is a promise); a thrown
            // exception throws here.
            async evaluate(expression) {
                const result = await call('Runtime.evaluate',
                    { expression, returnByValue: true, awaitPromise: true }, sessionId);
                if (result.exceptionDetails) {
                    throw new Error(`evaluate: ${result.exceptionDetails.exception?.description ??
                        result.exceptionDetails.text}`);
                }
                return result.result.value;
            },
            async screenshot() {
                const shot = await call('Page.captureScreenshot', { format: 'png' }, sessionId);
                return Buffer.from(shot.data, 'base64');
            },
            detach: () => send('Target.detachFromTarget', { sessionId }),
        };
    }

    const browser = {
        child,
        call,
        stderr: () => stderr,
        on(listener) {
            listeners.add(listener);
            return () => listeners.delete(listener);
        },
        async targets() {
            return (await call('Target.getTargets')).targetInfos;
        },
        async attach(targetId) {
            const { sessionId } = await call('Target.attachToTarget', { targetId, flatten: true });
            return session(sessionId, targetId);
        },
        // The tab target that holds page (Extensions.triggerAction wants that one). The
        // protocol links the two by nothing but what they show, so the page has to be
        // the only tab at its address.
        async tabOf(page) {
            const url = await page.evaluate('location.href');
            const all = (await call('Target.getTargets', { filter: [{}] })).targetInfos;
            const tabs = all.filter((t) => t.type === 'tab' && t.url === url);
            if (tabs.length !== 1) throw new Error(`${tabs.length} tabs show ${url}`);
            return tabs[0].targetId;
        },
        // The first target that predicate accepts, attached.
        async attachTo(what, predicate, timeoutMs = 15000) {
            const target = await waitFor(what, async () => (await browser.targets()).find(predicate), timeoutMs);
            return browser.attach(target.targetId);
        },
        // A tab at url, attached, once it has loaded.
        async newPage(url) {
            const { targetId } = await call('Target.createTarget', { url: 'about:blank' });
            const page = await browser.attach(targetId);
            await page.call('Page.enable');
            await page.call('Runtime.enable');
            await browser.navigate(page, url);
            return page;
        },
        async navigate(page, url) {
            await page.call('Page.navigate', { url });
            await waitFor(`${url} to load`, async () =>
                (await page.evaluate(`location.href === ${JSON.stringify(url)} && document.readyState === 'complete'`)
                    .catch(() => false)) === true);
        },
        async close() {
            await Promise.race([send('Browser.close'), sleep(3000)]);
            if (child.exitCode === null && child.signalCode === null) {
                await Promise.race([exited, sleep(3000)]);
            }
            if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
        },
    };
    // The browser is up once it answers.
    await waitFor('Chromium to answer', async () => {
        if (child.exitCode !== null) throw new Error(`Chromium ended: ${stderr.slice(-2000)}`);
        const reply = await Promise.race([send('Browser.getVersion'), sleep(1000).then(() => null)]);
        return reply?.result;
    }, 30000);
    return browser;
}
