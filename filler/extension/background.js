// The service worker: the one place that talks to Quenby's native host (quenby-fill).
//
// The popup and the content scripts never reach the host themselves; they send this
// worker messages ({type: ...}) and it answers each with a plain object. Values of an
// identity or passcard go from the host to the content script of the tab that asked
// and nowhere else; the origin a passcard is asked for is always taken from the tab or
// frame the browser reports, never from what a page says about itself.
'use strict';

const api = globalThis.browser ?? globalThis.chrome;

const HOST_NAME = 'quenby.fill';
const REQUEST_TIMEOUT_MS = 30000;
// A login typed and submitted is offered for saving for this long, so the offer
// survives the page navigating right after the submit.
const PENDING_LOGIN_MS = 2 * 60 * 1000;

// ---- the host ----

// One native port for the worker's lifetime, opened on the first request and again
// after the host went away. Requests carry ids; replies are matched by them.
class NativeHost {
    constructor(name) {
        this.name = name;
        this.port = null;
        this.nextId = 1;
        this.waiting = new Map();
    }

    connect() {
        const port = api.runtime.connectNative(this.name);
        port.onMessage.addListener((message) => this.onMessage(message));
        port.onDisconnect.addListener(() => {
            const reason = api.runtime.lastError?.message ?? port.error?.message ?? 'the host ended';
            if (this.port === port) this.port = null;
            for (const { reject, timer } of this.waiting.values()) {
                clearTimeout(timer);
                reject(new HostUnreachable(reason));
            }
            this.waiting.clear();
        });
        this.port = port;
    }

    onMessage(message) {
        const pending = this.waiting.get(message?.id);
        if (!pending) return;
        this.waiting.delete(message.id);
        clearTimeout(pending.timer);
        if ('error' in message) pending.reject(new HostError(message.error, message));
        else pending.resolve(message.result);
    }

    // The result of one request; throws HostError (an answer with "error") or
    // HostUnreachable (no host, or it ended or fell silent).
    request(name, args = {}) {
        return new Promise((resolve, reject) => {
            const id = this.nextId++;
            const timer = setTimeout(() => {
                this.waiting.delete(id);
                reject(new HostUnreachable('Quenby did not answer in time'));
            }, REQUEST_TIMEOUT_MS);
            this.waiting.set(id, { resolve, reject, timer });
            // A port the browser closed without telling (the worker slept, the host
            // went away) throws on use: one new port is tried before giving up.
            for (let attempt = 0; attempt < 2; attempt++) {
                try {
                    if (!this.port) this.connect();
                    this.port.postMessage({ id, request: name, ...args });
                    return;
                } catch (error) {
                    this.port = null;
                    if (attempt === 1) {
                        this.waiting.delete(id);
                        clearTimeout(timer);
                        reject(new HostUnreachable(error.message));
                    }
                }
            }
        });
    }
}

class HostError extends Error {
    constructor(text, reply) {
        super(text);
        this.reply = reply;
    }
}

class HostUnreachable extends Error {}

// What the extension itself declines to do; its message is the popup's error text.
class Refusal extends Error {}

const host = new NativeHost(HOST_NAME);

// A failure as the popup shows it: {error, detail?, retryAfter?}.
function failure(error) {
    if (error instanceof HostUnreachable) return { error: 'unreachable', detail: error.message };
    if (error instanceof HostError) {
        const out = { error: error.message };
        if (typeof error.reply?.retryAfter === 'number') out.retryAfter = error.reply.retryAfter;
        return out;
    }
    if (error instanceof Refusal) return { error: error.message };
    return { error: 'page', detail: error.message };
}

// ---- the page ----

// The origin of a page address, or "" for one that is not http(s).
function originOf(url) {
    try {
        const u = new URL(url);
        return u.protocol === 'https:' || u.protocol === 'http:' ? u.origin : '';
    } catch {
        return '';
    }
}

async function tabById(tabId) {
    return api.tabs.get(tabId);
}

// Asks the content script of one frame; it is injected first into a page opened
// before the extension was loaded.
async function askPage(tabId, message, frameId = 0) {
    try {
        return await api.tabs.sendMessage(tabId, message, { frameId });
    } catch (first) {
        if (!api.scripting) throw first;
        await api.scripting.executeScript({ target: { tabId, frameIds: [frameId] }, files: ['content.js'] });
        return api.tabs.sendMessage(tabId, message, { frameId });
    }
}

