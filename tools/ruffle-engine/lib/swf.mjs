// What the engine reads from a movie file before Ruffle sees it: the signature, whether it is an
// ActionScript 3 movie, and, for ActionScript 1/2 movies, a copy with our helper's actions added to
// the first frame (they register the ExternalInterface callbacks behind getVariable and friends).
import zlib from 'node:zlib';

const FILE_ATTRIBUTES = 69;
const DO_ACTION = 12;

// -> { version, compression: 'none'|'zlib'|'lzma', body: Buffer|null (uncompressed, header
// included), actionScript3: bool|null } or throws an Error saying why it is no movie.
export function inspectMovie(bytes) {
    if (bytes.length < 8) throw new Error('not a Flash movie: shorter than a movie header');
    const sig = bytes.toString('latin1', 0, 3);
    const version = bytes[3];
    let body = null;
    if (sig === 'FWS') body = bytes;
    else if (sig === 'CWS') {
        try {
            body = Buffer.concat([bytes.subarray(0, 8), zlib.inflateSync(bytes.subarray(8), { finishFlush: zlib.constants.Z_SYNC_FLUSH })]);
        } catch (err) {
            throw new Error(`not a Flash movie: its compressed body does not inflate (${err.message})`);
        }
    } else if (sig !== 'ZWS') {
        throw new Error('not a Flash movie: the signature is not FWS, CWS or ZWS');
    }
    const info = { version, compression: sig === 'FWS' ? 'none' : sig === 'CWS' ? 'zlib' : 'lzma', body, actionScript3: null };
    if (body) {
        const first = tagsStart(body);
        if (first + 2 > body.length) throw new Error('not a Flash movie: it ends inside its header');
        const tag = readTagHeader(body, first);
        info.actionScript3 = tag.code === FILE_ATTRIBUTES && tag.length >= 1 && (body[tag.start] & 0x08) !== 0;
        info.firstTag = first;
        info.header = readHeader(body, first);
        checkTags(body, first);
    } else {
        info.actionScript3 = version >= 13 ? null : false;
    }
    return info;
}

// Offset of the first tag: after the 8-byte header, the stage rectangle (5-bit field width, four
// fields of that width), frame rate and frame count.
function tagsStart(body) {
    if (body.length < 9) return body.length;
    const nbits = body[8] >> 3;
    const rectBytes = Math.ceil((5 + 4 * nbits) / 8);
    return 8 + rectBytes + 4;
}

function readBits(bytes, bitPos, count) {
    let v = 0;
    for (let i = 0; i < count; i++, bitPos++) v = (v << 1) | ((bytes[bitPos >> 3] >> (7 - (bitPos & 7))) & 1);
    return v;
}

// The stage size, frame rate, frame count and background colour, as the load reply gives them.
function readHeader(body, firstTag) {
    const nbits = body[8] >> 3;
    const field = (i) => {
        const raw = readBits(body, 64 + 5 + i * nbits, nbits);
        return nbits && raw & (1 << (nbits - 1)) ? raw - 2 ** nbits : raw; // signed
    };
    const [xmin, xmax, ymin, ymax] = [0, 1, 2, 3].map(field);
    const after = firstTag - 4;
    let background = '#FFFFFF';
    for (let at = firstTag; at + 2 <= body.length;) {
        const tag = readTagHeader(body, at);
        if (tag.end > body.length || tag.code === 0 || tag.code === 1) break; // End or the first ShowFrame
        if (tag.code === 9 && tag.length >= 3) {
            background = '#' + [0, 1, 2].map((i) => body[tag.start + i].toString(16).padStart(2, '0')).join('').toUpperCase();
            break;
        }
        at = tag.end;
    }
    return {
        width: Math.round((xmax - xmin) / 20), height: Math.round((ymax - ymin) / 20),
        frameRate: body.readUInt16LE(after) / 256, frames: body.readUInt16LE(after + 2), background,
    };
}

// Every tag must lie inside the file, up to the End tag or the end of the file.
function checkTags(body, at) {
    while (at + 2 <= body.length) {
        const tag = readTagHeader(body, at);
        if (tag.end > body.length) throw new Error(`not a Flash movie: the tag at offset ${at} runs past the end of the file`);
        if (tag.code === 0) return;
        at = tag.end;
    }
}

function readTagHeader(body, at) {
    const word = body.readUInt16LE(at);
    let length = word & 0x3f;
    let start = at + 2;
    if (length === 0x3f) {
        if (start + 4 > body.length) throw new Error('not a Flash movie: a tag header is cut off');
        length = body.readUInt32LE(start);
        start += 4;
    }
    return { code: word >> 6, length, start, end: start + length };
}

function doActionTag(actions) {
    const header = Buffer.alloc(6);
    header.writeUInt16LE((DO_ACTION << 6) | 0x3f, 0);
    header.writeUInt32LE(actions.length, 2);
    return Buffer.concat([header, actions]);
}

// An uncompressed copy of an ActionScript 1/2 movie whose first frame starts with `actions`
// (after the FileAttributes tag, which must stay first). null when the movie cannot take it.
export function withFirstFrameActions(info, actions) {
    if (!info.body || info.actionScript3 !== false) return null;
    let at = info.firstTag;
    const first = readTagHeader(info.body, at);
    if (first.code === FILE_ATTRIBUTES) at = first.end;
    const out = Buffer.concat([info.body.subarray(0, at), doActionTag(actions), info.body.subarray(at)]);
    out.write('FWS', 0, 'latin1');
    out.writeUInt32LE(out.length, 4);
    return out;
}

// The action bytes of the first DoAction tag of a movie (our helper, compiled by as2c).
export function firstDoAction(bytes) {
    const info = inspectMovie(bytes);
    for (let at = info.firstTag; at + 2 <= info.body.length;) {
        const tag = readTagHeader(info.body, at);
        if (tag.code === DO_ACTION) return info.body.subarray(tag.start, tag.end);
        if (tag.code === 0) break;
        at = tag.end;
    }
    throw new Error('the helper movie holds no actions');
}
