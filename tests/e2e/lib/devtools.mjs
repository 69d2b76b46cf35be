// The one way the end-to-end tests and benchmarks reach a running Quenby over the
// DevTools protocol. Every script goes through here, so how the program opens its
// DevTools endpoint is decided in one place.
//
// The program serves DevTools to its user only: QUENBY_DEVTOOLS_SOCKET names a Unix
// socket in a folder of ours that nobody else may open (made here with mode 0700), and
// the program relays it to a DevTools port in a network of its own that no other
// process can reach. HTTP and WebSocket go over that socket; the WebSocket addresses
// the program lists are rewritten to it.
//
//   const devtools = await prepareDevTools();       // before the program starts
//   spawn(program, [], { env: { ...env, ...devtools.env } });
//   const target = await devtools.target((t) => t.url.endsWith('/frameset.htm'));
//   const session = await openSession(target);
//   await session.evaluate('document.title');
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import WebSocket from 'ws';

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export async function waitFor(what, probe, timeoutMs = 30000) {
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
        const value = await probe();
        if (value) return value;
        await sleep(100);
    }
    throw new Error(`timed out waiting for ${what}`);
}

// The body of GET urlPath over the Unix socket, parsed as JSON.
function getJson(socketPath, urlPath) {
    return new Promise((resolve, reject) => {
        const request = http.get({ socketPath, path: urlPath, headers: { Host: '127.0.0.1' } }, (reply) => {
            let body = '';
            reply.setEncoding('utf8');
            reply.on('data', (chunk) => (body += chunk));
            reply.on('end', () => {
                try {
                    resolve(JSON.parse(body));
                } catch (error) {
                    reject(error);
                }
            });
        });
        request.on('error', reject);
        request.setTimeout(5000, () => request.destroy(new Error('DevTools did not answer')));
    });
}

// ws://127.0.0.1:<port>/devtools/page/<id> -> the same path over the Unix socket.
function overSocket(socketPath, address) {
    return address ? `ws+unix:${socketPath}:${new URL(address).pathname}` : address;
}

// What the program's environment needs for DevTools, and a finder for its page targets.
export async function prepareDevTools() {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quenby-devtools-'));
    fs.chmodSync(folder, 0o700);
    const socketPath = path.join(folder, 'devtools');
    process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));
    return {
        env: { QUENBY_DEVTOOLS_SOCKET: socketPath },
        async list() {
            const targets = await getJson(socketPath, '/json/list');
            return targets.map((t) => ({ ...t, webSocketDebuggerUrl: overSocket(socketPath, t.webSocketDebuggerUrl) }));
        },
        async target(predicate, timeoutMs = 30000) {
            return waitFor('a DevTools target', async () => {
                try {
                    return (await this.list()).find(predicate);
                } catch {
                    return undefined;
                }
            }, timeoutMs);
        },
    };
}

// A protocol session on one target: call(method, params) answers the whole reply;
// evaluate(expression) the value; evaluateIn(frameName, expression) the value in the
// child frame of that name, in a world of the test's own (undefined while there is no
// such frame); events holds every event; on(listener) sees each.
export async function openSession(target) {
    const socket = new WebSocket(target.webSocketDebuggerUrl, { maxPayload: 256 * 1024 * 1024 });
    await new Promise((resolve, reject) => {
        socket.once('open', resolve);
        socket.once('error', reject);
    });
    let nextId = 1;
    const waiting = new Map();
    const events = [];
    const listeners = [];
    socket.on('message', (data) => {
        const message = JSON.parse(data.toString());
        if (message.id && waiting.has(message.id)) {
            waiting.get(message.id)(message);
            waiting.delete(message.id);
        } else if (message.method) {
            events.push(message);
            for (const listener of listeners) listener(message);
        }
    });
    const call = (method, params = {}) =>
        new Promise((resolve) => {
            const id = nextId++;
            waiting.set(id, resolve);
            socket.send(JSON.stringify({ id, method, params }));
        });
    return {
        call,
        events,
        on: (listener) => listeners.push(listener),
        async evaluate(expression) {
            const reply = await call('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
            return reply.result?.result?.value;
        },
        async evaluateIn(frameName, expression) {
            const tree = (await call('Page.getFrameTree')).result?.frameTree;
            const child = (tree?.childFrames ?? []).find((c) => c.frame.name === frameName);
            if (!child) return undefined;
            const world = await call('Page.createIsolatedWorld', { frameId: child.frame.id, worldName: 'e2e' });
            const contextId = world.result?.executionContextId;
            if (contextId === undefined) return undefined;
            const reply = await call('Runtime.evaluate', { expression, contextId, returnByValue: true, awaitPromise: true });
            return reply.result?.result?.value;
        },
        close: () => socket.terminate(),
    };
}
