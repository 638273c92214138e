// One control connection: one page with one Ruffle player, the control's requests turned into
// operations in that page, and the page's calls, fscommands and fetches turned into events.
import { FrameStream } from './frames.mjs';
import { InputQueue, inputEvents } from './input.mjs';
import { inspectMovie, withFirstFrameActions } from './swf.mjs';
import { pageRuntime } from './page.mjs';

export const WAIT_MS = 30000;

// Operations without a result: while the movie waits for a flashCall's return they are answered
// at once and handed to the movie with that return, in order.
const DEFERRABLE = new Set(['call', 'setVariable', 'play', 'stop', 'rewind', 'back', 'forward', 'gotoFrame', 'gotoLabel', 'resize']);
const PAGE_OPS = new Set([...DEFERRABLE, 'getVariable', 'state']);
const INPUT_OPS = new Set(['mouse', 'key', 'char']);
const SCALE_MODES = new Map(['showAll', 'noBorder', 'exactFit', 'noScale'].map((m) => [m.toLowerCase(), m]));

const playerConfig = {
    autoplay: 'on', unmuteOverlay: 'hidden', splashScreen: false, letterbox: 'off', warnOnUnsupportedContent: false,
    allowScriptAccess: true, logLevel: 'info', upgradeToHttps: false, contextMenu: 'off', openUrlMode: 'deny',
    allowNetworking: 'all', showSwfDownload: false,
    // The movie's scripts wait for the control during calls: Ruffle's script time limit must
    // not end a script that waits for an answer (each wait is bounded by the engine instead).
    maxExecutionDuration: 120,
};

// The host's view of the stage (the "view" request), as Ruffle's configuration for the next load.
export function viewConfig(view) {
    const config = { scale: view.scale, salign: view.align };
    if (view.transparent) Object.assign(config, { wmode: 'transparent', backgroundColor: null });
    else if (view.background) config.backgroundColor = view.background;
    return config;
}

