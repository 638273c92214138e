# Writes programs.json: small programs for as2c, each with the trace lines it must print when it
# runs in an independent player. Edit the table here and run: python3 make_programs.py
import json

P = []
def prog(name, fault, source, expect):
    P.append({"name": name, "catches": fault, "source": source.strip().split("\n"), "expect": expect})

prog("arithmetic and concatenation", "wrong operand order of Subtract/Divide/Modulo, or + not type-aware", r'''
trace(1 + 2 * 3);
trace(7 % 3);
trace(10 / 4);
trace(10 - 4 - 3);
trace("a" + 1 + 2);
trace(1 + 2 + "a");
''', ["7", "1", "2.5", "3", "a12", "3a"])

prog("closures keep their own variables", "locals kept in registers or shared between calls", r'''
function counter() {
    var n = 0;
    return function () { n++; return n; };
}
var c = counter();
c();
trace(c());
var d = counter();
trace(d());
function make(x) { return function () { return x * 2; }; }
var fs = [];
for (var i = 0; i < 3; i++) fs.push(make(i));
trace(fs[0]() + "," + fs[2]());
''', ["2", "1", "0,4"])

prog("constructors and prototypes", "new, this or the prototype chain broken", r'''
function Animal(n) { this.name = n; }
Animal.prototype.speak = function () { return this.name + " speaks"; };
var a = new Animal("cat");
trace(a.speak());
trace(a instanceof Animal);
trace(typeof a);
trace(a.hasOwnProperty("speak"));
var o = {};
o.__proto__ = Animal.prototype;
o.name = "x";
trace(o.speak());
trace(o instanceof Animal);
var ns = {};
ns.P = function (a, b) { this.s = a + b; };
var p = new ns.P(2, 3);
trace(p.s);
''', ["cat speaks", "true", "object", "false", "x speaks", "true", "5"])

prog("addProperty getters and setters", "accessors not called or this wrong inside them", r'''
var o = {};
var store = 1;
o.addProperty("v", function () { return store * 10; }, function (x) { store = x; });
trace(o.v);
o.v = 5;
trace(o.v);
trace(store);
function C() {}
C.prototype.addProperty("twice", function () { return this.b * 2; }, null);
var c = new C();
c.b = 4;
trace(c.twice);
''', ["10", "50", "5", "8"])

prog("loops with break and continue", "jump targets of break/continue off by one action", r'''
var s = "";
for (var i = 0; i < 5; i++) {
    if (i == 1) continue;
    if (i == 4) break;
    s += i;
}
trace(s);
var j = 0;
while (j < 3) j++;
trace(j);
var k = 10;
do { k--; } while (k > 5);
trace(k);
var out = "";
for (var a = 0; a < 3; a++) {
    for (var b = 0; b < 3; b++) {
        if (b > a) break;
        out += a + "" + b + " ";
    }
}
trace(out);
var m = 0;
do { m++; if (m < 3) continue; break; } while (true);
trace(m);
''', ["023", "3", "5", "00 10 11 20 21 22 ", "3"])

prog("for..in", "the enumeration's end marker mistaken or names left on the stack", r'''
var o = {a: 1, b: 2, c: 3};
var keys = [];
for (var k in o) keys.push(k + "=" + o[k]);
keys.sort();
trace(keys.join(","));
function firstKey(obj) {
    for (var n in obj) { return n; }
    return "none";
}
trace(firstKey({x: 1}));
trace(firstKey({}));
function nested(p, q) {
    var hits = 0;
    for (var i in p) {
        for (var j in q) { hits++; if (hits > 0) return i + j; }
    }
    return "none";
}
trace(nested({u: 1}, {v: 2}));
var count = 0;
for (var k2 in {p: 1, q: 2, r: 3}) { count++; break; }
trace(count);
var holder = {};
for (holder.key in {only: 1}) {}
trace(holder.key);
trace([1, 2, 3].length);
''', ["a=1,b=2,c=3", "x", "none", "uv", "1", "only", "3"])

prog("typeof, instanceof, delete", "wrong action for typeof, instanceof or delete", r'''
trace(typeof 1);
trace(typeof "s");
trace(typeof true);
trace(typeof undefined);
trace(typeof null);
trace(typeof {});
trace(typeof function () {});
trace(typeof _root);
trace([] instanceof Array);
trace({} instanceof Array);
var o = {a: 1, b: 2};
trace(delete o.a);
trace(o.a);
trace(o.b);
_global.gv = 1;
delete _global.gv;
trace(_global.gv);
var dv = 3;
delete dv;
trace(typeof dv);
''', ["number", "string", "boolean", "undefined", "null", "object", "function", "movieclip", "true", "false",
      "true", "undefined", "2", "undefined", "undefined"])

