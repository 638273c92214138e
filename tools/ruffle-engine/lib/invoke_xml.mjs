// The Flash player's ExternalInterface XML: values, <invoke> requests and their parsing. Pure
// functions without imports, so the engine, the page (served as a module) and the tests share it.

const entities = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' };
const named = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };

export function escapeXml(text) {
    return String(text).replace(/[&<>"']/g, (c) => entities[c]);
}

export function unescapeXml(text) {
    return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|[a-z]+);/g, (whole, e) => {
        if (e[0] === '#') return String.fromCodePoint(e[1] === 'x' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10));
        return Object.prototype.hasOwnProperty.call(named, e) ? named[e] : whole;
    });
}

// A JavaScript value (as the player hands it out of the movie) as the player's XML.
export function encodeValue(value, seen = []) {
    if (value === undefined) return '<undefined/>';
    if (value === null) return '<null/>';
    if (value === true) return '<true/>';
    if (value === false) return '<false/>';
    if (typeof value === 'number') return `<number>${String(value)}</number>`;
    if (typeof value === 'string') return `<string>${escapeXml(value)}</string>`;
    if (typeof value === 'object') {
        if (seen.includes(value)) return '<null/>'; // a cycle: the player writes no endless text either
        const inner = [...seen, value];
        if (Array.isArray(value)) {
            return '<array>' + value.map((v, i) => `<property id="${i}">${encodeValue(v, inner)}</property>`).join('') + '</array>';
        }
        return '<object>' + Object.keys(value).map((k) => `<property id="${escapeXml(k)}">${encodeValue(value[k], inner)}</property>`).join('') + '</object>';
    }
    return '<undefined/>'; // functions and symbols have no XML form
}

export function encodeInvoke(name, args) {
    return `<invoke name="${escapeXml(name)}" returntype="xml"><arguments>${args.map((a) => encodeValue(a)).join('')}</arguments></invoke>`;
}

// A small parser for the subset of XML the player's format uses: elements, attributes in double
// or single quotes, text with entities. Throws an Error with a reason on anything else.
function parseElement(text, at) {
    const skip = () => { while (at < text.length && /\s/.test(text[at])) at++; };
    skip();
    if (text[at] !== '<') throw new Error(`expected an element at ${at}`);
    const open = /^<([A-Za-z_][\w.-]*)((?:\s+[\w.-]+\s*=\s*(?:"[^"]*"|'[^']*'))*)\s*(\/?)>/.exec(text.slice(at));
    if (!open) throw new Error(`malformed tag at ${at}`);
    const node = { name: open[1], attrs: {}, children: [], text: '' };
    for (const m of open[2].matchAll(/([\w.-]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g)) node.attrs[m[1]] = unescapeXml(m[2] ?? m[3]);
    at += open[0].length;
    if (open[3]) return { node, at };
    for (;;) {
        const lt = text.indexOf('<', at);
        if (lt < 0) throw new Error(`<${node.name}> is not closed`);
        node.text += unescapeXml(text.slice(at, lt));
        at = lt;
        if (text.startsWith('</', at)) {
            const close = /^<\/([A-Za-z_][\w.-]*)\s*>/.exec(text.slice(at));
            if (!close || close[1] !== node.name) throw new Error(`mismatched closing tag at ${at}`);
            return { node, at: at + close[0].length };
        }
        const child = parseElement(text, at);
        node.children.push(child.node);
        at = child.at;
    }
}

export function parseXml(text) {
    const { node, at } = parseElement(text, 0);
    if (text.slice(at).trim() !== '') throw new Error('text after the element');
    return node;
}

function valueOf(node) {
    switch (node.name) {
        case 'undefined': return undefined;
        case 'null': return null;
        case 'true': return true;
        case 'false': return false;
        case 'number': return Number(node.text);
        case 'string': return node.text;
        case 'array': {
            const out = [];
            for (const p of node.children) out[Number(p.attrs.id)] = p.children.length ? valueOf(p.children[0]) : undefined;
            return out;
        }
        case 'object': case 'class': {
            const out = {};
            for (const p of node.children) out[p.attrs.id] = p.children.length ? valueOf(p.children[0]) : undefined;
            return out;
        }
        default: throw new Error(`<${node.name}> is no value of the player's format`);
    }
}

// The player's XML for one value back into a JavaScript value; "" means undefined.
export function decodeValue(xml) {
    if (xml === undefined || xml === null || String(xml).trim() === '') return undefined;
    return valueOf(parseXml(String(xml)));
}

// "<invoke name=... ><arguments>..</arguments></invoke>" -> { name, args }.
export function decodeInvoke(xml) {
    const node = parseXml(String(xml));
    if (node.name !== 'invoke' || node.attrs.name === undefined) throw new Error('not an <invoke> request with a name');
    const list = node.children.find((c) => c.name === 'arguments');
    return { name: node.attrs.name, returntype: node.attrs.returntype, args: list ? list.children.map(valueOf) : [] };
}
