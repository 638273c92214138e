// The player's pictures for the control: captures of the page at most `maxRate` a second, sent
// as "frame" events while fewer than `window` of them wait for the control's "frameDone". A
// capture that fails is skipped and logged; a picture equal to the last one sent is not sent.

// A word of RGBA (straight alpha; little endian: R in the low byte) as BGRA with premultiplied
// alpha, as the control paints it (a layered window takes exactly that).
function premultipliedBgra(w) {
    const a = w >>> 24;
    if (a === 255) return ((w & 0xff00ff00) | ((w & 0xff) << 16) | ((w >>> 16) & 0xff)) >>> 0;
    if (a === 0) return 0;
    const r = Math.round(((w & 0xff) * a) / 255);
    const g = Math.round((((w >>> 8) & 0xff) * a) / 255);
    const b = Math.round((((w >>> 16) & 0xff) * a) / 255);
    return (b | (g << 8) | (r << 16) | (a << 24)) >>> 0;
}

const KIND = 0xc0000000;
const RUN = 0x80000000;
const SAME = 0xc0000000;

// The page's picture (coded words, see engine.grab in page.mjs) as premultiplied BGRA bytes.
// `base` is the picture the code refers to ({ id, width, height, bgra }, or null). Throws when
// the code does not make a width x height picture.
export function decodePicture({ width, height, rgba, base: baseId }, base) {
    const raw = Buffer.from(String(rgba), 'base64');
    if (!(width > 0 && height > 0) || raw.length % 4 !== 0) throw new Error('the picture is not whole words');
    const code = new Uint32Array(raw.length / 4);
    new Uint8Array(code.buffer).set(raw);
    const n = width * height;
    const usable = baseId && base && base.id === baseId && base.width === width && base.height === height;
    const previous = usable ? new Uint32Array(base.bgra.buffer, base.bgra.byteOffset, n) : null;
    const out = new Uint32Array(n);
    let o = 0;
    for (let i = 0; i < code.length;) {
        const head = code[i++];
        const kind = (head & KIND) >>> 0;
        const count = kind === 0 ? head : head & ~KIND;
        if (o + count > n) throw new Error(`the picture has more than ${width} x ${height} pixels`);
        if (kind === SAME) {
            if (!previous) throw new Error(`the picture refers to picture ${baseId || 0}, which the engine does not hold`);
            out.set(previous.subarray(o, o + count), o);
        } else if (kind === RUN) {
            if (i >= code.length) throw new Error('the picture ends inside a run');
            out.fill(premultipliedBgra(code[i++]), o, o + count);
        } else if (kind === 0) {
            if (i + count > code.length) throw new Error('the picture ends inside a stretch');
            for (let k = 0; k < count; k++) out[o + k] = premultipliedBgra(code[i++]);
        } else {
            throw new Error('the picture has a stretch of no known kind');
        }
        o += count;
    }
    if (o !== n) throw new Error(`the picture has ${o} of ${width} x ${height} pixels`);
    return Buffer.from(out.buffer);
}

export const FRAME_DEFAULTS = { maxRate: 30, window: 2 };
const SLOW_CAPTURE_MS = 5000;
const MAX_IN_FLIGHT = 2;

export class FrameStream {
    constructor(session) {
        this.session = session;
        this.on = false;
        this.maxRate = FRAME_DEFAULTS.maxRate;
        this.window = FRAME_DEFAULTS.window;
        this.seq = 0;          // the last frame sent
        this.done = 0;         // the last frame the control finished with
        this.inFlight = 0;     // captures asked of the page, not handled yet
        this.tail = Promise.resolve(); // handles the captures in order
        this.needFull = false; // the next capture is coded without reference to the one before
        this.last = null;      // the last picture sent
        this.base = null;      // the page's last picture, which its next code may refer to
        this.lastStart = 0;
        this.force = true;     // the next picture is sent even when it equals the last one
        this.timer = null;
        this.lastError = null;
    }

