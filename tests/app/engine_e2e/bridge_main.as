// An older movie (version 8) that the bridge movie loads: it checks the runtime from inside through
// the pelk tree the bridge built and ends the process with a code that says how far it came: 43
// when every check held, otherwise the number of the check that failed.
stop(); // the script runs once: the timeline does not loop back into it
var app = pelk.Application;
if (app.getGlobalVar("who") != "bridge") {
    app.exitWithCode(13);
}
if (app.getGlobalVar("nobody") != "pelk_notfound") {
    app.exitWithCode(14);
}
app.title = "Bridge checked"; // a property write through the tree
app.exitWithCode(43);
