// The demo's two movies in Ruffle (headless Chromium), against the runtime's own call path
// (movie_host, tests/sdk/movie): the main movie (Haxe, ActionScript 3) draws its interface and its
// buttons, clicked where it drew them, call the runtime; the second movie (as2c, ActionScript 2),
// started through the bridge movie as the runtime starts it in the second form, reads values from
// the runtime and draws them.
//
//   node demo_ruffle.mjs --host MOVIE_HOST --table SCRIPT_API_TABLE --project PROJECT_DIR
//                        --as2c AS2C --bridge BRIDGE.swf --work DIR
//
// PROJECT_DIR is the staged demo project (project.toml, main.swf with the stand-in player's script
// added, which a real player ignores, and second.swf). The pictures the
// checks read are saved as DIR/main.png and DIR/second.png. Exit code 0 when
// every check passes, 1 when one fails, 2 when the harness cannot run.
import fs from 'node:fs';
import path from 'node:path';
import { startBridge } from '../bridge/movie/bridge_start.mjs';
import { Harness } from '../bridge/movie/harness.mjs';
import { Host, hex, liveHandler } from '../sdk/movie/host_client.mjs';

function parseArgs(argv) {
    const opts = {};
    for (let i = 0; i < argv.length; i += 2) opts[argv[i].replace(/^--/, '')] = argv[i + 1];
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

// Colours drawn with solid fills, compared with a small tolerance for the renderer's rounding.
const rgb = (n) => [(n >> 16) & 255, (n >> 8) & 255, n & 255];
const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 6);
function checkColours(name, got, expected) {
    const ok = got.every((c, i) => near(c, expected[i]));
    check(name, ok ? expected : got, expected);
}

// What the project file says: the global variable and the second form's title the movies show.
function projectValues(dir) {
    const text = fs.readFileSync(path.join(dir, 'project.toml'), 'utf8');
    const greeting = /^greeting = "([^"]*)"$/m.exec(text);
    const forms = text.split(/^\[\[form\]\]$/m).slice(1);
    const second = forms.find((f) => /^name = "second"$/m.test(f));
    const title = second && /^title = "([^"]*)"$/m.exec(second);
    if (!greeting || !title) throw new Error('the demo project has no greeting or no second form title');
    return { greeting: greeting[1], secondTitle: title[1] };
}

// The demo's forms with the built-in modules of an ordinary project; the modules answer what the
// packed demo's runtime would for the values the movies read.
async function startHost(opts, values) {
    const host = new Host(opts.host);
    const quoted = (text) => `"${text}"`;
    for (const line of [
        `form 0 ${hex('main')}`,
        `form 1 ${hex('second')}`,
        `api ${hex(opts.table)}`,
        `omit ${hex('pelk.Application.Kiosk')}`,
        `omit ${hex('pelk.Application.Screensaver')}`,
        `answer ${hex('pelk.Application.getGlobalVar')} ${hex(quoted(values.greeting))}`,
        `answer ${hex('pelk.Forms.gettitle')} ${hex(quoted(values.secondTitle))}`,
        `answer ${hex('pelk.Forms.setalpha')} ${hex('160')}`,
        'ready',
    ]) await host.send(line);
    return host;
}

// The main movie's layout (examples/demo/src/Main.hx): button i at (40, 120 + 70 i), 260 x 50.
const button = (i) => [40 + 130, 120 + 70 * i + 25];
const buttons = [
    { caption: 'Open the second form', colour: 0x2E8B57, call: ['pelk.Forms.show', 0, 'second'] },
    { caption: 'Show a tray balloon', colour: 0xDAA520,
      call: ['pelk.Menu.Tray.showBalloon', 0, 'VerudevIZ demo', 'A balloon tip, shown by the Haxe movie.', 'info', '5000', 'pelk.__balloonClick'] },
    { caption: 'Change the alpha', colour: 0x8A2BE2, call: ['pelk.Forms.setalpha', 0, 'main', '160'] },
    { caption: 'Quit', colour: 0xB22222, call: ['pelk.Application.exitWithCode', 0, '0'] },
];

