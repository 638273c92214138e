// The control's mouse and keys, delivered into the page as the browser's own input events (the
// DevTools input domain), in order, one after the other. Coordinates are the player's pixels,
// which are the page's: the player fills the page from its top left corner.
import { browserKey, modifierBit } from './keys.mjs';

const BUTTONS = { left: 1, right: 2, middle: 4 };
const MAX_QUEUED = 256;
const DOUBLE_CLICK_MS = 500;
// Windows counts a wheel notch as 120, the browser as 100 pixels the other way round.
const WHEEL_PIXELS_PER_DELTA = -100 / 120;

function number(msg, name) {
    const v = msg[name];
    if (typeof v !== 'number' || !Number.isFinite(v)) throw new Error(`"${name}" must be a number`);
    return v;
}

// One request as the events it makes; throws on a request that is not well formed.
export function inputEvents(msg) {
    if (msg.op === 'mouse') {
        const type = msg.type;
        const x = number(msg, 'x');
        const y = number(msg, 'y');
        if (type === 'move') return [{ kind: 'mouse', type: 'mouseMoved', x, y }];
        if (type === 'down' || type === 'up') {
            const button = msg.button === undefined ? 'left' : msg.button;
            if (!BUTTONS[button]) throw new Error('"button" must be "left", "right" or "middle"');
            return [{ kind: 'mouse', type: type === 'down' ? 'mousePressed' : 'mouseReleased', x, y, button }];
        }
        if (type === 'wheel') return [{ kind: 'mouse', type: 'mouseWheel', x, y, deltaY: number(msg, 'delta') * WHEEL_PIXELS_PER_DELTA }];
        throw new Error('"type" must be "move", "down", "up" or "wheel"');
    }
    if (msg.op === 'key') {
        if (msg.type !== 'down' && msg.type !== 'up') throw new Error('"type" must be "down" or "up"');
        const vk = number(msg, 'vk');
        if (!Number.isInteger(vk) || vk < 1 || vk > 254) throw new Error('"vk" must be a virtual key code 1..254');
        if (msg.text !== undefined && typeof msg.text !== 'string') throw new Error('"text" must be a string');
        return [{ kind: 'key', type: msg.type, vk, text: msg.text || '' }];
    }
    if (msg.op === 'char') {
        if (typeof msg.text !== 'string' || msg.text === '') throw new Error('"text" must be a non-empty string');
        return [{ kind: 'char', text: msg.text }];
    }
    throw new Error(`unknown input op "${msg.op}"`);
}

export class InputQueue {
    constructor(session) {
        this.session = session;
        this.queue = [];
        this.running = false;
        this.cdp = null;       // { page, client } of the current page
        this.buttons = 0;      // the mouse buttons held
        this.modifiers = 0;    // Alt 1, Control 2, Shift 8
        this.lastDown = null;  // { button, x, y, at, count } for double clicks
        this.focused = null;   // the page whose player has the keyboard focus
        this.dropped = 0;
    }

    // Queues a request's events; a move replaces a move still waiting, so a busy page gets the
    // latest position rather than every one. Beyond the bound, events are dropped and logged.
    push(events) {
        for (const e of events) {
            const last = this.queue[this.queue.length - 1];
            if (e.type === 'mouseMoved' && last && last.type === 'mouseMoved') {
                this.queue[this.queue.length - 1] = e;
                continue;
            }
            if (this.queue.length >= MAX_QUEUED) {
                if (this.dropped++ === 0) this.session.log(`engine: more than ${MAX_QUEUED} input events wait for the page; later ones are dropped`);
                continue;
            }
            this.queue.push(e);
        }
        this.pump();
    }

    // A new page: nothing held, nothing focused.
    reset() {
        this.queue = [];
        this.buttons = 0;
        this.modifiers = 0;
        this.lastDown = null;
        this.focused = null;
        this.dropped = 0;
        if (this.cdp) this.cdp.client.detach().catch(() => {});
        this.cdp = null;
    }

    async pump() {
        if (this.running) return;
        this.running = true;
        try {
            while (this.queue.length && this.session.page && !this.session.closed) {
                const e = this.queue.shift();
                try {
                    await this.deliver(this.session.page, e);
                } catch (err) {
                    this.session.log(`engine: an input event did not reach the movie: ${err.message.split('\n')[0]}`);
                }
            }
        } finally {
            this.running = false;
            if (!this.session.page) this.queue = [];
        }
    }

    async client(page) {
        if (!this.cdp || this.cdp.page !== page) {
            if (this.cdp) this.cdp.client.detach().catch(() => {});
            this.cdp = { page, client: await page.context().newCDPSession(page) };
        }
        return this.cdp.client;
    }

    async deliver(page, e) {
        const client = await this.client(page);
        if (e.kind === 'mouse') return this.mouse(client, e);
        if (this.focused !== page) {
            await page.evaluate(() => window.__engine.focus());
            this.focused = page;
        }
        if (e.kind === 'char') {
            return client.send('Input.dispatchKeyEvent', { type: 'char', text: e.text, unmodifiedText: e.text, key: e.text, modifiers: this.modifiers });
        }
        const mapped = browserKey(e.vk) || { code: '', key: 'Unidentified' };
        const bit = modifierBit(e.vk);
        if (e.type === 'down') this.modifiers |= bit;
        else this.modifiers &= ~bit;
        const printable = e.text && e.text >= ' ';
        return client.send('Input.dispatchKeyEvent', {
            type: e.type === 'up' ? 'keyUp' : printable ? 'keyDown' : 'rawKeyDown',
            modifiers: this.modifiers,
            windowsVirtualKeyCode: e.vk,
            code: mapped.code,
            key: printable ? e.text : mapped.key,
            text: e.type === 'down' && printable ? e.text : undefined,
            unmodifiedText: e.type === 'down' && printable ? e.text : undefined,
        });
    }

    mouse(client, e) {
        const base = { x: e.x, y: e.y, modifiers: this.modifiers };
        if (e.type === 'mouseMoved') return client.send('Input.dispatchMouseEvent', { type: 'mouseMoved', ...base, buttons: this.buttons, button: 'none' });
        if (e.type === 'mouseWheel') return client.send('Input.dispatchMouseEvent', { type: 'mouseWheel', ...base, deltaX: 0, deltaY: e.deltaY, buttons: this.buttons, button: 'none' });
        let clickCount = 1;
        if (e.type === 'mousePressed') {
            const d = this.lastDown;
            const now = Date.now();
            if (d && d.button === e.button && now - d.at < DOUBLE_CLICK_MS && Math.abs(d.x - e.x) <= 4 && Math.abs(d.y - e.y) <= 4) clickCount = d.count + 1;
            this.lastDown = { button: e.button, x: e.x, y: e.y, at: now, count: clickCount };
            this.buttons |= BUTTONS[e.button];
        } else {
            if (this.lastDown && this.lastDown.button === e.button) clickCount = this.lastDown.count;
            this.buttons &= ~BUTTONS[e.button];
        }
        return client.send('Input.dispatchMouseEvent', { type: e.type, ...base, button: e.button, buttons: this.buttons, clickCount });
    }
}
