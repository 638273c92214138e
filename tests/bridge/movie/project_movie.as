// The project movie the bridge loads in the harness (served as ~swdN.dat). It uses the pelk tree
// the way an older movie would, reports what it sees through vzHarness.log ("key|value"), and
// registers the callback through which the page sets pelk.__callFunction (this player offers the
// page no SetVariable). run.mjs compares the reports and the recorded requests.
var EI = flash.external.ExternalInterface;

function log(key, value) {
    EI.call("vzHarness.log", key + "|" + value);
}

// A canonical text of a value: type tag and value, arrays and objects recursively (keys sorted).
function describe(v) {
    if (v === undefined) {
        return "undefined";
    }
    if (v === null) {
        return "null";
    }
    if (typeof v == "string") {
        return "s:" + v;
    }
    if (typeof v == "number") {
        return "n:" + v;
    }
    if (typeof v == "boolean") {
        return "b:" + v;
    }
    if (v instanceof Date) {
        return "d:" + v.getTime();
    }
    if (v instanceof XML) {
        return "x:" + v.firstChild.nodeName + ":" + v.firstChild.attributes.a;
    }
    var parts = [];
    if (v instanceof Array) {
        for (var i = 0; i < v.length; i++) {
            parts.push(describe(v[i]));
        }
        return "[" + parts.join(",") + "]";
    }
    for (var k in v) {
        parts.push(k + "=" + describe(v[k]));
    }
    parts.sort();
    return "{" + parts.join(",") + "}";
}

log("ready", getTimer());

// ---- the tree from the manifest and the form list ----
log("typeof.pelk", typeof pelk);
log("typeof.Application", typeof pelk.Application);
log("formid", pelk.formid);
log("os", pelk.__OS);
log("hasEI", pelk.__hasEI);
log("tempPath", pelk.__tempPath);
log("invalid", _global.invalid);
log("Application.path", pelk.Application.path);
log("Application.filename", pelk.Application.filename);
log("System.Paths.temp", pelk.System.Paths.temp);
log("System.isUsingEI", describe(pelk.System.isUsingEI));
log("System.screenWidth", describe(pelk.System.screenWidth));
log("instanceof.pelk", pelk.Application instanceof pelk);
var visible = [];
for (var member in pelk) {
    if (member.substr(0, 2) == "__" || member == "formid" || member == "SYNC" || member == "ASYNC") {
        visible.push(member);
    }
}
log("hiddenMembersVisible", visible.join(","));
log("Forms.main", pelk.Forms.main instanceof pelk.Forms);
log("Forms.thisForm", pelk.Forms.thisForm === pelk.Forms.main);
log("Forms.main.fields", pelk.Forms.main.___id + "," + pelk.Forms.main.___type);
log("Forms.main.title", describe(pelk.Forms.main.titleUnicode));
log("objectPath", pelk.System.Paths.__objectPath());
log("callFunction.read", typeof pelk.__callFunction);

// ---- calls (run.mjs checks the requests they send, in this order) ----
log("call.comma", describe(pelk.Application.getGlobalVar("a,b")));
log("call.escapes", describe(pelk.Application.getGlobalVar("q\"u&o,te")));
log("call.mixed", describe(pelk.Application.mixed(1, "x", true, null)));
log("call.noArgs", describe(pelk.Application.noArgs()));
var raw = pelk.initialise(pelk.SYNC);
log("call.rawNonApi", typeof raw + ":" + (raw.indexOf("Application<{!!z!!}>") >= 0));
log("call.async", describe(pelk.Application.fire("x,y", pelk.ASYNC)));
log("call.nonApiAsync", describe(pelk.notApi("y")));
pelk.Application.withCallback("z", function () {
}, pelk.ASYNC);

// accessors
pelk.Application.title = "New";
log("get.title", describe(pelk.Application.title));
log("get.isMinimized", describe(pelk.Application.isMinimized));
pelk.Menu.Tray.iconHint = "hint";
log("set.iconHint", describe(pelk.Menu.Tray.iconHint));

