// Plays movies in Ruffle (an independent Flash player) inside headless Chromium, with a page that
// takes the runtime's side of ExternalInterface: it answers the bridge movie's requests from a
// table, records every request text, maps the bridge's file-style URLs back to served files, and
// lets the test call into the movie.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const ruffleDir = path.join(here, 'node_modules', '@ruffle-rs', 'ruffle');
const playwrightEntry = path.join(here, 'node_modules', 'playwright-core', 'index.mjs');

// Flags Chromium needs as root on this machine, and no network chatter.
const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=no-user-gesture-required'];

export function requireTools() {
    const missing = [];
    if (!fs.existsSync(path.join(ruffleDir, 'ruffle.js'))) missing.push('@ruffle-rs/ruffle (npm install in tests/bridge/movie)');
    if (!fs.existsSync(playwrightEntry)) missing.push('playwright-core (npm install in tests/bridge/movie)');
    const chromium = process.env.VZ_CHROMIUM || '/usr/bin/chromium';
    if (!fs.existsSync(chromium)) missing.push(`chromium at ${chromium} (Debian package chromium)`);
    if (missing.length) {
        // A machine without the player must fail, never skip.
        throw new Error('bridge movie harness cannot run, missing: ' + missing.join(', '));
    }
    return chromium;
}

const page = `<!doctype html><html><head><meta charset="utf-8"></head><body><div id="stage"></div>
<script>
window.RufflePlayer = { config: { logLevel: "info", autoplay: "on", unmuteOverlay: "hidden",
  splashScreen: false, allowScriptAccess: true, letterbox: "off", warnOnUnsupportedContent: false } };
</script>
<script src="/ruffle/ruffle.js"></script>
</body></html>`;

// Runs inside the page before any script: the host side of ExternalInterface.
function pageSetup() {
    const host = {
        requests: [],     // every call the movie made to pelk.*, in order
        logs: [],         // what the test movies report through vzHarness.log
        fetches: [],      // every URL the player fetched
        fscommands: [],   // FSCommands the movie sent
        answers: {},      // name -> answer text (as the player hands it to the movie)
        sequences: {},    // name -> list of answers used one after the other
        files: {},        // file name (after the last slash or backslash) -> served path
        t0: performance.now(),
    };
    window.__vz = host;
    // This player hands the movie the text "null" for an empty string result, where the Windows
    // player hands it the empty text; both read as nothing, so the empty answer goes as undefined.
    const deliver = (text) => (text === '' ? undefined : text);
    // Live mode: the test's server answers through a host process (a synchronous request, as
    // the player waits for the runtime's answer). What the runtime hands the player's
    // CallFunction during the call comes back with the answer and reaches the movie before it.
    host.live = false;
    host.deliveries = [];
    host.deliveryErrors = [];
    const post = (url, payload) => {
        const request = new XMLHttpRequest();
        request.open('POST', url, false);
        request.setRequestHeader('content-type', 'application/json');
        request.send(JSON.stringify(payload));
        return JSON.parse(request.responseText);
    };
    const entity = (text) => text.replace(/&(quot|lt|gt|apos|amp);/g, (_, e) => ({ quot: '"', lt: '<', gt: '>', apos: "'", amp: '&' })[e]);
    host.perform = (deliveries) => {
        for (const d of deliveries || []) {
            host.deliveries.push(d);
            if (d.kind !== 'invoke') continue; // SetVariable: movies of version 9 and later never see it
            const name = entity((/<invoke name="([^"]*)"/.exec(d.text) || [])[1] || '');
            const args = [...d.text.matchAll(/<string>([\s\S]*?)<\/string>/g)].map((m) => entity(m[1]));
            try {
                window.__vzPlayer[name](...args);
            } catch (err) {
                host.deliveryErrors.push(name + ': ' + String(err));
            }
        }
    };
    host.answer = (name, args) => {
        host.requests.push({ name, args, t: performance.now() - host.t0 });
        if (host.live) {
            const reply = post('/vz/call', { name, args });
            host.perform(reply.deliveries);
            return reply.text === null ? undefined : deliver(reply.text);
        }
        const seq = host.sequences[name];
        if (seq && seq.length) return deliver(seq.shift());
        if (Object.prototype.hasOwnProperty.call(host.answers, name)) return deliver(host.answers[name]);
        return undefined;
    };
    // ExternalInterface evaluates the call's name as an expression in the page: every path below
    // window.pelk must be callable.
    const node = (name) => new Proxy(function (...args) { return host.answer(name, args); }, {
        get(target, prop) {
            if (typeof prop !== 'string' || prop === 'then' || prop === 'toJSON') return undefined;
            return node(name + '.' + prop);
        },
    });
    window.pelk = node('pelk');
    window.vzHarness = {
        log: (text) => { host.logs.push({ text: String(text), t: performance.now() - host.t0 }); return true; },
        // Live mode: one command line for the host process; its lines come back joined.
        host: (words) => {
            const reply = post('/vz/host', { words: [].concat(words).map(String) });
            host.perform(reply.deliveries);
            return reply.lines.join('\n');
        },
    };
    const realFetch = window.fetch.bind(window);
    window.fetch = (input, init) => {
        const url = String(input instanceof Request ? input.url : input);
        host.fetches.push({ url, t: performance.now() - host.t0 });
        const decoded = decodeURIComponent(url);
        const base = decoded.split(/[\\/]/).pop();
        if (/^(file:|[A-Za-z]:)/.test(decoded) || decoded.includes('\\')) {
            const mapped = host.files[base];
            if (!mapped) return Promise.resolve(new Response('', { status: 404 }));
            // The response carries the file-style URL, which the player reports as the movie's _url,
            // as the Windows player would for a movie it read from that file.
            return realFetch(mapped, init).then((r) => r.arrayBuffer()).then((body) => {
                const response = new Response(body, { status: 200, headers: { 'content-type': 'application/x-shockwave-flash' } });
                Object.defineProperty(response, 'url', { value: url });
                return response;
            });
        }
        return realFetch(input, init);
    };
}

