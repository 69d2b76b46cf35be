// The forms of the browser test, served from 127.0.0.1 on two ports: two origins, "a"
// and "b", and a third over https when asked. Every page records, per field, the
// events it gets (window.seen).
import http from 'node:http';
import https from 'node:https';

const RECORDER = `<script>
window.seen = {};
for (const type of ['focus', 'input', 'change', 'blur']) {
    document.addEventListener(type, (e) => {
        const key = e.target.id || e.target.name || (e.target.dataset && e.target.dataset.key);
        if (key) (window.seen[key] = window.seen[key] ? window.seen[key] + ',' + type : type);
    }, true);
}
</script>`;

const page = (title, body) => `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">
<title>${title}</title>${RECORDER}
<style>body { font: 15px/1.5 sans-serif; margin: 32px; color: #222; }
label, .row { display: block; margin: 8px 0; } input, select, textarea { font: inherit; padding: 3px 6px; }
td { padding: 4px 8px 4px 0; }</style></head><body>${body}</body></html>`;

const PAGES = {
    '/address.html': page('Delivery address', `<h1>Delivery address</h1>
<form id="address" action="/done.html">
  <label>First name <input id="fname" name="fname" autocomplete="given-name"></label>
  <label>Last name <input id="lname" name="lname" autocomplete="family-name"></label>
  <label>Street <input id="street" name="street" autocomplete="street-address"></label>
  <label>ZIP <input id="zip" name="zip" autocomplete="postal-code"></label>
  <label>City <input id="city" name="city" autocomplete="address-level2"></label>
  <label>Country <select id="country" name="country" autocomplete="country">
    <option value="">Choose…</option><option value="DE">Germany</option>
    <option value="CH">Switzerland</option><option value="FR">France</option></select></label>
  <label>E-mail <input id="email" name="email" type="email" autocomplete="email"></label>
  <label>Phone <input id="tel" name="tel" type="tel" autocomplete="tel"></label>
  <label>Delivery note <textarea id="note" name="note"></textarea></label>
  <button>Order</button>
</form>
<form id="search" action="/search.html"><input name="q" type="search" placeholder="Search"></form>`),

    // No name, id or autocomplete: only the text a person reads beside each field.
    '/labels.html': page('Sign up', `<h1>Newsletter</h1>
<form><table>
  <tr><td>First name</td><td><input data-key="first"></td></tr>
  <tr><td>Last name</td><td><input data-key="last"></td></tr>
  <tr><td>City</td><td><input data-key="town"></td></tr>
</table>
<label>Your e-mail address <input data-key="mail"></label>
<button type="button">Subscribe</button></form>`),

    '/frame.html': page('Framed form', `<h1>Booking</h1>
<iframe src="/frame-inner.html" width="600" height="300" style="border:1px solid #aaa"></iframe>`),

    '/frame-inner.html': page('Inner form', `<form>
  <label>Given name <input name="given"></label>
  <label>Family name <input name="family"></label>
  <label>Email <input name="email" type="email"></label>
</form>`),

    // Built by script, without a <form>; its state changes only through input events,
    // and a value set on the element behind its back is noticed as no change (the way
    // React tracks a controlled input's value).
    '/framework.html': page('Framework form', `<h1>Profile</h1><div id="app"></div>
<script>
window.appState = {};
const nativeValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
const app = document.getElementById('app');
for (const [key, text] of [['firstName', 'First name'], ['lastName', 'Last name'], ['city', 'City'], ['email', 'Email']]) {
    const input = document.createElement('input');
    input.dataset.key = key;
    input.placeholder = text;
    input.setAttribute('aria-label', text);
    let tracked = '';
    Object.defineProperty(input, 'value', {
        configurable: true,
        get() { return nativeValue.get.call(this); },
        set(v) { tracked = String(v); nativeValue.set.call(this, v); },
    });
    input.addEventListener('input', () => {
        const now = nativeValue.get.call(input);
        if (now === tracked) return;
        tracked = now;
        window.appState = { ...window.appState, [key]: now };
        input.value = window.appState[key];  // the controlled input renders its state
    });
    const row = document.createElement('div');
    row.className = 'row';
    row.append(input);
    app.append(row);
}
</script>`),

    // Fields inside a web component's open shadow root, with floating labels written
    // after their inputs; the form around the component is theirs.
    '/components.html': page('Components form', `<h1>Account</h1>
<form id="outer"><profile-fields></profile-fields><button type="button">Save</button></form>
<script>
customElements.define('profile-fields', class extends HTMLElement {
    constructor() {
        super();
        this.attachShadow({ mode: 'open' }).innerHTML =
            '<style>.field { display: flex; flex-direction: column-reverse; margin: 8px 0; }</style>' +
            '<div class="field"><input data-key="first"><label>First name</label></div>' +
            '<div class="field"><input data-key="last"><label>Last name</label></div>' +
            '<div class="field"><label for="town">City</label><input id="town"></div>' +
            '<div class="field"><input data-key="mail" type="email"><label>E-mail</label></div>' +
            '<fieldset><legend>Title</legend><label><input type="radio" name="title" value="mr"> Mr</label>' +
            '<label><input type="radio" name="title" value="ms"> Ms</label></fieldset>';
    }
});
</script>`),

    '/login.html': page('Log in', `<h1>Log in</h1>
<form id="login" method="post" action="/welcome.html">
  <label>User name <input id="user" name="user" autocomplete="username"></label>
  <label>Password <input id="pass" name="pass" type="password" autocomplete="current-password"></label>
  <button id="go">Log in</button>
</form>`),

    '/welcome.html': page('Welcome', '<h1>Welcome back</h1><p>You are logged in.</p>'),
};

// Origins "a" and "b" over http; with tls ({key, cert}) also "s" over https.
export async function servePages(tls = null) {
    const handler = (request, response) => {
        const pathname = new URL(request.url, 'http://127.0.0.1').pathname;
        const body = PAGES[pathname];
        request.resume();
        response.writeHead(body ? 200 : 404, { 'Content-Type': 'text/html; charset=utf-8' });
        response.end(body ?? 'not found');
    };
    const servers = {};
    const made = { a: () => http.createServer(handler), b: () => http.createServer(handler) };
    if (tls) made.s = () => https.createServer(tls, handler);
    for (const [name, make] of Object.entries(made)) {
        const server = make();
        await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
        servers[name] = server;
    }
    const origin = (name) => `${name === 's' ? 'https' : 'http'}://127.0.0.1:${servers[name].address().port}`;
    return {
        origin,
        url: (name, pathname) => origin(name) + pathname,
        close: () => Object.values(servers).forEach((s) => s.close()),
    };
}
