// The engine process: plays Flash movies in Ruffle inside one headless Chromium for player
// controls that connect over TCP (protocol.md). One connection is one player.
//
//   node engine.mjs [--listen HOST:PORT] [--avm1-helper HELPER.swf]
//
// The address comes from --listen, else VZ_PLAYER_ENGINE_ADDRESS, else 127.0.0.1:47600; the
// helper movie (compiled from avm1_helper.as by as2c) from --avm1-helper, else
// VZ_ENGINE_AVM1_HELPER. Prints "ruffle-engine listening on HOST:PORT" once it accepts connections.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { pageHtml } from './lib/page.mjs';
import { Session, respondJson } from './lib/session.mjs';
import { firstDoAction } from './lib/swf.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const ruffleDir = path.join(here, 'node_modules', '@ruffle-rs', 'ruffle');
const playwrightEntry = path.join(here, 'node_modules', 'playwright-core', 'index.mjs');

// Flags Chromium needs as root on this machine, and no network chatter.
const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=no-user-gesture-required',
    // A page that waits for the control must keep its timers running when nobody looks at it.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'];

function parseArgs(argv) {
    const opts = {};
    for (let i = 0; i < argv.length; i++) {
        const a = argv[i];
        if (a === '--listen' || a === '--avm1-helper') opts[a.slice(2)] = argv[++i];
        else throw new Error(`unknown argument ${a}`);
    }
    return opts;
}

function splitAddress(text) {
    const m = /^(.*):(\d+)$/.exec(text);
    if (!m) throw new Error(`the address "${text}" is not HOST:PORT`);
    return { host: m[1].replace(/^\[|\]$/g, ''), port: Number(m[2]) };
}

class Engine {
    constructor() {
        this.sessions = new Map(); // token -> session
    }

    async start(opts) {
        const missing = [];
        if (!fs.existsSync(path.join(ruffleDir, 'ruffle.js'))) missing.push('@ruffle-rs/ruffle (scripts/deps.sh installs it)');
        if (!fs.existsSync(playwrightEntry)) missing.push('playwright-core (scripts/deps.sh installs it)');
        const chromium = process.env.VZ_CHROMIUM || '/usr/bin/chromium';
        if (!fs.existsSync(chromium)) missing.push(`chromium at ${chromium} (Debian package chromium)`);
        if (missing.length) throw new Error('missing: ' + missing.join(', '));
        this.ruffleVersion = JSON.parse(fs.readFileSync(path.join(ruffleDir, 'package.json'), 'utf8')).version;

        const helper = opts['avm1-helper'] || process.env.VZ_ENGINE_AVM1_HELPER;
        this.avm1Actions = null;
        if (helper) this.avm1Actions = firstDoAction(fs.readFileSync(helper));
        else console.error('ruffle-engine: no AVM1 helper movie given; getVariable, setVariable and the timeline operations fail');

        this.http = http.createServer((req, res) => this.serve(req, res));
        await new Promise((resolve) => this.http.listen(0, '127.0.0.1', resolve));
        this.origin = `http://127.0.0.1:${this.http.address().port}`;
        const { chromium: launcher } = await import(playwrightEntry);
        this.browser = await launcher.launch({ executablePath: chromium, args: chromiumArgs });
        this.browser.on('disconnected', () => {
            if (this.stopping) return;
            console.error('ruffle-engine: Chromium ended; the engine ends');
            for (const s of this.sessions.values()) s.send({ ev: 'failed', error: 'the engine lost its browser' });
            process.exit(3);
        });

        const { host, port } = splitAddress(opts.listen || process.env.VZ_PLAYER_ENGINE_ADDRESS || '127.0.0.1:47600');
        this.tcp = net.createServer((socket) => {
            socket.setNoDelay(true);
            const token = crypto.randomBytes(12).toString('hex');
            this.sessions.set(token, new Session(this, socket, token));
        });
        await new Promise((resolve, reject) => {
            this.tcp.once('error', reject);
            this.tcp.listen(port, host, resolve);
        });
        const bound = this.tcp.address();
        process.stdout.write(`ruffle-engine listening on ${host}:${bound.port}\n`);
    }

    forget(session) {
        this.sessions.delete(session.token);
    }

    async stop() {
        this.stopping = true;
        for (const s of [...this.sessions.values()]) s.socket.destroy();
        if (this.tcp) this.tcp.close();
        if (this.browser) await this.browser.close().catch(() => {});
        if (this.http) this.http.close();
    }

    serve(req, res) {
        const url = new URL(req.url, this.origin);
        if (req.method === 'GET') {
            if (url.pathname === '/') {
                if (!this.sessions.has(url.searchParams.get('t'))) { res.writeHead(404); return res.end(); }
                res.writeHead(200, { 'content-type': 'text/html' });
                return res.end(pageHtml(url.searchParams.get('t')));
            }
            if (url.pathname === '/favicon.ico') {
                res.writeHead(204);
                return res.end();
            }
            if (url.pathname === '/engine/invoke_xml.mjs') {
                res.writeHead(200, { 'content-type': 'text/javascript' });
                return fs.createReadStream(path.join(here, 'lib', 'invoke_xml.mjs')).pipe(res);
            }
            if (url.pathname.startsWith('/ruffle/')) {
                const file = path.join(ruffleDir, path.basename(url.pathname));
                if (fs.existsSync(file)) {
                    res.writeHead(200, { 'content-type': file.endsWith('.wasm') ? 'application/wasm' : 'text/javascript' });
                    return fs.createReadStream(file).pipe(res);
                }
            }
            res.writeHead(404);
            return res.end();
        }
        if (req.method !== 'POST' || !url.pathname.startsWith('/engine/')) {
            res.writeHead(404);
            return res.end();
        }
        let body = '';
        req.setEncoding('utf8');
        req.on('data', (chunk) => { body += chunk; });
        req.on('end', () => {
            let payload;
            try {
                payload = JSON.parse(body);
            } catch {
                res.writeHead(400);
                return res.end();
            }
            const session = this.sessions.get(payload.token);
            if (!session || session.closed) {
                // The control is gone: the page gets answers that let the movie go on.
                if (url.pathname === '/engine/fetch') { res.writeHead(200, { 'x-engine-status': '0' }); return res.end(); }
                return respondJson(res, { xml: '<undefined/>' });
            }
            switch (url.pathname) {
                case '/engine/call': return session.onPageCall(payload, res);
                case '/engine/ran': return session.onPageRan(payload, res);
                case '/engine/fetch': return session.onPageFetch(payload, res);
                case '/engine/event': return session.onPageEvent(payload, res);
                default: res.writeHead(404); return res.end();
            }
        });
    }
}

const engine = new Engine();
for (const signal of ['SIGINT', 'SIGTERM']) {
    process.on(signal, () => engine.stop().finally(() => process.exit(0)));
}
try {
    await engine.start(parseArgs(process.argv.slice(2)));
} catch (err) {
    console.error(`ruffle-engine: ${err.message}`);
    await engine.stop();
    process.exit(2);
}
