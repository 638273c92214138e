// Added by the engine to the first frame of every ActionScript 1/2 movie it plays: the movie's
// variables and timeline, reachable from the page through ExternalInterface callbacks (the page
// API of the player has neither). Runs on _level0's timeline, so names resolve as the player's
// own GetVariable/SetVariable resolve them. Names here are odd so no variable of the movie is hidden.
var __vzEI = flash.external.ExternalInterface;

// The clip that holds the last member of a dotted, colon or slash path, and the member's name.
function __vzSplit(__vzPath) {
    var __vzAt = __vzPath.lastIndexOf(":");
    var __vzDot = __vzPath.lastIndexOf(".");
    if (__vzDot > __vzAt) {
        __vzAt = __vzDot;
    }
    if (__vzAt < 0) {
        return [_level0, __vzPath];
    }
    var __vzClip = __vzPath.substr(0, __vzAt);
    var __vzTarget = (__vzClip == "" || __vzClip == "/") ? _level0 : eval(__vzClip);
    return [__vzTarget, __vzPath.substr(__vzAt + 1)];
}

__vzEI.addCallback("__vzGetVariable", null, function (__vzName) {
    var __vzValue = eval(__vzName);
    if (__vzValue === undefined) {
        return null;
    }
    return String(__vzValue);
});

__vzEI.addCallback("__vzSetVariable", null, function (__vzName, __vzValue) {
    var __vzParts = __vzSplit(__vzName);
    if (__vzParts[0] === undefined || __vzParts[0] === null) {
        return false;
    }
    __vzParts[0][__vzParts[1]] = __vzValue;
    return true;
});

// Timeline operations on _level0; every one answers the state afterwards:
// "playing|currentframe|totalframes|framesloaded".
__vzEI.addCallback("__vzTimeline", null, function (__vzOp, __vzArg) {
    if (__vzOp == "play") {
        _level0.play();
    } else if (__vzOp == "stop") {
        _level0.stop();
    } else if (__vzOp == "rewind") {
        _level0.gotoAndStop(1);
    } else if (__vzOp == "back") {
        _level0.prevFrame();
    } else if (__vzOp == "forward") {
        _level0.nextFrame();
    } else if (__vzOp == "gotoFrame") {
        _level0.gotoAndStop(__vzArg + 1);
    } else if (__vzOp == "gotoLabel") {
        _level0.gotoAndStop(__vzArg);
    }
    return _level0._currentframe + "|" + _level0._totalframes + "|" + _level0._framesloaded;
});

// The movie runs as on Windows: the operating system it reads from System.capabilities and
// $version says so (Ruffle reports the machine it runs on).
var __vzCaps = {};
var __vzRealCaps = System.capabilities;
for (var __vzKey in __vzRealCaps) {
    __vzCaps[__vzKey] = __vzRealCaps[__vzKey];
}
__vzCaps.os = "Windows XP";
__vzCaps.manufacturer = "Macromedia Windows";
__vzCaps.version = "WIN " + __vzRealCaps.version.substr(4);
ASSetPropFlags(System, "capabilities", 0, 7);
System.capabilities = __vzCaps;
$version = __vzCaps.version;
