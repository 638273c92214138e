// Proof of the bridge movie, and of the script compiler, in Ruffle (a Flash player nobody here
// wrote) inside headless Chromium.
//
//   node run.mjs bridge   --as2c AS2C --texts VZBRIDGE_TEXTS --movie BRIDGE.swf --work DIR [--starter STARTER.swf]
//   node run.mjs programs --as2c AS2C --cases PROGRAMS.json --work DIR
//   node run.mjs timing   --as2c AS2C --texts VZBRIDGE_TEXTS --movie BRIDGE.swf --work DIR [--runs N]
//
// Exit code 0 when every case passes, 1 when one fails, 2 when the harness cannot run (a missing
// player, browser or tool fails loudly; nothing is skipped).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startBridge, compile as compileAs2 } from './bridge_start.mjs';
import { Harness, playerText } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

function parseArgs(argv) {
    const opts = { mode: argv[0], runs: 5 };
    for (let i = 1; i < argv.length; i += 2) opts[argv[i].replace(/^--/, '')] = argv[i + 1];
    return opts;
}

let failures = 0;
let passes = 0;
function check(name, actual, expected) {
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    if (a === e) {
        passes++;
        return true;
    }
    failures++;
    console.log(`FAIL ${name}\n  expected ${e}\n  actual   ${a}`);
    return false;
}

const compile = (opts, sourcePath, outPath) => compileAs2(opts.as2c, sourcePath, outPath);

// The runtime's handshake answers for a described machine, as the player hands them to the movie.
function handshake(opts, extra = []) {
    const out = execFileSync(opts.texts, extra).toString('utf8').trim().split('\n');
    const answers = {};
    for (const line of out) {
        const tab = line.indexOf('\t');
        answers[line.slice(0, tab)] = playerText(line.slice(tab + 1));
    }
    return answers;
}

function result(opts, name, extra) {
    return playerText(execFileSync(opts.texts, [...extra, '--result', name]).toString('utf8').trim());
}

const logValue = (state, key) => {
    const hit = state.logs.find((l) => l.text.startsWith(key + '|'));
    return hit ? hit.text.slice(key.length + 1) : '(not reported)';
};

