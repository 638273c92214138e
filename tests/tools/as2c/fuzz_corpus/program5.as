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