export class Harness {
    async start() {
        const chromiumPath = requireTools();
        this.files = new Map(); // served path -> bytes
        this.server = http.createServer((req, res) => this.serve(req, res));
        await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve));
        this.origin = `http://127.0.0.1:${this.server.address().port}`;
        const { chromium } = await import(playwrightEntry);
        this.browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
    }

    async stop() {
        if (this.browser) await this.browser.close();
        if (this.server) await new Promise((resolve) => this.server.close(resolve));
    }

    serve(req, res) {
        const url = new URL(req.url, this.origin);
        if (req.method === 'POST' && url.pathname.startsWith('/vz/') && this.onPost) {
            // Live mode: the page's synchronous requests, answered by the test (see open).
            let body = '';
            req.on('data', (chunk) => { body += chunk; });
            req.on('end', () => {
                Promise.resolve().then(() => this.onPost(url.pathname, JSON.parse(body))).then((reply) => {
                    res.writeHead(200, { 'content-type': 'application/json' });
                    res.end(JSON.stringify(reply));
                }, (err) => {
                    res.writeHead(500);
                    res.end(String(err));
                });
            });
            return;
        }
        if (url.pathname === '/') {
            res.writeHead(200, { 'content-type': 'text/html' });
            return res.end(page);
        }
        if (url.pathname.startsWith('/ruffle/')) {
            const file = path.join(ruffleDir, path.basename(url.pathname));
            if (fs.existsSync(file)) {
                const type = file.endsWith('.wasm') ? 'application/wasm' : 'text/javascript';
                res.writeHead(200, { 'content-type': type });
                return fs.createReadStream(file).pipe(res);
            }
        }
        const bytes = this.files.get(url.pathname);
        if (bytes) {
            res.writeHead(200, { 'content-type': 'application/x-shockwave-flash' });
            return res.end(bytes);
        }
        res.writeHead(404);
        res.end();
    }

    // Serves bytes at /m/<name>; returns the path.
    addFile(name, bytes) {
        const p = '/m/' + encodeURIComponent(name);
        this.files.set(p, bytes);
        return p;
    }

    // Opens a page and plays `movieUrl` with `flashVars`. `setup` (run in the page before the
    // movie starts) fills in answers and file mappings. With `live`, every pelk.* call and every
    // vzHarness.host command goes to `this.onPost(path, payload)` (set by the test), whose reply
    // gives the answer text and what is delivered into the movie. `size` is the player's size in
    // CSS pixels (a movie of that stage size plays unscaled, one stage pixel a page pixel).
    async open({ movieUrl, flashVars = {}, answers = {}, sequences = {}, files = {}, live = false, size = [550, 400] }) {
        const context = await this.browser.newContext();
        await context.addInitScript(pageSetup);
        const pg = await context.newPage();
        const traces = [];
        const errors = [];
        pg.on('console', (msg) => {
            const text = msg.text(); if (process.env.VZ_DEBUG) console.log('[page]', text.slice(0, 300));
            // Ruffle logs trace() output at level info from its log adapter.
            const m = /log_adapter\.rs:\d+%c (.*) color: whitesmoke; background: #444 color: gray; font-style: italic color: inherit$/s.exec(text);
            if (m) traces.push(m[1]);
            else if (/^%cINFO%c web\/src\/log_adapter/.test(text)) traces.push(text);
            if (msg.type() === 'error' && !/Failed to load resource/.test(text)) errors.push(text);
        });
        pg.on('pageerror', (err) => errors.push(String(err)));
        await pg.goto(this.origin + '/');
        await pg.evaluate(({ answers, sequences, files, live }) => {
            Object.assign(window.__vz.answers, answers);
            Object.assign(window.__vz.sequences, sequences);
            Object.assign(window.__vz.files, files);
            window.__vz.live = live;
        }, { answers, sequences, files, live });
        await pg.evaluate(async ({ movieUrl, flashVars, size }) => {
            const player = window.RufflePlayer.newest().createPlayer();
            player.style.width = `${size[0]}px`;
            player.style.height = `${size[1]}px`;
            player.onFSCommand = (command, args) => { window.__vz.fscommands.push({ command, args }); return true; };
            document.getElementById('stage').appendChild(player);
            window.__vzPlayer = player;
            await player.ruffle().load({ url: movieUrl, parameters: flashVars, allowScriptAccess: true });
        }, { movieUrl, flashVars, size });
        return new Session(context, pg, traces, errors);
    }
}

