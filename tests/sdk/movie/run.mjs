// The movie library's test movies in Ruffle (headless Chromium), one browser for all of them.
// Every ExternalInterface call of a movie becomes the request text the player would send
// (tests/bridge/movie/harness.mjs, live mode) and is answered by movie_host, which runs the
// runtime's own call path; the events are raised there with the runtime's own event texts and
// delivered into the movie as the player's CallFunction would.
//
//   node run.mjs --host MOVIE_HOST --table SCRIPT_API_TABLE --movie NAME=SWF [--movie NAME=SWF]...
//
// Exit code 0 when every check passes, 1 when one fails, 2 when the harness cannot run (a missing
// browser, player package or program fails loudly; nothing is skipped).
import fs from 'node:fs';
import { Harness } from '../../bridge/movie/harness.mjs';
import { Host, hex, liveHandler, split, unhex } from './host_client.mjs';

function parseArgs(argv) {
    const opts = { movies: [] };
    for (let i = 0; i < argv.length; i += 2) {
        const key = argv[i].replace(/^--/, '');
        if (key === 'movie') opts.movies.push(argv[i + 1]);
        else opts[key] = argv[i + 1];
    }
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

// A project with two forms, the built-in modules of an ordinary project (no kiosk, no screen
// saver) and one plug-in module below pelk.Extensions.
async function startHost(opts) {
    const host = new Host(opts.host);
    for (const line of [
        `form 0 ${hex('main')}`,
        `form 1 ${hex('second')} transparent`,
        `api ${hex(opts.table)}`,
        `omit ${hex('pelk.Application.Kiosk')}`,
        `omit ${hex('pelk.Application.Screensaver')}`,
        `module ${hex('pelk.Extensions.Echo')} ${['echo', 'types'].map(hex).join(',')}`,
        `echo ${hex('pelk.Extensions.Echo.echo')}`,
        'ready',
    ]) await host.send(line);
    return host;
}

const logsFrom = (state, from) => state.logs.slice(from).map((l) => l.text);

async function playMovie(h, opts, variant, path, formId, formName) {
    const host = await startHost(opts);
    h.onPost = liveHandler(host, formId);
    const s = await h.open({ movieUrl: h.addFile(`${variant}.swf`, fs.readFileSync(path)), flashVars: { formId: String(formId), formName }, live: true });
    const name = (text) => `${variant} movie: ${text}`;
    try {
        let state = await s.waitFor((st) => st.logs.some((l) => l.text.startsWith('ready|')), 'the movie to run its calls', 60000)
            .catch(async (err) => {
                console.log((await s.state()).logs.map((l) => l.text).join('\n')); // what the movie got to
                throw err;
            });
        const failed = state.logs.filter((l) => /^case\|.*\|FAIL/.test(l.text)).map((l) => l.text);
        check(name('every check inside the movie passed'), failed, []);
        check(name('the movie reported no failures'), state.logs.find((l) => l.text.startsWith('ready|')).text, 'ready|0');

        // The handshake: once, in this order, before any module call, with the form's id.
        const isStartup = (r) => /^pelk\.(hasEI|flash9ready|initialise|initforms|initppsv)$/.test(r.name);
        const startup = state.requests.filter(isStartup);
        const id = String(formId).padStart(6, '0');
        check(name('the handshake is made once'), startup.slice(0, 4).map((r) => [r.name, r.args[0]]),
            [['pelk.hasEI', id], ['pelk.flash9ready', id], ['pelk.initialise', id], ['pelk.initforms', id]]);
        check(name('later start-up requests only read the form list again (createForm)'),
            startup.slice(4).map((r) => r.name), ['pelk.initforms']);
        check(name('the handshake comes before every module call'),
            state.requests.findIndex((r) => !isStartup(r)), 4);
        check(name('every call carries the form id'), [...new Set(state.requests.map((r) => r.args[0]))], [id]);

        // Events, raised as the runtime raises them (outside any call), each with the reports it
        // must give. The movie also reports every handler call (call|...).
        const drop = ['C:\\in\\a.txt', 'D:\\b, c.png'];
        const events = [
            [['size', 'resize', '800', '600', '808', '627'], [
                `event|FormResize|Application|formName=${formName} clientWidth=800 clientHeight=600 width=808 height=627 status=false`,
                `call|onFormResize|${formName},800,600,808,627`]],
            [['size', 'min', '0', '0', '160', '28'], [
                `event|FormMinimize|Application|formName=${formName} width=160 height=28 status=false`,
                `call|onFormMinimize|${formName},0,0,160,28`]],
            [['size', 'restore', '800', '600', '808', '627'], [
                `event|FormRestore|Application|formName=${formName} clientWidth=800 clientHeight=600 width=808 height=627 status=false`,
                `call|onFormRestore|${formName},800,600,808,627`]],
            [['reposition', '-8', '20'], [
                `event|FormReposition|Application|formName=${formName} x=-8 y=20 status=false`, `call|onFormReposition|${formName},-8,20`]],
            [['focus', 'false'], [`event|FormChangeFocus|Application|formName=${formName} status=false`, `call|onFormChangeFocus|${formName},false`]],
            [['appfocus', 'true'], ['event|AppChangeFocus|Application|status=true', 'call|onAppChangeFocus|true']],
            [['appminimize'], ['event|AppMinimize|Application|status=true', 'call|onAppMinimize|true']],
            [['apprestore'], ['call|onAppRestore|true']], // its only listener was removed again
            [['edge', 'left'], ['event|LeftHit|Application|status=true', 'call|onLeftHit|0,1']],
            [['edge', 'right'], ['event|RightHit|Application|status=true', 'call|onRightHit|0,1']],
            [['edge', 'top'], ['event|TopHit|Application|status=true', 'call|onTopHit|0,1']],
            [['edge', 'bottom'], ['event|BottomHit|Application|status=true', 'call|onBottomHit|0,1']],
            // A second DragDrop listener throws: the runtime's other listeners still hear of it.
            [['drop', ...drop.map(hex)], [`event|DragDrop|Application|status=false files=${drop.join('|')}`, `call|onDragDrop|${drop.join('|')}`]],
            [['splash'], ['event|SplashClosed|Application|status=true', 'call|onSplashClosed|']],
            [['timer', '3', '0'], ['event|Timer3|Application.Timer|timerId=3 status=false', 'listener|timer 3 re-armed', 'call|onAppTimer3|0']],
            [['timer', '3', '1'], ['event|Timer3|Application.Timer|count=1 timerId=3 status=false', 'call|onAppTimer3|1']],
            [['timer', '12', '0'], ['call|onAppTimer12|0']],
            [['menu', 'main', hex('&Save As...'), 'function'], ['event|MenuClick_Save_As___|Menu.Main|status=true item=Save_As___', 'call|onMenuClick_Save_As___|true']],
            [['menu', 'context', hex('Copy'), 'function'], ['event|ContextMenuClick_Copy|Menu.Context|status=true item=Copy', 'call|onContextMenuClick_Copy|true']],
            [['menu', 'tray', hex('Show window'), 'function'], ['event|TrayMenuClick_Show_window|Menu.Tray|status=true item=Show_window', 'call|onTrayMenuClick_Show_window|true']],
            [['menu', 'main', hex('&Save As...'), 'variable'], []], // only SetVariable: nothing reaches this movie
            [['call', hex('pelk.__balloonClick'), '-', '-'], ['event|BalloonClick|Menu.Tray|status=false']],
            [['call', hex('onMyBalloon'), '-', '-'], ['callback|onMyBalloon|1:']],
            [['call', hex('onZipDone'), hex('C:\\out.zip|2'), hex('|')], ['callback|onZipDone|2:C:\\out.zip,2']],
            // A plug-in's event takes the movie variable, like the runtime's own structured events.
            [['postevent', hex('Done{}Extensions.Echo{}{}size<{z}>2')], []],
            [['formclose'], ['event|FormClose|Application|status=true', 'listener|close called', 'call|onFormClose|true']],
            [['appexit'], ['event|AppExit|Application|status=true', 'listener|exit called', 'call|onAppExit|true']],
        ];
        for (const [event, expected] of events) {
            const before = (await s.state()).logs.length;
            const lines = await host.send(`raise ${formId} ${event.join(' ')}`);
            const { deliveries } = split(lines, formId);
            if (event[0] === 'postevent') {
                check(name('a plug-in event is delivered, through the movie variable'), deliveries.map((d) => d.kind), ['variable']);
            }
            await s.deliver(deliveries);
            state = await s.state();
            check(name(`event ${event.slice(0, 2).join(' ')}`), logsFrom(state, before), expected);
        }

        // What the listeners asked of the runtime from inside their deliveries.
        const log = await host.send('log');
        const called = log.filter((l) => l.startsWith('called ')).map((l) => l.split(' ').slice(1).map((w, i) => (i === 1 ? w : unhex(w))));
        const tail = called.slice(-4).map((c) => c.join(' '));
        check(name('calls made inside deliveries: the timer re-armed, the form closed, the application quit'), tail, [
            `pelk.Application.Timer.stop ${formId} 3`, `pelk.Application.Timer.start ${formId} 3 20 false`,
            `pelk.Forms.close ${formId} ${formName}`, `pelk.Application.exit ${formId}`]);
        check(name('the player reported no script errors'), s.errors, []);
    } finally {
        await s.close();
        await host.quit();
        h.onPost = null;
    }
}

const opts = parseArgs(process.argv.slice(2));
try {
    if (!opts.host || !opts.table || opts.movies.length === 0) throw new Error('usage: --host EXE --table FILE --movie NAME=SWF...');
    for (const f of [opts.host, opts.table, ...opts.movies.map((m) => m.split('=')[1])]) {
        if (!fs.existsSync(f)) throw new Error(`missing ${f}`);
    }
    const h = new Harness();
    await h.start();
    try {
        // The first movie plays in the main form, the next in the second form, and so on.
        const forms = ['main', 'second'];
        for (let i = 0; i < opts.movies.length; i++) {
            const [variant, path] = opts.movies[i].split('=');
            await playMovie(h, opts, variant, path, i % forms.length, forms[i % forms.length]);
        }
        // Where no runtime answers (pelk.hasEI gives nothing): empty results, nothing thrown, and no
        // request after the first.
        const [, path] = opts.movies[0].split('=');
        const s = await h.open({ movieUrl: h.addFile('offline.swf', fs.readFileSync(path)), flashVars: { offline: 'true' } });
        try {
            const state = await s.waitFor((st) => st.logs.some((l) => l.text.startsWith('ready|')), 'the movie without the runtime', 30000);
            check('without the runtime: every check inside the movie passed',
                state.logs.filter((l) => /^case\|.*\|FAIL/.test(l.text)).map((l) => l.text), []);
            check('without the runtime: the movie reported no failures', state.logs.find((l) => l.text.startsWith('ready|')).text, 'ready|0');
            check('without the runtime: only pelk.hasEI was asked', state.requests.map((r) => r.name), ['pelk.hasEI']);
            check('without the runtime: the player reported no script errors', s.errors, []);
        } finally {
            await s.close();
        }
    } finally {
        await h.stop();
    }
} catch (err) {
    console.log(`ERROR ${err.stack || err}`);
    process.exit(2);
}
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
