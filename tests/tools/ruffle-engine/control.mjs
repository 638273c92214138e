// The player control's side of the engine protocol, for the tests: requests with replies,
// events in a queue, and an engine process started and stopped around the test file.
import { spawn } from 'node:child_process';
import net from 'node:net';

const WAIT_MS = 20000;

export async function startEngine(engineScript, helper) {
    const child = spawn(process.execPath, [engineScript, '--listen', '127.0.0.1:0', '--avm1-helper', helper], { stdio: ['ignore', 'pipe', 'pipe'] });
    const engine = { child, stderr: '', port: 0 };
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (d) => { engine.stderr += d; });
    engine.port = await new Promise((resolve, reject) => {
        let out = '';
        const timer = setTimeout(() => reject(new Error('the engine did not say it listens within 60 s:\n' + engine.stderr)), 60000);
        child.stdout.setEncoding('utf8');
        child.stdout.on('data', (d) => {
            out += d;
            const m = /^ruffle-engine listening on 127\.0\.0\.1:(\d+)\n/.exec(out);
            if (m) { clearTimeout(timer); resolve(Number(m[1])); }
        });
        child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`the engine ended (${code}):\n${engine.stderr}`)); });
    });
    engine.stop = () => new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', resolve);
        child.kill('SIGTERM');
    });
    return engine;
}

export class Control {
    static connect(port) {
        return new Promise((resolve, reject) => {
            const socket = net.connect(port, '127.0.0.1', () => resolve(new Control(socket)));
            socket.once('error', reject);
        });
    }

    constructor(socket) {
        this.socket = socket;
        this.id = 0;
        this.pending = new Map();
        this.events = [];
        this.waiters = [];
        this.replies = []; // every reply, in arrival order
        this.closed = new Promise((resolve) => socket.once('close', resolve));
        let buffer = '';
        socket.setEncoding('utf8');
        socket.on('data', (chunk) => {
            buffer += chunk;
            for (let nl = buffer.indexOf('\n'); nl >= 0; nl = buffer.indexOf('\n')) {
                const message = JSON.parse(buffer.slice(0, nl));
                buffer = buffer.slice(nl + 1);
                this.onMessage(message);
            }
        });
    }

    onMessage(message) {
        if ('re' in message) {
            this.replies.push(message);
            const p = this.pending.get(message.re);
            if (p) { this.pending.delete(message.re); p(message); }
            return;
        }
        if (message.ev === 'log') return;
        if (this.onEvent && this.onEvent(message)) return;
        this.events.push(message);
        this.waiters = this.waiters.filter((w) => !w());
    }

    // Sends a request; resolves with its reply.
    request(op, fields = {}) {
        const id = ++this.id;
        this.socket.write(JSON.stringify({ id, op, ...fields }) + '\n');
        return this.withTimeout(new Promise((resolve) => this.pending.set(id, resolve)), `the reply to ${op}`);
    }

    raw(line) {
        this.socket.write(line + '\n');
    }

    // Resolves with (and removes) the first queued event that `match` accepts.
    event(match, what) {
        return this.withTimeout(new Promise((resolve) => {
            const look = () => {
                const i = this.events.findIndex(match);
                if (i < 0) return false;
                resolve(this.events.splice(i, 1)[0]);
                return true;
            };
            if (!look()) this.waiters.push(look);
        }), what);
    }

    flashCall(name) {
        return this.event((e) => e.ev === 'flashCall' && e.xml.startsWith(`<invoke name="${name}" `), `a flashCall of ${name}`);
    }

    withTimeout(promise, what) {
        let timer;
        return Promise.race([promise, new Promise((_, reject) => {
            timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), WAIT_MS);
        })]).finally(() => clearTimeout(timer));
    }

    close() {
        this.socket.destroy();
    }
}
