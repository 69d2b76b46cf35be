// The popup: the identities to fill the current page with, the site's logins, the
// master password when Quenby asks for it, and what to do when Quenby is not there.
// Everything goes through the service worker; document.body.dataset.state tells
// which of these the popup shows ("loading", "unreachable", "locked", "ready", "error").
'use strict';

const api = globalThis.browser ?? globalThis.chrome;
const $ = (id) => document.getElementById(id);
let tab = null;
let shown = [];
let selected = 0;
let passwordSet = true;

// ---- talking to the service worker ----

async function ask(type, args = {}) {
    try {
        const reply = await api.runtime.sendMessage({ type, ...args });
        return reply ?? { error: 'unreachable', detail: 'no answer' };
    } catch (error) {
        return { error: 'unreachable', detail: error.message };
    }
}

// ---- what the popup shows ----

function setState(state) {
    document.body.dataset.state = state;
}

function showMessage(kind, title, text) {
    $('message').hidden = false;
    $('message').className = `message ${kind}`;
    $('message-title').textContent = title;
    $('message-text').textContent = text;
}

function note(text, problem = false) {
    $('note').hidden = !text;
    $('note').textContent = text;
    $('note').classList.toggle('problem', problem);
}

function unreachable(detail) {
    setState('unreachable');
    $('main').hidden = true;
    $('unlock').hidden = true;
    showMessage('problem', 'Quenby cannot be reached',
        'The form filler of Quenby is not installed for this browser, or it stopped. ' +
        'Install Quenby (or run quenby-install again), then restart the browser.' +
        (detail ? ` (${detail})` : ''));
}

// The host's and the service worker's refusals, in words for people ("locked" and
// "unreachable" are handled where they happen).
function problemText(reply, name = '') {
    switch (reply.error) {
        case 'no such identity': return `\u201c${name}\u201d is no longer in Quenby.`;
        case 'no such passcard': return 'This login is no longer in Quenby.';
        case 'not this site': return 'This login belongs to another site and is not filled here.';
        case 'page': return 'Quenby cannot fill this page (a page of the browser, or one that does not answer).';
        default: return `Quenby answered: ${reply.error}.`;
    }
}

function initials(name) {
    const words = name.trim().split(/\s+/).filter(Boolean);
    return ((words[0]?.[0] ?? '?') + (words[1]?.[0] ?? '')).toUpperCase();
}

function row(label, avatarClass, onFill, extra) {
    const li = document.createElement('li');
    li.setAttribute('role', 'option');
    const fill = document.createElement('button');
    fill.type = 'button';
    fill.className = 'fill';
    fill.title = `Fill this page with \u201c${label}\u201d`;
    const avatar = document.createElement('span');
    avatar.className = `avatar ${avatarClass}`;
    avatar.textContent = initials(label);
    const text = document.createElement('span');
    text.textContent = label;
    fill.append(avatar, text);
    fill.addEventListener('click', onFill);
    li.append(fill);
    if (extra) li.append(extra);
    return li;
}

function identityRow(name) {
    const edit = document.createElement('button');
    edit.type = 'button';
    edit.className = 'edit';
    edit.textContent = 'Edit in Quenby';
    edit.addEventListener('click', () => editIdentity(name));
    return row(name, '', () => fillIdentity(name), edit);
}

// The rows a popup shows at once; the rest of the list follows right after, so that
// a long list does not hold up the first look.
const FIRST_ROWS = 30;
let listing = 0;