    // The "frames" request: on or off, rate and window (each optional, kept when absent).
    configure(msg) {
        if (msg.maxRate !== undefined) {
            if (!(Number(msg.maxRate) > 0 && Number(msg.maxRate) <= 120)) throw new Error('"maxRate" must be a number of frames a second in (0, 120]');
            this.maxRate = Number(msg.maxRate);
        }
        if (msg.window !== undefined) {
            if (!(Number.isInteger(msg.window) && msg.window >= 1 && msg.window <= 8)) throw new Error('"window" must be an integer 1..8');
            this.window = msg.window;
        }
        this.on = Boolean(msg.on);
        this.force = true;
        this.schedule();
        return { maxRate: this.maxRate, window: this.window, seq: this.seq };
    }

    acknowledge(seq) {
        if (!Number.isInteger(seq) || seq < 1 || seq > this.seq) throw new Error(`frame ${seq} was not sent`);
        if (seq > this.done) this.done = seq;
        this.schedule();
    }

    // The picture changes for sure (a new movie, a new size): send the next one whatever it is.
    invalidate() {
        this.force = true;
        this.schedule();
    }

    stop() {
        this.on = false;
        clearTimeout(this.timer);
        this.timer = null;
    }

    schedule() {
        if (this.timer || !this.on || this.inFlight >= MAX_IN_FLIGHT) return;
        const s = this.session;
        if (!s.page || s.closed || !s.movieRunning || s.blocked) return; // the page's runtime resumes it
        if (this.seq - this.done + this.inFlight >= this.window) return; // frameDone resumes it
        const wait = Math.max(0, this.lastStart + 1000 / this.maxRate - Date.now());
        this.timer = setTimeout(() => {
            this.timer = null;
            this.capture();
        }, wait);
    }

    // Captures overlap (the page takes the next picture while the last one travels); their
    // results are handled in the order they were asked for, as each code may refer to the one
    // before.
    capture() {
        const s = this.session;
        if (!this.on || !s.page || s.closed || !s.movieRunning || s.blocked || this.seq - this.done + this.inFlight >= this.window) return;
        const page = s.page;
        const full = this.needFull || !this.base || this.base.page !== page;
        this.needFull = false;
        this.inFlight++;
        this.lastStart = Date.now();
        const slow = setTimeout(() => s.log(`engine: a frame capture has taken more than ${SLOW_CAPTURE_MS / 1000} s (the page is busy)`), SLOW_CAPTURE_MS);
        const taken = page.evaluate((args) => window.__engine.grab(args), { full }).then(
            (r) => r, (err) => ({ ok: false, error: err.message.split('\n')[0] }));
        this.tail = this.tail.then(() => taken).then((result) => {
            clearTimeout(slow);
            this.inFlight--;
            this.handle(page, result);
            this.schedule();
        });
        this.schedule();
    }

    handle(page, result) {
        const s = this.session;
        if (s.page !== page || s.closed) return;
        if (result.ok) {
            try {
                const base = this.base && this.base.page === page ? this.base : null;
                result.bgra = decodePicture(result, base);
                this.base = { page, id: result.id, width: result.width, height: result.height, bgra: result.bgra };
            } catch (err) {
                result = { ok: false, error: err.message };
            }
        }
        if (!result.ok) {
            this.needFull = true; // the page's next code must not refer to a picture the engine lacks
            if (result.error !== this.lastError) s.log(`engine: a frame capture failed and is skipped: ${result.error}`);
            this.lastError = result.error;
        } else if (this.force || !this.last || !this.last.equals(result.bgra)) {
            this.lastError = null;
            this.force = false;
            this.last = result.bgra;
            this.send(result.width, result.height, result.bgra);
        }
    }

    send(width, height, bytes) {
        if (!this.on) return;
        this.seq++;
        this.session.send({ ev: 'frame', seq: this.seq, width, height, format: 'bgra', premultiplied: true, bytes: bytes.toString('base64') });
    }
}