prog("string operations", "method calls on strings or their arguments reversed", r'''
var s = "Hello, World";
trace(s.length);
trace(s.toUpperCase());
trace(s.indexOf("World"));
trace(s.split(", ").join("|"));
trace(s.substr(7, 5));
trace(s.charAt(0) + s.charCodeAt(1));
trace(s.lastIndexOf("o"));
trace(s.substring(0, 5).toLowerCase());
trace(String.fromCharCode(72, 105));
''', ["12", "HELLO, WORLD", "7", "Hello|World", "World", "H101", "8", "hello", "Hi"])

prog("array operations", "array literal order or method arguments wrong", r'''
var a = [3, 1, 2];
a.push(4);
trace(a.length);
a.sort();
trace(a.join("-"));
trace(a.slice(1, 3).join(","));
a.splice(0, 1);
trace(a.join(","));
trace(a.concat([9]).join(","));
trace(a.reverse().join(""));
trace(a.pop() + a.shift());
var grid = [[1, 2], [3, 4]];
trace(grid[1][0]);
''', ["4", "1-2-3-4", "2,3", "2,3,4", "2,3,4,9", "432", "6", "3"])

prog("assignment operators and increments", "compound assignment or ++/-- giving the wrong value", r'''
var x = 5;
x += 3;
x -= 1;
x *= 2;
x /= 7;
trace(x);
var y = 1;
trace(y++);
trace(y);
trace(++y);
trace(y--);
trace(--y);
var o = {n: 1};
o.n += 2;
o["n"] *= 3;
trace(o.n);
var arr = [1];
arr[0]++;
trace(arr[0]);
trace(o.n--);
trace(o.n);
var z = 17;
z %= 5;
z <<= 2;
trace(z);
var w = y = 4;
trace(w + y);
''', ["2", "1", "2", "3", "3", "1", "9", "2", "9", "8", "8", "8"])

prog("bitwise operators", "bitwise actions swapped", r'''
trace(5 & 3);
trace(5 | 3);
trace(5 ^ 3);
trace(1 << 4);
trace(-16 >> 2);
trace(-1 >>> 28);
trace(~5);
''', ["1", "7", "6", "16", "-4", "15", "-6"])

prog("logical and conditional operators", "&&/|| not short-circuiting or losing the deciding value", r'''
trace(0 || "d");
trace(1 && "y");
trace(null || undefined || "z");
trace(true ? "t" : "f");
trace(!0);
var n = 3;
trace(n > 2 ? n < 5 ? "mid" : "big" : "small");
var calls = 0;
function hit() { calls++; return true; }
var r = false && hit();
r = true || hit();
trace(calls);
''', ["d", "y", "z", "t", "true", "mid", "0"])

prog("comparisons", "<=, >= or != compiled as the wrong action", r'''
trace(1 == "1");
trace(1 === "1");
trace(2 != 3);
trace(2 !== 2);
trace(null == undefined);
trace(null === undefined);
trace(3 <= 3);
trace(4 >= 5);
trace("b" > "a");
trace(2 < 1);
''', ["true", "false", "true", "false", "true", "false", "true", "false", "true", "false"])

prog("functions, recursion, arguments, this", "call order of arguments or this/arguments registers wrong", r'''
function fact(n) { return n <= 1 ? 1 : n * fact(n - 1); }
trace(fact(10));
function count() { return arguments.length + ":" + arguments[1]; }
trace(count(1, 2, 3));
function pair(a, b) { return a + "/" + b; }
trace(pair("x", "y"));
var o = {v: 7, get: function () { return this.v; }};
trace(o.get());
var f = o.get;
trace(f.call({v: 9}));
trace(Math.max.apply(null, [4, 8, 2]));
trace(h());
function h() { return "hoisted"; }
var lit = {inner: {deep: [1, {z: "ok"}]}};
trace(lit.inner.deep[1].z);
trace((function (q) { return q + 1; })(1));
''', ["3628800", "3:2", "x/y", "7", "9", "8", "hoisted", "ok", "2"])

prog("literals and escapes", "string escapes or number encoding wrong", r'''
trace("tab:\t|");
trace("q\"uote");
trace('single \'q\'');
trace("\u0041\x42");
trace("\u00e9" + "\u00fc".length);
trace(-0.5 * 4);
trace(2147483647 + 1);
trace(0x1F);
trace(1.5e3);
var c = (1, 2);
trace(c);
trace(void 0);
trace(NaN);
trace(isNaN(0 / 0));
trace(-Infinity);
''', ["tab:\t|", "q\"uote", "single 'q'", "AB", "\u00e91", "-2", "2147483648", "31", "1500", "2", "undefined",
      "NaN", "true", "-Infinity"])

prog("hidden members and __resolve", "ASSetPropFlags or __resolve not reached through the compiled code", r'''
var o = {a: 1, b: 2};
ASSetPropFlags(o, "a", 1);
var ks = [];
for (var k in o) ks.push(k);
trace(ks.join(","));
var r = {};
r.__resolve = function (n) { return "resolved " + n; };
trace(r.missing);
''', ["b", "resolved missing"])

with open("programs.json", "w", encoding="utf-8") as f:
    json.dump(P, f, indent=1, ensure_ascii=False)
    f.write("\n")