// The fields of the form to fill: {origin, fields, hasPassword, secure}. The origin
// is the tab's for the top frame, else the frame's own as its script reports it.
async function collect(tabId, frameId = 0, anchor = '') {
    const tab = await tabById(tabId);
    const form = await askPage(tabId, { type: 'collect', anchor }, frameId);
    if (!form) throw new Error('no answer from the page');
    const origin = frameId === 0 ? originOf(tab.url) : originOf(form.url);
    if (!origin) throw new Error('not a web page');
    return { ...form, origin, secure: origin.startsWith('https:') };
}

async function apply(tabId, frameId, fills) {
    const reply = await askPage(tabId, { type: 'apply', fills }, frameId);
    return reply?.filled ?? 0;
}

// ---- what the popup and the keyboard ask for ----

// The popup shows at most this many names; typing narrows the rest down.
const LIST_LIMIT = 200;

// Lower case without accents, for searching as people expect.
function fold(text) {
    return text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
}

// The names as the host gave them when the popup opened (fresh), searched here as
// the person types: names only, never a value.
let identityList = { names: [], folded: null };

async function listIdentities(query, fresh) {
    if (fresh) identityList = { names: (await host.request('identities')).names, folded: null };
    const { names } = identityList;
    const wanted = fold(query.trim());
    let matching = names;
    if (wanted) {
        identityList.folded ??= names.map(fold);
        matching = names.filter((name, i) => identityList.folded[i].includes(wanted));
    }
    return { query, names: matching.slice(0, LIST_LIMIT), total: matching.length, all: names.length };
}

async function lastIdentities() {
    return (await api.storage.local.get('lastIdentity')).lastIdentity ?? {};
}

async function fillIdentity(tabId, name, frameId = 0, anchor = '') {
    const form = await collect(tabId, frameId, anchor);
    if (form.fields.length === 0) return { filled: 0, fields: 0 };
    const { fills } = await host.request('fill', { identity: name, fields: form.fields });
    const filled = await apply(tabId, frameId, fills);
    const last = await lastIdentities();
    last[form.origin] = name;
    await api.storage.local.set({ lastIdentity: last });
    return { filled, fields: form.fields.length };
}

async function siteLogins(tabId) {
    const tab = await tabById(tabId);
    const origin = originOf(tab.url);
    if (!origin) return { origin: '', logins: [], hasPassword: false };
    const [{ logins }, page] = await Promise.all([
        host.request('logins', { origin }),
        askPage(tabId, { type: 'collect' }).catch(() => null),
    ]);
    return { origin, secure: origin.startsWith('https:'), logins, hasPassword: !!page?.hasPassword };
}

// A passcard goes only into a page of its own origin (the host refuses others) and,
// on a plain-http page, only once the person said yes (allowPlain).
async function fillLogin(tabId, passcard, allowPlain, frameId = 0) {
    const form = await collect(tabId, frameId);
    if (!form.secure && !allowPlain) throw new Refusal('plain http');
    const { fills } = await host.request('fillLogin', { passcard, origin: form.origin, fields: form.fields });
    return { filled: await apply(tabId, frameId, fills), fields: form.fields.length };
}

async function openPopup() {
    try {
        await api.action.openPopup();
    } catch {
        // No window to show it in, or the browser allows it only on a click.
    }
}

// The keyboard shortcut and the context menu: the site's one login on a login page,
// else the identity used last on the site, else the popup to choose.
async function fillBest(tabId, frameId = 0, anchor = '') {
    try {
        const status = await host.request('status');
        if (!status.unlocked) return openPopup();
        const form = await collect(tabId, frameId, anchor);
        if (form.hasPassword) {
            const { logins } = await host.request('logins', { origin: form.origin });
            if (logins.length === 1 && form.secure) {
                return await fillLogin(tabId, logins[0].passcard, false, frameId);
            }
            if (logins.length > 0) return openPopup();
        }
        const name = (await lastIdentities())[form.origin];
        if (!name) return openPopup();
        return await fillIdentity(tabId, name, frameId, anchor);
    } catch {
        return openPopup();
    }
}

// ---- logins typed into a page ----

async function neverSites() {
    return new Set((await api.storage.local.get('neverSave')).neverSave ?? []);
}

// Submits being taken in, per tab: the page loaded right after a submit may ask for
// the login before its page's message has been handled.
const submitting = new Map();

async function pendingLogin(tabId) {
    await submitting.get(tabId);
    const key = `pending:${tabId}`;
    const pending = (await api.storage.session.get(key))[key];
    if (!pending || Date.now() - pending.at > PENDING_LOGIN_MS) return null;
    return pending;
}

async function dropPending(tabId) {
    await api.storage.session.remove(`pending:${tabId}`);
}

