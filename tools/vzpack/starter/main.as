// The starter movie (ActionScript 2, Flash 8). The runtime loads it through its bridge movie,
// which builds the `pelk` objects before this first frame runs: calls on them go to the runtime
// and come back as ordinary values.
var user = pelk.Application.getEnvVar("USERNAME");

var greeting = _root.createTextField("greeting", 1, 24, 24, 502, 352);
greeting.multiline = true;
greeting.wordWrap = true;
greeting.text = "Hello" + (user == "" ? "" : ", " + user) + "!\n\n" +
    "This movie plays in " + pelk.Application.filename + ".\n\n" +
    "Click anywhere to quit.";

// A click ends the application with exit code 0.
_root.onMouseDown = function () {
    pelk.Application.exitWithCode(0);
};

stop();