// instance classes
var ftp = new pelk.FTP();
log("ftp.created", ftp.___id + "," + ftp.isLoaded + "," + (ftp instanceof pelk.FTP));
ftp.connect("host");
ftp.account = "me";
var failed = new pelk.FTP();
log("ftp.failed", failed.isLoaded);
var zero = new pelk.FTP();
zero.onPing = function (e) {
    log("ev.zero", "an event without a matching instance reached an instance");
};
pelk.FTP.onPing = function (e) {
    log("ev.class", e.type + ":" + (e.target === pelk.FTP));
};
log("ftp.instances", pelk.FTP.__instances.length);

// a new form appears in pelk.Forms after createForm
pelk.Application.createForm("extra");
log("createForm.extra", (pelk.Forms.extra instanceof pelk.Forms) + "," + pelk.Forms.extra.___type);
pelk.Forms.main.close();

// ---- the result notation ----
var texts = [
    "\"plain\"", "\"say @q@hi@q@\"", "\"C:\\\\Data\"", "\"tab\\tend\\u0041\\x\"", "42", "-3.5", "0",
    "true", "false", "null", "[1,\"a\",[true]]", "{\"k\":\"v\",\"n\":2}", "#86400000#",
    "<*><root a=\"1\"><c/></root></*>", " /* c */ 5 // x", "[]", "{}", "[1 , 2 ]",
    "\"unterminated", "[1,2", "{\"a\" 1}", "-", "tru", "/* open", "", "{1:2}", "#12", "<*>x", "1.", "[1,]"];
for (var t = 0; t < texts.length; t++) {
    log("D" + t, describe(pelk.__deserialize(texts[t])));
}
var date = new Date(5);
var values = ["a\"b\\c\n\u0001", 5, -2.5, 0 / 0, true, [1, "x", undefined], {a: 1, f: function () {
}}, date, null];
for (var s = 0; s < values.length; s++) {
    log("S" + s, pelk.__serialize(values[s]));
}

// ---- calls from the runtime ----
function onFormResize(name, clientWidth, clientHeight, width, height) {
    log("handler.onFormResize", arguments.length + ":" + [name, clientWidth, clientHeight, width, height].join(","));
}
function both(a) {
    log("handler.both", "root:" + a);
}
_global.both = function (a) {
    log("handler.both", "global:" + a);
};
_global.onlyGlobal = function (a) {
    log("handler.global", a + "," + arguments.length);
};
var holder = {v: "H", m: function (a) {
    log("handler.dotted", this.v + a);
}};
var app = pelk.Application;
app.FormResizeHandler = function (e) {
    log("ev", "Handler:" + e.type + ":" + (e.target === app));
};
app.onFormResize = function (e) {
    log("ev", "on:" + [e.formname, e.clientWidth, e.clientHeight, e.width, e.height].join(","));
};
var fnListener = function (e) {
    log("ev", "function:" + (this === app) + ":" + e.width);
};
var objListener = {FormResize: function (e) {
    log("ev", "object:" + e.height);
}};
var removed = function (e) {
    log("ev", "removed listener called");
};
app.addEventListener("FormResize", fnListener);
app.addEventListener("FormResize", objListener);
app.addEventListener("FormResize", fnListener);
app.addEventListener("FormResize", removed);
app.removeEventListener("FormResize", removed);
app.addEventListener("DragDrop", function (e) {
    log("drag", e.files.length + ":" + e.files.join("|"));
});
pelk.Application.Timer.addEventListener("Timer3", function (e) {
    log("timer", e.type + ":" + e.count + ":" + (e.target === pelk.Application.Timer));
});

ftp.onPing = function (e) {
    log("ev.instance", e.type + ":" + (e.target === ftp));
};

EI.addCallback("vzSetCallFunction", null, function (text) {
    pelk.__callFunction = text;
    return "set";
});
log("events", "ready");
stop();
