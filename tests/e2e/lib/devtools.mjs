// The one way the end-to-end tests and benchmarks reach a running Quenby over the
// DevTools protocol. Every script goes through here, so how the program opens its
// DevTools endpoint is decided in one place.
//
//   const devtools = await prepareDevTools();       // before the program starts
//   spawn(program, [], { env: { ...env, ...devtools.env } });
//   const target = await devtools.target((t) => t.url.endsWith('/frameset.htm'));
//   const session = await openSession(target);
//   await session.evaluate('document.title');
import net from 'node:net';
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

function freePort() {
    return new Promise((resolve) => {
        const server = net.createServer();
        server.listen(0, '127.0.0.1', () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

// What the program's environment needs for DevTools, and a finder for its page targets.
export async function prepareDevTools() {
    const port = await freePort();
    return {
        env: { QUENBY_DEVTOOLS_PORT: String(port) },
        async list() {
            return (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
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
// evaluate(expression) the value; events holds every event; on(listener) sees each.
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
        close: () => socket.terminate(),
    };
}
