// An older movie (version 8) that the bridge movie loads: it checks the runtime from inside through
// the pelk tree the bridge built and ends the process with a code that says how far it came: 43
// when every check held, otherwise the number of the first check that failed (exitWithCode does
// not stop the script, so the first failure is kept and nothing after it ends with 43).
//
// The calls run in the first frame; the rest follows events of the runtime, each of which arrives
// twice on the bridge route: a handler call and the structured event. A timer's tick: its handler
// onAppTimer1 calls back into the runtime while the tick is being delivered (it reads a variable
// and stops its own timer); the Timer1 event's listener checks the handler ran first and
// maximises the form. The FormResize that raises reaches the movie while its call to maximize is
// still under way: onFormResize gets the sizes, and the FormResize listener ends the process.
stop(); // the script runs once: the timeline does not loop back into it
var app = pelk.Application;
var failed = false;
var ticks = 0;
var maximizing = false;
var resizes = 0;

function fail(code) {
    if (!failed) {
        failed = true;
        app.exitWithCode(code);
    }
}

if (app.getGlobalVar("who") != "bridge") {
    fail(13);
}
if (app.getGlobalVar("nobody") != "pelk_notfound") {
    fail(14);
}
app.title = "Bridge checked"; // a property write through the tree

function onAppTimer1(count) {
    ticks++;
    if (count != "0") {
        fail(15); // the first tick counts 0
    }
    if (app.getGlobalVar("who") != "bridge") {
        fail(16); // a call into the runtime from inside the delivery
    }
    app.Timer.stop(1);
}

app.Timer.addEventListener("Timer1", function (event) {
    if (ticks != 1) {
        fail(17); // the handler call comes first, once
    }
    if (event.count != "0") {
        fail(18);
    }
    maximizing = true;
    app.maximize();
});

// Sizes of the form before it was maximised are no concern here.
function onFormResize(formname, clientWidth, clientHeight, width, height) {
    if (!maximizing) {
        return;
    }
    resizes++;
    if (formname != "main" || !(Number(clientWidth) > 320) || !(Number(width) >= Number(clientWidth))) {
        fail(19);
    }
}

app.addEventListener("FormResize", function (event) {
    if (!maximizing) {
        return;
    }
    if (resizes < 1) {
        fail(20); // the handler call comes first
    }
    if (event.formname != "main" || !(Number(event.clientHeight) > 240)) {
        fail(21);
    }
    if (!failed) {
        app.exitWithCode(43);
    }
});
app.Timer.start(1, 50, true);