async function bridgeSuite(opts) {
    const h = new Harness();
    await h.start();
    try {
        const project = compile(opts, path.join(here, 'project_movie.as'), path.join(opts.work, 'project_movie.swf'));
        const answers = handshake(opts);
        const laterForms = result(opts, 'pelk.initforms', ['--form', '0:main', '--form', '1:extra:transparent']);
        Object.assign(answers, {
            'pelk.Application.getGlobalVar': '"C:\\\\Data"', // the runtime's answer for "C:\Data" on the bridge route
            'pelk.Application.gettitle': '"Got"',
            'pelk.Application.settitle': '"New"',
            'pelk.Application.getisMinimized': 'true',
            'pelk.Menu.Tray.seticonHint': '"ok"',
            'pelk.Application.createForm': 'true',
        });
        const sequences = {
            'pelk.initforms': [answers['pelk.initforms'], laterForms],
            'pelk.FTP.create': ['7', '-1', '0'],
        };

        // ---- the file as built: what the runtime patches and writes ----
        const built = fs.readFileSync(opts.movie);
        check('movie file: FWS, version 8, length field matches the file',
            [built.toString('latin1', 0, 3), built[3], built.readUInt32LE(4)], ['FWS', 8, built.length]);
        check('movie file: the form id placeholder occurs exactly once',
            built.toString('latin1').split('!}id}!').length - 1, 1);

        // ---- form 0: the full round ----
        const s = await startBridge(h, opts, { formId: 0, answers, sequences, project });
        let state = await s.waitFor((st) => st.logs.some((l) => l.text === 'events|ready'), 'the project movie to start', 30000);
        const sync = '<{loam}>""';
        const req = (name, param = '') => ({ name, args: ['000000', param] });
        check('start-up: the four handshake requests, in order, with their parameter texts',
            state.requests.slice(0, 4).map((r) => ({ name: r.name, args: r.args })),
            [{ name: 'pelk.hasEI', args: [null] }, req('pelk.initialise', sync), req('pelk.initforms', sync), req('pelk.initppsv', sync)]);
        check('start-up: the project movie is fetched from the folder of __tempPath as ~swd1.dat',
            state.fetches.map((f) => f.url).filter((u) => u.includes('~swd')),
            ['file:///C%7C/Temp/wrd1.~lk/~swd1.swf', 'file:///C%7C/Temp/wrd1.~lk/~swd1.dat']);
        check('calls: every request after the handshake, with escaping, markers and instance ids',
            state.requests.slice(4).map((r) => ({ name: r.name, args: r.args })), [
                req('pelk.Application.getGlobalVar', '<{loam}>"a@co@b"'),
                req('pelk.Application.getGlobalVar', '<{loam}>"q@dq@u@amp@o@co@te"'),
                req('pelk.Application.mixed', '<{loam}>"1","x","true","null"'),
                req('pelk.Application.noArgs', ''),
                req('pelk.initialise', sync),
                req('pelk.Application.settitle', '<{loam}>"New"'),
                req('pelk.Application.gettitle', ''),
                req('pelk.Application.getisMinimized', ''),
                req('pelk.Menu.Tray.seticonHint', '<{loam}>"hint"'),
                req('pelk.FTP.create', '<{loam}>"-1"'),
                req('pelk.FTP.connect', '<{loam}>"7","host"'),
                req('pelk.FTP.setaccount', '<{loam}>"7","me"'),
                req('pelk.FTP.create', '<{loam}>"-1"'),
                req('pelk.FTP.create', '<{loam}>"-1"'),
                req('pelk.Application.createForm', '<{loam}>"extra"'),
                req('pelk.initforms', sync),
                req('pelk.Forms.close', '<{loam}>"main"'),
            ]);
        check('asynchronous calls go out as FSCommands, never through ExternalInterface',
            state.fscommands.map((f) => [f.command, f.args]), [
                ['pelk.Application.fire', '"x@co@y"'],
                ['pelk.notApi', '"y"'],
                ['pelk.Application.withCallback', '"z","__tmpV1","__tmp1"'],
            ]);

        const expectLogs = {
            'typeof.pelk': 'function',
            'typeof.Application': 'object',
            formid: '000000',
            os: 'Win',
            hasEI: 'true',
            tempPath: 'file://\\C|\\Temp\\wrd1.~lk\\~swd1.swf',
            invalid: 'undefined',
            'Application.path': 'C:\\VerudevIZ\\',
            'Application.filename': 'demo.exe',
            'System.Paths.temp': 'C:\\windows\\temp\\',
            'System.isUsingEI': 's:true',
            'System.screenWidth': 's:1024',
            'instanceof.pelk': 'true',
            hiddenMembersVisible: '',
            'Forms.main': 'true',
            'Forms.thisForm': 'true',
            'Forms.main.fields': 'main,standard',
            'Forms.main.title': 'undefined',
            objectPath: 'System.Paths',
            'callFunction.read': 'undefined',
            'call.comma': 's:C:\\Data',
            'call.escapes': 's:C:\\Data',
            'call.mixed': 'undefined',
            'call.noArgs': 'undefined',
            'call.rawNonApi': 'string:true',
            'call.async': 'undefined',
            'call.nonApiAsync': 'undefined',
            'get.title': 's:Got',
            'get.isMinimized': 'b:true',
            'set.iconHint': 's:ok',
            'ftp.created': '7,true,true',
            'ftp.failed': 'false',
            'ftp.instances': '3',
            'createForm.extra': 'true,transparent',
        };
        for (const [key, value] of Object.entries(expectLogs)) check(`tree and calls: ${key}`, logValue(state, key), value);

        // __deserialize: valid texts, then malformed ones that must give nothing.
        const deserialized = [
            's:plain', 's:say "hi"', 's:C:\\Data', 's:tab\tendAx', 'n:42', 'n:-3.5', 'n:0', 'b:true', 'b:false',
            'null', '[n:1,s:a,[b:true]]', '{k=s:v,n=n:2}', 'd:86400000', 'x:root:1', 'n:5', '[]', '{}', '[n:1,n:2]',
            'undefined', 'undefined', 'undefined', 'undefined', 'undefined', 'undefined', 'undefined', 'undefined',
            'undefined', 'undefined', 'undefined', 'undefined'];
        deserialized.forEach((v, i) => check(`__deserialize case ${i}`, logValue(state, 'D' + i), v));
        const serialized = ['"a\\"b\\\\c\\n\\u0001"', '5', '-2.5', 'null', 'true', '[1,"x"]', '{"a":1}', '#5#', 'null'];
        serialized.forEach((v, i) => check(`__serialize case ${i}`, logValue(state, 'S' + i), v));

        // ---- calls into the movie through pelk.__callFunction ----
        const before = state.logs.length;
        const calls = [
            'onFormResize!}}v{}!main!}}v{}!800!}}v{}!600!}}v{}!808!}}v{}!627',
            'pelk.__dispatchEvent!}}v{}!FormResize!}}v{}!Application!}}v{}!!}}v{}!formname<{z}>main<{!z!}>clientWidth<{z}>800<{!z!}>clientHeight<{z}>600<{!z!}>width<{z}>808<{!z!}>height<{z}>627',
            'onlyGlobal!}}v{}!g',
            'noSuchFunction!}}v{}!x',
            'pelk.__dispatchEvent!}}v{}!DragDrop!}}v{}!Application!}}v{}!!}}v{}!files<{z}>["C:\\\\a.txt","D:\\\\b.png"]',
            'both!}}v{}!r',
            'holder.m!}}v{}!1',
            'pelk.__dispatchEvent!}}v{}!Timer3!}}v{}!Application.Timer!}}v{}!!}}v{}!count<{z}>4',
            'pelk.__dispatchEvent!}}v{}!Ping!}}v{}!FTP!}}v{}!7!}}v{}!',
            'pelk.__dispatchEvent!}}v{}!Ping!}}v{}!FTP!}}v{}!!}}v{}!',
            'pelk.__dispatchEvent!}}v{}!FormResize!}}v{}!NoSuchClass!}}v{}!!}}v{}!a<{z}>1',
        ];
        for (const c of calls) await s.callMovie('vzSetCallFunction', c);
        await s.callMovie('vzSetCallFunction', 'onlyGlobal!}}v{}!end');
        state = await s.waitFor((st) => st.logs.some((l) => l.text === 'handler.global|end,1'), 'the calls into the movie');
        check('calls into the movie: handlers, then the event in the order Handler, on + type, listeners',
            state.logs.slice(before).map((l) => l.text), [
                'handler.onFormResize|5:main,800,600,808,627',
                'ev|Handler:FormResize:true',
                'ev|on:main,800,600,808,627',
                'ev|object:627',
                'ev|function:true:808',
                'handler.global|g,1',
                'drag|2:C:\\a.txt|D:\\b.png',
                'handler.both|root:r',
                'handler.dotted|H1',
                'timer|Timer3:4:true',
                'ev.instance|Ping:true',
                'ev.class|Ping:true',
                'handler.global|end,1',
            ]);
        check('calls into the movie send no requests to the runtime', (await s.state()).requests.length, 21);
        check('the resolver of a tree object writes its trace line',
            s.traces.filter((t) => t.startsWith('[Subclass resolver]')).slice(0, 2),
            ['[Subclass resolver] Application', '[Subclass resolver] Application']);
        check('the player reported no script errors', s.errors, []);
        await s.close();

        // ---- form 12: the form id in the file decides the requests and the project movie's name ----
        const minimal = compile(opts, path.join(here, 'project_minimal.as'), path.join(opts.work, 'project_minimal.swf'));
        const s12 = await startBridge(h, opts, { formId: 12, answers: handshake(opts, ['--form', '0:main', '--form', '12:twelve', '--caller', '12']), project: minimal });
        state = await s12.waitFor((st) => st.logs.some((l) => l.text === 'events|ready'), 'the project movie of form 12', 30000);
        check('form 12: every request carries 000012',
            [...new Set(state.requests.filter((r) => r.name !== 'pelk.hasEI').map((r) => r.args[0]))], ['000012']);
        check('form 12: the project movie is ~swd13.dat',
            state.fetches.map((f) => f.url).filter((u) => u.includes('.dat')), ['file:///C%7C/Temp/wrd1.~lk/~swd13.dat']);
        check('form 12: formid', logValue(state, 'formid'), '000012');
        check('form 12: its form is thisForm', logValue(state, 'Forms.thisForm'), 'true');
        // The runtime's SetVariable of pelk.__callFunction starts at level 0: the project movie's
        // timeline must get a `pelk` member even when the movie never calls through the tree.
        let probe = 'false';
        for (let i = 0; i < 40 && probe !== 'true'; i++) {
            probe = await s12.callMovie('vzProbe');
            if (probe !== 'true') await new Promise((r) => setTimeout(r, 50));
        }
        check('form 12: _level0.pelk is the tree soon after the project movie loads', probe, 'true');
        await s12.close();

        // ---- no ExternalInterface: hasEI answers null ----
        const sNo = await startBridge(h, opts, { answers: { 'pelk.hasEI': null }, project });
        // (the full project movie: its calls must all stay unsent)
        state = await sNo.waitFor((st) => st.logs.some((l) => l.text === 'events|ready'), 'the project movie without ExternalInterface', 30000);
        check('no ExternalInterface: only pelk.hasEI is sent', state.requests.map((r) => r.name), ['pelk.hasEI']);
        check('no ExternalInterface: __hasEI is false', logValue(state, 'hasEI'), 'false');
        check('no ExternalInterface: synchronous calls give nothing', logValue(state, 'call.comma'), 'undefined');
        await sNo.close();

        if (opts.starter) await starterCase(h, opts);
    } finally {
        await h.stop();
    }
}

