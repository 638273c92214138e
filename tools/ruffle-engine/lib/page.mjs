// The page one player lives in: Ruffle's script, the value codec, and the runtime below, which
// takes the control's side inside the page. Everything the page tells the engine goes through
// synchronous requests to the engine's HTTP endpoint, so the engine sees fscommands and calls in
// the order the movie made them, and the movie waits for each call's answer as it would in Flash.

export function pageHtml(token) {
    return `<!doctype html><html><head><meta charset="utf-8"><style>html,body{margin:0;overflow:hidden;background:transparent}</style></head>
<body><div id="stage"></div>
<script type="module">import * as xml from '/engine/invoke_xml.mjs'; window.__engineXml = xml;</script>
<script src="/ruffle/ruffle.js"></script>
<script>window.__engineToken = ${JSON.stringify(token)};</script>
</body></html>`;
}

// Runs in the page before any script of its own (an init script).
export function pageRuntime() {
    // Ruffle takes the operating system the movie sees (System.capabilities.os, $version) from
    // navigator.platform: the movie runs as it would on Windows.
    Object.defineProperty(Navigator.prototype, 'platform', { get: () => 'Win32', configurable: true });

    const engine = { player: null, lastStarted: 0, avm1: false, playing: true, metadata: null };
    window.__engine = engine;

    // Ruffle's WebGL canvas keeps its picture after each paint, so that a capture can copy it at
    // any time (by default the browser clears it once the paint is on screen).
    const realGetContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, attributes) {
        if (kind === 'webgl' || kind === 'webgl2' || kind === 'experimental-webgl') attributes = { ...attributes, preserveDrawingBuffer: true };
        return realGetContext.call(this, kind, attributes);
    };

    const post = (path, payload) => {
        const request = new XMLHttpRequest();
        request.open('POST', path, false);
        request.setRequestHeader('content-type', 'application/json');
        request.send(JSON.stringify({ token: window.__engineToken, ...payload }));
        if (request.status !== 200) throw new Error(`engine endpoint ${path} answered ${request.status}`);
        return JSON.parse(request.responseText);
    };

    const requireCallback = (name, what) => {
        const fn = engine.player && engine.player[name];
        if (typeof fn !== 'function') throw new Error(what);
        return fn;
    };
    const avm1Only = (op) => `${op} needs an ActionScript 1/2 movie (the engine has no way into an ActionScript 3 timeline)`;

    const timeline = (op, arg) => {
        const fn = requireCallback('__vzTimeline', avm1Only(op));
        const [current, total, loaded] = String(fn.call(engine.player, op, arg)).split('|').map(Number);
        return { frame: current - 1, frames: total, loaded: loaded >= total };
    };

    const perform = (item) => {
        const player = engine.player;
        if (!player) throw new Error('no movie is loaded');
        switch (item.op) {
            case 'call': {
                const { name, args } = window.__engineXml.decodeInvoke(item.xml);
                const fn = requireCallback(name, `the movie has no callback "${name}"`);
                return { xml: window.__engineXml.encodeValue(fn.apply(player, args)) };
            }
            case 'setVariable': {
                const fn = requireCallback('__vzSetVariable', avm1Only('setVariable'));
                if (fn.call(player, String(item.name), String(item.value)) !== true) throw new Error(`no clip holds "${item.name}"`);
                return {};
            }
            case 'getVariable': {
                const fn = requireCallback('__vzGetVariable', avm1Only('getVariable'));
                const value = fn.call(player, String(item.name));
                return { value: value === null || value === undefined ? null : String(value) };
            }
            case 'play': case 'stop':
                if (engine.avm1) timeline(item.op);
                else if (item.op === 'play') player.ruffle().play();
                else player.ruffle().pause();
                engine.playing = item.op === 'play';
                return {};
            case 'rewind': case 'back': case 'forward': case 'gotoFrame': case 'gotoLabel':
                timeline(item.op, item.op === 'gotoFrame' ? Number(item.frame) : item.op === 'gotoLabel' ? String(item.label) : undefined);
                engine.playing = false;
                return {};
            case 'state': {
                const frames = engine.metadata ? engine.metadata.numFrames : 0;
                if (!engine.avm1) return { playing: player.ruffle().isPlaying, frame: 0, frames, loaded: true };
                const t = timeline('state');
                return { playing: engine.playing && player.ruffle().isPlaying, ...t };
            }
            case 'resize':
                player.style.width = `${Number(item.width)}px`;
                player.style.height = `${Number(item.height)}px`;
                return {};
            default:
                throw new Error(`unknown operation "${item.op}"`);
        }
    };

    // The player's picture: its RGBA pixels (straight alpha, as the canvas reads them) as 32-bit
    // words, coded and in base64. The browser hands large texts to the engine slowly (tens of ms
    // a megabyte); coded, a movie's picture is mostly a fraction of that. The code is a list of
    // stretches, each a head word (its top two bits the kind, the rest the count of pixels):
    // 0b0: that many plain words follow; 0b10: one word follows, repeated that many times;
    // 0b11: that many pixels as in picture `base` (the page's last one, which the engine holds
    // unless it says `full`).
    const RUN = 0x80000000;
    const SAME = 0xc0000000;
    const copy = { canvas: null, context: null, coded: null, previous: null, previousId: 0, taken: 0 };
    const code = (words, previous) => {
        const n = words.length;
        if (!copy.coded || copy.coded.length < n + 2) copy.coded = new Uint32Array(n + 2);
        const out = copy.coded;
        let o = 0;
        let plainAt = -1; // where the count of the open plain stretch goes
        const closePlain = () => {
            if (plainAt >= 0) out[plainAt] = o - plainAt - 1;
            plainAt = -1;
        };
        for (let i = 0; i < n;) {
            if (previous && words[i] === previous[i]) {
                let j = i + 1;
                while (j < n && words[j] === previous[j]) j++;
                if (j - i >= 2) {
                    closePlain();
                    out[o++] = SAME | (j - i);
                    i = j;
                    continue;
                }
            }
            const v = words[i];
            let j = i + 1;
            while (j < n && words[j] === v) j++;
            if (j - i >= 3) {
                closePlain();
                out[o++] = RUN | (j - i);
                out[o++] = v;
            } else {
                if (plainAt < 0) plainAt = o++;
                for (let k = i; k < j; k++) out[o++] = v;
            }
            i = j;
        }
        closePlain();
        return new Uint8Array(out.buffer, 0, o * 4);
    };
    // `full`: the engine does not hold the page's last picture; the code refers to none.
    engine.grab = ({ full }) => {
        const player = engine.player;
        const source = player && player.shadowRoot && player.shadowRoot.querySelector('canvas');
        if (!source || !source.width || !source.height) return { ok: false, error: 'the player has no picture yet' };
        const { width, height } = source;
        if (!copy.canvas) {
            copy.canvas = document.createElement('canvas');
            copy.context = copy.canvas.getContext('2d', { willReadFrequently: true });
        }
        if (copy.canvas.width !== width || copy.canvas.height !== height) {
            copy.canvas.width = width;
            copy.canvas.height = height;
        }
        copy.context.clearRect(0, 0, width, height);
        copy.context.drawImage(source, 0, 0);
        const words = new Uint32Array(copy.context.getImageData(0, 0, width, height).data.buffer);
        const usable = !full && copy.previous && copy.previous.length === words.length;
        const base = usable ? copy.previousId : 0;
        const coded = code(words, usable ? copy.previous : null);
        let text = '';
        for (let i = 0; i < coded.length; i += 0x8000) text += String.fromCharCode.apply(null, coded.subarray(i, i + 0x8000));
        copy.previous = words;
        copy.previousId = ++copy.taken;
        return { ok: true, id: copy.previousId, base, width, height, rgba: btoa(text) };
    };

    engine.focus = () => {
        if (!engine.player) return false;
        engine.player.focus();
        return true;
    };

    // One operation of the control, in the order the engine numbered them (`seq`); one the page
    // already ran (handed to it with a flashCall's answer) is skipped when it comes again.
    engine.run = (item) => {
        if (item.seq <= engine.lastStarted) return { skipped: true };
        engine.lastStarted = item.seq;
        try {
            return { ok: true, ...perform(item) };
        } catch (err) {
            return { ok: false, error: String((err && err.message) || err) };
        }
    };

    // The movie's ExternalInterface.call: Ruffle builds `new Function("return (NAME)(...arguments);")`
    // for it. Every such function is answered by the engine, whatever NAME is.
    const RealFunction = Function;
    const callPattern = /^return \(([\s\S]*)\)\(\.\.\.arguments\);$/;
    const hook = (args) => {
        const m = args.length === 1 ? callPattern.exec(String(args[0])) : null;
        if (!m) return null;
        const name = m[1];
        return function (...callArgs) { return engine.flashCall(name, callArgs); };
    };
    window.Function = new Proxy(RealFunction, {
        construct(target, args, newTarget) { return hook(args) || Reflect.construct(target, args, newTarget); },
        apply(target, thisArg, args) { return hook(args) || Reflect.apply(target, thisArg, args); },
    });

    engine.flashCall = (name, args) => {
        const xml = window.__engineXml.encodeInvoke(name, args);
        let reply = post('/engine/call', { xml, lastStarted: engine.lastStarted });
        // While the movie waits, the engine may hand it operations that need an answer now.
        while (reply.run) {
            const results = reply.run.map((item) => ({ seq: item.seq, result: engine.run(item) }));
            reply = post('/engine/ran', { results });
        }
        for (const item of reply.deliveries || []) engine.run(item);
        try {
            return window.__engineXml.decodeValue(reply.xml);
        } catch (err) {
            console.warn(`engine: the answer to ${name} is no value of the player's format: ${err.message}`);
            return undefined;
        }
    };

    // Every URL the movie loads is fetched by the control; only Ruffle's own files come from here.
    const realFetch = window.fetch.bind(window);
    window.fetch = async (input, init) => {
        const url = String(input instanceof Request ? input.url : input);
        const parsed = new URL(url, document.baseURI);
        if (parsed.origin === location.origin && /^\/(ruffle|engine)\//.test(parsed.pathname)) return realFetch(input, init);
        if (engine.preloaded && engine.preloaded.url === parsed.href) {
            // The movie itself, which the engine already holds.
            const response = new Response(engine.preloaded.bytes, { status: 200, headers: { 'content-type': 'application/x-shockwave-flash' } });
            engine.preloaded = null;
            Object.defineProperty(response, 'url', { value: parsed.href });
            return response;
        }
        const answer = await realFetch('/engine/fetch', {
            method: 'POST', headers: { 'content-type': 'application/json' },
            body: JSON.stringify({ token: window.__engineToken, url: parsed.href }),
        });
        const status = Number(answer.headers.get('x-engine-status'));
        const finalUrl = decodeURIComponent(answer.headers.get('x-engine-url') || '') || parsed.href;
        const body = await answer.arrayBuffer();
        if (!(status >= 200 && status <= 599)) throw new TypeError(`the control could not fetch ${parsed.href}`);
        const response = new Response([101, 204, 205, 304].includes(status) ? null : body, { status });
        Object.defineProperty(response, 'url', { value: finalUrl });
        return response;
    };

    engine.load = async ({ data, url, base, flashVars, width, height, avm1, config }) => {
        const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        const player = window.RufflePlayer.newest().createPlayer();
        player.style.width = `${width}px`;
        player.style.height = `${height}px`;
        player.onFSCommand = (command, args) => {
            post('/engine/event', { ev: 'fscommand', command: String(command), args: String(args ?? '') });
            return true;
        };
        document.getElementById('stage').appendChild(player);
        // Ruffle's notice about software rendering opens over the movie at the first mouse
        // over it and would take the movie's clicks: the engine always renders in software.
        const quiet = document.createElement('style');
        quiet.textContent = '#hardware-acceleration-modal{display:none!important}';
        player.shadowRoot.appendChild(quiet);
        engine.player = player;
        engine.avm1 = avm1;
        let metadataSeen = false;
        player.addEventListener('loadedmetadata', () => { metadataSeen = true; });
        // Loaded by URL (served from memory by the fetch above), so the movie's _url is that URL.
        engine.preloaded = { url: new URL(url, document.baseURI).href, bytes };
        await player.ruffle().load({ ...config, url, parameters: flashVars, base: base || null });
        const end = Date.now() + 30000;
        for (;;) {
            const panic = player.shadowRoot && player.shadowRoot.querySelector('#panic');
            if (panic) return { ok: false, error: `Ruffle cannot play the movie: ${panic.innerText.split('\n').filter(Boolean).slice(0, 2).join(': ')}` };
            if (metadataSeen && player.ruffle().metadata) break;
            if (Date.now() > end) return { ok: false, error: 'Ruffle did not start the movie within 30 s' };
            await new Promise((r) => setTimeout(r, 20));
        }
        engine.metadata = player.ruffle().metadata;
        return { ok: true, metadata: engine.metadata };
    };
}
