// Starting a project movie through the bridge movie in the harness, as the runtime starts one:
// the bridge written for its form (the form id in place of the placeholder) and the project movie
// beside it in a temporary folder, both reached by file-style URLs; the shim start movie (shim.as)
// loads the bridge into level 0.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// Compiles an ActionScript 2 source with as2c into a one-script movie; gives its bytes.
export function compile(as2c, sourcePath, outPath) {
    execFileSync(as2c, [sourcePath, '--swf', outPath], { stdio: ['ignore', 'inherit', 'inherit'] });
    return fs.readFileSync(outPath);
}

// What the runtime writes as ~swdN.swf: the first "!}id}!" replaced with the six-digit form id.
export function bridgeForForm(movie, formId) {
    const placeholder = Buffer.from('!}id}!', 'latin1');
    const at = movie.indexOf(placeholder);
    if (at < 0) throw new Error('the bridge movie holds no form id placeholder');
    const out = Buffer.from(movie);
    Buffer.from(String(formId).padStart(6, '0'), 'latin1').copy(out, at);
    return out;
}

// Opens a page playing the bridge (opts.movie, for form `formId`) with `project` (the project
// movie's bytes) as its ~swdN.dat. opts: { as2c, movie, work }. The rest goes to Harness.open.
export async function startBridge(h, opts, { formId = 0, answers = {}, sequences = {}, project, live = false }) {
    const n = formId + 1;
    const folder = 'file:///C|/Temp/wrd1.~lk/';
    const bridgeName = `~swd${n}.swf`;
    const dataName = `~swd${n}.dat`;
    const shim = compile(opts.as2c, path.join(here, 'shim.as'), path.join(opts.work, 'shim.swf'));
    const files = {
        [bridgeName]: h.addFile(bridgeName, bridgeForForm(fs.readFileSync(opts.movie), formId)),
        [dataName]: h.addFile(dataName, project),
    };
    return h.open({
        movieUrl: h.addFile('shim.swf', shim),
        flashVars: { bridge: folder + bridgeName },
        answers, sequences, files, live,
    });
}