// The starter project's movie (`vzpack new`), through the bridge as the runtime plays it: it asks
// for the user's name, and a click on it ends the application with exit code 0.
async function starterCase(h, opts) {
    const answers = { ...handshake(opts), 'pelk.Application.getEnvVar': '"Ada"' };
    const s = await startBridge(h, opts, { answers, project: fs.readFileSync(opts.starter) });
    const req = (name, param = '') => ({ name, args: ['000000', param] });
    const asked = (st) => st.requests.some((r) => r.name === 'pelk.Application.getEnvVar');
    let state = await s.waitFor(asked, 'the starter movie to ask for the user name', 30000);
    check('starter movie: asks for USERNAME',
        state.requests.filter((r) => r.name === 'pelk.Application.getEnvVar').map((r) => ({ name: r.name, args: r.args })),
        [req('pelk.Application.getEnvVar', '<{loam}>"USERNAME"')]);
    const stage = await s.page.locator('#stage').boundingBox();
    const quits = (st) => st.requests.some((r) => r.name === 'pelk.Application.exitWithCode');
    for (let i = 0; i < 20 && !quits(state); i++) {
        await s.page.mouse.click(stage.x + 275, stage.y + 200);
        await new Promise((r) => setTimeout(r, 100));
        state = await s.state();
    }
    check('starter movie: a click ends the application with exit code 0',
        state.requests.filter((r) => r.name === 'pelk.Application.exitWithCode').slice(0, 1).map((r) => ({ name: r.name, args: r.args })),
        [req('pelk.Application.exitWithCode', '<{loam}>"0"')]);
    check('starter movie: the player reported no script errors', s.errors, []);
    await s.close();
}