async function mainMovie(h, opts, host) {
    h.onPost = liveHandler(host, 0);
    const movie = fs.readFileSync(path.join(opts.project, 'main.swf'));
    const s = await h.open({ movieUrl: h.addFile('main.swf', movie), live: true, size: [640, 480] });
    try {
        // Its last start-up call reads the greeting; the buttons listen by then.
        const state = await s.waitFor((st) => st.requests.some((r) => r.name === 'pelk.Application.getGlobalVar'),
            'the main movie to start', 60000);
        check('main movie: the handshake comes first, once',
            state.requests.slice(0, 4).map((r) => [r.name, r.args[0]]),
            [['pelk.hasEI', '000000'], ['pelk.flash9ready', '000000'], ['pelk.initialise', '000000'], ['pelk.initforms', '000000']]);

        // Its own drawing: the background and each button's colour at its centre.
        let colours = [];
        const points = [[600, 300], ...buttons.map((b, i) => button(i))];
        const expected = [rgb(0x336699), ...buttons.map((b) => rgb(b.colour))];
        for (let i = 0; i < 150 && !colours.every((c, k) => near(c, expected[k])); i++) {
            colours = await s.pixels(points);
            if (i) await new Promise((r) => setTimeout(r, 100));
        }
        checkColours('main movie: the background and the four buttons are drawn where the movie puts them', colours, expected);
        await s.page.locator('#stage > *').screenshot({ path: path.join(opts.work, 'main.png') });

        // Each button, clicked once at its centre, makes its call. The movie listens by the time
        // it has drawn them and made its last start-up call.
        const box = await s.page.locator('#stage').boundingBox();
        const before = (await host.calls()).length;
        // A click beside the buttons calls nothing (checked with the others' calls below).
        await s.page.mouse.click(box.x + 500, box.y + 300);
        for (const [i, b] of buttons.entries()) {
            const count = (st) => st.requests.filter((r) => r.name === b.call[0]).length;
            const had = count(await s.state());
            await s.page.mouse.click(box.x + button(i)[0], box.y + button(i)[1]);
            await s.waitFor((st) => count(st) > had, `the call of "${b.caption}"`, 20000).catch(() => {});
        }
        const made = (await host.calls()).slice(before);
        for (const b of buttons) {
            check(`main movie: "${b.caption}" makes its call, as the runtime decoded it`,
                made.find((c) => c[0] === b.call[0]) || '(not called)', b.call);
        }
        // The player takes clicks in order: the one beside the buttons came before the rest.
        check('main movie: one call per click on a button, none for the click beside them',
            made.map((c) => c[0]), buttons.map((b) => b.call[0]));
        check('main movie: the player reported no script errors', s.errors, []);
    } finally {
        await s.close();
        h.onPost = null;
    }
}

async function secondMovie(h, opts, host) {
    h.onPost = liveHandler(host, 1);
    const project = fs.readFileSync(path.join(opts.project, 'second.swf'));
    const before = (await host.calls()).length;
    const s = await startBridge(h, { as2c: opts.as2c, movie: opts.bridge, work: opts.work }, { formId: 1, project, live: true });
    try {
        await s.waitFor((st) => st.requests.some((r) => r.name === 'pelk.Application.getGlobalVar'),
            'the second movie to read the greeting', 60000);
        const state = await s.state();
        check('second movie: the bridge shakes hands for form 1 and the project movie ~swd2.dat is loaded',
            state.fetches.map((f) => f.url).filter((u) => u.includes('.dat')), ['file:///C%7C/Temp/wrd1.~lk/~swd2.dat']);
        check('second movie: every call carries the form id 000001',
            [...new Set(state.requests.filter((r) => r.name !== 'pelk.hasEI').map((r) => r.args[0]))], ['000001']);
        const made = (await host.calls()).slice(before);
        check('second movie: it read its form\'s title and the greeting through the runtime', made, [
            ['pelk.Forms.gettitle', 1, 'second'],
            ['pelk.Application.getGlobalVar', 1, 'greeting'],
        ]);

        // What it drew: a bar as long as the screen's width (1024 in the runtime's manifest) in
        // eighths, from x = 10 to 138, on its background; nothing of the bar beyond.
        const points = [[20, 155], [130, 155], [150, 155], [250, 155], [300, 230]];
        const expected = [rgb(0xFFD700), rgb(0xFFD700), rgb(0x993333), rgb(0x993333), rgb(0x993333)];
        let colours = [];
        for (let i = 0; i < 150 && !colours.every((c, k) => near(c, expected[k])); i++) {
            colours = await s.pixels(points);
            if (i) await new Promise((r) => setTimeout(r, 100));
        }
        checkColours('second movie: the bar drawn from the screen width it read ends at x = 138', colours, expected);
        await s.page.locator('#stage > *').screenshot({ path: path.join(opts.work, 'second.png') });
        check('second movie: the player reported no script errors', s.errors, []);
    } finally {
        await s.close();
        h.onPost = null;
    }
}

const opts = parseArgs(process.argv.slice(2));
try {
    for (const key of ['host', 'table', 'project', 'as2c', 'bridge', 'work']) {
        if (!opts[key]) throw new Error(`missing --${key}`);
    }
    for (const f of [opts.host, opts.table, opts.as2c, opts.bridge, path.join(opts.project, 'main.swf'), path.join(opts.project, 'second.swf')]) {
        if (!fs.existsSync(f)) throw new Error(`missing ${f}`);
    }
    fs.mkdirSync(opts.work, { recursive: true });
    const values = projectValues(opts.project);
    const h = new Harness();
    await h.start();
    const host = await startHost(opts, values);
    try {
        await mainMovie(h, opts, host);
        await secondMovie(h, opts, host);
    } finally {
        await host.quit();
        await h.stop();
    }
} catch (err) {
    console.log(`ERROR ${err.stack || err}`);
    process.exit(2);
}
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