// Shows one answer of the service worker's identity list: {query, names, total,
// all}; document.body.dataset.listed holds the query shown.
function renderIdentities(list) {
    shown = list.names;
    document.body.dataset.listed = list.query;
    selected = 0;
    const pass = ++listing;
    $('list').replaceChildren(...shown.slice(0, FIRST_ROWS).map(identityRow));
    if (shown.length > FIRST_ROWS) {
        setTimeout(() => {
            if (pass === listing) $('list').append(...shown.slice(FIRST_ROWS).map(identityRow));
        }, 0);
    }
    markSelected();
    const more = list.total - shown.length;
    $('more').hidden = more <= 0;
    $('more').textContent = `${more.toLocaleString('en')} more \u2014 type to narrow the list.`;
    $('empty').hidden = list.total > 0;
    $('empty').textContent = list.all === 0
        ? 'There are no identities in Quenby yet. Add one in the Quenby window.'
        : 'No identity matches your search.';
}

// The list for what the search box holds; an answer overtaken by later typing is
// dropped.
let searching = 0;
async function search() {
    const mine = ++searching;
    const reply = await ask('identities', { query: $('search').value });
    if (mine !== searching) return;
    if (reply.error === 'unreachable') return unreachable(reply.detail);
    if (!reply.error) renderIdentities(reply.result);
}

function markSelected() {
    Array.from($('list').children).forEach((li, i) => li.setAttribute('aria-selected', String(i === selected)));
    $('list').children[selected]?.scrollIntoView({ block: 'nearest' });
}

// ---- actions ----

async function fillIdentity(name) {
    note('Filling\u2026');
    const reply = await ask('fillIdentity', { tabId: tab.id, identity: name });
    if (reply.error === 'unreachable') return unreachable(reply.detail);
    if (reply.error === 'locked') return showUnlock();
    if (reply.error) return note(problemText(reply, name), true);
    if (reply.result.fields === 0) return note('There are no form fields on this page.', true);
    if (reply.result.filled === 0) return note(`Nothing on this page matches \u201c${name}\u201d.`, true);
    note(`Filled ${reply.result.filled} field${reply.result.filled === 1 ? '' : 's'} with \u201c${name}\u201d.`);
    document.body.dataset.filled = name;
    setTimeout(() => window.close(), 600);
}

async function editIdentity(name) {
    const reply = await ask('edit', { identity: name });
    if (reply.error === 'unreachable') return unreachable(reply.detail);
    if (reply.error) return note(problemText(reply, name), true);
    note(`Quenby shows \u201c${name}\u201d.`);
}

async function fillLogin(passcard, allowPlain = false) {
    const reply = await ask('fillLogin', { tabId: tab.id, passcard, allowPlain });
    if (reply.error === 'plain http') {
        $('plain-warning').hidden = false;
        $('plain-fill').onclick = () => fillLogin(passcard, true);
        return;
    }
    if (reply.error === 'unreachable') return unreachable(reply.detail);
    if (reply.error === 'locked') return showUnlock();
    if (reply.error) return note(problemText(reply), true);
    if (reply.result.filled === 0) return note('This page has no fields for the login.', true);
    note('The login is filled in.');
    document.body.dataset.filled = passcard;
    setTimeout(() => window.close(), 600);
}

async function showLogins() {
    const reply = await ask('logins', { tabId: tab.id });
    // Listed on a page with a login form, the only place they can be filled into.
    const logins = reply.result?.logins ?? [];
    if (logins.length === 0 || !reply.result.hasPassword) return;
    $('logins').hidden = false;
    $('login-list').replaceChildren(...logins.map((login) =>
        row(login.username || login.passcard, 'key', () => fillLogin(login.passcard))));
}

async function showPendingSave() {
    const reply = await ask('pendingLogin', { tabId: tab.id });
    const pending = reply.result;
    if (!pending) return;
    $('save').hidden = false;
    const site = new URL(pending.origin).host;
    $('save-text').textContent = pending.username
        ? `Save the login of ${pending.username} on ${site}?`
        : `Save the password for ${site}?`;
    $('save-yes').onclick = async () => {
        const saved = await ask('saveLogin', { tabId: tab.id });
        if (saved.error === 'locked') return showUnlock();
        if (saved.error) return note(problemText(saved), true);
        $('save').hidden = true;
        note(`Saved in Quenby as \u201c${saved.result.passcard}\u201d.`);
    };
    $('save-never').onclick = async () => {
        await ask('neverSave', { tabId: tab.id });
        $('save').hidden = true;
    };
}