// Each program runs in its own player (one page); its trace lines are compared with the expected.
async function programsSuite(opts) {
    const cases = JSON.parse(fs.readFileSync(opts.cases, 'utf8'));
    const h = new Harness();
    await h.start();
    try {
        const movies = cases.map((c, i) => {
            const src = path.join(opts.work, `program${i}.as`);
            fs.writeFileSync(src, c.source.join('\n') + '\ntrace("<end>");\nstop();\n');
            return h.addFile(`program${i}.swf`, compile(opts, src, path.join(opts.work, `program${i}.swf`)));
        });
        const s = await h.open({ movieUrl: movies[0] });
        for (let i = 0; i < cases.length; i++) {
            if (i > 0) {
                const start = s.traces.length;
                await s.page.evaluate((url) => window.__vzPlayer.ruffle().load({ url, allowScriptAccess: true }), movies[i]);
                s.traces.splice(0, start);
            }
            const end = Date.now() + 15000;
            while (!s.traces.includes('<end>') && Date.now() < end) await new Promise((r) => setTimeout(r, 20));
            const got = s.traces.splice(0, s.traces.length);
            const cut = got.indexOf('<end>');
            check(`program "${cases[i].name}"`, cut < 0 ? got.concat(['(no end)']) : got.slice(0, cut), cases[i].expect);
        }
    } finally {
        await h.stop();
    }
}

// Time from the bridge's first request (its first frame) to the project movie's first report.
async function timing(opts) {
    const h = new Harness();
    await h.start();
    const times = [];
    const scriptTimes = [];
    try {
        const project = compile(opts, path.join(here, 'project_movie.as'), path.join(opts.work, 'project_movie.swf'));
        for (let i = 0; i < Number(opts.runs); i++) {
            const s = await startBridge(h, opts, { answers: handshake(opts), project });
            const st = await s.waitFor((x) => x.logs.some((l) => l.text.startsWith('ready|')), 'the project movie', 30000);
            times.push(st.logs.find((l) => l.text.startsWith('ready|')).t - st.requests[0].t);
            scriptTimes.push(st.fetches.find((f) => f.url.endsWith('.dat')).t - st.requests[0].t);
            await s.close();
        }
    } finally {
        await h.stop();
    }
    const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
    console.log(`bridge movie: ${fs.statSync(opts.movie).size} bytes`);
    console.log(`first frame to project movie loaded: median ${median(times).toFixed(1)} ms over ${times.length} runs (${times.map((t) => t.toFixed(1)).join(', ')})`);
    console.log(`  of which the bridge script (first request to the project movie's fetch): median ${median(scriptTimes).toFixed(1)} ms`);
}

const opts = parseArgs(process.argv.slice(2));
try {
    if (!opts.as2c || !opts.work) throw new Error('missing --as2c or --work');
    fs.mkdirSync(opts.work, { recursive: true });
    if (opts.mode === 'bridge') await bridgeSuite(opts);
    else if (opts.mode === 'programs') await programsSuite(opts);
    else if (opts.mode === 'timing') await timing(opts);
    else throw new Error(`unknown mode ${opts.mode}`);
} catch (err) {
    console.log(`ERROR ${err.stack || err}`);
    process.exit(2);
}
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
