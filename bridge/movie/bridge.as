// The bridge movie's script (frame 1 of the bridge movie, compiled by tools/as2c).
//
// An older movie (SWF 8 and earlier) cannot talk to the runtime directly. The runtime plays this
// movie first; it builds the `pelk` object tree in the global object from the class manifest,
// turns every method call and property access on it into an ExternalInterface call, receives the
// runtime's calls and events through the write-only variable `pelk.__callFunction`, and finally
// loads the project's own movie into level 0, where the tree is waiting.
//
// Written for the compiler's subset: functions and closures, objects and prototypes, addProperty,
// loops, for..in, typeof, instanceof, new, delete. Arguments of a call are evaluated right to left.
// Members that may be missing are tested with hasOwnProperty before they are read: reading a missing
// member of a tree object would run its __resolve and give a call stub instead of undefined.

// Guard: a second copy of the script (the timeline loops, or another bridge in the same player)
// leaves the first tree alone.
if (_global.pelk === undefined) {
    (function () {
        var EI = flash.external.ExternalInterface;

        // Wire delimiters shared with the runtime.
        var CLASS_SEP = "<{!z!!}>";
        var NAME_SEP = "<{!!z!!}>";
        var ENTRY_SEP = "<{!z!}>";
        var KEY_SEP = "<{z}>";
        var CALL_SEP = "!}}v{}!";

        var hide = function (obj, names) {
            ASSetPropFlags(obj, names, 1);
        };
        var owns = function (obj, name) {
            return obj != undefined && obj.hasOwnProperty(name);
        };
        var replaceAll = function (text, from, to) {
            return text.split(from).join(to);
        };
        var copyArguments = function (args, from) {
            var out = [];
            for (var i = from; i < args.length; i++) {
                out.push(args[i]);
            }
            return out;
        };

        // A dotted path ("_root.onFormResize", "pelk.Application") to the object it names; the
        // first segment is looked up on the level-0 movie, then on the global object.
        var evalPath = function (path) {
            var parts = String(path).split(".");
            var first = parts[0];
            var obj;
            if (first == "_root" || first == "_level0") {
                obj = _level0;
            } else if (first == "_global") {
                obj = _global;
            } else if (_level0[first] !== undefined) {
                obj = _level0[first];
            } else {
                obj = _global[first];
            }
            for (var i = 1; i < parts.length; i++) {
                if (obj === undefined || obj === null) {
                    return undefined;
                }
                obj = obj[parts[i]];
            }
            return obj;
        };

        // ---- pelk: the constructor of tree objects and the root of the tree ----

        var P = function (parent, name) {
            this.__parent = parent;
            this.__object = name;
            this.__isInstance = false;
            hide(this, "__parent,__object,__isInstance");
        };
        _global.pelk = P;

        P.__object = "pelk";
        P.__global = _global;
        P.__OS = String(System.capabilities.os).substr(0, 3);
        P.ASYNC = {async: true};
        P.SYNC = {async: false};
        P.formid = "!}id}!";
        P.__cmdcounter = 0;
        P.__hasEI = false;
        P.__tempPath = "";

        // ---- calls to the runtime ----

        // The stub for the full name `name`: decides sync or async, escapes, calls the runtime.
        var makeStub = function (name) {
            return function () {
                var args = copyArguments(arguments, 0);
                var count = args.length;
                // An API call names a method of a module: a second dot after "pelk.".
                var isApi = name.indexOf(".", 5) >= 0;
                var last = args[count - 1];
                var sync;
                if (count == 0) {
                    sync = isApi;
                } else {
                    sync = (isApi && last !== P.ASYNC) || (!isApi && last === P.SYNC);
                }
                if (!sync) {
                    sendAsync(name, args);
                    return undefined;
                }
                var original = args.slice();
                if (count > 0 && last === P.SYNC) {
                    args.pop();
                }
                if (P.__OS == "Win" && count != 0) {
                    escapeArguments(args);
                }
                var text = count == 0 ? "" : "<{loam}>\"" + args.join("\",\"") + "\"";
                if (!P.__hasEI) {
                    return undefined;
                }
                var answer = EI.call(name, P.formid, text);
                if (!isApi) {
                    return answer;
                }
                var value = P.__deserialize(answer);
                if (name == "pelk.Application.createForm" && owns(P, "Forms")) {
                    // Looking up the new form's name refreshes the form list.
                    var created = P.Forms[original[0]];
                }
                return value;
            };
        };

        // String arguments travel with commas, double quotes and ampersands escaped, in this order.
        var escapeArguments = function (args) {
            for (var i = 0; i < args.length; i++) {
                if (typeof args[i] == "string") {
                    var s = replaceAll(args[i], ",", "@co@");
                    s = replaceAll(s, "\"", "@dq@");
                    args[i] = replaceAll(s, "&", "@amp@");
                }
            }
        };

        // Asynchronous calls go out as an FSCommand, which the runtime does not serve; a trailing
        // callback is parked in a numbered member of _root.pelk, where an answer could find it.
        var sendAsync = function (name, args) {
            if (args.length > 0 && args[args.length - 1] === P.ASYNC) {
                args.pop();
            }
            if (args.length > 0 && typeof args[args.length - 1] == "function") {
                var counter = owns(P, "__lastFS") ? P.__lastFS + 1 : 1;
                P.__lastFS = counter;
                hide(P, "__lastFS");
                var slot = "__tmp" + counter;
                P[slot] = args.pop();
                hide(P, slot);
                args.push("__tmpV" + counter);
                args.push(slot);
            }
            if (P.__OS == "Win") {
                escapeArguments(args);
            }
            fscommand(name, args.length == 0 ? "" : "\"" + args.join("\",\"") + "\"");
        };

        // Any member that pelk lacks is a call stub for "pelk." + the member's name.
        P.__resolve = function (member) {
            if (_level0.pelk !== P) {
                _level0.pelk = P;
            }
            return makeStub("pelk." + member);
        };

        // ---- the tree's shared prototype ----

        var proto = P.prototype;

        // "Application.Timer": the names from below pelk down to this object.
        proto.__objectPath = function () {
            var path = this.__object;
            var parent = this.__parent;
            while (parent !== undefined && parent !== P) {
                path = parent.__object + "." + path;
                parent = parent.__parent;
            }
            return path;
        };

        // Any member a tree object lacks is one of its class's methods on the runtime side.
        proto.__resolve = function (member) {
            if (!this.hasOwnProperty("__object")) {
                return undefined; // the prototype itself is no tree object
            }
            var self = this;
            var path = this.__objectPath();
            if (path == "Forms" && !this.__isInstance) {
                P.__initialise(P.initforms(P.SYNC), true);
                if (this.hasOwnProperty(member)) {
                    return this[member]; // the refreshed list has it now
                }
            }
            trace("[Subclass resolver] " + path);
            var stub = makeStub("pelk." + path + "." + member);
            return function () {
                var args = copyArguments(arguments, 0);
                if (self.__isInstance) {
                    args.unshift(self.___id);
                }
                return stub.apply(null, args);
            };
        };

        // Calls the listeners of event.type on `target`: objects get their member named like the
        // type called, functions are called with the target as `this`.
        proto.dispatchQueue = function (target, event) {
            var queue = "__q_" + event.type;
            if (!owns(target, queue)) {
                return;
            }
            var listeners = target[queue].slice();
            for (var i = 0; i < listeners.length; i++) {
                var listener = listeners[i];
                if (typeof listener == "function") {
                    listener.call(target, event);
                } else if (listener != undefined) {
                    listener[event.type](event);
                }
            }
        };

        // Handler member, then "on" + Type member, then the listeners, in this order.
        proto.dispatchEvent = function (event) {
            if (event.target == undefined) {
                event.target = this;
            }
            var type = String(event.type);
            var handler = type + "Handler";
            if (this.hasOwnProperty(handler)) {
                this[handler](event);
            }
            var onName = "on" + type.charAt(0).toUpperCase() + type.substr(1);
            if (this.hasOwnProperty(onName)) {
                this[onName](event);
            }
            this.dispatchQueue(this, event);
        };

        // A handler is in a type's list at most once; adding it again moves it to the end.
        proto.addEventListener = function (type, handler) {
            var queue = "__q_" + type;
            if (!this.hasOwnProperty(queue)) {
                this[queue] = [];
                hide(this, queue);
            }
            var list = this[queue];
            for (var i = 0; i < list.length; i++) {
                if (list[i] === handler) {
                    list.splice(i, 1);
                    break;
                }
            }
            list.push(handler);
        };

        proto.removeEventListener = function (type, handler) {
            var queue = "__q_" + type;
            if (!this.hasOwnProperty(queue)) {
                return;
            }
            var list = this[queue];
            for (var i = 0; i < list.length; i++) {
                if (list[i] === handler) {
                    list.splice(i, 1);
                    return;
                }
            }
        };

        hide(proto, "__objectPath,__resolve,dispatchQueue,dispatchEvent,addEventListener,removeEventListener");

        P.dispatchQueue = proto.dispatchQueue;
        P.dispatchEvent = proto.dispatchEvent;
        P.addEventListener = proto.addEventListener;
        P.removeEventListener = proto.removeEventListener;

        // ---- calls from the runtime ----

        // Setting pelk.__callFunction to "name!}}v{}!arg!}}v{}!arg..." calls that function. A name
        // without a dot is a function of the level-0 movie's timeline, else of the global object.
        P.addProperty("__callFunction", function () {
            return undefined;
        }, function (value) {
            var args = String(value).split(CALL_SEP);
            var name = args.shift();
            if (name.indexOf(".") < 0) {
                if (typeof _level0[name] == "function") {
                    name = "_root." + name;
                } else if (typeof _global[name] == "function") {
                    name = "_global." + name;
                }
            }
            var dot = name.lastIndexOf(".");
            var owner = dot < 0 ? undefined : evalPath(name.substr(0, dot));
            var fn = evalPath(name);
            if (typeof fn == "function") {
                fn.apply(owner, args);
            }
        });

        // The event string's four fields: type, object below pelk, instance id, field list.
        P.__dispatchEvent = function (type, objectName, instanceId, fields) {
            var target = evalPath("pelk." + objectName);
            if (target == undefined) {
                return;
            }
            // Ids compare as text: the runtime sends text, created instances hold numbers.
            if (instanceId != null && owns(target, "__instances")) {
                var instances = target.__instances;
                for (var i = 0; i < instances.length; i++) {
                    if (String(instances[i].___id) === String(instanceId)) {
                        target = instances[i];
                        break;
                    }
                }
            }
            var event = {type: type};
            if (fields != undefined && fields != "") {
                var entries = String(fields).split(ENTRY_SEP);
                for (var k = 0; k < entries.length; k++) {
                    var pair = entries[k].split(KEY_SEP);
                    var value = pair[1];
                    if (value != undefined && value.charAt(0) == "[") {
                        value = P.__deserialize(value);
                    }
                    event[pair[0]] = value;
                }
            }
            target.dispatchEvent(event);
        };

        // ---- the result notation ----

        // Reads one value of the runtime's result notation; a malformed text gives nothing.
        // Text after the first complete value is ignored.
        P.__deserialize = function (text) {
            if (text === undefined || text === null) {
                return undefined;
            }
            var s = String(text);
            var at = 0;
            var ch = s.charAt(0);
            var failed = false;

            var next = function () {
                at++;
                ch = s.charAt(at);
                return ch;
            };
            var fail = function () {
                failed = true;
                at = s.length;
                ch = "";
                return undefined;
            };
            var white = function () {
                while (!failed && at < s.length) {
                    if (ch <= " ") {
                        next();
                    } else if (ch == "/" && s.charAt(at + 1) == "/") {
                        while (at < s.length && ch != "\n" && ch != "\r") {
                            next();
                        }
                    } else if (ch == "/" && s.charAt(at + 1) == "*") {
                        var close = s.indexOf("*/", at + 2);
                        if (close < 0) {
                            fail(); // unterminated comment
                        } else {
                            at = close + 2;
                            ch = s.charAt(at);
                        }
                    } else {
                        return;
                    }
                }
            };
            var hexDigits = "0123456789abcdef";
            var readString = function () {
                var out = "";
                // ch is the opening double quote
                while (next() != "") {
                    if (ch == "\"") {
                        next();
                        return replaceAll(out, "@q@", "\"");
                    }
                    if (ch == "\\") {
                        next();
                        if (ch == "b") {
                            out += "\b";
                        } else if (ch == "f") {
                            out += "\f";
                        } else if (ch == "n") {
                            out += "\n";
                        } else if (ch == "r") {
                            out += "\r";
                        } else if (ch == "t") {
                            out += "\t";
                        } else if (ch == "u") {
                            var code = 0;
                            for (var i = 0; i < 4; i++) {
                                var digit = hexDigits.indexOf(next().toLowerCase());
                                if (digit < 0) {
                                    return fail();
                                }
                                code = code * 16 + digit;
                            }
                            out += String.fromCharCode(code);
                        } else if (ch == "") {
                            return fail();
                        } else {
                            out += ch;
                        }
                    } else {
                        out += ch;
                    }
                }
                return fail(); // bad string: no closing quote
            };
            var isDigit = function (c) {
                return c != "" && c >= "0" && c <= "9";
            };
            var readNumber = function () {
                var start = at;
                if (ch == "-") {
                    next();
                }
                if (!isDigit(ch)) {
                    return fail();
                }
                while (isDigit(ch)) {
                    next();
                }
                if (ch == ".") {
                    next();
                    if (!isDigit(ch)) {
                        return fail();
                    }
                    while (isDigit(ch)) {
                        next();
                    }
                }
                var n = Number(s.substring(start, at));
                if (!isFinite(n)) {
                    return fail(); // bad number
                }
                return n;
            };
            var readDate = function () {
                var close = s.indexOf("#", at + 1);
                var digits = close < 0 ? "" : s.substring(at + 1, close);
                var ms = Number(digits);
                if (digits == "" || isNaN(ms)) {
                    return fail();
                }
                at = close + 1;
                ch = s.charAt(at);
                return new Date(ms);
            };
            var readXml = function () {
                if (s.substr(at, 3) != "<*>") {
                    return fail();
                }
                var close = s.indexOf("</*>", at + 3);
                if (close < 0) {
                    return fail();
                }
                var doc = new XML();
                doc.ignoreWhite = true;
                doc.parseXML(s.substring(at + 3, close));
                at = close + 4;
                ch = s.charAt(at);
                return doc;
            };
            var readWord = function () {
                var words = ["true", "false", "null"];
                var values = [true, false, null];
                for (var i = 0; i < words.length; i++) {
                    if (s.substr(at, words[i].length) == words[i]) {
                        at += words[i].length;
                        ch = s.charAt(at);
                        return values[i];
                    }
                }
                return fail(); // syntax error
            };
            var readValue;
            var readArray = function () {
                var list = [];
                next();
                white();
                if (ch == "]") {
                    next();
                    return list;
                }
                while (!failed && ch != "") {
                    list.push(readValue());
                    white();
                    if (ch == "]") {
                        next();
                        return list;
                    }
                    if (ch != ",") {
                        break;
                    }
                    next();
                    white();
                }
                return fail(); // bad array
            };
            var readObject = function () {
                var obj = {};
                next();
                white();
                if (ch == "}") {
                    next();
                    return obj;
                }
                while (!failed && ch == "\"") {
                    var key = readString();
                    white();
                    if (failed || ch != ":") {
                        break;
                    }
                    next();
                    obj[key] = readValue();
                    white();
                    if (ch == "}") {
                        next();
                        return obj;
                    }
                    if (ch != ",") {
                        break;
                    }
                    next();
                    white();
                }
                return fail(); // bad object
            };
            readValue = function () {
                white();
                if (failed) {
                    return undefined;
                }
                if (ch == "{") {
                    return readObject();
                }
                if (ch == "[") {
                    return readArray();
                }
                if (ch == "\"") {
                    return readString();
                }
                if (ch == "-" || isDigit(ch)) {
                    return readNumber();
                }
                if (ch == "#") {
                    return readDate();
                }
                if (ch == "<") {
                    return readXml();
                }
                return readWord();
            };
            var result = readValue();
            return failed ? undefined : result;
        };

        // Writes a value in the notation: the inverse of __deserialize (not used by the call path).
        P.__serialize = function (value) {
            if (value === null) {
                return "null";
            }
            var kind = typeof value;
            if (kind == "string") {
                var out = "\"";
                for (var i = 0; i < value.length; i++) {
                    var c = value.charAt(i);
                    var code = value.charCodeAt(i);
                    if (c == "\\" || c == "\"") {
                        out += "\\" + c;
                    } else if (c == "\b") {
                        out += "\\b";
                    } else if (c == "\f") {
                        out += "\\f";
                    } else if (c == "\n") {
                        out += "\\n";
                    } else if (c == "\r") {
                        out += "\\r";
                    } else if (c == "\t") {
                        out += "\\t";
                    } else if (code < 32) {
                        out += "\\u00" + (code < 16 ? "0" : "") + code.toString(16);
                    } else {
                        out += c;
                    }
                }
                return out + "\"";
            }
            if (kind == "number") {
                return isFinite(value) ? String(value) : "null";
            }
            if (kind == "boolean") {
                return String(value);
            }
            if (value instanceof XML) {
                return "<*>" + value.toString() + "</*>";
            }
            if (value instanceof Date) {
                return "#" + value.getTime() + "#";
            }
            var parts = [];
            if (value instanceof Array) {
                for (var j = 0; j < value.length; j++) {
                    if (value[j] !== undefined && typeof value[j] != "function") {
                        parts.push(P.__serialize(value[j]));
                    }
                }
                return "[" + parts.join(",") + "]";
            }
            if (kind == "object" || kind == "movieclip") {
                for (var key in value) {
                    var member = value[key];
                    if (member !== undefined && typeof member != "function") {
                        parts.unshift(P.__serialize(key) + ":" + P.__serialize(member));
                    }
                }
                return "{" + parts.join(",") + "}";
            }
            return undefined;
        };

        // ---- the object tree ----

        // parent[name] becomes a tree object, or for an instance class a constructor of instances.
        P.__createObject = function (parent, name, isInstanceClass) {
            if (!isInstanceClass) {
                var obj = new P(parent, name);
                parent[name] = obj;
                return obj;
            }
            var cls = function () {
                P.call(this, cls.__parent, cls.__object);
                this.__isInstance = true;
                cls.__instances.push(this);
                var params = cls.__params;
                for (var i = 0; i < arguments.length && i < params.length; i++) {
                    this["___" + params[i]] = arguments[i];
                    hide(this, "___" + params[i]);
                }
                if (cls.__object != "Forms" || cls.__parent !== P) {
                    var createArgs = copyArguments(arguments, 0);
                    createArgs.unshift("-1");
                    var answer = cls.create.apply(cls, createArgs);
                    this.___id = parseInt(String(answer), 10);
                    hide(this, "___id");
                    this.isLoaded = this.___id > -1;
                }
            };
            var classProto = new Object();
            classProto.__proto__ = proto;
            cls.prototype = classProto;
            cls.__object = name;
            cls.__parent = parent;
            cls.__isInstance = false;
            cls.__objectPath = proto.__objectPath;
            cls.__resolve = proto.__resolve;
            cls.__instances = [];
            cls.__params = [];
            cls.dispatchQueue = proto.dispatchQueue;
            cls.dispatchEvent = proto.dispatchEvent;
            cls.addEventListener = proto.addEventListener;
            cls.removeEventListener = proto.removeEventListener;
            hide(cls, "__object,__parent,__isInstance,__objectPath,__resolve,__instances,__params,"
                    + "dispatchQueue,dispatchEvent,addEventListener,removeEventListener");
            parent[name] = cls;
            return cls;
        };

        // Accessor bodies: a calling getter/setter goes through the object's resolver and
        // remembers the answer in "___" + name.
        var remembered = function (obj, name) {
            return owns(obj, "___" + name) ? obj["___" + name] : undefined;
        };
        var remember = function (obj, name, value) {
            obj["___" + name] = value;
            hide(obj, "___" + name);
            return value;
        };
        var callingGetter = function (name) {
            return function () {
                return remember(this, name, this["get" + name]());
            };
        };
        var callingSetter = function (name) {
            return function (value) {
                remember(this, name, this["set" + name](value));
            };
        };
        var rememberedGetter = function (name) {
            return function () {
                return remembered(this, name);
            };
        };
        var constantGetter = function (type, text) {
            var value;
            if (type == "integer") {
                value = Number(text);
            } else if (type == "boolean") {
                value = text == "true";
            } else {
                value = replaceAll(String(text), "\\\\", "\\");
            }
            return function () {
                return value;
            };
        };

        // The accessors of one manifest property on `holder` (the class object, or the prototype
        // of an instance class). Other access words and ppsv types make nothing.
        P.__createProperty = function (holder, name, type, access, defaultText) {
            if (access == "ppsv") {
                if (type == "integer" || type == "boolean" || type == "string") {
                    holder.addProperty(name, constantGetter(type, defaultText), null);
                }
            } else if (access == "get") {
                holder.addProperty(name, callingGetter(name), null);
            } else if (access == "set") {
                holder.addProperty(name, rememberedGetter(name), callingSetter(name));
            } else if (access == "getset") {
                holder.addProperty(name, callingGetter(name), callingSetter(name));
            }
        };

        // One class entry of the manifest: "A.B<{!!z!!}>name<{z}>type<{z}>access<{z}>default<{!z!}>...".
        P.__initialiseObject = function (entry) {
            var parts = String(entry).split(NAME_SEP);
            if (parts[0] == "") {
                return;
            }
            var segments = parts[0].split(".");
            var obj = P;
            var isInstanceClass = false;
            for (var i = 0; i < segments.length; i++) {
                var segment = segments[i];
                isInstanceClass = segment.charAt(0) == "@";
                if (isInstanceClass) {
                    segment = segment.substr(1);
                }
                if (!obj.hasOwnProperty(segment)) {
                    P.__createObject(obj, segment, isInstanceClass);
                }
                obj = obj[segment];
            }
            var holder = isInstanceClass ? obj.prototype : obj;
            var properties = parts.length > 1 ? parts[1].split(ENTRY_SEP) : [];
            for (var k = 0; k < properties.length; k++) {
                if (properties[k] == "") {
                    continue;
                }
                var field = properties[k].split(KEY_SEP);
                var access = String(field[2]);
                if (access.charAt(0) == "@") {
                    access = access.substr(1);
                    if (owns(obj, "__params")) {
                        obj.__params.push(field[0]);
                    }
                }
                P.__createProperty(holder, field[0], field[1], access, field[3]);
            }
        };

        // One entry of the form list: "name<{!z!}>type[<{!z!}>thisForm]".
        P.__initialiseForm = function (entry) {
            var field = String(entry).split(ENTRY_SEP);
            var name = field[0];
            if (name == "" || !owns(P, "Forms")) {
                return;
            }
            var forms = P.Forms;
            // The instance this entry replaces is no longer live.
            if (forms.hasOwnProperty(name)) {
                var old = forms[name];
                for (var i = 0; i < forms.__instances.length; i++) {
                    if (forms.__instances[i] === old) {
                        forms.__instances.splice(i, 1);
                        break;
                    }
                }
            }
            var form = new forms(name, field[1]);
            forms[name] = form;
            if (field.length > 2) {
                forms.thisForm = form;
            }
        };

        // The manifest (or, with isFormList, the form list): entries separated by "<{!z!!}>".
        P.__initialise = function (text, isFormList) {
            if (text === undefined || text === null) {
                return;
            }
            var entries = String(text).split(CLASS_SEP);
            for (var i = 0; i < entries.length; i++) {
                if (isFormList) {
                    P.__initialiseForm(entries[i]);
                } else {
                    P.__initialiseObject(entries[i]);
                }
            }
        };

        // ---- start-up ----

        // Handshake: does ExternalInterface work, the manifest, the form list, the variables.
        P.__init = function () {
            if (owns(P, "__pause")) {
                clearInterval(P.__pause);
                delete P.__pause;
            }
            delete P.__init;
            var answer = EI.call("pelk.hasEI", null);
            var text = String(answer);
            P.__hasEI = !(text == "undefined" || text == "null");
            if (P.__hasEI && P.__OS == "Mac") {
                P.__OS = "Win";
            }
            P.__initialise(P.initialise(P.SYNC), false);
            P.__initialise(P.initforms(P.SYNC), true);
            if (P.__OS == "Win") {
                _global.pelkinit();
                var url = String(_level0._url).substr(7);
                P.__tempPath = "file://" + unescape(replaceAll(url, "/", "\\"));
            } else {
                P.__tempPath = "";
            }
        };

        // Loads the project's movie, "~swd" + (form id + 1) + ".dat" beside this one, into level 0.
        // The runtime sets pelk.__callFunction as a path from level 0, and the project movie's
        // timeline starts without the bridge's `pelk` member: the loader gives it one as soon as
        // the movie is there (until then the movie reaches the tree through _global). The loader's
        // events reach the bridge's functions after the new movie has replaced the bridge's
        // timeline; timers the bridge started may not (a player may stop them with the timeline).
        P.__finalInit = function () {
            var folder = P.__tempPath.substr(0, P.__tempPath.lastIndexOf("\\") + 1);
            var loader = new MovieClipLoader();
            loader.addListener({
                onLoadInit: function () {
                    _level0.pelk = P;
                }
            });
            P.__projectLoader = loader; // not collected while the movie loads
            hide(P, "__projectLoader");
            loader.loadClip(folder + "~swd" + (parseInt(P.formid, 10) + 1) + ".dat", 0);
        };

        // The shared-object command channel is not served by the runtime; on Windows it stays
        // closed. These keep its names and chunk size so that a movie sees the same members.
        P.__initcmd = function () {
            P.__cmdcounter = 0;
            return {send: "HN1DI06", receive: "HN1DI02", command: "xppcmd", result: "xppres", chunk: 64000};
        };
        P.__sendcmd = function (command) {
            P.__cmdcounter++;
            return undefined;
        };
        P.__retcmd = function () {
            return undefined;
        };

        hide(P, "__object,__global,__OS,ASYNC,SYNC,formid,__cmdcounter,__hasEI,__tempPath,__callFunction,"
                + "__resolve,__serialize,__deserialize,__createProperty,__createObject,__initialiseObject,"
                + "__initialiseForm,__initialise,__dispatchEvent,__init,__finalInit,__initcmd,__sendcmd,"
                + "__retcmd,dispatchQueue,dispatchEvent,addEventListener,removeEventListener,prototype");

        // Project variables: "name=value&..." set on the level-0 movie and the global object.
        _global.pelkinit = function () {
            var answer = P.initppsv(P.SYNC);
            var pairs = String(answer).split("&");
            for (var i = 0; i < pairs.length; i++) {
                var pair = pairs[i].split("=");
                var value = replaceAll(unescape(String(pair[1])), "\\\\", "\\");
                _level0[pair[0]] = value;
                _global[pair[0]] = value;
            }
        };
        ASSetPropFlags(_global, "pelk,pelkinit", 1);

        // First frame: on Windows, shake hands and load the project's movie.
        _level0.onEnterFrame = function () {
            if (String(System.capabilities.os).substr(0, 3) == "Win") {
                P.__init();
                P.__finalInit();
            }
            delete this.onEnterFrame;
        };
    })();
}
