// An older movie (version 8) that the bridge movie loads: it checks the runtime from inside through
// the pelk tree the bridge built and ends the process with a code that says how far it came: 43
// when every check held, otherwise the number of the check that failed.
//
// The calls run in the first frame; the end comes from a timer of the runtime. Each tick arrives
// twice on the bridge route: the handler call onAppTimer1 and the Timer1 event. The handler
// calls back into the runtime while the tick is being delivered (it reads a variable and stops
// its own timer); the event's listener checks the handler ran first and ends the process.
stop(); // the script runs once: the timeline does not loop back into it
var app = pelk.Application;
var ticks = 0;
if (app.getGlobalVar("who") != "bridge") {
    app.exitWithCode(13);
}
if (app.getGlobalVar("nobody") != "pelk_notfound") {
    app.exitWithCode(14);
}
app.title = "Bridge checked"; // a property write through the tree

function onAppTimer1(count) {
    ticks++;
    if (count != "0") {
        app.exitWithCode(15); // the first tick counts 0
    }
    if (app.getGlobalVar("who") != "bridge") {
        app.exitWithCode(16); // a call into the runtime from inside the delivery
    }
    app.Timer.stop(1);
}

app.Timer.addEventListener("Timer1", function (event) {
    if (ticks != 1) {
        app.exitWithCode(17); // the handler call comes first, once
    }
    if (event.count != "0") {
        app.exitWithCode(18);
    }
    app.exitWithCode(43);
});
app.Timer.start(1, 50, true);
