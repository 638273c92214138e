// The engine's pictures and input against a Haxe movie that draws known colours at known places
// (PictureMovie.hx), with this script in the control's place over TCP. One engine for the file.
//
//   node pictures_test.mjs --engine ENGINE.mjs --helper HELPER.swf --movies DIR
//
// Exit code 0 when every case passes, 1 when one fails, 2 when the engine cannot run.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { Control, startEngine } from './control.mjs';

const opts = {};
for (let i = 2; i < process.argv.length; i += 2) opts[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const pictureMovie = fs.readFileSync(path.join(opts.movies, 'picture_movie.swf')).toString('base64');

let failures = 0;
function check(name, actual, expected) {
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    if (a === e) return console.log(`ok   ${name}`);
    failures++;
    console.log(`FAIL ${name}\n  expected ${e}\n  actual   ${a}`);
}
const invoke = (name, ...argsXml) => `<invoke name="${name}" returntype="xml"><arguments>${argsXml.join('')}</arguments></invoke>`;
const num = (n) => `<number>${n}</number>`;
const str = (s) => `<string>${s}</string>`;

// The movie's stage is 200 x 100 on #336699. Its places (stage pixels) and what they show, as
// premultiplied [b, g, r, a]; null: the stage background.
const STAGE = { width: 200, height: 100 };
const places = [
    { what: 'the red square', x: 25, y: 25, colour: [0, 0, 255, 255] },
    { what: 'the green square', x: 175, y: 75, colour: [0, 255, 0, 255] },
    { what: 'the blue button', x: 100, y: 50, colour: [255, 0, 0, 255] },
    { what: 'the half transparent red square', x: 25, y: 75, colour: null, halfRed: true },
    { what: 'the background', x: 140, y: 20, colour: null },
];
const BACKGROUND = [0x99, 0x66, 0x33, 255];
const TOLERANCE = 10;

function decode(frame) {
    const bytes = Buffer.from(frame.bytes, 'base64');
    return {
        width: frame.width, height: frame.height, length: bytes.length,
        at: (x, y) => [...bytes.subarray((y * frame.width + x) * 4, (y * frame.width + x) * 4 + 4)],
    };
}
const near = (a, b) => a.length === b.length && a.every((v, i) => Math.abs(v - b[i]) <= TOLERANCE);

// What a place shows over a background: the half transparent square blends over it.
function expected(place, background) {
    if (place.halfRed) {
        return [Math.round(background[0] * 0.5), Math.round(background[1] * 0.5), Math.round(128 + background[2] * 0.5), Math.round(128 + background[3] * 0.5)];
    }
    return place.colour || background;
}

// The player's transform of the stage for a scale mode and alignment, as Flash places it.
function transform(scale, align, width, height) {
    let sx = 1;
    let sy = 1;
    if (scale === 'exactFit') { sx = width / STAGE.width; sy = height / STAGE.height; }
    if (scale === 'showAll') sx = sy = Math.min(width / STAGE.width, height / STAGE.height);
    if (scale === 'noBorder') sx = sy = Math.max(width / STAGE.width, height / STAGE.height);
    const free = (room, used, lo, hi) => (align.includes(lo) ? 0 : align.includes(hi) ? room - used : (room - used) / 2);
    return { sx, sy, ox: free(width, STAGE.width * sx, 'L', 'R'), oy: free(height, STAGE.height * sy, 'T', 'B') };
}

class Player {
    static async open(port, width, height, view) {
        const c = await Control.connect(port);
        await c.request('hello', { version: 1, width, height });
        const p = new Player(c);
        p.viewReply = await c.request('view', view);
        p.load = await c.request('load', { url: 'file:///C:/movies/picture_movie.swf', base: '', flashVars: '', bytes: pictureMovie });
        const ready = await c.flashCall('host.ready');
        await c.request('return', { call: ready.call, xml: '' });
        return p;
    }

    constructor(c) {
        this.c = c;
        this.seen = 0;
    }

    // The next frame, acknowledged at once.
    async frame() {
        const f = await this.c.event((e) => e.ev === 'frame', 'a frame');
        await this.c.request('frameDone', { seq: f.seq });
        return f;
    }

    // A frame the movie painted after everything before this call: the second one from now.
    async settledFrame() {
        await this.frame();
        return decode(await this.frame());
    }

    // Answers the movie's flashCalls of `name` with nothing; resolves with the first one.
    async call(name) {
        const e = await this.c.flashCall(name);
        await this.c.request('return', { call: e.call, xml: '' });
        return e.xml;
    }

    async ticks() {
        return Number(/<number>(\d+)<\/number>/.exec((await this.c.request('call', { xml: invoke('ticks') })).xml)[1]);
    }
}

// Scale modes and alignment at a player of another aspect than the stage's. A Haxe movie aligns
// its stage top left when the host gives no alignment (its start-up code does, as in Flash).
const viewCases = [
    { scale: 'showAll', align: '', width: 400, height: 400 },
    { scale: 'showAll', align: 'B', width: 400, height: 400, beside: [200, 20] },
    { scale: 'exactFit', align: '', width: 400, height: 400 },
    { scale: 'noScale', align: 'R', width: 400, height: 400, beside: [20, 20] },
    { scale: 'noScale', align: 'BR', width: 300, height: 200 },
    { scale: 'noBorder', align: 'T', width: 400, height: 400 },
];

async function viewSuite(port) {
    for (const v of viewCases) {
        const p = await Player.open(port, v.width, v.height, { scale: v.scale, align: v.align });
        const label = `${v.scale}${v.align ? ' ' + v.align : ''} at ${v.width}x${v.height}`;
        check(`${label}: view before load is accepted for that load`, [p.viewReply.ok, p.viewReply.pending], [true, false]);
        check(`${label}: frames on`, (await p.c.request('frames', { on: true, maxRate: 30 })).ok, true);
        const f = await p.settledFrame();
        check(`${label}: a frame at the player's size, four bytes a pixel`, [f.width, f.height, f.length], [v.width, v.height, v.width * v.height * 4]);
        const t = transform(v.scale, v.align || 'TL', v.width, v.height);
        for (const place of places) {
            const x = Math.floor(t.ox + place.x * t.sx);
            const y = Math.floor(t.oy + place.y * t.sy);
            if (x < 0 || y < 0 || x >= v.width || y >= v.height) continue;
            const want = expected(place, BACKGROUND);
            const got = f.at(x, y);
            check(`${label}: ${place.what} shows at (${x}, ${y})${near(got, want) ? '' : ` (wanted ${want})`}`, near(got, want) ? 'near' : got, 'near');
        }
        // Outside the stage the player shows the stage's background (no letterbox bars).
        if (v.beside) check(`${label}: beside the stage the background shows`, near(f.at(...v.beside), BACKGROUND) ? 'near' : f.at(...v.beside), 'near');
        p.c.close();
    }
}

// The host's background colour and a transparent form's per-pixel alpha.
async function backgroundSuite(port) {
    const cases = [
        { what: 'a background colour of the host', view: { background: '#FF00FF' }, background: [255, 0, 255, 255] },
        { what: 'a transparent player', view: { transparent: true }, background: [0, 0, 0, 0] },
    ];
    for (const k of cases) {
        const p = await Player.open(port, STAGE.width, STAGE.height, { scale: 'showAll', align: '', ...k.view });
        await p.c.request('frames', { on: true });
        const f = await p.settledFrame();
        for (const place of places) {
            const want = expected(place, k.background);
            const got = f.at(place.x, place.y);
            check(`${k.what}: ${place.what}${near(got, want) ? '' : ` (wanted ${want})`}`, near(got, want) ? 'near' : got, 'near');
        }
        p.c.close();
    }
}

// Clicks, the wheel and keys reach the movie's listeners, at the player's coordinates.
async function inputSuite(port) {
    const p = await Player.open(port, 400, 400, { scale: 'exactFit' });
    const c = p.c;
    await c.request('frames', { on: true });
    await p.settledFrame();
    c.request('frames', { on: false });
    const click = async (x, y) => {
        for (const type of ['move', 'down', 'up']) check(`mouse ${type} at (${x}, ${y}) is accepted`, (await c.request('mouse', { type, x, y, button: 'left' })).ok, true);
    };
    // The red square is no button: a click there calls nothing, so the first call comes from
    // the click on the button (stage 100, 50 at the player's 200, 200: the button's 25, 25).
    await click(50, 100);
    await click(200, 200);
    const clicked = await c.flashCall('host.clicked');
    check('a click at the drawn button makes the movie call out with where it was hit', clicked.xml, invoke('host.clicked', num(25), num(25)));
    // The host answers that call after it has sent more input and turned frames on: nothing
    // waits for the movie, which takes them once the call returns.
    const during = [
        await c.request('mouse', { type: 'move', x: 10, y: 10 }),
        await c.request('mouse', { type: 'move', x: 200, y: 210 }),
        await c.request('frames', { on: true }),
        await c.request('mouse', { type: 'down', x: 200, y: 210 }),
        await c.request('mouse', { type: 'up', x: 200, y: 210 }),
    ];
    check('input and frames during a flashCall are answered at once', during.map((r) => r.ok), [true, true, true, true, true]);
    await c.request('return', { call: clicked.call, xml: '' });
    check('the click sent during the call reaches the movie after it', await p.call('host.clicked'), invoke('host.clicked', num(25), num(27)));
    check('frames come again once the call returned', (await p.frame()).width, 400);
    await c.request('frames', { on: false });
    await c.request('mouse', { type: 'wheel', x: 200, y: 200, delta: 120 });
    const wheel = await p.call('host.wheel');
    check('the wheel turned away from the user gives the movie a positive delta', Number(/<number>(-?\d+)/.exec(wheel)[1]) > 0, true);

    const keyCases = [
        { what: 'A', presses: [[0x41, 'a']], want: [['down', 65, 97, false], ['up', 65]] },
        { what: 'Shift+B', presses: [[0x10, ''], [0x42, 'B']], want: [['down', 16, 0, true], ['down', 66, 66, true], ['up', 66], ['up', 16]] },
        { what: 'Enter', presses: [[0x0d, '\r']], want: [['down', 13, 13, false], ['up', 13]] },
        { what: 'Left arrow', presses: [[0x25, '']], want: [['down', 37, 0, false], ['up', 37]] },
    ];
    for (const k of keyCases) {
        for (const [vk, text] of k.presses) await c.request('key', { type: 'down', vk, text });
        for (const [vk] of [...k.presses].reverse()) await c.request('key', { type: 'up', vk });
        const got = [];
        for (let i = 0; i < k.want.length; i++) {
            const xml = await p.call('host.key');
            const [type] = [...xml.matchAll(/<string>([^<]*)<\/string>/g)].map((m) => m[1]);
            const [keyCode, charCode] = [...xml.matchAll(/<number>([^<]*)<\/number>/g)].map((m) => Number(m[1]));
            const shift = /<true\/>/.test(xml);
            got.push(type === 'down' ? [type, keyCode, charCode, shift] : [type, keyCode]);
        }
        check(`key ${k.what} reaches the movie's key listeners (type, key code, character, shift)`, got, k.want);
    }

    // Typing into the movie's text field (stage 55..145 x 78..98): a click gives it the focus,
    // keys with their text and characters without a key type into it.
    c.onEvent = (e) => {
        if (e.ev !== 'flashCall' || !e.xml.startsWith('<invoke name="host.key"')) return false;
        c.request('return', { call: e.call, xml: '' });
        return true;
    };
    await click(200, 352);
    for (const [vk, text] of [[0x48, 'h'], [0x49, 'i']]) {
        await c.request('key', { type: 'down', vk, text });
        await c.request('key', { type: 'up', vk });
    }
    await c.request('char', { text: '\u00e9' });
    let typed = '';
    for (let tries = 0; typed.length < 3 && tries < 200; tries++) {
        const xml = (await c.request('call', { xml: invoke('typed') })).xml;
        typed = (/<string>([^<]*)<\/string>/.exec(xml) || [null, ''])[1];
        if (typed.length < 3) await new Promise((r) => setTimeout(r, 20));
    }
    check('keys with text and a character without a key type into the focused text field', typed, 'hi\u00e9');
    c.onEvent = null;
    c.close();
}

// Frames the control has not finished with hold the engine back: it sends no more than its
// window, whatever the movie plays meanwhile, and a frameDone lets the next ones come.
async function windowSuite(port) {
    const p = await Player.open(port, STAGE.width, STAGE.height, {});
    const c = p.c;
    const frames = [];
    c.onEvent = (e) => (e.ev === 'frame' ? (frames.push(e.seq), true) : false);
    check('frames on with a window of 2', (await c.request('frames', { on: true, maxRate: 60, window: 2 })).window, 2);
    const waitFrames = (n) => c.withTimeout(new Promise((resolve) => {
        const t = setInterval(() => { if (frames.length >= n) { clearInterval(t); resolve(); } }, 10);
    }), `${n} frames`);
    const playFrames = async (n) => {
        const until = (await p.ticks()) + n;
        while ((await p.ticks()) < until) await new Promise((r) => setTimeout(r, 20));
    };
    await waitFrames(2);
    await playFrames(20);
    check('without frameDone, two frames and no more while the movie plays 20 frames', frames, [1, 2]);
    await c.request('frameDone', { seq: 1 });
    await waitFrames(3);
    await playFrames(20);
    check('frameDone of the first frame lets exactly one more come', frames, [1, 2, 3]);
    await c.request('frameDone', { seq: 3 });
    await waitFrames(5);
    await playFrames(20);
    check('frameDone of the last frame acknowledges every one before it: two more come', frames, [1, 2, 3, 4, 5]);
    await c.request('frames', { on: false });
    await c.request('frameDone', { seq: 5 });
    await playFrames(20);
    check('frames off: no more frames', frames, [1, 2, 3, 4, 5]);
    c.onEvent = null;

    // A new movie in the same player: frames go on with its pictures.
    await c.request('frames', { on: true });
    const again = await c.request('load', { url: 'file:///C:/movies/picture_movie.swf', base: '', flashVars: '', bytes: pictureMovie });
    await p.call('host.ready');
    const f = await p.settledFrame();
    check('after another load, frames show the new movie', [again.ok, near(f.at(25, 25), [0, 0, 255, 255])], [true, true]);
    // A smaller player: the frames follow its size, the stage scaled down into it (showAll).
    check('resize during frames is accepted', (await c.request('resize', { width: 100, height: 50 })).ok, true);
    let small = await p.settledFrame();
    while (small.width !== 100) small = decode(await p.frame()); // frames taken before the resize
    check('after a resize, frames have the new size and show the stage at half its size',
        [small.width, small.height, near(small.at(12, 12), [0, 0, 255, 255]), near(small.at(87, 37), [0, 255, 0, 255])], [100, 50, true, true]);
    c.close();
}

// The picture code between page and engine (stretches of RGBA words: plain, repeated, or as in
// the picture before), decoded to premultiplied BGRA; a code that does not make the picture it
// claims is refused, never half painted.
async function pictureCodeSuite() {
    const { decodePicture } = await import(pathToFileURL(path.resolve(path.dirname(opts.engine), 'lib', 'frames.mjs')).href);
    const RUN = 0x80000000;
    const SAME = 0xc0000000;
    const before = { id: 7, width: 2, height: 2, bgra: Buffer.from([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]) };
    const rgba = (r, g, b, a) => (r | (g << 8) | (b << 16) | (a << 24)) >>> 0;
    const code = (...words) => Buffer.from(new Uint32Array(words).buffer).toString('base64');
    const bgra = (...pixels) => pixels.flat();
    const good = [
        { what: 'a run of opaque red', width: 3, height: 1, words: [RUN | 3, rgba(255, 0, 0, 255)], want: bgra([0, 0, 255, 255], [0, 0, 255, 255], [0, 0, 255, 255]) },
        { what: 'plain words: half transparent red, transparent, opaque grey', width: 3, height: 1,
          words: [3, rgba(255, 0, 0, 128), rgba(9, 9, 9, 0), rgba(1, 2, 3, 255)], want: bgra([0, 0, 128, 128], [0, 0, 0, 0], [3, 2, 1, 255]) },
        { what: 'a stretch, a run, a stretch over two rows', width: 2, height: 2,
          words: [1, rgba(0, 255, 0, 255), RUN | 2, rgba(0, 0, 255, 64), 1, rgba(10, 20, 30, 255)], want: bgra([0, 255, 0, 255], [64, 0, 0, 64], [64, 0, 0, 64], [30, 20, 10, 255]) },
        { what: 'pixels as in the picture before, around a changed one', width: 2, height: 2, base: 7,
          words: [SAME | 1, 1, rgba(0, 0, 0, 255), SAME | 2], want: bgra([1, 2, 3, 4], [0, 0, 0, 255], [9, 10, 11, 12], [13, 14, 15, 16]) },
    ];
    for (const g of good) {
        const got = [...decodePicture({ width: g.width, height: g.height, rgba: code(...g.words), base: g.base }, before)];
        check(`picture code: ${g.what}`, got, g.want);
    }
    const bad = [
        { what: 'more pixels than the size', words: [RUN | 5, 0] },
        { what: 'fewer pixels than the size', words: [RUN | 3, 0] },
        { what: 'a run without its word', words: [RUN | 4] },
        { what: 'a stretch shorter than its count', words: [4, 0, 0] },
        { what: 'a stretch of no known kind', words: [0x40000004] },
        { what: 'pixels as in a picture before, with none', words: [SAME | 4] },
        { what: 'pixels as in a picture the engine does not hold', words: [SAME | 4], base: 8 },
        { what: 'pixels as in a picture of another size', words: [SAME | 4], base: 7, before: { ...before, width: 4, height: 1 } },
    ];
    for (const b of bad) {
        let error = null;
        try {
            decodePicture({ width: 2, height: 2, rgba: code(...b.words), base: b.base }, b.before || (b.base ? before : null));
        } catch (err) {
            error = err.message;
        }
        check(`picture code with ${b.what} is refused`, typeof error, 'string');
    }
    let partial = null;
    try {
        decodePicture({ width: 1, height: 1, rgba: Buffer.from([1, 0, 0]).toString('base64') });
    } catch (err) {
        partial = err.message;
    }
    check('picture code that is not whole words is refused', typeof partial, 'string');
}

async function badRequestSuite(port) {
    const c = await Control.connect(port);
    check('hello from a version 1 control: the engine speaks version 2', (await c.request('hello', { version: 1, width: 100, height: 100 })).version, 2);
    const before = [
        ['mouse', { type: 'down', x: 1, y: 1 }, 'input before any movie'],
        ['frames', { on: true, maxRate: 0 }, 'a frame rate of 0'],
        ['frames', { on: true, window: 0 }, 'a window of 0'],
        ['frameDone', { seq: 1 }, 'frameDone of a frame never sent'],
        ['view', { scale: 'zoom' }, 'an unknown scale mode'],
        ['view', { align: 'middle' }, 'an alignment of other letters'],
        ['view', { background: 'red' }, 'a background that is no #RRGGBB'],
    ];
    for (const [op, fields, what] of before) check(`${op}: ${what} fails`, (await c.request(op, fields)).ok, false);
    check('resize before any movie is kept for the next load', (await c.request('resize', { width: 120, height: 60 })).ok, true);
    await c.request('load', { url: 'file:///C:/movies/picture_movie.swf', base: '', flashVars: '', bytes: pictureMovie });
    const ready = await c.flashCall('host.ready');
    await c.request('return', { call: ready.call, xml: '' });
    await c.request('frames', { on: true });
    const sized = await c.event((e) => e.ev === 'frame', 'a frame');
    check('the first frame after that load has the size given before it', [sized.width, sized.height], [120, 60]);
    c.close();

    const p = await Player.open(port, 100, 100, {});
    const after = [
        ['mouse', { type: 'hover', x: 1, y: 1 }, 'an unknown mouse type'],
        ['mouse', { type: 'down', x: 'a', y: 1 }, 'a coordinate that is no number'],
        ['mouse', { type: 'down', x: 1, y: 1, button: 'fourth' }, 'an unknown button'],
        ['key', { type: 'down', vk: 300 }, 'a virtual key out of range'],
        ['key', { type: 'press', vk: 65 }, 'an unknown key type'],
        ['char', { text: '' }, 'no character'],
        ['resize', { width: 0, height: 10 }, 'a size of 0'],
    ];
    for (const [op, fields, what] of after) check(`${op}: ${what} fails`, (await p.c.request(op, fields)).ok, false);
    check('view after a load is kept for the next load', (await p.c.request('view', { scale: 'noScale' })).pending, true);
    check('the player still answers after the bad requests', await p.ticks() >= 0, true);
    p.c.close();
}

let engine;
try {
    engine = await startEngine(opts.engine, opts.helper);
} catch (err) {
    console.log(`the engine cannot run: ${err.message}`);
    process.exit(2);
}
try {
    await pictureCodeSuite();
    await viewSuite(engine.port);
    await backgroundSuite(engine.port);
    await inputSuite(engine.port);
    await windowSuite(engine.port);
    await badRequestSuite(engine.port);
} catch (err) {
    failures++;
    console.log(`FAIL ${err.stack}`);
    console.log(`engine stderr:\n${engine.stderr}`);
} finally {
    await engine.stop();
}
console.log(failures ? `${failures} failure(s)` : 'all passed');
process.exit(failures ? 1 : 0);
