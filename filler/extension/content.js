// The content script: describes a page's form fields to the service worker, puts the
// values it gets back into them as a person would type them, and offers to save a
// login the person submitted.
//
// It never reads the values a page already holds, with one exception: the user name
// and password of a login form at the moment the person submits it (a trusted event).
// Everything it shows inside the page lives in a closed shadow root, so the page's
// own scripts can neither read nor press it.
(() => {
    'use strict';
    if (globalThis.quenbyFillerLoaded) return;  // injected again into an open page
    globalThis.quenbyFillerLoaded = true;

    const api = globalThis.browser ?? globalThis.chrome;
    const FIELDS = 'input, select, textarea';
    const NOT_FILLABLE = new Set(['submit', 'button', 'reset', 'image', 'file', 'hidden']);
    const MARK_MS = 1500;
    const LABEL_LIMIT = 120;

    // ---- describing fields ----

    function isFillable(el) {
        if (el.tagName === 'INPUT') return !NOT_FILLABLE.has(el.type);
        return el.tagName === 'SELECT' || el.tagName === 'TEXTAREA';
    }

    // The text a person reads in node, without what the controls inside it hold.
    function readableText(node) {
        let out = '';
        const walker = node.ownerDocument.createTreeWalker(node, NodeFilter.SHOW_TEXT, {
            acceptNode: (text) =>
                text.parentElement?.closest('select, textarea, option, script, style')
                    ? NodeFilter.FILTER_REJECT
                    : NodeFilter.FILTER_ACCEPT,
        });
        while (walker.nextNode() && out.length < LABEL_LIMIT * 2) out += ' ' + walker.currentNode.data;
        return out.replace(/\s+/g, ' ').trim().slice(0, LABEL_LIMIT);
    }

    // Text placed just before a field that has no <label>: a sibling before it, or the
    // cell before it in a table row, looking up a few levels but never past its form.
    function nearbyText(el) {
        let node = el;
        for (let depth = 0; depth < 4 && node && node.tagName !== 'FORM'; depth++) {
            for (let prev = node.previousSibling; prev; prev = prev.previousSibling) {
                if (prev.nodeType === Node.ELEMENT_NODE && (prev.matches(FIELDS) || prev.querySelector(FIELDS))) {
                    return '';  // the text before belongs to another field
                }
                const text = prev.nodeType === Node.TEXT_NODE
                    ? prev.data.replace(/\s+/g, ' ').trim()
                    : prev.nodeType === Node.ELEMENT_NODE ? readableText(prev) : '';
                if (text) return text.slice(0, LABEL_LIMIT);
            }
            node = node.parentElement;
        }
        return '';
    }

    // A <label> right after the field that names no other control: the floating
    // labels of many design systems are written after their input.
    function followingLabel(el) {
        const next = el.nextElementSibling;
        return next?.tagName === 'LABEL' && !next.htmlFor && !next.querySelector(FIELDS)
            ? readableText(next) : '';
    }

    function labelOf(el) {
        const labels = Array.from(el.labels ?? []).map(readableText).filter(Boolean);
        return labels.length > 0 ? labels.join(' ') : nearbyText(el) || followingLabel(el);
    }

    function ariaLabelOf(el) {
        const own = el.getAttribute('aria-label');
        if (own) return own.trim();
        const ids = (el.getAttribute('aria-labelledby') ?? '').split(/\s+/).filter(Boolean);
        return ids.map((id) => el.ownerDocument.getElementById(id))
            .filter(Boolean).map(readableText).join(' ');
    }

    // The question a radio button answers: the legend of its fieldset or the label of
    // its radio group (its own label is one of the answers).
    function groupLabelOf(el) {
        const legend = el.closest('fieldset')?.querySelector('legend');
        if (legend) return readableText(legend);
        const group = el.closest('[role=radiogroup]');
        return group ? ariaLabelOf(group) : '';
    }

    function isVisible(el) {
        if (el.getClientRects().length === 0) return false;
        const style = el.ownerDocument.defaultView.getComputedStyle(el);
        return style.visibility !== 'hidden' && style.display !== 'none';
    }

    function describe(el, ref, position, frame) {
        const field = {
            ref,
            tag: el.tagName.toLowerCase(),
            type: el.tagName === 'INPUT' ? el.type : el.tagName.toLowerCase(),
            autocomplete: el.getAttribute('autocomplete') ?? '',
            name: el.getAttribute('name') ?? '',
            id: el.id,
            label: labelOf(el),
            placeholder: el.getAttribute('placeholder') ?? '',
            ariaLabel: ariaLabelOf(el),
            position,
            frame,
            visible: isVisible(el),
            disabled: el.disabled,
            readOnly: !!el.readOnly,
            maxLength: el.maxLength >= 0 ? el.maxLength : -1,
        };
        if (el.tagName === 'SELECT') {
            field.options = Array.from(el.options).map((o) => ({ value: o.value, text: o.text.trim() }));
        } else if (field.type === 'radio') {
            // A button is one answer of its group: its value and its label.
            field.options = [{ value: el.value, text: field.label }];
            field.ariaLabel = groupLabelOf(el) || field.ariaLabel;
        }
        return field;
    }

    // This document and the documents of its frames that share its origin (the others
    // cannot be reached, and are not filled). frame is "" here, "1", "1.0", ... below.
    function documents(doc = document, frame = '', out = []) {
        out.push({ doc, frame });
        Array.from(doc.querySelectorAll('iframe, frame')).forEach((element, i) => {
            let inner = null;
            try {
                inner = element.contentDocument;
            } catch {
                inner = null;
            }
            if (inner?.documentElement) documents(inner, frame ? `${frame}.${i}` : String(i), out);
        });
        return out;
    }

    // The fields under root in document order, those inside open shadow roots of web
    // components included (closed ones cannot be reached).
    function fieldsUnder(root, out = []) {
        for (const el of root.querySelectorAll('*')) {
            if (el.matches(FIELDS)) out.push(el);
            if (el.shadowRoot) fieldsUnder(el.shadowRoot, out);
        }
        return out;
    }

    // The <form> a field belongs to: its own, or for a field inside a component the
    // form around the component; else the document.
    function formOf(el, doc) {
        if (el.form) return el.form;
        for (let root = el.getRootNode(); root !== doc && root.host; root = root.host.getRootNode()) {
            const form = root.host.closest('form');
            if (form) return form;
        }
        return doc;
    }

    // The form groups of all reachable documents: each <form>, and per document the
    // fields outside any form (pages built by scripts often have no <form>).
    function formGroups() {
        const groups = [];
        for (const { doc, frame } of documents()) {
            const byForm = new Map();
            for (const el of fieldsUnder(doc)) {
                if (!isFillable(el)) continue;
                const key = formOf(el, doc);
                if (!byForm.has(key)) byForm.set(key, { frame, owner: key, fields: [] });
                byForm.get(key).fields.push(el);
            }
            groups.push(...byForm.values());
        }
        return groups;
    }

    // The focused element, looked for inside frames and open shadow roots.
    function deepActiveElement() {
        let el = document.activeElement;
        for (;;) {
            if (el?.shadowRoot?.activeElement) {
                el = el.shadowRoot.activeElement;
            } else if (el && (el.tagName === 'IFRAME' || el.tagName === 'FRAME')) {
                try {
                    el = el.contentDocument?.activeElement ?? null;
                } catch {
                    return null;
                }
            } else {
                return el;
            }
        }
    }

    let lastContextTarget = null;
    document.addEventListener('contextmenu', (event) => {
        lastContextTarget = event.isTrusted ? event.target : lastContextTarget;
    }, true);

    // The form the person is in (focused, or right-clicked for the context menu), else
    // the one with the most visible fields.
    function chooseGroup(groups, anchor) {
        const near = anchor === 'context' && lastContextTarget ? lastContextTarget : deepActiveElement();
        const chosen = near && groups.find((g) => g.fields.includes(near) || (g.owner.contains?.(near) && g.owner.tagName === 'FORM'));
        if (chosen) return chosen;
        let best = null;
        let bestCount = 0;
        for (const group of groups) {
            const count = group.fields.filter(isVisible).length;
            if (count > bestCount) {
                best = group;
                bestCount = count;
            }
        }
        return best;
    }

    // Refs are "<collection>:<index>". The last few collections are kept, so that a
    // fill is not lost to another look at the page (the popup's) made meanwhile.
    const KEPT_COLLECTIONS = 4;
    let collection = 0;
    const collections = new Map();

    function elementOf(ref) {
        return collections.get(Number(String(ref).split(':')[0]))?.get(ref);
    }

    function collect(anchor) {
        const groups = formGroups();
        const group = chooseGroup(groups, anchor);
        const refs = new Map();
        collections.set(++collection, refs);
        collections.delete(collection - KEPT_COLLECTIONS);
        const fields = [];
        (group?.fields ?? []).forEach((el, position) => {
            const ref = `${collection}:${position}`;
            refs.set(ref, el);
            fields.push(describe(el, ref, position, group.frame));
        });
        const hasPassword = fields.some((f) => f.type === 'password' && f.visible);
        return { url: location.href, fields, hasPassword };
    }

    // ---- filling as a person types ----

    // Sets the value through the element class's own setter, which script frameworks
    // watch, instead of the instance property they may have replaced.
    function setNativeValue(el, value) {
        const view = el.ownerDocument.defaultView;
        const proto = el.tagName === 'SELECT' ? view.HTMLSelectElement.prototype
            : el.tagName === 'TEXTAREA' ? view.HTMLTextAreaElement.prototype : view.HTMLInputElement.prototype;
        Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
    }

    function setChecked(el, value) {
        const view = el.ownerDocument.defaultView;
        const on = el.type === 'radio' ? el.value === value : !/^(|0|false|no|off)$/i.test(value.trim());
        Object.getOwnPropertyDescriptor(view.HTMLInputElement.prototype, 'checked').set.call(el, on);
    }

    // Focus and blur events are what pages validate and format fields on. While the
    // popup has the keyboard the page's own focus() moves no focus and tells nobody,
    // so the events a person's tabbing would cause are sent then.
    function focusEvents(el, gained) {
        const view = el.ownerDocument.defaultView;
        if (gained) el.focus({ preventScroll: true });
        else el.blur();
        if (el.ownerDocument.hasFocus()) return;
        el.dispatchEvent(new view.FocusEvent(gained ? 'focus' : 'blur'));
        el.dispatchEvent(new view.FocusEvent(gained ? 'focusin' : 'focusout', { bubbles: true }));
    }

    function typeInto(el, value) {
        const view = el.ownerDocument.defaultView;
        focusEvents(el, true);
        if (el.type === 'checkbox' || el.type === 'radio') setChecked(el, value);
        else setNativeValue(el, value);
        el.dispatchEvent(new view.InputEvent('input', {
            bubbles: true, composed: true, inputType: 'insertReplacementText', data: value,
        }));
        el.dispatchEvent(new view.Event('change', { bubbles: true }));
        focusEvents(el, false);
    }

    function mark(elements) {
        for (const el of elements) {
            const before = [el.style.getPropertyValue('outline'), el.style.getPropertyPriority('outline')];
            const shadow = [el.style.getPropertyValue('box-shadow'), el.style.getPropertyPriority('box-shadow')];
            el.style.setProperty('outline', '2px solid #2f7d5b', 'important');
            el.style.setProperty('box-shadow', '0 0 0 4px rgba(47,125,91,0.18)', 'important');
            setTimeout(() => {
                el.style.setProperty('outline', ...before);
                el.style.setProperty('box-shadow', ...shadow);
            }, MARK_MS);
        }
    }

    // Password values this script put in, so that submitting them again is not
    // offered for saving.
    const filledPasswords = new WeakMap();

    function apply(fills) {
        const done = [];
        for (const { ref, value } of Array.isArray(fills) ? fills : []) {
            const el = elementOf(ref);
            if (!el || !el.isConnected || el.disabled || typeof value !== 'string') continue;
            typeInto(el, value);
            if (el.type === 'password') filledPasswords.set(el, value);
            done.push(el);
        }
        mark(done);
        return { filled: done.length };
    }

    // ---- logins the person submits ----

    function visibleInputs(container, types) {
        return Array.from(container.querySelectorAll('input'))
            .filter((el) => types.includes(el.type) && isVisible(el));
    }

    // The user name and password of the login in container, or null. With several
    // password fields (change password: old, new, repeat) the repeated one counts.
    function loginIn(container) {
        const passwords = visibleInputs(container, ['password']).filter((el) => el.value !== '');
        if (passwords.length === 0) return null;
        let password = passwords[passwords.length - 1];
        if (passwords.length >= 2 && passwords.at(-1).value === passwords.at(-2).value) password = passwords.at(-2);
        if (filledPasswords.get(password) === password.value) return null;
        const names = visibleInputs(container, ['text', 'email', 'tel'])
            .filter((el) => el.compareDocumentPosition(password) & Node.DOCUMENT_POSITION_FOLLOWING);
        const byHint = names.find((el) => /username|email/.test(el.autocomplete));
        const user = byHint ?? names.at(-1);
        return { username: user ? user.value : '', password: password.value };
    }

    let lastSent = '';

    async function loginSubmitted(container) {
        const login = loginIn(container);
        if (!login) return;
        const key = `${login.username}\n${login.password}`;
        if (key === lastSent) return;  // the click and the submit of one login
        lastSent = key;
        setTimeout(() => (lastSent = ''), 3000);
        const reply = await api.runtime.sendMessage({ type: 'loginSubmitted', ...login }).catch(() => null);
        if (reply?.result?.offer) showSaveBar(reply.result);
    }

    document.addEventListener('submit', (event) => {
        if (event.isTrusted && event.target instanceof HTMLFormElement) loginSubmitted(event.target);
    }, true);

    // Pages that log in by script may have no <form> to submit: there a click on a
    // button, or Enter in a password field, sends the login. (Inside a form the
    // submit event tells, and its other buttons, such as "show password", do not.)
    document.addEventListener('click', (event) => {
        if (!event.isTrusted) return;
        const button = event.target.closest?.('button, input[type=submit], input[type=button], [role=button]');
        if (button && !button.closest('form')) loginSubmitted(document);
    }, true);
    document.addEventListener('keydown', (event) => {
        if (event.isTrusted && event.key === 'Enter' && event.target.type === 'password') {
            loginSubmitted(event.target.form ?? document);
        }
    }, true);

    // ---- the save bar ----

    let bar = null;

    function hostName(origin) {
        try {
            return new URL(origin).host;
        } catch {
            return origin;
        }
    }

    const BAR_STYLE = `
        :host { all: initial; }
        .bar { position: fixed; top: 12px; right: 12px; z-index: 2147483647; width: 340px;
               box-sizing: border-box; padding: 14px 16px; border-radius: 10px;
               background: #ffffff; color: #1d2330; border: 1px solid #d5d9e0;
               box-shadow: 0 8px 28px rgba(20, 30, 50, 0.22);
               font: 13px/1.4 system-ui, "Segoe UI", "DejaVu Sans", sans-serif; }
        .title { font-weight: 600; font-size: 14px; margin: 0 0 4px; display: flex; gap: 8px; align-items: center; }
        .logo { width: 18px; height: 18px; border-radius: 4px; background: #2f5d8c; color: #fff;
                font-size: 12px; display: inline-grid; place-items: center; font-weight: 700; }
        .text { margin: 0 0 12px; color: #4a5263; overflow-wrap: anywhere; }
        .buttons { display: flex; gap: 8px; justify-content: flex-end; }
        button { font: inherit; padding: 6px 12px; border-radius: 6px; border: 1px solid #c4cad4;
                 background: #f6f7f9; color: #1d2330; cursor: pointer; }
        button:hover { background: #eceff3; }
        button.primary { background: #2f5d8c; border-color: #2f5d8c; color: #fff; }
        button.primary:hover { background: #284f78; }
        button:focus-visible { outline: 2px solid #7aa7d6; outline-offset: 1px; }
        .close { position: absolute; top: 8px; right: 8px; border: none; background: none; padding: 2px 6px;
                 color: #6b7383; font-size: 16px; line-height: 1; }
    `;

    function closeBar() {
        bar?.remove();
        bar = null;
    }

    function showSaveBar({ origin, username }) {
        closeBar();
        const hostElement = document.createElement('quenby-save-bar');
        const root = hostElement.attachShadow({ mode: 'closed' });
        const style = document.createElement('style');
        style.textContent = BAR_STYLE;
        const box = document.createElement('div');
        box.className = 'bar';
        box.setAttribute('role', 'dialog');
        box.setAttribute('aria-label', 'Save login in Quenby');
        const title = document.createElement('p');
        title.className = 'title';
        const logo = document.createElement('span');
        logo.className = 'logo';
        logo.textContent = 'Q';
        title.append(logo, 'Save this login in Quenby?');
        const text = document.createElement('p');
        text.className = 'text';
        text.textContent = username
            ? `${username} on ${hostName(origin)}`
            : `The password for ${hostName(origin)} (no user name)`;
        const buttons = document.createElement('div');
        buttons.className = 'buttons';
        const button = (label, className, action) => {
            const b = document.createElement('button');
            b.textContent = label;
            if (className) b.className = className;
            // Only the person can press it: events made by the page's scripts are ignored.
            b.addEventListener('click', (event) => {
                event.stopPropagation();
                if (event.isTrusted) action(b);
            });
            return b;
        };
        const never = button('Never for this site', '', async () => {
            await api.runtime.sendMessage({ type: 'neverSave' }).catch(() => null);
            closeBar();
        });
        const save = button('Save', 'primary', async (b) => {
            b.disabled = true;
            const reply = await api.runtime.sendMessage({ type: 'saveLogin' }).catch((e) => ({ error: e.message }));
            if (reply?.result?.passcard) {
                text.textContent = `Saved in Quenby as \u201c${reply.result.passcard}\u201d.`;
                buttons.replaceChildren();
                setTimeout(closeBar, 2500);
            } else if (reply?.error === 'locked') {
                text.textContent = 'Quenby is locked. Click the Quenby button in the toolbar, give your master password and save the login there.';
                buttons.replaceChildren(close);
            } else {
                text.textContent = reply?.error === 'unreachable'
                    ? 'Quenby could not be reached, so the login was not saved.'
                    : `The login was not saved: ${reply?.error ?? 'no answer'}.`;
                b.disabled = false;
            }
        });
        const close = button('\u00d7', 'close', async () => {
            await api.runtime.sendMessage({ type: 'dismissSave' }).catch(() => null);
            closeBar();
        });
        close.setAttribute('aria-label', 'Not now');
        close.title = 'Not now';
        buttons.append(never, save);
        box.append(close, title, text, buttons);
        root.append(style, box);
        document.documentElement.append(hostElement);
        bar = hostElement;
    }

    // ---- the service worker's requests ----

    api.runtime.onMessage.addListener((message, sender, respond) => {
        if (sender.id !== api.runtime.id) return false;
        if (message?.type === 'collect') respond(collect(message.anchor));
        else if (message?.type === 'apply') respond(apply(message.fills));
        else return false;
        return false;
    });

    // A login submitted on the page before this one (it navigated right after).
    if (window === window.top) {
        api.runtime.sendMessage({ type: 'pendingLogin' })
            .then((reply) => reply?.result && showSaveBar(reply.result))
            .catch(() => {});
    }
})();
