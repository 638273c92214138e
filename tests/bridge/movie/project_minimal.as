// A project movie that calls nothing through the tree (so no resolver runs on its timeline): it
// reports what it finds and lets the page probe its level-0 `pelk` member later.
var EI = flash.external.ExternalInterface;

function log(key, value) {
    EI.call("vzHarness.log", key + "|" + value);
}

EI.addCallback("vzProbe", null, function () {
    return String(_level0.hasOwnProperty("pelk") && _level0.pelk === _global.pelk);
});
log("formid", pelk.formid);
log("hasEI", pelk.__hasEI);
log("Forms.thisForm", pelk.Forms.thisForm === pelk.Forms.twelve);
log("events", "ready");
stop();