function parseView(msg, current) {
    const view = { ...current };
    if (msg.scale !== undefined) {
        const mode = SCALE_MODES.get(String(msg.scale).toLowerCase());
        if (!mode) throw new Error('"scale" must be showAll, noBorder, exactFit or noScale');
        view.scale = mode;
    }
    if (msg.align !== undefined) {
        const align = String(msg.align).toUpperCase();
        if (!/^[TBLR]*$/.test(align)) throw new Error('"align" must be letters of T, B, L, R (or empty)');
        view.align = align;
    }
    if (msg.background !== undefined) {
        if (msg.background !== null && !/^#[0-9A-Fa-f]{6}$/.test(msg.background)) throw new Error('"background" must be "#RRGGBB" or null');
        view.background = msg.background && msg.background.toUpperCase();
    }
    if (msg.transparent !== undefined) view.transparent = Boolean(msg.transparent);
    return view;
}

// A Windows path as a file URL (C:\dir\m.swf -> file:///C:/dir/m.swf); other texts unchanged.
export function movieUrl(text) {
    if (/^[A-Za-z]:[\\/]/.test(text)) return 'file:///' + text.replace(/\\/g, '/');
    return text;
}

function flashVarsObject(text) {
    const out = {};
    for (const [k, v] of new URLSearchParams(text || '')) out[k] = v;
    return out;
}

export class Session {
    constructor(engine, socket, token) {
        this.engine = engine;
        this.socket = socket;
        this.token = token;
        this.seq = 0;            // numbers the page operations in arrival order
        this.calls = 0;          // numbers the flashCalls
        this.fetchCount = 0;
        this.inflight = new Map(); // seq -> { item, reply } sent to the page, not answered yet
        this.blocked = null;     // the flashCall the movie waits for
        this.fetches = new Map(); // fetch id -> { resolve, timer }
        this.page = null;
        this.context = null;
        this.onMovieRuns = null;
        this.width = 550;
        this.height = 400;
        this.closed = false;
        this.movieRunning = false; // a movie was loaded into the page and runs
        this.view = { scale: 'showAll', align: '', background: null, transparent: false };
        this.frames = new FrameStream(this);
        this.input = new InputQueue(this);
        this.buffer = '';
        this.chain = Promise.resolve(); // loads run one after the other
        this.warm = this.makePage();
        this.warm.catch(() => {});
        socket.setEncoding('utf8');
        socket.on('data', (chunk) => this.onData(chunk));
        socket.on('close', () => this.drop());
        socket.on('error', () => this.drop());
    }

    send(message) {
        if (this.closed) return;
        this.socket.write(JSON.stringify(message) + '\n');
    }

    reply(id, fields) { this.send({ re: id, ok: true, ...fields }); }
    fail(id, error) { this.send({ re: id, ok: false, error }); }
    log(text) { this.send({ ev: 'log', text }); }

    onData(chunk) {
        this.buffer += chunk;
        for (let nl = this.buffer.indexOf('\n'); nl >= 0; nl = this.buffer.indexOf('\n')) {
            const line = this.buffer.slice(0, nl).trim();
            this.buffer = this.buffer.slice(nl + 1);
            if (line) this.onLine(line);
        }
        if (this.buffer.length > 256 * 1024 * 1024) {
            this.log('engine: a request line longer than 256 MB; the connection is closed');
            this.socket.destroy();
        }
    }

    onLine(line) {
        let msg;
        try {
            msg = JSON.parse(line);
        } catch {
            return this.fail(null, 'the request is no JSON object');
        }
        if (!msg || typeof msg !== 'object' || !Number.isInteger(msg.id)) return this.fail(null, 'the request has no integer "id"');
        try {
            this.dispatch(msg);
        } catch (err) {
            this.fail(msg.id, String(err.message || err));
        }
    }

    dispatch(msg) {
        const { id, op } = msg;
        if (op === 'hello') {
            if (Number.isFinite(msg.width)) this.width = msg.width;
            if (Number.isFinite(msg.height)) this.height = msg.height;
            return this.reply(id, { engine: `ruffle ${this.engine.ruffleVersion}`, version: 2 });
        }
        if (op === 'load') {
            this.chain = this.chain.then(() => this.load(msg)).catch((err) => this.fail(id, String(err.message || err)));
            return;
        }
        if (op === 'return') return this.onReturn(msg);
        if (op === 'fetched') return this.onFetched(msg);
        if (op === 'close') {
            this.reply(id, {});
            this.socket.end();
            return this.drop();
        }
        if (op === 'view') {
            this.view = parseView(msg, this.view);
            return this.reply(id, { pending: Boolean(this.page) });
        }
        if (op === 'frames') return this.reply(id, this.frames.configure(msg));
        if (op === 'frameDone') {
            this.frames.acknowledge(msg.seq);
            return this.reply(id, {});
        }
        if (INPUT_OPS.has(op)) {
            const events = inputEvents(msg);
            if (!this.page || !this.movieRunning) return this.fail(id, 'no movie is loaded');
            this.input.push(events);
            return this.reply(id, {});
        }
        if (op === 'resize') {
            this.resizeViewport(msg);
            if (!this.page) return this.reply(id, {}); // kept for the next load
        }
        if (PAGE_OPS.has(op)) return this.pageOp(msg);
        return this.fail(id, `unknown op "${op}"`);
    }

    // ---- loading ----

    async load(msg) {
        const url = movieUrl(String(msg.url || ''));
        let bytes;
        if (typeof msg.bytes === 'string' && msg.bytes !== '') {
            bytes = Buffer.from(msg.bytes, 'base64');
        } else {
            if (!url) return this.fail(msg.id, 'load needs "bytes" or a "url"');
            const got = await this.fetch(url);
            if (!(got.status >= 200 && got.status < 300)) return this.fail(msg.id, `fetching ${url} failed (status ${got.status})`);
            bytes = got.bytes;
        }
        let info;
        try {
            info = inspectMovie(bytes);
        } catch (err) {
            return this.fail(msg.id, err.message);
        }
        const helped = this.engine.avm1Actions ? withFirstFrameActions(info, this.engine.avm1Actions) : null;
        const page = await this.freshPage();
        // Relative URLs resolve against the base, else against the movie's folder (as in Flash).
        const base = movieUrl(String(msg.base || '')) || (/^[a-z][a-z0-9+.-]*:\/\//i.test(url) ? url.replace(/[^/]*([?#].*)?$/, '') : '');
        // The movie may call out (and wait) in its first frame, before Ruffle's own metadata comes
        // back: the first call or fscommand proves it runs, and the header read here answers.
        let replied = false;
        const answer = (m) => {
            if (replied) return;
            replied = true;
            this.reply(msg.id, m);
            this.movieRunning = true;
            this.frames.invalidate();
        };
        const header = info.header;
        this.onMovieRuns = header ? () => answer({
            width: header.width, height: header.height, frameRate: header.frameRate, frames: header.frames,
            version: info.version, background: header.background, actionScript3: info.actionScript3,
        }) : null;
        let result;
        try {
            result = await page.evaluate((args) => window.__engine.load(args), {
                data: (helped || bytes).toString('base64'),
                url: url || 'movie.swf', base, flashVars: flashVarsObject(msg.flashVars),
                width: this.width, height: this.height, avm1: Boolean(helped), config: { ...playerConfig, ...viewConfig(this.view) },
            });
        } catch (err) {
            result = { ok: false, error: `the player page failed: ${err.message.split('\n')[0]}` };
        }
        this.onMovieRuns = null;
        if (!result.ok) {
            if (replied) this.send({ ev: 'failed', error: result.error });
            else this.fail(msg.id, result.error);
            if (this.page === page) await this.closePage();
            return;
        }
        const m = result.metadata;
        answer({
            width: m.width, height: m.height, frameRate: m.frameRate, frames: m.numFrames, version: m.swfVersion,
            background: m.backgroundColor || '#FFFFFF', actionScript3: Boolean(m.isActionScript3),
        });
    }

    // A page with Ruffle ready; the first one is made when the control connects, so that the
    // first load does not wait for it.
    async freshPage() {
        const warm = this.warm;
        this.warm = null;
        await this.closePage();
        if (this.closed) throw new Error('the connection closed');
        const made = await (warm || this.makePage());
        if (this.closed) {
            await made.context.close().catch(() => {});
            throw new Error('the connection closed');
        }
        this.context = made.context;
        this.page = made.page;
        return made.page;
    }

    async makePage() {
        const context = await this.engine.browser.newContext({ viewport: { width: Math.max(1, this.width), height: Math.max(1, this.height) } });
        await context.addInitScript(pageRuntime);
        const page = await context.newPage();
        page.on('console', (m) => this.onConsole(m));
        page.on('pageerror', (err) => this.log(`page error: ${err.message}`));
        page.on('crash', () => this.send({ ev: 'failed', error: 'the player page crashed' }));
        await page.goto(`${this.engine.origin}/?t=${this.token}`);
        await page.waitForFunction(() => window.__engineXml && window.RufflePlayer);
        return { context, page };
    }

    onConsole(message) {
        const text = message.text();
        // Ruffle writes trace() output and its own warnings through its log adapter.
        const traced = /log_adapter\.rs:\d+%c (.*) color: whitesmoke; background: #444 color: gray; font-style: italic color: inherit$/s.exec(text);
        if (traced) return this.log(`trace: ${traced[1]}`);
        if (/GL Driver Message|Failed to load resource/.test(text)) return; // the browser's own noise
        if (message.type() === 'error' || message.type() === 'warning') this.log(`${message.type()}: ${text.replace(/%c/g, '')}`);
    }

    // The page follows the player's size, so that input lands where the frames show it.
    resizeViewport(msg) {
        const width = Number(msg.width);
        const height = Number(msg.height);
        if (!(width >= 1 && height >= 1 && width <= 16384 && height <= 16384)) throw new Error('"width" and "height" must be 1..16384');
        this.width = Math.round(width);
        this.height = Math.round(height);
        if (this.page) this.page.setViewportSize({ width: this.width, height: this.height }).catch(() => {});
        this.frames.invalidate();
    }

    async closePage() {
        this.movieRunning = false;
        this.input.reset();
        this.releaseBlocked();
        for (const [, entry] of this.inflight) entry.reply({ ok: false, error: 'the movie was replaced or closed' });
        this.inflight.clear();
        const context = this.context;
        this.page = null;
        this.context = null;
        this.onMovieRuns = null;
        if (context) await context.close().catch(() => {});
    }

    // ---- fetches through the control ----

    fetch(url) {
        const id = ++this.fetchCount;
        return new Promise((resolve) => {
            const timer = setTimeout(() => {
                this.fetches.delete(id);
                this.log(`engine: fetch ${id} of ${url} had no answer within ${WAIT_MS / 1000} s`);
                resolve({ status: 0, bytes: Buffer.alloc(0), url });
            }, WAIT_MS);
            this.fetches.set(id, { resolve, timer, url });
            this.send({ ev: 'fetch', fetch: id, url });
        });
    }

    onFetched(msg) {
        const entry = this.fetches.get(msg.fetch);
        if (!entry) return this.fail(msg.id, `fetch ${msg.fetch} is not waiting (answered already or timed out)`);
        this.fetches.delete(msg.fetch);
        clearTimeout(entry.timer);
        entry.resolve({ status: Number(msg.status) || 0, bytes: Buffer.from(String(msg.bytes || ''), 'base64'), url: msg.url || entry.url });
        this.reply(msg.id, {});
    }

    // ---- operations in the page ----

    pageOp(msg) {
        if (!this.page) return this.fail(msg.id, 'no movie is loaded');
        const item = { ...msg, seq: ++this.seq };
        delete item.id;
        const entry = { item, reply: (result) => this.answerOp(msg.id, item, result) };
        if (this.blocked) return this.whileBlocked(entry);
        this.inflight.set(item.seq, entry);
        this.page.evaluate((i) => window.__engine.run(i), item).then((result) => {
            if (!this.inflight.has(item.seq) || result.skipped) return; // answered with a flashCall
            this.inflight.delete(item.seq);
            entry.reply(result);
        }, (err) => {
            if (!this.inflight.delete(item.seq)) return;
            entry.reply({ ok: false, error: `the page did not run ${item.op}: ${err.message.split('\n')[0]}` });
        });
    }

    answerOp(id, item, result) {
        if (result.deferred) return this.reply(id, item.op === 'call' ? { xml: '<undefined/>', deferred: true } : { deferred: true });
        if (!result.ok) return this.fail(id, result.error);
        const { ok, ...fields } = result;
        this.reply(id, fields);
    }

    whileBlocked(entry) {
        if (DEFERRABLE.has(entry.item.op)) {
            this.blocked.deliveries.push(entry.item);
            entry.reply({ deferred: true });
        } else {
            this.blocked.runQueue.push(entry);
            this.pump();
        }
    }

    // The page asks for the answer to ExternalInterface.call: it blocks until we respond.
    onPageCall(body, res) {
        if (this.blocked || this.closed) return respondJson(res, { xml: '<undefined/>' });
        if (this.onMovieRuns) this.onMovieRuns();
        const call = ++this.calls;
        const timer = setTimeout(() => {
            this.log(`engine: flashCall ${call} had no return within ${WAIT_MS / 1000} s; the movie gets undefined`);
            this.finishCall('<undefined/>');
        }, WAIT_MS);
        this.blocked = { call, res, deliveries: [], runQueue: [], running: new Map(), returned: null, timer };
        // Operations sent to the page that it has not started: they wait behind this call.
        for (const [seq, entry] of [...this.inflight]) {
            if (seq <= body.lastStarted) continue;
            this.inflight.delete(seq);
            this.whileBlocked(entry);
        }
        this.send({ ev: 'flashCall', call, xml: String(body.xml) });
    }

    // Hands the page what must run while it waits: the deferred operations so far, then the
    // ones that need an answer now, in their order.
    pump() {
        const b = this.blocked;
        if (!b || !b.res || b.runQueue.length === 0) return;
        const now = b.runQueue.splice(0);
        for (const entry of now) b.running.set(entry.item.seq, entry);
        const items = [...b.deliveries.splice(0), ...now.map((e) => e.item)].sort((x, y) => x.seq - y.seq);
        const res = b.res;
        b.res = null;
        respondJson(res, { run: items });
    }

    onPageRan(body, res) {
        const b = this.blocked;
        if (!b) return respondJson(res, { xml: '<undefined/>' });
        for (const { seq, result } of body.results || []) {
            const entry = b.running.get(seq);
            if (entry) {
                b.running.delete(seq);
                entry.reply(result);
            }
        }
        b.res = res;
        if (b.returned !== null) return this.finishCall(b.returned);
        this.pump();
    }

    onReturn(msg) {
        const b = this.blocked;
        if (!b || b.call !== msg.call) return this.fail(msg.id, `flashCall ${msg.call} is not waiting (answered already or timed out)`);
        this.reply(msg.id, {});
        this.finishCall(typeof msg.xml === 'string' ? msg.xml : '');
    }

    finishCall(xml) {
        const b = this.blocked;
        if (!b) return;
        if (!b.res) {
            b.returned = xml; // a round of operations is running in the page: answer when it is back
            return;
        }
        clearTimeout(b.timer);
        this.blocked = null;
        respondJson(b.res, { xml, deliveries: b.deliveries.sort((x, y) => x.seq - y.seq) });
        this.frames.schedule();
        // Operations that needed an answer and came too late for this call run after it.
        for (const entry of b.runQueue) {
            this.inflight.set(entry.item.seq, entry);
            this.page.evaluate((i) => window.__engine.run(i), entry.item).then((r) => {
                if (this.inflight.delete(entry.item.seq) && !r.skipped) entry.reply(r);
            }, () => {});
        }
    }

    // Lets a waiting page go (the connection or the movie ends).
    releaseBlocked() {
        const b = this.blocked;
        if (!b) return;
        clearTimeout(b.timer);
        this.blocked = null;
        if (b.res) respondJson(b.res, { xml: '<undefined/>' });
        this.frames.schedule();
    }


    onPageFetch(body, res) {
        this.fetch(String(body.url)).then((got) => {
            res.writeHead(200, { 'content-type': 'application/octet-stream', 'x-engine-status': String(got.status), 'x-engine-url': encodeURIComponent(got.url) });
            res.end(got.bytes);
        });
    }

    onPageEvent(body, res) {
        if (this.onMovieRuns) this.onMovieRuns();
        if (body.ev === 'fscommand') this.send({ ev: 'fscommand', command: body.command, args: body.args });
        respondJson(res, {});
    }

    drop() {
        if (this.closed) return;
        this.closed = true;
        this.frames.stop();
        console.error(`ruffle-engine: a control disconnected; its player is dropped`);
        for (const [, f] of this.fetches) {
            clearTimeout(f.timer);
            f.resolve({ status: 0, bytes: Buffer.alloc(0), url: f.url });
        }
        this.fetches.clear();
        if (this.warm) this.warm.then((made) => made.context.close(), () => {}).catch(() => {});
        this.warm = null;
        this.closePage().finally(() => this.engine.forget(this));
    }
}

export function respondJson(res, payload) {
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify(payload));
}
