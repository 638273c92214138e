// Added by the engine to the first frame of every ActionScript 1/2 movie it plays: the movie's
// variables and timeline, reachable from the page through ExternalInterface callbacks (the page
// API of the player has neither). Names resolve from _level0 as the player's own GetVariable and
// SetVariable resolve them. The few names left on the timeline are odd so no variable of the movie
// is hidden.
// The callbacks and what they use live in a closure, not on the timeline: a movie loaded into
// level 0 replaces the timeline these actions ran on (a loader movie handing over to the movie it
// loads), and the callbacks must keep working for the new level 0. For the same reason names are
// resolved from the current _level0 (then the global object), never through the scope they were
// defined in.
(function () {
    var EI = flash.external.ExternalInterface;

    // The object a clip path names: "" or "/" is _level0; "a.b", "/a/b", "_level0.a", "_global.a",
    // "_levelN.a"; ".." is the parent. The first name is looked up on _level0, then on _global.
    var clipAt = function (path) {
        var text = path.split("/").join(".");
        while (text.charAt(0) == ".") {
            text = text.substr(1);
        }
        if (text == "") {
            return _level0;
        }
        var names = text.split(".");
        var first = names[0];
        var obj;
        if (first == "_root" || first == "_level0") {
            obj = _level0;
        } else if (first == "_global") {
            obj = _global;
        } else if (first.substr(0, 6) == "_level") {
            obj = eval(first);
        } else if (_level0[first] !== undefined) {
            obj = _level0[first];
        } else {
            obj = _global[first];
        }
        for (var i = 1; i < names.length; i++) {
            if (obj === undefined || obj === null) {
                return undefined;
            }
            if (names[i] != "") {
                obj = obj[names[i] == ".." ? "_parent" : names[i]];
            }
        }
        return obj;
    };

    // The object that holds the last member of a dotted, colon or slash path, and the member's
    // name. A bare name belongs to _level0.
    var split = function (path) {
        var at = path.lastIndexOf(":");
        var dot = path.lastIndexOf(".");
        if (dot > at) {
            at = dot;
        }
        if (at < 0) {
            return [_level0, path];
        }
        return [clipAt(path.substr(0, at)), path.substr(at + 1)];
    };

    EI.addCallback("__vzGetVariable", null, function (name) {
        var parts = split(String(name));
        var holder = parts[0];
        if (holder === undefined || holder === null) {
            return null;
        }
        var value = holder[parts[1]];
        if (value === undefined && String(name).indexOf(".") < 0 && String(name).indexOf(":") < 0) {
            value = _global[parts[1]]; // a bare name: the timeline's, else the global one
        }
        if (value === undefined) {
            return null;
        }
        return String(value);
    });

    EI.addCallback("__vzSetVariable", null, function (name, value) {
        var parts = split(String(name));
        if (parts[0] === undefined || parts[0] === null) {
            return false;
        }
        parts[0][parts[1]] = value;
        return true;
    });

    // Timeline operations on _level0; every one answers the state afterwards:
    // "currentframe|totalframes|framesloaded".
    EI.addCallback("__vzTimeline", null, function (op, arg) {
        if (op == "play") {
            _level0.play();
        } else if (op == "stop") {
            _level0.stop();
        } else if (op == "rewind") {
            _level0.gotoAndStop(1);
        } else if (op == "back") {
            _level0.prevFrame();
        } else if (op == "forward") {
            _level0.nextFrame();
        } else if (op == "gotoFrame") {
            _level0.gotoAndStop(arg + 1);
        } else if (op == "gotoLabel") {
            _level0.gotoAndStop(arg);
        }
        return _level0._currentframe + "|" + _level0._totalframes + "|" + _level0._framesloaded;
    });
})();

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