// The list, once Quenby lets the popup in. identities is the answer to a request
// made already (the popup's start asks for status and the list at once), else the
// list is asked for here.
async function showMain(identities = null) {
    $('unlock').hidden = true;
    const reply = identities ?? await ask('identities', { query: '', fresh: true });
    if (reply.error === 'unreachable') return unreachable(reply.detail);
    if (reply.error === 'locked') return showUnlock();
    if (reply.error) {
        setState('error');
        return showMessage('problem', 'Quenby cannot list the identities', problemText(reply));
    }
    $('main').hidden = false;
    renderIdentities(reply.result);
    setState('ready');
    document.body.dataset.shownAt = String(Math.round(performance.now()));
    $('search').focus();
    if (!passwordSet) {
        note('No master password is set: identities are filled without asking. Set one in Quenby to protect them.');
    }
    await Promise.all([showLogins(), showPendingSave()]);
    document.body.dataset.settled = 'true';  // the logins and the waiting login are in
}

// The master password, with the rules of the program's password dialog: a wrong one
// selects the entry first and then says so; the dialog stays until it is right.
function showUnlock() {
    setState('locked');
    $('main').hidden = true;
    $('unlock').hidden = false;
    $('password').focus();
}

let retryTimer = null;

async function unlock(event) {
    event.preventDefault();
    const reply = await ask('unlock', { password: $('password').value });
    if (reply.error === 'unreachable') return unreachable(reply.detail);
    if (!reply.error) {
        $('password').value = '';
        $('unlock-error').hidden = true;
        return showMain();
    }
    $('password').select();
    $('password').focus();
    $('unlock-error').hidden = false;
    if (reply.error === 'wrong password') {
        $('unlock-error').textContent = 'Invalid Password!';
    } else if (reply.error === 'try again later') {
        let seconds = Math.max(1, Math.ceil(reply.retryAfter ?? 1));
        $('unlock-button').disabled = true;
        const tell = () => ($('unlock-error').textContent =
            `Too many wrong passwords. Try again in ${seconds} second${seconds === 1 ? '' : 's'}.`);
        tell();
        clearInterval(retryTimer);
        retryTimer = setInterval(() => {
            if (--seconds > 0) return tell();
            clearInterval(retryTimer);
            $('unlock-button').disabled = false;
            $('unlock-error').hidden = true;
        }, 1000);
    } else {
        $('unlock-error').textContent = problemText(reply);
    }
}

function onSearchKey(event) {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        const step = event.key === 'ArrowDown' ? 1 : -1;
        selected = Math.min(Math.max(selected + step, 0), Math.max(shown.length - 1, 0));
        markSelected();
    } else if (event.key === 'Enter') {
        event.preventDefault();
        if (shown[selected] !== undefined) fillIdentity(shown[selected]);
    }
}

async function start() {
    // Opened as a page of its own (?tab=ID), the popup works on that tab.
    const forTab = Number(new URLSearchParams(location.search).get('tab'));
    tab = forTab ? await api.tabs.get(forTab) : (await api.tabs.query({ active: true, currentWindow: true }))[0];
    try {
        $('site').textContent = new URL(tab.url).host;
    } catch {
        $('site').textContent = '';
    }
    $('search').addEventListener('input', search);
    $('search').addEventListener('keydown', onSearchKey);
    $('unlock').addEventListener('submit', unlock);
    const [status, identities] = await Promise.all([ask('status'), ask('identities', { query: '', fresh: true })]);
    if (status.error === 'unreachable') return unreachable(status.detail);
    if (status.error) {
        setState('error');
        return showMessage('problem', 'Quenby cannot fill forms now', problemText(status));
    }
    passwordSet = status.result.passwordSet;
    if (!status.result.unlocked) return showUnlock();
    return showMain(identities);
}

start();
