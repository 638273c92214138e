// The engine test's ActionScript 2 movie: callbacks the test calls, calls out to the control,
// an fscommand, variables and a timeline of three frames for getVariable and friends.
var EI = flash.external.ExternalInterface;
var greeting = "hello";
var marks = "";
var child = {};
child.inner = "deep";

EI.addCallback("echo", null, function (a, b) {
    return [a, b];
});

// Asks the control for value i of its table and sends it back with its type.
EI.addCallback("runTypes", null, function (count) {
    for (var i = 0; i < count; i++) {
        var v = EI.call("host.value", i);
        EI.call("host.echoed", i, typeof v, v);
    }
    return count;
});

EI.addCallback("mark", null, function (text) {
    marks = marks + text + ";";
    return marks;
});

// Calls out and reports what reached the movie while it waited: deliveries come first.
EI.addCallback("waitRound", null, function () {
    marks = "";
    var answer = EI.call("host.wait", "round");
    EI.call("host.after", answer, marks, greeting);
    return "done";
});

EI.addCallback("system", null, function () {
    return [System.capabilities.os, $version, _url, flashVar];
});

fscommand("started", "avm1 " + flashVar);
EI.call("host.ready", _url);
stop();
