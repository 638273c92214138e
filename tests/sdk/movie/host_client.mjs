// The test side of movie_host (movie_host.cpp): the runtime's own call path in a child process,
// driven one command line at a time. Shared by the movie library's tests and the demo's.
import { spawn } from 'node:child_process';
import readline from 'node:readline';
import { playerText } from '../../bridge/movie/harness.mjs';

export const hex = (text) => (text === '' ? '-' : Buffer.from(text, 'utf8').toString('hex'));
export const unhex = (text) => (text === '-' ? '' : Buffer.from(text, 'hex').toString('utf8'));

// The request text the player hands the runtime for ExternalInterface.call(name, args...).
const xmlEscape = (text) => text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' })[c]);
function argumentXml(value) {
    if (value === null) return '<null/>';
    if (value === undefined) return '<undefined/>';
    if (typeof value === 'boolean') return value ? '<true/>' : '<false/>';
    if (typeof value === 'number') return `<number>${value}</number>`;
    return `<string>${xmlEscape(String(value))}</string>`;
}
export function requestText(name, args) {
    return `<invoke name="${xmlEscape(name)}" returntype="xml"><arguments>${args.map(argumentXml).join('')}</arguments></invoke>`;
}

// movie_host as a child process: one command, the lines up to its last one.
export class Host {
    constructor(exe) {
        this.child = spawn(exe, [], { stdio: ['pipe', 'pipe', 'inherit'] });
        this.lines = [];
        this.waiting = null;
        this.exited = new Promise((resolve) => this.child.on('exit', resolve));
        readline.createInterface({ input: this.child.stdout }).on('line', (line) => {
            this.lines.push(line);
            if (/^(ok|done|answer |error-command)/.test(line) && this.waiting) {
                const { resolve } = this.waiting;
                this.waiting = null;
                resolve(this.lines.splice(0));
            }
        });
    }

    send(line) {
        if (this.waiting) throw new Error(`host command while another runs: ${line}`);
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error(`the host did not answer: ${line}`)), 10000);
            this.waiting = { resolve: (lines) => { clearTimeout(timer); resolve(lines); } };
            this.child.stdin.write(line + '\n');
        }).then((lines) => {
            const last = lines[lines.length - 1];
            if (last.startsWith('error-command')) throw new Error(`the host refused: ${line}`);
            return lines;
        });
    }

    // Every method call the modules received: [name, form id, arguments...].
    async calls() {
        const log = await this.send('log');
        return log.filter((l) => l.startsWith('called ')).map((l) => l.split(' ').slice(1).map((w, i) => (i === 1 ? Number(w) : unhex(w))));
    }

    async quit() {
        this.child.stdin.write('quit\n');
        await this.exited;
    }
}

// Deliveries to the movie's form in a host reply; the rest of the lines.
export function split(lines, formId) {
    const deliveries = [];
    const rest = [];
    for (const line of lines) {
        const w = line.split(' ');
        if (w[0] === 'deliver' || w[0] === 'variable') {
            if (Number(w[1]) === formId) deliveries.push({ kind: w[0] === 'deliver' ? 'invoke' : 'variable', text: unhex(w[2]) });
        } else {
            rest.push(line);
        }
    }
    return { deliveries, rest };
}

// The harness's live-mode handler (Harness.onPost) for a movie playing in form `formId`: its
// calls are answered by the host, its host commands run there.
export function liveHandler(host, formId) {
    return async (route, payload) => {
        if (route === '/vz/call') {
            const lines = await host.send(`call ${hex(requestText(payload.name, payload.args))}`);
            const { deliveries, rest } = split(lines, formId);
            const answer = unhex(rest[rest.length - 1].split(' ')[1]);
            // The empty answer reaches the movie as nothing (this player would make "null" of "").
            return { text: answer === '<string></string>' ? null : playerText(answer), deliveries };
        }
        const lines = await host.send(payload.words.join(' '));
        const { deliveries, rest } = split(lines, formId);
        return { lines: rest, deliveries };
    };
}
