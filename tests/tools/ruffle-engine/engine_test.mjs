// The engine process against real movies (as2c and Haxe builds), with this script in the
// control's place over TCP. One engine for the whole file.
//
//   node engine_test.mjs --engine ENGINE.mjs --helper HELPER.swf --movies DIR
//
// Exit code 0 when every case passes, 1 when one fails, 2 when the engine cannot run.
import fs from 'node:fs';
import path from 'node:path';
import { Control, startEngine } from './control.mjs';

const opts = {};
for (let i = 2; i < process.argv.length; i += 2) opts[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const movie = (name) => fs.readFileSync(path.join(opts.movies, name));
const b64 = (buf) => buf.toString('base64');

let failures = 0;
function check(name, actual, expected) {
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    if (a === e) return console.log(`ok   ${name}`);
    failures++;
    console.log(`FAIL ${name}\n  expected ${e}\n  actual   ${a}`);
}
const invoke = (name, ...argsXml) => `<invoke name="${name}" returntype="xml"><arguments>${argsXml.join('')}</arguments></invoke>`;
const str = (s) => `<string>${s}</string>`;

// Values the control returns to ExternalInterface.call, with the type the movie sees and the XML
// the movie's value comes back as.
const valueCases = [
    { xml: str('a &amp; &lt;b&gt; &quot;q&quot; &apos;'), type: 'string' },
    { xml: '<number>-2.5</number>', type: 'number' },
    { xml: '<number>0</number>', type: 'number' },
    { xml: '<true/>', type: 'boolean' },
    { xml: '<false/>', type: 'boolean' },
    { xml: '<null/>', type: 'null' },
    { xml: '<undefined/>', type: 'undefined' },
    { xml: '', type: 'undefined', back: '<undefined/>' }, // the host set no return value
    { xml: '<array><property id="0"><number>1</number></property><property id="1"><string>x</string></property></array>', type: 'object' },
    { xml: '<object><property id="k"><string>v</string></property><property id="n"><array><property id="0"><true/></property></array></property></object>', type: 'object' },
];

async function valueRoundTrip(c, label) {
    const seen = [];
    c.onEvent = (e) => {
        if (e.ev !== 'flashCall') return false;
        const i = Number((/<number>(\d+)<\/number>/.exec(e.xml) || [])[1]);
        if (e.xml.startsWith('<invoke name="host.value"')) {
            c.request('return', { call: e.call, xml: valueCases[i].xml });
        } else if (e.xml.startsWith('<invoke name="host.echoed"')) {
            seen[i] = e.xml;
            c.request('return', { call: e.call, xml: '' });
        } else return false;
        return true;
    };
    const reply = await c.request('call', { xml: invoke('runTypes', `<number>${valueCases.length}</number>`) });
    c.onEvent = null;
    check(`${label}: runTypes answers its count after ${valueCases.length} nested round trips`, reply.xml, `<number>${valueCases.length}</number>`);
    valueCases.forEach((v, i) => {
        check(`${label}: the value ${v.xml || '(none)'} reaches the movie as a ${v.type} and comes back as the player writes it`,
            seen[i], invoke('host.echoed', `<number>${i}</number>`, str(v.type), v.back || v.xml));
    });
}

async function avm1Suite(port) {
    const c = await Control.connect(port);
    check('hello names the engine', (await c.request('hello', { version: 1, width: 320, height: 240 })).engine, 'ruffle 0.6.0');
    const url = 'file:///C:/movies/avm1_movie.swf';
    const load = await c.request('load', { url, base: '', flashVars: 'flashVar=x%201&other=2', bytes: b64(movie('avm1_movie.swf')) });
    check('load from bytes: the movie\'s header', [load.ok, load.version, load.frameRate, load.actionScript3], [true, 8, 12, false]);
    const started = await c.event((e) => e.ev === 'fscommand', 'the fscommand');
    check('fscommand: command and arguments, with a FlashVars value', [started.command, started.args], ['started', 'avm1 x 1']);
    const ready = await c.flashCall('host.ready');
    check('flashCall: the request as the player writes it, with the movie URL as _url', ready.xml, invoke('host.ready', str(url)));
    check('return: acknowledged', (await c.request('return', { call: ready.call, xml: '<true/>' })).ok, true);
    check('return for a call that is not waiting fails', (await c.request('return', { call: ready.call, xml: '' })).ok, false);

    const echo = await c.request('call', { xml: invoke('echo', str('a&amp;b'), '<number>3</number>') });
    check('call: the callback\'s answer as the player\'s XML', echo.xml,
        '<array><property id="0"><string>a&amp;b</string></property><property id="1"><number>3</number></property></array>');
    const missing = await c.request('call', { xml: invoke('noSuchCallback') });
    check('call of a callback the movie has not registered fails', [missing.ok, /noSuchCallback/.test(missing.error)], [false, true]);
    const bad = await c.request('call', { xml: '<invoke name="echo"' });
    check('call with broken XML fails', bad.ok, false);

    const system = await c.request('call', { xml: invoke('system') });
    const [os, version] = [...system.xml.matchAll(/<string>([^<]*)<\/string>/g)].map((m) => m[1]);
    check('the movie sees a Windows operating system and version', [os.startsWith('Win'), version.startsWith('WIN ')], [true, true]);

    await valueRoundTrip(c, 'AVM1');

    // Variables.
    const get = async (name) => (await c.request('getVariable', { name })).value;
    check('getVariable: a timeline variable, a member path, a missing one',
        [await get('greeting'), await get('child.inner'), await get('_level0.child.inner'), await get('nothing')], ['hello', 'deep', 'deep', null]);
    await c.request('setVariable', { name: 'child.inner', value: 'set' });
    await c.request('setVariable', { name: 'fresh', value: '42' });
    check('setVariable: a member path and a new variable, read back', [await get('child.inner'), await get('fresh')], ['set', '42']);
    check('setVariable into a clip that does not exist fails', (await c.request('setVariable', { name: 'nowhere.x', value: '1' })).ok, false);

    // Nested: calls and variables sent while the movie waits are deferred and reach it before
    // the pending call returns.
    const round = c.request('call', { xml: invoke('waitRound') });
    const wait = await c.flashCall('host.wait');
    const during = [
        await c.request('call', { xml: invoke('mark', str('a')) }),
        await c.request('setVariable', { name: 'greeting', value: 'changed' }),
        await c.request('call', { xml: invoke('mark', str('b')) }),
    ];
    check('during a flashCall: call and setVariable are answered at once as deferred',
        during.map((r) => [r.ok, r.deferred, r.xml]), [[true, true, '<undefined/>'], [true, true, undefined], [true, true, '<undefined/>']]);
    const mid = await c.request('getVariable', { name: 'greeting' });
    check('during a flashCall: getVariable answers now, after the deferred operations before it', [mid.ok, mid.value], [true, 'changed']);
    await c.request('return', { call: wait.call, xml: str('ok') });
    const after = await c.flashCall('host.after');
    check('the deferred deliveries ran, in order, before the pending call returned to the movie',
        after.xml, invoke('host.after', str('ok'), str('a;b;'), str('changed')));
    await c.request('return', { call: after.call, xml: '' });
    check('the call that waited answers after its nested calls', (await round).xml, str('done'));

    // Timeline.
    const state = await c.request('state');
    check('state after load', [state.ok, state.frame, state.frames, state.loaded], [true, 0, load.frames, true]);
    await c.request('gotoFrame', { frame: load.frames - 1 });
    check('gotoFrame moves to the last frame', (await c.request('state')).frame, load.frames - 1);
    await c.request('rewind');
    check('rewind goes back to the first frame', (await c.request('state')).frame, 0);

    check('close: acknowledged, then the connection ends', (await c.request('close')).ok, true);
    await c.closed;
}

async function fetchSuite(port) {
    const c = await Control.connect(port);
    await c.request('hello', { version: 1, width: 320, height: 240 });
    const url = 'file:///C:/movies/avm1_loader.swf';
    const loading = c.request('load', { url, base: '', flashVars: '' });
    const fetch = await c.event((e) => e.ev === 'fetch', 'the fetch of the movie');
    check('load without bytes: the engine asks the control for the movie URL', fetch.url, url);
    await c.request('fetched', { fetch: fetch.fetch, status: 200, url, bytes: b64(movie('avm1_loader.swf')) });
    check('load via fetch succeeds', (await loading).ok, true);
    const ready = await c.flashCall('host.ready');
    await c.request('return', { call: ready.call, xml: '' });
    const call = c.request('call', { xml: invoke('loadChild', str('avm1_child.swf')) });
    const child = await c.event((e) => e.ev === 'fetch', 'the fetch of the file beside the movie');
    check('a movie loaded by the movie is fetched by the control, resolved against the movie URL', child.url, 'file:///C:/movies/avm1_child.swf');
    await c.request('fetched', { fetch: child.fetch, status: 200, url: child.url, bytes: b64(movie('avm1_child.swf')) });
    await call;
    const reported = await c.flashCall('host.child');
    check('the loaded movie runs and knows its URL', reported.xml, invoke('host.child', str('file:///C:/movies/avm1_child.swf')));
    await c.request('return', { call: reported.call, xml: '' });

    // The loaded movie replaces the loader in level 0: the variables of the new level 0 and of
    // the global object are still reached by name (the helper's actions came with the loader).
    const replacing = c.request('call', { xml: invoke('replaceWithChild', str('avm1_child.swf')) });
    const again = await c.event((e) => e.ev === 'fetch', 'the fetch of the movie that replaces level 0');
    await c.request('fetched', { fetch: again.fetch, status: 200, url: again.url, bytes: b64(movie('avm1_child.swf')) });
    await replacing;
    const replaced = await c.flashCall('host.child');
    await c.request('return', { call: replaced.call, xml: '' });
    const read = async (name) => (await c.request('getVariable', { name })).value;
    check('after level 0 is replaced: getVariable of its variable and of a global object\'s member',
        [await read('own'), await read('_level0.own'), await read('shared.v')], ['child', 'child', 'loader']);
    const sets = [await c.request('setVariable', { name: 'shared.v', value: 'set' }),
        await c.request('setVariable', { name: 'own', value: 'changed' })];
    check('after level 0 is replaced: setVariable of a global object\'s member and of a level 0 variable',
        [sets.map((r) => r.ok), await read('shared.v'), await read('own')], [[true, true], 'set', 'changed']);

    const failing = c.request('load', { url: 'file:///C:/movies/missing.swf', base: '', flashVars: '' });
    const miss = await c.event((e) => e.ev === 'fetch', 'the fetch of a missing movie');
    await c.request('fetched', { fetch: miss.fetch, status: 404, url: miss.url, bytes: '' });
    const failed = await failing;
    check('load of a movie the control cannot fetch fails with the status', [failed.ok, /404/.test(failed.error)], [false, true]);
    c.close();
}

async function avm2Suite(port) {
    const c = await Control.connect(port);
    await c.request('hello', { version: 1, width: 320, height: 240 });
    const url = 'file:///C:/movies/avm2_movie.swf';
    const load = await c.request('load', { url, base: '', flashVars: 'flashVar=y', bytes: b64(movie('avm2_movie.swf')) });
    check('AVM2 load: the movie\'s header', [load.ok, load.version, load.width, load.height, load.frameRate, load.actionScript3], [true, 10, 320, 240, 30, true]);
    const started = await c.event((e) => e.ev === 'fscommand', 'the fscommand');
    check('AVM2 fscommand with a FlashVars value', [started.command, started.args], ['started', 'avm2 y']);
    const ready = await c.flashCall('host.ready');
    check('AVM2 flashCall with the movie URL', ready.xml, invoke('host.ready', str(url)));
    await c.request('return', { call: ready.call, xml: '' });
    const echo = await c.request('call', { xml: invoke('echo', '<true/>', '<null/>') });
    check('AVM2 call', echo.xml, '<array><property id="0"><true/></property><property id="1"><null/></property></array>');
    await valueRoundTrip(c, 'AVM2');
    const get = await c.request('getVariable', { name: 'x' });
    check('AVM2 getVariable fails and says why', [get.ok, /ActionScript 1\/2/.test(get.error)], [false, true]);
    c.close();
}

async function badInputSuite(engine) {
    const c = await Control.connect(engine.port);
    await c.request('hello', { version: 1, width: 100, height: 100 });
    const cases = [
        { what: 'text that is no movie', bytes: Buffer.from('this is not a movie at all') },
        { what: 'a compressed movie whose body does not inflate', bytes: Buffer.concat([Buffer.from('CWS\x0a\x00\x10\x00\x00', 'latin1'), Buffer.alloc(64, 0x55)]) },
        { what: 'a movie header followed by garbage', bytes: Buffer.concat([Buffer.from('FWS\x0a\x50\x00\x00\x00', 'latin1'), Buffer.alloc(72, 0xff)]) },
    ];
    for (const { what, bytes } of cases) {
        const r = await c.request('load', { url: 'file:///C:/bad.swf', base: '', flashVars: '', bytes: b64(bytes) });
        check(`load of ${what} fails with an error`, [r.ok, typeof r.error === 'string' && r.error.length > 0], [false, true]);
    }
    c.raw('this is not json');
    c.raw(JSON.stringify({ id: 77, op: 'fly' }));
    const noJson = await c.withTimeout(new Promise((resolve) => { const t = setInterval(() => { if (c.replies.some((r) => r.re === 77)) { clearInterval(t); resolve(); } }, 20); }), 'the reply to an unknown op');
    void noJson;
    check('a line that is no JSON and an unknown op are answered ok:false',
        c.replies.filter((r) => r.re === null || r.re === 77).map((r) => [r.re, r.ok]), [[null, false], [77, false]]);
    check('an operation before any movie fails', (await c.request('state')).ok, false);
    c.close();

    // A control that goes away while its movie waits for a return: its player is dropped and
    // the engine serves the next control.
    const gone = await Control.connect(engine.port);
    await gone.request('hello', { version: 1, width: 100, height: 100 });
    await gone.request('load', { url: 'file:///C:/movies/avm1_movie.swf', base: '', flashVars: '', bytes: b64(movie('avm1_movie.swf')) });
    await gone.flashCall('host.ready');
    const before = (engine.stderr.match(/player is dropped/g) || []).length;
    gone.close();
    const next = await Control.connect(engine.port);
    await next.request('hello', { version: 1, width: 100, height: 100 });
    const r = await next.request('load', { url: 'file:///C:/movies/avm1_movie.swf', base: '', flashVars: '', bytes: b64(movie('avm1_movie.swf')) });
    const ready = await next.flashCall('host.ready');
    await next.request('return', { call: ready.call, xml: '' });
    check('after a control disconnected mid-call, the next control plays a movie', [r.ok, (await next.request('call', { xml: invoke('mark', str('z')) })).xml], [true, str('z;')]);
    await next.withTimeout(new Promise((resolve) => { const t = setInterval(() => { if ((engine.stderr.match(/player is dropped/g) || []).length > before) { clearInterval(t); resolve(); } }, 20); }), 'the engine to drop the player');
    check('the engine dropped the player of the control that went away', true, true);
    next.close();
}

let engine;
try {
    engine = await startEngine(opts.engine, opts.helper);
} catch (err) {
    console.log(`the engine cannot run: ${err.message}`);
    process.exit(2);
}
try {
    await avm1Suite(engine.port);
    await fetchSuite(engine.port);
    await avm2Suite(engine.port);
    await badInputSuite(engine);
} catch (err) {
    failures++;
    console.log(`FAIL ${err.stack}`);
    console.log(`engine stderr:\n${engine.stderr}`);
} finally {
    await engine.stop();
}
console.log(failures ? `${failures} failure(s)` : 'all passed');
process.exit(failures ? 1 : 0);