// A login the person submitted: kept (in memory only) for the save bar unless the
// site is on the never list. The origin is the frame's, as the browser reports it.
function loginSubmitted(message, sender) {
    const tabId = sender.tab?.id;
    const taking = takeLogin(message, sender);
    const done = taking.catch(() => {});
    submitting.set(tabId, done);
    done.then(() => submitting.get(tabId) === done && submitting.delete(tabId));
    return taking;
}

async function takeLogin(message, sender) {
    const origin = originOf(sender.url ?? '');
    if (!origin || !sender.tab || typeof message.password !== 'string' || message.password === '') {
        return { offer: false };
    }
    if ((await neverSites()).has(origin)) return { offer: false };
    const username = typeof message.username === 'string' ? message.username : '';
    await api.storage.session.set({
        [`pending:${sender.tab.id}`]: { origin, username, password: message.password, at: Date.now() },
    });
    return { offer: true, origin, username };
}

async function saveLogin(tabId) {
    const pending = await pendingLogin(tabId);
    if (!pending) return { error: 'nothing to save' };
    const result = await host.request('saveLogin', {
        origin: pending.origin,
        username: pending.username,
        password: pending.password,
    });
    await dropPending(tabId);
    return result;
}

async function neverForSite(tabId) {
    const pending = await pendingLogin(tabId);
    if (pending) {
        const never = await neverSites();
        never.add(pending.origin);
        await api.storage.local.set({ neverSave: [...never] });
    }
    await dropPending(tabId);
    return true;
}

// ---- messages ----

// Each handler answers a plain object; a failure becomes {error, ...}.
const fromPopup = {
    status: () => host.request('status'),
    unlock: (m) => host.request('unlock', { password: String(m.password ?? '') }),
    identities: (m) => listIdentities(String(m.query ?? ''), m.fresh === true),
    edit: (m) => host.request('edit', { identity: String(m.identity) }),
    fillIdentity: (m) => fillIdentity(m.tabId, String(m.identity)),
    logins: (m) => siteLogins(m.tabId),
    fillLogin: (m) => fillLogin(m.tabId, String(m.passcard), m.allowPlain === true),
    pendingLogin: async (m) => {
        const pending = await pendingLogin(m.tabId);
        return pending ? { origin: pending.origin, username: pending.username } : null;
    },
    saveLogin: (m) => saveLogin(m.tabId),
    neverSave: (m) => neverForSite(m.tabId),
    dismissSave: (m) => dropPending(m.tabId).then(() => true),
};

// The content scripts may only speak for their own tab.
const fromPage = {
    loginSubmitted: (m, sender) => loginSubmitted(m, sender),
    // The page loaded after a submit offers the login once more, then no page does.
    pendingLogin: async (m, sender) => {
        const pending = await pendingLogin(sender.tab.id);
        if (!pending || pending.offeredAgain) return null;
        await api.storage.session.set({ [`pending:${sender.tab.id}`]: { ...pending, offeredAgain: true } });
        return { origin: pending.origin, username: pending.username };
    },
    saveLogin: (m, sender) => saveLogin(sender.tab.id),
    neverSave: (m, sender) => neverForSite(sender.tab.id),
    dismissSave: (m, sender) => dropPending(sender.tab.id).then(() => true),
};

api.runtime.onMessage.addListener((message, sender, respond) => {
    if (sender.id !== api.runtime.id || typeof message?.type !== 'string') return false;
    // The popup is a page of the extension itself; everything else is a content script.
    const own = (sender.url ?? '').startsWith(api.runtime.getURL(''));
    const table = own ? fromPopup : fromPage;
    if (!own && !sender.tab) return false;
    const handler = Object.hasOwn(table, message.type) ? table[message.type] : null;
    if (!handler) return false;
    Promise.resolve()
        .then(() => handler(message, sender))
        .then((result) => respond({ result }), (error) => respond(failure(error)));
    return true;
});

api.commands?.onCommand.addListener(async (command, tab) => {
    if (command !== 'fill-page') return;
    const target = tab ?? (await api.tabs.query({ active: true, currentWindow: true }))[0];
    if (target) await fillBest(target.id);
});

function createMenu() {
    api.contextMenus?.create(
        { id: 'quenby-fill', title: 'Fill with Quenby', contexts: ['editable'] },
        () => void api.runtime.lastError,
    );
}
api.runtime.onInstalled.addListener(createMenu);
api.runtime.onStartup?.addListener(createMenu);

api.contextMenus?.onClicked.addListener((info, tab) => {
    if (info.menuItemId === 'quenby-fill' && tab) fillBest(tab.id, info.frameId ?? 0, 'context');
});