export class Session {
    constructor(context, pg, traces, errors) {
        this.context = context;
        this.page = pg;
        this.traces = traces;
        this.errors = errors;
    }

    async state() {
        return this.page.evaluate(() => ({
            requests: window.__vz.requests,
            logs: window.__vz.logs,
            fetches: window.__vz.fetches,
            fscommands: window.__vz.fscommands,
            deliveries: window.__vz.deliveries,
            deliveryErrors: window.__vz.deliveryErrors,
        }));
    }

    // Live mode: hands deliveries (the runtime's CallFunction texts) to the movie, as the runtime
    // does from its message loop.
    async deliver(deliveries) {
        await this.page.evaluate((list) => window.__vz.perform(list), deliveries);
    }

    // Waits until `predicate(state)` holds, or fails after `timeoutMs`.
    async waitFor(predicate, what, timeoutMs = 15000) {
        const end = Date.now() + timeoutMs;
        for (;;) {
            const s = await this.state();
            if (predicate(s, this)) return s;
            if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
            await new Promise((r) => setTimeout(r, 50));
        }
    }

    // Calls an ExternalInterface callback that the movie registered.
    async callMovie(name, ...args) {
        return this.page.evaluate(({ name, args }) => window.__vzPlayer[name](...args), { name, args });
    }

    // The colour [r, g, b] of each point [x, y] (page pixels from the player's top left corner) in
    // a screenshot of the page: what the player drew, whatever renderer it chose.
    async pixels(points) {
        const box = await this.page.locator('#stage').boundingBox();
        const png = (await this.page.screenshot()).toString('base64');
        return this.page.evaluate(async ({ png, points, x0, y0 }) => {
            const image = await createImageBitmap(await (await fetch('data:image/png;base64,' + png)).blob());
            const canvas = document.createElement('canvas');
            canvas.width = image.width;
            canvas.height = image.height;
            const g = canvas.getContext('2d');
            g.drawImage(image, 0, 0);
            return points.map(([x, y]) => [...g.getImageData(Math.round(x0 + x), Math.round(y0 + y), 1, 1).data.slice(0, 3)]);
        }, { png, points, x0: box.x, y0: box.y });
    }

    async setAnswer(name, text) {
        await this.page.evaluate(({ name, text }) => { window.__vz.answers[name] = text; }, { name, text });
    }

    async close() {
        await this.context.close();
    }
}

// The text the player hands the movie for a runtime answer "<string>...</string>": the XML
// content with its entities resolved.
export function playerText(answer) {
    const m = /^<string>([\s\S]*)<\/string>$/.exec(answer);
    const body = m ? m[1] : answer;
    return body.replace(/&(quot|lt|gt|apos|amp);/g, (_, e) => ({ quot: '"', lt: '<', gt: '>', apos: "'", amp: '&' })[e]);
}
