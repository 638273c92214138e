// Frames a second the engine delivers to a control that takes every frame at once, against the
// frames the movie itself played in the same time (its own rate is the baseline of the run).
//
//   node bench-frames.mjs --engine ENGINE.mjs --movie BENCH_MOVIE.swf [--helper HELPER.swf] [--seconds N] [--max-rate N]
//
// The movie (BenchMovie.hx) is a 640 x 480 stage at 30 frames a second whose whole picture changes
// every frame; the player has the stage's size. Two runs: shapes (a movie's usual picture) and
// noise (random pixels, the worst case of the picture code). Prints one line with the ratio each.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';

const opts = { seconds: '10', 'max-rate': '60' };
for (let i = 2; i < process.argv.length; i += 2) opts[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (!opts.engine || !opts.movie) {
    console.error('usage: bench-frames.mjs --engine ENGINE.mjs --movie BENCH_MOVIE.swf [--seconds N] [--max-rate N]');
    process.exit(2);
}
const WIDTH = 640;
const HEIGHT = 480;
const WARM_UP_MS = 2000;
const WAIT_MS = 60000;

function startEngine() {
    const args = [opts.engine, '--listen', '127.0.0.1:0', ...(opts.helper ? ['--avm1-helper', opts.helper] : [])];
    const child = spawn(process.execPath, args, { stdio: ['ignore', 'pipe', 'inherit'] });
    return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('the engine did not start within 60 s')), WAIT_MS);
        let out = '';
        child.stdout.setEncoding('utf8');
        child.stdout.on('data', (d) => {
            out += d;
            const m = /listening on [^:]+:(\d+)\n/.exec(out);
            if (m) {
                clearTimeout(timer);
                resolve({ child, port: Number(m[1]) });
            }
        });
        child.on('exit', (code) => reject(new Error(`the engine ended (${code})`)));
    });
}

// The control's side, as small as the benchmark needs: replies by id, flashCalls answered with
// nothing, every frame decoded and acknowledged at once.
function connect(port, onFrame) {
    const socket = net.connect(port, '127.0.0.1');
    socket.setNoDelay(true);
    let id = 0;
    const pending = new Map();
    let buffer = '';
    socket.setEncoding('utf8');
    const request = (op, fields = {}) => new Promise((resolve, reject) => {
        const n = ++id;
        const timer = setTimeout(() => reject(new Error(`no reply to ${op}`)), WAIT_MS);
        timer.unref();
        pending.set(n, (m) => { clearTimeout(timer); resolve(m); });
        socket.write(JSON.stringify({ id: n, op, ...fields }) + '\n');
    });
    socket.on('data', (chunk) => {
        buffer += chunk;
        for (let nl = buffer.indexOf('\n'); nl >= 0; nl = buffer.indexOf('\n')) {
            const m = JSON.parse(buffer.slice(0, nl));
            buffer = buffer.slice(nl + 1);
            if ('re' in m) {
                const p = pending.get(m.re);
                if (p) { pending.delete(m.re); p(m); }
            } else if (m.ev === 'frame') {
                onFrame(m);
                request('frameDone', { seq: m.seq });
            } else if (m.ev === 'flashCall') {
                request('return', { call: m.call, xml: '' });
            }
        }
    });
    return new Promise((resolve, reject) => {
        socket.once('connect', () => resolve({ request, close: () => socket.destroy() }));
        socket.once('error', reject);
    });
}

async function run(port, picture) {
    let frames = 0;
    let bytes = 0;
    const c = await connect(port, (f) => {
        frames++;
        bytes += Buffer.from(f.bytes, 'base64').length; // the control decodes every frame
    });
    try {
        await c.request('hello', { version: 2, width: WIDTH, height: HEIGHT });
        const load = await c.request('load', { url: 'file:///C:/bench/bench_movie.swf', base: '', flashVars: `picture=${picture}`, bytes: fs.readFileSync(opts.movie).toString('base64') });
        if (!load.ok) throw new Error(`the movie did not load: ${load.error}`);
        const played = async () => Number(/<number>(\d+)<\/number>/.exec((await c.request('call', { xml: '<invoke name="played" returntype="xml"><arguments></arguments></invoke>' })).xml)[1]);
        await c.request('frames', { on: true, maxRate: Number(opts['max-rate']), window: 2 });
        await new Promise((r) => setTimeout(r, WARM_UP_MS));
        const f0 = frames;
        const p0 = await played();
        const t0 = performance.now();
        await new Promise((r) => setTimeout(r, Number(opts.seconds) * 1000));
        const f1 = frames;
        const p1 = await played();
        const seconds = (performance.now() - t0) / 1000;
        await c.request('frames', { on: false });
        const delivered = (f1 - f0) / seconds;
        const movie = (p1 - p0) / seconds;
        console.log(`${picture}: frames of ${WIDTH}x${HEIGHT} (${(bytes / Math.max(1, frames) / 1024) | 0} KiB each) over ${seconds.toFixed(1)} s: ` +
            `delivered ${delivered.toFixed(1)}/s, the movie played ${movie.toFixed(1)}/s (its rate ${load.frameRate}); ` +
            `ratio (delivered / played): ${(delivered / movie).toFixed(2)}`);
    } finally {
        c.close();
    }
}

const engine = await startEngine();
try {
    await run(engine.port, 'shapes');
    await run(engine.port, 'noise');
} finally {
    engine.child.kill('SIGTERM');
}
